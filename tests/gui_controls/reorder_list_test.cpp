// The reorder list: rows dragged with the pointer through the framework (the
// board pointer, the dispatcher, the rows' drag trackers and the deferred
// observers), the drop that takes the new order from the rows' positions and
// reports it, the ids from an ordered value list, lists longer than the order
// arrays, rows that leave, and the keys that move the focus and scroll.
#include <algorithm>
#include <vector>

#include "gui/framework/bound_value.h"
#include "gui/framework/containers/reorder_list.h"
#include "gui/framework/controls/control_types.h"
#include "gui/framework/pointer_dispatcher.h"
#include "support/base_lib.h"
#include "tests/gui_controls/control_fixture.h"

namespace {

using Values = std::vector<UINT16>;

// Each report of event 9 with the values of the rows (gRows of them).
std::vector<Values> gReports;
UINT32 gRows = 0;
std::vector<UINT32> gOtherEvents;

VOID RecordOrder(UINT64 Cookie, UINT32 *Event, VOID *Argument) {
  if (*Event != REORDER_EVENT_ORDER || Argument == nullptr) {
    gOtherEvents.push_back(*Event);
    return;
  }
  const UINT16 *v = static_cast<const UINT16 *>(Argument);
  gReports.emplace_back(v, v + gRows);
}

class CommandLog : public CElement {
 public:
  VOID OnCommand(UINT32 Code) override { codes.push_back(Code); }
  std::vector<UINT32> codes;
};

constexpr INT32 kListX = 100, kListY = 50, kListW = 200, kListH = 400;
constexpr INT32 kAcross = 30;  // rows' size across the list

class ReorderListTest : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    gReports.clear();
    gOtherEvents.clear();
    ScreenScaleFactors[0] = ScreenScaleFactors[1] = 1.0f;
    CWidget *desktop = Scene();
    holder_ = new CWidget(desktop);
    log_ = new CommandLog();
    holder_->SetOwner(log_);
    log_->Release();
  }
  void TearDown() override {
    LastFocusedWidget = nullptr;
    ctltest::ControlTest::TearDown();
  }

  // A list of Count rows, each Size long along the list and Gap apart, ids
  // 11, 12, ... built as the page factory does: the container's properties
  // first, then the rows.
  CReorderListContainer *Build(UINT32 count, BOOLEAN vertical, INT32 size, INT32 gap = 0) {
    vertical_ = vertical;
    size_ = size;
    gap_ = gap;
    const CONTROL_CLASS *type = FindControlType(LAYOUT_REORDER_LIST);
    EXPECT_NE(type, nullptr);
    list_ = static_cast<CReorderListContainer *>(type->Construct(holder_));
    list_->Release();
    Place(list_, kListX, kListY, kListW, kListH);
    ctltest::Props props;
    props.Set(340, vertical ? 0 : 1).Set(346, 0).Set(347, (UINT32)gap);
    list_->ApplyProperties(props.Head());
    list_->SetActionCookie(0x77);
    list_->SetItemCallback(RecordOrder);
    for (UINT32 i = 0; i < count; ++i) {
      CControl *row = new CControl(list_->GetInnerWidget());
      row->Release();
      row->GetWidget()->SetWidth(vertical ? kAcross : size);
      row->GetWidget()->SetHeight(vertical ? size : kAcross);
      row->GetWidget()->SetId(11 + i);
      row->SetControlInteractive(TRUE);
      row->SetControlState(CONTROL_NORMAL);
      row->RegisterFocusable();
      rows_.push_back(row);
    }
    gRows = count;
    Settle();
    return list_;
  }
  void Settle() { RunDeferredCalls(GetDeferredCallList()); }
  // The list goes, with the focus entries of its rows.
  void Drop() {
    GetInputManager()->ClearFocusLists();
    holder_->RemoveChild(list_->GetWidget());
    Settle();
  }
  // One main-loop turn of pointer input: the events, then the deferred calls.
  void Pointer() {
    PollPointerUntilIdle();
    Settle();
  }
  CWidget *Row(UINT32 i) { return rows_[i]->GetWidget(); }
  // Screen point of the middle of row I's slot, moved by Along along the
  // list and Across across it.
  void PointAt(UINT32 i, INT32 along, INT32 across, INT32 *x, INT32 *y) {
    INT32 slot = (INT32)i * (size_ + gap_) + size_ / 2 + along;
    *x = vertical_ ? kListX + kAcross / 2 + across : kListX + slot;
    *y = vertical_ ? kListY + slot : kListY + kAcross / 2 + across;
  }
  void PressRow(UINT32 i) {
    PointAt(i, 0, 0, &at_x_, &at_y_);
    pointer_.MoveTo(at_x_, at_y_);
    pointer_.SetButton(host::BoardPointer::kLeft, true);
    Pointer();
  }
  void MoveBy(INT32 along, INT32 across) {
    at_x_ += vertical_ ? across : along;
    at_y_ += vertical_ ? along : across;
    pointer_.MoveTo(at_x_, at_y_);
    Pointer();
  }
  void Release() {
    pointer_.SetButton(host::BoardPointer::kLeft, false);
    Pointer();
  }
  INT32 Along(CWidget *w) { return vertical_ ? w->GetY() : w->GetX(); }
  INT32 Across(CWidget *w) { return vertical_ ? w->GetX() : w->GetY(); }
  // The ids of the list widget's children, first to last.
  Values Chain() {
    Values ids;
    for (CWidget *c = list_->GetInnerWidget()->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
      ids.push_back((UINT16)c->GetId());
    return ids;
  }
  // The ids by slot, top to bottom (left to right).
  Values BySlot() {
    std::vector<std::pair<INT32, UINT16>> slots;
    for (CWidget *c = list_->GetInnerWidget()->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
      slots.push_back({Along(c), (UINT16)c->GetId()});
    std::sort(slots.begin(), slots.end());
    Values ids;
    for (auto &s : slots) ids.push_back(s.second);
    return ids;
  }
  INT32 FocusedRow() {
    CWidget *f = GetPointerDispatcher()->Focus->GetFocused();
    for (size_t i = 0; i < rows_.size(); ++i)
      if (Row((UINT32)i) == f) return (INT32)i;
    return -1;
  }
  void Animate() {
    for (int i = 0; i < 3; ++i) {
      AdvanceMs(60);
      GetAnimationManager()->AnimationTick();
    }
  }

  CWidget *holder_ = nullptr;
  CommandLog *log_ = nullptr;
  CReorderListContainer *list_ = nullptr;
  std::vector<CControl *> rows_;
  BOOLEAN vertical_ = TRUE;
  INT32 size_ = 40, gap_ = 0;
  INT32 at_x_ = 0, at_y_ = 0;
};

TEST_F(ReorderListTest, DraggedRowsSwapWithTheNeighbourTheyPassAndLandInItsSlot) {
  struct Case {
    const char *name;
    BOOLEAN vertical;
    UINT32 pressed;
    std::vector<INT32> moves;  // pointer steps along the list
    Values during;             // by slot after the moves, before the release
    Values after;              // chain and report after the release
  };
  const Case cases[] = {
      {"less than half a row goes home", TRUE, 1, {19}, {11, 12, 13, 14}, {11, 12, 13, 14}},
      {"less than half a row up goes home", TRUE, 2, {-19}, {11, 12, 13, 14}, {11, 12, 13, 14}},
      {"past the middle of the row below", TRUE, 1, {20}, {11, 13, 12, 14}, {11, 13, 12, 14}},
      {"past the middle of the row above", TRUE, 3, {-20}, {11, 12, 14, 13}, {11, 12, 14, 13}},
      {"past three rows in one drag", TRUE, 0, {20, 20, 20, 20, 20, 20}, {12, 13, 14, 11}, {12, 13, 14, 11}},
      {"up past three rows", TRUE, 3, {-20, -20, -20, -20, -20, -20}, {14, 11, 12, 13}, {14, 11, 12, 13}},
      {"below the last slot is held at the end", TRUE, 2, {200}, {11, 12, 14, 13}, {11, 12, 14, 13}},
      {"a horizontal row past its right neighbour", FALSE, 0, {20}, {12, 11, 13, 14}, {12, 11, 13, 14}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    rows_.clear();
    gReports.clear();
    Build(4, c.vertical, 40);
    PressRow(c.pressed);
    for (INT32 step : c.moves) MoveBy(step, 0);
    EXPECT_EQ(BySlot(), c.during);
    Release();
    EXPECT_EQ(Chain(), c.after);
    EXPECT_EQ(BySlot(), c.after);
    for (UINT32 i = 0; i < 4; ++i) EXPECT_EQ(Across(Row(i)), 0) << i;
    // Every row sits in a slot of its own.
    INT32 slot = 0;
    for (CWidget *r = list_->GetInnerWidget()->GetFirstChild(); r != nullptr; r = r->GetNextSibling(), slot += 40)
      EXPECT_EQ(Along(r), slot);
    ASSERT_EQ(gReports.size(), 1u);
    EXPECT_EQ(gReports[0], c.after);
    Drop();
  }
}

TEST_F(ReorderListTest, ARowPastTheMiddleBelowSwapsAtOnceTheNeighbourJumpingHome) {
  Build(4, TRUE, 40);
  PressRow(1);
  MoveBy(20, 0);
  // Row 2 took row 1's home at once; row 1 sits in row 2's slot until the
  // pointer moves it again.
  EXPECT_EQ(Row(2)->GetY(), 40);
  EXPECT_EQ(Row(1)->GetY(), 80);
  MoveBy(5, 0);
  EXPECT_EQ(Row(1)->GetY(), 65);
  EXPECT_EQ(Row(2)->GetY(), 40);
  Release();
  EXPECT_EQ(Row(1)->GetY(), 80);
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_EQ(gReports[0], (Values{11, 13, 12, 14}));
}

TEST_F(ReorderListTest, AVerticalListUndoesSidewaysMoves) {
  Build(4, TRUE, 40);
  PressRow(1);
  MoveBy(0, 50);
  EXPECT_EQ(Row(1)->GetX(), 0);
  MoveBy(5, -70);
  EXPECT_EQ(Row(1)->GetX(), 0);
  EXPECT_EQ(Row(1)->GetY(), 45);
  Release();
  EXPECT_EQ(Row(1)->GetX(), 0);
  EXPECT_EQ(Row(1)->GetY(), 40);
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_EQ(gReports[0], (Values{11, 12, 13, 14}));
}

TEST_F(ReorderListTest, AReleaseWithoutDragReportsTheOrderAndAllOnesCookieOnlyApplies) {
  Build(4, TRUE, 40);
  // A click on a row: the current order.
  PressRow(2);
  Release();
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_EQ(gReports[0], (Values{11, 12, 13, 14}));
  EXPECT_EQ(Chain(), (Values{11, 12, 13, 14}));
  // Without an item the new order is applied and not reported.
  list_->SetActionCookie(NO_ITEM_COOKIE);
  PressRow(0);
  MoveBy(20, 0);
  Release();
  EXPECT_EQ(Chain(), (Values{12, 11, 13, 14}));
  EXPECT_EQ(BySlot(), (Values{12, 11, 13, 14}));
  EXPECT_EQ(gReports.size(), 1u);
  EXPECT_TRUE(gOtherEvents.empty());
}

TEST_F(ReorderListTest, TheFocusOrderFollowsTheNewOrder) {
  Build(4, TRUE, 40);
  PressRow(0);
  MoveBy(20, 0);
  MoveBy(20, 0);
  MoveBy(20, 0);
  Release();
  ASSERT_EQ(Chain(), (Values{12, 13, 11, 14}));
  // From the first row, the next entries are in the new order.
  CFocusList *focus = GetPointerDispatcher()->Focus;
  focus->SetFocus(Row(1));
  std::vector<INT32> walk;
  for (int i = 0; i < 3; ++i) {
    CWidget *next = nullptr;
    focus->Navigate(FOCUS_NAV_NEXT, &next);
    ASSERT_NE(next, nullptr);
    focus->SetFocus(next);
    walk.push_back(FocusedRow());
  }
  EXPECT_EQ(walk, (std::vector<INT32>{2, 0, 3}));
}

TEST_F(ReorderListTest, AnOrderedValueListGivesTheRowsTheirIds) {
  struct Case {
    const char *name;
    Values values;
    INT32 length_change;  // added to the record's length
    Values ids;
  };
  const Case cases[] = {
      {"one value per row", {7, 8, 9, 10}, 0, {7, 8, 9, 10}},
      {"fewer values than rows", {7, 8}, 0, {7, 8, 13, 14}},
      {"more values than rows", {7, 8, 9, 10, 11, 12}, 0, {7, 8, 9, 10}},
      {"values beyond the data are not read", {7, 8, 9, 10}, -2, {11, 12, 13, 14}},
  };
  Build(4, TRUE, 40);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (UINT32 i = 0; i < 4; ++i) Row(i)->SetId(11 + i);
    UINT32 length = 0;
    BOUND_ORDERED_VALUES *data = NewOrderedValues(c.values.data(), (UINT8)c.values.size(), &length);
    ASSERT_NE(data, nullptr);
    list_->SetBoundData(data, (UINT32)((INT32)length + c.length_change));  // the list owns it now
    EXPECT_EQ(Chain(), c.ids);
  }
  // Another code, or a record too short for its fields, leaves the ids.
  UINT32 other[4] = {201, 0, 0, 0};
  VOID *copy = HeapAllocZero(sizeof(other));
  CopyBytes(copy, other, sizeof(other));
  list_->SetBoundData(copy, sizeof(other));
  UINT32 length = 0;
  UINT16 one = 5;
  BOUND_ORDERED_VALUES *data = NewOrderedValues(&one, 1, &length);
  ASSERT_NE(data, nullptr);
  list_->SetBoundData(data, 8);
  EXPECT_EQ(Chain(), (Values{11, 12, 13, 14}));
}

TEST_F(ReorderListTest, ListsLongerThanTheOrderArraysOrderTheFirstTenAndReportEveryRow) {
  struct Case {
    const char *name;
    UINT32 pressed;
    INT32 move;
    Values order;
  };
  const Case cases[] = {
      {"a swap among the first ten", 0, 15, {12, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
      {"the eleventh row into the tenth slot", 10, -15, {11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 20, 22}},
      {"a swap past the tenth slot", 11, -15, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 21}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    rows_.clear();
    gReports.clear();
    Build(12, TRUE, 30);
    PressRow(c.pressed);
    MoveBy(c.move, 0);
    Release();
    EXPECT_EQ(Chain(), c.order);
    EXPECT_EQ(BySlot(), c.order);
    ASSERT_EQ(gReports.size(), 1u);
    EXPECT_EQ(gReports[0], c.order);
    Drop();
  }
}

TEST_F(ReorderListTest, RowsThatLeaveAreNeitherOrderedNorTouched) {
  Build(4, TRUE, 40);
  // The last row added is the dragged one until a press: it leaves first.
  GetInputManager()->ClearFocusLists();
  CWidget *list = list_->GetInnerWidget();
  list->RemoveChild(Row(3));
  list->RemoveChild(Row(0));
  Settle();
  gRows = 2;
  EXPECT_EQ(list_->Layout->ItemCount, 4);
  // A release with no row pressed orders what remains.
  list_->OnPointerRelease(0, 0, 0, nullptr);
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_EQ(gReports[0], (Values{12, 13}));
  EXPECT_EQ(Chain(), (Values{12, 13}));
  PressRow(0);  // row 1's slot now
  MoveBy(20, 0);
  Release();
  EXPECT_EQ(Chain(), (Values{13, 12}));
  ASSERT_EQ(gReports.size(), 2u);
  EXPECT_EQ(gReports[1], (Values{13, 12}));
  // An empty list has nothing to drop.
  list->RemoveChild(Row(1));
  list->RemoveChild(Row(2));
  list_->OnPointerRelease(0, 0, 0, nullptr);
  EXPECT_EQ(gReports.size(), 2u);
}

TEST_F(ReorderListTest, BuildingAndPropertiesDoNotMoveRowsOutOfTheirSlots) {
  Build(4, TRUE, 40);
  // A row's own x stays; so do the slots after a height change.
  Row(3)->SetX(6);
  Row(1)->SetHeight(50);
  Settle();
  EXPECT_EQ(Row(3)->GetX(), 6);
  EXPECT_EQ(Row(2)->GetY(), 90);
  EXPECT_EQ(Row(3)->GetY(), 130);
  EXPECT_EQ(list_->GetInnerWidget()->GetHeight(), 170);
  // A release then reports the order as it shows.
  list_->OnPointerRelease(0, 0, 0, nullptr);
  EXPECT_EQ(Row(3)->GetY(), 130);
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_EQ(gReports[0], (Values{11, 12, 13, 14}));
}

TEST_F(ReorderListTest, UpAndDownMoveTheFocusAndScrollAtTheEdges) {
  // Twelve rows of 36 with a gap of 4 in a 400 high view: slots of 40.
  Build(12, TRUE, 36, 4);
  CWidget *list = list_->GetInnerWidget();
  struct Case {
    const char *name;
    INT32 from;
    UINT16 scan;
    INT32 to;
    INT32 list_y;  // the list's y after the scroll
  };
  const Case cases[] = {
      {"down inside the view", 0, SCAN_DOWN, 1, 0},
      {"down onto a row below the view", 9, SCAN_DOWN, 10, -(450 + 36 - 50 - 400) - 4},
      {"up inside the view", 10, SCAN_UP, 9, -40},
      {"up onto a row above the view", 1, SCAN_UP, 0, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GetInputManager()->SetFocusInLists(Row((UINT32)c.from));
    PressKey(c.scan, 0);
    Animate();
    EXPECT_EQ(FocusedRow(), c.to);
    EXPECT_EQ(list->GetY(), c.list_y);
  }
  // Past the first row the parent takes it.
  log_->codes.clear();
  GetInputManager()->SetFocusInLists(Row(0));
  log_->codes.clear();
  PressKey(SCAN_UP, 0);
  EXPECT_EQ(FocusedRow(), 0);
  EXPECT_NE(std::find(log_->codes.begin(), log_->codes.end(), CMD_UP), log_->codes.end());
}

TEST_F(ReorderListTest, HomeAndEndFocusTheEndsAndScrollThemIntoView) {
  Build(12, TRUE, 36, 4);
  CWidget *list = list_->GetInnerWidget();
  // End from the top: the last row at the bottom edge with the margin.
  GetInputManager()->SetFocusInLists(Row(0));
  PressKey(SCAN_END, 0);
  Animate();
  EXPECT_EQ(FocusedRow(), 11);
  EXPECT_EQ(list->GetY(), 400 - 440 - 36 - 4);
  // Home from the middle: the first row at the top with the margin.
  list->SetY(-40);
  GetInputManager()->SetFocusInLists(Row(6));
  PressKey(SCAN_HOME, 0);
  Animate();
  EXPECT_EQ(FocusedRow(), 0);
  EXPECT_EQ(list->GetY(), 4);
  // Commands of the other axis go to the parent; the sideways keys of a
  // vertical list are not its own.
  log_->codes.clear();
  list_->OnCommand(CMD_LEFT);
  list_->OnCommand(CMD_RELAYOUT);
  EXPECT_EQ(log_->codes, (std::vector<UINT32>{CMD_LEFT, CMD_RELAYOUT}));
}

TEST_F(ReorderListTest, AListRemovedUnderThePointerLeavesNothingBehindThatCallsIt) {
  Build(4, TRUE, 40);
  // The pointer rests below the rows: the dispatcher holds the list's
  // scroll area while the list goes.
  pointer_.MoveTo(kListX + 10, kListY + 300);
  Pointer();
  Drop();
  pointer_.MoveTo(kListX + 12, kListY + 310);
  Pointer();
  Settle();
  EXPECT_TRUE(gReports.empty());
}

}  // namespace
