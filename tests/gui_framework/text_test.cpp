// Text layout and labels: widths, line breaks in each wrap mode, colour
// markup seen in the drawn pixels, the line cap, surrogate pairs, where the
// drawing stops, caret placement, and how labels size and place their text.
#include <list>
#include <string>
#include <vector>

#include "framework_fixture.h"
#include "gfx/gfx_bitmap.h"
#include "gfx/gfx_canvas.h"
#include "gui/framework/label.h"
#include "gui/framework/text_layout.h"

namespace {

using fwtest::FrameworkTest;

class TextTest : public FrameworkTest {
 protected:
  TextTest() { paint_.TextSize = 18; }
  INT32 Width(std::u16string_view s) {
    const CHAR16 *p = reinterpret_cast<const CHAR16 *>(s.data());
    return MeasureText(p, p + s.size(), paint_);
  }
  UINT64 Anywhere(std::u16string_view s, float w) {
    const CHAR16 *p = reinterpret_cast<const CHAR16 *>(s.data());
    return BreakTextAnywhere(p, p + s.size(), paint_, w);
  }
  UINT64 AtSpaces(std::u16string_view s, float w) {
    const CHAR16 *p = reinterpret_cast<const CHAR16 *>(s.data());
    return BreakTextAtSpaces(p, p + s.size(), paint_, w);
  }
  // The layout keeps the caller's text: the fixture keeps it alive.
  void SetText(CTextLayout *layout, const std::u16string &s) {
    texts_.push_back(s);
    TextLayoutSetText(layout, reinterpret_cast<const CHAR16 *>(texts_.back().c_str()), s.size(), &paint_);
  }
  GfxPaint paint_;
  std::list<std::u16string> texts_;
};

TEST_F(TextTest, BreaksInEachWrapMode) {
  const INT32 first = Width(u"abc ");
  const float width = (float)(first + Width(u"d") / 2 + 1);  // the first word, its space and part of a letter
  struct Case {
    const char *what;
    std::u16string text;
    bool anywhere;
    float width;
    UINT64 want;
  } cases[] = {
      {"at spaces: the first word with its space", u"abc def", false, width, 4},
      {"anywhere: up to the letter that crosses", u"abc def", true, width, 5},
      {"a long word breaks before the overflowing letter", u"abcdefgh", false, (float)Width(u"abc") + 1, 3},
      {"never an empty line", u"abcdefgh", false, 1, 1},
      {"a line feed ends the line", u"ab\ncd", false, 1000, 3},
      {"the whole run fits", u"ab cd", true, 1000, 5},
      {"spaces after the crossing space go with the line", u"ab   cd", false, (float)Width(u"ab") + 1, 5},
  };
  for (const Case &k : cases) EXPECT_EQ(k.anywhere ? Anywhere(k.text, k.width) : AtSpaces(k.text, k.width), k.want) << k.what;
}

TEST_F(TextTest, ASurrogatePairIsOneCharacter) {
  const std::u16string pair = u"\U0001D400";  // two UTF-16 units
  ASSERT_EQ(pair.size(), 2u);
  GfxPaint p = paint_;
  EXPECT_EQ(Width(pair), (INT32)(GfxAdvanceOf(p, 0x1D400)));
  EXPECT_EQ(Anywhere(pair + u"x", 1), 2u);  // the pair is not split
  EXPECT_EQ(AtSpaces(pair + u"xy", 1), 2u);
}

TEST_F(TextTest, CountsLinesAndTheRectangleWithoutWidthHasNone) {
  CTextLayout layout;
  SetText(&layout, u"ab\ncd\nef");
  layout.Rect = {0, 0, 0, 100};
  EXPECT_EQ(CountTextLines(&layout), 0u);
  layout.Rect = {0, 0, 500, 100};
  EXPECT_EQ(CountTextLines(&layout), 3u);
  EXPECT_FLOAT_EQ(TextBlockHeight(&layout), 3 * 18.0f);
  // The one-line modes draw one line, so their block is one line high even
  // when the text is far wider than the rectangle (a label centred on that
  // height would otherwise push its text up out of view).
  CTextLayout wide;
  SetText(&wide, u"twelve words that never fit into a rectangle this narrow");
  wide.Rect = {0, 0, 40, 100};
  EXPECT_GT(CountTextLines(&wide), 1u);
  for (UINT8 mode : {TEXT_WRAP_ONE_LINE_AT_SPACE, TEXT_WRAP_ONE_LINE_ANYWHERE}) {
    wide.WrapMode = mode;
    EXPECT_EQ(CountTextLines(&wide), 1u) << (int)mode;
    EXPECT_FLOAT_EQ(TextBlockHeight(&wide), 18.0f) << (int)mode;
  }
  // Markup is not measured.
  CTextLayout marked;
  SetText(&marked, u"\\x1b[;31;mab");
  EXPECT_EQ(marked.PlainLength, 2u);
}

struct Canvas {
  Canvas(INT32 w, INT32 h) {
    bitmap = new GfxBitmap();
    EXPECT_TRUE(bitmap->Allocate(w, h));
    canvas = new GfxCanvas();
    EXPECT_TRUE(canvas->Bind(bitmap));
  }
  ~Canvas() {
    delete canvas;
    bitmap->Unref();
  }
  // Pixels whose colour is Rgb at full cover.
  int Count(UINT32 rgb) const {
    int n = 0;
    for (INT32 y = 0; y < bitmap->Height(); ++y)
      for (INT32 x = 0; x < bitmap->Width(); ++x) n += bitmap->PixelAt(x, y) == (0xFF000000u | rgb);
    return n;
  }
  GfxBitmap *bitmap;
  GfxCanvas *canvas;
};

TEST_F(TextTest, MarkupColoursTheRestOfTheDrawing) {
  paint_.TextSize = 40;
  struct Case {
    std::u16string text;
    UINT32 yellow;  // pixels expected in 0xFFFF10 (0: none)
  } cases[] = {{u"\\x1b[;44;mHM", 1}, {u"\x1b[;44;mHM", 1}, {u"\\x1b[44mHM", 0}, {u"\\x1b[mHM", 0}};
  for (const Case &k : cases) {
    Canvas c(200, 60);
    CTextLayout layout;
    SetText(&layout, k.text);
    layout.Rect = {0, 0, 200, 60};
    DrawTextBlock(&layout, c.canvas, layout.Plain, layout.PlainLength, paint_);
    if (k.yellow) {
      EXPECT_GT(c.Count(0xFFFF10), 20) << std::string(k.text.begin(), k.text.end());
      EXPECT_EQ(c.Count(0x000000), 0);
    } else {
      EXPECT_EQ(c.Count(0xFFFF10), 0);
      EXPECT_GT(c.Count(0x000000), 20);
    }
  }
}

TEST_F(TextTest, TheLineTablesHoldFiftyLines) {
  std::u16string text;
  for (int i = 0; i < 80; ++i) text += u"a\n";
  CTextLayout layout;
  SetText(&layout, text);
  layout.Rect = {0, 0, 100, 80 * 18 + 40};
  Canvas c(100, 100);
  DrawTextBlock(&layout, c.canvas, layout.Plain, layout.PlainLength, paint_);
  EXPECT_LT(layout.LineCount, TEXT_LAYOUT_MAX_LINES);
  EXPECT_EQ(layout.LineStarts[49], 98u);
  EXPECT_EQ(layout.LineEnds[49], 98u + 1);
}

// The drawing stops at the rectangle's bottom wherever the rectangle lies.
TEST_F(TextTest, DrawingStopsAtTheRectanglesBottom) {
  for (float top : {0.0f, 200.0f}) {
    CTextLayout layout;
    SetText(&layout, u"a\nb\nc\nd\ne\nf\ng\nh");
    layout.Rect = {0, top, 100, top + 4 * 18};
    Canvas c(100, 400);
    DrawTextBlock(&layout, c.canvas, layout.Plain, layout.PlainLength, paint_);
    EXPECT_EQ(layout.LineCount, 3) << top;  // four lines: 0 to 3
  }
}

TEST_F(TextTest, CaretPositions) {
  CTextLayout layout;
  SetText(&layout, u"ab cd");
  layout.Rect = {0, 0, (float)Width(u"ab ") + 2, 100};
  Canvas c(100, 100);
  DrawTextBlock(&layout, c.canvas, layout.Plain, layout.PlainLength, paint_);
  ASSERT_EQ(layout.LineCount, 1);
  EXPECT_EQ(layout.LineStarts[1], 3u);
  EXPECT_EQ(layout.LineEnds[0], 2u);  // the closing space is not the line's
  const INT32 a = Width(u"a"), ab = Width(u"ab");
  // At the middle between two boundaries the later one wins.
  if ((a + ab) % 2 == 0) {
    EXPECT_EQ(CaretIndexFromX(&layout, 0, (a + ab) / 2), 2u);
  }
  EXPECT_EQ(CaretIndexFromX(&layout, 0, a + 1), 1u);
  EXPECT_EQ(CaretIndexFromX(&layout, 1, 1000), 5u);
  EXPECT_EQ(FindCaretOnLine(&layout, CARET_UP, 0, a), 1u);
  EXPECT_EQ(FindCaretOnLine(&layout, CARET_DOWN, 1, 1000), 5u);
}

class LabelTest : public TextTest {};

CLabel *NewLabel(CWidget *parent) {
  CLabel *label = new CLabel(parent);
  label->Release();  // the widget holds it
  return label;
}

TEST_F(LabelTest, FitsItsWidgetToTheText) {
  CWidget *desktop = BuildScreen();
  CLabel *label = NewLabel(desktop);
  label->GetWidget()->SetFitWidth(1);
  label->SetLabelText(reinterpret_cast<const CHAR16 *>(u"Setup"));
  paint_.SetTypeface(nullptr);
  const INT32 measured = Width(u"Setup");
  EXPECT_EQ(label->GetWidget()->GetWidth(), measured);
  label->GetWidget()->SetShadow(1);
  label->SetLabelText(reinterpret_cast<const CHAR16 *>(u"Setup"));
  EXPECT_EQ(label->GetWidget()->GetWidth(), measured + 8);

  CLabel *tall = NewLabel(desktop);
  tall->GetWidget()->SetWidth(400);
  tall->GetWidget()->SetFitHeight(1);
  tall->SetLabelText(reinterpret_cast<const CHAR16 *>(u"one\ntwo"));
  EXPECT_EQ(tall->GetWidget()->GetHeight(), 2 * 22 + 4);
}

TEST_F(LabelTest, KeepsItsOwnCopyOfTheText) {
  CWidget *desktop = BuildScreen();
  CLabel *label = NewLabel(desktop);
  CHAR16 buffer[] = u"abc";
  label->SetLabelText(buffer);
  buffer[0] = u'x';
  EXPECT_EQ(label->Text[0], u'a');
  EXPECT_EQ(label->TextLength, 3u);
  label->SetLabelText(nullptr);
  EXPECT_EQ(label->TextLength, 0u);
}

// The middle of the text block sits at the middle of the text area.
TEST_F(LabelTest, ACentredLabelCentresItsTextBlock) {
  CWidget *desktop = BuildScreen();
  CLabel *label = NewLabel(desktop);
  label->GetWidget()->SetWidth(300);
  label->GetWidget()->SetHeight(100);
  label->GetWidget()->SetForegroundColor(0xFF000000);
  label->SetLabelText(reinterpret_cast<const CHAR16 *>(u"Boot"));
  Canvas c(300, 100);
  label->PaintLabel(c.canvas);
  GfxFontMetrics metrics;
  ASSERT_TRUE(GfxGetFontMetrics(label->Paint, &metrics));
  const float top = (100 - 22) / 2.0f;
  EXPECT_FLOAT_EQ(label->TextRect.Top, top);
  EXPECT_FLOAT_EQ(label->Layout.Baselines[0], (float)(INT32)(top - metrics.Ascent));
  // Ink lies above and below the middle row.
  int above = 0, below = 0;
  for (INT32 y = 0; y < 100; ++y)
    for (INT32 x = 0; x < 300; ++x)
      if (c.bitmap->PixelAt(x, y) >> 24) (y < 50 ? above : below)++;
  EXPECT_GT(above, 0);
  EXPECT_GT(below, 0);
}

TEST_F(LabelTest, ABalloonIsItsLabelAndSixPixels) {
  CWidget *desktop = BuildScreen();
  CBalloon *balloon = new CBalloon(desktop);
  balloon->Release();
  EXPECT_FALSE(balloon->GetWidget()->IsVisible());
  balloon->SetBalloonText(reinterpret_cast<const CHAR16 *>(u"Tip"));
  CWidget *lw = balloon->Label->GetWidget();
  EXPECT_EQ(balloon->GetWidget()->GetWidth(), lw->GetWidth() + 6);
  EXPECT_EQ(balloon->GetWidget()->GetHeight(), lw->GetHeight() + 6);
  EXPECT_EQ(lw->GetHeight(), 12 + 4 + 4);  // one line of size 12 with 4 spacing, plus 4
  balloon->GetWidget()->SetX(10);
  EXPECT_EQ(lw->GetX(), 3);
}

}  // namespace
