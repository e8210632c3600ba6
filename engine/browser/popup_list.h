// POPUP_LIST: the framed selection list that the post manager's pop-up menu
// shows (item mode): rows of string tokens with hotkeys, grey rows that the
// cursor passes over, separators, and hidden items that only their hotkeys
// reach.
#pragma once

#include "engine/browser/popup_window.h"

enum POPUP_ITEM_TYPE : UINT8 {
  POPUP_ITEM_ROW = 0,
  POPUP_ITEM_GREY = 1,
  POPUP_ITEM_HIDDEN_HOTKEY = 2,
  POPUP_ITEM_HIDDEN_EXIT = 3,
};

struct POPUP_LIST_ITEM {
  UINT16 Token;  // 0: a separator line
  UINT16 Reserved0;
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;
  UINT8 Reserved1[20];  // the owner's (the post manager keeps a callback here)
  UINT8 Type;
  UINT8 Reserved2[7];
};
static_assert(sizeof(POPUP_LIST_ITEM) == 40);

// The SetItems argument.
struct POPUP_LIST_REQUEST {
  UINT16 TitleToken;  // 0: none
  UINT16 Count;
  POPUP_LIST_ITEM *Items;
  UINT16 HelpToken;  // 0 or 0xFFFF: none
  const CONTROL_RECORD *Control;  // carries the HII handle of the texts
  UINT16 HiddenCount;  // the last HiddenCount items are hidden
};

struct POPUP_LIST {
  POPUP_WINDOW Window;
  SCREEN_BUFFER *Saved;
  EFI_HII_HANDLE HiiHandle;
  UINT16 Selected;
  UINT16 First;
  UINT16 Last;
  UINT16 Count;
  UINT16 *OptionTokens;  // question mode (not used on this board)
  POPUP_LIST_ITEM *Items;
  UINT16 HiddenCount;
  UINT8 ScrollBar;
  UINT16 Reported;  // the index a hidden hotkey item reports
};

// Slot 11 SetItems (Data: a POPUP_LIST_REQUEST). The callback is called as
// (owner, list, pointer to the chosen index) on Enter or a hotkey and
// (owner, list, null) on Esc.
extern const BROWSER_METHODS PopupListMethods;

// Moves the selection to the next (Down TRUE) or previous selectable row,
// wrapping round; a list without one keeps its selection.
VOID MovePopupListSelection(POPUP_LIST *List, BOOLEAN Down);
// Puts the screen the list covered back into the active image (the copy is
// kept) and marks every row changed.
VOID PutBackPopupListScreen(POPUP_LIST *List);
