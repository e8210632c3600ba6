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

// The alternate UI's password check (prompt type 0 boot, 1 setup): the access
// level it answers when that is 0 (failed), 1 (user) or 2 (administrator);
// any other answer counts as a failed sign-in. FALSE when there is no
// alternate UI (the engine then asks itself).
BOOLEAN AltUiCheckPassword(UINT8 PromptType, UINT32 *Attempts, UINT32 *Level);
