#include "gui/framework/containers/sliding_page.h"

VOID CSlidingPageContainer::SlidingPageCommand(UINT32 Code) {
  if (Widget == nullptr) return;
  switch (Code) {
    case CMD_LEFT:
    case CMD_UP:
    case CMD_RIGHT:
    case CMD_DOWN:
    case CMD_TAB: {
      // The page that holds the focus child (a control deep inside a page
      // that is no container records itself here).
      CWidget *focus = Widget->GetFocusChild();
      while (focus != nullptr && focus->GetParent() != Widget) focus = focus->GetParent();
      if (focus == nullptr) return;
      // One round at most: a ring without a focusable page keeps the focus.
      (VOID)MoveFocusAmongChildren(Widget, focus, Code == CMD_LEFT || Code == CMD_UP, TRUE);
      return;
    }
    case EVT_CHILD_FOCUSED:
      OnChildFocused(TRUE);
      return;
    default:
      return;  // not passed on
  }
}

// Nothing of the system sets the page positions: the container moves only
// while a page change has set Moving, and otherwise stays where its page put
// it (a slide from (0, 0) to (0, 0) would throw it into the corner).
VOID CSlidingPageContainer::OnAnimationStep(UINT32 Argument, double Progress) {
  if (Widget == nullptr || !Moving) return;
  Widget->SetX((INT32)(PageStartX + (PageEndX - PageStartX) * Progress));
  Widget->SetY((INT32)(PageStartY + (PageEndY - PageStartY) * Progress));
}

VOID CSlidingPageContainer::OnAnimationFinished(UINT32 Argument) {
  if (Widget != nullptr && Moving) {
    Widget->SetX(PageFinalX);
    Widget->SetY(PageFinalY);
  }
  Moving = 0;
  // A page slide started on this container stops the page refresh until it
  // ends, as on every page container.
  if (Argument == PAGE_SLIDE_ARGUMENT) RefreshEnabled = TRUE;
}
