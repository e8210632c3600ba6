// The layouts of the text browser's screen objects: BROWSER_APPLICATION
// (every page, the application hotkeys and the hot-click areas), BROWSER_PAGE
// (one form on the screen, made of the six frames of the active frame layout),
// BROWSER_FRAME (a screen area holding controls, with focus and scrolling),
// HOTKEY_OBJECT and HOTCLICK_OBJECT; and the running application. Their
// methods are the application's (engine/browser/browser_app.h).
#pragma once

#include "engine/browser/browser_object.h"
#include "engine/browser/frame_layout.h"
#include "engine/upcalls.h"
#include "uefi/base.h"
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

// The application of the running text browser (null: none runs).
extern BROWSER_APPLICATION *BrowserApplication;
// The application's page object of a page index (null: none).
BROWSER_PAGE *BrowserPageAt(UINT32 PageIndex);
