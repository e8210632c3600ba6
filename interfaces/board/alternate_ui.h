// A platform's own presentation of the engine's boxes, menus, progress bar,
// post status and password prompts. The engine only looks for it.
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"
#include "uefi/system_table.h"

constexpr EFI_GUID ALTERNATE_UI_PROTOCOL_GUID = {0x113fd31a, 0xbe8b, 0x418b, {0xb0, 0x34, 0x7e, 0xaf, 0xe5, 0xc6, 0x0c, 0x99}};

// The item and key records of the post manager's menus and boxes.
struct POST_MENU_ITEM;
struct POST_BOX_KEY;
struct POST_ENTRY_ITEM;
// The text-entry form's character filter: non-zero accepts the character.
using POST_ENTRY_FILTER = UINTN(EFIAPI *)(UINTN Index, CHAR16 Character, CHAR16 *Text);

// Ids of the engine data handed over by AltShareEngineData.
enum ALT_UI_DATA_ID : UINT32 {
  ALT_UI_DATA_HII_HANDLE = 0,
  ALT_UI_DATA_LANGUAGES = 3,
  ALT_UI_DATA_GRAPHICS_OUTPUT = 4,
  ALT_UI_DATA_POST_STATUS = 5,
  ALT_UI_DATA_QUIET_BOOT = 6,
  ALT_UI_DATA_ENGINE_FLAGS = 7,
  ALT_UI_DATA_BOOT_DISABLED_MARKER = 8,
  ALT_UI_DATA_DRIVER_DISABLED_MARKER = 9,
  ALT_UI_DATA_BGRT_TABLE = 12,
  ALT_UI_DATA_BGRT_TABLE_KEY = 13,
};

struct ALTERNATE_UI_PROTOCOL {
  EFI_STATUS(EFIAPI *AltShowMessageBox)(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result);
  EFI_STATUS(EFIAPI *AltStartProgressBar)(UINT64 X, UINT64 Y, UINT64 Width, UINT64 Height, UINT64 Steps);
  EFI_STATUS(EFIAPI *AltStepProgressBar)();
  UINT32(EFIAPI *AltGetPostStatus)();
  EFI_STATUS(EFIAPI *AltShowInfoBox)(CHAR16 *Title, CHAR16 *Message, UINTN TimeoutSeconds, EFI_EVENT *Box);
  EFI_STATUS(EFIAPI *AltShowPopupMenu)(EFI_HII_HANDLE Handle, UINT16 TitleToken, UINT16 HelpToken, POST_MENU_ITEM *Items, UINT16 Count,
                                       UINT16 *Selection);
  EFI_STATUS(EFIAPI *AltShowMessageBoxEx)(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINT32 Option, UINT8 Type, UINT16 *Data,
                                          UINT16 DataCount, POST_BOX_KEY *Keys, UINT16 KeyCount, UINT8 *Result, POST_BOX_KEY *PressedKey);
  EFI_STATUS(EFIAPI *AltRunProgressBox)(UINT8 Action, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Percent, VOID **Box,
                                        POST_BOX_KEY *PressedKey);
  EFI_STATUS(EFIAPI *AltShowCallbackMenu)(EFI_HII_HANDLE Handle, UINT16 TitleToken, POST_ENTRY_ITEM *Items, UINT16 Count,
                                          POST_ENTRY_FILTER Filter);
  EFI_STATUS(EFIAPI *AltReadPassword)(CHAR16 *Buffer, UINTN MaxChars, UINTN Column, UINTN Row);
  EFI_STATUS(EFIAPI *AltDrawPasswordBox)(UINT16 TitleToken, UINTN Width, UINTN *Column, UINTN *Row);
  EFI_STATUS(EFIAPI *AltShowPasswordError)(UINTN Width, UINT16 Token, UINTN Column, UINTN Row, UINT8 Wait);
  EFI_STATUS(EFIAPI *AltInitialize)(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
  VOID *Reserved13;
  EFI_STATUS(EFIAPI *AltShareEngineData)(UINT32 Id, UINT8 One, VOID *Input, VOID *Output);
  // Returns the access level: 0 failed, 1 user, 2 administrator.
  UINT32(EFIAPI *AltCheckPassword)(UINT8 PromptType, UINT32 *Attempts, UINTN Zero);
};
static_assert(sizeof(ALTERNATE_UI_PROTOCOL) == 16 * 8);
