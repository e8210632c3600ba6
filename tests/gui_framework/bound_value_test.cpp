// Bound values to and from display text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gui/framework/bound_value.h"
#include "platform/platform.h"
#include "support/pool.h"
#include "support/tables.h"

namespace {

// Checks the conversions between typed values and display text, the digit count and the release of
// bound records, on a simulated platform whose pool keeps track of live blocks. The constructor
// points the support library at that platform, so the blocks the conversions hand back come from
// its pool. A test must therefore free every result it receives, because the teardown fails on any
// block still live. The destructor then clears the library's globals before the platform itself
// goes away.
class BoundValueTest : public ::testing::Test {
 protected:
  // platform_ is a member, so it is fully built before this body runs, although it is declared
  // last.
  BoundValueTest() { SupportLibraryInit(platform_.FirmwareImage(), platform_.SystemTable()); }
  // Runs before the destructor, while the pool can still be asked for its live blocks.
  void TearDown() override { EXPECT_EQ(platform_.pool().Live().size(), 0u) << platform_.pool().LeakReport(); }
  ~BoundValueTest() override {
    // Members are destroyed after this body, so the globals are cleared while platform_ still
    // exists and cannot dangle into the next test.
    gSupportImageHandle = nullptr;
    gSupportST = nullptr;
    gSupportBS = nullptr;
    gSupportRT = nullptr;
    gFreeAndClearBS = nullptr;
  }
  // The text of a value, freed after reading; "<null>" for no text.
  std::u16string Text(const void *value, UINT32 style, UINT8 flag) {
    // Starts as a non-null dummy, so "<null>" comes back only if ValueToText really stores a null.
    CHAR16 *t = reinterpret_cast<CHAR16 *>(1);
    ValueToText(value, &t, style, flag);
    if (t == nullptr) return u"<null>";
    std::u16string s(reinterpret_cast<const char16_t *>(t));
    FreeAndClear(&t);
    return s;
  }
  host::Platform platform_;
};

// Narrows each unit to a char, which is enough for the ASCII texts expected here and keeps failure
// messages readable.
std::string Narrow(const std::u16string &s) { return std::string(s.begin(), s.end()); }

TEST_F(BoundValueTest, ValueToText) {
  // This is 2^63 + 1: unsigned it reads 9223372036854775809, signed it is 2^63 + 1 - 2^64 =
  // -9223372036854775807.
  UINT64 top = 0x8000000000000001ULL;
  INT64 min = INT64_MIN, max = INT64_MAX;
  // The style decides how the byte is widened: 0xFF is 255 as BOUND_UINT8 but -1 as BOUND_INT8,
  // which is why its hexadecimal text has sixteen F digits.
  UINT8 ff = 0xFF, zero = 0;
  UINT16 u16 = 65535;
  UINT32 u32 = 0xFFFFFFFFu;
  UINT64 all = ~0ULL;
  struct Case {
    const void *value;
    UINT32 style;
    UINT8 flag;
    const char *text;
  } cases[] = {
      {&ff, BOUND_INT8, DISPLAY_SIGNED, "-1"},
      {&ff, BOUND_UINT8, DISPLAY_SIGNED, "255"},
      {&ff, BOUND_UINT8, DISPLAY_HEX, "FF"},
      {&zero, BOUND_UINT8, DISPLAY_HEX, "0"},
      {&ff, BOUND_INT8, DISPLAY_HEX, "FFFFFFFFFFFFFFFF"},
      {&u16, BOUND_UINT16, DISPLAY_UNSIGNED, "65535"},
      {&u32, BOUND_INT32, DISPLAY_SIGNED, "-1"},
      {&u32, BOUND_UINT32, DISPLAY_SIGNED, "4294967295"},
      {&top, BOUND_UINT64, DISPLAY_SIGNED, "-9223372036854775807"},
      {&top, BOUND_UINT64, DISPLAY_UNSIGNED, "9223372036854775809"},
      {&top, BOUND_UINT64, DISPLAY_HEX, "8000000000000001"},
      {&all, BOUND_UINT64, DISPLAY_UNSIGNED, "18446744073709551615"},
      {&min, BOUND_INT64, DISPLAY_SIGNED, "-9223372036854775808"},
      {&max, BOUND_INT64, DISPLAY_SIGNED, "9223372036854775807"},
      {&ff, BOUND_UINT8, 0x30, ""},  // unknown display flag: empty text
      {&ff, BOUND_BOOLEAN, 0, "1"},
      {&zero, BOUND_BOOLEAN, 0, "0"},
      {u"Auto", BOUND_TEXT, 0, "Auto"},
      {u"Option", BOUND_OPTION_TEXT, 0, "Option"},
      {&ff, 117, 0, "<null>"},
  };
  for (const Case &c : cases) EXPECT_EQ(Narrow(Text(c.value, c.style, c.flag)), c.text) << c.style << " " << c.text;
}

TEST_F(BoundValueTest, DatesAndTimesFitTheirWidestFields) {
  struct Case {
    UINT16 year;
    UINT8 month, day, hour, minute, second;
    UINT32 style;
    const char *text;
  } cases[] = {
      {2026, 12, 18, 7, 5, 9, BOUND_DATE, "12/18/2026"},
      {2026, 12, 18, 7, 5, 9, BOUND_TIME, "07:05:09"},
      {2026, 12, 18, 7, 5, 9, BOUND_TIME_HM, "07:05"},
      // Unchecked fields: every digit is kept.
      {65535, 255, 255, 255, 255, 255, BOUND_DATE, "255/255/65535"},
      {65535, 255, 255, 255, 255, 255, BOUND_TIME, "255:255:255"},
      {65535, 255, 255, 255, 255, 255, BOUND_TIME_HM, "255:255"},
  };
  for (const Case &c : cases) {
    // The year fills the first two bytes and month to second follow in bytes 2 to 6; the rest
    // stays zero.
    UINT8 time[16] = {};
    std::memcpy(time, &c.year, 2);
    time[2] = c.month, time[3] = c.day, time[4] = c.hour, time[5] = c.minute, time[6] = c.second;
    EXPECT_EQ(Narrow(Text(time, c.style, 0)), c.text);
  }
}

TEST_F(BoundValueTest, TextToValue) {
  struct Case {
    const char16_t *text;
    UINT32 style;
    UINT8 flag;
    // True where a null must be stored, which differs from leaving the result untouched.
    bool null;
    INT64 value;
  } cases[] = {
      {u"FF", BOUND_UINT8, DISPLAY_HEX, false, 255},
      {u"FF", BOUND_UINT8, DISPLAY_SIGNED, false, 0},  // decimal reading stops at F
      {u"12", BOUND_UINT8, DISPLAY_HEX, false, 18},
      {u"-5", BOUND_INT8, DISPLAY_SIGNED, false, -5},
      {u"  +42x", BOUND_UINT32, DISPLAY_UNSIGNED, false, 42},
      {u"xyz", BOUND_UINT16, DISPLAY_HEX, true, 0},
      {u"", BOUND_UINT16, DISPLAY_HEX, false, 0},
      {u"ffffffffffffffff", BOUND_UINT64, DISPLAY_HEX, false, -1},
      {u"-9223372036854775808", BOUND_INT64, DISPLAY_SIGNED, false, INT64_MIN},
      {u"7", BOUND_TIME_HM, DISPLAY_SIGNED, true, 0},
      {u"7", 99, DISPLAY_SIGNED, true, 0},
  };
  for (const Case &c : cases) {
    // The dummy 1 separates the outcomes: null, a new block, or a result never written.
    VOID *v = reinterpret_cast<VOID *>(1);
    TextToValue(reinterpret_cast<const CHAR16 *>(c.text), &v, c.style, c.flag);
    SCOPED_TRACE(Narrow(c.text));
    if (c.null) {
      EXPECT_EQ(v, nullptr);
    } else {
      ASSERT_NE(v, nullptr);
      ASSERT_NE(v, reinterpret_cast<VOID *>(1));
      // All eight bytes are read whatever the style, so -5 read as BOUND_INT8 must arrive
      // sign-extended to 64 bits.
      EXPECT_EQ(*static_cast<INT64 *>(v), c.value);
      FreeAndClear(&v);
    }
  }
  // Texts are copied; booleans, dates and times leave the result alone.
  VOID *v = nullptr;
  TextToValue(reinterpret_cast<const CHAR16 *>(u"On"), &v, BOUND_STRING, 0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::u16string(static_cast<const char16_t *>(v)), u"On");
  FreeAndClear(&v);
  int sentinel = 0;
  for (UINT32 style : {BOUND_BOOLEAN, BOUND_DATE, BOUND_TIME}) {
    // A local's address stands in for the old result; it must come back unchanged and is never
    // freed.
    v = &sentinel;
    TextToValue(reinterpret_cast<const CHAR16 *>(u"1"), &v, style, 0);
    EXPECT_EQ(v, &sentinel);
  }
}

TEST_F(BoundValueTest, CountValueDigits) {
  INT8 minus120 = -120;
  UINT32 hex = 0x1F0, zero = 0;
  INT64 min = INT64_MIN;
  // The minus sign counts: "-120" takes 4 places, and INT64_MIN takes 19 digits plus the sign, 20.
  EXPECT_EQ(CountValueDigits(&minus120, DISPLAY_SIGNED, BOUND_INT8), 4);
  // Zero counts as no digits, although ValueToText writes it as "0".
  EXPECT_EQ(CountValueDigits(&zero, DISPLAY_SIGNED, BOUND_UINT32), 0);
  EXPECT_EQ(CountValueDigits(&hex, DISPLAY_HEX, BOUND_UINT32), 3);
  EXPECT_EQ(CountValueDigits(&hex, DISPLAY_UNSIGNED, BOUND_UINT32), 3);
  EXPECT_EQ(CountValueDigits(&min, DISPLAY_SIGNED, BOUND_INT64), 20);
  EXPECT_EQ(CountValueDigits(&hex, 0x30, BOUND_UINT32), 0);
}

TEST_F(BoundValueTest, FreeBoundDataFreesWhatTheRecordOwns) {
  // An option vector with its options, their texts and a title; the pool
  // check of the fixture sees every block go.
  auto *options = static_cast<BOUND_OPTIONS *>(AllocZeroPool(sizeof(BOUND_OPTIONS)));
  options->SubStyle = BOUND_DATA_OPTIONS;
  options->Count = 2;
  // Only the first option gets a text; the second keeps its null from the zeroed block, so freeing
  // must cope with both.
  options->Options = static_cast<BOUND_OPTION *>(AllocZeroPool(2 * sizeof(BOUND_OPTION)));
  options->Options[0].Text = static_cast<CHAR16 *>(AllocZeroPool(8));
  options->Title = static_cast<CHAR16 *>(AllocZeroPool(8));
  FreeBoundData(options, BOUND_DATA_OPTIONS);
  // An empty option vector and every limits record.
  auto *empty = static_cast<BOUND_OPTIONS *>(AllocZeroPool(sizeof(BOUND_OPTIONS)));
  FreeBoundData(empty, BOUND_DATA_OPTIONS);
  for (UINT32 sub = BOUND_DATA_INT8; sub <= BOUND_DATA_UINT64; ++sub)
    FreeBoundData(AllocZeroPool(sizeof(BOUND_LIMITS_INT64)), sub);
  FreeBoundData(AllocZeroPool(sizeof(BOUND_TEXT_LIMITS)), BOUND_DATA_TEXT_LIMITS);
  FreeBoundData(nullptr, BOUND_DATA_OPTIONS);
}

}  // namespace
