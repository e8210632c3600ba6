// The reorder grid: child controls in rows that wrap at the grid's width,
// which the user puts in a new order by dragging one sideways past its
// neighbours. It shares the reorder list's drag bookkeeping, swap rule and
// press handling; it swaps only along x (a move up or down is only held
// inside the grid), and on release the new order (the cells from left to
// right) becomes the keyboard focus order. The child list is not relinked
// and nothing is reported to the item callback.
#pragma once

#include "gui/framework/containers/reorder_list.h"

class CGridLayout final : public CReorderListLayout {
 public:
  CGridLayout() {
    Orientation = REORDER_HORIZONTAL;  // cells swap along x
    OrderVisibleOnly = TRUE;
    BackwardsFromStart = TRUE;
  }
  // Rows of the visible children, wrapping at the grid widget's width.
  VOID Arrange(CWidget *Widget) override;
  // The list layout's preparation; the cell's widget id is cleared.
  VOID OnChildAdded(CWidget *Widget, CWidget *Child) override;
  VOID SetParameter1(INT32 Value) override { StartMargin = Value; }  // origin x
  VOID SetParameter2(INT32 Value) override { OriginY = Value; }
  VOID SetParameter3(INT32 Value) override { ColumnGap = Value; }
  VOID SetParameter4(INT32 Value) override { RowGap = Value; }
  VOID SetParameter5(INT32 Value) override {}
  VOID SetParameter6(INT32 Value) override {}
  VOID SetParameter7(INT32 Value) override {}

  INT32 OriginX() const { return StartMargin; }
  INT32 OriginY = 0;
  INT32 ColumnGap = 0, RowGap = 0;

 protected:
  // Up or down: held between the grid's top and bottom, never swapped.
  VOID OnDraggedMovedAcross(CWidget *Dragged, BOOLEAN AlongY) override;
};

class CReorderGridContainer : public CControl {
 public:
  explicit CReorderGridContainer(CWidget *ParentWidget);

  // The drop, whatever was released.
  VOID OnPointerRelease(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  BOOLEAN OnKey(UINT32 Action) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  CWidget *GetInnerWidget() override { return GridWidget; }

  CWidget *GridWidget = nullptr;
  CGridLayout *Layout = nullptr;

 private:
  BOOLEAN FocusByNavigation(UINT8 Code);
};
