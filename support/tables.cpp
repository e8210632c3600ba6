#include "support/tables.h"

EFI_HANDLE gSupportImageHandle = nullptr;
EFI_SYSTEM_TABLE *gSupportST = nullptr;
EFI_BOOT_SERVICES *gSupportBS = nullptr;
EFI_RUNTIME_SERVICES *gSupportRT = nullptr;
EFI_BOOT_SERVICES *gFreeAndClearBS = nullptr;

VOID SupportLibraryInit(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  if (SystemTable == nullptr || gSupportST != nullptr) return;
  gSupportImageHandle = ImageHandle;
  gSupportST = SystemTable;
  gSupportBS = SystemTable->BootServices;
  gSupportRT = SystemTable->RuntimeServices;
}
