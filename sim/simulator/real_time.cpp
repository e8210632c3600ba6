/*
 * Pumps the screen before handing over to the shared RealTime, so that waiting input is taken
 * before any sleep.
 */
#include "sim/simulator/real_time.h"

#include "platform/machine.h"

namespace boardsim {

bool WatchedScreen::Idle(host::Machine &machine, uint64_t next_timer_due) {
  Pump(machine);
  real_.Follow(machine.platform().clock(), next_timer_due);
  return true;
}

void WatchedScreen::Pace(host::Machine &machine, uint64_t now_ns) {
  Pump(machine);
  real_.HoldBack(now_ns, [&] { Pump(machine); });
}

}  // namespace boardsim
