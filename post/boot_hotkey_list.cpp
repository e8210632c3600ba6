#include "post/boot_hotkey_list.h"

#include "support/pool.h"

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
