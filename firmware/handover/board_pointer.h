// The board pointer the hand-over installs, as the board's platform does:
// BOARD_POINTER_PROTOCOL over the firmware's simple pointer (QEMU's mouse),
// so that the driver's graphical setup starts. The first iteration of the
// setup's main loop is reported, and the machine powers off a few seconds
// later, which ends a test run that looked at the screen; without an End the
// setup stays until its user leaves it.
#pragma once

#include "uefi/base.h"

// Report writes one line of the hand-over's; End (may be null) powers the
// machine off.
typedef void (*BOARD_POINTER_REPORT)(const CHAR16 *Line);
typedef void (*BOARD_POINTER_END)();
EFI_STATUS InstallBoardPointer(BOARD_POINTER_REPORT Report, BOARD_POINTER_END End);
