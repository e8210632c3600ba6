#include "post/boot_hotkey_list.h"

#include "support/pool.h"

BOOT_HOTKEY *BootHotkeyList = nullptr;
UINTN BootHotkeyCount = 0;
UINTN BootHotkeyCapacity = 0;

// Key options are not read yet: no key is added.
VOID AddBootHotkey(const CHAR16 *Name) {}

VOID FreeBootHotkeys() {
  FreeAndClear(&BootHotkeyList);
  BootHotkeyCount = 0;
  BootHotkeyCapacity = 0;
}

VOID ShrinkBootHotkeys() {
  if (BootHotkeyList == nullptr || BootHotkeyCount == BootHotkeyCapacity) return;
  if (BootHotkeyCount == 0) {
    FreeBootHotkeys();
    return;
  }
  BOOT_HOTKEY *exact = static_cast<BOOT_HOTKEY *>(AllocPool(BootHotkeyCount * sizeof(BOOT_HOTKEY)));
  if (exact == nullptr) return;
  for (UINTN i = 0; i < BootHotkeyCount; ++i) exact[i] = BootHotkeyList[i];
  FreeAndClear(&BootHotkeyList);
  BootHotkeyList = exact;
  BootHotkeyCapacity = BootHotkeyCount;
}
