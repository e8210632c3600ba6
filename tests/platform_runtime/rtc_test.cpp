// The real-time clock: field checks, ticking with the virtual clock, the
// refusal hook and the wake-up alarm.
#include <gtest/gtest.h>

#include "platform/runtime/runtime_services.h"
#include "tests/platform_runtime/fixture.h"

namespace {

EFI_TIME Time(UINT16 y, UINT8 mo, UINT8 d, UINT8 h = 0, UINT8 mi = 0, UINT8 s = 0) {
  EFI_TIME t{};
  t.Year = y;
  t.Month = mo;
  t.Day = d;
  t.Hour = h;
  t.Minute = mi;
  t.Second = s;
  t.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  return t;
}

bool Same(const EFI_TIME &a, const EFI_TIME &b) {
  return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour && a.Minute == b.Minute &&
         a.Second == b.Second;
}

using Rtc = RuntimeFixture;

TEST_F(Rtc, SetTimeChecksEveryField) {
  struct Case {
    const char *what;
    EFI_TIME t;
    EFI_STATUS status;
  } cases[] = {
      {"ordinary", Time(2024, 6, 15, 12, 30, 45), EFI_SUCCESS},
      {"leap day", Time(2024, 2, 29), EFI_SUCCESS},
      {"no leap day in 2023", Time(2023, 2, 29), EFI_INVALID_PARAMETER},
      {"no leap day in 1900", Time(1900, 2, 29), EFI_INVALID_PARAMETER},
      {"leap day in 2000", Time(2000, 2, 29), EFI_SUCCESS},
      {"April has 30 days", Time(2024, 4, 31), EFI_INVALID_PARAMETER},
      {"month 0", Time(2024, 0, 1), EFI_INVALID_PARAMETER},
      {"month 13", Time(2024, 13, 1), EFI_INVALID_PARAMETER},
      {"day 0", Time(2024, 1, 0), EFI_INVALID_PARAMETER},
      {"year 1899", Time(1899, 12, 31), EFI_INVALID_PARAMETER},
      {"year 10000", Time(10000, 1, 1), EFI_INVALID_PARAMETER},
      {"hour 24", Time(2024, 1, 1, 24), EFI_INVALID_PARAMETER},
      {"minute 60", Time(2024, 1, 1, 0, 60), EFI_INVALID_PARAMETER},
      {"second 60", Time(2024, 1, 1, 0, 0, 60), EFI_INVALID_PARAMETER},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rt->SetTime(&c.t), c.status);
  }
  EFI_TIME t = Time(2024, 1, 1);
  t.Nanosecond = 1000000000;
  EXPECT_EQ(rt->SetTime(&t), EFI_INVALID_PARAMETER);
  t = Time(2024, 1, 1);
  t.TimeZone = 1441;
  EXPECT_EQ(rt->SetTime(&t), EFI_INVALID_PARAMETER);
  t.TimeZone = -1440;
  EXPECT_EQ(rt->SetTime(&t), EFI_SUCCESS);
  t.Daylight = 0x04;
  EXPECT_EQ(rt->SetTime(&t), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rt->SetTime(nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rt->GetTime(nullptr, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(Rtc, TimeTicksWithTheVirtualClock) {
  EFI_TIME start = Time(2023, 12, 31, 23, 59, 30);
  start.TimeZone = 60;
  start.Daylight = EFI_TIME_ADJUST_DAYLIGHT;
  ASSERT_EQ(rt->SetTime(&start), EFI_SUCCESS);
  EFI_TIME now{};
  EFI_TIME_CAPABILITIES caps{};
  clock_.Advance(29'999'999'999ULL);
  ASSERT_EQ(rt->GetTime(&now, &caps), EFI_SUCCESS);
  EXPECT_TRUE(Same(now, Time(2023, 12, 31, 23, 59, 59)));
  EXPECT_EQ(caps.Resolution, 1u);
  clock_.Advance(1);
  ASSERT_EQ(rt->GetTime(&now, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(Same(now, Time(2024, 1, 1, 0, 0, 0))) << "over the year's end";
  EXPECT_EQ(now.TimeZone, 60);
  EXPECT_EQ(now.Daylight, EFI_TIME_ADJUST_DAYLIGHT);
  clock_.Advance(59ULL * 86400 * 1'000'000'000ULL);
  ASSERT_EQ(rt->GetTime(&now, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(Same(now, Time(2024, 2, 29))) << "into the leap day";
}

TEST_F(Rtc, ARefusingClockAndAFailingRead) {
  rt_.Rtc().SetRefusal([](const EFI_TIME &t) { return t.Year < 2000 ? EFI_DEVICE_ERROR : EFI_SUCCESS; });
  EFI_TIME old = Time(1999, 12, 31);
  EFI_TIME ok = Time(2000, 1, 1);
  EXPECT_EQ(rt->SetTime(&old), EFI_DEVICE_ERROR);
  EXPECT_EQ(rt->SetWakeupTime(TRUE, &old), EFI_DEVICE_ERROR);
  EXPECT_EQ(rt->SetTime(&ok), EFI_SUCCESS);
  EFI_TIME now{};
  ASSERT_EQ(rt->GetTime(&now, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(Same(now, ok));
  rt_.Rtc().FailGetTime(EFI_DEVICE_ERROR);
  EXPECT_EQ(rt->GetTime(&now, nullptr), EFI_DEVICE_ERROR);
}

TEST_F(Rtc, TheWakeupAlarmIsPendingOnceItsTimeHasCome) {
  rt_.Rtc().Set(Time(2024, 5, 1, 8, 0, 0));
  EFI_TIME alarm = Time(2024, 5, 1, 8, 0, 10);
  ASSERT_EQ(rt->SetWakeupTime(TRUE, &alarm), EFI_SUCCESS);
  BOOLEAN enabled = 0, pending = 1;
  EFI_TIME t{};
  ASSERT_EQ(rt->GetWakeupTime(&enabled, &pending, &t), EFI_SUCCESS);
  EXPECT_TRUE(enabled);
  EXPECT_FALSE(pending);
  EXPECT_TRUE(Same(t, alarm));
  clock_.Advance(10'000'000'000ULL);
  ASSERT_EQ(rt->GetWakeupTime(&enabled, &pending, &t), EFI_SUCCESS);
  EXPECT_TRUE(pending);
  EXPECT_EQ(rt->SetWakeupTime(FALSE, nullptr), EFI_SUCCESS);
  ASSERT_EQ(rt->GetWakeupTime(&enabled, &pending, &t), EFI_SUCCESS);
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(pending);
  EXPECT_EQ(rt->SetWakeupTime(TRUE, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rt->GetWakeupTime(nullptr, &pending, &t), EFI_INVALID_PARAMETER);
}

}  // namespace
