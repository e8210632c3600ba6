#include "gui/pages/features/hotkeys.h"

#include "engine/browser/input_action.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/page_display.h"
#include "gui/pages/page_descriptor.h"
#include "uefi/protocols/simple_text_in.h"

UINTN HotkeysDispatched = 0;

namespace {

// The hotkeys of pages that are not built yet open them through their
// descriptors (nothing until a page has its show routine).
VOID OnF3Favourites(VOID *Owner, VOID *Object, VOID *Data) { (VOID)OpenPage(PAGE_FAVOURITES, nullptr); }
VOID OnF4LedPopup(VOID *Owner, VOID *Object, VOID *Data) { (VOID)OpenPage(PAGE_LED_POPUP, nullptr); }
// F6 opens the fan tuning page from the advanced and the KIV page only.
VOID OnF6FanTuning(VOID *Owner, VOID *Object, VOID *Data) {
  if (ShownPageNode == nullptr || (ShownPageNode != PageRoot(PAGE_ADVANCED) && ShownPageNode != PageRoot(PAGE_KIV))) return;
  (VOID)OpenPage(PAGE_FAN_TUNING, nullptr);  // FALSE only for a page that is not built
}
VOID OnF7Switch(VOID *Owner, VOID *Object, VOID *Data) { (VOID)OpenPage(PAGE_KIV, nullptr); }
VOID OnF8BootMenu(VOID *Owner, VOID *Object, VOID *Data) { (VOID)OpenPage(PAGE_BOOT_POPUP, nullptr); }
VOID OnF9Search(VOID *Owner, VOID *Object, VOID *Data) { (VOID)OpenPage(PAGE_SEARCH, nullptr); }
VOID OnF12ScreenCapture(VOID *Owner, VOID *Object, VOID *Data) { (VOID)OpenPage(PAGE_SCREEN_CAPTURE, nullptr); }

}  // namespace

const FRONT_END_HOTKEY_ROW FrontEndHotkey[FRONT_END_HOTKEY_COUNT] = {
    {SCAN_F3, 0, 0, OnF3Favourites, 0},     {SCAN_F4, 0, 0, OnF4LedPopup, 0},   {SCAN_F7, 0, 0, OnF7Switch, 0},
    {SCAN_F8, 0, 0, OnF8BootMenu, 0},       {SCAN_F9, 0, 0, OnF9Search, 0},     {SCAN_F12, 0, 0, OnF12ScreenCapture, 0},
    {SCAN_F6, 0, 0, OnF6FanTuning, 0},      {SCAN_F10, 0, 0, OnF10SaveExit, 0}, {SCAN_F2, 0, 0, OnF2LoadPrevious, 1},
    {SCAN_F5, 0, 0, OnF5LoadDefaults, 1},   {SCAN_F1, 0, 0, ShowGeneralHelp, 1}, {SCAN_ESC, 0, 0, OnEscKey, 0},
    {SCAN_F11, 0, 0, EmptyMethod, 0},
};

VOID EmptyMethod(VOID *Owner, VOID *Object, VOID *Data) {
  (VOID)Owner;
  (VOID)Object;
  (VOID)Data;
}

BOOLEAN DispatchHotkey(const KEY_CODE_RECORD *Key) {
  if (Key == nullptr) return FALSE;
  ++HotkeysDispatched;
  for (const FRONT_END_HOTKEY_ROW &row : FrontEndHotkey) {
    if (row.ScanCode != Key->ScanCode || row.UnicodeChar != Key->UnicodeChar) continue;
    if (!MatchShiftState(Key->ShiftState, row.ShiftState)) continue;
    if (row.Handler != nullptr) row.Handler(nullptr, nullptr, nullptr);
  }
  return FALSE;
}
