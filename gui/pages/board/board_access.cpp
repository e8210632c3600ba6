/*
 * Keeps one setup services pointer for the board pages: cached-variable lookups go through it, a
 * failed locate is tried again at the next call, and after forgetting it the next lookup locates
 * the services anew.
 */
#include "gui/pages/board/board_access.h"

namespace {
SETUP_SERVICES_PROTOCOL *SetupServices = nullptr;
}  // namespace

SETUP_SERVICES_PROTOCOL *BoardSetupServices() {
  if (SetupServices == nullptr) SetupServices = LocateBoardProtocol<SETUP_SERVICES_PROTOCOL>(SETUP_SERVICES_PROTOCOL_GUID);
  return SetupServices;
}

SETUP_SERVICES_PROTOCOL *KnownSetupServices() { return SetupServices; }

EFI_STATUS FindBoardCachedVariable(const CHAR16 *Name, const EFI_GUID *Guid, VOID **Buffer, UINTN *Size) {
  SETUP_SERVICES_PROTOCOL *services = BoardSetupServices();
  if (services == nullptr || services->FindCachedVariable == nullptr) return EFI_NOT_READY;
  return services->FindCachedVariable(Name, Guid, Buffer, Size);
}

VOID ForgetBoardSetupServices() { SetupServices = nullptr; }
