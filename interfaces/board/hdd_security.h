// HDD_SECURITY_PROTOCOL: a platform driver's handle on the ATA security
// feature set of one drive (one instance per drive). Passwords go to the
// drive as ASCII: at most 32 characters in a zeroed 33-byte buffer. The
// master flag is TRUE for the master password, FALSE for the user password.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID HDD_SECURITY_PROTOCOL_GUID = {0xF4F63529, 0x281E, 0x4040, {0xA3, 0x13, 0xC1, 0xD6, 0x76, 0x63, 0x84, 0xBE}};
// Installed when the drives are ready for the security check.
constexpr EFI_GUID HDD_SECURITY_READY_GUID = {0xAD77AE29, 0x4C20, 0x4FDD, {0x85, 0x04, 0x81, 0x76, 0x61, 0x9B, 0x67, 0x6A}};

constexpr UINTN HDD_PASSWORD_CHARS = 32;
constexpr UINTN HDD_PASSWORD_BUFFER = HDD_PASSWORD_CHARS + 1;

// GetSecurityStatus bits.
constexpr UINT16 HDD_SECURITY_SUPPORTED = 0x0001;
constexpr UINT16 HDD_SECURITY_ENABLED = 0x0002;
constexpr UINT16 HDD_SECURITY_LOCKED = 0x0004;
constexpr UINT16 HDD_SECURITY_FROZEN = 0x0008;
constexpr UINT16 HDD_SECURITY_COUNT_EXPIRED = 0x0010;
// GetPasswordFlags bits.
constexpr UINT32 HDD_PASSWORD_MASTER_USABLE = 0x00010000;
constexpr UINT32 HDD_PASSWORD_FLAG_17 = 0x00020000;

// Bus types.
constexpr UINT32 HDD_BUS_IDE = 1;
constexpr UINT32 HDD_BUS_AHCI = 2;

struct HDD_SECURITY_PROTOCOL {
  EFI_STATUS(EFIAPI *GetSecurityStatus)(HDD_SECURITY_PROTOCOL *This, UINT16 *Status);
  EFI_STATUS(EFIAPI *SetPassword)(HDD_SECURITY_PROTOCOL *This, BOOLEAN Master, UINT8 *Password, UINTN Reserved);
  EFI_STATUS(EFIAPI *Unlock)(HDD_SECURITY_PROTOCOL *This, BOOLEAN Master, UINT8 *Password);
  EFI_STATUS(EFIAPI *DisablePassword)(HDD_SECURITY_PROTOCOL *This, BOOLEAN Master, UINT8 *Password);
  // Success: no drive password needs to be asked at post.
  EFI_STATUS(EFIAPI *PromptNotNeeded)();
  VOID *Reserved;
  EFI_STATUS(EFIAPI *GetPasswordFlags)(HDD_SECURITY_PROTOCOL *This, UINT32 *Flags);
  // The driver's device record (the model name is taken from it by bus type).
  VOID *DeviceRecord;
  UINT32 BusType;
  // Set by the engine to its drive count and drive list.
  UINT16 *DriveCount;
  VOID *DriveList;
};
