// The boot hotkey list built from Key#### variables: each entry boots its
// option when its key is pressed during the power-on screen.
#pragma once

#include "uefi/base.h"

struct BOOT_HOTKEY {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;
  UINT16 BootOption;
  UINT32 BootOptionCrc;
};

extern BOOT_HOTKEY *BootHotkeyList;
extern UINTN BootHotkeyCount;
extern UINTN BootHotkeyCapacity;

// Adds the hotkey of the Key#### variable Name.
VOID AddBootHotkey(const CHAR16 *Name);
// Releases and empties the list.
VOID FreeBootHotkeys();
// Shrinks the list's buffer to its count.
VOID ShrinkBootHotkeys();
