// The host platform's virtual clock. Every notion of time the driver can see
// (timer events, Stall, the real-time clock's ticking, the time-stamp counter)
// follows this clock, which only moves when a test, a script or a service
// advances it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace host {

class VirtualClock {
 public:
  // Nanoseconds since power-on.
  uint64_t Now() const { return now_ns_; }

  // Moves time forward. Listeners (the timer wheel of the boot services) run
  // after each step so that timers fire in order of their due time; a listener
  // may report the next due time through NextDue so that a long advance stops
  // at every due point. Advance may be called again from inside a listener (a
  // timer notification that stalls): time then moves on from wherever the
  // inner call left it, and never goes backwards.
  void Advance(uint64_t ns) {
    uint64_t target = now_ns_ + ns;
    while (true) {
      uint64_t step = target;
      for (auto &due : next_due_) {
        uint64_t d = due();
        if (d > now_ns_ && d < step) step = d;
      }
      if (step > now_ns_) now_ns_ = step;
      for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i](now_ns_);
      if (now_ns_ >= target) break;
    }
  }

  void AddListener(std::function<void(uint64_t)> on_time) { listeners_.push_back(std::move(on_time)); }
  // A source of the next due time (UINT64_MAX when nothing is due).
  void AddDueSource(std::function<uint64_t()> next_due) { next_due_.push_back(std::move(next_due)); }

 private:
  uint64_t now_ns_ = 0;
  std::vector<std::function<void(uint64_t)>> listeners_;
  std::vector<std::function<uint64_t()>> next_due_;
};

}  // namespace host
