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

#include "engine/browser/browser_object.h"
// The screen objects' layouts and BrowserApplication.
#include "engine/browser/screen_objects.h"
#include "engine/browser_links.h"
#include "engine/upcalls.h"
#include "uefi/hii.h"
#include "uefi/protocols/simple_text_in.h"


// Slot 6 AddPage (Argument: a PAGE_RECORD); Initialize takes the page table
// (an OFFSET_TABLE; null: the working page table).
extern const BROWSER_METHODS BrowserApplicationMethods;
extern const BROWSER_METHODS BrowserPageMethods;
// Slot 6 AddControl (Argument: a CONTROL_RECORD).
extern const BROWSER_METHODS BrowserFrameMethods;
extern const BROWSER_METHODS HotkeyObjectMethods;
extern const BROWSER_METHODS HotclickObjectMethods;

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

// The control of the current page's main frame with that type, HII handle
// and question id (null: none).
BROWSER_CONTROL *FindControlOnPage(UINT16 Type, UINT64 HiiHandle, UINT16 QuestionId);
// TRUE when a frame's focused control of Page is typing or has a pop-up open.
BOOLEAN PageControlOwnsInput(BROWSER_PAGE *Page);
// The same for the running text browser's current page (FALSE while none runs).
BOOLEAN CurrentPageControlOwnsInput();
// A control that has just called its form-set driver, which may have rebuilt
// the page: found again on the current page by its type, HII handle and
// question id (taken before the call), null when it is gone. While no text
// browser runs no page holds it, and Control itself is the answer.
BROWSER_CONTROL *RefindControlAfterCallback(BROWSER_CONTROL *Control, UINT16 Type, UINT64 HiiHandle, UINT16 QuestionId);

