// The test target: a boot option's image that only says it was booted and
// powers the machine off, so a run shows which option the boot took.
#include "uefi/system_table.h"

extern "C" EFI_STATUS EFIAPI TargetMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  if (SystemTable == nullptr) return EFI_INVALID_PARAMETER;
  // The line only tells a run which option booted; the power-off follows
  // whether it was shown or not.
  if (SystemTable->ConOut != nullptr) (VOID)SystemTable->ConOut->OutputString(SystemTable->ConOut, u"TARGET: booted\r\n");
  SystemTable->RuntimeServices->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}
