// The reorder list: a scrolling column (or row) of child controls that the
// user puts in a new order by dragging them with the pointer. Its layout
// stacks the rows along one axis, follows the row being dragged, swaps it
// with a neighbour once it passes half of that neighbour, and on release the
// container takes the new order from the rows' positions, relinks its rows in
// that order, makes the focus order follow it and reports the rows' ids
// (option values) to the item callback as 16-bit values. The keyboard moves
// the focus along the list and scrolls it; keys do not reorder.
#pragma once

#include "gui/framework/containers/scroll_bar.h"
#include "gui/framework/controls/control.h"

// The order arrays hold this many rows; a drop orders at most so many (see
// the drop in reorder_list.cpp for longer lists).
#define REORDER_ORDER_ENTRIES 10
// Item event of a new order; the argument points at the rows' values.
#define REORDER_EVENT_ORDER 9

enum : INT32 {
  REORDER_HORIZONTAL = 0,  // the layout's orientation: rows left to right
  REORDER_VERTICAL = 1,    // top to bottom
};

class CReorderListLayout : public HeapObject, public CLayout {
 public:
  // Stacks the visible children and measures the extent along the axis.
  VOID Arrange(CWidget *Widget) override;
  // Prepares the child for dragging, arranges, counts it, makes it the
  // dragged child with its position as the home, and observes it.
  VOID OnChildAdded(CWidget *Widget, CWidget *Child) override;
  // Undoes the drag preparation and arranges; the count and the child's
  // observers stay.
  VOID OnChildRemoved(CWidget *Widget, CWidget *Child) override;
  VOID SetParameter5(INT32 Value) override { Orientation = Value; }
  VOID SetParameter6(INT32 Value) override { StartMargin = Value; }
  VOID SetParameter7(INT32 Value) override { ItemGap = Value; }
  VOID AddRef() override { ++RefCount; }
  VOID Release() override;
  virtual ~CReorderListLayout() = default;

  // The observers of a child: it was brought to the front or repainted
  // (the front check), or its x or y changed.
  VOID CheckFront();
  VOID OnDraggedMoved(BOOLEAN AlongY);
  // The drop: the dragged row goes to the slot it took, or back home.
  VOID LandDragged();
  // The order of the rows by position into the order arrays (at most
  // REORDER_ORDER_ENTRIES); the number of rows ordered. With OrderVisibleOnly
  // hidden rows are left out.
  UINT32 ComputeOrder();
  // The child list rebuilt: the ordered rows first, then any others by
  // position.
  VOID RelinkInOrder(UINT32 Ordered);
  BOOLEAN IsVertical() const { return Orientation == REORDER_VERTICAL; }
  // TRUE when Child is one of the list widget's children.
  BOOLEAN InList(CWidget *Child);

  CWidget *Dragged = nullptr;
  CWidget *ListWidget = nullptr;
  INT32 HomeX = 0, HomeY = 0;
  INT32 TargetX = 0, TargetY = 0;
  UINT8 Swapped = 0;
  INT32 Orientation = REORDER_HORIZONTAL;
  INT32 StartMargin = 0;
  INT32 ItemGap = 0;
  INT32 ItemCount = 0;
  INT32 ContentHeight = -1, ContentWidth = -1;
  UINT16 OrderValues[REORDER_ORDER_ENTRIES] = {};
  CWidget *OrderWidgets[REORDER_ORDER_ENTRIES] = {};
  BOOLEAN OrderVisibleOnly = FALSE;
  // The backward search walks from the first child up to the dragged one
  // (not from the dragged one back).
  BOOLEAN BackwardsFromStart = FALSE;
  INT32 RefCount = 1;

 protected:
  // A move of the dragged row across the list (the axis it is not
  // reordered along): the list holds it at its home.
  virtual VOID OnDraggedMovedAcross(CWidget *Dragged, BOOLEAN AlongY);
  VOID RecordHome();
  BOOLEAN DraggedIsHeld();

 private:
  VOID Search(BOOLEAN Forwards, INT32 Home, INT32 Reach, BOOLEAN AlongY);
  VOID Swap(CWidget *Neighbour);
};

class CReorderSizeCall;

class CReorderListContainer : public CControl {
 public:
  explicit CReorderListContainer(CWidget *ParentWidget);
  ~CReorderListContainer() override;

  // The drop, whatever was released.
  VOID OnPointerRelease(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  BOOLEAN OnKey(UINT32 Action) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID OnCommand(UINT32 Code) override;
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  // An ordered value list (code 202) gives the rows their ids in turn.
  VOID SetBoundData(VOID *Data, UINT32 Length) override;
  CWidget *GetInnerWidget() override { return ListWidget; }
  // Arranges the list again and scrolls back to its start (for the page
  // that refills the list).
  VOID ResetReorderList();

  CScrollBar *ScrollBar = nullptr;
  CWidget *ListWidget = nullptr;
  CReorderListLayout *Layout = nullptr;
  INT32 LastContentHeight = -1, LastContentWidth = -1;

 private:
  INT32 ListOrientation() const { return LayoutParameters[0]; }  // property 340
  BOOLEAN StepFocus(BOOLEAN Backwards);
  BOOLEAN FocusEdge(BOOLEAN End);
  VOID ReportOrder(UINT32 Ordered);
  CReorderSizeCall *SizeCall = nullptr;  // one for the container's life
};
