// Legacy BIOS (the compatibility support module): the members the boot path
// calls are typed, the others are opaque slots.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"

constexpr EFI_GUID EFI_LEGACY_BIOS_PROTOCOL_GUID = {0xdb9a1e3d, 0x45cb, 0x4abb, {0x85, 0x3b, 0xe5, 0x38, 0x7f, 0xdb, 0x2e, 0x2d}};

using EFI_LEGACY_BIOS_SLOT = VOID(EFIAPI *)();

struct EFI_LEGACY_BIOS_PROTOCOL {
  EFI_LEGACY_BIOS_SLOT Int86;
  EFI_LEGACY_BIOS_SLOT FarCall86;
  EFI_LEGACY_BIOS_SLOT CheckPciRom;
  EFI_LEGACY_BIOS_SLOT InstallPciRom;
  EFI_STATUS(EFIAPI *LegacyBoot)(EFI_LEGACY_BIOS_PROTOCOL *This, EFI_DEVICE_PATH_PROTOCOL *BootOption, UINT32 LoadOptionsSize, VOID *LoadOptions);
  EFI_LEGACY_BIOS_SLOT UpdateKeyboardLedStatus;
  EFI_STATUS(EFIAPI *GetBbsInfo)(EFI_LEGACY_BIOS_PROTOCOL *This, UINT16 *HddCount, VOID **HddInfo, UINT16 *BbsCount, VOID **BbsTable);
  EFI_LEGACY_BIOS_SLOT ShadowAllLegacyOproms;
  EFI_LEGACY_BIOS_SLOT PrepareToBootEfi;
  EFI_LEGACY_BIOS_SLOT GetLegacyRegion;
  EFI_LEGACY_BIOS_SLOT CopyLegacyRegion;
  EFI_LEGACY_BIOS_SLOT BootUnconventionalDevice;
};
static_assert(sizeof(EFI_LEGACY_BIOS_PROTOCOL) == 12 * 8);
