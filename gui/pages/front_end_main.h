// The graphical front end's entry for a stay in setup, and its answers to
// the action requests of form-set drivers.
#pragma once

#include "engine/upcalls.h"
#include "uefi/system_table.h"

// Runs one stay in setup. Until the front end's pages exist, a stay prepares
// the engine's side of a session (the once-per-boot preparation, the page
// model and its report) and ends at once.
EFI_STATUS FrontEndMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

// The confirm boxes and the exit that an action request asks for. Until the
// front end's dialogs exist, nothing is asked and nothing happens.
VOID FrontEndAction(FRONT_END_ACTION Action);

// Sets the first graphics mode whose width is 1024 pixels (modes 0, 1, 2 ...
// until QueryMode fails); the mode stays when there is none.
VOID SelectGopMode1024();
