// Control values where they really live (variable cache, NVRAM or HII
// varstore, real-time clock, wake-up timer).
#pragma once

#include "uefi/base.h"

struct CONTROL_RECORD;

// Re-reads the control's value from its store into the working cache;
// EFI_UNSUPPORTED for control types without a stored value.
EFI_STATUS ReloadControlFromStore(CONTROL_RECORD *Control);
