/*
 * Locates the first Form Browser 2 instance at each call and passes the data to its callback.
 * Without boot services set up it returns EFI_NOT_READY; no protocol pointer is kept between
 * calls.
 */
#include "support/browser_data.h"

#include "support/tables.h"
#include "uefi/protocols/form_browser2.h"

EFI_STATUS SetBrowserData(const CHAR16 *Name, const EFI_GUID *Guid, UINTN Size, VOID *Data) {
  EFI_BOOT_SERVICES *bs = gSupportBS;
  if (bs == nullptr) return EFI_NOT_READY;
  VOID *found = nullptr;
  EFI_GUID protocol = EFI_FORM_BROWSER2_PROTOCOL_GUID;
  EFI_STATUS status = bs->LocateProtocol(&protocol, nullptr, &found);
  if (EFI_ERROR(status)) return status;
  EFI_FORM_BROWSER2_PROTOCOL *browser = static_cast<EFI_FORM_BROWSER2_PROTOCOL *>(found);
  UINTN size = Size;
  return browser->BrowserCallback(browser, &size, static_cast<EFI_STRING>(Data), FALSE, Guid, Name);
}
