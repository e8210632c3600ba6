// Delegation to a platform's alternate UI: before each delegable operation the
// engine hands the alternate UI the addresses of the engine data it needs and
// initialises it; the operation is delegated exactly when that succeeds.
#pragma once

#include "interfaces/board/alternate_ui.h"

// The alternate UI once found (kept for the life of the driver).
extern ALTERNATE_UI_PROTOCOL *AlternateUi;

// The locate status when there is none (tried again on the next call),
// otherwise the status of the last data hand-over.
EFI_STATUS ShareEngineDataWithAltUi();
