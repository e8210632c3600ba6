// The front end's time base: milliseconds from the time-stamp counter.
#pragma once

#include "uefi/base.h"

// Milliseconds since the counter started, with the counter frequency of the
// hardware seam (0 when the frequency is unknown).
UINT64 TscToMilliseconds(UINT64 Value);
// The same for a counter value and a frequency given.
UINT64 TscToMillisecondsAt(UINT64 Value, UINT64 Frequency);
// Now, in the front end's milliseconds.
UINT64 FrontEndNow();
