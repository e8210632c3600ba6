#include "post/post_manager.h"

#include "post/boot_logo.h"
#include "post/post_screen.h"

UINT64 PostStatus = POST_STATUS_START;

namespace {

EFI_STATUS EFIAPI RunBootFlow() { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI ShowPostMessage(CHAR16 *Message) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI ShowPostMessageEx(CHAR16 *Message, UINT64 Mode) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI DrawPostText(CHAR16 *Text, UINT64 X, UINT64 Y, UINT32 PositionType, UINT32 Foreground, UINT32 Background) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI ShowPostMessageBox(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI SwitchToPostScreen() { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI SetPostCursor(UINT64 Column, UINT64 Row) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI GetPostCursor(UINT64 *Column, UINT64 *Row) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI StartProgressBar(UINT64 X, UINT64 Y, UINT64 Width, UINT64 Height, UINT64 Steps) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI StepProgressBar() { return EFI_UNSUPPORTED; }
UINT32 EFIAPI GetPostStatus() { return static_cast<UINT32>(PostStatus); }
EFI_STATUS EFIAPI ShowPostInfoBox(CHAR16 *Title, CHAR16 *Message, UINTN TimeoutSeconds, EFI_EVENT *BoxTimer) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI SetPostTextAttribute(UINT8 Attribute) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI ShowPostPopupMenu(EFI_HII_HANDLE Handle, UINT16 TitleToken, UINT16 HelpToken, POST_MENU_ITEM *Items, UINT16 Count,
                                    UINT16 *Selection) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI ShowPostMessageBoxEx(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINT32 Option, UINT8 Type, UINT16 *Data,
                                       UINT16 DataCount, POST_BOX_KEY *Keys, UINT16 KeyCount, UINT8 *Result, POST_BOX_KEY *PressedKey) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI RunPostProgressBox(UINT8 Action, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Percent, VOID **Box,
                                     POST_BOX_KEY *PressedKey) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI GetPostTextAttribute(UINT8 *Attribute) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI ShowPostCallbackMenu(EFI_HII_HANDLE Handle, UINT16 TitleToken, POST_ENTRY_ITEM *Items, UINT16 Count,
                                       POST_ENTRY_FILTER Filter) {
  return EFI_UNSUPPORTED;
}

}  // namespace

POST_MANAGER_PROTOCOL PostManagerProtocol = {
    RunBootFlow,          ShowPostMessage,      ShowPostMessageEx,    DrawPostText,         ShowPostMessageBox,
    SwitchToPostScreen,   SetPostCursor,        GetPostCursor,        StartProgressBar,     StepProgressBar,
    GetPostStatus,        ShowPostInfoBox,      SetPostTextAttribute, ShowPostPopupMenu,    ShowPostMessageBoxEx,
    RunPostProgressBox,   GetPostTextAttribute, ShowPostCallbackMenu, InvalidateBootLogo,
};

VOID EFIAPI OnGopInstalled(EFI_EVENT Event, VOID *Context) { LocateGraphicsOutput(); }
