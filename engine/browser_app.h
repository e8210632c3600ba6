// The text browser's screen objects: BROWSER_APPLICATION (every page, the
// application hotkeys and the hot-click areas), BROWSER_PAGE (one form on the
// screen, made of the six frames of the active frame layout), BROWSER_FRAME
// (a screen area holding controls, with focus and scrolling), HOTKEY_OBJECT
// and HOTCLICK_OBJECT; CONTROL_REGISTRY, with which a frame turns a control
// type into a class; and the frame's callbacks that the registry installs.
//
// Setup on this board runs the graphical front end, so nothing in the driver
// creates the application; BrowserApplication stays null unless a caller
// builds one (the tests do, to drive a page).
#pragma once

#include "engine/browser_object.h"
#include "engine/enter_setup.h"
#include "engine/upcalls.h"
#include "uefi/hii.h"
#include "uefi/protocols/simple_text_in.h"

struct HOTKEY_OBJECT {
  BROWSER_OBJECT Object;
  EFI_INPUT_KEY Key;
  UINT32 ShiftState;
  UINT64 Flag;
};

struct HOTCLICK_OBJECT {
  BROWSER_OBJECT Object;
  UINT32 Left;    // bounds inclusive
  UINT32 Top;
  UINT32 Right;
  UINT32 Bottom;
  UINT64 Flag;
};

struct CONTROL_START {
  UINT16 Row;
  UINT16 Column;
};

struct BROWSER_FRAME {
  BROWSER_OBJECT Object;
  FRAME_LAYOUT Layout;
  UINT32 PageIndex;
  UINT32 ControlCount;
  UINT32 Unregistered;  // control records that had no class
  INT32 FocusIndex;     // -1: no control has the focus
  BROWSER_CONTROL **Controls;
  CHAR16 *BlankLine;    // Layout.Width blanks (pages other than page 0)
  UINT32 FirstVisible;
  UINT32 LastVisible;
  UINT8 ScrollBar;      // the controls do not fit
  UINT8 ScrollBarDrawn; // the bar's column shows the bar
  CONTROL_START *Starts;
  CONTROL_START *Scratch;
};

constexpr UINTN PAGE_FRAME_COUNT = 6;

struct BROWSER_PAGE {
  BROWSER_OBJECT Object;
  PAGE_RECORD Record;
  UINT32 FrameCount;
  BROWSER_FRAME *Frames[PAGE_FRAME_COUNT];  // in the order of the active layout's rows
  UINT32 HotkeyCount;                       // nothing adds page hotkeys
  HOTKEY_OBJECT **Hotkeys;
  UINT8 Stale;  // its form set was parsed again: rebuilt at the next turn
};

enum BROWSER_NAVIGATION : UINT32 {
  NAVIGATION_NONE = 0,
  NAVIGATION_TAB = 1,
  NAVIGATION_LEVEL = 2,  // into or out of a sub-page
};

constexpr UINTN BROWSER_HOTKEY_COUNT = FRONT_END_HOTKEY_COUNT;
constexpr UINTN BROWSER_HOTCLICK_COUNT = 7;

struct BROWSER_APPLICATION {
  BROWSER_OBJECT Object;
  INPUT_ACTION *Input;
  UINT32 CurrentPage;
  UINT32 PageCount;
  BROWSER_PAGE **Pages;  // by page index; null for a page without HII handle
  UINT32 HotkeyCount;
  HOTKEY_OBJECT **Hotkeys;
  UINT32 HotclickCount;
  HOTCLICK_OBJECT **Hotclicks;
  UINT8 Redraw;       // the page changed
  UINT8 ExitRequest;  // 1: leave the browser
  UINT32 NavigationKind;
};

// Slot 6 AddPage (Argument: a PAGE_RECORD); Initialize takes the page table
// (an OFFSET_TABLE; null: the working page table).
extern const BROWSER_METHODS BrowserApplicationMethods;
extern const BROWSER_METHODS BrowserPageMethods;
// Slot 6 AddControl (Argument: a CONTROL_RECORD).
extern const BROWSER_METHODS BrowserFrameMethods;
extern const BROWSER_METHODS HotkeyObjectMethods;
extern const BROWSER_METHODS HotclickObjectMethods;

// The application of the running text browser (null: none runs).
extern BROWSER_APPLICATION *BrowserApplication;

// HII package changes reach the running text browser's pages: a page whose
// form set was parsed again is marked, and at the start of the next turn
// (when no control of the page is on the stack) marked pages are built again,
// new pages get their page object and removed ones lose it.
VOID MarkBrowserPageStale(UINT32 PageIndex);
VOID NoteBrowserPagesChanged();
// Sets the redraw flag, and ends the edit state of the focused control of the
// current page's main frame: the values under the page were read again.
VOID MarkBrowserPageReloaded();
// The frame that is adding a control right now.
extern BROWSER_FRAME *FrameAddingControl;
// Set when a changed setting asks for a reset when setup ends.
extern UINT8 ResetOnExit;

// The application's hotkeys are made of the front end's hotkey table, one
// per row (a row without handler only swallows its key).
using BROWSER_HOTKEY_ROW = FRONT_END_HOTKEY_ROW;

// The hot-click areas: rows 0-2 serve the 100 x 31 layout, rows 3-5 the
// 80 x 24 one, row 6 is empty.
struct BROWSER_HOTCLICK_ROW {
  UINT32 Left;
  UINT32 Top;
  UINT32 Right;
  UINT32 Bottom;
  BROWSER_CALLBACK Handler;
  UINT64 Flag;
};
extern const BROWSER_HOTCLICK_ROW BrowserHotclickTable[BROWSER_HOTCLICK_COUNT];

// Hot-click handlers (owner: the application).
VOID OnMainAreaClick(VOID *Application, VOID *Hotclick, VOID *Data);
VOID OnHelpAreaClick(VOID *Application, VOID *Hotclick, VOID *Data);

// TRUE when the key is one of the hotkey table's rows (same key, matching
// shift state).
BOOLEAN IsBrowserHotkey(const INPUT_ACTION *Action);

// ESC's road: on a page without parent the exit-without-saving question,
// whose answer becomes the exit request; else one page level back.
VOID GoBackOrExit(BROWSER_APPLICATION *Application);
// Goes one page level back from Page, as ESC does (EFI_ABORTED when Page has
// no object); records the move in the page history.
EFI_STATUS GoBackFromPage(BROWSER_APPLICATION *Application, BROWSER_PAGE *Page);

// The application's page object of a page index (null: none).
BROWSER_PAGE *BrowserPageAt(UINT32 PageIndex);
// The page's frame that the first layout row of Type belongs to (null: none).
BROWSER_FRAME *PageFrameOfType(BROWSER_PAGE *Page, UINT32 Type);
// The frame's focused control (null: none).
BROWSER_CONTROL *FocusedControl(BROWSER_FRAME *Frame);

// Frame routines.
BOOLEAN SetFocusIndex(BROWSER_FRAME *Frame, UINT32 Index);
EFI_STATUS MoveFocus(BROWSER_FRAME *Frame, BOOLEAN Next);
VOID PageUpControls(BROWSER_FRAME *Frame);
VOID PageDownControls(BROWSER_FRAME *Frame);
enum FIT_END : UINT8 { FIT_FIRST = 0, FIT_LAST = 1 };
VOID FitControls(BROWSER_FRAME *Frame, FIT_END End);
EFI_STATUS FillFrame(BROWSER_FRAME *Frame, UINT32 FrameType, PAGE_RECORD *Page);
// Gives the frame's first control the text Token of Handle (a subtitle line
// also takes the token as its prompt); token 0 does nothing.
VOID SetFrameText(BROWSER_PAGE *Page, UINT32 FrameType, EFI_HII_HANDLE Handle, UINT16 Token);

// The registry: control type to class.
struct CONTROL_REGISTRY_ROW {
  UINT32 Type;
  const BROWSER_METHODS *Methods;
  UINT64 GivesCallback;
  BROWSER_CALLBACK Callback;
  CALLBACK_RECORD *Record;
};
extern const CONTROL_REGISTRY_ROW CONTROL_REGISTRY[];
// The class of a control type (the last matching row; null: none).
const CONTROL_REGISTRY_ROW *FindControlClass(UINT32 Type);

// Registry callbacks (owner: the frame).
VOID OnSubmenuEvent(VOID *Frame, VOID *Control, VOID *Record);
VOID OnTabEvent(VOID *Frame, VOID *Control, VOID *Record);
VOID OnValueEvent(VOID *Frame, VOID *Control, VOID *Record);
VOID OnPasswordEvent(VOID *Frame, VOID *Control, VOID *Record);

// One turn of a driver loop: draws the current page, flushes the screen and
// hands Action (when not null) to the page and then to the application.
// Returns the page's or the application's result for the action.
EFI_STATUS RunBrowserTurn(BROWSER_APPLICATION *Application, INPUT_ACTION *Action);
// Runs the application until its exit request is set, reading actions with
// its reader.
EFI_STATUS RunBrowserApplication(BROWSER_APPLICATION *Application);
