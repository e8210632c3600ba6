// The post-manager protocol: the driver's interface towards the platform's
// boot-device-selection phase and towards other drivers.
//
// The table is one writable structure owned by the driver; a consumer may
// replace members and write the saved pointers back later. Its members take
// no This argument.
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"
#include "interfaces/board/alternate_ui.h"

constexpr EFI_GUID POST_MANAGER_PROTOCOL_GUID = {0x8a91b1e1, 0x56c7, 0x4adc, {0xab, 0xeb, 0x1c, 0x2c, 0xa1, 0x72, 0x9e, 0xff}};

// A pop-up menu item of ShowPostPopupMenu (40 bytes).
struct POST_MENU_ITEM {
  UINT16 Token;
  UINT16 Reserved0;
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;
  UINT32 Reserved1;
  VOID *Callback;
  UINT64 CallbackData;
  UINT8 Type;  // 0 row, 1 grey row, 2 hidden hotkey item, 3 hidden exit-key item
  UINT8 Reserved2[7];
};
static_assert(sizeof(POST_MENU_ITEM) == 40);

// A key of the extended message box's key list, and its pressed-key output.
struct POST_BOX_KEY {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;
};
static_assert(sizeof(POST_BOX_KEY) == 8);

// An item of the text-entry form of ShowPostCallbackMenu (16 bytes).
struct POST_ENTRY_ITEM {
  UINT16 PromptToken;
  UINT8 MaxLength;
  UINT8 InputType;
  UINT8 Masked;
  UINT8 Reserved[3];
  CHAR16 *Text;
};
static_assert(sizeof(POST_ENTRY_ITEM) == 16);

struct POST_MANAGER_PROTOCOL {
  EFI_STATUS(EFIAPI *RunBootFlow)();
  EFI_STATUS(EFIAPI *ShowPostMessage)(CHAR16 *Message);
  EFI_STATUS(EFIAPI *ShowPostMessageEx)(CHAR16 *Message, UINT64 Mode);
  EFI_STATUS(EFIAPI *DrawPostText)(CHAR16 *Text, UINT64 X, UINT64 Y, UINT32 PositionType, UINT32 Foreground, UINT32 Background);
  EFI_STATUS(EFIAPI *ShowPostMessageBox)(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result);
  EFI_STATUS(EFIAPI *SwitchToPostScreen)();
  EFI_STATUS(EFIAPI *SetPostCursor)(UINT64 Column, UINT64 Row);
  EFI_STATUS(EFIAPI *GetPostCursor)(UINT64 *Column, UINT64 *Row);
  EFI_STATUS(EFIAPI *StartProgressBar)(UINT64 X, UINT64 Y, UINT64 Width, UINT64 Height, UINT64 Steps);
  EFI_STATUS(EFIAPI *StepProgressBar)();
  // A plain 32-bit post status, not a status code.
  UINT32(EFIAPI *GetPostStatus)();
  EFI_STATUS(EFIAPI *ShowPostInfoBox)(CHAR16 *Title, CHAR16 *Message, UINTN TimeoutSeconds, EFI_EVENT *BoxTimer);
  EFI_STATUS(EFIAPI *SetPostTextAttribute)(UINT8 Attribute);
  EFI_STATUS(EFIAPI *ShowPostPopupMenu)(EFI_HII_HANDLE Handle, UINT16 TitleToken, UINT16 HelpToken, POST_MENU_ITEM *Items, UINT16 Count,
                                        UINT16 *Selection);
  EFI_STATUS(EFIAPI *ShowPostMessageBoxEx)(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINT32 Option, UINT8 Type, UINT16 *Data,
                                           UINT16 DataCount, POST_BOX_KEY *Keys, UINT16 KeyCount, UINT8 *Result, POST_BOX_KEY *PressedKey);
  EFI_STATUS(EFIAPI *RunPostProgressBox)(UINT8 Action, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Percent, VOID **Box,
                                         POST_BOX_KEY *PressedKey);
  EFI_STATUS(EFIAPI *GetPostTextAttribute)(UINT8 *Attribute);
  EFI_STATUS(EFIAPI *ShowPostCallbackMenu)(EFI_HII_HANDLE Handle, UINT16 TitleToken, POST_ENTRY_ITEM *Items, UINT16 Count,
                                           POST_ENTRY_FILTER Filter);
  EFI_STATUS(EFIAPI *InvalidateBootLogo)();
};
static_assert(sizeof(POST_MANAGER_PROTOCOL) == 19 * 8);
static_assert(offsetof(POST_MANAGER_PROTOCOL, GetPostStatus) == 10 * 8);
static_assert(offsetof(POST_MANAGER_PROTOCOL, InvalidateBootLogo) == 18 * 8);

// The post status: the driver's phase during one power-on (GetPostStatus).
enum POST_STATUS : UINT64 {
  POST_STATUS_START = 0,
  POST_STATUS_TEXT_SCREEN = 1,
  POST_STATUS_QUIET_LOGO = 2,
  POST_STATUS_RUNNING = 3,
  POST_STATUS_SETUP = 4,
  POST_STATUS_FRONT_END = 5,
  POST_STATUS_BOOT_MENU = 6,
  POST_STATUS_BOOTING = 7,
};
