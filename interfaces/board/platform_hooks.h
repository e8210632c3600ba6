// Protocols and records of the board's platform code that the post manager's
// platform handlers call at their hook points: the post poll, the calls
// before setup and around a UEFI boot, the vendor boot manager, the copy into
// the legacy region, the TPM state record and the pending-reset record.
// Their members take no This unless one is shown, so each exists at most once.
#pragma once

#include "uefi/base.h"

// Called at every post poll: member 0 with the interface and 0.
constexpr EFI_GUID PLATFORM_POST_POLL_PROTOCOL_GUID = {0xc7d5f90c, 0x142d, 0x4378, {0x9c, 0xea, 0x50, 0x99, 0x9c, 0x88, 0x39, 0x13}};
struct PLATFORM_POST_POLL_PROTOCOL {
  EFI_STATUS(EFIAPI *Poll)(PLATFORM_POST_POLL_PROTOCOL *This, UINTN Argument);
};

// The vendor boot manager the board may start before a UEFI boot: byte 0 1
// when enabled, then the directory under \EFI that holds it (UCS-2, ended by
// a 0 or by the end of the field).
constexpr UINTN VENDOR_BOOT_MANAGER_DIRECTORY_CHARS = 32;
struct VENDOR_BOOT_MANAGER_RECORD {
  UINT8 Enable;
  UINT8 Reserved;
  CHAR16 Directory[VENDOR_BOOT_MANAGER_DIRECTORY_CHARS];
};
static_assert(offsetof(VENDOR_BOOT_MANAGER_RECORD, Directory) == 2);

// Member 0 runs before setup; members 2 and 3 give the vendor boot manager.
constexpr EFI_GUID PLATFORM_SETUP_HOOKS_PROTOCOL_GUID = {0x473a2909, 0xed0e, 0x4a61, {0x87, 0x92, 0xdc, 0x33, 0x83, 0xc8, 0xc0, 0x1a}};
struct PLATFORM_SETUP_HOOKS_PROTOCOL {
  EFI_STATUS(EFIAPI *BeforeSetup)();
  EFI_STATUS(EFIAPI *Reserved)();
  BOOLEAN(EFIAPI *VendorBootManagerAllowed)();
  EFI_STATUS(EFIAPI *GetVendorBootManager)(VENDOR_BOOT_MANAGER_RECORD *Record);
};

// Member 0 runs before a UEFI boot, member 1 after it returned.
constexpr EFI_GUID PLATFORM_EFI_BOOT_PROTOCOL_GUID = {0xa33319b5, 0x8ee1, 0x45e0, {0x8c, 0x9f, 0x80, 0x9f, 0x5b, 0x09, 0x02, 0xcc}};
struct PLATFORM_EFI_BOOT_PROTOCOL {
  EFI_STATUS(EFIAPI *BeforeEfiBoot)();
  EFI_STATUS(EFIAPI *AfterEfiBoot)();
};

// Copies Size bytes from Source into the legacy region (0xE0000-0xFFFFF) at
// an address aligned to Alignment bytes, which it returns in *Address. The
// same GUID names the variable that says the boot tables were copied.
constexpr EFI_GUID LEGACY_REGION_COPY_PROTOCOL_GUID = {0x01fa319e, 0xc36c, 0x4f19, {0x9d, 0x9d, 0xd0, 0x29, 0x0d, 0xbe, 0xe9, 0x28}};
struct LEGACY_REGION_COPY_PROTOCOL {
  EFI_STATUS(EFIAPI *CopyToLegacyRegion)(const VOID *Source, UINTN Alignment, UINTN Size, VOID **Address);
};

// The TPM state the board's TPM driver publishes, read as bytes (the handlers
// read bytes 3 to 24).
constexpr EFI_GUID TPM_STATE_RECORD_GUID = {0xbb6cbeff, 0xe072, 0x40d2, {0xa6, 0xeb, 0xba, 0xb7, 0x5b, 0xde, 0x87, 0xe7}};
constexpr UINTN TPM_STATE_RECORD_SIZE = 25;

// A reset the platform asked for while the logo is shown: byte 0 1 when
// pending, byte 1 the EFI_RESET_TYPE.
constexpr EFI_GUID PENDING_RESET_RECORD_GUID = {0x6cecd5bb, 0x28b5, 0x479a, {0x95, 0x32, 0x69, 0x9b, 0x9a, 0x09, 0x12, 0xde}};
struct PENDING_RESET_RECORD {
  UINT8 Pending;
  UINT8 ResetType;
};
