// The layout of LegacyDevOrder: groups of {UINT32 BBS device type; UINT16
// length = 2 + 2 x count; UINT16 BBS index x count}, one after the other. An
// index whose high byte is 0xFF is a disabled device (its low byte is the BBS
// index); in the variable cache a disabled slot holds the boot Disabled
// marker instead.
#pragma once

#include "support/base_lib.h"

constexpr EFI_GUID LEGACY_DEV_ORDER_VARIABLE_GUID = {0xa56074db, 0x65fe, 0x45f7, {0xbd, 0x21, 0x2d, 0x2b, 0xdd, 0x8e, 0x96, 0x52}};

constexpr UINTN LEGACY_GROUP_HEADER_SIZE = 6;  // type and length
constexpr UINTN LEGACY_GROUP_LENGTH_OFFSET = 4;

struct LEGACY_GROUP_VIEW {
  UINT32 DeviceType;
  UINT16 Length;  // 2 + 2 x Count
  UINTN Offset;   // of the group's type
  UINTN Count;    // indices
};

// The group at Offset of a Size-byte image. FALSE when no whole group starts
// there: fewer than 6 bytes left, a length below 2, odd, or longer than the
// bytes that remain. A walk over the groups stops at the first FALSE.
inline BOOLEAN ReadLegacyGroup(const UINT8 *Order, UINTN Size, UINTN Offset, LEGACY_GROUP_VIEW *Group) {
  if (Order == nullptr || Offset > Size || Size - Offset < LEGACY_GROUP_HEADER_SIZE) return FALSE;
  UINT16 length = ReadU16(Order + Offset + LEGACY_GROUP_LENGTH_OFFSET);
  if (length < 2 || (length & 1) != 0 || length > Size - Offset - LEGACY_GROUP_LENGTH_OFFSET) return FALSE;
  Group->DeviceType = ReadU32(Order + Offset);
  Group->Length = length;
  Group->Offset = Offset;
  Group->Count = (length - 2) / 2;
  return TRUE;
}

// Index i of a group that ReadLegacyGroup accepted.
inline UINT16 LegacyGroupIndex(const UINT8 *Order, const LEGACY_GROUP_VIEW &Group, UINTN I) {
  return ReadU16(Order + Group.Offset + LEGACY_GROUP_HEADER_SIZE + 2 * I);
}
inline VOID SetLegacyGroupIndex(UINT8 *Order, const LEGACY_GROUP_VIEW &Group, UINTN I, UINT16 Value) {
  WriteU16(Order + Group.Offset + LEGACY_GROUP_HEADER_SIZE + 2 * I, Value);
}
// The offset of the group after it.
inline UINTN NextLegacyGroup(const LEGACY_GROUP_VIEW &Group) { return Group.Offset + LEGACY_GROUP_LENGTH_OFFSET + Group.Length; }
