#include "gui/framework/front_end_clock.h"

#include "support/hardware.h"

namespace {
INT32 HighestBit(UINT64 V) { return V == 0 ? -1 : 63 - __builtin_clzll(V); }
}  // namespace

UINT64 TscToMillisecondsAt(UINT64 Value, UINT64 Frequency) {
  if (Frequency == 0) return 0;
  UINT64 r = Value % Frequency;
  INT32 s = HighestBit(r) - 33;
  if (s < 0) s = 0;
  // The shift keeps r x 1000 within 64 bits.
  return (Value / Frequency) * 1000 + ((r >> s) * 1000) / (Frequency >> s);
}

UINT64 TscToMilliseconds(UINT64 Value) { return TscToMillisecondsAt(Value, TimeStampCounterFrequency()); }

UINT64 FrontEndNow() { return TscToMilliseconds(ReadTimeStampCounter()); }
