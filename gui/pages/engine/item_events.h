// Item events: what the pages do when a control reports an edit, an
// activation, a focus change or a page tick for its item.
#pragma once

#include "gui/pages/engine/item_values.h"
#include "gui/pages/page_tree.h"
#include "uefi/base.h"

struct CONTROL_RECORD;
struct PAGE_RECORD;

// Item event codes.
enum : UINT32 {
  ITEM_EVENT_FOCUS = 3,
  ITEM_EVENT_VALUE = 9,
  ITEM_EVENT_BACKSPACE = 12,
  ITEM_EVENT_CANCEL = 13,
  ITEM_EVENT_TICK = 23,
  ITEM_EVENT_BOARD_26 = 26,  // focus gained
  ITEM_EVENT_BOARD_27 = 27,  // focus lost
  ITEM_EVENT_POINTER_ENTER = 28,
  ITEM_EVENT_POINTER_LEAVE = 29,
  ITEM_EVENT_BOARD_29 = 29,
  ITEM_EVENT_RETURN_ITEM = 30,
  ITEM_EVENT_FIELD_VALUE = 31,
  ITEM_EVENT_FOCUS_NEXT = 32,
};

// The board event (26 to 29) whose handler runs, with its argument; code 0
// while no such event is handled.
struct BOARD_EVENT {
  UINT32 Code;
  const VOID *Argument;
};
extern BOARD_EVENT CurrentBoardEvent;

// The item callback of every bound control: Cookie is the item's address
// (all-ones: a node without item).
VOID OnItemEvent(UINT64 Cookie, UINT32 *Event, VOID *Argument);
// TRUE when the control's special kind handled its activation.
BOOLEAN RunControlSpecialAction(CONTROL_RECORD *Control, NodeItem *Item);
VOID OpenSubPageOfControl(WidgetNode *FormNode, PAGE_RECORD *Page);
VOID ReopenCurrentForm(UINT16 PageIndex);
// The engine's form-level request to leave without saving.
EFI_STATUS ActionExitWithoutSaving();

// 1 while a value item event refreshes the page.
extern UINT8 ItemEventRunning;
// A path list split at '|': the Index-th path into Buffer (Chars characters
// with the terminator). EFI_BUFFER_TOO_SMALL for a longer path (Buffer is
// not touched), EFI_NOT_FOUND past the last path.
// Boots a boot menu item from a setup page: the screen and the graphics
// mode kept, the board's pointer suspended and hidden while the item runs
// and resumed after it, then the screen put back and ReturnPage shown.
VOID BootMenuItemFromSetup(UINT16 Index);
EFI_STATUS PathListEntry(const CHAR16 *List, UINTN Index, CHAR16 *Buffer, UINTN Chars);
constexpr UINTN BOOT_PATH_CHARS = 40;
