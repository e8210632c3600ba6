// What the boot flow needs from the launch of boot options and from the
// legacy BIOS, in one place so that the flow calls the launch code by these
// names whichever of its pieces are there.
#pragma once

#include "uefi/base.h"

// Boots the option Boot#### of the given number (EFI_NOT_FOUND when the list
// has no such option); BootOrderEntry is the entry of BootOrder it came from,
// or null.
EFI_STATUS BootFlowBootOption(UINT16 OptionNumber, UINT16 *BootOrderEntry);
// Tries FilePath on every file system, then the firmware's built-in
// application by its file GUID in the firmware volumes.
EFI_STATUS BootFlowBootFilePath(const CHAR16 *FilePath);
EFI_STATUS BootFlowBootFvFile(const EFI_GUID *FileGuid);
// Hands the boot to the legacy BIOS, which boots by its own priorities;
// EFI_NOT_FOUND without a legacy BIOS.
EFI_STATUS BootFlowLegacyBootAny();
