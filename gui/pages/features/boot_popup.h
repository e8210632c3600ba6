// The boot device popup: from the KIV page the user boots one of the post
// manager's boot menu items at once without leaving setup. The popup lists
// the items that are not disabled; when the boot returns, the screen comes
// back and setup goes on on the page it was on.
#pragma once

#include "gui/pages/page_tree.h"

enum : UINT32 {
  BOOT_POPUP_KEY_ROOT = 40960,
  BOOT_POPUP_KEY_BACKDROP = 40961,
  BOOT_POPUP_KEY_BAND = 40962,
  BOOT_POPUP_KEY_FLOW = 40963,
  BOOT_POPUP_KEY_TITLE = 40964,
  BOOT_POPUP_KEY_SEPARATOR = 40965,
  BOOT_POPUP_KEY_LIST = 40967,
  BOOT_POPUP_KEY_CANCEL = 40968,

  BOOT_POPUP_NODE_ROOT = 40969,
  BOOT_POPUP_NODE_BACKDROP = 40970,
  BOOT_POPUP_NODE_BAND = 40971,
  BOOT_POPUP_NODE_FLOW = 40972,
  BOOT_POPUP_NODE_TITLE = 40973,
  BOOT_POPUP_NODE_SEPARATOR = 40974,
  BOOT_POPUP_NODE_LIST = 40976,
  BOOT_POPUP_NODE_CANCEL = 40977,
};

#define BOOT_POPUP_RECORDS 8
extern const PageLayoutRecord BootPopupRecords[BOOT_POPUP_RECORDS];
extern const LayoutPropertyRecord BootPopupProperties[];
extern const UINT32 BootPopupPropertyCount;

// The popup's root (null until built).
extern WidgetNode *BootPopupRoot;

// The popup's show routine (the KIV page's way in): without boot items a
// message says so and no popup opens.
VOID OpenBootMenuPopup(NodeItem *Item);
VOID BuildBootMenuPopup();
// The list's provider: -1 the rows (the items that are not disabled), 0 or
// more the row chosen, which is booted at once.
VOID OnBootMenuPopupItem(NodeItem *Item, INT32 *Code);
// The item index of the n-th item that is not disabled among Count items;
// Count (none) when there are not that many.
UINT16 BootPopupItemOfRow(UINT16 Row, UINT16 Count);

// Frees the popup (the end of a stay; tests).
VOID ReleaseBootMenuPopup();
