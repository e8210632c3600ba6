// The controls that move between pages: SUBMENU_CONTROL (a REF question:
// the arrow, a blank and its prompt; Enter opens its target page) and
// TAB_STRIP_CONTROL (the one-line strip of top-page titles at the top of a
// page; Left and Right switch to the neighbouring top page).
#pragma once

#include "engine/browser/browser_object.h"

struct SUBMENU_CONTROL {
  BROWSER_CONTROL Base;
  UINT8 FocusedForeground;
  UINT8 NormalForeground;
  UINT8 ValueColumn;
  UINT8 FocusedBackground;
  UINT8 NormalBackground;
  UINT8 Attribute1;
  UINT8 Attribute2;
  UINT8 RefreshCountdown;
};

struct TAB_ITEM {
  UINT64 HiiHandle;
  UINT16 PageIndex;
  UINT16 TitleToken;
};

struct TAB_STRIP_CONTROL {
  BROWSER_CONTROL Base;
  UINT8 SelectedForeground;
  UINT8 SelectedBackground;
  UINT16 Count;
  UINT16 Current;
  UINT8 SubPage;
  UINT8 StripWidth;
  UINT16 FirstVisible;
  UINT16 StripPage;
  UINT16 StripPages;
  UINT16 OnPage;
  TAB_ITEM *Items;
  UINT16 Capacity;  // items the array holds
};

extern const BROWSER_METHODS SubmenuControlMethods;
// Slot 11 SetStripWidth (Value: the frame width).
extern const BROWSER_METHODS TabStripControlMethods;

// One row of the tab order (a form-set GUID, a form id, an HII handle; 0 =
// any).
struct TAB_ORDER_ROW {
  EFI_GUID FormSetGuid;
  UINT16 FormId;
  UINT8 Reserved[6];
  UINT64 HiiHandle;
};
static_assert(sizeof(TAB_ORDER_ROW) == 32);

// The tab order that the tab strip follows while it is active (null until
// the start of setup makes one).
struct TAB_ORDER_LIST {
  TAB_ORDER_ROW *Rows;
  UINT16 Count;
  UINT8 Active;
};
extern TAB_ORDER_LIST *TabOrderList;

// Reports the tab's page to the strip's owner.
VOID SelectTab(TAB_STRIP_CONTROL *Strip, UINT16 Item);
