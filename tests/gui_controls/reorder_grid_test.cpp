// The reorder grid: cells in wrapping rows, dragged sideways with the board
// pointer through the dispatcher and the cells' drag trackers, held inside
// the grid when moved up or down, and the drop that makes the focus order
// follow the cells from left to right; the keys that move the focus.
#include <algorithm>
#include <vector>

#include "gui/framework/containers/reorder_grid.h"
#include "gui/framework/controls/control_types.h"
#include "gui/framework/pointer_dispatcher.h"
#include "tests/gui_controls/control_fixture.h"

namespace {

class CommandLog : public CElement {
 public:
  VOID OnCommand(UINT32 Code) override { codes.push_back(Code); }
  std::vector<UINT32> codes;
};

constexpr INT32 kGridX = 100, kGridY = 50;

struct Cell {
  INT32 w, h;
};

class ReorderGridTest : public ctltest::ControlTest {
 protected:
  void SetUp() override {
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

  // A grid whose cells area is Width x Height (the view adds its insets),
  // built as the page factory does: the properties first, then the cells.
  void Build(const std::vector<Cell> &cells, INT32 width, INT32 height, INT32 colGap, INT32 rowGap, INT32 ox = 0,
             INT32 oy = 0) {
    const CONTROL_CLASS *type = FindControlType(LAYOUT_REORDER_GRID);
    ASSERT_NE(type, nullptr);
    grid_ = static_cast<CReorderGridContainer *>(type->Construct(holder_));
    grid_->Release();
    Place(grid_, kGridX, kGridY, width + 2 * grid_->InsetX, height + 2 * grid_->InsetY);
    ctltest::Props props;
    props.Set(342, (UINT32)ox).Set(343, (UINT32)oy).Set(344, (UINT32)colGap).Set(345, (UINT32)rowGap);
    grid_->ApplyProperties(props.Head());
    cells_.clear();
    for (const Cell &c : cells) {
      CControl *cell = new CControl(grid_->GetInnerWidget());
      cell->Release();
      cell->GetWidget()->SetWidth(c.w);
      cell->GetWidget()->SetHeight(c.h);
      cell->SetControlInteractive(TRUE);
      cell->SetControlState(CONTROL_NORMAL);
      cell->RegisterFocusable();
      cells_.push_back(cell->GetWidget());
    }
    grid_->GetInnerWidget()->GetLayout()->Arrange(grid_->GetInnerWidget());
    Settle();
  }
  void Settle() { RunDeferredCalls(GetDeferredCallList()); }
  void Pointer() {
    PollPointerUntilIdle();
    Settle();
  }
  void Drop() {
    GetInputManager()->ClearFocusLists();
    holder_->RemoveChild(grid_->GetWidget());
    Settle();
  }
  void Press(UINT32 i) {
    at_x_ = cells_[i]->GetScreenX() + cells_[i]->GetWidth() / 2;
    at_y_ = cells_[i]->GetScreenY() + cells_[i]->GetHeight() / 2;
    pointer_.MoveTo(at_x_, at_y_);
    pointer_.SetButton(host::BoardPointer::kLeft, true);
    Pointer();
  }
  void MoveBy(INT32 dx, INT32 dy) {
    at_x_ += dx;
    at_y_ += dy;
    pointer_.MoveTo(at_x_, at_y_);
    Pointer();
  }
  void Release() {
    pointer_.SetButton(host::BoardPointer::kLeft, false);
    Pointer();
  }
  INT32 Index(CWidget *w) {
    for (size_t i = 0; i < cells_.size(); ++i)
      if (cells_[i] == w) return (INT32)i;
    return -1;
  }
  // The cells from the focused one on, following the focus list forwards.
  std::vector<INT32> FocusWalk(UINT32 from, UINT32 steps) {
    CFocusList *focus = GetPointerDispatcher()->Focus;
    focus->SetFocus(cells_[from]);
    std::vector<INT32> walk{(INT32)from};
    for (UINT32 i = 0; i < steps; ++i) {
      CWidget *next = nullptr;
      focus->Navigate(FOCUS_NAV_NEXT, &next);
      if (next == nullptr) break;
      focus->SetFocus(next);
      walk.push_back(Index(next));
    }
    return walk;
  }
  // Every cell in the focus list's order, from its oldest entry.
  std::vector<INT32> FocusOrder() {
    CWidget *oldest = nullptr;
    GetPointerDispatcher()->Focus->Navigate(FOCUS_NAV_OLDEST, &oldest);
    if (oldest == nullptr) return {};
    return FocusWalk((UINT32)Index(oldest), (UINT32)cells_.size() - 1);
  }
  std::vector<std::pair<INT32, INT32>> Positions() {
    std::vector<std::pair<INT32, INT32>> p;
    for (CWidget *c : cells_) p.push_back({c->GetX(), c->GetY()});
    return p;
  }

  CWidget *holder_ = nullptr;
  CommandLog *log_ = nullptr;
  CReorderGridContainer *grid_ = nullptr;
  std::vector<CWidget *> cells_;
  INT32 at_x_ = 0, at_y_ = 0;
};

TEST_F(ReorderGridTest, CellsWrapIntoRowsAsHighAsTheirTallestCell) {
  struct Case {
    const char *name;
    std::vector<Cell> cells;
    INT32 width, colGap, rowGap, ox, oy;
    std::vector<std::pair<INT32, INT32>> at;
  };
  const Case cases[] = {
      {"rows of different heights", {{50, 20}, {50, 40}, {50, 30}}, 120, 10, 5, 0, 0, {{0, 0}, {60, 0}, {0, 45}}},
      {"a cell that fits alone but not with its gap wraps", {{50, 20}, {50, 20}}, 105, 10, 0, 0, 0,
       {{0, 0}, {0, 20}}},
      {"cell and gap exactly fill the row", {{50, 20}, {50, 20}}, 120, 10, 0, 0, 0, {{0, 0}, {60, 0}}},
      {"origin moves the first cell and every new row", {{40, 10}, {40, 10}, {40, 10}}, 100, 0, 2, 5, 7,
       {{5, 7}, {45, 7}, {5, 19}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.cells, c.width, 200, c.colGap, c.rowGap, c.ox, c.oy);
    EXPECT_EQ(Positions(), c.at);
    Drop();
  }
}

TEST_F(ReorderGridTest, ADraggedCellSwapsSidewaysAndTheFocusOrderFollowsTheCellsLeftToRight) {
  // Two rows of three 50 x 30 cells, 10 apart: x 0, 60, 120.
  const std::vector<Cell> six(6, Cell{50, 30});
  struct Case {
    const char *name;
    UINT32 pressed;
    std::vector<std::pair<INT32, INT32>> moves;
    std::vector<INT32> focus;  // the focus order from its oldest entry
  };
  // Cells of one x go in child order, where a dragged cell is last (it was
  // brought to the front).
  const Case cases[] = {
      {"less than half a cell goes home", 0, {{24, 0}}, {3, 0, 1, 4, 2, 5}},
      {"past the middle of the right neighbour", 0, {{36, 0}}, {1, 3, 4, 0, 2, 5}},
      {"past two cells", 0, {{30, 0}, {30, 0}, {30, 0}, {30, 0}}, {1, 3, 2, 4, 5, 0}},
      {"left past the middle of the left neighbour", 2, {{-36, 0}}, {0, 3, 4, 2, 1, 5}},
      {"far right is held at the grid's edge and takes the last place", 1, {{500, 0}}, {0, 3, 2, 4, 5, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Build(six, 180, 200, 10, 10);
    Press(c.pressed);
    for (auto &m : c.moves) MoveBy(m.first, m.second);
    Release();
    // Every cell sits on one of the six cells' places.
    std::vector<std::pair<INT32, INT32>> at = Positions();
    std::sort(at.begin(), at.end());
    EXPECT_EQ(at, (std::vector<std::pair<INT32, INT32>>{{0, 0}, {0, 40}, {60, 0}, {60, 40}, {120, 0}, {120, 40}}));
    // The focus order goes by x alone: a second-row cell with a smaller x
    // comes before a first-row cell with a larger one.
    EXPECT_EQ(FocusOrder(), c.focus);
    for (CWidget *cell : cells_) EXPECT_EQ(cell->GetId(), 0u);
    Drop();
  }
}

TEST_F(ReorderGridTest, ACellMovedUpOrDownStaysInsideTheGridAndNeverSwaps) {
  const std::vector<Cell> three(3, Cell{50, 30});
  struct Case {
    const char *name;
    INT32 dy;
    INT32 heldY;
  };
  const Case cases[] = {
      {"up past the top", -300, 4},
      {"down past the bottom", 300, 100 - 4 - 30},
      {"down inside", 20, 24},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Build(three, 180, 100, 10, 0, 0, 4);
    Press(1);
    MoveBy(0, c.dy);
    EXPECT_EQ(cells_[1]->GetY(), c.heldY);
    EXPECT_EQ(cells_[0]->GetX(), 0);
    EXPECT_EQ(cells_[2]->GetX(), 120);
    Release();
    EXPECT_EQ(Positions(), (std::vector<std::pair<INT32, INT32>>{{0, 4}, {60, 4}, {120, 4}}));
    Drop();
  }
}

TEST_F(ReorderGridTest, AGridOfMoreCellsThanTheOrderArrayOrdersTheFirstAndWritesNothingPastIt) {
  // Fourteen cells in one row, the drop without a drag.
  Build(std::vector<Cell>(14, Cell{20, 20}), 400, 100, 5, 0);
  Press(3);
  Release();
  CGridLayout *layout = grid_->Layout;
  for (UINT32 i = 0; i < REORDER_ORDER_ENTRIES; ++i) EXPECT_EQ(layout->OrderWidgets[i], cells_[i]) << i;
  EXPECT_EQ(layout->RefCount, 1 + (INT32)cells_.size() * 3);  // the layout's own and its observers'
  EXPECT_EQ(FocusOrder(), (std::vector<INT32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

TEST_F(ReorderGridTest, KeysMoveTheFocusAlongTheFocusList) {
  Build(std::vector<Cell>(4, Cell{50, 30}), 400, 100, 10, 0);
  struct Step {
    UINT32 key;
    INT32 focused;
    BOOLEAN handled;
  };
  const Step steps[] = {
      {KEY_ACTION_END, 3, TRUE},    {KEY_ACTION_LEFT, 2, TRUE},  {KEY_ACTION_UP, 1, TRUE},
      {KEY_ACTION_RIGHT, 2, TRUE},  {KEY_ACTION_DOWN, 3, TRUE},  {KEY_ACTION_HOME, 0, TRUE},
      {KEY_ACTION_PAGE_DOWN, 0, FALSE},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.key);
    EXPECT_EQ(grid_->OnKey(s.key), s.handled);
    Settle();
    EXPECT_EQ(Index(GetPointerDispatcher()->Focus->GetFocused()), s.focused);
  }
}

}  // namespace
