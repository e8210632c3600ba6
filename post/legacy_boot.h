// Legacy (BBS) boot devices: the devices of a BBS option's group and the BBS
// boot priorities. Without the platform's Legacy BIOS there are no groups:
// a BBS option then has no devices.
#pragma once

#include "uefi/base.h"

struct BOOT_OPTION;

// One device of a BBS option's group.
struct LEGACY_DEVICE {
  UINT16 BbsIndex;
  CHAR16 Name[51];
};

// Rebuilds the groups after BootOrder was normalised.
EFI_STATUS BuildLegacyGroups();
// The BBS option's display name.
const CHAR16 *GetLegacyGroupName(BOOT_OPTION *Option);
// Whether member Member of the option's group is excluded from booting.
BOOLEAN IsLegacyMemberExcluded(BOOT_OPTION *Option, UINTN Member, UINT8 CheckBootOrder, UINTN Unused);
// The BBS priorities before a BootOrder or BootNext boot of Option.
EFI_STATUS SetBootBbsPriorities(BOOT_OPTION *Option, UINT16 *BootOrderEntry);
// Gives member Member of the option's group the first BBS priority.
EFI_STATUS BootLegacyDeviceFirst(BOOT_OPTION *Option, UINTN Member, UINTN Unused);
