// The platform's version protocol: records of the board's firmware version,
// looked up by record type.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID PLATFORM_VERSION_PROTOCOL_GUID = {0x17843a87, 0x5ec9, 0x4ad4, {0xbe, 0x5e, 0xe9, 0xee, 0xea, 0x70, 0x65, 0x25}};

// The ASCII version record: major digit at 0, two minor digits at 2 and 3,
// four build digits at 5 to 8, four year digits at 10 to 13.
constexpr UINT8 PLATFORM_VERSION_RECORD_TYPE = 18;
constexpr UINTN PLATFORM_VERSION_RECORD_MIN_SIZE = 14;

struct PLATFORM_VERSION_PROTOCOL {
  // The first three members belong to the platform and are not called here.
  VOID *PlatformMember[3];
  // Points *Record at the platform's record of Type and sets *Size to its
  // size in bytes; EFI_NOT_FOUND when there is none.
  EFI_STATUS(EFIAPI *GetRecord)(PLATFORM_VERSION_PROTOCOL *This, UINT8 Type, VOID **Record, UINTN *Size);
};
static_assert(offsetof(PLATFORM_VERSION_PROTOCOL, GetRecord) == 24);
