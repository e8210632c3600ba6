// The Legacy BIOS protocol of the compatibility support module, as far as the
// engine calls it: the BBS table and the legacy boot of a BBS device path.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"

constexpr EFI_GUID EFI_LEGACY_BIOS_PROTOCOL_GUID = {0xdb9a1e3d, 0x45cb, 0x4abb, {0x85, 0x3b, 0xe5, 0x38, 0x7f, 0xdb, 0x2e, 0x2d}};

struct EFI_LEGACY_BIOS_PROTOCOL;
struct HDD_INFO;
struct BBS_TABLE;

// Members the engine does not call keep their place as untyped entries.
using EFI_LEGACY_BIOS_UNUSED = VOID *;

struct EFI_LEGACY_BIOS_PROTOCOL {
  EFI_LEGACY_BIOS_UNUSED Int86;
  EFI_LEGACY_BIOS_UNUSED FarCall86;
  EFI_LEGACY_BIOS_UNUSED CheckPciRom;
  EFI_LEGACY_BIOS_UNUSED InstallPciRom;
  // BootOption is a BBS device path, or null: the legacy BIOS then boots by
  // its own priorities.
  EFI_STATUS(EFIAPI *LegacyBoot)(EFI_LEGACY_BIOS_PROTOCOL *This, EFI_DEVICE_PATH_PROTOCOL *BootOption, UINT32 LoadOptionsSize,
                                 VOID *LoadOptions);
  EFI_LEGACY_BIOS_UNUSED UpdateKeyboardLedStatus;
  EFI_STATUS(EFIAPI *GetBbsInfo)(EFI_LEGACY_BIOS_PROTOCOL *This, UINT16 *HddCount, HDD_INFO **HddInfo, UINT16 *BbsCount,
                                 BBS_TABLE **BbsTable);
  EFI_LEGACY_BIOS_UNUSED ShadowAllLegacyOproms;
  EFI_LEGACY_BIOS_UNUSED PrepareToBootEfi;
  EFI_LEGACY_BIOS_UNUSED GetLegacyRegion;
  EFI_LEGACY_BIOS_UNUSED CopyLegacyRegion;
  EFI_LEGACY_BIOS_UNUSED BootUnconventionalDevice;
};
static_assert(sizeof(EFI_LEGACY_BIOS_PROTOCOL) == 12 * 8);
