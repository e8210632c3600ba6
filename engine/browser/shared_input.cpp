#include "engine/browser/shared_input.h"

#include "engine/browser/screen_objects.h"

EFI_STATUS ProvideSharedInputAction(BOOLEAN *Created) {
  *Created = FALSE;
  if (SharedInputAction != nullptr) return EFI_SUCCESS;
  // A running text browser lends its own reader.
  if (BrowserApplication != nullptr && BrowserApplication->Input != nullptr) {
    SharedInputAction = BrowserApplication->Input;
    return EFI_SUCCESS;
  }
  EFI_STATUS status = InputActionMethods.Create(&SharedInputAction);
  if (EFI_ERROR(status)) return status;
  *Created = TRUE;
  return EFI_SUCCESS;
}

VOID DropSharedInputAction(BOOLEAN Created) {
  if (!Created || SharedInputAction == nullptr) return;
  (VOID)InputActionMethods.Destroy(SharedInputAction, TRUE);  // releasing cannot fail
  SharedInputAction = nullptr;
}
