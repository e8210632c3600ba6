// Entering setup: the one place where a stay in setup is handed to the
// graphical front end, the once-per-boot preparation before anything of
// setup is shown, and the version strings of the engine's package.
#pragma once

#include "engine/browser/browser_object.h"
// The text layout of the browser's frames (FRAME_LAYOUT, SetTextLayoutMetrics).
#include "engine/browser/frame_layout.h"
// The engine page the front end shows and the action requests
// (CurrentEnginePage, ProcessActionRequest).
#include "engine/forms/callbacks.h"

#include "uefi/base.h"

// 1 while a stay in setup runs.
extern UINT8 SetupActive;
// 1 once PrepareSetupEntry has run in this boot; nothing clears it.
extern UINT32 SetupEntryPrepared;

// Signalled twice by the preparation: before and after the before-setup hook.
constexpr EFI_GUID SETUP_ENTRY_EVENT_GUID = {0x71202EEE, 0x5F53, 0x40D9, {0xAB, 0x3D, 0x9E, 0x0C, 0x26, 0xD9, 0x66, 0x57}};
// Progress code reported when the preparation is done.
constexpr UINT32 SETUP_ENTRY_PROGRESS_CODE = 0x03050007;

// Runs one stay in setup in the graphical front end (FrontEndMain, through
// the composition layer) with SetupActive set, and returns the front end's
// status. A stay that ends in a reset does not return. When the front end
// cannot start (EFI_NOT_FOUND: no graphics output or no pointer device) the
// engine's side of a session runs instead (RunSetupSessionStandIn), and the
// front end's EFI_NOT_FOUND is returned: no form was shown.
EFI_STATUS EnterSetup();

// The engine's side of a session without the front end: prepares
// setup (PrepareSetupEntry, the page model, the variable cache when there is
// none), reports the model's size through the debug trace as
//   "page model: N form sets, P pages, C controls (F form packages in the HII database)"
// (or "page model: not built (STATUS)"), then releases the model (and the
// cache when it built it) and returns the build's status.
EFI_STATUS RunSetupSessionStandIn();

// The once-per-boot preparation: signals SETUP_ENTRY_EVENT_GUID, runs the
// before-setup hook, signals the event again and reports
// SETUP_ENTRY_PROGRESS_CODE. A second call in the same boot does nothing.
VOID PrepareSetupEntry();

// Fills in the title and version lines of the engine's string package.
VOID UpdateVersionStrings();
