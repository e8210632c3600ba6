// The post manager's own message, information and progress boxes, popup menu
// and text-entry form, and the message box of a boot-flow row.
#pragma once

#include "engine/browser/popup_window.h"
#include "interfaces/driver/post_manager.h"

// The one open information box (null when none) and the timer that closes it.
extern MESSAGE_BOX *InfoBox;
extern EFI_EVENT InfoBoxTimer;
// How many pop-up menus are open (a menu can open inside an item's callback).
extern UINTN PopupMenuNesting;

EFI_STATUS RunMessageBox(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result);
EFI_STATUS RunInfoBox(CHAR16 *Title, CHAR16 *Message, UINTN TimeoutSeconds, EFI_EVENT *Box);
EFI_STATUS RunPopupMenu(EFI_HII_HANDLE Handle, UINT16 TitleToken, UINT16 HelpToken, POST_MENU_ITEM *Items, UINT16 Count, UINT16 *Selection);
EFI_STATUS RunMessageBoxEx(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINT32 Option, UINT8 Type, UINT16 *Data, UINT16 DataCount,
                           POST_BOX_KEY *Keys, UINT16 KeyCount, UINT8 *Result, POST_BOX_KEY *PressedKey);
EFI_STATUS RunProgressBox(UINT8 Action, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Percent, VOID **Box, POST_BOX_KEY *PressedKey);
EFI_STATUS RunCallbackMenu(EFI_HII_HANDLE Handle, UINT16 TitleToken, POST_ENTRY_ITEM *Items, UINT16 Count, POST_ENTRY_FILTER Filter);

// A message box with the text of an engine string, drawn on the text screen;
// null when it cannot be shown. DestroyTokenMessageBox takes it away.
VOID *ShowTokenMessageBox(UINT16 Token);
VOID DestroyTokenMessageBox(VOID *Box);
