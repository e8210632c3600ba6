// The post manager: the engine's table of the post-manager protocol, the
// engine's post status and the members for the engine's own callers.
#pragma once

#include "interfaces/driver/post_manager.h"

// The engine's table, installed by the driver entry (its rows:
// post/boot/post_manager_table.cpp).
extern POST_MANAGER_PROTOCOL PostManagerProtocol;

// The engine's phase during one power-on.
extern UINT64 PostStatus;

// 0 while setup runs: post messages are refused.
extern UINT8 PostOutputEnabled;

// The engine flags (ENGINE_FLAGS, EngineFlags).
#include "post/services/engine_flags.h"

// The members, for the engine's own callers (the boot path calls these
// directly, so a replaced table member does not affect it).
EFI_STATUS EFIAPI ShowPostMessage(CHAR16 *Message);
EFI_STATUS EFIAPI ShowPostMessageEx(CHAR16 *Message, UINT64 Mode);
EFI_STATUS EFIAPI DrawPostText(CHAR16 *Text, UINT64 X, UINT64 Y, UINT32 PositionType, UINT32 Foreground, UINT32 Background);
EFI_STATUS EFIAPI ShowPostMessageBox(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result);
EFI_STATUS EFIAPI SwitchToPostScreen();
EFI_STATUS EFIAPI SetPostCursor(UINT64 Column, UINT64 Row);
EFI_STATUS EFIAPI GetPostCursor(UINT64 *Column, UINT64 *Row);
EFI_STATUS EFIAPI StartProgressBar(UINT64 X, UINT64 Y, UINT64 Width, UINT64 Height, UINT64 Steps);
EFI_STATUS EFIAPI StepProgressBar();
UINT32 EFIAPI GetPostStatus();
EFI_STATUS EFIAPI ShowPostInfoBox(CHAR16 *Title, CHAR16 *Message, UINTN TimeoutSeconds, EFI_EVENT *BoxTimer);
EFI_STATUS EFIAPI SetPostTextAttribute(UINT8 Attribute);
EFI_STATUS EFIAPI ShowPostPopupMenu(EFI_HII_HANDLE Handle, UINT16 TitleToken, UINT16 HelpToken, POST_MENU_ITEM *Items, UINT16 Count,
                                    UINT16 *Selection);
EFI_STATUS EFIAPI ShowPostMessageBoxEx(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINT32 Option, UINT8 Type, UINT16 *Data,
                                       UINT16 DataCount, POST_BOX_KEY *Keys, UINT16 KeyCount, UINT8 *Result, POST_BOX_KEY *PressedKey);
EFI_STATUS EFIAPI RunPostProgressBox(UINT8 Action, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Percent, VOID **Box,
                                     POST_BOX_KEY *PressedKey);
EFI_STATUS EFIAPI GetPostTextAttribute(UINT8 *Attribute);
EFI_STATUS EFIAPI ShowPostCallbackMenu(EFI_HII_HANDLE Handle, UINT16 TitleToken, POST_ENTRY_ITEM *Items, UINT16 Count,
                                       POST_ENTRY_FILTER Filter);

// The callback of the second graphics-output watch: locates the graphics
// output again so that the members draw on the current one.
VOID EFIAPI OnGopInstalled(EFI_EVENT Event, VOID *Context);
