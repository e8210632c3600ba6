// Driver callbacks of questions through the form set's Config Access
// protocol, and the flags that tell the browser a driver call is running.
#pragma once

#include "uefi/base.h"

struct CONTROL_RECORD;

// Set for the time of one call into a driver that the engine makes.
extern BOOLEAN BrowserCallingDriver;
// Set for the time of a callback (or a whole broadcast of callbacks).
extern BOOLEAN CallbackRunning;

// Sends the engine action (1 changing, 2 retrieve, 3 form open, 4 form
// close, 0x1000/0x1001 defaults) for Control to its driver.
EFI_STATUS InvokeControlCallback(CONTROL_RECORD *Control, UINT16 QuestionId, UINTN Unused, UINTN Action);
// Keeps a copy of the question's cached value for the next callback; NULL
// only releases the copy.
VOID SaveControlOldValue(CONTROL_RECORD *Control);
