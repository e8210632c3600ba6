#include "post/boot/boot_menu.h"

#include "engine/engine_globals.h"
#include "engine/session/enter_setup.h"
#include "engine/hooks.h"
#include "engine/screen.h"
#include "engine/strings/engine_strings.h"
#include "engine/store/variable_cache.h"
#include "interfaces/driver/post_manager.h"
#include "post/boot/boot_launch.h"
#include "post/boot/boot_options.h"
#include "post/services/post_keys.h"
#include "post/screen/post_screen.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "uefi/protocols/simple_text_in.h"
#include "uefi/runtime_services.h"

BOOT_MENU_ITEM *BootMenuItems = nullptr;
UINT32 BootMenuItemCount = 0;
UINT32 BootMenuSelection = 0;

namespace {

// The text menu's highlight and its row in the window, kept between calls.
UINT32 HighlightIndex = 0;
UINT32 HighlightRow = 0;

constexpr UINTN kNameLength = 28;
constexpr UINTN kNameKept = 25;
constexpr UINTN kFrameColumn = 17;
constexpr UINTN kFrameWidth = 35;
constexpr UINTN kTitleRow = 7;
constexpr UINTN kListRow = 9;
constexpr UINTN kItemColumn = 20;
constexpr UINTN kFirstItemRow = 10;
constexpr UINTN kArrowColumn = 50;
constexpr UINTN kWindow = 8;
constexpr UINT8 kNormal = 0x07;
constexpr UINT8 kBright = 0x0F;

UINTN Cell(UINTN column, UINTN row) { return row * ScreenColumns + column; }

// Shortens every name to 25 characters and "..." when it is longer than 28.
VOID ShortenNames() {
  for (UINT32 i = 0; i < BootMenuItemCount; ++i) {
    CHAR16 *name = BootMenuItems[i].Name;
    if (name == nullptr || StrLength(name) <= kNameLength) continue;
    name[kNameKept] = name[kNameKept + 1] = name[kNameKept + 2] = u'.';
    name[kNameLength] = 0;
  }
}

struct MenuWindow {
  UINT32 Count;
  UINT32 Visible;
};

VOID DrawFrames(const MenuWindow &w) {
  DrawBoxFrame(kFrameColumn, kTitleRow, kFrameWidth, 3);
  DrawBoxFrame(kFrameColumn, kListRow, kFrameWidth, w.Visible + 2);
  if (ScreenRows > 9) {
    PutCharacter(u'\x251C', Cell(kFrameColumn, kListRow));
    PutCharacter(u'\x2524', Cell(kFrameColumn + kFrameWidth - 1, kListRow));
  }
}

// The visible names from the window's first item, the highlight, the frames
// and the arrows; then the changed rows reach the console.
VOID DrawItems(const MenuWindow &w) {
  UINT32 top = HighlightIndex - HighlightRow;
  for (UINT32 r = 0; r < w.Visible; ++r) {
    UINTN row = kFirstItemRow + r;
    CHAR16 blanks[44];
    for (UINTN i = 0; i < 43; ++i) blanks[i] = u' ';
    blanks[43] = 0;
    // The frame is drawn again over the blanks below.
    DrawString(kItemColumn, row, blanks, kNormal);
    const CHAR16 *name = BootMenuItems[top + r].Name;
    if (name != nullptr) DrawString(kItemColumn, row, name, top + r == HighlightIndex ? kBright : kNormal);
  }
  DrawFrames(w);
  if (top > 0) PutCharacter(u'\x25B2', Cell(kArrowColumn, kFirstItemRow));
  if (top + w.Visible < w.Count) PutCharacter(u'\x25BC', Cell(kArrowColumn, kListRow + w.Visible));
  MarkScreenRowsDirty(kListRow, kListRow + w.Visible + 1);
  FlushScreenBuffer();
  if (gEngineST->ConOut != nullptr)
    (VOID) gEngineST->ConOut->SetCursorPosition(gEngineST->ConOut, kItemColumn, kFirstItemRow + HighlightRow);  // cosmetic
}

BOOLEAN ReadMenuKey(EFI_INPUT_KEY *key) {
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *in = gEngineST->ConIn;
  if (in == nullptr) return FALSE;
  UINTN index = 0;
  EFI_EVENT event = in->WaitForKey;
  EFI_STATUS status = gEngineBS->WaitForEvent(1, &event, &index);
  if (EFI_ERROR(status)) {
    TraceFailure("WaitForEvent", status);
    return FALSE;
  }
  return !EFI_ERROR(in->ReadKeyStroke(in, key));
}

}  // namespace

VOID FreeBootMenuList() {
  for (UINT32 i = 0; i < BootMenuItemCount && BootMenuItems != nullptr; ++i) FreeAndClear(&BootMenuItems[i].Name);
  FreeAndClear(&BootMenuItems);
  BootMenuItemCount = 0;
}

EFI_STATUS BuildBootMenuList() {
  PrepareSetupEntry();
  UINT16 computed = CountBootMenuItems();
  TraceFailure("SetVariable BootNowCount",
               gEngineRT->SetVariable(u"BootNowCount", &BOOT_NOW_COUNT_VARIABLE_GUID, EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(computed), &computed));
  EFI_STATUS status = BuildVariableCache(&gVariableCache, nullptr);
  if (EFI_ERROR(status)) return status;
  ScreenRows = SCREEN_MAX_ROWS;
  ScreenColumns = SCREEN_MAX_COLUMNS;
  UINT16 count = 0;
  UINTN size = sizeof(count);
  // Without the variable the count is the one just computed: a larger
  // constant would name items the list does not have.
  if (EFI_ERROR(gEngineRT->GetVariable(u"BootNowCount", &BOOT_NOW_COUNT_VARIABLE_GUID, nullptr, &size, &count)) || size != sizeof(count) ||
      count > computed)
    count = computed;
  FreeBootMenuList();
  if (count == 0) return status;
  auto *items = static_cast<BOOT_MENU_ITEM *>(AllocZeroPool(count * sizeof(BOOT_MENU_ITEM)));
  if (items == nullptr) return status;
  for (UINT16 i = 0; i < count; ++i) {
    const CHAR16 *name = GetBootMenuItemName(i, 0, 0);
    items[i].Name = name != nullptr ? StrDuplicate(name) : nullptr;
    items[i].MenuIndex = i;
  }
  BootMenuItems = items;
  BootMenuItemCount = count;
  return status;
}

VOID BootSelectedMenuItem() {
  if (EnterSetupRequest == 1) return;
  // A boot that starts an operating system does not return; a return lets
  // the next item try.
  (VOID) BootByMenuIndex(static_cast<UINT16>(BootMenuSelection), 0);
  for (UINT32 i = 0; i < BootMenuItemCount; ++i) {
    if (i == BootMenuSelection || IsBootMenuItemDisabled(i, 0, 0, 0)) continue;
    (VOID) BootByMenuIndex(static_cast<UINT16>(i), 0);  // as above
  }
}

VOID OpenBootPopup() {
  UINT32 value = BBS_POPUP_CALLED_VALUE;
  TraceFailure("SetVariable BbsPopupCalled", gEngineRT->SetVariable(u"BbsPopupCalled", &BBS_POPUP_CALLED_VARIABLE_GUID,
                                                                    EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(value), &value));
  BootSelectedMenuItem();
}

VOID ShowTextBootMenu() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gEngineST->ConOut;
  if (out == nullptr) return;
  TraceFailure("SelectTextMode", SelectTextMode());
  ClearGopScreen();
  ClearScreen();
  if (EFI_ERROR(AllocateScreenBuffers())) return;
  ShortenNames();
  MenuWindow w{BootMenuItemCount, BootMenuItemCount < kWindow ? BootMenuItemCount : static_cast<UINT32>(kWindow)};
  HighlightIndex = HighlightRow = 0;
  DrawString(30, kTitleRow + 1, u"BBS MENU", kBright);
  MarkScreenRowsDirty(0, ScreenRows - 1);
  if (w.Count == 0) {
    DrawFrames(w);
    FlushScreenBuffer();
  } else {
    DrawItems(w);
  }

  // Keys typed before the menu was shown are not choices.
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *in = gEngineST->ConIn;
  EFI_INPUT_KEY key;
  while (in != nullptr && !EFI_ERROR(in->ReadKeyStroke(in, &key))) {
  }
  for (;;) {
    if (!ReadMenuKey(&key)) return;
    if (key.ScanCode == SCAN_ESC) {
      BootMenuSelection = 0;
      RunBeforeBootHook();
      return;
    }
    if (key.UnicodeChar == CHAR_CARRIAGE_RETURN) {
      if (HighlightIndex < w.Count) {
        BootMenuSelection = HighlightIndex;
        FlushScreenBuffer();
        return;
      }
      continue;
    }
    if (key.ScanCode == SCAN_UP && HighlightIndex > 0) {
      --HighlightIndex;
      if (HighlightRow > 0) --HighlightRow;
      DrawItems(w);
    } else if (key.ScanCode == SCAN_DOWN && HighlightIndex + 1 < w.Count) {
      ++HighlightIndex;
      if (HighlightRow + 1 < w.Visible) ++HighlightRow;
      DrawItems(w);
    }
  }
}

VOID RunTextBootMenuFlow() {
  // The request that brought the boot flow here is not a choice of setup:
  // only the menu's own choice could make it one.
  EnterSetupRequest = 0;
  SCREEN_BUFFER *saved = SaveScreen();
  if (EFI_ERROR(BuildBootMenuList())) {
    if (saved != nullptr) RestoreScreen(saved);
    return;
  }
  ShowTextBootMenu();
  RunBootMenuSelectionHook();
  if (saved != nullptr) RestoreScreen(saved);
}

VOID ShowBootMenuPopup() {
  POST_MANAGER_PROTOCOL *manager = nullptr;
  EFI_STATUS status = gEngineBS->LocateProtocol(&POST_MANAGER_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&manager));
  if (EFI_ERROR(status) || manager == nullptr || manager->ShowPostPopupMenu == nullptr) {
    TraceFailure("LocateProtocol POST_MANAGER_PROTOCOL", EFI_ERROR(status) ? status : EFI_UNSUPPORTED);
    return;
  }
  ClearScreen();
  const UINT32 count = BootMenuItemCount;
  auto *items = static_cast<POST_MENU_ITEM *>(AllocZeroPool((count + 1) * sizeof(POST_MENU_ITEM)));
  if (items == nullptr) return;
  for (UINT32 i = 0; i < count; ++i) {
    const CHAR16 *name = BootMenuItems[i].Name;
    if (name == nullptr || IsBootMenuItemDisabled(i, 0, 0, 0)) {
      items[i].Type = 1;  // shown grey, not chosen
      if (name == nullptr) continue;
    }
    items[i].Token = NewStringAllLanguages(EngineHiiHandle, name);
  }
  items[count].Token = STR_BOOT_MENU_ENTER_SETUP;
  UINT16 selection = 0;
  status = manager->ShowPostPopupMenu(EngineHiiHandle, STR_BOOT_MENU_TITLE, STR_BOOT_MENU_LEGEND, items, static_cast<UINT16>(count + 1), &selection);
  if (status == EFI_ABORTED) {
    RunBeforeBootHook();
  } else if (EFI_ERROR(status)) {
    TraceFailure("ShowPostPopupMenu", status);
  } else if (selection == count) {
    EnterSetupRequest = 1;
  } else if (selection < count) {
    BootMenuSelection = selection;
  }
  FreeAndClear(&items);
  UINT32 zero = 0;
  TraceFailure("SetVariable BootFlow",
               gEngineRT->SetVariable(u"BootFlow", &BOOT_FLOW_VARIABLE_GUID, EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(zero), &zero));
}
