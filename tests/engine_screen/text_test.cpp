// The string, number, dirty-range and timer helpers.
#include "screen_fixture.h"

using namespace screen_test;

namespace {

TEST_F(ScreenTest, StrToNumber) {
  struct Case {
    const char16_t *text;
    UINTN base;
    INT64 expected;
  };
  // Base 32 reads signed decimal here: "-12" gives -12 and "123" gives 123, while base 10 stops at
  // the minus sign and gives 0. Digits are taken up to the first character outside the base, so
  // "7Fz" in base 16 is 7 * 16 + 15 = 127. Base 8 is not supported and gives 0.
  const Case cases[] = {
      {u"-12", 32, -12}, {u"-12", 10, 0},   {u"42abc", 10, 42}, {u"ff", 16, 255}, {u"7Fz", 16, 127},
      {u"123", 32, 123}, {u"123", 8, 0},    {u"", 10, 0},       {u"x1", 16, 0},
  };
  // The cast to INT64 lets the negative result compare equal to -12 instead of to a huge unsigned
  // number.
  for (const Case &c : cases) EXPECT_EQ(INT64(StrToNumber(c.text, c.base)), c.expected) << c.base;
  EXPECT_EQ(StrToNumber(nullptr, 10), 0u);
}

TEST_F(ScreenTest, TwoDigits) {
  // Two digits and the terminator fill the buffer exactly, so 123 has to lose its hundreds digit.
  CHAR16 buffer[3];
  EXPECT_EQ(std::u16string(FormatTwoDigits(7, buffer)), u"07");
  EXPECT_EQ(std::u16string(FormatTwoDigits(42, buffer)), u"42");
  EXPECT_EQ(std::u16string(FormatTwoDigits(0, buffer)), u"00");
  EXPECT_EQ(std::u16string(FormatTwoDigits(123, buffer)), u"23");  // never more than the buffer
}

TEST_F(ScreenTest, Copies) {
  CHAR16 *u = StrDuplicate(u"copy");
  EXPECT_EQ(std::u16string(u), u"copy");
  // Narrowing keeps the low byte of each character: 0x0141 becomes 0x41.
  CHAR8 *a = UnicodeToAsciiDup(u"\x0141x");
  EXPECT_EQ(std::string(a), "\x41x");
  // The byte must be widened as unsigned; sign extension would turn 0xE9 into 0xFFE9.
  CHAR16 *w = AsciiToUnicodeDup("\xE9t");
  EXPECT_EQ(w[0], 0xE9);
  CHAR8 *d = AsciiStrDuplicate("ascii");
  EXPECT_EQ(std::string(d), "ascii");
  FreeAndClear(&u);
  FreeAndClear(&a);
  FreeAndClear(&w);
  FreeAndClear(&d);
  EXPECT_EQ(StrDuplicate(nullptr), nullptr);
  EXPECT_EQ(StripColorEscapes(nullptr), nullptr);
  platform.pool().FailFrom(1);
  EXPECT_EQ(StrDuplicate(u"x"), nullptr);
  platform.pool().ClearFailures();
}

TEST_F(ScreenTest, StripColorEscapes) {
  const std::u16string esc(1, 0x1B);
  struct Case {
    std::u16string text;
    std::u16string expected;
  };
  // An escape may start with the real 0x1B character or with the four literal characters \x1b, and
  // both forms are removed. A bare "[m]" has no such start and stays.
  const Case cases[] = {
      {u"A" + esc + u"[1;32;44mB", u"AB"},
      {esc + u"[44m" + esc + u"[1;37;40mboth", u"both"},
      {u"lit\\x1b[0;31;40meral", u"literal"},
      {u"\\x1b[1m\\x1b[44mtwo", u"two"},
      {u"cut" + esc + u"[1;3", u"cut"},  // no 'm': removed to the end
      {u"plain [m] text", u"plain [m] text"},
  };
  for (const Case &c : cases) {
    CHAR16 *out = StripColorEscapes(c.text.c_str());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::u16string(out), c.expected);
    FreeAndClear(&out);
  }
}

TEST_F(ScreenTest, WidthsOfNarrowAndWideCharacters) {
  EXPECT_FALSE(IsWideChar(u'a'));
  EXPECT_TRUE(IsWideChar(0x4E00));
  // Two wide characters take 4 of the 5 cells; a third would need 6, and a character is never
  // split.
  EXPECT_EQ(CharsInWidth(u"\x4E00\x4E01\x4E02", 5), 2);
  EXPECT_EQ(CharsInWidth(u"abcdef", 4), 4);
  EXPECT_EQ(CharsInWidth(u"\x4E00", 1), 0);
  EXPECT_EQ(GetStringDisplayWidth(u"ab\x4E00"), 4 * DISPLAY_WIDTH_UNIT);
}

TEST_F(ScreenTest, DirtyRangeWidensAndStaysOnTheScreen) {
  // The range is one span, not a list: rows 10 to 12 and 4 to 6 merge into 4 to 12, which takes in
  // the unmarked rows 7 to 9.
  MarkScreenRowsDirty(10, 12);
  MarkScreenRowsDirty(4, 6);
  EXPECT_EQ(DirtyFirstRow, 4);
  EXPECT_EQ(DirtyLastRow, 12);
  MarkScreenRowsDirty(200, 20);
  EXPECT_EQ(DirtyLastRow, 30);
  // A range wholly below the 31 rows must leave the earlier range as it was.
  MarkScreenRowsDirty(40, 50);
  EXPECT_EQ(DirtyFirstRow, 4);
  EXPECT_EQ(DirtyLastRow, 30);
}

VOID EFIAPI Notify(EFI_EVENT, VOID *) {}

TEST_F(ScreenTest, TimerEvents) {
  EFI_EVENT event = nullptr;
  ASSERT_EQ(CreateTimerEvent(&event, Notify, nullptr, TimerPeriodic, 5000000, TPL_CALLBACK), EFI_SUCCESS);
  ASSERT_NE(event, nullptr);
  EXPECT_TRUE(platform.events().IsTimerArmed(event));
  CloseTimerEvent(&event);
  EXPECT_EQ(event, nullptr);
  EXPECT_EQ(platform.events().OpenCount(), 0u);
  // The first close cleared the event, so this one meets a null event and the next a null pointer;
  // both must do nothing.
  CloseTimerEvent(&event);
  CloseTimerEvent(nullptr);

  // SetTimer refuses: the event is closed again and the caller's value cleared.
  EXPECT_EQ(CreateTimerEvent(&event, nullptr, nullptr, EFI_TIMER_DELAY(7), 10, TPL_CALLBACK), EFI_INVALID_PARAMETER);
  EXPECT_EQ(event, nullptr);
  EXPECT_EQ(platform.events().OpenCount(), 0u);
}

}  // namespace
