#include "engine/named_event.h"

#include "engine/engine_globals.h"

EFI_STATUS SignalNamedEvent(const EFI_GUID *Guid) {
  if (Guid == nullptr || gEngineBS == nullptr) return EFI_INVALID_PARAMETER;
  EFI_HANDLE handle = nullptr;
  EFI_GUID guid = *Guid;
  EFI_STATUS status = gEngineBS->InstallProtocolInterface(&handle, &guid, EFI_NATIVE_INTERFACE, nullptr);
  if (EFI_ERROR(status)) return status;
  return gEngineBS->UninstallProtocolInterface(handle, &guid, nullptr);
}
