#include "engine/callbacks.h"

BOOLEAN BrowserCallingDriver = FALSE;
BOOLEAN CallbackRunning = FALSE;

// No question of the model is bound to its driver's Config Access yet.
EFI_STATUS InvokeControlCallback(CONTROL_RECORD *Control, UINT16 QuestionId, UINTN Unused, UINTN Action) {
  (void)Control;
  (void)QuestionId;
  (void)Unused;
  (void)Action;
  return EFI_UNSUPPORTED;
}

VOID SaveControlOldValue(CONTROL_RECORD *Control) { (void)Control; }
