// The simulated real-time clock behind GetTime, SetTime, GetWakeupTime and
// SetWakeupTime. It counts whole seconds and moves with the virtual clock: the
// time read is the time last set plus the virtual time passed since.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "uefi/base.h"

namespace host {

class RealTimeClock {
 public:
  // Starts at 2024-01-01 00:00:00, time zone unspecified, no daylight flags.
  explicit RealTimeClock(VirtualClock &clock);

  EFI_STATUS GetTime(EFI_TIME *time, EFI_TIME_CAPABILITIES *capabilities);
  EFI_STATUS SetTime(const EFI_TIME *time);
  EFI_STATUS GetWakeupTime(BOOLEAN *enabled, BOOLEAN *pending, EFI_TIME *time);
  EFI_STATUS SetWakeupTime(BOOLEAN enable, const EFI_TIME *time);

  // Test side: sets the time without the checks or the refusal hook.
  void Set(const EFI_TIME &time);
  EFI_TIME Now() const;
  // A hook that may refuse a date SetTime or SetWakeupTime was given (after
  // the field checks passed): a non-success status is returned and nothing
  // changes. An empty function accepts every valid date.
  void SetRefusal(std::function<EFI_STATUS(const EFI_TIME &)> refuse) { refuse_ = std::move(refuse); }
  // Makes GetTime fail with `status` (EFI_SUCCESS restores it), as a dead RTC does.
  void FailGetTime(EFI_STATUS status) { get_status_ = status; }

  static bool IsValid(const EFI_TIME &time);
  // Seconds since 1900-01-01 00:00:00 of the calendar fields (time zone ignored).
  static int64_t ToSeconds(const EFI_TIME &time);
  static EFI_TIME FromSeconds(int64_t seconds);

 private:
  VirtualClock &clock_;
  int64_t base_seconds_;  // the time set, in ToSeconds units
  uint64_t base_ns_;      // the virtual time it was set at
  INT16 time_zone_ = EFI_UNSPECIFIED_TIMEZONE;
  UINT8 daylight_ = 0;
  bool wakeup_enabled_ = false;
  EFI_TIME wakeup_{};
  std::function<EFI_STATUS(const EFI_TIME &)> refuse_;
  EFI_STATUS get_status_ = EFI_SUCCESS;
};

}  // namespace host
