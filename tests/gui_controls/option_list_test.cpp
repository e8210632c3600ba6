// The option list and its rows: rows built from option vectors, the option
// markup on rows, the key table, clicks, the reports to the item callback
// and to a modal dialog, and rows rebuilt and freed.
#include "gfx/gfx_record.h"
#include "gui/framework/controls/option_markup.h"
#include "tests/gui_controls/option_fixture.h"

namespace {

using namespace optiontest;

class OptionListTest : public OptionTest {
 protected:
  // A list on the desktop at (100, 100), 300 wide, given the vector.
  COptionListControl *MakeList(BOUND_OPTIONS *vector, UINT16 index = 0, LayoutPropertyNode *properties = nullptr, bool interactive = true) {
    if (desktop_ == nullptr) desktop_ = Scene();
    COptionListControl *list = new COptionListControl(desktop_);
    list->Release();
    CWidget *w = list->GetWidget();
    w->SetX(100);
    w->SetY(100);
    w->SetWidth(300);
    w->SetHeight(200);
    Bind(list, vector, index, properties, interactive);
    return list;
  }
  static std::u16string RowText(COptionListControl *list, INT32 i) { return LabelText(list->RowAt(i)->Label); }
  static std::vector<INT32> Lit(COptionListControl *list) {
    std::vector<INT32> lit;
    for (INT32 i = 0; i < list->RowCount; ++i)
      if (list->RowAt(i)->Focused) lit.push_back(i);
    return lit;
  }

  CWidget *desktop_ = nullptr;
};

TEST_F(OptionListTest, FifteenOptionsShowTenRowsAndScrollTheRest) {
  COptionListControl *list = MakeList(Vector(Numbered(15)));
  ASSERT_EQ(list->RowCount, 15);
  EXPECT_EQ(list->ShownRowLimit, 10);
  INT32 total = 0;
  for (INT32 i = 0; i < 15; ++i) {
    EXPECT_EQ(RowText(list, i), Numbered(15)[i]);
    EXPECT_EQ(list->RowAt(i)->RowIndex, i);
    CWidget *label = list->RowAt(i)->LabelWidget();
    EXPECT_GT(label->GetHeight(), 0);
    EXPECT_EQ(label->GetX(), OPTION_LIST_LABEL_X);
    if (i < 10) total += label->GetHeight();
    // Stacked one under the other in the column.
    if (i > 0) {
      CWidget *above = list->RowAt(i - 1)->GetWidget();
      EXPECT_EQ(list->RowAt(i)->GetWidget()->GetY(), above->GetY() + above->GetHeight());
    }
  }
  EXPECT_EQ(list->GetWidget()->GetHeight(), total + OPTION_LIST_EXTRA_HEIGHT);
  // The column is taller than the viewport: the scroll bar has room to move it.
  EXPECT_GT(list->Column->GetHeight(), list->ScrollBar->GetWidget()->GetHeight());
}

}  // namespace

namespace {

struct KeyStep {
  UINT32 action;
  bool handled;
  INT32 highlighted;
  INT32 chosen;
  Events events;  // the item events this key reported
};

void RunSteps(COptionListControl *list, const std::vector<KeyStep> &steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const KeyStep &s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i) + " action " + std::to_string(s.action));
    ItemLog().clear();
    EXPECT_EQ(list->OnKey(s.action) != FALSE, s.handled);
    EXPECT_EQ(list->HighlightedIndex, s.highlighted);
    EXPECT_EQ(list->ChosenIndex, s.chosen);
    EXPECT_EQ(ItemLog(), s.events);
  }
}

TEST_F(OptionListTest, KeysMoveTheHighlightAndReportChoices) {
  COptionListControl *list = MakeList(Vector(Numbered(5)), 1);
  EXPECT_EQ(list->ChosenIndex, 1);
  EXPECT_EQ(list->HighlightedIndex, 1);
  list->OnFocusGained();
  EXPECT_EQ(Lit(list), (std::vector<INT32>{1}));
  RunSteps(list, {
                     {KEY_ACTION_UP, true, 0, 1, {}},
                     {KEY_ACTION_UP, true, 0, 1, {}},  // at row 0: nothing moves, still handled
                     {KEY_ACTION_END, true, 4, 1, {}},
                     {KEY_ACTION_DOWN, true, 4, 1, {}},  // at the last row
                     {KEY_ACTION_HOME, true, 0, 1, {}},
                     {KEY_ACTION_DOWN, true, 1, 1, {}},
                     {KEY_ACTION_DOWN, true, 2, 1, {}},
                     {KEY_ACTION_ENTER, true, 2, 1, {"9:2"}},  // the value comes back through the bound data
                     {KEY_ACTION_ESCAPE, true, 1, 1, {"13"}},  // back to the chosen row
                     {KEY_ACTION_DOWN, true, 2, 1, {}},       // from the chosen row
                     {KEY_ACTION_PLUS, true, 3, 3, {"9:3"}},
                     {KEY_ACTION_MINUS, true, 2, 2, {"9:2"}},
                     {KEY_ACTION_END, true, 4, 2, {}},
                     {KEY_ACTION_PLUS, true, 0, 0, {"9:0"}},   // wraps to row 0
                     {KEY_ACTION_MINUS, true, 4, 4, {"9:4"}},  // and back to the last
                     {KEY_ACTION_LETTER, false, 4, 4, {}},
                     {KEY_ACTION_BACKSPACE, false, 4, 4, {}},
                 });
  EXPECT_TRUE(list->OnKey(KEY_ACTION_TAB));  // posted to the container above
}

TEST_F(OptionListTest, OnlyOneRowIsLitAsTheHighlightMoves) {
  COptionListControl *list = MakeList(Vector(Numbered(4)));
  list->OnFocusGained();
  EXPECT_EQ(Lit(list), (std::vector<INT32>{0}));
  list->OnKey(KEY_ACTION_DOWN);
  list->OnKey(KEY_ACTION_DOWN);
  EXPECT_EQ(Lit(list), (std::vector<INT32>{2}));
  list->OnKey(KEY_ACTION_ESCAPE);
  EXPECT_EQ(Lit(list), (std::vector<INT32>{0}));
  list->OnFocusLost();
  EXPECT_EQ(Lit(list), (std::vector<INT32>{}));
}

TEST_F(OptionListTest, AHiddenThirdOptionIsNoRowAndNoStop) {
  COptionListControl *list = MakeList(Vector({u"Enabled", u"Disabled", u"[:S 0D R    ]Not installed"}));
  ASSERT_EQ(list->RowCount, 2);
  EXPECT_EQ(list->Column->GetFirstChild()->GetNextSibling()->GetNextSibling(), nullptr);
  list->OnFocusGained();
  RunSteps(list, {
                     {KEY_ACTION_DOWN, true, 1, 0, {}},
                     {KEY_ACTION_DOWN, true, 1, 0, {}},  // stops at row 1
                     {KEY_ACTION_PLUS, true, 0, 0, {"9:0"}},
                     {KEY_ACTION_MINUS, true, 1, 1, {"9:1"}},
                     {KEY_ACTION_PAGE_UP, true, 1, 1, {}},
                     {KEY_ACTION_HOME, true, 0, 1, {}},
                     {KEY_ACTION_PAGE_DOWN, true, 0, 1, {}},
                     {KEY_ACTION_END, true, 1, 1, {}},
                 });
}

TEST_F(OptionListTest, PageKeysMoveByTheShownRowsAndScroll) {
  COptionListControl *list = MakeList(Vector(Numbered(25)));
  list->OnFocusGained();
  INT32 top = list->Column->GetY();
  // PageDown from row 0: row 10 is the first that ends below the viewport.
  RunSteps(list, {{KEY_ACTION_PAGE_DOWN, true, 19, 0, {}}});
  Settle();
  // Row 19 now ends inside the viewport's bottom.
  CWidget *row = list->RowAt(19)->GetWidget();
  EXPECT_LT(list->Column->GetY(), top);
  EXPECT_LE(row->GetScreenY() + row->GetHeight(), list->Content->GetScreenY() + list->Content->GetHeight());
  RunSteps(list, {{KEY_ACTION_PAGE_DOWN, true, 24, 0, {}},  // cut to the last row
                  {KEY_ACTION_PAGE_DOWN, true, 24, 0, {}}});
  Settle();
  // Rows 15 to 24 are in view: row 14 is the first that starts above it.
  RunSteps(list, {{KEY_ACTION_PAGE_UP, true, 5, 0, {}}});
  Settle();
  row = list->RowAt(5)->GetWidget();
  EXPECT_GE(row->GetScreenY(), list->Content->GetScreenY());
  RunSteps(list, {{KEY_ACTION_PAGE_UP, true, 0, 0, {}}, {KEY_ACTION_PAGE_UP, true, 0, 0, {}}});
  Settle();
  EXPECT_GE(list->RowAt(0)->GetWidget()->GetScreenY(), list->Content->GetScreenY());
  EXPECT_GE(list->Column->GetY(), top);
}

TEST_F(OptionListTest, KeysOnAListWithoutOptionsAreHandledAndDoNothing) {
  if (desktop_ == nullptr) desktop_ = Scene();
  COptionListControl *list = new COptionListControl(desktop_);
  list->Release();
  list->SetItemCallback(RecordItem);
  list->SetActionCookie(1);
  list->SetControlInteractive(TRUE);
  for (UINT32 action : {KEY_ACTION_UP, KEY_ACTION_DOWN, KEY_ACTION_PAGE_UP, KEY_ACTION_PAGE_DOWN, KEY_ACTION_ENTER, KEY_ACTION_PLUS,
                        KEY_ACTION_MINUS, KEY_ACTION_HOME, KEY_ACTION_END}) {
    EXPECT_TRUE(list->OnKey(action)) << action;
  }
  EXPECT_TRUE(list->OnKey(KEY_ACTION_ESCAPE));
  EXPECT_EQ(ItemLog(), (Events{"13"}));
  // A vector without entries, or of another sub-style, builds nothing.
  BOUND_OPTIONS *empty = Vector({});
  list->SetSubStyle(BOUND_DATA_OPTIONS);
  list->SetBoundValue(empty);
  EXPECT_EQ(list->RowCount, 0);
}

// '+' and '-' report even when the list takes no input (a closed
// drop-down); the list keeps its own interactive state either way.
TEST_F(OptionListTest, PlusAndMinusReportWhateverTheListsInput) {
  for (bool interactive : {false, true}) {
    SCOPED_TRACE(interactive ? "interactive" : "not interactive");
    ItemLog().clear();
    COptionListControl *list = MakeList(Vector(Numbered(3)), 2, nullptr, interactive);
    EXPECT_TRUE(list->OnKey(KEY_ACTION_PLUS));
    EXPECT_EQ(ItemLog(), (Events{"9:0"}));
    EXPECT_EQ(list->GetWidget()->IsInteractive() != 0, interactive);
    // Enter and Esc report only from an interactive list.
    ItemLog().clear();
    list->OnKey(KEY_ACTION_ENTER);
    list->OnKey(KEY_ACTION_ESCAPE);
    EXPECT_EQ(ItemLog(), interactive ? (Events{"9:0", "13"}) : Events{});
    desktop_->RemoveChild(list->GetWidget());
  }
}

TEST_F(OptionListTest, TheBoundValueChoosesOnlyRowsThatExist) {
  struct Case {
    UINT16 value;
    INT32 chosen;
    INT32 highlighted;
  };
  // 12 options, 10 shown: a value past the shown rows chooses without
  // moving the highlight; one past the rows (another driver's value)
  // changes nothing.
  const Case cases[] = {{3, 3, 3}, {11, 11, 3}, {12, 11, 3}, {0xFFFF, 11, 3}, {0x8000, 11, 3}, {9, 9, 9}};
  COptionListControl *list = MakeList(Vector(Numbered(12)));
  for (const Case &c : cases) {
    list->SetBoundData(Index(c.value), 2);
    EXPECT_EQ(list->ChosenIndex, c.chosen) << c.value;
    EXPECT_EQ(list->HighlightedIndex, c.highlighted) << c.value;
  }
  list->OnFocusGained();
  list->OnKey(KEY_ACTION_ESCAPE);
  EXPECT_EQ(Lit(list), (std::vector<INT32>{9}));
  // Another value style leaves the indices alone.
  list->SetValueStyle(BOUND_TEXT);
  list->SetBoundData(Index(1), 2);
  EXPECT_EQ(list->ChosenIndex, 9);
}

TEST_F(OptionListTest, AClickOnARowReportsItsIndex) {
  COptionListControl *list = MakeList(Vector(Numbered(4)));
  CWidget *row = list->RowAt(2)->GetWidget();
  ClickAt(row->GetScreenX() + 20, row->GetScreenY() + row->GetHeight() / 2);
  EXPECT_EQ(ItemLog(), (Events{"9:2"}));
  EXPECT_EQ(OptionPopupChoice, 2);
  EXPECT_EQ(OptionPopupChosen, 0);
}

TEST_F(OptionListTest, InAModalDialogAChoiceEndsTheModalLoop) {
  COptionListControl *list = MakeList(Vector(Numbered(4)));
  DialogModal = 1;
  GetInputManager()->QuitModalLoop = 0;
  CWidget *row = list->RowAt(3)->GetWidget();
  ClickAt(row->GetScreenX() + 20, row->GetScreenY() + row->GetHeight() / 2);
  EXPECT_EQ(ItemLog(), Events{});
  EXPECT_EQ(OptionPopupChoice, 3);
  EXPECT_EQ(OptionPopupChosen, 1);
  EXPECT_EQ(GetInputManager()->QuitModalLoop, 1);
}

TEST_F(OptionListTest, AClickElsewhereCancelsWhenAsked) {
  for (UINT32 cancel : {0u, 1u}) {
    ItemLog().clear();
    Props props;
    props.Set(408, cancel);
    COptionListControl *list = MakeList(Vector(Numbered(2)), 0, props.Head());
    GetPointerDispatcher()->Focus->AddFocusEntry(list->GetWidget(), TRUE);
    GetPointerDispatcher()->Focus->SetFocus(list->GetWidget());
    ClickAt(900, 700);
    EXPECT_EQ(ItemLog(), cancel ? Events{"13"} : Events{}) << cancel;
    GetPointerDispatcher()->Focus->DropFocus(list->GetWidget());
    desktop_->RemoveChild(list->GetWidget());
  }
}

}  // namespace

namespace {

struct MarkupRowCase {
  std::u16string text;
  std::u16string shown;
  bool coloured;  // the markup's colours are the row's normal ones
  UINT32 text_colour;
  UINT32 background;
};

TEST_F(OptionListTest, RowsShowTheOptionMarkupsTextInItsColours) {
  const std::vector<MarkupRowCase> cases = {
      {u"[:C 05 FFFF0000 FF000000 Hello world", u"Hello", true, 0xFFFF0000, 0xFF000000},
      {u"[:C 00 FFFF0000 FF000000 Hidden", u"", false, 0, 0},  // length 0: no text
      // Lower-case digits count as 0: a colour of 0 changes nothing shown.
      {u"[:C 05 ffff0000 FF000000 Hello", u"Hello", true, 0, 0xFF000000},
      {u"[:C 7F FF00FF00 FF0000FF short", u"short", true, 0xFF00FF00, 0xFF0000FF},  // cut to the text there is
      {u"[:C 05 FFFF0000", u"[:C 05 FFFF0000", false, 0, 0},  // too short: plain text
      {u"[:C", u"[:C", false, 0, 0},
      {u"Plain", u"Plain", false, 0, 0},
  };
  std::vector<std::u16string> texts;
  for (const MarkupRowCase &c : cases) texts.push_back(c.text);
  Props props;
  props.Set(1010, 0xFFAAAAAA).Set(1011, 0xFF111111);
  COptionListControl *list = MakeList(Vector(texts), 0, props.Head());
  ASSERT_EQ(list->RowCount, (INT32)cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const MarkupRowCase &c = cases[i];
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    COptionRow *row = list->RowAt((INT32)i);
    EXPECT_EQ(LabelText(row->Label), c.shown);
    EXPECT_EQ(row->TextColours[STATE_NORMAL], c.coloured ? c.text_colour : 0xFFAAAAAA);
    EXPECT_EQ(row->BackgroundColours[STATE_NORMAL], c.coloured ? c.background : 0xFF111111);
    // A coloured row shows its colours at once; the others keep the row's
    // white until they are first lit.
    UINT32 shown = c.coloured && c.text_colour != 0 ? c.text_colour : OPTION_ROW_LABEL_COLOUR;
    EXPECT_EQ(row->LabelWidget()->GetForegroundColor(), shown);
    if (c.coloured) {
      EXPECT_EQ(row->GetWidget()->GetBackgroundColor(), c.background);
    }
  }
}

TEST_F(OptionListTest, RowsTakeTheListsColoursByStateAndItsOverrides) {
  Props props;
  props.Set(1010, 0xFF000010).Set(1011, 0xFF000011).Set(1012, 0xFF000012).Set(1013, 0xFF000013).Set(1014, 0xFF000014)
      .Set(1015, 0xFF000015).Set(1018, 0xFF000018).Set(1021, 0xFF000021).Set(1022, 0xFF000022).Set(315, 0xFF000315);
  COptionListControl *list = MakeList(Vector(Numbered(2)), 0, props.Head());
  COptionRow *row = list->RowAt(1);
  struct Expect {
    UINT32 state;
    UINT32 text;
    UINT32 background;
  };
  const Expect expect[] = {
      {STATE_NORMAL, 0xFF000010, 0xFF000011},
      {STATE_FOCUSED, 0xFF000018, 0xFF000013},  // the row override wins
      {STATE_HOVER, 0xFF000014, 0xFF000021},
      {STATE_HOVER_FOCUSED, 0xFF000022, 0},
      {STATE_DISABLED, 0xFF000315, 0},
  };
  for (const Expect &e : expect) {
    EXPECT_EQ(row->TextColours[e.state], e.text) << e.state;
    EXPECT_EQ(row->BackgroundColours[e.state], e.background) << e.state;
  }
  // Lit, the row shows its focused colours; unlit, its normal ones.
  list->OnFocusGained();
  list->OnKey(KEY_ACTION_DOWN);
  EXPECT_EQ(row->LabelWidget()->GetForegroundColor(), 0xFF000018u);
  EXPECT_EQ(row->GetWidget()->GetBackgroundColor(), 0xFF000013u);
  list->OnFocusLost();
  EXPECT_EQ(row->LabelWidget()->GetForegroundColor(), 0xFF000010u);
  EXPECT_EQ(row->GetWidget()->GetBackgroundColor(), 0xFF000011u);
}

TEST_F(OptionListTest, TheListPaintsAWhiteFrameOnBlack) {
  COptionListControl *list = MakeList(Vector(Numbered(2)));
  GfxRecordingCanvas canvas;
  list->OnPaint(&canvas);
  ASSERT_EQ(canvas.Count(), 3u);  // shadow, frame, fill
  EXPECT_TRUE(canvas.At(0).HasMaskFilter);
  EXPECT_EQ(canvas.At(1).Color, OPTION_LIST_FRAME_COLOUR);
  EXPECT_EQ(canvas.At(1).Style, GfxStyleStroke);
  EXPECT_EQ(canvas.At(2).Color, OPTION_LIST_FILL_COLOUR);
}

TEST_F(OptionListTest, ANewVectorReusesRowsAndDropsTheSurplus) {
  COptionListControl *list = MakeList(Vector(Numbered(6)), 5);
  COptionRow *first = list->RowAt(0);
  CWidget *old_row = list->RowAt(4)->GetWidget();
  old_row->AddRef();  // held somewhere else, as the pointer dispatcher may
  list->SetBoundValue(Vector({u"One", u"[:C 03 FFFF0000 FF000000 Two!", u"Three"}));
  ASSERT_EQ(list->RowCount, 3);
  EXPECT_EQ(list->RowAt(0), first);
  EXPECT_EQ(RowText(list, 0), u"One");
  EXPECT_EQ(RowText(list, 1), u"Two");
  INT32 children = 0;
  for (CWidget *c = list->Column->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) ++children;
  EXPECT_EQ(children, 3);
  // The chosen and highlighted rows (5) are gone: back to row 0.
  EXPECT_EQ(list->ChosenIndex, 0);
  EXPECT_EQ(list->HighlightedIndex, 0);
  // A dropped row reports nothing.
  old_row->GetOwner()->OnClick(1, 1, 1, old_row);
  EXPECT_EQ(ItemLog(), Events{});
  old_row->Release();
  // A reused row takes the list's colours again.
  list->SetBoundValue(Vector({u"A", u"B"}));
  EXPECT_EQ(list->RowAt(1)->TextColours[STATE_NORMAL], list->TextColours[STATE_NORMAL]);
  EXPECT_EQ(RowText(list, 1), u"B");
  // A row whose new option shows no text shows none.
  list->SetBoundValue(Vector({u"A", u"[:C 00 FFFF0000 FF000000 gone"}));
  EXPECT_EQ(RowText(list, 1), u"");
}

TEST_F(OptionListTest, RowsThatOutliveTheirListReportToNobody) {
  COptionListControl *list = MakeList(Vector(Numbered(3)));
  CWidget *row = list->RowAt(1)->GetWidget();
  row->AddRef();
  desktop_->RemoveChild(list->GetWidget());  // the list goes
  row->GetOwner()->OnClick(1, 1, 1, row);
  EXPECT_EQ(ItemLog(), Events{});
  row->Release();
}

TEST_F(OptionListTest, TheRowControlReportsItsActivation) {
  desktop_ = Scene();
  CWidget *parent = new CWidget(desktop_);
  parent->SetWidth(420);
  COptionRowControl *row = CreateOptionRowControl(parent);
  ASSERT_NE(row, nullptr);
  row->Release();
  EXPECT_EQ(row->GetWidget()->GetWidth(), 420);
  EXPECT_EQ(row->RowIndex, 0);
  EXPECT_EQ(row->GetWidget()->GetParent(), parent);
  row->SetActionCookie(7);
  row->SetItemCallback(RecordItem);
  row->SetControlInteractive(TRUE);
  struct Step {
    UINT32 action;
    bool handled;
    Events events;
  };
  const Step steps[] = {{KEY_ACTION_ENTER, true, {"9"}}, {KEY_ACTION_TAB, false, {}}, {KEY_ACTION_DOWN, true, {}},
                        {KEY_ACTION_LETTER, false, {}}};
  for (const Step &s : steps) {
    ItemLog().clear();
    EXPECT_EQ(row->OnKey(s.action) != FALSE, s.handled) << s.action;
    EXPECT_EQ(ItemLog(), s.events) << s.action;
  }
  ItemLog().clear();
  row->OnClick(1, 1, 1, row->GetWidget());
  EXPECT_EQ(ItemLog(), (Events{"9"}));
  // It takes part in the focus path, unlike a list's row.
  row->OnFocusGained();
  EXPECT_EQ(LastFocusedWidget, row->GetWidget());
  // Not interactive, or without a cookie: no report.
  ItemLog().clear();
  row->SetControlInteractive(FALSE);
  row->OnKey(KEY_ACTION_ENTER);
  row->SetControlInteractive(TRUE);
  row->SetActionCookie(NO_ITEM_COOKIE);
  row->OnKey(KEY_ACTION_ENTER);
  EXPECT_EQ(ItemLog(), Events{});
}

TEST_F(OptionListTest, AListRowIsLitWithoutTakingTheFocus) {
  COptionListControl *list = MakeList(Vector(Numbered(2)));
  LastFocusedWidget = nullptr;
  list->RowAt(1)->OnFocusGained();
  EXPECT_EQ(list->RowAt(1)->Focused, 1);
  EXPECT_EQ(LastFocusedWidget, nullptr);
}

}  // namespace
