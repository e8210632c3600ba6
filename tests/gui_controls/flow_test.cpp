// The flow layout and the flow container: placement around obstacles and
// across rows, the right-to-left bar, the content height and the fit to it,
// the scaled parameters, focus moves by mode, the highlight bar and the
// focused image, and the item events of a row.
#include <vector>

#include "gui/framework/containers/flow_container.h"
#include "gui/framework/label.h"
#include "tests/gui_framework/input_fixture.h"

using fwtest::InputTest;

namespace {

// One item callback, with its values copied. has_argument keeps a null argument apart from an
// argument of 0.
struct ItemCall {
  UINT64 cookie;
  UINT32 event;
  BOOLEAN has_argument;
  UINT32 argument;
};
// Global because the callback is a plain function with no link to the fixture; SetUp empties it
// for each test.
std::vector<ItemCall> gCalls;

// Event and argument arrive as pointers, so the values are read during the call and the pointers
// are not kept.
VOID RecordItem(UINT64 Cookie, UINT32 *Event, VOID *Argument) {
  gCalls.push_back({Cookie, *Event, Argument != nullptr, Argument != nullptr ? *static_cast<UINT32 *>(Argument) : 0u});
}

// Stands in as the owner of a widget above the container and collects the commands that the
// container passes upwards.
class CommandLog : public CElement {
 public:
  VOID OnCommand(UINT32 Code) override { codes.push_back(Code); }
  std::vector<UINT32> codes;
};

struct Size {
  INT32 w, h;
};
struct Point {
  INT32 x, y;
};

// Fixture with two ways in. FlowParent and Child make a bare layout that a test arranges by hand;
// BuildRow makes a whole container with focusable rows and a command log above it.
class FlowTest : public InputTest {
 protected:
  void SetUp() override { gCalls.clear(); }
  // The focus pointer and the scale factors are globals that tests here change, so both are put
  // back before the scene goes.
  void TearDown() override {
    LastFocusedWidget = nullptr;
    ScreenScaleFactors[0] = ScreenScaleFactors[1] = 1.0f;
    InputTest::TearDown();
  }
  // A plain parent widget with a flow layout of the given parameters.
  CWidget *FlowParent(CWidget *under, INT32 width, INT32 height, CFlowLayout **out) {
    CWidget *parent = new CWidget(under);
    parent->SetWidth(width);
    parent->SetHeight(height);
    CFlowLayout *layout = new CFlowLayout();
    parent->SetLayout(layout);
    // The parent holds the layout from here on, so the pointer handed out is good for as long as
    // the parent keeps it.
    layout->Release();
    *out = layout;
    return parent;
  }
  static CWidget *Child(CWidget *parent, INT32 w, INT32 h) {
    CWidget *c = new CWidget(parent);
    c->SetWidth(w);
    c->SetHeight(h);
    // The notice goes out last, when the size is already set, so whoever reacts to it measures the
    // final child.
    parent->NotifyChildAdded(c);
    return c;
  }
  // A holder that logs commands, a flow container on it, rows inside.
  CFlowContainer *BuildRow(UINT32 rows, INT32 mode) {
    CWidget *desktop = BuildScene();
    holder_ = new CWidget(desktop);
    // The log belongs to the holder after SetOwner; log_ is a plain pointer and must not be used
    // once the holder is gone.
    log_ = new CommandLog();
    holder_->SetOwner(log_);
    log_->Release();
    CFlowContainer *flow = new CFlowContainer(holder_);
    flow->Release();
    flow->GetWidget()->SetWidth(600);
    flow->GetWidget()->SetHeight(40);
    UINT32 m = (UINT32)mode;
    // Property 407 sets the mode. Node and value are locals, good for the one ApplyProperties
    // call.
    LayoutPropertyNode mode_node = {407, PROPERTY_TYPE_DWORD, 4, &m, nullptr};
    flow->ApplyProperties(&mode_node);
    for (UINT32 i = 0; i < rows; ++i) {
      CControl *row = new CControl(flow->GetInnerWidget());
      row->Release();
      row->GetWidget()->SetWidth(100);
      row->GetWidget()->SetHeight(30);
      flow->GetInnerWidget()->NotifyChildAdded(row->GetWidget());
      // A row has to be interactive, in the normal state and registered before focus moves can
      // land on it; the commands test later takes the state away again to block two rows.
      row->SetControlInteractive(TRUE);
      row->SetControlState(CONTROL_NORMAL);
      row->RegisterFocusable();
      rows_.push_back(row);
    }
    return flow;
  }
  // Gives the index in creation order, or -1 when the focus is on no row or on nothing.
  INT32 FocusedRow() {
    CWidget *f = GetPointerDispatcher()->Focus->GetFocused();
    for (size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i]->GetWidget() == f) return (INT32)i;
    return -1;
  }
  void Settle() { RunDeferredCalls(GetDeferredCallList()); }

  CWidget *holder_ = nullptr;
  CommandLog *log_ = nullptr;
  std::vector<CControl *> rows_;
};

}  // namespace

TEST_F(FlowTest, ChildrenFlowAroundObstaclesAndAcrossRows) {
  // One arrangement. expected follows the order of children, also in mode 3, where the last child
  // is placed first.
  struct Case {
    const char *name;
    UINT32 mode;
    INT32 parent_w, parent_h;
    INT32 origin_x, origin_y, gap_x, gap_y;
    std::vector<Size> children;
    std::vector<Point> obstacles;  // out-of-layout children, 50 x 20, placed before the others
    std::vector<Point> expected;
    INT32 content_height;
  };
  // Left to right, a child wraps when it no longer fits: 45 + 10 + 45 = 100 still does, 60 + 5 +
  // 60 does not and goes to y 20 + 4 = 24. The height counts the origin twice, 10 + 2 * 2 = 14.
  // Mode 3 starts 10 from the right edge and leaves 15 between children, with their bottoms on the
  // parent's: 1024 - 10 - 60 = 954, 954 - 15 - 80 = 859, 859 - 15 - 100 = 744, and y is 29 - 20 =
  // 9.
  const Case cases[] = {
      {"two fit exactly with the gap", 0, 100, 50, 0, 0, 10, 0, {{45, 20}, {45, 20}}, {}, {{0, 0}, {55, 0}}, 20},
      {"the second wraps below the first", 0, 100, 50, 0, 0, 5, 4, {{60, 20}, {60, 20}}, {}, {{0, 0}, {0, 24}}, 44},
      {"wider than the parent stays at the origin", 0, 100, 50, 3, 2, 5, 5, {{150, 10}}, {}, {{3, 2}}, 14},
      {"wide child met by an obstacle goes below it", 0, 100, 50, 0, 0, 5, 5, {{150, 10}}, {{0, 0}}, {{0, 25}}, 35},
      {"touching an obstacle's edge is not a hit", 0, 100, 50, 0, 0, 5, 5, {{50, 20}}, {{50, 0}}, {{0, 0}}, 20},
      {"a narrow child fills the gap of an upper row", 0, 100, 80, 0, 0, 0, 0, {{60, 10}, {60, 10}, {30, 10}},
       {}, {{0, 0}, {0, 10}, {60, 0}}, 20},
      {"empty flow measures 0", 0, 100, 50, 0, 5, 0, 0, {}, {}, {}, 0},
      {"right to left in a bar", 3, 1024, 29, 0, 0, 0, 0, {{100, 20}, {80, 20}, {60, 20}}, {},
       {{744, 9}, {859, 9}, {954, 9}}, 20},
      {"right to left wraps to the origin below", 3, 100, 40, 7, 0, 0, 2, {{60, 20}, {60, 20}}, {},
       {{7, 42}, {30, 20}}, 42},
  };
  CWidget *desktop = BuildScene();
  for (const Case &c : cases) {
    CFlowLayout *layout = nullptr;
    CWidget *parent = FlowParent(desktop, c.parent_w, c.parent_h, &layout);
    layout->Mode = c.mode;
    layout->SetParameter1(c.origin_x);
    layout->SetParameter2(c.origin_y);
    layout->SetParameter3(c.gap_x);
    layout->SetParameter4(c.gap_y);
    // Obstacles are marked out of layout before Arrange, so they keep the position given here and
    // the others flow around them.
    for (const Point &o : c.obstacles) {
      CWidget *obstacle = new CWidget(parent);
      obstacle->SetOutOfLayout(1);
      obstacle->SetX(o.x);
      obstacle->SetY(o.y);
      obstacle->SetWidth(50);
      obstacle->SetHeight(20);
    }
    std::vector<CWidget *> kids;
    for (const Size &s : c.children) kids.push_back(Child(parent, s.w, s.h));
    // Called directly, so the positions can be read at once without running deferred calls.
    layout->Arrange(parent);
    for (size_t i = 0; i < kids.size(); ++i) {
      EXPECT_EQ(kids[i]->GetX(), c.expected[i].x) << c.name << " child " << i;
      EXPECT_EQ(kids[i]->GetY(), c.expected[i].y) << c.name << " child " << i;
    }
    // The height is not compared when obstacles are present, so content_height in those cases is
    // not a checked value.
    if (c.obstacles.empty()) {
      EXPECT_EQ(layout->ContentHeight, c.content_height) << c.name;
    }
    // Takes the parent away with its children, so the next case starts with an empty desktop.
    desktop->RemoveChild(parent);
  }
}

TEST_F(FlowTest, AHiddenChildIsPlacedButEndsTheMeasuredRun) {
  CWidget *desktop = BuildScene();
  CFlowLayout *layout = nullptr;
  CWidget *parent = FlowParent(desktop, 100, 100, &layout);
  layout->SetParameter2(4);
  CWidget *a = Child(parent, 80, 10);
  CWidget *hidden = Child(parent, 80, 10);
  CWidget *b = Child(parent, 80, 30);
  // 80 + 80 exceeds the width of 100, so each child has its own row: 4, 4 + 10 = 14 and 14 + 10 =
  // 24. The hidden one keeps its 10 pixels in the walk, while the measuring stops at it; counting
  // all three would give 50 + 8 = 58 instead of 18.
  hidden->SetVisible(0);
  layout->Arrange(parent);
  EXPECT_EQ(hidden->GetY(), 14);
  EXPECT_EQ(b->GetY(), 24);
  // Only the first child counts: 10 high plus twice the origin y.
  EXPECT_EQ(layout->ContentHeight, 10 + 2 * 4);
  EXPECT_EQ(a->GetY(), 4);
  desktop->RemoveChild(parent);
}

// A negative gap would put a child back onto what it met: the walk never
// ended. Gaps below 0 count as 0.
TEST_F(FlowTest, NegativeGapsAreClampedAndTheWalkEnds) {
  // No rows are needed; the call sets up the scene and the container that the property check at
  // the end uses.
  CFlowContainer *flow = BuildRow(0, 0);
  CWidget *desktop = GetDesktop()->GetWidget();
  for (UINT32 mode : {0u, 3u}) {
    CFlowLayout *layout = nullptr;
    CWidget *parent = FlowParent(desktop, 100, 40, &layout);
    layout->Mode = mode;
    // The clamp is in the setters, so the fields already read 0 before Arrange runs.
    layout->SetParameter3(-80);
    layout->SetParameter4(-50);
    EXPECT_EQ(layout->GapX, 0);
    EXPECT_EQ(layout->GapY, 0);
    CWidget *a = Child(parent, 60, 20);
    CWidget *b = Child(parent, 60, 20);
    layout->Arrange(parent);
    // In mode 0 the second child wraps straight below the first, at y 20. In mode 3 the second is
    // placed first, at y 40 - 20 = 20, and the first has no room left of it, so it goes to the
    // origin's x at y 20 + 20 = 40.
    if (mode == 0) {
      EXPECT_EQ(b->GetX(), 0);
      EXPECT_EQ(b->GetY(), 20);
    } else {
      EXPECT_EQ(a->GetX(), 0);
      EXPECT_EQ(a->GetY(), 40);
    }
    desktop->RemoveChild(parent);
  }
  // The same through the container's properties 344 and 345.
  INT32 negative = -30;
  // The nodes are declared from the tail to the head because each one needs the address of the
  // next.
  LayoutPropertyNode gap_y = {345, PROPERTY_TYPE_DWORD, 4, &negative, nullptr};
  LayoutPropertyNode gap_x = {344, PROPERTY_TYPE_DWORD, 4, &negative, &gap_y};
  flow->ApplyProperties(&gap_x);
  EXPECT_EQ(flow->Layout->GapX, 0);
  EXPECT_EQ(flow->Layout->GapY, 0);
}

// Children linked without passing through the item array (a widget made with
// the parent given) are arranged too: the scratch array is sized from the
// child list, not from the items.
TEST_F(FlowTest, TheScratchArrayHoldsEveryChild) {
  CWidget *desktop = BuildScene();
  CFlowLayout *layout = nullptr;
  CWidget *parent = FlowParent(desktop, 100, 400, &layout);
  std::vector<CWidget *> kids;
  for (int i = 0; i < 250; ++i) {
    CWidget *c = new CWidget(nullptr);
    c->SetWidth(10);
    c->SetHeight(10);
    // AddChild links the widget without the notice that Child sends, which is what keeps ItemCount
    // at 0 below.
    parent->AddChild(c);
    c->Release();  // the parent's reference keeps it
    kids.push_back(c);
  }
  EXPECT_EQ(layout->ItemCount, 0);
  layout->Arrange(parent);
  // Ten children of 10 fill a row of 100, so index 9 ends the first row and index 10 starts the
  // second. 250 children make 25 rows; the last is index 249 at x 90 and y 24 * 10 = 240.
  EXPECT_EQ(kids[9]->GetX(), 90);
  EXPECT_EQ(kids[10]->GetY(), 10);
  EXPECT_EQ(kids[249]->GetX(), 90);
  EXPECT_EQ(kids[249]->GetY(), 240);
  EXPECT_EQ(layout->ContentHeight, 250);
  desktop->RemoveChild(parent);
}

TEST_F(FlowTest, ParametersAreScaledAndTheModeIsTaken) {
  CFlowContainer *flow = BuildRow(0, 0);
  // Factor 0 scales the horizontal parameters and factor 1 the vertical ones. They must be in
  // place before ApplyProperties, where the scaling happens.
  ScreenScaleFactors[0] = 1.5f;
  ScreenScaleFactors[1] = 0.5f;
  INT32 values[4] = {10, 11, 7, 9};
  UINT32 mode = 3;
  LayoutPropertyNode m = {407, PROPERTY_TYPE_DWORD, 4, &mode, nullptr};
  LayoutPropertyNode p45 = {345, PROPERTY_TYPE_DWORD, 4, &values[3], &m};
  LayoutPropertyNode p44 = {344, PROPERTY_TYPE_DWORD, 4, &values[2], &p45};
  LayoutPropertyNode p43 = {343, PROPERTY_TYPE_DWORD, 4, &values[1], &p44};
  LayoutPropertyNode p42 = {342, PROPERTY_TYPE_DWORD, 4, &values[0], &p43};
  flow->ApplyProperties(&p42);
  // Results are cut, not rounded: 11 * 0.5 = 5.5 gives 5, 7 * 1.5 = 10.5 gives 10 and 9 * 0.5 =
  // 4.5 gives 4.
  EXPECT_EQ(flow->Layout->OriginX, 15);
  EXPECT_EQ(flow->Layout->OriginY, 5);
  EXPECT_EQ(flow->Layout->GapX, 10);
  EXPECT_EQ(flow->Layout->GapY, 4);
  EXPECT_EQ(flow->Mode, 3);
  // The mode is kept twice, in the container for focus moves and in the layout for placement, and
  // the property has to reach both.
  EXPECT_EQ(flow->Layout->Mode, 3u);
  // Without 407 the mode stays.
  LayoutPropertyNode only_origin = {342, PROPERTY_TYPE_DWORD, 4, &values[0], nullptr};
  flow->ApplyProperties(&only_origin);
  EXPECT_EQ(flow->Mode, 3);
}

TEST_F(FlowTest, FitToHeightFollowsTheContentFromTheMainLoop) {
  CWidget *desktop = BuildScene();
  CFlowContainer *flow = new CFlowContainer(desktop);
  flow->Release();
  flow->GetWidget()->SetWidth(300);
  UINT8 yes = 1;
  INT32 origin_y = 2;
  LayoutPropertyNode oy = {343, PROPERTY_TYPE_DWORD, 4, &origin_y, nullptr};
  // Property 330 is a single byte that turns the fit on; 343 behind it sets the origin's y.
  LayoutPropertyNode fit = {330, PROPERTY_TYPE_BYTE, 1, &yes, &oy};
  flow->ApplyProperties(&fit);
  flow->ApplyProperties(&fit);  // a second application adds no second observer
  // Empty: everything 0 high, the bar too.
  EXPECT_EQ(flow->Content->GetHeight(), 0);
  EXPECT_EQ(flow->FlowWidget->GetHeight(), 0);
  // The bar is 6 lower than the content, so an empty flow would give -6 if the height were not
  // held at 0.
  EXPECT_EQ(flow->HighlightBar->GetHeight(), 0);
  EXPECT_EQ(flow->FlowWidget->ObserversInUse, 1);
  Child(flow->GetInnerWidget(), 200, 30);
  Child(flow->GetInnerWidget(), 200, 20);
  // The new height is worked out in a deferred call, so nothing below holds until the queue has
  // run.
  Settle();
  // Two rows: 30 + 20, plus twice the origin y.
  EXPECT_EQ(flow->Layout->ContentHeight, 54);
  EXPECT_EQ(flow->Content->GetHeight(), 54);
  EXPECT_EQ(flow->FlowWidget->GetHeight(), 54);
  // 54 - 6 = 48, the bar's fixed difference to the content.
  EXPECT_EQ(flow->HighlightBar->GetHeight(), 48);
  EXPECT_EQ(flow->GetWidget()->GetHeight(), 54);
  // Without fit the content takes the view's height.
  CFlowContainer *fixed = new CFlowContainer(desktop);
  fixed->Release();
  fixed->GetWidget()->SetHeight(29);
  // An empty property list still has to set the container up, here without the fit.
  fixed->ApplyProperties(nullptr);
  EXPECT_EQ(fixed->FlowWidget->GetHeight(), 29);
  fixed->GetWidget()->SetHeight(40);
  // A resize of the view reaches the bar at once, with no deferred call: 40 - 6 = 34. The width is
  // taken over without any margin.
  EXPECT_EQ(fixed->HighlightBar->GetHeight(), 34);
  fixed->GetWidget()->SetWidth(500);
  EXPECT_EQ(fixed->FlowWidget->GetWidth(), 500);
  EXPECT_EQ(fixed->HighlightBar->GetWidth(), 500);
}

TEST_F(FlowTest, CommandsMoveTheFocusByModeOrPassOn) {
  // One command sent while row `from` has the focus. A command is either used for a move,
  // swallowed, or passed on, so a case with a move has passed at 0.
  struct Case {
    INT32 mode;
    INT32 from;
    UINT32 command;
    INT32 to;
    UINT32 passed;  // 0 = nothing reached the parent control
  };
  // Mode 0 passes everything on. Mode 1 moves on left, right and tab; modes 3 and 5 move on left
  // or right but pass tab on. Moves wrap at both ends: from row 2 to the right comes row 0, from
  // row 0 to the left comes row 2.
  const Case cases[] = {
      {0, 1, CMD_LEFT, 1, CMD_LEFT},   {0, 1, CMD_RIGHT, 1, CMD_RIGHT}, {0, 1, CMD_TAB, 1, CMD_TAB},
      {1, 1, CMD_RIGHT, 2, 0},         {1, 2, CMD_RIGHT, 0, 0},         {1, 0, CMD_LEFT, 2, 0},
      {1, 2, CMD_TAB, 0, 0},           {3, 1, CMD_TAB, 1, CMD_TAB},     {3, 0, CMD_LEFT, 2, 0},
      {3, 2, CMD_RIGHT, 0, 0},         {5, 1, CMD_LEFT, 0, 0},          {5, 1, CMD_TAB, 1, CMD_TAB},
      {1, 1, CMD_FLOW_CONSUMED, 1, 0}, {1, 1, CMD_DOWN, 1, CMD_DOWN},   {1, 1, CMD_ENSURE_VISIBLE, 1, CMD_ENSURE_VISIBLE},
  };
  CFlowContainer *flow = BuildRow(3, 0);
  for (const Case &c : cases) {
    flow->Mode = c.mode;
    GetInputManager()->SetFocusInLists(rows_[c.from]->GetWidget());
    // A case means nothing unless the container itself knows the focused row, so this stops the
    // test instead of going on.
    ASSERT_EQ(flow->GetWidget()->GetFocusChild(), rows_[c.from]->GetWidget());
    // Cleared after the focus is set up, so events from that step are not taken for the command's
    // result.
    log_->codes.clear();
    flow->OnCommand(c.command);
    EXPECT_EQ(FocusedRow(), c.to) << "mode " << c.mode << " command " << c.command;
    std::vector<UINT32> passed;
    // A focus move also reports child focus events to the parent; they are dropped here so that
    // what remains is the passed command.
    for (UINT32 code : log_->codes)
      if (code != EVT_CHILD_FOCUSED && code != EVT_CHILD_UNFOCUSED) passed.push_back(code);
    EXPECT_EQ(passed, c.passed ? std::vector<UINT32>{c.passed} : std::vector<UINT32>{})
        << "mode " << c.mode << " command " << c.command;
  }
  // Nothing focusable elsewhere: the focus stays.
  rows_[0]->SetControlState(CONTROL_HIDDEN);
  // Hidden and disabled rows are both skipped as targets, which leaves row 1 as the only
  // candidate.
  rows_[2]->SetControlState(CONTROL_DISABLED);
  flow->Mode = 1;
  GetInputManager()->SetFocusInLists(rows_[1]->GetWidget());
  flow->OnCommand(CMD_RIGHT);
  EXPECT_EQ(FocusedRow(), 1);
  // Keys themselves are never the container's.
  EXPECT_FALSE(flow->OnKey(KEY_ACTION_LEFT));
}

TEST_F(FlowTest, FocusAndHoverPaintTheBarAndReachTheItem) {
  CFlowContainer *flow = BuildRow(2, 1);
  flow->SetActionCookie(0x77);
  flow->SetItemCallback(RecordItem);
  UINT32 focused = 0xFF112233, hover = 0xFF445566;
  // 336 is the focused colour and 337 the hover colour.
  LayoutPropertyNode p337 = {337, PROPERTY_TYPE_DWORD, 4, &hover, nullptr};
  LayoutPropertyNode p336 = {336, PROPERTY_TYPE_DWORD, 4, &focused, &p337};
  flow->ApplyProperties(&p336);
  CWidget *bar = flow->HighlightBar;
  struct Step {
    const char *what;
    UINT32 command;
    UINT32 bar;
  };
  // Hover first, then focus, hover again while focused, leave while focused,
  // then the focus goes.
  const Step steps[] = {
      {"enter", EVT_CHILD_POINTER_ENTER, hover},  {"leave", EVT_CHILD_POINTER_LEAVE, 0},
      {"focus", EVT_CHILD_FOCUSED, focused},      {"enter focused", EVT_CHILD_POINTER_ENTER, focused},
      {"leave focused", EVT_CHILD_POINTER_LEAVE, focused}, {"unfocus", EVT_CHILD_UNFOCUSED, 0},
  };
  for (const Step &s : steps) {
    // The container learns which child got the focus from this global, so it must name the row
    // before the event is sent.
    if (s.command == EVT_CHILD_FOCUSED) LastFocusedWidget = rows_[1]->GetWidget();
    flow->OnCommand(s.command);
    EXPECT_EQ(bar->GetBackgroundColor(), s.bar) << s.what;
  }
  EXPECT_EQ(flow->GetWidget()->GetFocusChild(), rows_[1]->GetWidget());
  // The focus events reach the item and the parent; hover reaches neither.
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0].cookie, 0x77u);
  EXPECT_EQ(gCalls[0].event, (UINT32)FLOW_EVENT_FOCUS);
  EXPECT_FALSE(gCalls[0].has_argument);
  // Gaining and losing the focus use the same event number; the argument, absent or present, tells
  // them apart.
  EXPECT_EQ(gCalls[1].event, (UINT32)FLOW_EVENT_FOCUS);
  EXPECT_TRUE(gCalls[1].has_argument);
  EXPECT_EQ(gCalls[1].argument, (UINT32)FLOW_UNFOCUSED_ARGUMENT);
  EXPECT_EQ(log_->codes, (std::vector<UINT32>{EVT_CHILD_FOCUSED, EVT_CHILD_UNFOCUSED}));
  // The row records itself for the container above.
  EXPECT_EQ(LastFocusedWidget, flow->GetWidget());

  // Hovered but not focused with 337 at 0: the focused colour.
  UINT32 zero = 0;
  LayoutPropertyNode no_hover = {337, PROPERTY_TYPE_DWORD, 4, &zero, nullptr};
  // Applied after the unfocus step, so the next enter is a plain hover and shows the fallback
  // colour.
  flow->ApplyProperties(&no_hover);
  flow->OnCommand(EVT_CHILD_POINTER_ENTER);
  EXPECT_EQ(bar->GetBackgroundColor(), focused);
}

TEST_F(FlowTest, AFocusedImageTakesThePlaceOfTheBar) {
  CFlowContainer *flow = BuildRow(1, 0);
  UINT32 focused = 0xFF112233;
  UINT16 id = 7;
  LayoutPropertyNode image = {373, PROPERTY_TYPE_WORD, 2, &id, nullptr};
  // A focused colour is set as well, so the bar staying at 0 below shows that the image replaces
  // it and not that a colour was lacking.
  LayoutPropertyNode colour = {336, PROPERTY_TYPE_DWORD, 4, &focused, &image};
  flow->ApplyProperties(&colour);
  CWidget *view = flow->GetWidget();
  // Set before the event, as the container reads the focused child from here.
  LastFocusedWidget = rows_[0]->GetWidget();
  flow->OnCommand(EVT_CHILD_FOCUSED);
  EXPECT_EQ(view->GetImageShown(), 1);
  EXPECT_EQ(flow->HighlightBar->GetBackgroundColor(), 0u);
  flow->OnCommand(EVT_CHILD_POINTER_LEAVE);  // focused: stays
  EXPECT_EQ(view->GetImageShown(), 1);
  flow->OnCommand(EVT_CHILD_UNFOCUSED);
  EXPECT_EQ(view->GetImageShown(), 0);
  flow->OnCommand(EVT_CHILD_POINTER_ENTER);
  // Hover alone shows the image too, and leaving hides it again because the focus is gone by then.
  EXPECT_EQ(view->GetImageShown(), 1);
  flow->OnCommand(EVT_CHILD_POINTER_LEAVE);
  EXPECT_EQ(view->GetImageShown(), 0);
}

TEST_F(FlowTest, RelayoutRelinksTheParentsChildrenInItemOrder) {
  CWidget *desktop = BuildScene();
  CWidget *owner_widget = new CWidget(desktop);
  CommandLog *log = new CommandLog();
  owner_widget->SetOwner(log);
  log->Release();
  CFlowLayout *layout = nullptr;
  CWidget *parent = FlowParent(owner_widget, 600, 100, &layout);
  CFlowContainer *a = new CFlowContainer(parent);
  a->Release();
  CFlowContainer *b = new CFlowContainer(parent);
  b->Release();
  a->GetWidget()->SetWidth(100);
  a->GetWidget()->SetHeight(10);
  b->GetWidget()->SetWidth(50);
  b->GetWidget()->SetHeight(10);
  // The item order says b first.
  ASSERT_EQ(layout->ItemCount, 2);
  // Only the item array is swapped; the child list still has a before b. After the relayout both
  // must agree, and b, 50 wide, pushes a to x 50.
  layout->Items[0] = b->GetWidget();
  layout->Items[1] = a->GetWidget();
  a->OnCommand(CMD_RELAYOUT);
  EXPECT_EQ(parent->GetFirstChild(), b->GetWidget());
  EXPECT_EQ(parent->GetLastChild(), a->GetWidget());
  EXPECT_EQ(b->GetWidget()->GetX(), 0);
  EXPECT_EQ(a->GetWidget()->GetX(), 50);
  // The command goes on upwards once, to the owner above the parent, after the parent's own
  // children are arranged.
  EXPECT_EQ(log->codes, std::vector<UINT32>{CMD_RELAYOUT});
  // A parent without a layout: nothing happens, nothing is passed on.
  log->codes.clear();
  // Built directly under the widget that the log owns, which has no layout. The log would see the
  // command if it were passed on.
  CFlowContainer *loose = new CFlowContainer(owner_widget);
  loose->Release();
  loose->OnCommand(CMD_RELAYOUT);
  EXPECT_TRUE(log->codes.empty());
}
