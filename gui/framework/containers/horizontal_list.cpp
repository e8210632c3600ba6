#include "gui/framework/containers/horizontal_list.h"

#include "gui/framework/containers/vertical_list.h"
#include "gui/framework/pointer_dispatcher.h"
#include "interfaces/driver/key_actions.h"

namespace {

INT32 Left(CWidget *W) { return W->GetScreenX(); }
INT32 Right(CWidget *W) { return W->GetScreenX() + W->GetWidth(); }

}  // namespace

CHorizontalListContainer::CHorizontalListContainer(CWidget *ParentWidget) : CControl(ParentWidget) {
  SetClassTag(&HorizontalListContainerTag);
  if (Content == nullptr) return;
  ScrollBar = new CScrollBar(Content, SCROLL_HORIZONTAL);
  if (ScrollBar == nullptr) return;
  ScrollBar->Release();  // its widget holds it
  if (ScrollBar->GetWidget() == nullptr) return;
  ListWidget = new CWidget(ScrollBar->GetWidget());
  if (ListWidget == nullptr) return;
  // The row's size follows its children.
  ListWidget->SetFitToChildren(1);
  ListWidget->SetFitWidth(1);
  Layout = new CListLayout();
  if (Layout != nullptr) {
    Layout->SetParameter5(0);
    ListWidget->SetLayout(Layout);
    Layout->Release();  // the list widget keeps it
  }
  ScrollBar->SetScrollContent(ListWidget);
}

INT32 CHorizontalListContainer::Margin() const { return ScaleDesign(LayoutParameters[7], 0); }

VOID CHorizontalListContainer::OnWidthChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetWidth(Widget->GetWidth() - 2 * InsetX);
  if (ListWidget != nullptr && !ListWidget->GetFitWidth()) ListWidget->SetWidth(Content->GetWidth());
  if (ScrollBar != nullptr && ScrollBar->GetWidget() != nullptr) ScrollBar->GetWidget()->SetWidth(Content->GetWidth());
}

VOID CHorizontalListContainer::OnHeightChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetHeight(Widget->GetHeight() - 2 * InsetY);
  if (ListWidget != nullptr && !ListWidget->GetFitHeight()) ListWidget->SetHeight(Content->GetHeight());
  if (ScrollBar != nullptr && ScrollBar->GetWidget() != nullptr) ScrollBar->GetWidget()->SetHeight(Content->GetHeight());
}

VOID CHorizontalListContainer::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  for (LayoutPropertyNode *node = List; node != nullptr; node = node->Next) {
    if (node->Id == HLIST_ACTIVATE_ON_FOCUS) ActivateOnFocus = PropertyFlag(node) ? 1 : 0;
    if (node->Id == HLIST_STOP_AT_ENDS) StopAtEnds = PropertyFlag(node) ? 1 : 0;
  }
  if (Layout == nullptr || ListWidget == nullptr) return;
  Layout->SetParameter6(ScaleDesign(LayoutParameters[6], 0));
  Layout->SetParameter7(Margin());
  Layout->Arrange(ListWidget);
  ListWidget->FitToChildren();
}

BOOLEAN CHorizontalListContainer::InsideList(CWidget *W) {
  for (CWidget *a = W != nullptr ? W->GetParent() : nullptr; a != nullptr; a = a->GetParent())
    if (a == ListWidget) return TRUE;
  return FALSE;
}

VOID CHorizontalListContainer::FocusCandidate(CWidget *Candidate, BOOLEAN Scroll, INT32 Mode) {
  if (Scroll) ScrollToChildAnimated(ListWidget, Candidate, Content, Margin(), 1, Mode);
  GetInputManager()->SetFocusInLists(Candidate);
  // Navigation code 9 (Enter) to the control that now has the focus.
  if (ActivateOnFocus && Candidate->GetOwner() != nullptr) (VOID)Candidate->GetOwner()->OnKey(KEY_ACTION_ENTER);  // handled or not, the focus has moved
}

// One step Left (Backwards) or Right. With no child focused yet the step
// starts from the far end, as a wrap-around would.
BOOLEAN CHorizontalListContainer::Step(BOOLEAN Backwards) {
  CWidget *focus = Widget->GetFocusChild();
  if (focus != nullptr && !InsideList(focus)) focus = nullptr;
  CWidget *from = focus == nullptr ? nullptr : Backwards ? focus->GetPrevSibling() : focus->GetNextSibling();
  CWidget *candidate = Backwards ? ListWidget->FindPrevFocusable(from) : ListWidget->FindNextFocusable(from);
  BOOLEAN wrapped = FALSE;
  if (candidate == nullptr) {
    if (StopAtEnds && focus != nullptr) {
      if (Backwards) Widget->PostCommandToParentControl(CMD_LEFT);
      return FALSE;
    }
    CWidget *parent = focus != nullptr ? focus->GetParent() : ListWidget;
    candidate = Backwards ? ListWidget->FindPrevFocusable(parent->GetLastChild()) : ListWidget->FindNextFocusable(parent->GetFirstChild());
    if (candidate == nullptr) return FALSE;
    wrapped = TRUE;
  }
  if (!InsideList(candidate) || Content == nullptr) {
    FocusCandidate(candidate, FALSE, 0);
    return TRUE;
  }
  BOOLEAN startsBefore = Left(candidate) < Left(Content), endsAfter = Right(candidate) > Right(Content);
  if (Backwards == !wrapped)
    FocusCandidate(candidate, startsBefore, 1);  // Left, or Right wrapped to the first child
  else
    FocusCandidate(candidate, endsAfter, 2);  // Right, or Left wrapped to the last child
  return TRUE;
}

BOOLEAN CHorizontalListContainer::Edge(BOOLEAN End) {
  CWidget *entry = nullptr;
  NavigateFocusLists(End ? FOCUS_NAV_LAST_ENABLED : FOCUS_NAV_FIRST_ENABLED, &entry);
  if (entry == nullptr) return FALSE;
  GetInputManager()->SetFocusInLists(entry);
  if (Content == nullptr) return TRUE;
  if (!End) {
    CWidget *first = ListWidget->GetFirstChild();
    if (first != nullptr && Left(first) < Left(Content)) ScrollToChildAnimated(ListWidget, first, Content, Margin(), 1, 1);
  } else if (InsideList(entry) && Right(entry) > Right(Content)) {
    ScrollToChildAnimated(ListWidget, entry, Content, Margin(), 1, 2);
  }
  return TRUE;
}

BOOLEAN CHorizontalListContainer::OnKey(UINT32 Action) {
  if (Widget == nullptr || ListWidget == nullptr) return FALSE;
  switch (Action) {
    case KEY_ACTION_LEFT:
    case KEY_ACTION_UP: return Step(TRUE);
    case KEY_ACTION_RIGHT:
    case KEY_ACTION_DOWN: return Step(FALSE);
    case KEY_ACTION_HOME: return Edge(FALSE);
    case KEY_ACTION_END: return Edge(TRUE);
    default: return FALSE;
  }
}

VOID CHorizontalListContainer::OnCommand(UINT32 Code) {
  if (Widget == nullptr) return;
  switch (Code) {
    case CMD_LEFT: (VOID)OnKey(KEY_ACTION_LEFT); return;  // not handled at an end: nothing more to do here
    case CMD_RIGHT: (VOID)OnKey(KEY_ACTION_RIGHT); return;
    case EVT_CHILD_FOCUSED:
      Widget->SetFocusChild(LastFocusedWidget);
      LastFocusedWidget = Widget;
      Widget->PostCommandToParentControl(EVT_CHILD_FOCUSED);
      Widget->UpdateFocusHighlight();
      return;
    default: Widget->PostCommandToParentControl(Code); return;
  }
}
