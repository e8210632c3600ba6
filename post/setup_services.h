// SETUP_SERVICES_PROTOCOL (interfaces/driver/setup_services.h): its members
// and InstallSetupServices, the handler that publishes it when a stay in
// setup has started.
#pragma once

#include "interfaces/driver/setup_services.h"

// The front end's routines behind the text-input and user-profile members,
// set by the composition layer once the front end provides them; while they
// are null the members answer as when the front end cannot show them.
struct SETUP_FRONT_END_ENTRIES {
  VOID *(*ShowTextInputDialog)(VOID *HiiHandle, UINT16 TitleToken, UINT16 PromptToken, CHAR16 *Result, UINTN MaximumLength);
  EFI_STATUS (*LaunchUserProfile)(SETUP_PROFILE_SERIALIZER Serializer);
};
extern SETUP_FRONT_END_ENTRIES SetupFrontEndEntries;

// The front end's input-mode word (bits 0 and 1 set by its input box while
// it forwards an edit).
extern UINT32 SetupInputModeFlags;

extern SETUP_SERVICES_PROTOCOL SetupServicesProtocol;

// Installs the protocol on the driver's image handle (once per boot: a later
// stay finds it there) and announces it; the announcement's status.
VOID InstallSetupServices();
EFI_STATUS InstallSetupServicesStatus();

EFI_STATUS EFIAPI GetVariableTables(SETUP_VARIABLE_TABLES *Tables);
UINT8 EFIAPI ShowServiceMessageBox(const SETUP_SERVICES_MESSAGE_REQUEST *Request, UINT8 Type);
EFI_STATUS EFIAPI FindCachedVariable(const CHAR16 *Name, const EFI_GUID *Guid, VOID **Buffer, UINTN *Size);
