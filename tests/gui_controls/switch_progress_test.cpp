// The switch and the progress bar: the switch's texts, pictures and text
// colours by value and state, its halves, keys and pointer events; the
// progress bar's width from value and total at the edges of the range.
#include <functional>
#include <string>
#include <vector>

#include "gui/framework/bound_value.h"
#include "gui/framework/controls/progress_bar_control.h"
#include "gui/framework/controls/switch_control.h"
#include "picture_fixture.h"

namespace {

using pictest::Bind;
using pictest::ItemEvent;
using pictest::kCookie;
using pictest::Place;
using pictest::PropertyList;
using pictest::RecordedEvents;

class SwitchProgressTest : public pictest::PictureTest {
 protected:
  void SetUp() override { AttachKeyboard(false); }
};

std::u16string TextOf(CLabel *label) { return label->Text != nullptr ? std::u16string(label->Text, label->TextLength) : u""; }

UINT8 *Byte(UINT8 v) {
  UINT8 *b = static_cast<UINT8 *>(HeapAllocZero(1));
  *b = v;
  return b;
}

UINT32 *Cell(UINT32 v) {
  UINT32 *c = static_cast<UINT32 *>(HeapAllocZero(sizeof(UINT32)));
  *c = v;
  return c;
}

// A switch at (100, 100), 120 x 40, with the given properties and value.
CSwitchControl *MakeSwitch(CWidget *parent, PropertyList &props, UINT8 value) {
  CSwitchControl *s = new CSwitchControl(parent);
  s->Release();
  Bind(s);
  s->ApplyProperties(props.List());
  Place(s, 100, 100, 120, 40);
  s->SetValueStyle(BOUND_BOOLEAN);
  s->SetBoundData(Byte(value), 1);
  s->SetControlState(CONTROL_NORMAL);
  return s;
}

TEST_F(SwitchProgressTest, SwitchTextsFollowTheTextStyle) {
  CWidget *desktop = BuildScene();
  struct Case {
    bool set;
    UINT8 style;
    bool shown;
    std::u16string left, right;
  };
  const Case cases[] = {
      {false, 0, true, u"On", u"Off"},
      {true, 1, true, u"On", u"Off"},
      {true, 2, true, u"PWM", u"DC"},
      {true, 7, true, u"PWM", u"DC"},
      {true, 0, false, u"", u""},
  };
  for (const Case &k : cases) {
    PropertyList props;
    if (k.set) props.U8(398, k.style);
    CSwitchControl *s = MakeSwitch(desktop, props, 1);
    EXPECT_EQ(s->LeftLabel->GetWidget()->IsVisible(), k.shown) << (int)k.style;
    EXPECT_EQ(s->RightLabel->GetWidget()->IsVisible(), k.shown) << (int)k.style;
    EXPECT_EQ(TextOf(s->LeftLabel), k.left) << (int)k.style;
    EXPECT_EQ(TextOf(s->RightLabel), k.right) << (int)k.style;
    desktop->RemoveChild(s->GetWidget());
  }
  // Texts made only by the bound data are the upper-case pair.
  CSwitchControl *s = new CSwitchControl(desktop);
  s->Release();
  s->SetBoundData(Byte(0), 1);
  EXPECT_EQ(TextOf(s->LeftLabel), u"ON");
  EXPECT_EQ(TextOf(s->RightLabel), u"OFF");
  EXPECT_EQ(s->Value, 0);
  EXPECT_EQ(s->LeftLabel->FontSize, 14);
}

TEST_F(SwitchProgressTest, SwitchLaysItsTextsOverTheHalves) {
  CWidget *desktop = BuildScene();
  PropertyList props;
  CSwitchControl *s = MakeSwitch(desktop, props, 1);
  EXPECT_EQ(s->GetInnerWidget(), s->SwitchWidget);
  EXPECT_EQ(s->SwitchWidget->GetX(), 0);
  EXPECT_EQ(s->SwitchWidget->GetWidth(), 120);
  EXPECT_EQ(s->SwitchWidget->GetHeight(), 40);
  CWidget *left = s->LeftLabel->GetWidget(), *right = s->RightLabel->GetWidget();
  EXPECT_EQ(left->GetParent(), s->SwitchWidget);
  EXPECT_EQ(left->GetWidth(), 60);
  EXPECT_EQ(left->GetX(), 120 / 4 - 60 / 2);
  EXPECT_EQ(right->GetX(), 3 * 120 / 4 - 60 / 2);
  EXPECT_EQ(left->GetY(), 40 / 2 - left->GetHeight() / 2);
  EXPECT_GT(left->GetHeight(), 0);
  // The normal text colour by default; a state without a text colour of its
  // own (0) keeps the colour the texts have.
  EXPECT_EQ(left->GetForegroundColor(), 0xFF404040u);
  pictest::SetLook(s, CONTROL_NORMAL, 0, 1, 0);
  EXPECT_EQ(left->GetForegroundColor(), 0xFF404040u);
  EXPECT_EQ(right->GetForegroundColor(), 0xFF404040u);
  // However narrow the view, no size goes below 0.
  for (INT32 width : {1, 0, -3}) {
    s->GetWidget()->SetWidth(width);
    for (CWidget *w : {s->Content, s->SwitchWidget, left, right}) EXPECT_GE(w->GetWidth(), 0) << width;
  }
}

// Pictures by slot: slot n is image 40 + n.
PropertyList AllSlots() {
  const UINT32 ids[10] = {549, 557, 550, 558, 551, 552, 555, 556, 553, 554};
  PropertyList props;
  for (UINT16 slot = 0; slot < 10; ++slot) props.U16(ids[slot], (UINT16)(40 + slot));
  props.U32(305, 0xFF000305).U32(314, 0xFF000314).U32(315, 0xFF000315).U32(316, 0xFF000316).U32(317, 0xFF000317);
  return props;
}

TEST_F(SwitchProgressTest, SwitchPictureAndTextColourFollowValueAndState) {
  AddPictures({40, 41, 42, 43, 44, 45, 46, 47, 48, 49});
  CWidget *desktop = BuildScene();
  PropertyList props = AllSlots();
  CSwitchControl *s = MakeSwitch(desktop, props, 1);
  EXPECT_EQ(s->HasDisabledImage, 1);
  EXPECT_EQ(s->HasHoverImage, 1);
  struct Case {
    UINT8 value;
    INT32 state;
    UINT8 selected, focused;
    INT32 hover;
    UINT32 image, colour;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 0, 40, 0xFF000305}, {0, 0, 0, 0, 0, 42, 0xFF000305},  // normal
      {1, 0, 0, 1, 0, 41, 0xFF000314}, {0, 0, 0, 1, 0, 43, 0xFF000314},  // focused
      {1, 0, 0, 0, 1, 46, 0xFF000316}, {0, 0, 0, 0, 1, 47, 0xFF000316},  // hovered
      {1, 0, 0, 1, 1, 48, 0xFF000317}, {0, 0, 0, 1, 1, 49, 0xFF000317},  // hovered and focused
      {1, 1, 0, 1, 1, 44, 0xFF000315}, {0, 1, 0, 0, 0, 45, 0xFF000315},  // disabled
      {1, 0, 1, 0, 0, 44, 0xFF000315}, {0, 0, 1, 1, 1, 45, 0xFF000315},  // pressed
  };
  for (const Case &k : cases) {
    s->Value = k.value;
    pictest::SetLook(s, k.state, k.selected, k.focused, k.hover);
    const std::string what = std::to_string(k.value) + std::to_string(k.state) + std::to_string(k.selected) +
                             std::to_string(k.focused) + std::to_string(k.hover);
    EXPECT_EQ(PaintedId(s->SwitchWidget), k.image) << what;
    EXPECT_EQ(s->LeftLabel->GetWidget()->GetForegroundColor(), k.colour) << what;
    EXPECT_EQ(s->RightLabel->GetWidget()->GetForegroundColor(), k.colour) << what;
  }
}

TEST_F(SwitchProgressTest, SwitchWithOnlyTheNormalPicturesKeepsThemOnHoverAndPress) {
  AddPictures({40, 42});
  AddNamedPictures({80, 82});
  CWidget *desktop = BuildScene();
  struct Case {
    bool names;
    UINT8 value;
    UINT8 selected;
    INT32 hover;
    UINT32 image;
  };
  // Hover and press without their pictures leave the picture as it was
  // (slot 0 for on, slot 2 for off); names come before ids.
  const Case cases[] = {
      {false, 1, 0, 0, 40}, {false, 0, 0, 0, 42}, {false, 1, 0, 1, 40}, {false, 0, 1, 0, 42},
      {true, 1, 0, 0, 80},  {true, 0, 0, 0, 82},  {true, 0, 1, 1, 82},
  };
  for (const Case &k : cases) {
    PropertyList props;
    props.U16(549, 40).U16(550, 42);
    if (k.names) props.Guid(501, NameGuid(80)).Guid(502, NameGuid(82));
    CSwitchControl *s = MakeSwitch(desktop, props, k.value);
    EXPECT_EQ(s->HasDisabledImage, 0);
    EXPECT_EQ(s->HasHoverImage, 0);
    s->Selected = k.selected;
    s->Hover = k.hover;
    s->UpdateStateColours();
    EXPECT_EQ(PaintedId(s->SwitchWidget), k.image) << k.names << (int)k.value << (int)k.selected << k.hover;
    desktop->RemoveChild(s->GetWidget());
  }
}

TEST_F(SwitchProgressTest, SwitchAsksForTheOtherValueAndWaitsForTheOwner) {
  AddPictures({40, 41, 42, 43});
  CWidget *desktop = BuildScene();
  PropertyList props;
  props.U16(549, 40).U16(557, 41).U16(550, 42).U16(558, 43);
  CSwitchControl *s = MakeSwitch(desktop, props, 1);
  const ItemEvent enter = {kCookie, 28, true, 0}, leave = {kCookie, 29, true, 1};
  const ItemEvent to_off = {kCookie, 9, true, 0}, to_on = {kCookie, 9, true, 1};
  struct Case {
    const char *what;
    std::function<void()> input;
    std::vector<ItemEvent> events;
    UINT32 image;
  };
  // The view spans x 100-219: its left half ends at 160.
  std::vector<Case> cases = {
      {"on: click on the left half", [&] { ClickAt(110, 120); }, {enter}, 40},
      {"on: click on the right half", [&] { ClickAt(200, 120); }, {to_off}, 40},  // unchanged until the owner answers
      {"the owner sends off", [&] { s->SetBoundData(Byte(0), 1); s->SetControlState(CONTROL_NORMAL); }, {}, 42},
      {"off: click on the right half", [&] { ClickAt(210, 120); }, {}, 42},
      {"off: click on the left half", [&] { ClickAt(105, 120); }, {to_on}, 42},
      {"leaving", [&] { PointerTo(10, 10); }, {leave}, 42},
      {"Enter", [&] { Focus(s); Key(0, CHAR_CARRIAGE_RETURN); }, {to_on}, 43},
      {"Right goes to the parent", [&] { Key(SCAN_RIGHT, 0); }, {}, 43},
      {"disabled: no pictures of its own", [&] { s->SetControlState(CONTROL_DISABLED); ClickAt(105, 120); }, {}, 42},
      {"not interactive", [&] { s->SetControlState(CONTROL_NORMAL); s->SetControlInteractive(FALSE); s->OnKey(KEY_ACTION_ENTER); }, {}, 43},
  };
  for (Case &k : cases) {
    RecordedEvents().clear();
    k.input();
    EXPECT_EQ(RecordedEvents(), k.events) << k.what;
    EXPECT_EQ(PaintedId(s->SwitchWidget), k.image) << k.what;
  }
  // Without a valid cookie the pointer events stay quiet; the value still goes out.
  s->SetControlInteractive(TRUE);
  s->SetActionCookie(NO_ITEM_COOKIE);
  RecordedEvents().clear();
  ClickAt(105, 120);
  PointerTo(10, 10);
  EXPECT_EQ(RecordedEvents(), (std::vector<ItemEvent>{{NO_ITEM_COOKIE, 9, true, 1}}));
  // Hidden: the picture goes with the view.
  s->SetControlState(CONTROL_HIDDEN);
  EXPECT_FALSE(s->SwitchWidget->IsVisible());
}

CProgressBarControl *MakeBar(CWidget *parent, INT32 width, LayoutPropertyNode *props = nullptr) {
  CProgressBarControl *p = new CProgressBarControl(parent);
  p->Release();
  p->ApplyProperties(props);
  Place(p, 0, 0, width, 30);
  return p;
}

TEST_F(SwitchProgressTest, ProgressBarWidthIsTheValuesShareOfTheTrack) {
  CWidget *desktop = BuildScene();
  struct Case {
    INT32 width;
    UINT32 value, total;
    INT32 bar;
  };
  const Case cases[] = {
      {402, 42, 0, 168},           // a total of 0 counts as 100
      {402, 50, 200, 100},
      {402, 0, 10, 0},
      {402, 10, 10, 400},
      {402, 250, 100, 400},        // past the total: the whole track, no further
      {402, 0xFFFFFFFFu, 1, 400},  // value x 100 does not wrap in 32 bits
      {402, 0x02000000u, 0x04000000u, 200},
      {402, 0xFFFFFFFFu, 0xFFFFFFFFu, 400},
      {1, 50, 100, 0},             // too narrow for a track
      {0, 50, 100, 0},
      {2, 100, 100, 0},
  };
  for (const Case &k : cases) {
    CProgressBarControl *p = MakeBar(desktop, k.width);
    p->SetBoundData(Cell(k.value), k.total);
    EXPECT_EQ(p->Bar->GetWidth(), k.bar) << k.width << " " << k.value << "/" << k.total;
    EXPECT_TRUE(p->Bar->IsVisible());
    desktop->RemoveChild(p->GetWidget());
  }
  const struct {
    UINT32 value, total, percent;
  } percents[] = {{0, 0, 0}, {100, 0, 100}, {101, 0, 100}, {1, 3, 33}, {2, 3, 66}, {0xFFFFFFFFu, 0x80000000u, 100}};
  for (const auto &p : percents) EXPECT_EQ(CProgressBarControl::Percent(p.value, p.total), p.percent) << p.value << "/" << p.total;
}

TEST_F(SwitchProgressTest, ProgressBarTrackSizeAndColours) {
  CWidget *desktop = BuildScene();
  PropertyList props;
  props.U32(306, 0xFF00AA00).U32(339, 0xFF777777);
  CProgressBarControl *p = MakeBar(desktop, 400, props.List());
  EXPECT_EQ(p->GetWidget()->GetBackgroundColor(), 0xFF00AA00u);  // 306 is the view's own background too
  EXPECT_EQ(p->Bar->GetX(), 1);
  EXPECT_EQ(p->Bar->GetY(), 1);
  EXPECT_EQ(p->Bar->GetWidth(), 399);
  EXPECT_EQ(p->Bar->GetHeight(), 28);
  EXPECT_EQ(p->Bar->GetBackgroundColor(), 0xFF00AA00u);  // until the first value
  p->SetBoundData(Cell(10), 100);
  EXPECT_EQ(p->Bar->GetBackgroundColor(), PROGRESS_BAR_COLOUR);
  p->SetControlState(CONTROL_DISABLED);
  EXPECT_EQ(p->Bar->GetBackgroundColor(), 0xFF777777u);
  p->SetControlState(CONTROL_HIDDEN);
  EXPECT_FALSE(p->GetWidget()->IsVisible());
  // Without properties the track is white; tiny views give no negative sizes.
  CProgressBarControl *q = MakeBar(desktop, 1);
  EXPECT_EQ(q->GetWidget()->GetBackgroundColor(), PROGRESS_TRACK_COLOUR);
  q->GetWidget()->SetHeight(1);
  EXPECT_EQ(q->Bar->GetWidth(), 0);
  EXPECT_EQ(q->Bar->GetHeight(), 0);
}

TEST_F(SwitchProgressTest, ProgressBarKeepsTheLimitsOfANumericRecord) {
  CWidget *desktop = BuildScene();
  CProgressBarControl *p = MakeBar(desktop, 100);
  BOUND_LIMITS_INT64 *limits = static_cast<BOUND_LIMITS_INT64 *>(HeapAllocZero(sizeof(BOUND_LIMITS_INT64)));
  limits->SubStyle = BOUND_DATA_INT64;
  limits->Minimum = -5;
  limits->Maximum = 0x7FFFFFFFFFFFFFFFLL;
  p->SetSubStyle(BOUND_DATA_INT64);
  p->SetBoundValue(limits);
  p->SetValueStyle(BOUND_INT64);
  EXPECT_EQ(p->ValueStyle, (INT32)BOUND_INT64);
  EXPECT_EQ(p->Minimum, -5);
  EXPECT_EQ(p->Maximum, 0x7FFFFFFFFFFFFFFFLL);
  // Another record leaves them alone.
  BOUND_TEXT_LIMITS *text = static_cast<BOUND_TEXT_LIMITS *>(HeapAllocZero(sizeof(BOUND_TEXT_LIMITS)));
  text->SubStyle = BOUND_DATA_TEXT_LIMITS;
  text->MaxLength = 9;
  p->SetSubStyle(BOUND_DATA_TEXT_LIMITS);
  HeapFree(p->BoundValue);  // FreeBoundData does not release 207 records
  p->BoundValue = nullptr;
  p->SetBoundValue(text);
  p->SetValueStyle(BOUND_TEXT);
  EXPECT_EQ(p->Minimum, -5);
}

}  // namespace

namespace {

using SwitchProgressScreenTest = pictest::PictureTest;

// On the screen: the white track, the orange bar up to the value's share,
// and a switch's picture with its two texts over the halves.
TEST_F(SwitchProgressScreenTest, ProgressBarAndSwitchOnTheScreen) {
  resources_.AddImage(FRONT_END_IMAGE_PACKAGE, 40, host::MakeBmp32(2, 2, std::vector<uint32_t>(4, 0xFF205020)));
  CWidget *desktop = BuildScene();
  desktop->SetBackgroundColor(0xFF000000);
  CProgressBarControl *p = MakeBar(desktop, 402);
  p->GetWidget()->SetY(300);
  p->SetBoundData(Cell(25), 100);
  PropertyList props;
  props.U16(549, 40).U32(305, 0xFFFFFFFF);
  MakeSwitch(desktop, props, 1);
  RunFrame();
  EXPECT_EQ(gop_.PixelAt(50, 315), 0xF08040u);   // the bar: 400 x 25% = 100 pixels from x 1
  EXPECT_EQ(gop_.PixelAt(99, 315), 0xF08040u);
  EXPECT_EQ(gop_.PixelAt(105, 315), 0xFFFFFFu);  // the track beyond it
  EXPECT_EQ(gop_.PixelAt(0, 315), 0xFFFFFFu);
  // The switch's picture fills it; white text shows on both halves.
  EXPECT_EQ(gop_.PixelAt(101, 101), 0x205020u);
  auto white_in = [&](INT32 x0, INT32 x1) {
    int n = 0;
    for (INT32 y = 100; y < 140; ++y)
      for (INT32 x = x0; x < x1; ++x)
        if (gop_.PixelAt(x, y) == 0xFFFFFFu) ++n;
    return n;
  };
  EXPECT_GT(white_in(100, 160), 0);
  EXPECT_GT(white_in(160, 220), 0);
}

}  // namespace
