// What the board pages share to reach the platform: the board's protocols
// (located anew at every call, as other drivers may come and go), the setup
// services and the working cache's variables through them.
#pragma once

#include "interfaces/driver/setup_services.h"
#include "support/tables.h"
#include "uefi/boot_services.h"

// The board's "Setup" variable.
constexpr EFI_GUID BOARD_SETUP_GUID = {0xec87d643, 0xeba4, 0x4bb5, {0xa1, 0xe5, 0x3f, 0x3e, 0x36, 0xb2, 0x0d, 0xa9}};

// The interface of a protocol, or null when no driver offers it.
template <class T>
T *LocateBoardProtocol(const EFI_GUID &Guid) {
  VOID *interface = nullptr;
  if (gSupportBS == nullptr || EFI_ERROR(gSupportBS->LocateProtocol(const_cast<EFI_GUID *>(&Guid), nullptr, &interface)))
    return nullptr;
  return static_cast<T *>(interface);
}

// The setup services, located once and kept (null while they are missing).
SETUP_SERVICES_PROTOCOL *BoardSetupServices();
// The setup services once located (no locate of its own).
SETUP_SERVICES_PROTOCOL *KnownSetupServices();
// FindCachedVariable of the setup services; EFI_NOT_READY without them.
EFI_STATUS FindBoardCachedVariable(const CHAR16 *Name, const EFI_GUID *Guid, VOID **Buffer, UINTN *Size);
// Forgets the located services (tests; a new stay finds them again).
VOID ForgetBoardSetupServices();
