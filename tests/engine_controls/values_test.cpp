// Control values by storage kind, the weekday, numerics of every width and
// the repairs of values that name no option.
#include "controls_fixture.h"
#include "driver/upcalls.h"
#include "engine/forms/control_values.h"
#include "platform/runtime/runtime_services.h"

namespace ctltest {
namespace {

TEST(DayOfWeekTest, GaussRuleOverTheCalendarAndBeyondIt) {
  const struct {
    UINT16 year;
    UINT8 month, day;
    // Days count from 0 for Sunday: 18 December 2026 is a Friday, 5. 1 March 2100 is a Monday, 1,
    // which comes out right if 2100 is not taken for a leap year.
    UINTN weekday;
  } cases[] = {
      {2026, 12, 18, 5}, {2000, 2, 29, 2}, {2024, 1, 1, 1}, {2100, 3, 1, 1}, {0, 1, 1, 0}, {1999, 12, 31, 5},
  };
  for (const auto &c : cases) {
    EFI_TIME t = {c.year, c.month, c.day};
    EXPECT_EQ(DayOfWeek(&t), c.weekday) << c.year << "-" << int(c.month) << "-" << int(c.day);
  }
  // Nothing is refused: out-of-range fields still name a day.
  for (EFI_TIME t : {EFI_TIME{2026, 0, 1}, EFI_TIME{2026, 13, 1}, EFI_TIME{2026, 255, 0}, EFI_TIME{0, 2, 0}, EFI_TIME{65535, 1, 255}})
    EXPECT_LT(DayOfWeek(&t), 7u);
}

class StorageTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    if (HasFatalFailure()) return;
    Page({0xEA, 0x07, 12, 18, 23, 59, 58}, [](ifr::Builder &b) {
      b.Date({.prompt = b.Str(u"D"), .id = 1, .varStore = 1, .varOffset = 0}, QF_DATE_STORAGE_NORMAL);
      b.Time({.prompt = b.Str(u"T"), .id = 2, .varStore = 1, .varOffset = 4}, QF_TIME_STORAGE_NORMAL);
      b.Time({.prompt = b.Str(u"Clock"), .id = 3}, QF_TIME_STORAGE_TIME);
      b.Time({.prompt = b.Str(u"Wake"), .id = 4}, QF_TIME_STORAGE_WAKEUP);
      b.Date({.prompt = b.Str(u"None"), .id = 5}, 0x30);
      b.Password({.prompt = b.Str(u"P"), .id = 6, .varStore = 1, .varOffset = 8}, 0, 4);
    });
    ASSERT_EQ(records.size(), 6u);
  }
};

// Each field is judged alone and falls back in steps: the written value, the value already in the
// cache, the lowest valid one; the year is taken as it comes. Writing 24:10:61 over 99:99:99
// stores 0, 10, 0, since a bad hour does not spoil the minute. EFI_TIME starts with year, month
// and day, so the time rows lead with three zeros.
TEST_F(StorageTest, AVarstoreDateOrTimeIsBroughtIntoRangeFieldByField) {
  const struct Case {
    const char *name;
    size_t control;
    EFI_TIME written;
    std::vector<uint8_t> stored, expected;
  } cases[] = {
      {"a valid date is written as it is", 0, {1999, 2, 3}, {0xEA, 0x07, 12, 18}, {0xCF, 0x07, 2, 3}},
      {"a month out of range keeps the stored one", 0, {1999, 13, 40}, {0xEA, 0x07, 12, 18}, {0xCF, 0x07, 12, 18}},
      {"a stored month out of range too gives the first", 0, {1999, 13, 40}, {0xEA, 0x07, 200, 99}, {0xCF, 0x07, 1, 1}},
      {"the year is never bounded", 0, {65000, 1, 1}, {0, 0, 1, 1}, {0xE8, 0xFD, 1, 1}},
      {"a time out of range keeps the stored fields", 1, {0, 0, 0, 24, 60, 61}, {1, 2, 3}, {1, 2, 3}},
      {"and else 0", 1, {0, 0, 0, 24, 10, 61}, {99, 99, 99}, {0, 10, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const UINTN offset = c.control == 0 ? 0 : 4;
    // This raw write goes past the range check, which is how 200 and 99 get into the cache as old
    // values. Date and time share varstore 1, so record 0 gives the variable for both.
    ASSERT_EQ(WriteCachedValue(records[0]->VariableIndex, offset, c.stored.size(), c.stored.data()), EFI_SUCCESS);
    ASSERT_EQ(WriteDateTimeValue(records[c.control], &c.written), EFI_SUCCESS);
    EXPECT_EQ(Cached(offset, c.expected.size()), c.expected);
    EFI_TIME back = {};
    back.Nanosecond = 77;
    ASSERT_EQ(ReadDateTimeValue(records[c.control], &back), EFI_SUCCESS);
    EXPECT_EQ(back.Nanosecond, 77u);  // the other fields stay as they were
  }
}

TEST_F(StorageTest, TheClockAndTheWakeUpTimerGoThroughTheRuntimeServices) {
  EFI_TIME set = {2027, 6, 5, 4, 3, 2};
  ASSERT_EQ(WriteDateTimeValue(records[2], &set), EFI_SUCCESS);
  EFI_TIME now = {};
  ASSERT_EQ(fw.Runtime().Rtc().GetTime(&now, nullptr), EFI_SUCCESS);
  // A time question hands the whole EFI_TIME to the clock, the date half too, and the read below
  // brings the month back the same way.
  EXPECT_EQ(now.Year, 2027);
  EXPECT_EQ(now.Hour, 4);
  EFI_TIME read = {};
  ASSERT_EQ(ReadDateTimeValue(records[2], &read), EFI_SUCCESS);
  EXPECT_EQ(read.Month, 6);

  EFI_TIME wake = {2027, 7, 1, 6, 30, 0};
  ASSERT_EQ(WriteDateTimeValue(records[3], &wake), EFI_SUCCESS);
  BOOLEAN enabled = FALSE, pending = FALSE;
  EFI_TIME timer = {};
  ASSERT_EQ(fw.Runtime().Rtc().GetWakeupTime(&enabled, &pending, &timer), EFI_SUCCESS);
  // The caller passes no switch for the alarm: writing a wake-up time also turns the timer on.
  EXPECT_TRUE(enabled);
  EXPECT_EQ(timer.Minute, 30);
  ASSERT_EQ(ReadDateTimeValue(records[3], &read), EFI_SUCCESS);
  // Before this read the variable held the clock's hour, 4, so 6 shows that it was filled from the
  // timer.
  EXPECT_EQ(read.Hour, 6);

  // Storage kind 0x30 is no store at all; the cache is untouched.
  EXPECT_EQ(ReadDateTimeValue(records[4], &read), EFI_UNSUPPORTED);
  EXPECT_EQ(WriteDateTimeValue(records[4], &read), EFI_UNSUPPORTED);
  EXPECT_EQ(Cached(0, 4), (std::vector<uint8_t>{0xEA, 0x07, 12, 18}));
  // A clock that refuses a date says so.
  EFI_TIME bad = {2027, 2, 30, 0, 0, 0};
  EXPECT_NE(WriteDateTimeValue(records[2], &bad), EFI_SUCCESS);
}

TEST_F(StorageTest, PasswordsAndQuestionLookUps) {
  EXPECT_FALSE(IsEncodedPassword(records[5]));
  // The copy leaves the page model's record as it was. Nothing but the variable index changes, so
  // the index alone turns the answer to TRUE.
  CONTROL_RECORD engineOwn = *records[5];
  engineOwn.VariableIndex = VAR_INDEX_ENGINE_SETUP;
  EXPECT_TRUE(IsEncodedPassword(&engineOwn));
  engineOwn.VariableIndex = VAR_INDEX_HDD_SECURITY;
  EXPECT_TRUE(IsEncodedPassword(&engineOwn));

  const UINT16 page = records[0]->PageIndex;
  // The look-up gives the question's place on the page and not its id: id 3 is found at 2.
  // Starting from 0xFFFF makes a result that was not written visible.
  UINT16 at = 0xFFFF;
  ASSERT_EQ(FindQuestionOnPage(page, 3, &at), EFI_SUCCESS);
  EXPECT_EQ(at, 2u);
  ASSERT_EQ(FindQuestionOnPage(page, 6, &at), EFI_SUCCESS);
  EXPECT_EQ(at, 5u);
  EXPECT_EQ(FindQuestionOnPage(page, 99, &at), EFI_NOT_FOUND);
  EXPECT_EQ(FindQuestionOnPage(0xFFF0, 1, &at), EFI_NOT_FOUND);
}

TEST_F(StorageTest, AStoredSubFieldOfAnySizeIsTypedIntoWithinItsBuffer) {
  // Bytes straight from NVRAM: an hour of 200 and a year of 65535.
  const std::vector<uint8_t> odd = {0xFF, 0xFF, 255, 255, 200, 255, 255};
  ASSERT_EQ(WriteCachedValue(records[0]->VariableIndex, 0, odd.size(), odd.data()), EFI_SUCCESS);
  auto *time = Make<DATE_TIME_CONTROL>(1);
  Type(time, u"7");
  // A digit is pushed in from the right and the field keeps its width of two: 200 and then 7
  // leaves 07.
  EXPECT_EQ(std::u16string(TimeDigits), u"07");
  Type(time, u"\t");
  // The stored minute and second are out of range too: they become 0.
  EXPECT_EQ(Cached(4, 3), (std::vector<uint8_t>{7, 0, 0}));
  auto *date = Make<DATE_TIME_CONTROL>(0);
  Type(date, u"\t\t1");
  // Two Tabs lead from the month over the day to the year. 65535 followed by 1 would be 655351, of
  // which the last four digits stay: 5351, or 0x14E7, the bytes 0xE7, 0x14 once it is written.
  EXPECT_EQ(std::u16string(DateDigits), u"5351");
  // The year is taken; the month of 255 became the first.
  Type(date, u"\t4");
  EXPECT_EQ(Cached(0, 2), (std::vector<uint8_t>{0xE7, 0x14}));
  // Tab wraps from the year to the month, which is now 1; typing 4 behind 01 gives 14.
  EXPECT_EQ(std::u16string(DateDigits), u"14");
}

// A numeric of each width and base, its shown text and what + does.
class NumericTest : public ControlsTest {
 protected:
  // Builds a page with this one numeric, so it is record 0. The flags carry width and base
  // together, and signed limits are passed as the bit pattern of the width: 0x80 is -128 in one
  // byte, 0x8000 is -32768 in two.
  void Numeric(UINT8 flags, UINT64 min, UINT64 max, UINT64 step, std::vector<uint8_t> stored) {
    Page(stored, [&](ifr::Builder &b) { b.Numeric({.prompt = b.Str(u"N"), .id = 1, .varStore = 1, .varOffset = 0}, flags, min, max, step); });
  }
  std::u16string Text(NUMERIC_CONTROL *n) { return std::u16string(n->Edit.Text); }
};

// The stored bytes are low byte first, so 0x80 in the fourth is 2^31 and in the eighth 2^63,
// values that come out wrong if a step on the way cuts them to 32 bits or mistakes the sign. In
// the last row 200 is above the maximum and the question has no default; a minimum of 10 tells a
// fall to the maximum from one to the minimum.
TEST_F(NumericTest, ValuesOfEveryWidthAreShownWhole) {
  const struct Case {
    const char *name;
    UINT8 flags;
    UINT64 min, max;
    std::vector<uint8_t> stored;
    std::u16string text;
  } cases[] = {
      {"unsigned 64-bit at 2^31", EFI_IFR_NUMERIC_SIZE_8 | EFI_IFR_DISPLAY_UINT_DEC, 0, ~0ull, {0, 0, 0, 0x80, 0, 0, 0, 0}, u"2147483648"},
      {"unsigned 64-bit at 2^63", EFI_IFR_NUMERIC_SIZE_8 | EFI_IFR_DISPLAY_UINT_DEC, 0, ~0ull, {0, 0, 0, 0, 0, 0, 0, 0x80},
       u"9223372036854775808"},
      {"signed 64-bit at 2^31", EFI_IFR_NUMERIC_SIZE_8 | EFI_IFR_DISPLAY_INT_DEC, 0, 0x7FFFFFFFFFFFFFFFull, {0, 0, 0, 0x80, 0, 0, 0, 0},
       u"2147483648"},
      {"signed 64-bit below 0", EFI_IFR_NUMERIC_SIZE_8 | EFI_IFR_DISPLAY_INT_DEC, 0x8000000000000000ull, 0x7FFFFFFFFFFFFFFFull,
       {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, u"-2"},
      {"hexadecimal 64-bit at 2^63", EFI_IFR_NUMERIC_SIZE_8 | EFI_IFR_DISPLAY_UINT_HEX, 0, ~0ull, {0, 0, 0, 0, 0, 0, 0, 0x80},
       u"8000000000000000"},
      {"unsigned 32-bit at 2^31", EFI_IFR_NUMERIC_SIZE_4 | EFI_IFR_DISPLAY_UINT_DEC, 0, 0xFFFFFFFF, {0, 0, 0, 0x80}, u"2147483648"},
      {"signed 16-bit 0xFFFE", EFI_IFR_NUMERIC_SIZE_2 | EFI_IFR_DISPLAY_INT_DEC, 0x8000, 0x7FFF, {0xFE, 0xFF}, u"-2"},
      {"above the maximum: the default, else the maximum", EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_DEC, 10, 100, {200}, u"100"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Numeric(c.flags, c.min, c.max, 1, c.stored);
    auto *n = Make<NUMERIC_CONTROL>(0);
    EXPECT_EQ(Text(n), c.text);
    ASSERT_EQ(MethodsOf(n)->Draw(n), EFI_SUCCESS);
    // Copying char16_t to char one by one is enough because the texts are ASCII digits, at most
    // with a minus in front.
    std::string shown(c.text.begin(), c.text.end());
    EXPECT_NE(Row(2).find(shown), std::string::npos) << Row(2);
  }
}

TEST_F(NumericTest, AStepNeverLeavesTheRange) {
  // The range is all of 64 bits, so the wrapped sum, 10, lies inside it; comparing the sum with
  // the maximum would not catch it. The refused step must not send a report either.
  Numeric(EFI_IFR_NUMERIC_SIZE_8 | EFI_IFR_DISPLAY_UINT_DEC, 0, ~0ull, 0x10, {0xFA, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  auto *n = Make<NUMERIC_CONTROL>(0);
  // 2^64 - 6 + 16 wraps round: the value stays.
  Type(n, u"+");
  EXPECT_EQ(Text(n), u"18446744073709551610");
  EXPECT_EQ(reports, 0);
  Type(n, u"-");
  EXPECT_EQ(Text(n), u"18446744073709551594");
  // 2^64 - 6 less 16 is 2^64 - 22, which takes the low byte from 0xFA to 0xEA.
  EXPECT_EQ(Cached(0, 8), (std::vector<uint8_t>{0xEA, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(NumericTest, HexadecimalTakesItsDigitsAndSignedTakesAMinus) {
  Numeric(EFI_IFR_NUMERIC_SIZE_2 | EFI_IFR_DISPLAY_UINT_HEX, 0, 0xFFFF, 1, {0, 0});
  auto *n = Make<NUMERIC_CONTROL>(0);
  EXPECT_EQ(Press(n, 0, u'g'), EFI_UNSUPPORTED);
  Type(n, u"F1\r");
  EXPECT_EQ(Cached(0, 2), (std::vector<uint8_t>{0xF1, 0}));

  Numeric(EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_INT_DEC, 0x80, 0x7F, 1, {5});
  auto *s = Make<NUMERIC_CONTROL>(1 - 1);
  EXPECT_EQ(Press(s, 0, u'a'), EFI_UNSUPPORTED);
  // Not typing, "-" is a step; while typing it is a character.
  Type(s, u"-");
  EXPECT_EQ(Cached(0, 1), std::vector<uint8_t>{4});
  // Backspace removes the 4 and starts typing, so the minus after it is a character; -3 is 0xFD in
  // one byte.
  Type(s, u"\b-3\r");
  EXPECT_EQ(Cached(0, 1), std::vector<uint8_t>{0xFD});
  EXPECT_EQ(Text(s), u"-3");
  // A second minus makes the text the minimum.
  Type(s, u"\b\b-3-\r");
  // The two backspaces clear the old -3; the second minus then replaces the new one by -128, which
  // is 0x80.
  EXPECT_EQ(Cached(0, 1), std::vector<uint8_t>{0x80});
  EXPECT_EQ(Text(s), u"-128");
}

// A one-of whose cached value is no option.
class RepairTest : public ControlsTest {};

// The options are listed from large to small, so the smallest is not the first one. Their upper
// halves are not zero: a repair that wrote one byte over 5, 0, 0, 0 would leave 2, 0, 0, 0 and
// fail here.
TEST_F(RepairTest, AValueThatIsNoOptionBecomesTheDefaultOrTheSmallestAtFullWidth) {
  const struct Case {
    const char *name;
    bool withDefault;
    std::vector<uint8_t> stored, repaired;
    std::string shown;
  } cases[] = {
      {"the standard default, all four bytes", true, {5, 0, 0, 0}, {0x02, 0x00, 0x02, 0x00}, "[Wide]"},
      {"without a default, the smallest", false, {5, 0, 0, 0}, {0x01, 0x00, 0x01, 0x00}, "[Narrow]"},
      {"an option stays", true, {1, 0, 1, 0}, {1, 0, 1, 0}, "[Narrow]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Page(c.stored, [&](ifr::Builder &b) {
      b.OneOf({.prompt = b.Str(u"W"), .id = 1, .varStore = 1, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_4, [&] {
        b.Option(b.Str(u"Large"), ifr::Value::U32(0x30003));
        b.Option(b.Str(u"Wide"), ifr::Value::U32(0x20002), c.withDefault ? EFI_IFR_OPTION_DEFAULT : 0);
        b.Option(b.Str(u"Narrow"), ifr::Value::U32(0x10001));
      });
    });
    if (c.withDefault) {
      const UINT8 wide[4] = {0x02, 0x00, 0x02, 0x00};
      // Puts 0x20002, the value of the default option, into the standard defaults cache under this
      // question's variable, low byte first.
      ASSERT_EQ(AccessCacheSlot(CACHE_SLOT_WRITE, gStdDefaultsCache, records[0]->VariableIndex, 0, 4, const_cast<UINT8 *>(wide)), EFI_SUCCESS);
    }
    auto *o = Make<ONE_OF_CONTROL>(0);
    ASSERT_EQ(MethodsOf(o)->Draw(o), EFI_SUCCESS);
    EXPECT_EQ(Cached(0, 4), c.repaired);
    EXPECT_NE(Row(2).find(c.shown), std::string::npos) << Row(2);
  }
}

TEST_F(RepairTest, AReloadComparesOnlyTheEntriesAnOrderedListStores) {
  Page({2, 1, 0, 0}, [](ifr::Builder &b) {
    b.OrderedList({.prompt = b.Str(u"O"), .id = 1, .varStore = 1, .varOffset = 30}, 2, 0, [&] {
      for (UINT8 v = 1; v <= 4; ++v) b.Option(b.Str(u"E"), ifr::Value::U8(v));
    });
  });
  // The list's two bytes end the 32-byte store: four options would reach
  // past it and read nothing.
  std::vector<uint8_t> stored(32, 0);
  stored[30] = 4;
  stored[31] = 3;
  // The four bytes the page was built with end long before offset 30, so 4, 3 in the cache has to
  // come from the reload of this store.
  fw.Variables().SetRaw(u"Cfg", kOther, 7, stored);
  ASSERT_EQ(ReloadControlFromStore(records[0]), EFI_SUCCESS);
  EXPECT_EQ(Cached(30, 2), (std::vector<uint8_t>{4, 3}));
}

// "+" on a boot-order position reports the option before it in the
// question's width: the 16-bit option number, zero-extended.
class OrderStepTest : public ControlsTest {
 protected:
  // Owner is the fixture that was given to SetCallback. Reports of another kind or without a
  // record are passed over, and assign replaces the bytes, so the last value stays, in the width
  // it was sent with.
  static VOID Capture(VOID *Owner, VOID *, VOID *Data) {
    auto *self = static_cast<OrderStepTest *>(Owner);
    auto *record = static_cast<CALLBACK_RECORD *>(Data);
    if (record == nullptr || record->Kind != CALLBACK_VALUE) return;
    const auto *bytes = static_cast<const uint8_t *>(record->Value.Value);
    self->reported.assign(bytes, bytes + record->Value.Size);
  }
  std::vector<uint8_t> reported;
};

TEST_F(OrderStepTest, ABootOrderStepIsReportedInTheQuestionsWidth) {
  // Four 16-bit option numbers: 1, 2, 3, 4. The question at offset 2 is the second place but four
  // bytes wide, so + has to report the entry before it as 1, 0, 0, 0; four bytes taken straight
  // from the order would be 1, 0, 2, 0.
  fw.PutVariable(u"VarH", pmtest::kStatic, {1, 0, 2, 0, 3, 0, 4, 0});
  h = Add(pmtest::FormSetList(kOther, [](ifr::Builder &b) {
    b.VarStoreEfi(1, pmtest::kStatic, 7, 8, "VarH");
    b.Form(1, b.Str(u"Main"), [&] {
      b.OneOf({.prompt = b.Str(u"Second"), .id = 1, .varStore = 1, .varOffset = 2}, EFI_IFR_NUMERIC_SIZE_4, [&] {
        for (UINT32 v = 1; v <= 4; ++v) b.Option(b.Str(u"Option"), ifr::Value::U32(v));
      });
    });
  }));
  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  ASSERT_EQ(BuildVariableCache(nullptr, nullptr), EFI_SUCCESS);
  records = ControlsOf(PagesOf(h)[0]);
  ASSERT_EQ(records.size(), 1u);
  // On an ordinary one-of + goes to the next option, so the result below depends on the variable
  // being known as the boot order.
  ASSERT_EQ(records[0]->VariableIndex, VAR_INDEX_BOOT_ORDER);
  auto *position = Make<ONE_OF_CONTROL>(0);
  MethodsOf(position)->SetCallback(position, this, &OrderStepTest::Capture, nullptr);
  EXPECT_EQ(Press(position, 0, u'+'), EFI_SUCCESS);
  EXPECT_EQ(reported, (std::vector<uint8_t>{1, 0, 0, 0}));
}

// "+" and "-" on a LegacyDevOrder position report the device before or after
// it in the shown group, as the post manager's groups give it.
EFI_STATUS AdjacentDevice(const CONTROL_RECORD *, UINT8 Previous, UINT16 *Value) {
  *Value = Previous != 0 ? 0x0102 : 0x0304;
  return EFI_SUCCESS;
}

TEST_F(OrderStepTest, ALegacyOrderStepReportsTheNeighbouringDevice) {
  // A copy of the driver's table with one entry exchanged leaves the other upcalls as they are.
  ENGINE_POST_UPCALLS table = DriverPostUpcalls;
  table.AdjacentLegacyDevice = AdjacentDevice;
  RegisterEnginePostUpcalls(&table);
  fw.PutVariable(u"VarI", pmtest::kStatic, {1, 0, 2, 0});
  h = Add(pmtest::FormSetList(kOther, [](ifr::Builder &b) {
    b.VarStoreEfi(1, pmtest::kStatic, 7, 4, "VarI");
    b.Form(1, b.Str(u"Main"), [&] {
      b.OneOf({.prompt = b.Str(u"Device"), .id = 1, .varStore = 1, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_2, [&] {
        for (UINT16 v = 1; v <= 4; ++v) b.Option(b.Str(u"Device"), ifr::Value::U16(v));
      });
    });
  }));
  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  ASSERT_EQ(BuildVariableCache(nullptr, nullptr), EFI_SUCCESS);
  records = ControlsOf(PagesOf(h)[0]);
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0]->VariableIndex, VAR_INDEX_LEGACY_DEV_ORDER);
  auto *position = Make<ONE_OF_CONTROL>(0);
  MethodsOf(position)->SetCallback(position, this, &OrderStepTest::Capture, nullptr);
  EXPECT_EQ(Press(position, 0, u'+'), EFI_SUCCESS);
  EXPECT_EQ(reported, (std::vector<uint8_t>{0x02, 0x01}));
  EXPECT_EQ(Press(position, 0, u'-'), EFI_SUCCESS);
  EXPECT_EQ(reported, (std::vector<uint8_t>{0x04, 0x03}));
  // The registration outlives the test, so the driver's own upcalls are put back for those that
  // follow.
  RegisterDriverUpcalls();
}

}  // namespace
}  // namespace ctltest
