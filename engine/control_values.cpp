#include "engine/control_values.h"

// The stores are read again when the variable cache is rebuilt.
EFI_STATUS ReloadControlFromStore(CONTROL_RECORD *Control) {
  (VOID)Control;
  return EFI_UNSUPPORTED;
}
