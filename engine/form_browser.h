// The engine's Form Browser 2 protocol, and the removal of the one another
// driver installed before the engine's own took its place.
#pragma once

#include "uefi/protocols/form_browser2.h"

// The engine's instance (SendForm, BrowserCallback).
extern EFI_FORM_BROWSER2_PROTOCOL EngineFormBrowser2;

EFI_STATUS EFIAPI SendForm(const EFI_FORM_BROWSER2_PROTOCOL *This, EFI_HII_HANDLE *Handles, UINTN HandleCount, EFI_GUID *FormSetGuid,
                           EFI_FORM_ID FormId, const EFI_SCREEN_DESCRIPTOR *ScreenDimensions, EFI_BROWSER_ACTION_REQUEST *ActionRequest);
EFI_STATUS EFIAPI BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL *This, UINTN *ResultsDataSize, EFI_STRING ResultsData,
                                  BOOLEAN RetrieveData, const EFI_GUID *VariableGuid, const CHAR16 *VariableName);

// Uninstalls the Form Browser 2 interface of the first handle that carries
// one. Any failure ends it silently. What it removed is remembered.
VOID UninstallForeignFormBrowser();
// Puts the interface that UninstallForeignFormBrowser removed back (on its
// handle, or on a new one when that handle is gone) and forgets it.
VOID RestoreForeignFormBrowser();
