// Drawing into the image: escapes, alignment, wrapping, frames and fills.
#include "screen_fixture.h"

using namespace screen_test;

namespace {

const char16_t kEsc = 0x1B;

std::u16string Esc(const char16_t *body) { return std::u16string(1, kEsc) + u"[" + body + u"m"; }

UINT8 AttrAt(UINTN column, UINTN row) { return ActiveScreenBuffer->Attributes[row * ScreenColumns + column]; }
char16_t CharAt(UINTN column, UINTN row) { return ActiveScreenBuffer->Characters[row * ScreenColumns + column]; }

TEST_F(ScreenTest, ColourEscapesSetTheAttribute) {
  struct Case {
    std::u16string body;
    UINT8 expected;  // of the character behind the sequence, drawn with 0x07
  };
  const Case cases[] = {
      {u"1;32;44", 0x1A},  // bright green on blue
      {u";;", 0x07},       // every part left alone: the given attribute
      {u"41", 0x47},       // no ';': only a background
      {u"1;41", 0x4F},     // one ';': intensity and background
      {u"0;33;", 0x06},    // empty background value: unchanged
      {u"1;99;99", 0x08},  // codes in neither table: index 0
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.body.begin(), c.body.end()));
    ClearScreenBuffer();
    const std::u16string text = u"A" + Esc(c.body.c_str()) + u"B";
    DrawString(0, 3, text.c_str(), 0x07);
    EXPECT_EQ(CharAt(0, 3), u'A');
    EXPECT_EQ(AttrAt(0, 3), 0x07);
    EXPECT_EQ(CharAt(1, 3), u'B');
    EXPECT_EQ(AttrAt(1, 3), c.expected);
  }
}

TEST_F(ScreenTest, EachEscapeStartsFromTheGivenAttribute) {
  const std::u16string text = Esc(u"1;32;44") + u"x" + Esc(u";;") + u"y";
  DrawString(0, 0, text.c_str(), 0x07);
  EXPECT_EQ(AttrAt(0, 0), 0x1A);
  EXPECT_EQ(AttrAt(1, 0), 0x07);
}

TEST_F(ScreenTest, MalformedOrOverlongEscapesAreText) {
  const std::u16string overlong = std::u16string(1, kEsc) + u"[1;32;44;4m" + u"z";  // 9 characters inside
  DrawString(0, 0, overlong.c_str(), 0x07);
  EXPECT_EQ(CharAt(0, 0), kEsc);
  EXPECT_EQ(CharAt(1, 0), u'[');
  EXPECT_EQ(CharAt(12, 0), u'z');

  const std::u16string unterminated = std::u16string(1, kEsc) + u"[12";
  ClearScreenBuffer();
  DrawString(0, 0, unterminated.c_str(), 0x07);
  EXPECT_EQ(CharAt(2, 0), u'1');

  const std::u16string letters = std::u16string(1, kEsc) + u"[1x2m";
  EXPECT_EQ(ColorEscapeLength(letters.c_str()), 0u);
  EXPECT_EQ(ColorEscapeLength(Esc(u"1;32;44").c_str()), 10u);
  EXPECT_EQ(ColorEscapeLength(Esc(u"12345678").c_str()), 11u);
}

TEST_F(ScreenTest, LastColourEscapeIsBoundedByItsBuffer) {
  CHAR16 buffer[COLOR_ESCAPE_BUFFER_CHARS + 4];
  for (auto &c : buffer) c = u'#';
  const std::u16string two = Esc(u"1;32;44") + u"ab" + Esc(u"0;37;40") + u"c";
  GetLastColorEscape(two.c_str(), buffer);
  EXPECT_EQ(std::u16string(buffer), Esc(u"0;37;40"));
  EXPECT_EQ(buffer[COLOR_ESCAPE_BUFFER_CHARS], u'#');

  // A longer sequence is text: the earlier one stays the last.
  const std::u16string longer = Esc(u"1;32;44") + std::u16string(1, kEsc) + u"[1;32;44;44;44m";
  GetLastColorEscape(longer.c_str(), buffer);
  EXPECT_EQ(std::u16string(buffer), Esc(u"1;32;44"));

  for (auto &c : buffer) c = u'#';
  GetLastColorEscape(u"plain", buffer);
  EXPECT_EQ(buffer[0], u'#');
}

TEST_F(ScreenTest, DrawStringClipsAndKeepsAttributes) {
  DrawString(98, 30, u"abcdef", 0x1F);  // runs past the last cell
  EXPECT_EQ(CharAt(98, 30), u'a');
  EXPECT_EQ(CharAt(99, 30), u'b');
  DrawString(0, 31, u"below", 0x1F);
  DrawString(5000, 0, u"far", 0x1F);
  EXPECT_EQ(CharAt(0, 30), u' ');

  ClearScreenBuffer();
  ActiveScreenBuffer->Attributes[10] = 0x4E;
  DrawString(10, 0, u"k", 0);  // attribute 0 keeps the cell's
  EXPECT_EQ(AttrAt(10, 0), 0x4E);
  EXPECT_EQ(CharAt(10, 0), u'k');

  const char16_t markers[] = {HII_WIDE_MARKER, 0x4E00, HII_NARROW_MARKER, u'n', 0};
  DrawString(0, 1, markers, 0x07);
  EXPECT_EQ(CharAt(0, 1), 0x4E00);
  EXPECT_EQ(CharAt(2, 1), u'n');
}

TEST_F(ScreenTest, AlignedStrings) {
  struct Case {
    UINTN left, right, alignment;
    std::u16string text;
    UINTN startColumn;
    UINTN drawnChars;
  };
  const std::u16string ten(10, u'x');
  const std::u16string forty(40, u'y');
  const Case cases[] = {
      {0, 30, ALIGN_CENTER, ten, 10, 10},
      {0, 30, ALIGN_CENTER, forty, 0, 30},  // cut to the span
      {5, 30, ALIGN_RIGHT, ten, 20, 10},
      {25, 30, ALIGN_RIGHT, ten, 25, 10},  // would start left of `left`
      {7, 30, 1, ten, 7, 10},
      {30, 10, ALIGN_CENTER, ten, 30, 0},  // no span at all
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.startColumn);
    ClearScreenBuffer();
    DrawStringAligned(c.left, c.right, 4, c.alignment, c.text.c_str(), 0x07);
    UINTN first = 100, count = 0;
    for (UINTN col = 0; col < 100; ++col) {
      if (CharAt(col, 4) != u' ') {
        if (first == 100) first = col;
        ++count;
      }
    }
    EXPECT_EQ(count, c.drawnChars);
    if (c.drawnChars) {
      EXPECT_EQ(first, c.startColumn);
    }
  }
}

TEST_F(ScreenTest, WordWrap) {
  struct Case {
    std::u16string text;
    UINTN width;
    std::u16string expected;
    UINTN lines;
  };
  const Case cases[] = {
      {u"aaa bbb ccc", 8, u"aaa bbb\nccc\n", 2},
      {u"aaa bbb ccc", 7, u"aaa\nbbb ccc\n", 2},
      {u"abcdefghijklmnopqrst", 7, u"abcdefg\nhijklmn\nopqrst\n", 3},
      {u"abc", 0, u"a\nb\nc\n", 3},  // at least one character per line
      {u"one\r\ntwo\rthree\nfour", 20, u"one\ntwo\nthree\nfour\n", 4},
      {u"a\n\nb", 5, u"a\n\nb\n", 3},
      {u"", 5, u"", 0},
      {u"\x4E00\x4E01\x4E02", 4, u"\x4E00\x4E01\n\x4E02\n", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    UINTN lines = 99;
    CHAR16 *wrapped = WrapText(c.text.c_str(), c.width, &lines);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(std::u16string(wrapped), c.expected);
    EXPECT_EQ(lines, c.lines);
    FreeAndClear(&wrapped);
  }
}

TEST_F(ScreenTest, WrappedLinesCarryTheirColour) {
  const std::u16string red = Esc(u"0;31;40");
  const std::u16string text = red + u"aaaa bbbb cccc";  // the escape counts 10 cells
  UINTN lines = 0;
  CHAR16 *wrapped = WrapText(text.c_str(), 16, &lines);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(std::u16string(wrapped), red + u"aaaa\n" + red + u"bbbb cccc\n");
  EXPECT_EQ(lines, 2u);
  FreeAndClear(&wrapped);

  // Many lines, each prefixed: the result is sized for it.
  std::u16string many = red;
  for (int i = 0; i < 200; ++i) many += u"w ";
  wrapped = WrapText(many.c_str(), 12, &lines);
  ASSERT_NE(wrapped, nullptr);
  std::u16string all(wrapped);
  FreeAndClear(&wrapped);
  UINTN seen = 0;
  for (size_t at = 0; at < all.size();) {
    const size_t end = all.find(u'\n', at);
    ASSERT_NE(end, std::u16string::npos);
    EXPECT_EQ(all.compare(at, red.size(), red), 0) << "line " << seen;
    at = end + 1;
    ++seen;
  }
  EXPECT_EQ(seen, lines);
  EXPECT_GT(lines, 30u);
}

TEST_F(ScreenTest, DrawLinesStopsAtTheMaximum) {
  DrawLines(2, 3, 4, 2, u"aaa bbb ccc", 0x07);
  EXPECT_EQ(RowText(3, 2, 5), u"aaa");
  EXPECT_EQ(RowText(4, 2, 5), u"bbb");
  EXPECT_EQ(RowText(5, 2, 5), u"   ");
}

TEST_F(ScreenTest, FramesAndBoxes) {
  DrawPopupBox(10, 5, 6, 4, 0x1F, TRUE, TRUE);
  EXPECT_EQ(RowText(5, 10, 16), u"\x250C\x2500\x2500\x2500\x2500\x2510");
  EXPECT_EQ(RowText(6, 10, 16), u"\x2502    \x2502");
  EXPECT_EQ(RowText(8, 10, 16), u"\x2514\x2500\x2500\x2500\x2500\x2518");
  EXPECT_EQ(AttrAt(10, 5), 0x1F);  // the frame keeps the box's attribute
  EXPECT_EQ(AttrAt(17, 9), 0x00);  // the shadow
  EXPECT_EQ(AttrAt(16, 5), 0x07);
}

TEST_F(ScreenTest, RectanglesAreClippedToTheScreen) {
  // A box larger than the screen fills up to, not including, the last row and
  // column; nothing lands outside the image (the sanitizers watch).
  DrawPopupBox(0, 0, 500, 500, 0x70, TRUE, TRUE);
  EXPECT_EQ(AttrAt(0, 0), 0x70);
  EXPECT_EQ(AttrAt(98, 29), 0x70);
  EXPECT_EQ(AttrAt(99, 29), 0x07);
  EXPECT_EQ(AttrAt(0, 30), 0x07);
  EXPECT_EQ(CharAt(0, 0), 0x250C);

  // Positions that callers computed below zero arrive as huge values.
  const UINTN negative = UINTN(0) - 2;
  FillRectangle(negative, 3, 10, 2, 0x40);
  FillRectangle(3, negative, 10, 2, 0x40);
  DrawBoxFrame(negative, negative, 10, 10);
  DrawBoxFrame(95, 28, UINTN(0) - 1, UINTN(0) - 1);
  DrawPopupBox(90, 29, 40, 40, 0x40, TRUE, TRUE);
  DrawPopupBox(UINTN(0) - 2, UINTN(0) - 1, 5, 5, 0x40, TRUE, TRUE);
  EXPECT_EQ(AttrAt(0, 0), 0x70);  // no shadow wrapped round to the top left
  FillRectangle(5, 30, 3, 3, 0x40);  // the last row is never filled
  EXPECT_EQ(AttrAt(5, 30), 0x07);
  EXPECT_EQ(CharAt(95, 28), 0x250C);
  PutCharacter(u'!', 3100);
  PutCharacter(u'!', 3099);
  EXPECT_EQ(CharAt(99, 30), u'!');
  EXPECT_EQ(AttrAt(99, 30), 0x0F);
}

TEST_F(ScreenTest, FillBesideAWideCharacterBlanksItsOtherHalf) {
  DrawString(9, 6, u"\x4E00", 0x07);  // cells 9 and 10
  FlushAll();
  FillRectangle(10, 6, 5, 1, 0x1F);
  EXPECT_EQ(CharAt(9, 6), u' ');
  EXPECT_EQ(AttrAt(10, 6), 0x1F);
  // The character is only blanked when the console shows it there.
  ClearScreenBuffer();
  FlushAll();
  DrawString(9, 8, u"\x4E00", 0x07);
  FillRectangle(10, 8, 5, 1, 0x1F);
  EXPECT_EQ(CharAt(9, 8), 0x4E00);
}

}  // namespace
