// A page with every value control kind, edited key by key: what each writes
// to the variable cache and what it shows.
#include "controls_fixture.h"
#include "engine/forms/callbacks.h"
#include "engine/forms/control_values.h"
#include "platform/runtime/runtime_services.h"

namespace ctltest {
namespace {

// Cfg: 0 one-of, 1 checkbox, 2 numeric, 3-5 ordered list (three entries of
// four options), 6-9 date, 10-12 time, 13 a clock time (no storage).
class EveryKindTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // An ASSERT in the base SetUp returns from that function alone, so this one has to ask for the
    // failure itself before it builds a page on a fixture that is not ready.
    if (HasFatalFailure()) return;
    // Wider values lie low byte first: 0xEA, 0x07 is 0x07EA, the year 2026, followed by month 12
    // and day 18, then 23:59:58. The list starts as 3, 1, 2, which differs from the order of its
    // options.
    Page({0, 0, 195, 3, 1, 2, 0xEA, 0x07, 12, 18, 23, 59, 58}, [](ifr::Builder &b) {
      b.OneOf({.prompt = b.Str(u"Mode"), .id = 1, .varStore = 1, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_1, [&] {
        b.Option(b.Str(u"Off"), ifr::Value::U8(0), EFI_IFR_OPTION_DEFAULT);
        b.Option(b.Str(u"On"), ifr::Value::U8(1));
        b.Option(b.Str(u"Auto"), ifr::Value::U8(2));
      });
      b.CheckBox({.prompt = b.Str(u"Turbo"), .id = 2, .varStore = 1, .varOffset = 1});
      // With 195 stored, a step up would give 205, past the maximum of 200, and is refused; a step
      // down gives 185.
      b.Numeric({.prompt = b.Str(u"Level"), .id = 3, .varStore = 1, .varOffset = 2}, EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_DEC, 0,
                200, 10);
      b.OrderedList({.prompt = b.Str(u"Order"), .id = 4, .varStore = 1, .varOffset = 3}, 3, 0, [&] {
        b.Option(b.Str(u"One"), ifr::Value::U8(1));
        b.Option(b.Str(u"Two"), ifr::Value::U8(2));
        b.Option(b.Str(u"Three"), ifr::Value::U8(3));
        b.Option(b.Str(u"Four"), ifr::Value::U8(4));
      });
      b.Date({.prompt = b.Str(u"Day"), .id = 5, .varStore = 1, .varOffset = 6}, QF_DATE_STORAGE_NORMAL);
      b.Time({.prompt = b.Str(u"Alarm"), .id = 6, .varStore = 1, .varOffset = 10}, QF_TIME_STORAGE_NORMAL);
      b.Time({.prompt = b.Str(u"System Time"), .id = 7}, QF_TIME_STORAGE_TIME);
    });
    ASSERT_EQ(records.size(), 7u);
  }
};

// Each row types keys into a new control, then compares the cached bytes from its offset on and a
// piece of the drawn row. In the key strings v stands for the Down arrow. The date is shown as
// month, day, year but stored as year, month, day, so one Tab from the start reaches the day at
// offset 9, and + turns 18 into 19. A + is written at once; typed digits are taken with Tab and
// dropped with Esc.
TEST_F(EveryKindTest, KeysWriteTheCacheAndTheScreenShowsTheValue) {
  const struct Case {
    const char *name;
    size_t control;
    std::u16string keys;
    UINTN offset;
    std::vector<uint8_t> cached;
    std::string shown;
  } cases[] = {
      {"one-of: + steps to the next option", 0, u"+", 0, {1}, "Mode                                 [On]"},
      {"one-of: - from the first wraps to the last", 0, u"-", 0, {2}, "[Auto]"},
      {"one-of: Enter opens the list, Down and Enter choose", 0, u"\rv\r", 0, {1}, "[On]"},
      {"one-of: Esc closes the list and keeps the value", 0, u"\rv\x1b", 0, {0}, "[Off]"},
      {"checkbox: + turns it on", 1, u"+", 1, {1}, "Turbo                                [Enabled]"},
      {"numeric: + past the maximum leaves the value", 2, u"+", 2, {195}, "Level                                195"},
      {"numeric: - steps down", 2, u"-", 2, {185}, "185"},
      {"numeric: digits and Enter", 2, u"120\r", 2, {120}, "120"},
      {"numeric: Esc puts back the text", 2, u"12\x1b", 2, {195}, "195"},
      {"numeric: letters are refused", 2, u"a\r", 2, {195}, "195"},
      {"ordered list: - moves the first entry down", 3, u"\r-\r", 3, {1, 3, 2}, "[One]"},
      {"date: + on the day", 4, u"\t+\t", 6, {0xEA, 0x07, 12, 19}, "[Saturday 12/19/2026]"},
      {"date: two digits make the month", 4, u"03\t", 6, {0xEA, 0x07, 3, 18}, "[Wednesday 03/18/2026]"},
      {"date: four digits make the year", 4, u"\t\t1999\t", 6, {0xCF, 0x07, 12, 18}, "[Saturday 12/18/1999]"},
      {"date: Shift-less Tab wraps round the fields", 4, u"\t\t\t+", 6, {0xEA, 0x07, 1, 18}, "01/18/2026"},
      {"time: + on minute 59 gives 0, the hour stays", 5, u"\t+\t", 10, {23, 0, 58}, "[23:00:58]"},
      {"time: - on the hour of 23", 5, u"-\t", 10, {22, 59, 58}, "[22:59:58]"},
      {"time: digits keep the last two typed", 5, u"\t\t123\t", 10, {23, 59, 23}, "[23:59:23]"},
      {"time: Esc drops the entry", 5, u"\t4\x1b", 10, {23, 59, 58}, "[23:59:58]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilding the cache undoes the row before: one row leaves the numeric at 120, and the next
    // expects 195 after Esc.
    ASSERT_EQ(BuildVariableCache(nullptr, nullptr), EFI_SUCCESS);
    VOID *control = Make<VOID>(c.control);
    Type(control, c.keys);
    EXPECT_EQ(Cached(c.offset, c.cached.size()), c.cached);
    // Typing may already have drawn something, so the buffer is cleared and the row read below
    // comes from this one Draw.
    ClearScreenBuffer();
    // EFI errors have the top bit set and compare far above 3, so success and low-numbered
    // warnings pass and an error fails.
    EXPECT_LE(MethodsOf(control)->Draw(control), EFI_STATUS(3));
    EXPECT_NE(Row(c.control + 2).find(c.shown), std::string::npos) << Row(c.control + 2);
  }
}

TEST_F(EveryKindTest, AnOrderedListShowsTheStoredOrderAndReportsOnlyItsMaximum) {
  auto *list = Make<ONE_OF_CONTROL>(3);
  ASSERT_EQ(MethodsOf(list)->Draw(list), EFI_SUCCESS);
  EXPECT_NE(Row(5).find("[Three]"), std::string::npos) << Row(5);
  EXPECT_NE(Row(6).find("[One]"), std::string::npos) << Row(6);
  EXPECT_NE(Row(7).find("[Two]"), std::string::npos) << Row(7);
  // Four options, three entries stored: the report is three entries wide and
  // the date behind the list keeps its bytes.
  Type(list, u"\r---\r");
  EXPECT_EQ(lastSize, 3u);
  EXPECT_EQ(OrderedListEntryCount, 3u);
  // The popup begins as 3, 1, 2 with the unstored option 4 last. Three moves down give 1, 3, 2, 4,
  // then 1, 2, 3, 4, then 1, 2, 4, 3, of which the first three are stored. The fourth byte read is
  // the low byte of the year.
  EXPECT_EQ(Cached(3, 4), (std::vector<uint8_t>{1, 2, 4, 0xEA}));
  UINT16 height = 0;
  ASSERT_EQ(MethodsOf(list)->GetHeight(list, nullptr, &height), EFI_SUCCESS);
  EXPECT_EQ(height, 4u);
}

TEST_F(EveryKindTest, MovingPastTheEndOfAnOrderedListChangesNothing) {
  auto *list = Make<ONE_OF_CONTROL>(3);
  ASSERT_EQ(MethodsOf(list)->Draw(list), EFI_SUCCESS);
  Type(list, u"\r");
  ASSERT_NE(list->Popup, nullptr);
  // The popup opens with its first entry selected, which has nothing above it; TRUE asks for the
  // move up.
  EXPECT_EQ(MoveOrderedItem(list, TRUE), EFI_NOT_FOUND);
  Type(list, u"vvv");
  // Three Downs reach the fourth option, index 3. The key counts as handled although there is no
  // place below to move to.
  EXPECT_EQ(Press(list, 0, u'-'), EFI_SUCCESS);
  EXPECT_EQ(list->Selected, 3u);
  Type(list, u"\x1b");
  EXPECT_EQ(list->Popup, nullptr);
  EXPECT_EQ(Cached(3, 3), (std::vector<uint8_t>{3, 1, 2}));
}

TEST_F(EveryKindTest, AClockTimeIsTheRealTimeClock) {
  EFI_TIME now = {2026, 12, 18, 10, 20, 30};
  ASSERT_EQ(fw.Runtime().Rtc().SetTime(&now), EFI_SUCCESS);
  auto *time = Make<DATE_TIME_CONTROL>(6);
  ASSERT_EQ(MethodsOf(time)->Draw(time), EFI_SUCCESS);
  EXPECT_NE(Row(8).find("System Time"), std::string::npos);
  EXPECT_NE(Row(8).find("[10:20:30]"), std::string::npos) << Row(8);
  Type(time, u"\t+");
  EFI_TIME read = {};
  ASSERT_EQ(fw.Runtime().Rtc().GetTime(&read, nullptr), EFI_SUCCESS);
  EXPECT_EQ(read.Hour, 10);
  EXPECT_EQ(read.Minute, 21);
  // The focus is still on the minute from the Tab before, so the two digits replace 21, and Tab
  // sends 7 to the clock.
  Type(time, u"07\t");
  ASSERT_EQ(fw.Runtime().Rtc().GetTime(&read, nullptr), EFI_SUCCESS);
  EXPECT_EQ(read.Minute, 7);
  // The clock's value never enters the cache.
  EXPECT_EQ(Cached(13, 1), std::vector<uint8_t>{0});
}

TEST_F(EveryKindTest, TheFocusedSubFieldIsHighlighted) {
  auto *date = Make<DATE_TIME_CONTROL>(4);
  Type(date, u"\t");
  ASSERT_EQ(MethodsOf(date)->Draw(date), EFI_SUCCESS);
  const size_t at = Row(6).find("12/18/2026");
  ASSERT_NE(at, std::string::npos);
  // One Tab put the focus on the day. In 12/18/2026 the characters at 3 and 4 are the 18 and share
  // an attribute that differs from the month's; the one at 5 is the slash, back in the plain
  // attribute.
  EXPECT_NE(AttributeAt(at + 3, 6), AttributeAt(at, 6));
  EXPECT_EQ(AttributeAt(at + 4, 6), AttributeAt(at + 3, 6));
  EXPECT_EQ(AttributeAt(at + 5, 6), AttributeAt(at, 6));
}

TEST_F(EveryKindTest, ARefreshTickReloadsFromTheStore) {
  std::vector<uint8_t> stored(32, 0);
  stored[0] = 2;
  // SetRaw changes the store behind the cache, so offset 0 still reads 0 until a reload brings the
  // 2.
  fw.Variables().SetRaw(u"Cfg", kOther, 7, stored);
  auto *oneOf = Make<ONE_OF_CONTROL>(0);
  // Without a refresh interval a tick is the owner's.
  INPUT_ACTION tick = Ticks(1);
  EXPECT_EQ(MethodsOf(oneOf)->HandleAction(oneOf, &tick), EFI_UNSUPPORTED);
  oneOf->Base.Control.Flags |= 0x0200;
  // A countdown of 2 takes two ticks: the first is still handed back as unsupported and leaves the
  // cache alone, the second reloads the value and winds the countdown back to 2.
  oneOf->RefreshCountdown = 2;
  EXPECT_EQ(MethodsOf(oneOf)->HandleAction(oneOf, &tick), EFI_UNSUPPORTED);
  EXPECT_EQ(Cached(0, 1), std::vector<uint8_t>{0});
  EXPECT_EQ(MethodsOf(oneOf)->HandleAction(oneOf, &tick), EFI_SUCCESS);
  EXPECT_EQ(Cached(0, 1), std::vector<uint8_t>{2});
  EXPECT_EQ(oneOf->RefreshCountdown, 2u);
}

TEST_F(EveryKindTest, TheStartOfSetupHandsDrawingToTheFrontEnd) {
  // The method tables are global and get patched, so copies are taken first and put back at the
  // end. The checks between are EXPECTs, which let the test run on to the restoring lines after a
  // failure.
  const BROWSER_METHODS date = DateControlMethods, time = TimeControlMethods, numeric = NumericControlMethods;
  PatchDateTimeNumericClasses();
  auto *d = Make<DATE_TIME_CONTROL>(4);
  auto *n = Make<NUMERIC_CONTROL>(2);
  EXPECT_EQ(MethodsOf(d)->Draw(d), EFI_UNSUPPORTED);
  EXPECT_EQ(MethodsOf(n)->Draw(n), EFI_UNSUPPORTED);
  // The numeric takes no keys; the date still edits by digits.
  EXPECT_EQ(Press(n, 0, u'+'), EFI_UNSUPPORTED);
  EXPECT_EQ(Cached(2, 1), std::vector<uint8_t>{195});
  Type(d, u"\t+\t");
  EXPECT_EQ(Cached(9, 1), std::vector<uint8_t>{19});
  DateControlMethods = date;
  TimeControlMethods = time;
  NumericControlMethods = numeric;
}

}  // namespace
}  // namespace ctltest
