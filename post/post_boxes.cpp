#include "post/post_boxes.h"

// The boxes and menus arrive with the text presentation's box classes; until
// then none is shown and each says so.
EFI_STATUS RunMessageBox(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result) { return EFI_UNSUPPORTED; }
EFI_STATUS RunInfoBox(CHAR16 *Title, CHAR16 *Message, UINTN TimeoutSeconds, EFI_EVENT *Box) { return EFI_UNSUPPORTED; }
EFI_STATUS RunPopupMenu(EFI_HII_HANDLE Handle, UINT16 TitleToken, UINT16 HelpToken, POST_MENU_ITEM *Items, UINT16 Count, UINT16 *Selection) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS RunMessageBoxEx(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINT32 Option, UINT8 Type, UINT16 *Data, UINT16 DataCount,
                           POST_BOX_KEY *Keys, UINT16 KeyCount, UINT8 *Result, POST_BOX_KEY *PressedKey) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS RunProgressBox(UINT8 Action, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Percent, VOID **Box, POST_BOX_KEY *PressedKey) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS RunCallbackMenu(EFI_HII_HANDLE Handle, UINT16 TitleToken, POST_ENTRY_ITEM *Items, UINT16 Count, POST_ENTRY_FILTER Filter) {
  return EFI_UNSUPPORTED;
}

VOID *ShowTokenMessageBox(UINT16 Token) { return nullptr; }
VOID DestroyTokenMessageBox(VOID *Box) {}
