// The image control, the labelled image and the image button: the pictures
// of each state, hover through the scripted pointer, keys and clicks, and
// the events the item callback receives.
#include <functional>

#include "gui/framework/controls/image_button_control.h"
#include "gui/framework/controls/image_control.h"
#include "gui/framework/controls/labelled_image_control.h"
#include "picture_fixture.h"

namespace {

using pictest::Bind;
using pictest::ItemEvent;
using pictest::kCookie;
using pictest::Place;
using pictest::PropertyList;
using pictest::RecordedEvents;

class ImageControlsTest : public pictest::PictureTest {
 protected:
  void SetUp() override { AttachKeyboard(false); }
};

// Normal image 10 (slot 0), hover image 13 (slot 3) from the front end's
// package, at (100, 100), 80 x 40.
CImageControl *MakeImage(CWidget *parent, PropertyList &props) {
  // The constructor hangs the control's widget under parent, and the creating reference is dropped
  // at once. The returned pointer is therefore borrowed: it is good only while the widget stays in
  // parent's tree.
  CImageControl *c = new CImageControl(parent);
  c->Release();
  pictest::Bind(c);
  // The properties go in first, then the size and the normal state, so a test receives a control
  // that is laid out and ready for the pointer.
  c->ApplyProperties(props.List());
  pictest::Place(c, 100, 100, 80, 40);
  c->SetControlState(CONTROL_NORMAL);
  return c;
}

// One control goes through a whole pointer path, because each step checks the change from the
// hover the step before left behind. Hover comes from the scripted pointer alone; the test never
// writes it.
TEST_F(ImageControlsTest, ImageShowsItsPictureAndTheHoverOverlayOnlyWhileThePointerIsOver) {
  AddPictures({10, 13});
  CWidget *desktop = BuildScene();
  PropertyList props;
  props.U16(372, 10).U16(375, 13);
  CImageControl *c = MakeImage(desktop, props);
  EXPECT_EQ(c->GetInnerWidget(), c->ImageWidget);
  EXPECT_EQ(c->ImageWidget->GetParent(), c->Content);
  EXPECT_EQ(c->OverlayWidget->GetPrevSibling(), c->ImageWidget);  // painted above it
  // The overlay is opaque before any hover when a hover image is given. What keeps it unseen is
  // that it has no picture yet, so the steps check the painted id and not the alpha.
  EXPECT_EQ(c->OverlayWidget->GetAlpha(), 255);

  struct Step {
    const char *what;
    INT32 x, y;
    INT32 hover;
    UINT32 image, overlay;  // painted ids, 0 for none
  };
  // Leaving ends the hover, and entering again shows the overlay again.
  const Step steps[] = {
      {"outside", 10, 10, 0, 10, 0}, {"over", 120, 110, 1, 10, 13}, {"moved over", 125, 112, 1, 10, 13},
      {"left", 10, 10, 0, 10, 0},    {"over again", 120, 110, 1, 10, 13}, {"left again", 300, 300, 0, 10, 0},
  };
  // With the image at 100..180 by 100..140, (120, 110) and (125, 112) are inside and the other
  // points outside. The normal picture 10 stays painted throughout, so hovering adds picture 13
  // and replaces nothing.
  for (const Step &s : steps) {
    PointerTo(s.x, s.y);
    EXPECT_EQ(c->Hover, s.hover) << s.what;
    EXPECT_EQ(PaintedId(c->ImageWidget), s.image) << s.what;
    EXPECT_EQ(PaintedId(c->OverlayWidget), s.overlay) << s.what;
  }
  // A disabled image ignores the pointer.
  c->SetControlState(CONTROL_DISABLED);
  // The last step left the pointer at (300, 300), so this move is a fresh entry into the image.
  // Hover staying 0 is thus due to the disabled state and not to a missing move.
  PointerTo(120, 110);
  EXPECT_EQ(c->Hover, 0);
  EXPECT_EQ(PaintedId(c->OverlayWidget), 0u);
  EXPECT_TRUE(RecordedEvents().empty());  // an image reports nothing
}

// Hover is still tracked without property 375; only the overlay's alpha of 0 hides it. Its white
// background would otherwise cover picture 10 when the pointer enters.
TEST_F(ImageControlsTest, ImageWithoutAHoverImageNeverShowsAnOverlay) {
  AddPictures({10});
  CWidget *desktop = BuildScene();
  PropertyList props;
  props.U16(372, 10).U32(306, 0xFF223344);
  CImageControl *c = MakeImage(desktop, props);
  EXPECT_EQ(c->OverlayWidget->GetAlpha(), 0);
  EXPECT_EQ(c->ImageWidget->GetBackgroundColor(), 0xFF223344u);
  PointerTo(120, 110);
  EXPECT_EQ(c->Hover, 1);
  EXPECT_EQ(c->OverlayWidget->GetBackgroundColor(), 0xFFFFFFFFu);  // at alpha 0: invisible
  EXPECT_EQ(PaintedId(c->OverlayWidget), 0u);
  EXPECT_EQ(PaintedId(c->ImageWidget), 10u);
}

TEST_F(ImageControlsTest, ImageNamesComeBeforeIdsAndTheWidgetsFollowTheViewSize) {
  AddPictures({10});
  AddNamedPictures({77});
  CWidget *desktop = BuildScene();
  PropertyList props;
  // Both an id and a name are given for the normal picture, and 77 being painted shows that the
  // name wins.
  props.U16(372, 10).Guid(313, NameGuid(77));
  CImageControl *c = MakeImage(desktop, props);
  EXPECT_EQ(PaintedId(c->ImageWidget), 77u);
  c->InsetX = 5;
  c->InsetY = 2;
  // The insets are written straight to the fields, so the placement has to come after them for the
  // widgets to take them in. Each inset counts on both sides: 60 - 2 x 5 = 50 and 30 - 2 x 2 = 26.
  Place(c, 0, 0, 60, 30);
  for (CWidget *w : {c->Content, c->ImageWidget, c->OverlayWidget}) {
    EXPECT_EQ(w->GetWidth(), 50);
    EXPECT_EQ(w->GetHeight(), 26);
  }
  c->SetControlState(CONTROL_HIDDEN);
  EXPECT_FALSE(c->GetWidget()->IsVisible());
}

TEST_F(ImageControlsTest, LabelledImageCentresItsTitleOnlyForMinusOneBoth) {
  AddPictures({10});
  CWidget *desktop = BuildScene();
  struct Case {
    bool set_x, set_y;
    INT32 x, y;
    bool centred;
  };
  // The row (-1, 5) is the telling one: a -1 on one axis alone is a real coordinate, so the title
  // sits at x = -1 and y = 5. The first row sends neither property and relies on the starting
  // values.
  const Case cases[] = {
      {false, false, 0, 0, true},  // the offsets start at -1
      {true, true, -1, -1, true},
      {true, true, -1, 5, false},
      {true, true, 12, 7, false},
  };
  for (const Case &k : cases) {
    CLabelledImageControl *c = new CLabelledImageControl(desktop);
    c->Release();
    PropertyList props;
    props.U16(372, 10);
    if (k.set_x) props.U32(403, (UINT32)k.x);
    if (k.set_y) props.U32(404, (UINT32)k.y);
    c->ApplyProperties(props.List());
    Place(c, 0, 0, 200, 100);
    CHAR16 *text = static_cast<CHAR16 *>(HeapAllocZero(16));
    text[0] = u'4';
    text[1] = u'2';
    c->SetValueStyle(105);
    // The size is in bytes: two CHAR16 characters make 4, without the terminator, and the title's
    // length comes out as 2.
    c->SetBoundData(text, 4);
    CWidget *title = c->Title->GetWidget();
    ASSERT_EQ(title->GetParent(), c->ImageWidget);
    EXPECT_EQ(c->Title->FontSize, 9);
    EXPECT_EQ(c->Title->TextLength, 2u);
    if (k.centred) {
      // Both halves are cut to whole pixels separately: (200 - 3) / 2 is 98, and a title 21 wide
      // would start at 98 - 10 = 88. Folding the two divisions into one could move the result by a
      // pixel.
      EXPECT_EQ(title->GetX(), (200 - 3) / 2 - title->GetWidth() / 2);
      EXPECT_EQ(title->GetY(), 100 / 2 - title->GetHeight() / 2);
    } else {
      EXPECT_EQ(title->GetX(), k.x);
      EXPECT_EQ(title->GetY(), k.y);
    }
    // The title's own visibility flag is checked, so hiding the control has to reach the label and
    // showing it has to bring the label back.
    c->SetControlState(CONTROL_HIDDEN);
    EXPECT_FALSE(title->IsVisible());
    c->SetControlState(CONTROL_NORMAL);
    EXPECT_TRUE(title->IsVisible());
    desktop->RemoveChild(c->GetWidget());
  }
}

TEST_F(ImageControlsTest, LabelledImageTitleTakesTheFontSizeAndColours) {
  CWidget *desktop = BuildScene();
  ScreenScaleFactors[1] = 1.5f;
  CLabelledImageControl *c = new CLabelledImageControl(desktop);
  c->Release();
  PropertyList props;
  props.U32(310, 15).U32(305, 0xFF102030).U32(306, 0xFF405060);
  c->ApplyProperties(props.List());
  // The scale is a global that later tests share, so it goes back to 1. The font size was worked
  // out while the properties were applied and stays at 22 after the reset.
  ScreenScaleFactors[1] = 1.0f;
  EXPECT_EQ(c->Title->FontSize, 22);  // trunc(15 x 1.5)
  CWidget *title = c->Title->GetWidget();
  EXPECT_EQ(title->GetForegroundColor(), 0xFF102030u);
  EXPECT_EQ(title->GetBackgroundColor(), 0xFF405060u);
  EXPECT_EQ(title->GetWidth(), 50);
  // Without data no title text.
  c->SetBoundData(nullptr, 0);
  // Null data of size 0 is valid input and leaves an empty title.
  EXPECT_EQ(c->Title->TextLength, 0u);
}

// Slot ids: 0 normal 20, 1 focused 21, 3 toggled 23, 4 toggled hover 24.
CImageButtonControl *MakeImageButton(CWidget *parent) {
  CImageButtonControl *b = new CImageButtonControl(parent);
  b->Release();
  pictest::Bind(b);
  PropertyList props;
  props.U16(372, 20).U16(373, 21).U16(375, 23).U16(376, 24);
  b->ApplyProperties(props.List());
  pictest::Place(b, 100, 100, 40, 40);
  b->SetControlState(CONTROL_NORMAL);
  return b;
}

TEST_F(ImageControlsTest, ImageButtonPicturesFollowStateFocusHoverAndToggle) {
  AddPictures({20, 21, 23, 24});
  CWidget *desktop = BuildScene();
  CImageButtonControl *b = MakeImageButton(desktop);
  struct Case {
    INT32 state;
    UINT8 selected, focused, toggled;
    INT32 hover;
    UINT32 image, overlay;
  };
  // Disabled and selected outrank focus and hover: those rows show 20, or 23 when toggled,
  // whatever the other flags say. The overlay has one use, focused and toggled without hover,
  // where 21 lies over 23; with hover added, 24 replaces the pair.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 20, 0},  {0, 0, 0, 1, 0, 23, 0},  // normal, toggled
      {0, 0, 1, 0, 0, 21, 0},  {0, 0, 1, 1, 0, 23, 21}, // focused; focused and toggled: the overlay
      {0, 0, 0, 0, 1, 21, 0},  {0, 0, 1, 1, 1, 24, 0},  // hover
      {1, 0, 1, 0, 1, 20, 0},  {1, 0, 0, 1, 0, 23, 0},  // disabled
      {0, 1, 1, 1, 1, 23, 0},  {0, 1, 0, 0, 0, 20, 0},  // selected
  };
  for (const Case &k : cases) {
    // Toggled is a plain field, so it is written before SetLook, the one call in the loop that can
    // bring the pictures up to date before they are checked.
    b->Toggled = k.toggled;
    pictest::SetLook(b, k.state, k.selected, k.focused, k.hover);
    EXPECT_EQ(PaintedId(b->ImageWidget), k.image) << k.state << k.selected << k.focused << k.toggled << k.hover;
    EXPECT_EQ(PaintedId(b->OverlayWidget), k.overlay) << k.state << k.selected << k.focused << k.toggled << k.hover;
  }
}

TEST_F(ImageControlsTest, ImageButtonWithoutAHoverImageKeepsItsPictureOnHover) {
  AddPictures({20, 21});
  CWidget *desktop = BuildScene();
  CImageButtonControl *b = new CImageButtonControl(desktop);
  b->Release();
  PropertyList props;
  // Slots 3 and 4 are left out. In the table test, which fills them, an untoggled hover shows 21;
  // without them the hover is still recorded but the picture stays at 20.
  props.U16(372, 20).U16(373, 21);
  b->ApplyProperties(props.List());
  Place(b, 100, 100, 40, 40);
  b->SetControlState(CONTROL_NORMAL);
  PointerTo(110, 110);
  EXPECT_EQ(b->Hover, 1);
  EXPECT_EQ(PaintedId(b->ImageWidget), 20u);
  PointerTo(10, 10);
  EXPECT_EQ(b->Hover, 0);
}

TEST_F(ImageControlsTest, ImageButtonReportsEnterAndClickOnceEach) {
  AddPictures({20, 21, 23, 24});
  CWidget *desktop = BuildScene();
  CImageButtonControl *b = MakeImageButton(desktop);
  // The Enter key needs the button to hold the focus, and picture 21 confirms that it does before
  // any input is sent.
  Focus(b);
  EXPECT_EQ(PaintedId(b->ImageWidget), 21u);
  const ItemEvent activated = {kCookie, 9, false, 0};
  struct Case {
    const char *what;
    std::function<void()> input;
    std::vector<ItemEvent> events;
  };
  // The rows share one button and must run in this order, since each leaves its state to the next.
  // The row without interactivity first restores the normal state, and the last row restores
  // interactivity, so in each of them just one condition is left to block the event.
  std::vector<Case> cases = {
      {"Enter", [&] { Key(0, CHAR_CARRIAGE_RETURN); }, {activated}},
      {"click", [&] { ClickAt(110, 110); }, {activated}},
      {"Down goes to the parent", [&] { Key(SCAN_DOWN, 0); }, {}},
      {"disabled click", [&] { b->SetControlState(CONTROL_DISABLED); ClickAt(110, 110); }, {}},
      {"hidden click", [&] { b->SetControlState(CONTROL_HIDDEN); ClickAt(110, 110); }, {}},
      {"not interactive", [&] { b->SetControlState(CONTROL_NORMAL); b->SetControlInteractive(FALSE); ClickAt(110, 110); }, {}},
      {"no cookie", [&] { b->SetControlInteractive(TRUE); b->SetActionCookie(0); b->Activate(); }, {}},
  };
  for (Case &k : cases) {
    RecordedEvents().clear();
    k.input();
    // The whole list is compared, so an activation reported twice fails just as a missing one
    // does.
    EXPECT_EQ(RecordedEvents(), k.events) << k.what;
  }
}

}  // namespace
