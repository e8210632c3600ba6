#include "gui/framework/containers/reorder_grid.h"

#include "gui/framework/containers/vertical_list.h"
#include "gui/framework/pointer_dispatcher.h"

namespace {

INT32 ClampToInt32(INT64 V) {
  if (V > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (V < -0x7FFFFFFF - 1) return -0x7FFFFFFF - 1;
  return (INT32)V;
}

}  // namespace

// ---- the layout ----------------------------------------------------------------

VOID CGridLayout::Arrange(CWidget *Widget) {
  if (Widget == nullptr) return;
  INT64 x = OriginX(), y = OriginY, rowHeight = 0;
  const INT64 width = Widget->GetWidth();
  for (CWidget *c = Widget->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (!c->IsVisible()) continue;
    // A cell whose width and the gap after it pass the grid's width starts
    // a new row.
    if (width < x + c->GetWidth() + ColumnGap) {
      x = OriginX();
      y += rowHeight + RowGap;
      rowHeight = 0;
    }
    c->SetX(ClampToInt32(x));
    c->SetY(ClampToInt32(y));
    if (c->GetHeight() > rowHeight) rowHeight = c->GetHeight();
    x += (INT64)c->GetWidth() + ColumnGap;
  }
  // The cells moved: one that is not held takes its new cell as its home,
  // so that a drop without a drag puts it back where it now is.
  if (InList(Dragged) && Widget == ListWidget && !DraggedIsHeld()) RecordHome();
}

VOID CGridLayout::OnChildAdded(CWidget *Widget, CWidget *Child) {
  CReorderListLayout::OnChildAdded(Widget, Child);
  if (Child != nullptr) Child->SetId(0);
}

VOID CGridLayout::OnDraggedMovedAcross(CWidget *D, BOOLEAN AlongY) {
  if (!AlongY || ListWidget == nullptr) return;
  const INT64 top = OriginY, bottom = (INT64)ListWidget->GetHeight() - OriginY - D->GetHeight();
  if (D->GetY() < top)
    D->SetY(ClampToInt32(top));
  else if (D->GetY() > bottom)
    D->SetY(ClampToInt32(bottom < top ? top : bottom));
}

// ---- the container -------------------------------------------------------------

CReorderGridContainer::CReorderGridContainer(CWidget *ParentWidget) : CControl(ParentWidget) {
  if (Content == nullptr) return;
  GridWidget = new CWidget(Content);
  if (GridWidget == nullptr) return;
  Layout = new CGridLayout();
  if (Layout == nullptr) return;
  GridWidget->SetLayout(Layout);
  Layout->Release();  // the grid widget holds it
}

VOID CReorderGridContainer::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  if (Layout == nullptr || GridWidget == nullptr) return;
  Layout->SetParameter1(ScaleDesign(LayoutParameters[2], 0));  // origin x
  Layout->SetParameter2(ScaleDesign(LayoutParameters[3], 1));  // origin y
  Layout->SetParameter3(ScaleDesign(LayoutParameters[4], 0));  // column gap
  Layout->SetParameter4(ScaleDesign(LayoutParameters[5], 1));  // row gap
  OnWidthChanged();
  OnHeightChanged();
  Layout->Arrange(GridWidget);
}

VOID CReorderGridContainer::OnWidthChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetWidth(Widget->GetWidth() - 2 * InsetX);
  if (GridWidget != nullptr) GridWidget->SetWidth(Content->GetWidth());
}

VOID CReorderGridContainer::OnHeightChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetHeight(Widget->GetHeight() - 2 * InsetY);
  if (GridWidget != nullptr) GridWidget->SetHeight(Content->GetHeight());
}

// The dragged cell lands in its new cell (or back home); the focus order
// follows the cells from left to right. A grid of more cells than the order
// array holds orders the first ones; the others keep their focus places.
VOID CReorderGridContainer::OnPointerRelease(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Layout == nullptr || GridWidget == nullptr || GridWidget->GetFirstChild() == nullptr) return;
  Layout->LandDragged();
  UINT32 ordered = Layout->ComputeOrder();
  MoveFocusRun(Layout->OrderWidgets, ordered);
}

BOOLEAN CReorderGridContainer::FocusByNavigation(UINT8 Code) {
  CWidget *entry = nullptr;
  NavigateFocusLists(Code, &entry);
  if (entry == nullptr) return FALSE;
  GetInputManager()->SetFocusInLists(entry);
  return TRUE;
}

BOOLEAN CReorderGridContainer::OnKey(UINT32 Action) {
  switch (Action) {
    case KEY_ACTION_LEFT:
    case KEY_ACTION_UP: return FocusByNavigation(FOCUS_NAV_PREVIOUS);
    case KEY_ACTION_RIGHT:
    case KEY_ACTION_DOWN: return FocusByNavigation(FOCUS_NAV_NEXT);
    case KEY_ACTION_HOME: GetInputManager()->FocusFirstInLists(); return TRUE;
    case KEY_ACTION_END: return FocusByNavigation(FOCUS_NAV_LAST_ENABLED);
    default: return FALSE;
  }
}
