// A driver routine that drops a status: the driver flags make it an error.
// Built twice by CTest: as it stands (must fail) and with STATUS_HANDLED
// (must build), so that the failure is the dropped status and nothing else.
#include "uefi/base.h"

EFI_STATUS MayFail(UINTN Value) { return Value != 0 ? EFI_SUCCESS : EFI_INVALID_PARAMETER; }

VOID Caller() {
#ifdef STATUS_HANDLED
  (VOID)MayFail(1);  // the value is known to be good
#else
  MayFail(0);
#endif
}
