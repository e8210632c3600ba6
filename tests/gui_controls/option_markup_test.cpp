// The option markup of option texts: colour prefixes, hidden-option and
// status markers, on well-formed, short and malformed texts.
#include <string>

#include "gfx/port/heap.h"
#include "gui/framework/controls/option_markup.h"
#include "tests/gui_framework/framework_fixture.h"

namespace {

using OptionMarkupTest = fwtest::FrameworkTest;

std::u16string Shown(const CHAR16 *text, UINT8 length) { return std::u16string(text, length); }

struct ColourCase {
  const char16_t *text;
  bool parsed;
  UINT8 length;
  UINT32 text_colour;
  UINT32 background;
  const char16_t *shown;
};

TEST_F(OptionMarkupTest, ColourPrefixReadsLengthColoursAndText) {
  const ColourCase cases[] = {
      {u"[:C 05 FFFF0000 FF000000 Hello world", true, 5, 0xFFFF0000, 0xFF000000, u"Hello"},
      {u"[:C|0A|12345678|9ABCDEF0|0123456789tail", true, 10, 0x12345678, 0x9ABCDEF0, u"0123456789"},
      // Length 0: parsed, nothing to show.
      {u"[:C 00 FFFF0000 FF000000 Hidden", true, 0, 0xFFFF0000, 0xFF000000, u""},
      // Lower-case and other characters count as 0.
      {u"[:C 0a ffff0000 FFzz00GG Hello", true, 0, 0x00000000, 0xFF000000, u""},
      {u"[:C 1G FFFFFFFF 00000001 Hi", true, 2, 0xFFFFFFFF, 0x00000001, u"Hi"},  // 0x10, cut to 2
      // The length is cut to the characters there are after the header.
      {u"[:C FF 11111111 22222222 abc", true, 3, 0x11111111, 0x22222222, u"abc"},
      {u"[:C 05 11111111 22222222 ", true, 0, 0x11111111, 0x22222222, u""},
      // Exactly the header, no text.
      {u"[:C 05 11111111 22222222|", true, 0, 0x11111111, 0x22222222, u""},
      // Too short for the header: plain text, nothing read past its end.
      {u"[:C", false, 0, 0, 0, nullptr},
      {u"[:C 05 FFFF0000", false, 0, 0, 0, nullptr},
      {u"[:C 05 FFFF0000 FF00000", false, 0, 0, 0, nullptr},
      {u"", false, 0, 0, 0, nullptr},
      // Not the prefix.
      {u"[:c 05 FFFF0000 FF000000 Hello", false, 0, 0, 0, nullptr},
      {u"[;C 05 FFFF0000 FF000000 Hello", false, 0, 0, 0, nullptr},
      {u"Plain option text that is long", false, 0, 0, 0, nullptr},
  };
  for (const ColourCase &c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    OPTION_MARKUP markup;
    markup.Length = 99;
    EXPECT_EQ(ParseColourMarkup(c.text, &markup) != FALSE, c.parsed);
    EXPECT_EQ(markup.Length, c.length);
    EXPECT_EQ(markup.TextColour, c.text_colour);
    EXPECT_EQ(markup.BackgroundColour, c.background);
    if (c.parsed) {
      EXPECT_EQ(markup.Text, c.text + OPTION_MARKUP_TEXT_START);
      EXPECT_EQ(Shown(markup.Text, markup.Length), c.shown);
    } else {
      EXPECT_EQ(markup.Text, nullptr);
    }
  }
  EXPECT_FALSE(ParseColourMarkup(nullptr, nullptr));
  OPTION_MARKUP markup;
  EXPECT_FALSE(ParseColourMarkup(nullptr, &markup));
}

// A text of exactly N characters in a heap block of N + 1, so that the
// sanitizers see any read past the terminating zero.
CHAR16 *ExactText(const char16_t *text) {
  UINTN n = std::char_traits<char16_t>::length(text);
  return CopyMarkupText(text, n);
}

TEST_F(OptionMarkupTest, ShortTextsAreReadOnlyUpToTheirEnd) {
  const char16_t *prefixes[] = {u"[", u"[:", u"[:C", u"[:C 0", u"[:C 05 FFFF", u"[:C 05 FFFF0000 FF00000", u"[:N 0D R", u"[:S 0D R ]"};
  for (const char16_t *p : prefixes) {
    CHAR16 *text = ExactText(p);
    ASSERT_NE(text, nullptr);
    OPTION_MARKUP markup;
    STATUS_MARKER marker;
    EXPECT_FALSE(ParseColourMarkup(text, &markup));
    EXPECT_FALSE(IsHiddenOptionMarker(text));
    EXPECT_EQ(ParseStatusMarker(text, &marker), STATUS_MARKER_NONE);
    HeapFree(text);
  }
}

struct MarkerCase {
  const char16_t *text;
  UINT8 kind;
  UINT8 length;
  UINT32 colour;
  const char16_t *shown;
};

TEST_F(OptionMarkupTest, StatusMarkersByKindLengthAndColour) {
  const MarkerCase cases[] = {
      {u"[:S 0D R    ]Not installed and more", STATUS_MARKER_STATUS, 13, STATUS_COLOUR_RED, u"Not installed"},
      {u"[:N 0D R    ]Not installed", STATUS_MARKER_NORMAL, 13, STATUS_COLOUR_RED, u"Not installed"},
      {u"[:X 03 B    ]Off", STATUS_MARKER_STATUS, 3, STATUS_COLOUR_WHITE, u"Off"},
      {u"[:X 03 r    ]Off", STATUS_MARKER_STATUS, 3, STATUS_COLOUR_WHITE, u"Off"},
      // Lower-case length digits count as 0.
      {u"[:X 0d R    ]Not installed", STATUS_MARKER_STATUS, 0, STATUS_COLOUR_RED, u""},
      // The length is cut to the text there is, and to 128.
      {u"[:X 20 R    ]short", STATUS_MARKER_STATUS, 5, STATUS_COLOUR_RED, u"short"},
      {u"[:X 05 R    ]", STATUS_MARKER_STATUS, 0, STATUS_COLOUR_RED, u""},
      // No marker: ']' missing at 12, or too short.
      {u"[:S 0D R    .Not installed", STATUS_MARKER_NONE, 0, 0, nullptr},
      {u"[:S 0D R   ]", STATUS_MARKER_NONE, 0, 0, nullptr},
      {u"Enabled", STATUS_MARKER_NONE, 0, 0, nullptr},
  };
  for (const MarkerCase &c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    STATUS_MARKER marker;
    EXPECT_EQ(ParseStatusMarker(c.text, &marker), c.kind);
    EXPECT_EQ(marker.Kind, c.kind);
    EXPECT_EQ(IsHiddenOptionMarker(c.text) != FALSE, c.kind != STATUS_MARKER_NONE);
    EXPECT_EQ(marker.Length, c.length);
    EXPECT_EQ(marker.Colour, c.colour);
    if (c.shown != nullptr) {
      EXPECT_EQ(Shown(marker.Text, marker.Length), c.shown);
    }
  }
  std::u16string longText = u"[:X FF R    ]" + std::u16string(300, u'x');
  STATUS_MARKER marker;
  EXPECT_EQ(ParseStatusMarker(longText.c_str(), &marker), STATUS_MARKER_STATUS);
  EXPECT_EQ(marker.Length, STATUS_TEXT_MAX);
}

TEST_F(OptionMarkupTest, OnlyTheThirdOfThreeOptionsHides) {
  CHAR16 marker[] = u"[:N 00 B    ]";
  CHAR16 plain[] = u"Auto";
  BOUND_OPTION three[3] = {{BOUND_DATA_OPTION, 0, BOUND_TEXT, plain}, {BOUND_DATA_OPTION, 0, BOUND_TEXT, plain},
                           {BOUND_DATA_OPTION, 0, BOUND_TEXT, marker}};
  BOUND_OPTIONS vector = {BOUND_DATA_OPTIONS, 3, three, nullptr};
  EXPECT_TRUE(HidesThirdOption(&vector));
  vector.Count = 2;
  EXPECT_FALSE(HidesThirdOption(&vector));
  vector.Count = 3;
  three[2].Text = plain;
  EXPECT_FALSE(HidesThirdOption(&vector));
  three[2].Text = nullptr;  // an option without a string
  EXPECT_FALSE(HidesThirdOption(&vector));
  three[0].Text = marker;  // a marker elsewhere hides nothing
  EXPECT_FALSE(HidesThirdOption(&vector));
  vector.Options = nullptr;
  EXPECT_FALSE(HidesThirdOption(&vector));
  EXPECT_FALSE(HidesThirdOption(nullptr));
}

TEST_F(OptionMarkupTest, CopiesAreZeroTerminated) {
  CHAR16 *copy = CopyMarkupText(u"Hello world", 5);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(copy), u"Hello");
  HeapFree(copy);
  copy = CopyMarkupText(nullptr, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy[0], 0);
  HeapFree(copy);
}

}  // namespace
