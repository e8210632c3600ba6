// Entering setup: the one place where a stay in setup is handed to the
// graphical front end, and the version strings of the engine's package.
#pragma once

#include "uefi/base.h"

// 1 while a stay in setup runs.
extern UINT8 SetupActive;

// Runs one stay in setup and returns the front end's status. A stay that
// ends in a reset does not return.
EFI_STATUS EnterSetup();
// Fills in the title and version lines of the engine's string package.
VOID UpdateVersionStrings();
