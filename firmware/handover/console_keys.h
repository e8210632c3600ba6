// What the board's console driver gives the driver and this firmware does
// not: the key-code protocol on the console-input handle, read here through
// the console's Simple Text Input Ex.
#pragma once

#include "uefi/base.h"

// Installs the key-code protocol, reading the keys of the Simple Text Input
// Ex on Keyboard, on the system table's console-input handle unless that
// handle has one. The driver may have moved the console-input handle to the
// console-output handle (as the board's console has one handle for both), so
// Keyboard is the handle the firmware gave before the driver started.
// Returns the status of the install (EFI_SUCCESS when one was there).
EFI_STATUS InstallConsoleKeyCodes(EFI_HANDLE Keyboard);
