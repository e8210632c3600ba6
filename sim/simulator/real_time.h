// The virtual clock kept at real time, for the modes a person watches (the
// window and the terminal): idle time moves the clock up to real time, and a
// driver that moves the clock itself (a keyboard poll takes virtual time) is
// held back until real time catches up.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/clock.h"

namespace host {
class Machine;
}

namespace boardsim {

class RealTime {
 public:
  RealTime() : start_(std::chrono::steady_clock::now()) {}

  // Nanoseconds since the power-on.
  uint64_t Now() const {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count());
  }
  // For the clock's listeners: waits until real time reaches `virtual_ns`,
  // calling `pump` (events, drawing) at least every 10 ms meanwhile.
  void HoldBack(uint64_t virtual_ns, const std::function<void()> &pump) const {
    for (uint64_t real = Now(); virtual_ns > real; real = Now()) {
      Sleep(std::min<uint64_t>(virtual_ns - real, 10'000'000));
      pump();
    }
  }
  // For the idle handler: moves the clock to real time but not past
  // `next_due`; waits a little when nothing is due yet.
  void Follow(host::VirtualClock &clock, uint64_t next_due) const {
    uint64_t target = std::min(Now(), next_due);
    if (target > clock.Now())
      clock.Advance(target - clock.Now());
    else
      Sleep(2'000'000);
  }

 private:
  static void Sleep(uint64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }
  std::chrono::steady_clock::time_point start_;
};

// A screen a person watches (the window, the terminal): it takes the
// person's input and draws in Pump, and keeps the board at real time.
class WatchedScreen {
 public:
  virtual ~WatchedScreen() = default;
  // The boot services' idle handler: takes input, draws, and lets virtual
  // time follow real time up to the next due timer. Always reports
  // progress: a person may still press a key.
  bool Idle(host::Machine &machine, uint64_t next_timer_due);
  // For the clock's listeners: holds virtual time back to real time (a
  // driver that polls the keyboard moves the clock itself), taking input
  // and drawing meanwhile.
  void Pace(host::Machine &machine, uint64_t now_ns);

 protected:
  // Takes the input that came and draws when a frame is due.
  virtual void Pump(host::Machine &machine) = 0;

 private:
  RealTime real_;
};

}  // namespace boardsim
