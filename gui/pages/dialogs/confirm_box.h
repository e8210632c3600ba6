// The confirm page: one static page (a title, a text and two buttons) that
// shows every question and message of the front end. Each button carries a
// result code; the Ok (or Yes) button runs OnConfirmBoxResult, the Cancel (or
// No) button OnDialogResult, and the code decides what happens: save and
// leave setup, discard, load defaults, save or restore the user defaults,
// reset, write a new boot order, retry a password or end a modal message.
// Also the handlers that put up each standard question (from the hotkeys,
// the setup actions of the form sets and the drivers' action requests) and
// the hotkey handlers of ESC, F1, F2, F5 and F10.
#pragma once

#include "engine/message_text.h"
#include "engine/upcalls.h"
#include "gui/pages/page_tree.h"

// The confirm page's layout keys and node ids.
enum : UINT32 {
  CONFIRM_KEY_ROOT = 62,
  CONFIRM_KEY_BACKDROP = 63,
  CONFIRM_KEY_BAND = 64,
  CONFIRM_KEY_TITLE = 65,
  CONFIRM_KEY_TEXT = 66,
  CONFIRM_KEY_OK = 67,
  CONFIRM_KEY_CANCEL = 68,
  CONFIRM_NODE_ROOT = 4096,
  CONFIRM_NODE_BACKDROP = 4097,
  CONFIRM_NODE_BAND = 4098,
  CONFIRM_NODE_TITLE = 4099,
  CONFIRM_NODE_TEXT = 4100,
  CONFIRM_NODE_OK = 4101,
  CONFIRM_NODE_CANCEL = 4102,
};
#define CONFIRM_PAGE_RECORDS 7
extern const PageLayoutRecord ConfirmPageRecords[CONFIRM_PAGE_RECORDS];
extern const LayoutPropertyRecord ConfirmPageProperties[];
extern const UINT32 ConfirmPagePropertyCount;
// The Ok button's x: beside Cancel, or alone in the middle of an OK-only
// message.
constexpr UINT32 CONFIRM_OK_X = 520;
constexpr UINT32 CONFIRM_OK_ALONE_X = 480;

// The result codes the buttons carry.
enum CONFIRM_CODE : UINT32 {
  CONFIRM_SAVE_AND_EXIT = 1,
  CONFIRM_EXIT_WITHOUT_SAVING = 2,
  CONFIRM_SAVE_SETUP_VALUES = 3,
  CONFIRM_LOAD_PREVIOUS_VALUES = 4,
  CONFIRM_LOAD_OPTIMIZED_DEFAULTS = 5,
  CONFIRM_SAVE_USER_DEFAULTS = 6,
  CONFIRM_RESTORE_USER_DEFAULTS = 7,
  CONFIRM_SAVE_AND_RESET = 9,
  CONFIRM_RESET_WITHOUT_SAVING = 10,
  CONFIRM_SAVE_BOOT_ORDER = 15,
  CONFIRM_LEAVE_ADVANCED_MODE = 16,
  CONFIRM_CLEAR_PASSWORD = 18,
  CONFIRM_RETRY_PASSWORD = 19,
  CONFIRM_MESSAGE = 20,
  CONFIRM_NO_FILE_MESSAGE = 21,
  CONFIRM_MODAL_MESSAGE = 22,
  CONFIRM_OTHER_MESSAGE = 23,
  CONFIRM_FRONT_PAGE = 24,
  CONFIRM_LINE_LIMIT = 30,
};

// The message box types.
enum : UINT8 {
  MESSAGE_BOX_OK = 1,
  MESSAGE_BOX_YES_NO = 3,
};

// The confirm page's tree (null until built) and its node array.
extern WidgetNode *ConfirmPageRoot;
// 0 when the last modal message ended with Ok or Yes, 1 with Cancel or No.
extern UINT32 MessageBoxAnswer;
// A new boot order (16-bit option numbers) waiting to be written.
extern UINT16 *PendingBootOrder;
extern UINTN PendingBootOrderSize;

// Builds the confirm page again from its tables (the previous tree freed).
EFI_STATUS BuildConfirmBoxPage();
// Frees the confirm page (the end of a stay; tests).
VOID ReleaseConfirmBoxPage();
// The record's title and text on the page, Ok and Cancel carrying Code.
VOID FillConfirmBox(const MESSAGE_TEXT *Record, UINT32 Code);
// A modal message: type MESSAGE_BOX_OK (one Ok button), MESSAGE_BOX_YES_NO,
// or any other (Ok and Cancel). Returns MessageBoxAnswer.
UINT32 ShowMessageBox(const MESSAGE_TEXT *Record, UINT8 Type);
// Tells the user that the settings could not be saved ("The settings could
// not be saved."), as a modal message.
VOID ReportSaveFailure();
// Its first step: the page made ready for the message (an OK-only message
// builds the page again with Ok alone in the middle).
VOID PrepareMessageBox(const MESSAGE_TEXT *Record, UINT8 Type);
// A question of the engine's package: its title and text tokens, and the
// code its answer is handled with; shown with no focus item.
VOID ShowConfirmBox(UINT16 TitleToken, UINT16 TextToken, UINT8 Code);
// The last code a question was put up with (0: none since it was cleared).
extern UINT8 LastConfirmCode;

// The confirm boxes, pages and exit that an action request or a setup
// action asks for (built with the confirm page).
VOID FrontEndAction(FRONT_END_ACTION Action);

// The standard questions.
VOID ConfirmSaveAndExit();
VOID ConfirmExitWithoutSaving();
VOID ConfirmSaveSetupValues();
VOID ConfirmLoadPreviousValues();
VOID ConfirmLoadOptimizedDefaults();
VOID ConfirmSaveUserDefaults();
VOID ConfirmRestoreUserDefaults();
VOID ConfirmResetWithoutSaving();

// The buttons' handlers: Ok or Yes, and Cancel or No.
VOID OnConfirmBoxResult(NodeItem *Item);
VOID OnDialogResult(NodeItem *Item);

// The setup actions of the form sets' exit-page controls: the action code
// (the low byte of the control's special value) and its handler; the table
// ends with code OEM_ACTION_END.
struct OEM_ACTION_ROW {
  UINT64 Code;
  VOID (*Handler)();
};
constexpr UINT64 OEM_ACTION_END = 0xFF;
extern const OEM_ACTION_ROW OemActionTable[];
// Runs the row of Code; FALSE when the table has none.
BOOLEAN RunOemAction(UINT64 Code);

// The hotkeys of this page's actions (rows of the front end's hotkey table).
VOID OnEscKey(VOID *Owner, VOID *Object, VOID *Data);
VOID ShowGeneralHelp(VOID *Owner, VOID *Object, VOID *Data);
VOID OnF2LoadPrevious(VOID *Owner, VOID *Object, VOID *Data);
VOID OnF5LoadDefaults(VOID *Owner, VOID *Object, VOID *Data);
VOID OnF10SaveExit(VOID *Owner, VOID *Object, VOID *Data);

// Whether the working cache's "Setup" turns the page slides of the advanced
// mode off: its byte 442 is not 0. A "Setup" too short for the byte leaves
// the slides on.
BOOLEAN SetupSuppressesPageSlides();
constexpr UINTN BOARD_SETUP_NO_SLIDES_OFFSET = 442;
