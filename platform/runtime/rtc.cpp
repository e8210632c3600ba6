/*
 * Turns calendar dates into a count of seconds and back, and derives the current time from two
 * anchors: the calendar second last set and the virtual clock's reading at that moment. SetTime
 * checks a date, offers it to the refusal hook and passes it to Set, which moves both anchors; Now
 * adds the virtual time elapsed since. Nothing ticks here, so whether a wakeup is pending is
 * worked out afresh when it is asked for.
 */
#include "platform/runtime/rtc.h"

namespace host {

namespace {

constexpr uint64_t kNsPerSecond = 1000000000ULL;

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months 10 and 11 of the year before, which puts the leap day
  // last in the counted year. For 2024-01-01, y becomes 2023, era 5, yoe 23, doy 306 and doe 8706,
  // giving 5 * 146097 + 8706 - 719468 = 19723 days.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t &y, unsigned &m, unsigned &d) {
  z += 719468;
  // Subtracting 146096 first makes the division round down for negative z, so doe stays within 0
  // to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

const int64_t kEpoch1900 = DaysFromCivil(1900, 1, 1);

}  // namespace

RealTimeClock::RealTimeClock(VirtualClock &clock) : clock_(clock), base_ns_(clock.Now()) {
  EFI_TIME start{};
  start.Year = 2024;
  start.Month = 1;
  start.Day = 1;
  base_seconds_ = ToSeconds(start);
}

bool RealTimeClock::IsValid(const EFI_TIME &t) {
  if (t.Year < 1900 || t.Year > 9999) return false;
  if (t.Month < 1 || t.Month > 12) return false;
  if (t.Day < 1 || t.Day > DaysInMonth(t.Year, t.Month)) return false;
  if (t.Hour > 23 || t.Minute > 59 || t.Second > 59) return false;
  if (t.Nanosecond > 999999999) return false;
  if (t.TimeZone != EFI_UNSPECIFIED_TIMEZONE && (t.TimeZone < -1440 || t.TimeZone > 1440)) return false;
  if ((t.Daylight & ~(EFI_TIME_ADJUST_DAYLIGHT | EFI_TIME_IN_DAYLIGHT)) != 0) return false;
  return true;
}

int64_t RealTimeClock::ToSeconds(const EFI_TIME &t) {
  int64_t days = DaysFromCivil(t.Year, t.Month, t.Day) - kEpoch1900;
  return days * 86400 + t.Hour * 3600 + t.Minute * 60 + t.Second;
}

EFI_TIME RealTimeClock::FromSeconds(int64_t seconds) {
  // Needs a count of zero or more: the division truncates toward zero, so a negative count could
  // leave negative hours, minutes or seconds.
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days + kEpoch1900, y, m, d);
  EFI_TIME t{};
  t.Year = static_cast<UINT16>(y);
  t.Month = static_cast<UINT8>(m);
  t.Day = static_cast<UINT8>(d);
  t.Hour = static_cast<UINT8>(rest / 3600);
  t.Minute = static_cast<UINT8>(rest / 60 % 60);
  t.Second = static_cast<UINT8>(rest % 60);
  return t;
}

EFI_TIME RealTimeClock::Now() const {
  // Part seconds are cut off, counted from the moment of setting: 1.9 s after Set the clock has
  // moved by one second.
  int64_t elapsed = static_cast<int64_t>((clock_.Now() - base_ns_) / kNsPerSecond);
  int64_t seconds = base_seconds_ + elapsed;
  // The RTC's year has four digits: it stops at the last second of 9999.
  const int64_t last = ToSeconds(EFI_TIME{9999, 12, 31, 23, 59, 59, 0, 0, 0, 0, 0});
  if (seconds > last) seconds = last;
  EFI_TIME t = FromSeconds(seconds);
  t.TimeZone = time_zone_;
  t.Daylight = daylight_;
  return t;
}

void RealTimeClock::Set(const EFI_TIME &time) {
  // Both anchors must change together, or time that passed before the call would be added to the
  // new date. The nanoseconds of `time` are dropped.
  base_seconds_ = ToSeconds(time);
  base_ns_ = clock_.Now();
  time_zone_ = time.TimeZone;
  daylight_ = time.Daylight;
}

EFI_STATUS RealTimeClock::GetTime(EFI_TIME *time, EFI_TIME_CAPABILITIES *capabilities) {
  if (time == nullptr) return EFI_INVALID_PARAMETER;
  if (get_status_ != EFI_SUCCESS) return get_status_;
  *time = Now();
  if (capabilities != nullptr) {
    capabilities->Resolution = 1;         // one count a second
    capabilities->Accuracy = 50000000;    // 50 ppm
    capabilities->SetsToZero = FALSE;
  }
  return EFI_SUCCESS;
}

EFI_STATUS RealTimeClock::SetTime(const EFI_TIME *time) {
  if (time == nullptr || !IsValid(*time)) return EFI_INVALID_PARAMETER;
  if (refuse_) {
    EFI_STATUS s = refuse_(*time);
    if (s != EFI_SUCCESS) return s;
  }
  Set(*time);
  return EFI_SUCCESS;
}

// The pending flag is a comparison with the clock, not a latch: it stays set while the wakeup is
// enabled and due, and setting the clock back before the wakeup time clears it.
EFI_STATUS RealTimeClock::GetWakeupTime(BOOLEAN *enabled, BOOLEAN *pending, EFI_TIME *time) {
  if (enabled == nullptr || pending == nullptr || time == nullptr) return EFI_INVALID_PARAMETER;
  *enabled = wakeup_enabled_ ? TRUE : FALSE;
  *pending = (wakeup_enabled_ && ToSeconds(Now()) >= ToSeconds(wakeup_)) ? TRUE : FALSE;
  *time = wakeup_;
  return EFI_SUCCESS;
}

EFI_STATUS RealTimeClock::SetWakeupTime(BOOLEAN enable, const EFI_TIME *time) {
  if (enable) {
    if (time == nullptr || !IsValid(*time)) return EFI_INVALID_PARAMETER;
    if (refuse_) {
      EFI_STATUS s = refuse_(*time);
      if (s != EFI_SUCCESS) return s;
    }
    wakeup_ = *time;
    wakeup_.Nanosecond = 0;
  }
  // Disabling ignores `time` and leaves wakeup_ as it was, so GetWakeupTime still reports the last
  // one set.
  wakeup_enabled_ = enable != FALSE;
  return EFI_SUCCESS;
}

}  // namespace host
