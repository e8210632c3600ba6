// The board's hardware-monitor chip and platform configuration protocols, as
// other drivers of the board produce them.
//
// HWM_CHIP_ACCESS_PROTOCOL reaches the chip's register banks. Its register
// members take no interface pointer: the first argument is the bank.
// PLATFORM_CONFIG_PROTOCOL reads the platform's configuration bytes (the CPU
// fan's temperature offset among them) once its query member says they are
// ready.
#pragma once

#include "uefi/base.h"

// {6903637D-EDB3-4B98-A0C3-D4AC7E878BC3}
constexpr EFI_GUID HWM_CHIP_ACCESS_PROTOCOL_GUID = {0x6903637D, 0xEDB3, 0x4B98, {0xA0, 0xC3, 0xD4, 0xAC, 0x7E, 0x87, 0x8B, 0xC3}};

struct HWM_CHIP_ACCESS_PROTOCOL {
  // The first four members belong to the chip's driver and are not called here.
  VOID *ChipMember[4];
  EFI_STATUS(EFIAPI *ReadRegister)(UINT8 Bank, UINT8 Register, UINT8 *Value);
  EFI_STATUS(EFIAPI *WriteRegister)(UINT8 Bank, UINT8 Register, UINT8 Value);
};
static_assert(offsetof(HWM_CHIP_ACCESS_PROTOCOL, ReadRegister) == 32);

// {9851740C-22E0-440D-9090-EF2D71C251C9}
constexpr EFI_GUID PLATFORM_CONFIG_PROTOCOL_GUID = {0x9851740C, 0x22E0, 0x440D, {0x90, 0x90, 0xEF, 0x2D, 0x71, 0xC2, 0x51, 0xC9}};

struct PLATFORM_CONFIG_PROTOCOL {
  VOID *PlatformMember0;
  EFI_STATUS(EFIAPI *ReadConfigByte)(PLATFORM_CONFIG_PROTOCOL *This, UINT32 Address, UINT8 *Value);
  VOID *PlatformMember2[2];
  // Succeeds when the configuration bytes can be read; *Data is the
  // platform's and not used here.
  EFI_STATUS(EFIAPI *QueryReady)(PLATFORM_CONFIG_PROTOCOL *This, VOID **Data);
};
static_assert(offsetof(PLATFORM_CONFIG_PROTOCOL, QueryReady) == 32);

// The configuration byte that holds the CPU fan's temperature offset.
constexpr UINT32 PLATFORM_CONFIG_CPU_FAN_OFFSET = 0x8290;
