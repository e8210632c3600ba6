// The front end's state that every page reads: the session record (the page
// and item shown again when a dialog closes, the page shown, the rebuild
// marks, what the session start kept), the screen of the stay, the hosted
// display's state and the front end's own variables. The lowest module of
// the pages after the page trees: it names no page.
#pragma once

#include "engine/store/variable_cache.h"
#include "gui/pages/page_tree.h"
#include "interfaces/board/board_pointer.h"
#include "uefi/protocols/graphics_output.h"

// The platform language at the first session start and after every save.
#define SAVED_LANGUAGE_SIZE 20

struct FRONT_END_SESSION {
  // The page and item shown again when a dialog or popup closes.
  WidgetNode *ReturnPage;
  NodeItem *ReturnItem;
  // The form id of the page shown in the advanced mode (readout rows
  // compare with it).
  UINT16 CurrentPageKey;
  // 1 while the rows being rebuilt belong to a delete-option list; the
  // rebuild marks the form once anything was rebuilt.
  UINT8 RebuiltListPage;
  UINT8 RowsRebuilt;
  // 1 once a session prepared the engine's model and caches in this stay.
  UINT8 SessionPrepared;
  // Byte 9 of SIBoardItemControl at the last session start.
  UINT8 BoardItemHideFlag;
  CHAR8 SavedLanguage[SAVED_LANGUAGE_SIZE];
  // The values of every engine variable at the first session start (lives
  // until the reset), one entry per variable index.
  VARIABLE_CACHE_ENTRY *SessionStartCache;
  UINT32 SessionStartCacheCount;
};
extern FRONT_END_SESSION Session;

// The advanced mode's state: its tree, the page shown and the one before,
// the item to focus, the page index and form id shown, the sub-page depth
// and whether the last move went back, the main page, the tabs, and whether
// the page slides are off.
struct ADVANCED_MODE_STATE {
  WidgetNode *AdvancedRoot;
  WidgetNode *CurrentAdvancedPage;
  WidgetNode *PreviousAdvancedPage;
  NodeItem *AdvancedFocusItem;
  UINT16 CurrentPageIndex;
  UINT16 CurrentFormId;
  UINT8 FocusControlRequest;
  UINT8 PageDepthTracking;
  UINT8 PageDepth;
  UINT8 PageGoingBack;
  UINT16 MainPageIndex;
  UINT32 TabCount;
  UINT8 SlidesSuppressed;
  // The page index of the first page shown (0xFFFF: none).
  UINT16 AdvancedPageIndex;
};
extern ADVANCED_MODE_STATE AdvancedMode;

// The search page's query while the page is open (null otherwise): at most
// SEARCH_QUERY_CHARS characters and the terminator. Its input box edits it.
constexpr UINT16 SEARCH_QUERY_CHARS = 31;
extern CHAR16 *SearchQuery;

// The screen of the stay.
extern UINT32 ScreenWidth;
extern UINT32 ScreenHeight;
extern EFI_GRAPHICS_OUTPUT_PROTOCOL *FrontEndGop;
extern BOARD_POINTER_PROTOCOL *FrontEndPointer;

// The hosted display window (gui/pages/hosted_display.cpp): whether its
// client is active, the hotkey's toggle, and the window brought to the front.
BOOLEAN HostedDisplayShown();
VOID ToggleHostedDisplay();
VOID BringHostedDisplayToFront();

// The byte at Offset of the working cache's "Setup"; FALSE (Value not
// written) when "Setup" is missing or too short for it.
BOOLEAN CachedSetupByte(UINTN Offset, UINT8 *Value);

// The faces of the three font files, packed in this order (a missing file
// leaves no gap); the labels find them by file GUID.
constexpr EFI_GUID FRONT_END_FONT_FILES[3] = {
    {0x10131007, 0x9edd, 0x469f, {0xa0, 0x7a, 0x6d, 0x87, 0x5c, 0x1f, 0xf8, 0x5f}},
    {0x5c617e2e, 0xb148, 0x41c2, {0xa6, 0xba, 0x88, 0x6b, 0xc6, 0xa0, 0x94, 0x20}},
    {0xf1d5b606, 0xabf8, 0x4dd1, {0x93, 0xf3, 0x16, 0x5e, 0xfb, 0x07, 0xc8, 0xa1}},
};
// SIBoardItemControl (29 bytes): byte 9 hides board items.
constexpr EFI_GUID SI_BOARD_ITEM_CONTROL_GUID = {0x0024fd50, 0x3bc1, 0x436c, {0xbd, 0xdd, 0x2c, 0x92, 0x51, 0x5c, 0x12, 0x85}};
constexpr UINTN SI_BOARD_ITEM_CONTROL_SIZE = 29;
constexpr UINTN SI_BOARD_ITEM_HIDE_OFFSET = 9;
// EnterKivUpdate (1 byte): 1 opens the flash tool.
constexpr EFI_GUID ENTER_KIV_UPDATE_GUID = {0x96569704, 0xfcf8, 0x4d11, {0x99, 0x72, 0x95, 0xc0, 0xe1, 0xff, 0x65, 0xb7}};
// The front end's own variables (CheckFavDelAll, MyFav, ...).
constexpr EFI_GUID FRONT_END_VARIABLE_GUID = {0x4034591c, 0x48ea, 0x4cdc, {0x86, 0x4f, 0xe7, 0xcb, 0x61, 0xcf, 0xd0, 0xf2}};
// The board's "Setup": byte 440 opens setup on the KIV page.
constexpr EFI_GUID BOARD_SETUP_VARIABLE_GUID = {0xec87d643, 0xeba4, 0x4bb5, {0xa1, 0xe5, 0x3f, 0x3e, 0x36, 0xb2, 0x0d, 0xa9}};
constexpr UINTN BOARD_SETUP_KIV_OFFSET = 440;
