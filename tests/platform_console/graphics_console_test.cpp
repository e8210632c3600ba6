// The graphics console: text output drawn into the framebuffer in the HII
// font's glyphs and the EFI colours, kept in step with the text grid.
#include <gtest/gtest.h>

#include <string>

#include "platform/console/graphics_console.h"
#include "platform/machine.h"

namespace {

using host::GraphicsConsole;

class GraphicsConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { out->EnableCursor(out, FALSE); }
  uint32_t Rgb(unsigned efi_colour) {
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL p = GraphicsConsole::Colour(efi_colour);
    return static_cast<uint32_t>(p.Red) << 16 | static_cast<uint32_t>(p.Green) << 8 | p.Blue;
  }
  // Pixels of the cell that differ from the glyph of `ch` drawn in `attr`.
  int Mismatches(UINTN col, UINTN row, char16_t ch, uint8_t attr, bool wide = false) {
    host::HiiFont::Glyph g = machine.hii_font()->GlyphOf(ch);
    int bad = 0;
    for (UINT32 y = 0; y < GraphicsConsole::kCellHeight; ++y)
      for (UINT32 x = 0; x < (wide ? 16u : 8u); ++x) {
        bool on = (g.rows[y] & (0x8000u >> x)) != 0;
        uint32_t want = on ? Rgb(attr & 0x0F) : Rgb((attr >> 4) & 0x07);
        bad += gop.PixelAt(console.OriginX() + static_cast<UINT32>(col) * 8 + x, console.OriginY() + static_cast<UINT32>(row) * 19 + y) != want;
      }
    return bad;
  }
  int Lit(UINTN col, UINTN row) {  // pixels of the cell that are not black
    int lit = 0;
    for (UINT32 y = 0; y < 19; ++y)
      for (UINT32 x = 0; x < 8; ++x)
        lit += gop.PixelAt(console.OriginX() + static_cast<UINT32>(col) * 8 + x, console.OriginY() + static_cast<UINT32>(row) * 19 + y) != 0;
    return lit;
  }

  host::Machine machine;
  host::TextOutput &text = *machine.text_output();
  host::GraphicsOutput &gop = *machine.graphics_output();
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = text.Protocol();
  GraphicsConsole console{text, gop, *machine.hii_font(), machine.console_control()};
};

TEST_F(GraphicsConsoleTest, OutputStringDrawsTheGlyphsInTheAttributesColours) {
  ASSERT_TRUE(machine.hii_font()->ConsoleFontLoaded());
  // 80 x 25 cells of 8 x 19 pixels in the middle of 1024 x 768.
  EXPECT_EQ(console.OriginX(), (1024u - 640u) / 2);
  EXPECT_EQ(console.OriginY(), (768u - 475u) / 2);
  const uint8_t yellow_on_blue = EFI_TEXT_ATTR(EFI_YELLOW, EFI_BLUE);
  out->SetAttribute(out, yellow_on_blue);
  out->SetCursorPosition(out, 10, 3);
  out->OutputString(out, const_cast<CHAR16 *>(u"Hi!"));
  EXPECT_GT(Lit(10, 3), 10);
  EXPECT_EQ(Mismatches(10, 3, u'H', yellow_on_blue), 0);
  EXPECT_EQ(Mismatches(11, 3, u'i', yellow_on_blue), 0);
  EXPECT_EQ(Mismatches(12, 3, u'!', yellow_on_blue), 0);
  EXPECT_EQ(Lit(13, 3), 0);  // not written: still black
  EXPECT_EQ(gop.PixelAt(0, 0), 0u);

  // Writing over a cell draws it again.
  out->SetAttribute(out, EFI_TEXT_ATTR(EFI_WHITE, EFI_RED));
  out->SetCursorPosition(out, 11, 3);
  out->OutputString(out, const_cast<CHAR16 *>(u"o"));
  EXPECT_EQ(Mismatches(11, 3, u'o', EFI_TEXT_ATTR(EFI_WHITE, EFI_RED)), 0);
  EXPECT_EQ(Mismatches(10, 3, u'H', yellow_on_blue), 0);
}

TEST_F(GraphicsConsoleTest, ClearScreenFillsTheWholeScreenAndScrollingMovesThePixels) {
  out->SetAttribute(out, EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_CYAN));
  out->ClearScreen(out);
  EXPECT_EQ(gop.PixelAt(0, 0), Rgb(EFI_CYAN));  // outside the grid too
  EXPECT_EQ(gop.PixelAt(1023, 767), Rgb(EFI_CYAN));

  const uint8_t attr = EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_CYAN);
  out->SetCursorPosition(out, 0, 24);
  out->OutputString(out, const_cast<CHAR16 *>(u"X\r\n"));  // the last row scrolls up
  EXPECT_EQ(Mismatches(0, 23, u'X', attr), 0);
  EXPECT_EQ(Mismatches(0, 24, u' ', attr), 0);
}

TEST_F(GraphicsConsoleTest, WideGlyphsTakeTwoCellsAndTheCursorIsABar) {
  const uint8_t attr = EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK);
  out->OutputString(out, const_cast<CHAR16 *>(u"\xFFF1\x4E2D"));
  EXPECT_EQ(Mismatches(0, 0, u'\x4E2D', attr, true), 0);

  out->SetCursorPosition(out, 5, 5);
  EXPECT_EQ(Lit(5, 5), 0);
  out->EnableCursor(out, TRUE);
  EXPECT_EQ(Lit(5, 5), 2 * 8);  // two rows of the cell
  out->SetCursorPosition(out, 6, 5);
  EXPECT_EQ(Lit(5, 5), 0);  // gone from where it was
  EXPECT_EQ(Lit(6, 5), 2 * 8);
}

TEST_F(GraphicsConsoleTest, NothingIsDrawnWhileTheScreenIsInGraphicsMode) {
  machine.console_control()->SetScreenMode(EfiConsoleControlScreenGraphics);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL logo = {0x11, 0x22, 0x33, 0};
  gop.Blt(&logo, EfiBltVideoFill, 0, 0, 0, 0, 1024, 768, 0);
  out->ClearScreen(out);
  out->OutputString(out, const_cast<CHAR16 *>(u"hidden"));
  EXPECT_EQ(gop.PixelAt(500, 400), 0x332211u);
  EXPECT_EQ(gop.PixelAt(console.OriginX() + 1, console.OriginY() + 10), 0x332211u);

  // Back in text mode the next call draws the whole text screen.
  machine.console_control()->SetScreenMode(EfiConsoleControlScreenText);
  out->SetCursorPosition(out, 0, 1);
  EXPECT_EQ(gop.PixelAt(0, 0), 0u);
  EXPECT_EQ(Mismatches(0, 0, u'h', EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK)), 0);
}

TEST_F(GraphicsConsoleTest, AGraphicsModeChangeMovesTheGrid) {
  gop.SetMode(0);  // 800 x 600
  out->OutputString(out, const_cast<CHAR16 *>(u"Z"));
  EXPECT_EQ(console.OriginX(), (800u - 640u) / 2);
  EXPECT_EQ(console.OriginY(), (600u - 475u) / 2);
  EXPECT_EQ(Mismatches(0, 0, u'Z', EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK)), 0);
}

}  // namespace
