// The vertical list: a scrolling column of rows. The rows are children of
// the list content K, stacked by a list layout; K moves vertically inside
// the viewport (the control's content widget) through a vertical scroll bar,
// by pointer drag and fling and by the keyboard, and the focused row is kept
// in view.
#pragma once

#include "gui/framework/containers/scroll_bar.h"
#include "gui/framework/controls/control.h"
#include "gui/framework/layout.h"

#include "gui/framework/containers/class_tags.h"

// The scrolled content's widget class.
class CListContentWidget final : public CWidget {
 public:
  explicit CListContentWidget(CWidget *ParentWidget) : CWidget(ParentWidget) {}
};

class CVerticalListContainer : public CControl {
 public:
  explicit CVerticalListContainer(CWidget *ParentWidget);
  ~CVerticalListContainer() override = default;

  BOOLEAN OnKey(UINT32 Action) override { return ListKeyNavigation(Action); }
  VOID OnWidthChanged() override { ListContainerSizeChanged(); }
  VOID OnHeightChanged() override { ListContainerSizeChanged(); }
  VOID OnCommand(UINT32 Code) override { ListCommand(Code); }
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  CWidget *GetInnerWidget() override { return ListContent; }

  BOOLEAN ListKeyNavigation(UINT32 Action);
  VOID ListCommand(UINT32 Code);
  VOID ListContainerSizeChanged();
  // True when X lies inside the list content.
  BOOLEAN InsideContent(CWidget *X);

  CScrollBar *ScrollBar = nullptr;
  CListContentWidget *ListContent = nullptr;
  CListLayout *Layout = nullptr;

 private:
  VOID ScrollTo(CWidget *X, INT32 Mode, INT32 MarginPixels);
  VOID FocusInPage();
  BOOLEAN Edge(BOOLEAN End, BOOLEAN MoveFocus);
  INT32 Spacing() const { return LayoutParameters[7]; }
};

// Scale of design pixels on this screen: 0 horizontal, 1 vertical.
INT32 ScaleDesign(INT32 Value, UINT32 Axis);
