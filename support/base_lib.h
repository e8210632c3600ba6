// The base routines that every layer of the driver uses: GUID compare,
// little-endian reads and writes of fields at any alignment, string length
// and compare, copy and zero. Nothing else in the driver repeats them.
#pragma once

#include "uefi/base.h"

// ---- GUIDs ----

inline BOOLEAN SameGuid(const EFI_GUID &A, const EFI_GUID &B) {
  return __builtin_memcmp(&A, &B, sizeof(EFI_GUID)) == 0 ? TRUE : FALSE;
}

// The same for GUIDs at any alignment (inside packed records and IFR).
inline BOOLEAN SameGuid(const VOID *A, const VOID *B) { return __builtin_memcmp(A, B, sizeof(EFI_GUID)) == 0 ? TRUE : FALSE; }

// ---- Big-endian (network order) fields at any alignment ----

inline UINT16 ReadBe16(const VOID *At) {
  const UINT8 *p = static_cast<const UINT8 *>(At);
  return static_cast<UINT16>(p[0] << 8 | p[1]);
}

inline UINT32 ReadBe32(const VOID *At) {
  const UINT8 *p = static_cast<const UINT8 *>(At);
  return static_cast<UINT32>(p[0]) << 24 | static_cast<UINT32>(p[1]) << 16 | static_cast<UINT32>(p[2]) << 8 | p[3];
}

inline VOID WriteBe16(VOID *At, UINT16 Value) {
  UINT8 *p = static_cast<UINT8 *>(At);
  p[0] = static_cast<UINT8>(Value >> 8);
  p[1] = static_cast<UINT8>(Value);
}

inline VOID WriteBe32(VOID *At, UINT32 Value) {
  WriteBe16(At, static_cast<UINT16>(Value >> 16));
  WriteBe16(static_cast<UINT8 *>(At) + 2, static_cast<UINT16>(Value));
}

// ---- Little-endian fields at any alignment ----

inline UINT16 ReadU16(const VOID *At) {
  const UINT8 *p = static_cast<const UINT8 *>(At);
  return static_cast<UINT16>(p[0] | (p[1] << 8));
}

// A 24-bit little-endian field (the length of an HII package header).
inline UINT32 ReadU24(const VOID *At) {
  const UINT8 *p = static_cast<const UINT8 *>(At);
  return static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) | (static_cast<UINT32>(p[2]) << 16);
}

inline UINT32 ReadU32(const VOID *At) {
  const UINT8 *p = static_cast<const UINT8 *>(At);
  return static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) | (static_cast<UINT32>(p[2]) << 16) |
         (static_cast<UINT32>(p[3]) << 24);
}

inline UINT64 ReadU64(const VOID *At) {
  const UINT8 *p = static_cast<const UINT8 *>(At);
  return static_cast<UINT64>(ReadU32(p)) | (static_cast<UINT64>(ReadU32(p + 4)) << 32);
}

inline VOID WriteU16(VOID *At, UINT16 Value) {
  UINT8 *p = static_cast<UINT8 *>(At);
  p[0] = static_cast<UINT8>(Value);
  p[1] = static_cast<UINT8>(Value >> 8);
}

inline VOID WriteU32(VOID *At, UINT32 Value) {
  UINT8 *p = static_cast<UINT8 *>(At);
  for (UINTN i = 0; i < 4; ++i) p[i] = static_cast<UINT8>(Value >> (8 * i));
}

inline VOID WriteU64(VOID *At, UINT64 Value) {
  UINT8 *p = static_cast<UINT8 *>(At);
  for (UINTN i = 0; i < 8; ++i) p[i] = static_cast<UINT8>(Value >> (8 * i));
}

// ---- Zero-terminated strings ----

// The characters before the terminating zero; 0 for null.
inline UINTN StrLength(const CHAR16 *Text) {
  UINTN n = 0;
  if (Text != nullptr)
    while (Text[n] != 0) ++n;
  return n;
}

// The characters before the terminating zero, at most Limit; 0 for null.
inline UINTN StrLengthMax(const CHAR16 *Text, UINTN Limit) {
  UINTN n = 0;
  if (Text != nullptr)
    while (n < Limit && Text[n] != 0) ++n;
  return n;
}

inline UINTN AsciiStrLength(const CHAR8 *Text) {
  UINTN n = 0;
  if (Text != nullptr)
    while (Text[n] != 0) ++n;
  return n;
}

// The characters before the terminating zero, at most Limit.
inline UINTN AsciiStrLengthMax(const CHAR8 *Text, UINTN Limit) {
  UINTN n = 0;
  while (n < Limit && Text[n] != 0) ++n;
  return n;
}

// TRUE when both strings hold the same characters.
inline BOOLEAN SameText(const CHAR16 *A, const CHAR16 *B) {
  UINTN i = 0;
  while (A[i] != 0 && A[i] == B[i]) ++i;
  return A[i] == B[i] ? TRUE : FALSE;
}

// ---- Bytes ----

inline VOID CopyBytes(VOID *Destination, const VOID *Source, UINTN Length) {
  if (Length != 0) __builtin_memcpy(Destination, Source, Length);
}

inline VOID ZeroBytes(VOID *Destination, UINTN Length) {
  if (Length != 0) __builtin_memset(Destination, 0, Length);
}

// The length of a month (1-12) of a Gregorian year, February 29 in leap
// years; 31 for a month outside 1-12.
inline UINT8 MonthLength(UINT16 Year, UINT8 Month) {
  static const UINT8 lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month == 0 || Month > 12) return 31;
  if (Month == 2 && ((Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0)) return 29;
  return lengths[Month - 1];
}
