// The post key poll: a periodic timer that runs the post-key hook until the
// boot flow takes over polling.
#pragma once

#include "uefi/base.h"

// The 0.5 s key timer (null while not running).
extern EFI_EVENT PostKeyTimerEvent;

// Creates and arms the key timer at TPL_CALLBACK (once; a running timer is kept).
EFI_STATUS StartPostKeyTimer();
// Closes the key timer when it runs.
VOID StopPostKeyTimer();
