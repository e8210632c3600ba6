#include "gui/framework/containers/vertical_list.h"

#include "gui/framework/label.h"



INT32 ScaleDesign(INT32 Value, UINT32 Axis) { return (INT32)(Value * ScreenScaleFactors[Axis != 0 ? 1 : 0]); }

namespace {

INT32 Top(CWidget *W) { return W->GetScreenY(); }
INT32 Bottom(CWidget *W) { return W->GetScreenY() + W->GetHeight(); }

VOID Focus(CWidget *W) {
  if (W != nullptr) GetInputManager()->SetFocusInLists(W);
}

}  // namespace

CVerticalListContainer::CVerticalListContainer(CWidget *ParentWidget) : CControl(ParentWidget) {
  SetClassTag(&VerticalListContainerTag);
  if (Content == nullptr) return;
  ScrollBar = new CScrollBar(Content, SCROLL_VERTICAL);
  if (ScrollBar == nullptr || ScrollBar->GetWidget() == nullptr) return;
  ScrollBar->Release();
  ListContent = new CListContentWidget(ScrollBar->GetWidget());
  if (ListContent == nullptr) return;
  ListContent->SetFitToChildren(0);
  ListContent->SetFitHeight(1);
  Layout = new CListLayout();
  if (Layout != nullptr) {
    Layout->SetParameter5(1);
    ListContent->SetLayout(Layout);
    Layout->Release();
  }
  ScrollBar->SetScrollContent(ListContent);
}

VOID CVerticalListContainer::ListContainerSizeChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetWidth(Widget->GetWidth() - 2 * InsetX);
  Content->SetHeight(Widget->GetHeight() - 2 * InsetY);
  if (ListContent != nullptr) ListContent->SetWidth(Content->GetWidth());
  if (ScrollBar != nullptr && ScrollBar->GetWidget() != nullptr) {
    ScrollBar->GetWidget()->SetWidth(Content->GetWidth());
    ScrollBar->GetWidget()->SetHeight(Content->GetHeight());
  }
}

VOID CVerticalListContainer::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  if (Layout == nullptr) return;
  Layout->SetParameter6(ScaleDesign(LayoutParameters[6], 0));
  Layout->SetParameter7(ScaleDesign(LayoutParameters[7], 0));
  Layout->Arrange(ListContent);
}

BOOLEAN CVerticalListContainer::InsideContent(CWidget *X) {
  for (CWidget *a = X != nullptr ? X->GetParent() : nullptr; a != nullptr; a = a->GetParent())
    if (a == ListContent) return TRUE;
  return FALSE;
}

VOID CVerticalListContainer::ScrollTo(CWidget *X, INT32 Mode, INT32 MarginPixels) {
  ScrollToChildAnimated(ListContent, X, Content, MarginPixels, 0, Mode);
}

// Home (End = FALSE) and End; with MoveFocus clear the found control only
// repaints its state.
BOOLEAN CVerticalListContainer::Edge(BOOLEAN End, BOOLEAN MoveFocus) {
  CWidget *k = ListContent;
  if (k == nullptr) return TRUE;
  CWidget *edge = End ? k->GetLastChild() : k->GetFirstChild();
  while (edge != nullptr && !edge->IsVisible()) edge = End ? edge->GetPrevSibling() : edge->GetNextSibling();
  if (edge == nullptr || edge->GetParent() != k) return TRUE;
  if (k->GetHeight() > Content->GetHeight()) ScrollTo(edge, End ? 2 : 1, ScaleDesign(Spacing(), 0));
  CWidget *target = End ? k->FindPrevFocusable(edge) : k->FindNextFocusable(edge);
  if (target == nullptr) return TRUE;
  if (MoveFocus) {
    Focus(target);
  } else {
    target->OnFocusGained();
    target->OnFocusLost();
  }
  return TRUE;
}

VOID CVerticalListContainer::FocusInPage() {
  for (CWidget *c = ListContent->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    CWidget *next = ListContent->FindNextFocusable(c);
    if (next != nullptr && Top(next) > Top(Widget) && Top(next) < Bottom(Widget)) {
      Focus(next);
      return;
    }
  }
}

BOOLEAN CVerticalListContainer::ListKeyNavigation(UINT32 Action) {
  CWidget *w = Widget, *v = Content, *k = ListContent;
  if (w == nullptr || v == nullptr || k == nullptr) return FALSE;
  switch (Action) {
    case KEY_ACTION_UP:
    case KEY_ACTION_DOWN: {
      BOOLEAN up = Action == KEY_ACTION_UP;
      CWidget *focus = w->GetFocusChild();
      if (focus == nullptr) return TRUE;
      CWidget *from = up ? focus->GetPrevSibling() : focus->GetNextSibling();
      CWidget *p = up ? k->FindPrevFocusable(from) : k->FindNextFocusable(from);
      if (p == nullptr) return Edge(!up, TRUE);
      if (!InsideContent(p)) {
        Focus(p);
        return TRUE;
      }
      if (up && Top(p) < Top(v)) ScrollTo(p, 1, ScaleDesign(Spacing(), 1));
      if (!up && Bottom(p) > Bottom(v)) ScrollTo(p, 2, ScaleDesign(Spacing(), 1));
      Focus(p);
      return TRUE;
    }
    case KEY_ACTION_HOME:
      return Edge(FALSE, TRUE);
    case KEY_ACTION_END:
      return Edge(TRUE, TRUE);
    case KEY_ACTION_FLASH_LAST:
      return Edge(TRUE, FALSE);
    case KEY_ACTION_PAGE_DOWN: {
      if (k->GetHeight() < w->GetHeight()) return TRUE;
      INT32 page = w->GetHeight();
      for (CWidget *c = k->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        if (Top(c) > Bottom(w)) break;
        if (Bottom(c) > Bottom(w)) {
          page = Top(c) - Top(w);
          break;
        }
      }
      INT32 rest = k->GetHeight() + k->GetY() - page;
      if (rest <= 0) return TRUE;
      INT32 step = rest > page ? page : rest + page - w->GetHeight();
      k->SetY(k->GetY() - step);
      if (step != 0) FocusInPage();
      return TRUE;
    }
    case KEY_ACTION_PAGE_UP: {
      if (k->GetHeight() < w->GetHeight()) return TRUE;
      INT32 page = w->GetHeight();
      for (CWidget *c = k->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        if (Top(c) >= Top(w)) break;
        if (Bottom(c) > Top(w)) {
          page = w->GetHeight() - (Bottom(c) - Top(w));
          break;
        }
      }
      INT32 above = -k->GetY();
      if (above == 0) return TRUE;
      INT32 step = above < page ? above : page;
      k->SetY(k->GetY() + step);
      if (step != 0) FocusInPage();
      return TRUE;
    }
    default:
      return FALSE;
  }
}

VOID CVerticalListContainer::ListCommand(UINT32 Code) {
  CWidget *w = Widget;
  if (w == nullptr) return;
  CWidget *parent = w->GetParent();
  switch (Code) {
    case CMD_RELAYOUT:
      // The parent's children follow its layout's item order again, then
      // are arranged.
      if (parent != nullptr && parent->GetLayout() != nullptr) parent->GetLayout()->RelinkChildren(parent);
      for (CWidget *a = parent; a != nullptr; a = a->GetParent())
        if (a->GetOwner() != nullptr) {
          a->SendCommand(CMD_RELAYOUT);
          break;
        }
      w->MarkForRender();
      return;
    case CMD_UP: (VOID)ListKeyNavigation(KEY_ACTION_UP); return;
    case CMD_DOWN: (VOID)ListKeyNavigation(KEY_ACTION_DOWN); return;
    case CMD_PAGE_UP: (VOID)ListKeyNavigation(KEY_ACTION_PAGE_UP); return;
    case CMD_PAGE_DOWN: (VOID)ListKeyNavigation(KEY_ACTION_PAGE_DOWN); return;
    case CMD_HOME: (VOID)ListKeyNavigation(KEY_ACTION_HOME); return;
    case CMD_END: (VOID)ListKeyNavigation(KEY_ACTION_END); return;
    case CMD_ENSURE_VISIBLE: {
      CWidget *relay = LastFocusedWidget;
      if (relay == nullptr || !InsideContent(relay) || Content == nullptr) return;
      INT32 mode;
      if (Bottom(relay) > Bottom(Content))
        mode = 2;
      else if (Top(relay) >= Top(Content))
        return;
      else
        mode = 1;
      ScrollToChild(ListContent, relay, Content, ScaleDesign(Spacing(), 1), 0, mode);
      return;
    }
    case EVT_CHILD_FOCUSED:
      w->SetFocusChild(LastFocusedWidget);
      LastFocusedWidget = w;
      w->PostCommandToParentControl(EVT_CHILD_FOCUSED);
      w->UpdateFocusHighlight();
      return;
    case EVT_CHILD_UNFOCUSED:
      return;
    default:
      w->PostCommandToParentControl(Code);
      return;
  }
}
