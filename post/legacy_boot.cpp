#include "post/legacy_boot.h"

#include "post/boot_options.h"

// No Legacy BIOS on this board: no group is placed and no priority is set.
EFI_STATUS BuildLegacyGroups() { return EFI_SUCCESS; }

const CHAR16 *GetLegacyGroupName(BOOT_OPTION *Option) { return Option == nullptr ? nullptr : Option->Description; }

BOOLEAN IsLegacyMemberExcluded(BOOT_OPTION *Option, UINTN Member, UINT8 CheckBootOrder, UINTN Unused) {
  if (Option == nullptr || Member >= Option->LegacyDeviceCount) return TRUE;
  return IsBootOptionExcluded(Option, CheckBootOrder);
}

EFI_STATUS SetBootBbsPriorities(BOOT_OPTION *Option, UINT16 *BootOrderEntry) { return EFI_SUCCESS; }

EFI_STATUS BootLegacyDeviceFirst(BOOT_OPTION *Option, UINTN Member, UINTN Unused) {
  return Option != nullptr && Member < Option->LegacyDeviceCount ? EFI_SUCCESS : EFI_NOT_FOUND;
}
