// Entering setup: the one place where a stay in setup is handed to the
// graphical front end, the once-per-boot preparation before anything of
// setup is shown, and the version strings of the engine's package.
#pragma once

#include "engine/browser_object.h"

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

// The engine page the front end shows; the action requests submit and
// discard its form.
extern UINT16 CurrentEnginePage;

// Carries out a driver's action request: the front end's confirm boxes for
// reset, submit and exit, the submit or discard of the current form for the
// form requests; the visited-forms list is emptied after every request.
// Always EFI_SUCCESS.
EFI_STATUS ProcessActionRequest(UINT64 Request);

// One frame of a text browser page (its FRAME_TYPE in the object model).
struct FRAME_LAYOUT {
  UINT32 Type;
  UINT8 Active;
  UINT8 Border;  // 1 insets the contents by one cell
  UINT8 Reserved[2];
  UINT8 Width;
  UINT8 Height;
  UINT8 Top;
  UINT8 Left;
  UINT8 Foreground;
  UINT8 Background;
  UINT8 FillAttributes[6];  // three pairs, set when the frame is filled
};
static_assert(sizeof(FRAME_LAYOUT) == 20);
constexpr UINTN FRAME_LAYOUT_ROWS = 6;
extern const FRAME_LAYOUT FrameLayout80[FRAME_LAYOUT_ROWS];
extern const FRAME_LAYOUT FrameLayout100[FRAME_LAYOUT_ROWS];
// The 80-column table from load; SetTextLayoutMetrics may switch it to the
// 100-column one, never back.
extern const FRAME_LAYOUT *ActiveFrameLayout;

struct TEXT_LAYOUT_METRICS {
  UINT32 ControlIndent;      // columns between a frame's left edge and its controls
  UINT32 PromptColumnWidth;  // the value column starts behind it
  UINT32 ValueIndent;        // kept free in front of a value when its height is computed
};
extern TEXT_LAYOUT_METRICS TextLayoutMetrics;

// Selects the text mode of the screen image and the layout that goes with it;
// returns the active frame table.
const FRAME_LAYOUT *SetTextLayoutMetrics();
