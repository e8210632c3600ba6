// The combo box: the shown text of the chosen option (markup and status
// markers included), the drop-down opened and closed by keys, clicks and
// the button, where it opens, and the reports to its item callback.
#include "gui/framework/containers/page_container.h"
#include "gui/framework/controls/combo_box.h"
#include "gui/framework/controls/option_markup.h"
#include "support/base_lib.h"
#include "tests/gui_controls/option_fixture.h"

namespace {

using namespace optiontest;

class ComboBoxTest : public OptionTest {
 protected:
  // A combo box 400 x 40 at (50, 50) in a frame widget with an owner at
  // (50, 50), inside a page widget 500 high with an owner (its second
  // owning ancestor).
  CComboBoxControl *MakeCombo(BOUND_OPTIONS *vector, UINT16 index = 0, Props *extra = nullptr) {
    if (desktop_ == nullptr) {
      desktop_ = Scene();
      page_ = Probe(desktop_, "page", 0, 0, 1024, 500);
      frame_ = Probe(page_, "frame", 50, 50, 600, 400);
    }
    CComboBoxControl *combo = new CComboBoxControl(frame_);
    combo->Release();
    CWidget *w = combo->GetWidget();
    w->SetX(50);
    w->SetY(50);
    w->SetWidth(400);
    w->SetHeight(40);
    Props props;
    props.Set(513, 30).Set(512, 30);
    Bind(combo, vector, index, (extra != nullptr ? *extra : props).Head());
    return combo;
  }
  static std::u16string Shown(CComboBoxControl *combo) { return LabelText(combo->Title); }

  CWidget *desktop_ = nullptr;
  CWidget *page_ = nullptr;
  CWidget *frame_ = nullptr;
};

TEST_F(ComboBoxTest, ShowsTheChosenOptionWithItsButton) {
  CComboBoxControl *combo = MakeCombo(Vector({u"Enabled", u"Disabled", u"Auto"}), 1);
  EXPECT_EQ(Shown(combo), u"Disabled");
  EXPECT_TRUE(combo->ButtonWidget()->IsVisible());
  EXPECT_TRUE(combo->GetWidget()->GetFrame());
  EXPECT_TRUE(combo->GetWidget()->GetShadow());
  EXPECT_EQ(combo->List->RowCount, 3);
  EXPECT_FALSE(combo->ListWidget()->IsVisible());
  // The button sits at the right end, centred; the title fills the rest.
  EXPECT_EQ(combo->ButtonWidget()->GetX(), 400 - 30);
  EXPECT_EQ(combo->ButtonWidget()->GetY(), 5);
  EXPECT_EQ(combo->TitleWidget()->GetWidth(), 400 - 30);
  // A new value shows its option; one past the options shows nothing new.
  combo->SetBoundData(Index(0), 2);
  EXPECT_EQ(Shown(combo), u"Enabled");
  combo->SetBoundData(Index(7), 2);
  EXPECT_EQ(Shown(combo), u"Enabled");
  EXPECT_EQ(combo->List->ChosenIndex, 0);
}

TEST_F(ComboBoxTest, AVectorsTitleIsShownInPlaceOfTheOption) {
  CComboBoxControl *combo = MakeCombo(Vector({u"A", u"B"}, u"Choose one"), 1);
  EXPECT_EQ(Shown(combo), u"Choose one");
}

TEST_F(ComboBoxTest, AStatusMarkerMakesAStatusDisplay) {
  CComboBoxControl *combo = MakeCombo(Vector({u"Enabled", u"Disabled", u"[:S 0D R    ]Not installed!!"}), 0);
  EXPECT_EQ(Shown(combo), u"Not installed");
  EXPECT_EQ(combo->TitleWidget()->GetForegroundColor(), STATUS_COLOUR_RED);
  EXPECT_FALSE(combo->ButtonWidget()->IsVisible());
  EXPECT_FALSE(combo->GetWidget()->GetFrame());
  EXPECT_FALSE(combo->GetWidget()->GetShadow());
  EXPECT_EQ(combo->ValueButton->State, CONTROL_HIDDEN);
  EXPECT_EQ(combo->List->RowCount, 2);
  // Whatever the value.
  combo->SetBoundData(Index(1), 2);
  EXPECT_EQ(Shown(combo), u"Not installed");
  // A shorter status text leaves nothing of the longer one behind.
  combo->SetBoundValue(Vector({u"Enabled", u"A much longer option", u"[:S 03 B    ]Off"}));
  combo->SetBoundData(Index(1), 2);
  EXPECT_EQ(Shown(combo), u"Off");
  EXPECT_EQ(combo->TitleWidget()->GetForegroundColor(), STATUS_COLOUR_WHITE);
}

TEST_F(ComboBoxTest, ANormalMarkerOnlyHidesTheOption) {
  Props props;
  props.Set(513, 30).Set(512, 30).Set(305, 0xFF123456);
  CComboBoxControl *combo = MakeCombo(Vector({u"Enabled", u"Disabled", u"[:N 0D R    ]Not installed"}), 1, &props);
  EXPECT_EQ(Shown(combo), u"Disabled");
  EXPECT_TRUE(combo->ButtonWidget()->IsVisible());
  EXPECT_TRUE(combo->GetWidget()->GetFrame());
  EXPECT_EQ(combo->TitleWidget()->GetForegroundColor(), 0xFF123456u);
  EXPECT_EQ(combo->List->RowCount, 2);
}

TEST_F(ComboBoxTest, TheChosenOptionsMarkupColoursTheTitle) {
  struct Case {
    std::u16string text;
    std::u16string shown;
    UINT32 text_colour;  // 0: the combo box's own
  };
  const Case cases[] = {
      {u"[:C 04 FF00FF00 FF101010 Fast and loud", u"Fast", 0xFF00FF00},
      {u"[:C 00 FF00FF00 FF101010 Fast", u"[:C 00 FF00FF00 FF101010 Fast", 0},  // length 0: the text as it is
      {u"[:C 04 FF00FF00", u"[:C 04 FF00FF00", 0},                              // too short: plain
      {u"[:C", u"[:C", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    CComboBoxControl *combo = MakeCombo(Vector({u"Other", c.text}), 1);
    EXPECT_EQ(Shown(combo), c.shown);
    if (c.text_colour != 0) {
      EXPECT_EQ(combo->TextColours[STATE_NORMAL], c.text_colour);
      EXPECT_EQ(combo->TextColours[STATE_HOVER_FOCUSED], c.text_colour);
      EXPECT_EQ(combo->FillColours[STATE_NORMAL], 0xFF101010u);
      EXPECT_EQ(combo->FillColours[STATE_FOCUSED], 0xFF101010u);
      EXPECT_EQ(combo->FillColours[STATE_HOVER_FOCUSED], 0xFF101010u);
      EXPECT_EQ(combo->TitleWidget()->GetForegroundColor(), c.text_colour);
    } else {
      EXPECT_EQ(combo->TextColours[STATE_NORMAL], 0xFF404040u);
    }
    frame_->RemoveChild(combo->GetWidget());
  }
}

TEST_F(ComboBoxTest, TheListIsAsHighAsTenTitlesAtMost) {
  for (int count : {3, 10, 15}) {
    CComboBoxControl *combo = MakeCombo(Vector(Numbered(count)));
    INT32 rows = count < 10 ? count : 10;
    // Bound, the list takes the height of its shown rows and its frame...
    INT32 shown = 0;
    for (INT32 i = 0; i < rows; ++i) shown += combo->List->RowAt(i)->LabelWidget()->GetHeight();
    EXPECT_EQ(combo->ListWidget()->GetHeight(), shown + OPTION_LIST_EXTRA_HEIGHT) << count;
    // ...and the combo box's properties make it as high as the titles.
    Props props;
    props.Set(513, 30).Set(512, 30);
    combo->ApplyProperties(props.Head());
    EXPECT_EQ(combo->ListWidget()->GetHeight(), rows * combo->TitleWidget()->GetHeight()) << count;
    EXPECT_GT(combo->TitleWidget()->GetHeight(), 0);
    frame_->RemoveChild(combo->GetWidget());
  }
}

struct ComboKey {
  UINT32 action;
  bool handled;
  bool open;
  Events events;
};

TEST_F(ComboBoxTest, KeysOpenStepAndCloseTheList) {
  CComboBoxControl *combo = MakeCombo(Vector(Numbered(3)), 1);
  const ComboKey steps[] = {
      {KEY_ACTION_PLUS, true, false, {"9:2"}},   // steps without opening
      {KEY_ACTION_MINUS, true, false, {"9:1"}},
      {KEY_ACTION_LEFT, true, false, {}},        // closed: a navigation key
      {KEY_ACTION_LETTER, false, false, {}},
      {KEY_ACTION_ENTER, true, true, {}},
      {KEY_ACTION_LEFT, true, false, {}},        // open: closes
      {KEY_ACTION_ENTER, true, true, {}},
      {KEY_ACTION_RIGHT, true, false, {}},
      {KEY_ACTION_ENTER, true, true, {}},
      {KEY_ACTION_DOWN, true, true, {}},
      {KEY_ACTION_TAB, true, true, {}},          // the list's Tab ends at the combo box
      {KEY_ACTION_ENTER, true, false, {"9:2"}},  // chooses and closes
      {KEY_ACTION_ENTER, true, true, {}},
      {KEY_ACTION_ESCAPE, true, false, {}},      // cancels and closes, not passed on
  };
  for (const ComboKey &s : steps) {
    ItemLog().clear();
    EXPECT_EQ(combo->OnKey(s.action) != FALSE, s.handled) << s.action;
    EXPECT_EQ(combo->Open != 0, s.open) << s.action;
    EXPECT_EQ(combo->ListWidget()->IsVisible() != 0, s.open) << s.action;
    EXPECT_EQ(RefreshEnabled != FALSE, !s.open) << s.action;
    EXPECT_EQ(ItemLog(), s.events) << s.action;
  }
}

TEST_F(ComboBoxTest, PlusWrapsToTheFirstOption) {
  CComboBoxControl *combo = MakeCombo(Vector(Numbered(3)), 2);
  EXPECT_TRUE(combo->OnKey(KEY_ACTION_PLUS));
  EXPECT_EQ(ItemLog(), (Events{"9:0"}));
  EXPECT_FALSE(combo->Open);
}

TEST_F(ComboBoxTest, AClickOnARowReportsOnceAndCloses) {
  CComboBoxControl *combo = MakeCombo(Vector(Numbered(4)), 0);
  CWidget *w = combo->GetWidget();
  ClickAt(w->GetScreenX() + 100, w->GetScreenY() + 20);
  ASSERT_TRUE(combo->Open);
  CWidget *row = combo->List->RowAt(2)->GetWidget();
  ClickAt(row->GetScreenX() + 30, row->GetScreenY() + row->GetHeight() / 2);
  EXPECT_EQ(ItemLog(), (Events{"9:2"}));
  EXPECT_FALSE(combo->Open);
  EXPECT_FALSE(combo->ListWidget()->IsVisible());
  EXPECT_TRUE(RefreshEnabled);
}

TEST_F(ComboBoxTest, TheButtonOpensAndClosesWithoutAReport) {
  CComboBoxControl *combo = MakeCombo(Vector(Numbered(4)), 0);
  CFocusList *focus = GetPointerDispatcher()->Focus;
  focus->AddFocusEntry(combo->GetWidget(), TRUE);
  CWidget *button = combo->ButtonWidget();
  INT32 x = button->GetScreenX() + button->GetWidth() / 2, y = button->GetScreenY() + button->GetHeight() / 2;
  ClickAt(x, y);
  EXPECT_TRUE(combo->Open);
  // The button gave the combo box the focus first.
  ASSERT_NE(focus->Focused, nullptr);
  EXPECT_EQ(focus->Focused->Widget, combo->GetWidget());
  ClickAt(x, y);
  EXPECT_FALSE(combo->Open);
  EXPECT_EQ(ItemLog(), Events{});
}

TEST_F(ComboBoxTest, AClickElsewhereOrTheFocusLeavingCloses) {
  CComboBoxControl *combo = MakeCombo(Vector(Numbered(4)), 0);
  combo->OpenDropDown();
  // A row of the list and the button do not close it.
  combo->OnClickElsewhere(0, 0, 1, combo->List->RowAt(1)->GetWidget());
  combo->OnClickElsewhere(0, 0, 1, combo->ButtonWidget());
  EXPECT_TRUE(combo->Open);
  combo->OnClickElsewhere(0, 0, 1, page_);
  EXPECT_FALSE(combo->Open);
  combo->OpenDropDown();
  combo->OnFocusLost();
  EXPECT_FALSE(combo->Open);
  // Disabled, clicks do nothing.
  combo->SetControlState(CONTROL_DISABLED);
  combo->OnClick(1, 1, 1, combo->GetWidget());
  EXPECT_FALSE(combo->Open);
}

TEST_F(ComboBoxTest, TheListOpensUpwardsOnlyWhenAskedAndShortOfRoom) {
  struct Case {
    UINT32 upwards;
    INT32 y;  // of the combo box in its frame (400 high)
    bool above;
  };
  const Case cases[] = {{1, 50, false}, {1, 330, true}, {0, 330, false}};
  for (const Case &c : cases) {
    Props props;
    props.Set(513, 30).Set(512, 30).Set(391, c.upwards);
    CComboBoxControl *combo = MakeCombo(Vector(Numbered(6)), 0, &props);
    combo->GetWidget()->SetY(c.y);
    combo->OpenDropDown();
    CWidget *list = combo->ListWidget();
    if (c.above) {
      // Its bottom 6 pixels above the combo box's top.
      EXPECT_EQ(list->GetScreenY() + list->GetHeight(), combo->GetWidget()->GetScreenY() - 6) << c.y;
    } else {
      EXPECT_EQ(list->GetY(), 40 + 2) << c.y;
    }
    combo->CloseDropDown();
    frame_->RemoveChild(combo->GetWidget());
  }
}

TEST_F(ComboBoxTest, StateHidesAndShowsItsParts) {
  CComboBoxControl *combo = MakeCombo(Vector(Numbered(2)), 0);
  combo->SetControlState(CONTROL_HIDDEN);
  EXPECT_FALSE(combo->GetWidget()->IsVisible());
  EXPECT_FALSE(combo->TitleWidget()->IsVisible());
  EXPECT_FALSE(combo->ButtonWidget()->IsVisible());
  EXPECT_FALSE(combo->ListWidget()->IsInteractive());
  combo->SetControlState(CONTROL_DISABLED);
  EXPECT_TRUE(combo->GetWidget()->IsVisible());
  EXPECT_TRUE(combo->ButtonWidget()->IsVisible());
  EXPECT_EQ(combo->ValueButton->State, CONTROL_DISABLED);
}

struct ColourCase {
  INT32 state;
  INT32 hover;
  UINT8 focused;
  UINT32 title;
  UINT32 frame;
  UINT32 fill;
};

TEST_F(ComboBoxTest, StateColoursByStateHoverAndFocus) {
  Props props;
  props.Set(513, 30).Set(512, 30);
  props.Set(305, 0xFF000305).Set(314, 0xFF000314).Set(315, 0xFF000315).Set(316, 0xFF000316).Set(317, 0xFF000317);
  for (UINT32 id = 1000; id <= 1009; ++id) props.Set(id, 0xFF000000 | id);
  CComboBoxControl *combo = MakeCombo(Vector(Numbered(2)), 0, &props);
  const ColourCase cases[] = {
      {CONTROL_NORMAL, 0, 0, 0xFF000305, (0xFF000000u | 1000), (0xFF000000u | 1005)},
      {CONTROL_NORMAL, 0, 1, 0xFF000314, (0xFF000000u | 1001), (0xFF000000u | 1006)},
      {CONTROL_NORMAL, 1, 0, 0xFF000316, (0xFF000000u | 1003), (0xFF000000u | 1008)},
      {CONTROL_NORMAL, 1, 1, 0xFF000317, (0xFF000000u | 1004), (0xFF000000u | 1009)},
      {CONTROL_DISABLED, 1, 1, 0xFF000315, (0xFF000000u | 1002), (0xFF000000u | 1007)},
  };
  for (const ColourCase &c : cases) {
    combo->State = c.state;
    combo->Hover = c.hover;
    combo->Focused = c.focused;
    combo->UpdateStateColours();
    EXPECT_EQ(combo->TitleWidget()->GetForegroundColor(), c.title) << c.state << c.hover << (int)c.focused;
    EXPECT_EQ(combo->FrameColour, c.frame) << c.state << c.hover << (int)c.focused;
    EXPECT_EQ(combo->FillColour, c.fill) << c.state << c.hover << (int)c.focused;
  }
}

TEST_F(ComboBoxTest, ThePointerHoversAndClicksOpen) {
  CComboBoxControl *combo = MakeCombo(Vector(Numbered(2)), 0);
  CWidget *w = combo->GetWidget();
  pointer_.MoveTo(w->GetScreenX() + 100, w->GetScreenY() + 20);
  PollPointerUntilIdle();
  EXPECT_EQ(combo->Hover, 1);
  pointer_.MoveTo(900, 700);
  PollPointerUntilIdle();
  EXPECT_EQ(combo->Hover, 0);
}

TEST_F(ComboBoxTest, TheListOwnsTheVectorAndTheValue) {
  // Bound, rebound and destroyed: every block is freed once (the fixture
  // checks the pool, the sanitizers a second free).
  CComboBoxControl *combo = MakeCombo(Vector(Numbered(3)), 1);
  combo->SetBoundValue(Vector(Numbered(4)));
  combo->SetBoundData(Index(3), 2);
  EXPECT_EQ(combo->BoundValue, combo->List->BoundValue);
  EXPECT_EQ(combo->ValueData, combo->List->ValueData);
  frame_->RemoveChild(combo->GetWidget());
}

}  // namespace

namespace {

// The keyboard through the focus list: Enter opens, the arrows move the
// highlight in the open list, Enter chooses and closes, '+' steps.
TEST_F(ComboBoxTest, ScriptedKeysReachTheListThroughTheFocus) {
  CComboBoxControl *combo = MakeCombo(Vector(Numbered(4)), 1);
  Focus(combo);
  PressKey(0, u'\r');
  EXPECT_TRUE(combo->Open);
  PressKey(SCAN_DOWN, 0);
  PressKey(SCAN_DOWN, 0);
  EXPECT_EQ(combo->List->HighlightedIndex, 3);
  PressKey(0, u'\r');
  EXPECT_FALSE(combo->Open);
  EXPECT_EQ(ItemLog(), (Events{"9:3"}));
  ItemLog().clear();
  PressKey(0, u'+');
  EXPECT_FALSE(combo->Open);
  EXPECT_EQ(ItemLog(), (Events{"9:0"}));  // from the highlighted row 3, round to 0
}

}  // namespace

namespace {

// The title uses the combo box's copy of the font; properties without one
// leave it no pointer to the copy they freed.
TEST_F(ComboBoxTest, TheTitlesFontFollowsTheProperties) {
  const EFI_GUID font = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
  Props with;
  with.Set(513, 30).Guid(309, font);
  CComboBoxControl *combo = MakeCombo(Vector(Numbered(2)), 0, &with);
  ASSERT_NE(combo->Title->FontKey, nullptr);
  EXPECT_TRUE(SameGuid(*combo->Title->FontKey, font));
  ASSERT_NE(combo->List->Font, nullptr);
  Props without;
  without.Set(513, 30);
  combo->ApplyProperties(without.Head());
  EXPECT_EQ(combo->Title->FontKey, nullptr);
}

}  // namespace
