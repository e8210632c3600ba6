// The horizontal list: a row of children (the tabs of the advanced mode, a
// row of buttons) stacked left to right by a list layout inside a horizontal
// scroll bar. It moves the keyboard focus among its children itself, scrolls
// the focused child into view, wraps round at the ends unless told to stop
// there, and can activate each child as the arrow keys bring the focus to it.
#pragma once

#include "gui/framework/containers/class_tags.h"
#include "gui/framework/containers/scroll_bar.h"
#include "gui/framework/controls/control.h"
#include "gui/framework/layout.h"

#define HLIST_ACTIVATE_ON_FOCUS 388
#define HLIST_STOP_AT_ENDS 400

class CHorizontalListContainer : public CControl {
 public:
  explicit CHorizontalListContainer(CWidget *ParentWidget);
  ~CHorizontalListContainer() override = default;

  BOOLEAN OnKey(UINT32 Action) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID OnCommand(UINT32 Code) override;
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  CWidget *GetInnerWidget() override { return ListWidget; }

  CScrollBar *ScrollBar = nullptr;
  CWidget *ListWidget = nullptr;
  CListLayout *Layout = nullptr;
  UINT8 ActivateOnFocus = 0;  // property 388
  UINT8 StopAtEnds = 0;       // property 400

 private:
  BOOLEAN Step(BOOLEAN Backwards);
  BOOLEAN Edge(BOOLEAN End);
  // The focused child takes the focus, after the list scrolled so that it
  // shows at the start (mode 1) or end (mode 2) edge when Scroll is set.
  VOID FocusCandidate(CWidget *Candidate, BOOLEAN Scroll, INT32 Mode);
  BOOLEAN InsideList(CWidget *W);
  INT32 Margin() const;
};
