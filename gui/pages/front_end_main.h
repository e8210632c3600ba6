// The graphical front end's entry for a stay in setup: the 1024-wide mode
// and the scale factors of the 1024 x 768 design, the board pointer behind
// the input manager, the desktop, the faces, the post manager's boxes taken
// over, the boot menu, the session start and end, and the main loop. Also
// its answers to the action requests of form-set drivers.
#pragma once

#include "engine/store/variable_cache.h"
#include "gui/framework/input_manager.h"
#include "gui/pages/dialogs/confirm_box.h"  // FrontEndAction
#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_tree.h"
#include "interfaces/driver/front_end_actions.h"
#include "interfaces/driver/post_manager.h"
#include "uefi/protocols/graphics_output.h"
#include "uefi/system_table.h"

// Runs one stay in setup. EFI_NOT_FOUND, with nothing built, when there is
// no graphics output or no board pointer device; otherwise EFI_SUCCESS, or
// no return when settings were saved (the system is reset).
EFI_STATUS FrontEndMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
// The desktop, the faces, the boxes taken over, the boot menu when asked
// for, the session (or the flash tool) and the main loop until it quits.
VOID RunFrontEnd();


// Sets the first graphics mode whose width is 1024 pixels (modes 0, 1, 2 ...
// until QueryMode fails); the mode stays when there is none. Without a
// protocol given, the engine's graphics output (or the first one found).
VOID SelectGopMode1024();
VOID SelectGopMode1024On(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop);

EFI_STATUS LoadFrontEndFonts();
// Releases the pointer device, the hosted display and the faces.
VOID ReleaseFrontEndFonts();

// The front end's pointer device over BOARD_POINTER_PROTOCOL: one state per
// change of position or button code (EFI_NOT_READY when nothing changed;
// all-ones without a device).
class PointerDeviceWrapper final : public HeapObject, public CPointerDevice {
 public:
  PointerDeviceWrapper(BOARD_POINTER_PROTOCOL *Device, UINT32 ScreenWidth, UINT32 ScreenHeight);
  EFI_STATUS ReadState(POINTER_STATE *State) override { return ReadPointerState(State); }
  EFI_STATUS ReadPointerState(POINTER_STATE *State);

  INT32 LastButton = 0;
  INT32 LastX = 0, LastY = 0;
  UINT32 Width = 0, Height = 0;
};

// The boot menu before setup, when the boot flow asked for it.
VOID RunBootMenuFlow();
EFI_STATUS ShowBootOverridePopup();
// Prepares one setup session and shows its first page; also the front
// page's "enter setup".
VOID StartFrontEndSession();
// Whether the working cache's "Setup" asks to open on the KIV page (its byte
// 440, read only when the variable holds it).
BOOLEAN SetupOpensOnKiv();
// A session that ends without saving: its language change is undone.
VOID EndFrontEndSession();

// The flash tool, opened in the flash-update and recovery boot modes and when
// EnterKivUpdate asks for it (its page descriptor; nothing while it has no
// show routine).
VOID RunFlashTool();

// Releases everything a stay built that lives until the reset: the pages'
// state, the desktop, the framework's singletons and the graphics kit's
// faces and caches (a stay that returns without a reset keeps them; the
// simulated board's power-off and tests release them). Nothing when no stay
// built anything.
VOID ReleaseFrontEnd();

// The one-node black page shown while nothing else is, and its properties.
extern WidgetNode BlankPage;
extern const LayoutPropertyRecord BlankPageProperties[];
extern const UINT32 BlankPagePropertyCount;

// The blank page's node id and layout type.
#define BLANK_PAGE_NODE_ID 4352
