#include "netupdate/net_state.h"

#include "support/debug_trace.h"
#include "support/tables.h"
#include "uefi/system_table.h"

NetClientState gNetClientState;

EFI_STATUS NetLocateServiceHandles(const EFI_GUID &Guid, const CHAR8 *Trace, UINTN *HandleCount, EFI_HANDLE **Handles) {
  EFI_STATUS status = gSupportBS->LocateHandleBuffer(ByProtocol, &Guid, nullptr, HandleCount, Handles);
  if (EFI_ERROR(status)) DebugPrint(0, Trace, status);
  return status;
}
