#include "engine/form_browser.h"

#include "engine/engine_globals.h"
#include "support/debug_trace.h"

EFI_FORM_BROWSER2_PROTOCOL EngineFormBrowser2 = {SendForm, BrowserCallback};

namespace {

EFI_HANDLE RemovedBrowserHandle = nullptr;
EFI_FORM_BROWSER2_PROTOCOL *RemovedBrowser = nullptr;

}  // namespace

EFI_STATUS EFIAPI SendForm(const EFI_FORM_BROWSER2_PROTOCOL *This, EFI_HII_HANDLE *Handles, UINTN HandleCount, EFI_GUID *FormSetGuid,
                           EFI_FORM_ID FormId, const EFI_SCREEN_DESCRIPTOR *ScreenDimensions, EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL *This, UINTN *ResultsDataSize, EFI_STRING ResultsData,
                                  BOOLEAN RetrieveData, const EFI_GUID *VariableGuid, const CHAR16 *VariableName) {
  return EFI_UNSUPPORTED;
}

VOID UninstallForeignFormBrowser() {
  UINTN size = 0;
  EFI_HANDLE *handles = nullptr;
  EFI_STATUS status = gEngineBS->LocateHandle(ByProtocol, &EFI_FORM_BROWSER2_PROTOCOL_GUID, nullptr, &size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL || size < sizeof(EFI_HANDLE)) return;
  if (EFI_ERROR(gEngineBS->AllocatePool(EfiBootServicesData, size, reinterpret_cast<VOID **>(&handles)))) return;
  status = gEngineBS->LocateHandle(ByProtocol, &EFI_FORM_BROWSER2_PROTOCOL_GUID, nullptr, &size, handles);
  if (!EFI_ERROR(status)) {
    // The interface of that same handle: another handle's interface would
    // not come off this one.
    EFI_HANDLE handle = handles[0];
    VOID *browser = nullptr;
    if (!EFI_ERROR(gEngineBS->HandleProtocol(handle, &EFI_FORM_BROWSER2_PROTOCOL_GUID, &browser)) &&
        !EFI_ERROR(gEngineBS->UninstallMultipleProtocolInterfaces(handle, &EFI_FORM_BROWSER2_PROTOCOL_GUID, browser, nullptr)) &&
        browser != &EngineFormBrowser2) {
      RemovedBrowserHandle = handle;
      RemovedBrowser = static_cast<EFI_FORM_BROWSER2_PROTOCOL *>(browser);
    }
  }
  gEngineBS->FreePool(handles);
}

VOID RestoreForeignFormBrowser() {
  if (RemovedBrowser == nullptr) return;
  EFI_HANDLE handle = RemovedBrowserHandle;
  if (EFI_ERROR(gEngineBS->InstallProtocolInterface(&handle, &EFI_FORM_BROWSER2_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, RemovedBrowser))) {
    handle = nullptr;
    TraceFailure("InstallProtocolInterface",
                 gEngineBS->InstallProtocolInterface(&handle, &EFI_FORM_BROWSER2_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, RemovedBrowser));
  }
  RemovedBrowserHandle = nullptr;
  RemovedBrowser = nullptr;
}
