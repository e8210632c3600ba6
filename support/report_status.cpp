#include "support/report_status.h"

#include "support/tables.h"

EFI_STATUS_CODE_RUNTIME_PROTOCOL *gStatusCodeProtocol = nullptr;

EFI_STATUS LocateStatusCodeProtocol() {
  if (gStatusCodeProtocol != nullptr) return EFI_SUCCESS;
  VOID *interface = nullptr;
  EFI_STATUS status = gSupportBS->LocateProtocol(&EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID, nullptr, &interface);
  if (EFI_ERROR(status)) return status;
  if (interface == nullptr) return EFI_NOT_FOUND;
  gStatusCodeProtocol = static_cast<EFI_STATUS_CODE_RUNTIME_PROTOCOL *>(interface);
  return EFI_SUCCESS;
}

EFI_STATUS ReportStatusCodeSimple(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value) {
  EFI_STATUS status = LocateStatusCodeProtocol();
  if (EFI_ERROR(status)) return status;
  return gStatusCodeProtocol->ReportStatusCode(Type, Value, 0, nullptr, nullptr);
}
