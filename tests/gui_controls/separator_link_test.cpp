// The separator's line element and control, and the link row: the line's
// drawing by style, the separator's place and colour, and the link row's
// looks by state, indicator, layout and item events.
#include <functional>

#include "control_fixture.h"
#include "gfx/gfx_canvas.h"
#include "gfx/gfx_record.h"
#include "gui/framework/controls/link_row.h"
#include "gui/framework/controls/separator.h"

namespace {

using ctltest::Events;
using ctltest::ItemLog;
using ctltest::PoolText;
using ctltest::Props;
using SeparatorLinkTest = ctltest::ControlTest;
using fwtest::FrameworkTest;

// ---- line element ---------------------------------------------------------------

CSeparatorLine *NewLine(CWidget *parent, INT32 style, INT32 orientation, INT32 w, INT32 h, UINT32 colour) {
  // The creation reference is dropped at once, and the callers go on using the returned pointer.
  // It is good for as long as the parent widget stands, so a test releases its root last.
  CSeparatorLine *line = new CSeparatorLine(parent, style, orientation);
  line->Release();
  line->GetWidget()->SetWidth(w);
  line->GetWidget()->SetHeight(h);
  line->GetWidget()->SetForegroundColor(colour);
  return line;
}

// Expected geometry for a widget 6 thick: the hairline runs along the last pixel, 6 - 1 = 5, with
// stroke 0, while the solid and fading styles run through the middle, 6 / 2 = 3, with a stroke of
// the full 6. Orientation 7 stands beside 1 to show that any value other than 0 means vertical.
TEST_F(FrameworkTest, SeparatorLineDrawsByStyleAndOrientation) {
  struct Case {
    const char *name;
    INT32 style, orientation;
    BOOLEAN drawn;
    GfxRect ends;  // (x0, y0, x1, y1)
    float stroke;
    // Set for the fading styles 4, 5 and 6 alone, as a solid line and a hairline are painted with
    // the plain colour.
    BOOLEAN shader;
  };
  // A 200 x 6 widget, and a 6 x 200 one for the vertical cases.
  const Case cases[] = {
      {"hairline", 0, 0, TRUE, {0, 5, 200, 5}, 0, FALSE},
      {"hairline, vertical", 0, 1, TRUE, {5, 0, 5, 200}, 0, FALSE},
      {"solid", 1, 0, TRUE, {0, 3, 200, 3}, 6, FALSE},
      {"solid, vertical", 1, 7, TRUE, {3, 0, 3, 200}, 6, FALSE},
      {"fade to the left", 4, 0, TRUE, {0, 3, 200, 3}, 6, TRUE},
      {"fade to the right", 5, 0, TRUE, {0, 3, 200, 3}, 6, TRUE},
      {"fade to both ends", 6, 0, TRUE, {0, 3, 200, 3}, 6, TRUE},
      {"no such style", 2, 0, FALSE, {}, 0, FALSE},
      {"no such style either", 7, 0, FALSE, {}, 0, FALSE},
  };
  CWidget *root = new CWidget(nullptr);
  for (const Case &c : cases) {
    const BOOLEAN vertical = c.orientation != 0;
    CSeparatorLine *line = NewLine(root, c.style, c.orientation, vertical ? 6 : 200, vertical ? 200 : 6, 0xFF336699);
    GfxRecordingCanvas canvas;
    line->OnPaint(&canvas);
    // The count has to be settled before the record is read: a style that draws nothing leaves the
    // canvas empty, so there is no record 0 to look at.
    ASSERT_EQ(canvas.Count(), c.drawn ? 1u : 0u) << c.name;
    if (!c.drawn) continue;
    const GfxRecord &r = canvas.At(0);
    EXPECT_EQ(r.Kind, GfxRecordLine) << c.name;
    EXPECT_EQ(r.Rect.Left, c.ends.Left) << c.name;
    EXPECT_EQ(r.Rect.Top, c.ends.Top) << c.name;
    EXPECT_EQ(r.Rect.Right, c.ends.Right) << c.name;
    EXPECT_EQ(r.Rect.Bottom, c.ends.Bottom) << c.name;
    EXPECT_EQ(r.StrokeWidth, c.stroke) << c.name;
    EXPECT_EQ(r.Style, GfxStyleStroke) << c.name;
    EXPECT_EQ(r.Color, 0xFF336699u) << c.name;
    EXPECT_EQ(r.HasShader, c.shader) << c.name;
  }
  root->Release();
}

// The pixels a line paints on a canvas of its widget's size (at least 1 x 1).
struct Painted {
  // The canvas paints straight into the zeroed pixel vector, row by row with w * 4 bytes to a row,
  // so a pixel the line did not touch stays 0.
  Painted(CSeparatorLine *line, INT32 w, INT32 h) : width(w), pixels(size_t(w) * h, 0) {
    GfxBitmap *bitmap = new GfxBitmap();
    EXPECT_TRUE(bitmap->Bind(pixels.data(), w, h, (UINT32)w * 4));
    GfxCanvas *canvas = new GfxCanvas();
    EXPECT_TRUE(canvas->Bind(bitmap));
    line->OnPaint(canvas);
    // The canvas goes before the reference to the bitmap it is bound to. The pixels themselves
    // belong to this struct and can still be read afterwards.
    delete canvas;
    bitmap->Unref();
  }
  // Alpha is the top byte of a pixel. In a 200 x 2 picture, Alpha(198, 1) reads element 1 * 200 +
  // 198 = 398 of 400. There is no range check, so x and y must lie inside the picture.
  UINT32 Alpha(INT32 x, INT32 y) const { return pixels[size_t(y) * width + x] >> 24; }
  INT32 width;
  std::vector<uint32_t> pixels;
};

TEST_F(FrameworkTest, FadingSeparatorLinesAreBrightestWhereTheirGradientStarts) {
  struct Case {
    INT32 style;
    // Which of left end, middle and right end is brightest, and which faintest.
    INT32 brightest, faintest;
  };
  // The numbers index the three samples: 0 is the left end, 1 the middle, 2 the right end. So {4,
  // 2, 0} says that style 4 is brightest at the right and fades out to the left.
  const Case cases[] = {{4, 2, 0}, {5, 0, 2}, {6, 1, 0}};
  CWidget *root = new CWidget(nullptr);
  for (const Case &c : cases) {
    // Opaque white, so that the alpha read back comes from the gradient alone.
    CSeparatorLine *line = NewLine(root, c.style, 0, 200, 2, 0xFFFFFFFF);
    const Painted painted(line, 200, 2);
    // The end samples lie a little inside the line, at x 1 and 198 of 200, where the gradient need
    // not have reached its limits. That is why the checks below use 200 and 20 and not 255 and 0.
    const UINT32 alpha[3] = {painted.Alpha(1, 1), painted.Alpha(100, 1), painted.Alpha(198, 1)};
    for (INT32 i = 0; i < 3; ++i) {
      if (i != c.brightest) {
        EXPECT_GT(alpha[c.brightest], alpha[i]) << c.style << " at " << i;
      }
    }
    EXPECT_GT(alpha[c.brightest], 200u) << c.style;
    EXPECT_LT(alpha[c.faintest], 20u) << c.style;
    // The table has room for one faintest sample, and for style 6 it names the left end, so the
    // right end is checked here.
    if (c.style == 6) {
      EXPECT_LT(alpha[2], 20u);  // both ends fade
    }
  }
  root->Release();
}

// A line without width still records its one draw call, but with equal ends and no shader, and
// that call must leave no pixel behind.
TEST_F(FrameworkTest, AZeroWidthFadingLineDrawsNothingVisible) {
  CWidget *root = new CWidget(nullptr);
  for (INT32 style : {4, 5, 6}) {
    CSeparatorLine *line = NewLine(root, style, 0, 0, 2, 0xFFFFFFFF);
    GfxRecordingCanvas record;
    line->OnPaint(&record);
    ASSERT_EQ(record.Count(), 1u) << style;
    EXPECT_FALSE(record.At(0).HasShader) << style;  // no gradient of radius 0
    EXPECT_EQ(record.At(0).Rect.Left, record.At(0).Rect.Right) << style;
    // The canvas is wider than the line: with a width of 0 there would be no pixels and the loop
    // below would check nothing.
    const Painted painted(line, 4, 2);
    for (uint32_t pixel : painted.pixels) EXPECT_EQ(pixel, 0u) << style;
  }
  root->Release();
}

// ---- separator control -------------------------------------------------------------

TEST_F(SeparatorLinkTest, SeparatorKeepsATwoPixelLineAcrossTheMiddle) {
  CWidget *desktop = Scene();
  struct Case {
    const char *name;
    BOOLEAN height_first;  // sized before it is placed, or after
    UINT32 colour;         // property 305
    // Colour 0 is not taken as transparent black: the line is then opaque white. Any other colour
    // is expected unchanged.
    UINT32 line_colour;
  };
  const Case cases[] = {
      {"placed, then sized; colour 0", FALSE, 0, 0xFFFFFFFF},
      {"sized, then placed; a colour", TRUE, 0xFF00FF00, 0xFF00FF00},
  };
  for (const Case &c : cases) {
    CSeparatorControl *separator = new CSeparatorControl(desktop);
    separator->Release();
    Props props;
    // Both branches give the same four values, with size and position in opposite order. The line
    // must end up in the same place either way, so its layout cannot rely on which of them arrives
    // first.
    if (c.height_first) {
      props.Set(303, 300).Set(304, 20).Set(301, 10).Set(302, 50);
    } else {
      props.Set(301, 10).Set(302, 50).Set(303, 300).Set(304, 20);
    }
    props.Set(305, c.colour);
    separator->ApplyProperties(props.Head());
    CWidget *line = separator->GetInnerWidget();
    ASSERT_NE(line, nullptr) << c.name;
    EXPECT_EQ(line, separator->Line->GetWidget()) << c.name;
    EXPECT_EQ(line->GetParent(), separator->Content) << c.name;
    EXPECT_EQ(line->GetX(), 0) << c.name;
    // Half of the separator's height, 20 / 2 = 10. With its height of 2 the line covers the
    // separator's pixel rows 10 and 11.
    EXPECT_EQ(line->GetY(), 10) << c.name;
    EXPECT_EQ(line->GetWidth(), 300) << c.name;
    EXPECT_EQ(line->GetHeight(), 2) << c.name;
    EXPECT_EQ(line->GetForegroundColor(), c.line_colour) << c.name;
    EXPECT_EQ(separator->Line->Style, SEPARATOR_LINE_SOLID) << c.name;
    // What it paints fills the line's widget: a 2-pixel stroke through y 1.
    GfxRecordingCanvas canvas;
    separator->Line->OnPaint(&canvas);
    ASSERT_EQ(canvas.Count(), 1u) << c.name;
    EXPECT_EQ(canvas.At(0).Rect.Top, 1.0f) << c.name;
    EXPECT_EQ(canvas.At(0).StrokeWidth, 2.0f) << c.name;
    // The desktop is shared by the cases, so each separator is taken off before the next one is
    // made.
    desktop->RemoveChild(separator->GetWidget());
  }
}

TEST_F(SeparatorLinkTest, AHiddenSeparatorIsInvisible) {
  CWidget *desktop = Scene();
  CSeparatorControl *separator = new CSeparatorControl(desktop);
  separator->Release();
  separator->SetControlState(CONTROL_HIDDEN);
  EXPECT_FALSE(separator->GetWidget()->IsVisible());
  // Disabled still shows: going from hidden to disabled has to make the widget visible again.
  separator->SetControlState(CONTROL_DISABLED);
  EXPECT_TRUE(separator->GetWidget()->IsVisible());
}

// ---- link row ------------------------------------------------------------------------

// A link row at (100, 100), 300 x 40, with the item callback bound.
CLinkRowControl *NewRow(CWidget *parent, Props *props) {
  CLinkRowControl *row = new CLinkRowControl(parent);
  row->Release();
  // Placed and bound before the properties are applied, so they meet a row that already has its
  // 300 x 40 size. With null props the row keeps what its constructor set.
  ctltest::ControlTest::Place(row, 100, 100, 300, 40);
  ctltest::ControlTest::Bind(row);
  if (props != nullptr) row->ApplyProperties(props->Head());
  return row;
}

TEST_F(SeparatorLinkTest, LinkRowItemEventsByInput) {
  CWidget *desktop = Scene();
  // A parent that logs the keys it gets, to see what the row passes on.
  CWidget *parent = Probe(desktop, "parent", 0, 0, 1024, 768, FALSE);
  // The row is a child of the logging parent, so a key it does not handle turns up in the parent's
  // log.
  CLinkRowControl *row = NewRow(parent, nullptr);
  // The key cases need the row focused, as PressKey names no target.
  Focus(row);
  struct Case {
    const char *name;
    std::function<void()> input;
    Events events;
    size_t keys_passed_on;
  };
  // Place and button decide together: the left button reports only in the strip, the third button
  // only outside it. Delete gives the same entry as a click in the strip, F4 and Activate the same
  // as the third button. Enter reports nothing and yet is not passed on, unlike the letter.
  const Case cases[] = {
      {"click in the right-hand strip", [&] { ClickAt(100 + 300 - 10, 120); }, {"9:0"}, 0},
      {"click at the strip's last pixel", [&] { ClickAt(100 + 299, 120); }, {"9:0"}, 0},
      {"click just left of the strip", [&] { ClickAt(100 + 300 - 23, 120); }, {}, 0},
      {"click elsewhere", [&] { ClickAt(150, 120); }, {}, 0},
      {"third button elsewhere", [&] { ClickAt(150, 120, host::BoardPointer::kThird); }, {"9:3"}, 0},
      {"third button in the strip", [&] { ClickAt(390, 120, host::BoardPointer::kThird); }, {}, 0},
      {"Enter", [&] { PressKey(0, u'\r'); }, {}, 0},
      {"F4", [&] { PressKey(SCAN_F4, 0); }, {"9:3"}, 0},
      {"Delete", [&] { PressKey(SCAN_DELETE, 0); }, {"9:0"}, 0},
      {"a letter", [&] { PressKey(0, u'q'); }, {}, 1},
      {"Activate", [&] { row->Activate(); }, {"9:3"}, 0},
  };
  for (const Case &c : cases) {
    // Both logs are emptied for each case, so entries left by setting the focus or by an earlier
    // input are not counted.
    ItemLog().clear();
    log_.clear();
    c.input();
    EXPECT_EQ(ItemLog(), c.events) << c.name;
    size_t keys = 0;
    // rfind with position 0 matches only at the start of the entry, so this adds 1 for each key
    // the parent received.
    for (const std::string &e : log_) keys += e.rfind("key parent", 0) == 0;
    EXPECT_EQ(keys, c.keys_passed_on) << c.name;
  }

  // Disabled or not interactive: nothing is reported.
  row->SetControlState(CONTROL_DISABLED);
  ItemLog().clear();
  ClickAt(390, 120);
  ClickAt(150, 120, host::BoardPointer::kThird);
  EXPECT_TRUE(ItemLog().empty());
  // Back to normal first, so that in the next checks only the missing interactivity can hold the
  // events back.
  row->SetControlState(CONTROL_NORMAL);
  row->SetControlInteractive(FALSE);
  row->Activate();
  PressKey(SCAN_F4, 0);
  EXPECT_TRUE(ItemLog().empty());
}

TEST_F(SeparatorLinkTest, LinkRowIndicatorFollowsThePointer) {
  CWidget *desktop = Scene();
  Props props;
  // Two different ids, so the ImageWidth checks below can tell the plain image (30) from the one
  // shown under the pointer (31).
  props.Set(604, 30).Set(605, 31);
  CLinkRowControl *row = NewRow(desktop, &props);
  EXPECT_TRUE(row->IndicatorOn);
  EXPECT_EQ(row->Indicator->GetWidth(), 10);
  EXPECT_EQ(row->Indicator->GetHeight(), 10);
  row->SetValueStyle(BOUND_TEXT);
  row->SetBoundData(PoolText(u"Save profile"), 0);
  // The 10 x 10 indicator stands 5 from the right edge, at x 285, and is centred in the height of
  // 40, at y 15.
  EXPECT_EQ(row->Indicator->GetX(), 300 - 10 - 5);
  EXPECT_EQ(row->Indicator->GetY(), 20 - 5);

  MoveTo(150, 120);  // over the row
  EXPECT_EQ(row->Hover, 1);
  EXPECT_TRUE(row->Indicator->GetImageShown());
  EXPECT_EQ(row->Indicator->ImageWidth, 30);
  MoveTo(100 + 290, 100 + 20);  // inside the zone: 285 < x <= 295, 15 < y <= 30
  EXPECT_EQ(row->OverIndicator, 1);
  EXPECT_EQ(row->Indicator->ImageWidth, 31);
  // Offset 280 is left of the indicator's 285 but still on the row, so the plain image comes back
  // and the indicator stays shown.
  MoveTo(100 + 280, 120);
  EXPECT_EQ(row->OverIndicator, 0);
  EXPECT_EQ(row->Indicator->ImageWidth, 30);
  MoveTo(10, 10);  // off the row
  EXPECT_EQ(row->Hover, 0);
  EXPECT_FALSE(row->Indicator->GetImageShown());

  // With one id only there is no indicator.
  Props one;
  one.Set(604, 30);
  CLinkRowControl *plain = NewRow(desktop, &one);
  // Moved below the other row, which covers y 100 to 140, so the pointer at y 320 is over this one
  // alone.
  plain->GetWidget()->SetY(300);
  MoveTo(150, 320);
  EXPECT_EQ(plain->Hover, 1);
  EXPECT_FALSE(plain->Indicator->GetImageShown());
}

TEST_F(SeparatorLinkTest, LinkRowLooksByState) {
  CWidget *desktop = Scene();
  Props props;
  // Most colours repeat the digits of their property, as 337 does in 0xFF000337 and 315 in
  // 0xFF000015, so a failed comparison shows which property was used instead.
  props.Set(305, 0xFF000005).Set(314, 0xFF000014).Set(315, 0xFF000015).Set(316, 0xFF000016).Set(317, 0xFF000017);
  props.Set(306, 0xFF000306).Set(336, 0xFF102030).Set(337, 0xFF000337).Set(338, 0xFF000338).Set(339, 0xFF000339);
  props.Set(397, 0xFF000397).Byte(352, LINK_MODE_ICON_LEFT);
  props.Set(382, 20).Set(383, 21).Set(384, 22).Set(386, 24);
  CLinkRowControl *row = NewRow(desktop, &props);
  // NewRow has already applied the properties once. They are applied again after this change so
  // that the row records the new colour as the one to return to in the normal look.
  row->TitleWidget()->SetBackgroundColor(0xFF0000BB);  // the title's own background
  row->ApplyProperties(props.Head());
  EXPECT_EQ(row->NormalTitleBackground, 0xFF0000BBu);
  struct Case {
    const char *name;
    INT32 state, hover;
    UINT8 focused, highlighted;
    UINT32 background, text, title_background;
    INT32 icon;
    UINT8 alpha;
  };
  // The order matters: the disabled case expects the title background that the case before it
  // left, 0xFF000397. It also has hover and focus set, which shows that disabled wins over both.
  // Highlighted without focus takes the focused colour 0xFF102030 with its alpha lowered to 0x14
  // and the row area at alpha 100; with focus both are at full strength.
  const Case cases[] = {
      {"highlighted only", CONTROL_NORMAL, 0, 0, 1, 0x14102030, 0xFF000014, 0xFF000397, 21, 100},
      {"focused", CONTROL_NORMAL, 0, 1, 1, 0xFF102030, 0xFF000014, 0xFF000397, 21, 255},
      {"hovered", CONTROL_NORMAL, 1, 0, 0, 0xFF000337, 0xFF000016, 0xFF0000BB, 22, 255},
      {"hovered and focused", CONTROL_NORMAL, 1, 1, 0, 0xFF000338, 0xFF000017, 0xFF000397, 22, 255},
      {"disabled", CONTROL_DISABLED, 1, 1, 0, 0xFF000339, 0xFF000015, 0xFF000397, 24, 255},  // title background kept
      {"normal", CONTROL_NORMAL, 0, 0, 0, 0xFF000306, 0xFF000005, 0xFF0000BB, 20, 255},
  };
  for (const Case &c : cases) {
    // The fields are written directly, without pointer or focus input, and UpdateStateColours
    // works out the whole look from them.
    row->State = c.state;
    row->Hover = c.hover;
    row->Focused = c.focused;
    row->Highlighted = c.highlighted;
    row->UpdateStateColours();
    EXPECT_EQ(row->GetWidget()->GetBackgroundColor(), c.background) << c.name;
    EXPECT_EQ(row->TitleWidget()->GetForegroundColor(), c.text) << c.name;
    EXPECT_EQ(row->TitleWidget()->GetBackgroundColor(), c.title_background) << c.name;
    EXPECT_EQ(row->Icon->ImageWidth, c.icon) << c.name;
    EXPECT_EQ(row->RowArea->GetAlpha(), c.alpha) << c.name;
  }

  // Row images replace the background colours; the normal one is shown.
  Props images;
  // One image for each look: 372 normal, 373 focused, 375 hovered, 376 hovered and focused. The
  // ids differ, so the image's width tells which one was chosen.
  images.Set(372, 10).Set(373, 11).Set(375, 13).Set(376, 14);
  row->ApplyProperties(images.Head());
  const struct {
    INT32 hover;
    UINT8 focused;
    INT32 image;
  } shown[] = {{0, 1, 11}, {1, 0, 13}, {1, 1, 14}, {0, 0, 10}};
  for (const auto &s : shown) {
    row->State = CONTROL_NORMAL;
    row->Hover = s.hover;
    row->Focused = s.focused;
    row->Highlighted = 0;
    row->UpdateStateColours();
    EXPECT_TRUE(row->RowArea->GetImageShown()) << s.image;
    EXPECT_EQ(row->RowArea->ImageWidth, s.image);
  }
}

TEST_F(SeparatorLinkTest, LinkRowLaysOutItsIconBesideItsTitle) {
  CWidget *desktop = Scene();
  struct Case {
    const char *name;
    UINT32 mode;
    BOOLEAN icon;
    UINT8 fits;
  };
  const Case cases[] = {
      {"icon left", LINK_MODE_ICON_LEFT, TRUE, 1},    {"icon right", LINK_MODE_ICON_RIGHT, TRUE, 1},
      {"no icon ids", LINK_MODE_ICON_LEFT, FALSE, 1}, {"text only", LINK_MODE_TEXT, FALSE, 1},
      {"not fitting", LINK_MODE_ICON_LEFT, TRUE, 0},
  };
  for (const Case &c : cases) {
    Props props;
    props.Byte(352, (UINT8)c.mode).Byte(349, c.fits).Set(350, 24);
    if (c.icon) props.Set(383, 21);
    CLinkRowControl *row = NewRow(desktop, &props);
    row->SetValueStyle(BOUND_TEXT);
    row->SetBoundData(PoolText(u"Advanced mode"), 0);
    CWidget *title = row->TitleWidget();
    // Without property 349 the bound text is not put into the title and the row keeps its placed
    // width of 300. There is no layout to measure then.
    if (!c.fits) {
      EXPECT_EQ(row->Title->Text, nullptr) << c.name;  // the text is not set
      EXPECT_EQ(row->GetWidget()->GetWidth(), 300) << c.name;
      desktop->RemoveChild(row->GetWidget());
      continue;
    }
    ASSERT_NE(row->Title->Text, nullptr) << c.name;
    // The title's width depends on the font, so the expected places are built from the measured
    // value. It has to be above 0, or the sums would also hold for an empty title.
    const INT32 tw = title->GetWidth();
    EXPECT_GT(tw, 0) << c.name;
    if (!c.icon) {
      EXPECT_EQ(row->GetWidget()->GetWidth(), tw) << c.name;
    } else {
      // With the icon on the left: 2 before it, 24 for the icon, 3 between, then the text from 29
      // and 4 after it, tw + 33 in all. On the right the text starts at 2 and the icon at tw + 2 +
      // 3, with the same total.
      EXPECT_EQ(row->GetWidget()->GetWidth(), tw + 24 + 9) << c.name;
      EXPECT_EQ(row->RowArea->GetWidth(), tw) << c.name;
      if (c.mode == LINK_MODE_ICON_LEFT) {
        EXPECT_EQ(row->Icon->GetX(), 2) << c.name;
        EXPECT_EQ(row->RowArea->GetX(), 29) << c.name;
      } else {
        EXPECT_EQ(row->RowArea->GetX(), 2) << c.name;
        EXPECT_EQ(row->Icon->GetX(), tw + 5) << c.name;
      }
      // Centred in the row: half of 40 less half of the icon's 24 gives 8.
      EXPECT_EQ(row->Icon->GetY(), 20 - 12) << c.name;
    }
    desktop->RemoveChild(row->GetWidget());
  }
}

TEST_F(SeparatorLinkTest, AHiddenLinkRowIgnoresThePointer) {
  CWidget *desktop = Scene();
  CLinkRowControl *row = NewRow(desktop, nullptr);
  row->SetControlState(CONTROL_HIDDEN);
  EXPECT_FALSE(row->GetWidget()->IsVisible());
  // The handlers are called directly, so it is the row itself that must refuse and not the
  // dispatcher that skips a hidden widget. The click at x 290 lies in the strip, where a visible
  // row would report it.
  row->OnPointerEnter(10, 10, 0, row->GetWidget());
  row->OnClick(290, 10, 0, row->GetWidget());
  EXPECT_EQ(row->Hover, 0);
  EXPECT_TRUE(ItemLog().empty());
}

}  // namespace
