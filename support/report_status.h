// Status-code reports of the boot and setup path.
#pragma once

#include "uefi/protocols/status_code.h"

// The status-code protocol once located; kept for the life of the driver.
extern EFI_STATUS_CODE_RUNTIME_PROTOCOL *gStatusCodeProtocol;

// EFI_SUCCESS when the status-code protocol is (or was already) located,
// otherwise LocateProtocol's error.
EFI_STATUS LocateStatusCodeProtocol();

// Reports Type and Value with instance 0, no caller id and no data. Returns
// the protocol's status, or the locate error when there is no protocol.
EFI_STATUS ReportStatusCodeSimple(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value);
