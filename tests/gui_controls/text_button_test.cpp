// The text control and the button: their looks by state, how they size and
// lay themselves out around their text, and the item events that keys,
// clicks, focus and the pointer give.
#include <functional>

#include "control_fixture.h"
#include "gui/framework/controls/button.h"
#include "gui/framework/controls/text_control.h"
#include "support/base_lib.h"

namespace {

using ctltest::Events;
using ctltest::ItemLog;
using ctltest::PoolText;
using ctltest::Props;
using TextButtonTest = ctltest::ControlTest;

// Colours by state: text 305, 314, 315, 316, 317; background 306, 336, 339,
// 337, 338.
Props StateColours() {
  Props p;
  // The digits of each colour repeat its property id: 314 gives text 0xFF000014, with the last two
  // digits only, and 336 gives background 0xFF000336. A failed comparison so names the property
  // that was wrongly used, and no text colour can be taken for a background.
  p.Set(305, 0xFF000005).Set(314, 0xFF000014).Set(315, 0xFF000015).Set(316, 0xFF000016).Set(317, 0xFF000017);
  p.Set(306, 0xFF000306).Set(336, 0xFF000336).Set(337, 0xFF000337).Set(338, 0xFF000338).Set(339, 0xFF000339);
  return p;
}

struct Look {
  const char *name;
  INT32 state;
  INT32 hover;
  UINT8 focused;
  UINT32 text, background;
};

// ---- text control ---------------------------------------------------------------

TEST_F(TextButtonTest, TextColoursAndBackgroundFollowTheState) {
  CWidget *desktop = Scene();
  CTextControl *text = new CTextControl(desktop);
  // The test drops its own reference at once and goes on using the pointer, so from here it relies
  // on the widget tree under the desktop to keep the control alive. The other tests build their
  // controls in the same way.
  text->Release();
  Props props = StateColours();
  text->ApplyProperties(props.Head());
  // The rows fix the precedence: disabled wins over hover and focus together, and hover with focus
  // has a colour pair of its own instead of that of either one. The normal row has to stay last,
  // because the check after the loop starts from the colours it leaves.
  const Look looks[] = {
      {"disabled, hovered and focused", CONTROL_DISABLED, 1, 1, 0xFF000015, 0xFF000339},
      {"hovered and focused", CONTROL_NORMAL, 1, 1, 0xFF000017, 0xFF000338},
      {"hovered", CONTROL_NORMAL, 1, 0, 0xFF000016, 0xFF000337},
      {"focused", CONTROL_NORMAL, 0, 1, 0xFF000014, 0xFF000336},
      {"normal", CONTROL_NORMAL, 0, 0, 0xFF000005, 0xFF000306},
  };
  for (const Look &k : looks) {
    text->State = k.state;
    text->Hover = k.hover;
    text->Focused = k.focused;
    // The three fields are written directly, so no setter has repainted anything; the colours
    // change only with this call.
    text->UpdateStateColours();
    EXPECT_EQ(text->LabelWidget()->GetForegroundColor(), k.text) << k.name;
    EXPECT_EQ(text->GetWidget()->GetBackgroundColor(), k.background) << k.name;
  }
  // A state colour of 0 leaves the current one in place.
  text->TextColours[STATE_HOVER] = 0;
  text->BackgroundColours[STATE_HOVER] = 0;
  text->Hover = 1;
  text->UpdateStateColours();
  // Hover would give 0xFF000016 and 0xFF000337, but both entries are now 0, so the colours of the
  // table's last row, 305 and 306, must still be showing.
  EXPECT_EQ(text->LabelWidget()->GetForegroundColor(), 0xFF000005u);
  EXPECT_EQ(text->GetWidget()->GetBackgroundColor(), 0xFF000306u);
}

TEST_F(TextButtonTest, ANormalBackgroundOfZeroKeepsTheViewWidgetsOwn) {
  CWidget *desktop = Scene();
  CTextControl *text = new CTextControl(desktop);
  text->Release();
  // The widget's own colour is given before the properties, which hold a hover background (337)
  // but no normal one (306). ApplyProperties must therefore find 0xFF123456 in place and keep it
  // as the colour to go back to.
  text->GetWidget()->SetBackgroundColor(0xFF123456);
  Props props;
  props.Set(337, 0xFF000337);
  text->ApplyProperties(props.Head());
  EXPECT_EQ(text->LabelWidget()->GetBackgroundColor(), 0u);  // nothing given to the label
  text->Hover = 1;
  text->UpdateStateColours();
  EXPECT_EQ(text->GetWidget()->GetBackgroundColor(), 0xFF000337u);
  // Going back to normal is the real check. Were the missing 306 simply skipped as a state colour
  // of 0, the hover colour 0xFF000337 would stay on the view.
  text->Hover = 0;
  text->UpdateStateColours();
  EXPECT_EQ(text->GetWidget()->GetBackgroundColor(), 0xFF123456u);

  // A non-zero one goes to the label's widget as well.
  Props given;
  given.Set(306, 0xFF000306);
  text->ApplyProperties(given.Head());
  EXPECT_EQ(text->LabelWidget()->GetBackgroundColor(), 0xFF000306u);
}

// The label uses the control's copy of the font; properties without one
// leave it no pointer to the copy they freed.
TEST_F(TextButtonTest, TheLabelsFontFollowsTheProperties) {
  CWidget *desktop = Scene();
  CTextControl *text = new CTextControl(desktop);
  text->Release();
  const EFI_GUID font = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
  Props with;
  with.Guid(309, font);
  text->ApplyProperties(with.Head());
  // An assertion and not an expectation, since the next line reads through the pointer.
  ASSERT_NE(text->Label->FontKey, nullptr);
  EXPECT_TRUE(SameGuid(*text->Label->FontKey, font));
  Props without;
  // The second list is not empty but lacks 309, so the font pointer must be cleared because the
  // font is absent, not because there were no properties to apply.
  without.Set(402, 20);
  text->ApplyProperties(without.Head());
  EXPECT_EQ(text->Label->FontKey, nullptr);
}

TEST_F(TextButtonTest, TextControlSizesItselfToItsText) {
  CWidget *desktop = Scene();
  struct Case {
    const char *name;
    BOOLEAN fit_height, fit_width;
    UINT32 fixed;  // property 402, 0 for none
    INT32 inset;
    const char16_t *value;
    // Expected view size; -1 for the label's height (width) plus twice the
    // inset, -2 for "as placed".
    INT32 height, width;
  };
  // A text taller than property 402 makes the view grow to the label plus the insets, while a
  // shorter one leaves the view at the fixed 200, with no inset added. An empty text takes the
  // fitted side to 0 even where a fixed height of 4 was given. The side that isn't fitted keeps
  // the size it was placed with, 400 wide or 40 high.
  const Case cases[] = {
      {"taller than the fixed height", TRUE, FALSE, 4, 0, u"Boot order", -1, -2},
      {"taller, with an inset", TRUE, FALSE, 4, 3, u"Boot order", -1, -2},
      {"shorter than the fixed height", TRUE, FALSE, 200, 0, u"Boot order", 200, -2},
      {"shorter, with an inset", TRUE, FALSE, 200, 3, u"Boot order", 200, -2},
      {"empty text collapses", TRUE, FALSE, 4, 0, u"", 0, -2},
      {"fits its width", FALSE, TRUE, 0, 0, u"Boot order", -2, -1},
      {"fits its width, with an inset", FALSE, TRUE, 0, 5, u"Boot order", -2, -1},
      {"empty text without width", FALSE, TRUE, 0, 0, u"", -2, 0},
  };
  for (const Case &c : cases) {
    CTextControl *text = new CTextControl(desktop);
    text->Release();
    text->InsetX = text->InsetY = c.inset;
    Place(text, 0, 0, 400, 40);
    Props props;
    props.Byte(330, c.fit_height).Byte(331, c.fit_width);
    // A fixed height of 0 is tested by leaving the property out, not by giving it the value 0.
    if (c.fixed != 0) props.Set(402, c.fixed);
    text->ApplyProperties(props.Head());
    if (c.inset != 0) {
      // A view that fits its children would follow its content widget,
      // which is the view less the inset: with an inset only the label fits.
      text->GetWidget()->SetFitHeight(0);
      text->GetWidget()->SetFitWidth(0);
    }
    // The style is set before the data, as it tells the control how to read the pointer that
    // follows.
    text->SetValueStyle(BOUND_TEXT);
    // A first text puts the control into a sized state. The empty rows then show a real collapse
    // from that size, and they can tell that the label still holds "Earlier".
    text->SetBoundData(PoolText(u"Earlier"), 0);
    text->SetBoundData(PoolText(c.value), 0);
    CWidget *label = text->LabelWidget();
    // The expected size is worked out from the label as measured, so it doesn't depend on the
    // font's metrics. With an inset of 3 the height is the label's plus 6; with an inset of 5 the
    // width is the label's plus 10.
    const INT32 h = c.height == -1 ? label->GetHeight() + 2 * c.inset : c.height == -2 ? 40 : c.height;
    const INT32 w = c.width == -1 ? label->GetWidth() + 2 * c.inset : c.width == -2 ? 400 : c.width;
    EXPECT_EQ(text->GetWidget()->GetHeight(), h) << c.name;
    EXPECT_EQ(text->GetWidget()->GetWidth(), w) << c.name;
    // An empty value leaves the label's text as it was.
    const std::u16string shown = c.value[0] == 0 ? u"Earlier" : c.value;
    EXPECT_EQ(std::u16string(text->Label->Text), shown) << c.name;
    if (c.height == -1) {
      // Guards the table itself: the rows named taller prove something only while the label really
      // is higher than the fixed 4.
      EXPECT_GT(label->GetHeight(), (INT32)c.fixed) << c.name;
    }
    // Each row builds a new control on the same desktop, so the old one is taken out before the
    // next is placed at the same spot.
    desktop->RemoveChild(text->GetWidget());
  }
}

TEST_F(TextButtonTest, AFixedHeightControlKeepsItsHeightForTheLabel) {
  CWidget *desktop = Scene();
  CTextControl *text = new CTextControl(desktop);
  text->Release();
  Props props;
  props.Set(304, 36);
  text->ApplyProperties(props.Head());
  // Property 304 ends up in FixedHeight, and the label takes that height in place of its text's
  // own. That is why both the label and the view are expected at exactly 36 once the number has
  // been formatted.
  EXPECT_EQ(text->FixedHeight, 36);  // the label no longer fits its height
  text->SetValueStyle(BOUND_UINT32);
  UINT32 *value = static_cast<UINT32 *>(HeapAllocZero(sizeof(UINT32)));
  *value = 1234;
  text->SetBoundData(value, sizeof(UINT32));
  EXPECT_EQ(std::u16string(text->Label->Text), u"1234");
  EXPECT_EQ(text->LabelWidget()->GetHeight(), 36);
  EXPECT_EQ(text->GetWidget()->GetHeight(), 36);
}

TEST_F(TextButtonTest, TextControlReportsClicksButNotWhenDisabledOrHidden) {
  CWidget *desktop = Scene();
  CTextControl *text = new CTextControl(desktop);
  text->Release();
  Place(text, 100, 100, 200, 30);
  text->SetItemCallback(ctltest::RecordItem);  // no cookie: the click is still told
  struct Case {
    INT32 state;
    Events events;
    INT32 hover;
  };
  // The rows share one control. A disabled or hidden control must give no event and must not take
  // the hover either, although the pointer ends inside its rectangle.
  const Case cases[] = {{CONTROL_NORMAL, {"32"}, 1}, {CONTROL_DISABLED, {}, 0}, {CONTROL_HIDDEN, {}, 0}};
  for (const Case &c : cases) {
    // The pointer leaves first, so the hover of the previous row is gone and ClickAt has to enter
    // the control again. The log is cleared after the state change, so that only what the click
    // itself causes is compared.
    MoveTo(10, 10);
    text->SetControlState(c.state);
    ItemLog().clear();
    ClickAt(150, 110);
    EXPECT_EQ(ItemLog(), c.events) << c.state;
    EXPECT_EQ(text->Hover, c.hover) << c.state;
  }
  // The last row left the control hidden, so this also checks that the normal state makes the
  // widget visible again.
  text->SetControlState(CONTROL_NORMAL);
  EXPECT_TRUE(text->GetWidget()->IsVisible());
  MoveTo(10, 10);
  EXPECT_EQ(text->Hover, 0);
}

// ---- button ---------------------------------------------------------------------

enum class Input { kEnter, kClick, kFocusIn, kFocusOut, kPointerIn, kPointerOut, kActivate };

TEST_F(TextButtonTest, ButtonItemEventsByInput) {
  CWidget *desktop = Scene();
  // Each row fills an empty property list through its function, performs one input on a new button
  // and compares the whole log, so an additional event fails the row as much as a missing one.
  struct Case {
    const char *name;
    std::function<void(Props &)> props;
    Input input;
    Events events;
  };
  // Only the properties that differ from the button's defaults are given: 401 turns the hover
  // reports on, 392 makes gaining the focus activate the button, 335 at 0 makes it not
  // interactive, and 399 lets such a button take clicks all the same.
  auto none = [](Props &) {};
  auto hover = [](Props &p) { p.Byte(401, 1); };
  auto on_focus = [](Props &p) { p.Byte(392, 1); };
  auto passive = [](Props &p) { p.Byte(335, 0); };
  auto passive_reporting = [](Props &p) { p.Byte(335, 0).Byte(399, 1); };
  // With hover reports on, losing the focus and being activated both send the pointer-left event
  // 29 first and their own event second. The order within a row is part of what is checked.
  const Case cases[] = {
      {"Enter", none, Input::kEnter, {"9"}},
      {"click", none, Input::kClick, {"9"}},
      {"focus gained", none, Input::kFocusIn, {"26:1"}},
      {"focus lost", none, Input::kFocusOut, {"27:0"}},
      {"pointer without hover reports", none, Input::kPointerIn, {}},
      {"pointer left without hover reports", none, Input::kPointerOut, {}},
      {"pointer with hover reports", hover, Input::kPointerIn, {"28:0"}},
      {"pointer left with hover reports", hover, Input::kPointerOut, {"29:1"}},
      {"focus lost with hover reports", hover, Input::kFocusOut, {"29:1", "27:0"}},
      {"activation with hover reports", hover, Input::kActivate, {"29:1", "9"}},
      {"activate on focus: focus", on_focus, Input::kFocusIn, {"9"}},
      {"activate on focus: click", on_focus, Input::kClick, {}},
      {"activate on focus: Enter", on_focus, Input::kEnter, {"9"}},
      {"not interactive: click", passive, Input::kClick, {}},
      {"not interactive with 399: click", passive_reporting, Input::kClick, {"9"}},
  };
  // A second focusable widget, well away from the button, gives the focus a place to start from
  // and to go to. Without it the rows for focus gained and lost would have no other end.
  CWidget *other = Probe(desktop, "other", 600, 600, 20, 20, TRUE);
  GetInputManager()->AddFocusableToLists(other, TRUE);
  for (const Case &c : cases) {
    CButtonControl *button = new CButtonControl(desktop);
    button->Release();
    Place(button, 100, 100, 200, 40);
    Bind(button);
    Props props;
    c.props(props);
    button->ApplyProperties(props.Head());
    // Every row starts from the same point: pointer outside the button and focus on the other
    // widget. Whatever the previous row did is undone here.
    MoveTo(10, 10);
    GetInputManager()->SetFocusInLists(other);
    // Where the input needs the focus or the pointer on the button first.
    if (c.input == Input::kEnter || c.input == Input::kFocusOut) Focus(button);
    if (c.input == Input::kPointerOut) MoveTo(150, 120);
    // The preparation gives events too, so the log is emptied just before the input. In the row
    // "activate on focus: Enter" the Focus call already activates the button; the single "9"
    // expected is the one from the key.
    ItemLog().clear();
    switch (c.input) {
      case Input::kEnter: PressKey(0, u'\r'); break;
      case Input::kClick: ClickAt(150, 120); break;
      case Input::kFocusIn: Focus(button); break;
      case Input::kFocusOut: GetInputManager()->SetFocusInLists(other); break;
      case Input::kPointerIn: MoveTo(150, 120); break;
      case Input::kPointerOut: MoveTo(10, 10); break;
      case Input::kActivate: button->Activate(); break;
    }
    EXPECT_EQ(ItemLog(), c.events) << c.name;
    // Pointer and focus are moved away before the button is removed, so neither is on a widget
    // that is leaving the tree.
    MoveTo(10, 10);
    GetInputManager()->SetFocusInLists(other);
    desktop->RemoveChild(button->GetWidget());
  }
}

TEST_F(TextButtonTest, ButtonKeysOtherThanEnterNavigate) {
  CWidget *desktop = Scene();
  CButtonControl *button = new CButtonControl(desktop);
  button->Release();
  Bind(button);
  // OnKey is called directly to see its answer: TRUE says that the key was taken, here for moving
  // the focus, and FALSE leaves it to others. Neither key may reach the item callback.
  EXPECT_TRUE(button->OnKey(KEY_ACTION_DOWN));
  EXPECT_FALSE(button->OnKey(KEY_ACTION_PLUS));
  EXPECT_TRUE(ItemLog().empty());
}

// Images by slot (ids 10-14 for slots 0-4) and icons (ids 20-24 for slots
// 5-9): each test image is as wide as its id.
Props ButtonImages() {
  Props p = StateColours();
  // Id 12 for slot 2 is left out on purpose: the disabled image has no property, and the test that
  // needs it writes the slot itself.
  p.Set(372, 10).Set(373, 11).Set(375, 13).Set(376, 14);
  p.Set(382, 20).Set(383, 21).Set(384, 22).Set(385, 23).Set(386, 24);
  // 396 and 397 are the label's backgrounds without and with the focus. The placement is needed
  // for the icon slots to be shown beside the title.
  p.Set(396, 0xFF000396).Set(397, 0xFF000397).Set(1024, 0xFF001024).Byte(352, BUTTON_PLACEMENT_ICON_LEFT);
  return p;
}

TEST_F(TextButtonTest, ButtonShowsTheImagesAndColoursOfItsVisualState) {
  CWidget *desktop = Scene();
  CButtonControl *button = new CButtonControl(desktop);
  button->Release();
  // The slot is filled before ApplyProperties, because HasDisabledImage is expected to be true
  // right after that call, along with the flags of the images that came from properties.
  button->Images[2].Id = 12;  // the disabled image has no property
  Props props = ButtonImages();
  button->ApplyProperties(props.Head());
  EXPECT_TRUE(button->HasDisabledImage && button->HasFocusedImage && button->HasHoverImage && button->HasHoverFocusedImage);
  struct Case {
    const char *name;
    INT32 state, hover;
    UINT8 focused, selected;
    INT32 image, icon;
    UINT32 text, label_background;
  };
  // The order of the rows matters. Disabled and selected don't set the label's background, so both
  // still show 0xFF000397 from the row "hover and focused"; after the normal row it would be
  // 0xFF000396. Selected takes the disabled image, icon and text colour although its State is
  // normal.
  const Case cases[] = {
      {"normal", CONTROL_NORMAL, 0, 0, 0, 10, 20, 0xFF000005, 0xFF000396},
      {"focused", CONTROL_NORMAL, 0, 1, 0, 11, 21, 0xFF000014, 0xFF000397},
      {"hover", CONTROL_NORMAL, 1, 0, 0, 13, 22, 0xFF000016, 0xFF000396},
      {"hover and focused", CONTROL_NORMAL, 1, 1, 0, 14, 23, 0xFF000017, 0xFF000397},
      {"disabled", CONTROL_DISABLED, 1, 1, 0, 12, 24, 0xFF000015, 0xFF000397},  // label background unchanged
      {"selected", CONTROL_NORMAL, 0, 0, 1, 12, 24, 0xFF000015, 0xFF000397},
  };
  for (const Case &c : cases) {
    button->State = c.state;
    button->Hover = c.hover;
    button->Focused = c.focused;
    button->Selected = c.selected;
    button->UpdateStateColours();
    EXPECT_TRUE(button->TitleWidget->GetImageShown()) << c.name;
    // The width tells which image was loaded, since each test image is as wide as its id: 13 here
    // means the hover image of slot 3.
    EXPECT_EQ(button->TitleWidget->ImageWidth, c.image) << c.name;
    EXPECT_TRUE(button->IconWidget->GetImageShown()) << c.name;
    EXPECT_EQ(button->IconWidget->ImageWidth, c.icon) << c.name;
    EXPECT_EQ(button->LabelWidget()->GetForegroundColor(), c.text) << c.name;
    EXPECT_EQ(button->LabelWidget()->GetBackgroundColor(), c.label_background) << c.name;
  }

  // A selected button still takes clicks.
  Place(button, 100, 100, 200, 40);
  Bind(button);
  // Selected is still 1 from the table's last row, which is what makes this a click on a selected
  // button in spite of its disabled look.
  ItemLog().clear();
  ClickAt(150, 120);
  EXPECT_EQ(ItemLog(), (Events{"9"}));
}

TEST_F(TextButtonTest, ButtonWithoutImagesColoursItsViewByState) {
  CWidget *desktop = Scene();
  CButtonControl *button = new CButtonControl(desktop);
  button->Release();
  Props props = StateColours();
  props.Set(1024, 0xFF001024).Set(396, 0xFF000396).Set(397, 0xFF000397);
  button->ApplyProperties(props.Head());
  struct Case {
    const char *name;
    INT32 state, hover;
    UINT8 focused, highlighted;
    UINT32 background, text;
  };
  // Highlighting alone shows the focused background with its alpha byte lowered from 0xFF to 0x14,
  // so 0xFF000336 becomes 0x14000336, and takes its text colour from property 1024. The second row
  // is highlighted as well as focused and shows the full focused colours, so the focus wins.
  const Case cases[] = {
      {"highlighted only", CONTROL_NORMAL, 0, 0, 1, 0x14000336, 0xFF001024},
      {"focused", CONTROL_NORMAL, 0, 1, 1, 0xFF000336, 0xFF000014},
      {"hover", CONTROL_NORMAL, 1, 0, 0, 0xFF000337, 0xFF000016},
      {"hover and focused", CONTROL_NORMAL, 1, 1, 0, 0xFF000338, 0xFF000017},
      {"disabled", CONTROL_DISABLED, 0, 0, 0, 0xFF000339, 0xFF000015},
      {"normal", CONTROL_NORMAL, 0, 0, 0, 0xFF000306, 0xFF000005},
  };
  for (const Case &c : cases) {
    button->State = c.state;
    button->Hover = c.hover;
    button->Focused = c.focused;
    button->Highlighted = c.highlighted;
    button->UpdateStateColours();
    EXPECT_EQ(button->GetWidget()->GetBackgroundColor(), c.background) << c.name;
    EXPECT_EQ(button->LabelWidget()->GetForegroundColor(), c.text) << c.name;
    EXPECT_FALSE(button->TitleWidget->GetImageShown()) << c.name;
  }
  // The title's alpha is put back in every state.
  button->TitleWidget->SetAlpha(40);
  button->UpdateStateColours();
  EXPECT_EQ(button->TitleWidget->GetAlpha(), 255);
}

TEST_F(TextButtonTest, ButtonLaysOutItsIconAndTitle) {
  CWidget *desktop = Scene();
  struct Case {
    const char *name;
    UINT32 placement;
    BOOLEAN icon;
  };
  const Case cases[] = {
      {"icon left", BUTTON_PLACEMENT_ICON_LEFT, TRUE},   {"icon right", BUTTON_PLACEMENT_ICON_RIGHT, TRUE},
      {"no icon, left", BUTTON_PLACEMENT_ICON_LEFT, FALSE}, {"no icon, right", BUTTON_PLACEMENT_ICON_RIGHT, FALSE},
      {"no placement", BUTTON_PLACEMENT_NONE, FALSE},   {"icon above, no icon", BUTTON_PLACEMENT_ICON_ABOVE, FALSE},
  };
  for (const Case &c : cases) {
    CButtonControl *button = new CButtonControl(desktop);
    button->Release();
    Place(button, 0, 0, 300, 40);
    Props props;
    // 349 lets the title shrink to its text and 350 gives the icon a size of 24, which the
    // expected positions below are built on.
    props.Byte(352, (UINT8)c.placement).Byte(349, 1).Set(350, 24);
    if (c.icon) props.Set(382, 20);
    button->ApplyProperties(props.Head());
    button->SetValueStyle(BOUND_TEXT);
    button->SetBoundData(PoolText(u"Save"), 0);
    CWidget *label = button->LabelWidget();
    ASSERT_GT(label->GetWidth(), 0) << c.name;
    // The label's width depends on the font, so it is measured once and the layout is checked
    // relative to it.
    const INT32 lw = label->GetWidth();
    if (c.placement == BUTTON_PLACEMENT_ICON_ABOVE) {
      EXPECT_EQ(button->GetWidget()->GetWidth(), 300) << c.name;  // keeps its size
      EXPECT_EQ(button->GetWidget()->GetHeight(), 40) << c.name;
    } else if (!c.icon) {
      // Without an icon no margins are added: the button shrinks from 300 to the bare width of its
      // label, on whichever side the icon would have been.
      EXPECT_EQ(button->GetWidget()->GetWidth(), lw) << c.name;
    } else {
      // The 9 pixels are 2 before the first part, 3 between the parts and 4 after the second. With
      // the icon on the left it covers 2 to 26 and the title starts at 29; on the right the title
      // ends at lw + 2 and the icon starts at lw + 5.
      EXPECT_EQ(button->GetWidget()->GetWidth(), 24 + lw + 9) << c.name;
      EXPECT_EQ(button->TitleWidget->GetWidth(), lw) << c.name;
      // Both halves are rounded down separately, and this matters for odd heights: a label 17 high
      // goes to 20 - 8 = 12, where (40 - 17) / 2 would give 11.
      EXPECT_EQ(label->GetY(), 40 / 2 - label->GetHeight() / 2) << c.name;
      EXPECT_EQ(button->IconWidget->GetY(), 20 - 12) << c.name;
      if (c.placement == BUTTON_PLACEMENT_ICON_LEFT) {
        EXPECT_EQ(button->IconWidget->GetX(), 2) << c.name;
        EXPECT_EQ(button->TitleWidget->GetX(), 29) << c.name;
      } else {
        EXPECT_EQ(button->TitleWidget->GetX(), 2) << c.name;
        EXPECT_EQ(button->IconWidget->GetX(), lw + 5) << c.name;
      }
    }
    desktop->RemoveChild(button->GetWidget());
  }
}

TEST_F(TextButtonTest, ButtonWithTheIconAboveCentresBothInItsWidth) {
  CWidget *desktop = Scene();
  CButtonControl *button = new CButtonControl(desktop);
  button->Release();
  Props props;
  props.Byte(352, BUTTON_PLACEMENT_ICON_ABOVE).Set(382, 20);  // button width stays 200
  button->ApplyProperties(props.Head());
  // The icon's size is set by hand after the properties and before the text, because it is the
  // arrival of the text that lays the button out with these numbers.
  button->IconWidget->SetWidth(80);
  button->IconWidget->SetHeight(60);
  button->SetValueStyle(BOUND_TEXT);
  button->SetBoundData(PoolText(u"Exit"), 0);
  CWidget *label = button->LabelWidget();
  // (200 - 80) / 2 = 60 centres the icon. The title begins where the icon ends, at 60, and spans
  // the whole 200, with the label centred inside it.
  EXPECT_EQ(button->IconWidget->GetX(), 60);
  EXPECT_EQ(button->IconWidget->GetY(), 0);
  EXPECT_EQ(button->TitleWidget->GetX(), 0);
  EXPECT_EQ(button->TitleWidget->GetY(), 60);
  EXPECT_EQ(button->TitleWidget->GetWidth(), 200);
  EXPECT_EQ(button->TitleWidget->GetHeight(), label->GetHeight());
  EXPECT_EQ(button->GetWidget()->GetWidth(), 200);
  EXPECT_EQ(button->GetWidget()->GetHeight(), 60 + label->GetHeight());
  EXPECT_EQ(label->GetX(), 100 - label->GetWidth() / 2);
}

TEST_F(TextButtonTest, ButtonTextReplacesTheValueOnlyWhereTheTitleFits) {
  CWidget *desktop = Scene();
  struct Case {
    const char *name;
    UINT32 placement;
    UINT8 title_fits;
    BOOLEAN set;
  };
  // Beside an icon the text is accepted only when the title fits its text; with no placement it is
  // accepted either way, and the flag then decides only whether the button shrinks.
  const Case cases[] = {
      {"beside, fitting", BUTTON_PLACEMENT_ICON_LEFT, 1, TRUE},
      {"beside, not fitting", BUTTON_PLACEMENT_ICON_RIGHT, 0, FALSE},
      {"no placement, fitting", BUTTON_PLACEMENT_NONE, 1, TRUE},
      {"no placement, not fitting", BUTTON_PLACEMENT_NONE, 0, TRUE},
      {"above, fitting", BUTTON_PLACEMENT_ICON_ABOVE, 1, TRUE},
  };
  for (const Case &c : cases) {
    CButtonControl *button = new CButtonControl(desktop);
    button->Release();
    Place(button, 0, 0, 300, 40);
    Props props;
    props.Byte(352, (UINT8)c.placement).Byte(349, c.title_fits);
    button->ApplyProperties(props.Head());
    // A null text must be harmless and leave the label without a text, which also gives the
    // refused row a known state to compare with.
    button->SetButtonText(nullptr);
    EXPECT_EQ(button->Label->Text, nullptr) << c.name;
    button->SetButtonText(u"Load defaults");
    if (!c.set) {
      EXPECT_EQ(button->Label->Text, nullptr) << c.name;
    } else {
      ASSERT_NE(button->Label->Text, nullptr) << c.name;
      EXPECT_EQ(std::u16string(button->Label->Text), u"Load defaults") << c.name;
      // A fitting title takes the button from 300 down to the label's width; otherwise the placed
      // width stays.
      const INT32 expected = c.title_fits ? button->LabelWidget()->GetWidth() : 300;
      EXPECT_EQ(button->GetWidget()->GetWidth(), expected) << c.name;
    }
    desktop->RemoveChild(button->GetWidget());
  }
}

TEST_F(TextButtonTest, ButtonImageSettersMarkTheSlotAsPresent) {
  CWidget *desktop = Scene();
  CButtonControl *button = new CButtonControl(desktop);
  button->Release();
  // The id is 0 here and the image is given by the GUID alone, yet the slot must count as present.
  // A test of the id only would miss it.
  button->SetButtonHoverImage(sizeof(EFI_GUID), &FRONT_END_IMAGE_PACKAGE, 0);  // a name
  button->SetButtonFocusedImage(sizeof(EFI_GUID), &FRONT_END_IMAGE_PACKAGE, 33);
  EXPECT_TRUE(button->HasHoverImage);
  EXPECT_TRUE(button->HasFocusedImage);
  // Only the focus is set, so the focused slot must be drawn, with its id 33 as the width,
  // although a hover image is present too.
  button->Focused = 1;
  button->UpdateStateColours();
  EXPECT_EQ(button->TitleWidget->ImageWidth, 33);
}

}  // namespace
