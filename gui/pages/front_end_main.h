// The graphical front end's entry for a stay in setup: the 1024-wide mode
// and the scale factors of the 1024 x 768 design, the board pointer behind
// the input manager, the desktop, the faces, the post manager's boxes taken
// over, the boot menu, the session start and end, and the main loop. Also
// its answers to the action requests of form-set drivers.
#pragma once

#include "engine/store/variable_cache.h"
#include "gui/framework/input_manager.h"
#include "gui/pages/dialogs.h"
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

// The confirm boxes, pages and exit that an action request or a setup
// action asks for (built with the confirm page).
VOID FrontEndAction(FRONT_END_ACTION Action);

// Sets the first graphics mode whose width is 1024 pixels (modes 0, 1, 2 ...
// until QueryMode fails); the mode stays when there is none. Without a
// protocol given, the engine's graphics output (or the first one found).
VOID SelectGopMode1024();
VOID SelectGopMode1024On(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop);

// The faces of the three font files, packed in this order (a missing file
// leaves no gap); the labels find them by file GUID.
constexpr EFI_GUID FRONT_END_FONT_FILES[3] = {
    {0x10131007, 0x9edd, 0x469f, {0xa0, 0x7a, 0x6d, 0x87, 0x5c, 0x1f, 0xf8, 0x5f}},
    {0x5c617e2e, 0xb148, 0x41c2, {0xa6, 0xba, 0x88, 0x6b, 0xc6, 0xa0, 0x94, 0x20}},
    {0xf1d5b606, 0xabf8, 0x4dd1, {0x93, 0xf3, 0x16, 0x5e, 0xfb, 0x07, 0xc8, 0xa1}},
};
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
// The byte at Offset of the working cache's "Setup"; FALSE (Value not
// written) when "Setup" is missing or too short for it.
BOOLEAN CachedSetupByte(UINTN Offset, UINT8 *Value);
// A session that ends without saving: its language change is undone.
VOID EndFrontEndSession();

// The flash tool, opened in the flash-update and recovery boot modes and when
// EnterKivUpdate asks for it. Until the flash tool exists it does nothing.
VOID RunFlashTool();

// The hosted display window. Until the hosted display exists there is none.
BOOLEAN HostedDisplayShown();
VOID ToggleHostedDisplay();
VOID BringHostedDisplayToFront();

// Releases everything a stay built that lives until the reset: the pages'
// state, the desktop, the framework's singletons and the graphics kit's
// faces and caches (a stay that returns without a reset keeps them; the
// simulated board's power-off and tests release them). Nothing when no stay
// built anything.
VOID ReleaseFrontEnd();

// The screen of the stay.
extern UINT32 ScreenWidth;
extern UINT32 ScreenHeight;
extern EFI_GRAPHICS_OUTPUT_PROTOCOL *FrontEndGop;
extern BOARD_POINTER_PROTOCOL *FrontEndPointer;
// 1 once a session prepared the engine's model and caches in this stay.
extern UINT8 SessionPrepared;
// Byte 9 of SIBoardItemControl at the last session start.
extern UINT8 BoardItemHideFlag;
// The platform language at the first session start and after every save.
#define SAVED_LANGUAGE_SIZE 20
extern CHAR8 SavedLanguage[SAVED_LANGUAGE_SIZE];
// The one-node black page shown while nothing else is, and its properties.
extern WidgetNode BlankPage;
extern const LayoutPropertyRecord BlankPageProperties[];
extern const UINT32 BlankPagePropertyCount;
// The values of every engine variable at the first session start (lives
// until the reset), one entry per variable index.
extern VARIABLE_CACHE_ENTRY *SessionStartCache;
extern UINT32 SessionStartCacheCount;
// The page and item shown again when a dialog or popup closes.
extern WidgetNode *ReturnPage;
extern NodeItem *ReturnItem;

// SIBoardItemControl (29 bytes): byte 9 hides board items.
constexpr EFI_GUID SI_BOARD_ITEM_CONTROL_GUID = {0x0024fd50, 0x3bc1, 0x436c, {0xbd, 0xdd, 0x2c, 0x92, 0x51, 0x5c, 0x12, 0x85}};
constexpr UINTN SI_BOARD_ITEM_CONTROL_SIZE = 29;
constexpr UINTN SI_BOARD_ITEM_HIDE_OFFSET = 9;
// EnterKivUpdate (1 byte): 1 opens the flash tool.
constexpr EFI_GUID ENTER_KIV_UPDATE_GUID = {0x96569704, 0xfcf8, 0x4d11, {0x99, 0x72, 0x95, 0xc0, 0xe1, 0xff, 0x65, 0xb7}};
// The front end's own variables (CheckFavDelAll, MyFav, ...).
constexpr EFI_GUID FRONT_END_VARIABLE_GUID = {0x4034591c, 0x48ea, 0x4cdc, {0x86, 0x4f, 0xe7, 0xcb, 0x61, 0xcf, 0xd0, 0xf2}};
// The board's "Setup": byte 440 opens setup on the KIV page.
constexpr EFI_GUID BOARD_SETUP_VARIABLE_GUID = {0xec87d643, 0xeba4, 0x4bb5, {0xa1, 0xe5, 0x3f, 0x3e, 0x36, 0xb2, 0x0d, 0xa9}};
constexpr UINTN BOARD_SETUP_KIV_OFFSET = 440;

// The blank page's node id and layout type.
#define BLANK_PAGE_NODE_ID 4352
