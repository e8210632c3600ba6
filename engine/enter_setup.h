// Entering setup: the one place where a stay in setup is handed to the
// graphical front end, the once-per-boot preparation before anything of
// setup is shown, and the version strings of the engine's package.
#pragma once

#include "uefi/base.h"

// 1 while a stay in setup runs.
extern UINT8 SetupActive;
// 1 once PrepareSetupEntry has run in this boot; nothing clears it.
extern UINT32 SetupEntryPrepared;

// Signalled twice by the preparation: before and after the before-setup hook.
constexpr EFI_GUID SETUP_ENTRY_EVENT_GUID = {0x71202EEE, 0x5F53, 0x40D9, {0xAB, 0x3D, 0x9E, 0x0C, 0x26, 0xD9, 0x66, 0x57}};
// Progress code reported when the preparation is done.
constexpr UINT32 SETUP_ENTRY_PROGRESS_CODE = 0x03050007;

// Runs one stay in setup and returns the front end's status. A stay that
// ends in a reset does not return.
//
// While the graphical front end is not part of the driver, a stay prepares
// setup (PrepareSetupEntry, the page model, the variable cache when there is
// none), reports the model's size through the debug trace as
//   "page model: N form sets, P pages, C controls (F form packages in the HII database)"
// (or "page model: not built (STATUS)"), then releases the model (and the
// cache when it built it) and returns the build's status.
EFI_STATUS EnterSetup();

// The once-per-boot preparation: signals SETUP_ENTRY_EVENT_GUID, runs the
// before-setup hook, signals the event again and reports
// SETUP_ENTRY_PROGRESS_CODE. A second call in the same boot does nothing.
VOID PrepareSetupEntry();

// Fills in the title and version lines of the engine's string package.
VOID UpdateVersionStrings();
