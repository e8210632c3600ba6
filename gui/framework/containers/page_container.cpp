#include "gui/framework/containers/page_container.h"

#include "gui/framework/pointer_dispatcher.h"
#include "gui/framework/property_ids.h"

BOOLEAN RefreshEnabled = TRUE;

namespace {

// Property value as a byte.
UINT8 PropertyByte(const LayoutPropertyNode *Node) {
  return Node->Value != nullptr && Node->Length > 0 ? *static_cast<const UINT8 *>(Node->Value) : 0;
}

CWidget *NearestControlWidget(CWidget *W) {
  for (CWidget *a = W->GetParent(); a != nullptr; a = a->GetParent())
    if (a->GetOwner() != nullptr) return a;
  return nullptr;
}

}  // namespace

CPageContainer::CPageContainer(CWidget *ParentWidget) : CControl(ParentWidget) {
  SetClassTag(&PageContainerTag);
  SlideAnimation = new CAnimation(PAGE_SLIDE_MS, EaseInCubic, this, PAGE_SLIDE_ARGUMENT);
}

CPageContainer::~CPageContainer() {
  if (RefreshTimer != 0) GetTimerManager()->ReleaseTimer(RefreshTimer);
  RefreshTimer = 0;
  delete SlideAnimation;  // gives up its manager slot
  SlideAnimation = nullptr;
}

VOID CPageContainer::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  for (LayoutPropertyNode *node = List; node != nullptr; node = node->Next) {
    switch (node->Id) {
      case PROP_NAVIGATION_MODE:
        NavigationMode = PropertyByte(node);
        break;
      case PROP_REFRESH_PERIOD: {
        if (RefreshTimer != 0) GetTimerManager()->ReleaseTimer(RefreshTimer);
        RefreshTimer = 0;
        UINT32 handle = GetTimerManager()->AddTimer(this, PropertyByte(node));
        if (handle != TIMER_NONE) RefreshTimer = handle;  // a full bank: no timer, no handle
        break;
      }
      case PROP_CLIP_CHILDREN:
        if (Content != nullptr) Content->SetClipChildren(1);
        if (Widget != nullptr) Widget->SetClipChildren(1);
        break;
      default:
        break;
    }
  }
}

VOID CPageContainer::StartPageSlide() {
  if (Widget == nullptr || SlideAnimation == nullptr) return;
  SlideAnimation->Stop();
  HomeX = Widget->GetX();
  HomeY = Widget->GetY();
  if (StoredX == -1)
    StoredX = HomeX;
  else
    HomeX = StoredX;
  if (StoredY == -1)
    StoredY = HomeY;
  else
    HomeY = StoredY;
  SlideEndX = HomeX;
  SlideStartX = HomeX + Widget->GetWidth();
  SlideStartY = SlideEndY = HomeY;
  if (FadeOut) Widget->SetVisible(1);
  StartAnimation(SlideAnimation);
  RefreshEnabled = FALSE;
}

VOID CPageContainer::OnAnimationStep(UINT32 Argument, double Progress) {
  if (Argument == PAGE_SLIDE_ARGUMENT)
    OnPageSlideStep(Progress);
  else
    CControl::OnAnimationStep(Argument, Progress);
}

VOID CPageContainer::OnAnimationFinished(UINT32 Argument) {
  if (Argument == PAGE_SLIDE_ARGUMENT) OnPageSlideFinished();
}

VOID CPageContainer::OnPageSlideStep(double Progress) {
  if (Widget == nullptr) return;
  if (FadeOut) {
    Widget->SetAlpha((UINT32)((1 - Progress) * 255));
  } else {
    Widget->SetX((INT32)((SlideEndX - SlideStartX) * Progress + SlideStartX));
    Widget->SetY((INT32)((SlideEndY - SlideStartY) * Progress + SlideStartY));
  }
}

VOID CPageContainer::OnPageSlideFinished() {
  if (Widget != nullptr) {
    if (FadeOut) {
      Widget->SetAlpha(255);
      Widget->SetVisible(0);
      FadeOut = 0;
    } else {
      Widget->SetX(HomeX);
      Widget->SetY(HomeY);
    }
  }
  RefreshEnabled = TRUE;
}

VOID CPageContainer::OnPageTimer() { (VOID)CallItem(PAGE_EVENT_REFRESH, nullptr); }

BOOLEAN CPageContainer::PageContainerKey(UINT32 Action) {
  CInputManager *input = GetInputManager();
  CWidget *found = nullptr;
  switch (Action) {
    case KEY_ACTION_LEFT:
    case KEY_ACTION_UP:
      NavigateFocusLists(FOCUS_NAV_PREVIOUS, &found);
      if (found == nullptr) NavigateFocusLists(FOCUS_NAV_NEWEST, &found);
      break;
    case KEY_ACTION_RIGHT:
    case KEY_ACTION_DOWN:
    case KEY_ACTION_TAB:
      NavigateFocusLists(FOCUS_NAV_NEXT, &found);
      if (found == nullptr) NavigateFocusLists(FOCUS_NAV_OLDEST, &found);
      break;
    case KEY_ACTION_HOME:
      input->FocusFirstInLists();
      return TRUE;
    case KEY_ACTION_END:
      NavigateFocusLists(FOCUS_NAV_LAST_ENABLED, &found);
      if (found != nullptr) {
        input->SetFocusInLists(found);
        for (CWidget *a = found->GetParent(); a != nullptr; a = a->GetParent())
          if (a->GetOwner() != nullptr && a->GetOwner()->OnKey(KEY_ACTION_END)) break;
        return TRUE;
      }
      break;
    default:
      break;
  }
  if (found != nullptr) {
    input->SetFocusInLists(found);
    return TRUE;
  }
  if (GetItemCallback() == nullptr) return FALSE;
  UINT8 handled = 0;
  (VOID)CallItem(Action, &handled);
  return handled != 0;
}

BOOLEAN CPageContainer::CommandsAccepted() {
  return Widget != nullptr && Widget != GetDesktop()->GetWidget() && Widget->GetParent() != nullptr;
}

BOOLEAN CPageContainer::Wraps() {
  switch (NavigationMode) {
    case PAGE_NAV_WRAP:
    case PAGE_NAV_DOWN_OUT:
    case PAGE_NAV_UP_OUT:
    case PAGE_NAV_VERTICAL_OUT:
      return TRUE;
    case PAGE_NAV_PASS_AT_ENDS:
    case PAGE_NAV_VERTICAL_DROPPED: {
      CWidget *control = NearestControlWidget(Widget);
      return control != nullptr && control == GetDesktop()->GetWidget();
    }
    default:
      return FALSE;
  }
}

BOOLEAN CPageContainer::MoveAmongChildren(BOOLEAN Backwards, BOOLEAN Wrap) {
  return MoveFocusAmongChildren(Widget, Widget->GetFocusChild(), Backwards, Wrap);
}

VOID CPageContainer::OnChildFocused(BOOLEAN UpdateHighlight) {
  Widget->SetFocusChild(LastFocusedWidget);
  LastFocusedWidget = Widget;
  Widget->PostCommandToParentControl(EVT_CHILD_FOCUSED);
  if (UpdateHighlight) Widget->UpdateFocusHighlight();
}

VOID CPageContainer::PageContainerCommand(UINT32 Code) {
  if (!CommandsAccepted()) return;
  UINT32 mode = NavigationMode;
  if (mode == PAGE_NAV_PASS_ALL) {
    Widget->PostCommandToParentControl(Code);
    return;
  }
  BOOLEAN vertical = Code == CMD_UP || Code == CMD_DOWN;
  if (vertical && mode >= PAGE_NAV_DOWN_OUT && mode <= PAGE_NAV_VERTICAL_DROPPED) {
    BOOLEAN passUp = mode == PAGE_NAV_UP_OUT || mode == PAGE_NAV_VERTICAL_OUT;
    BOOLEAN passDown = mode == PAGE_NAV_DOWN_OUT || mode == PAGE_NAV_VERTICAL_OUT;
    if ((Code == CMD_UP && passUp) || (Code == CMD_DOWN && passDown)) Widget->PostCommandToParentControl(Code);
    return;
  }
  if (mode <= PAGE_NAV_VERTICAL_DROPPED && mode != PAGE_NAV_HORIZONTAL) {
    switch (Code) {
      case CMD_LEFT:
      case CMD_UP:
      case CMD_RIGHT:
      case CMD_DOWN: {
        BOOLEAN backwards = Code == CMD_LEFT || Code == CMD_UP;
        if (MoveAmongChildren(backwards, Wraps())) return;
        if (mode != PAGE_NAV_VERTICAL_DROPPED) Widget->PostCommandToParentControl(Code);
        return;
      }
      case CMD_TAB:
        Widget->PostCommandToParentControl(Code);
        return;
      case EVT_CHILD_FOCUSED:
        OnChildFocused(TRUE);
        return;
      case EVT_CHILD_REPAINT:
        Widget->MarkForRender();
        Widget->PostCommandToParentControl(Code);
        return;
      default:
        return;
    }
  }
  // Mode 2 and any other value.
  switch (Code) {
    case CMD_LEFT:
    case CMD_RIGHT:
      if (!MoveAmongChildren(Code == CMD_LEFT, FALSE)) Widget->PostCommandToParentControl(Code);
      return;
    case CMD_TAB:
      (VOID)MoveAmongChildren(FALSE, TRUE);
      return;
    case EVT_CHILD_FOCUSED:
      OnChildFocused(FALSE);
      return;
    case EVT_CHILD_REPAINT:
      Widget->MarkForRender();
      Widget->PostCommandToParentControl(Code);
      return;
    default:
      return;
  }
}

CZorvSetupPageContainer::CZorvSetupPageContainer(CWidget *ParentWidget) : CPageContainer(ParentWidget) {
  SetClassTag(&SetupPageContainerTag);
}

VOID CZorvSetupPageContainer::SetupPageCommand(UINT32 Code) {
  if (!CommandsAccepted()) return;
  CWidget *tabs = Widget->GetFirstChild();
  while (tabs != nullptr && OwnerWithTag(tabs, &HorizontalListContainerTag) == nullptr) tabs = tabs->GetNextSibling();
  switch (Code) {
    case CMD_LEFT:
    case CMD_RIGHT:
      if (tabs != nullptr) (VOID)tabs->GetOwner()->OnKey(Code == CMD_LEFT ? KEY_ACTION_LEFT : KEY_ACTION_RIGHT);
      return;
    case CMD_TAB:
      Widget->PostCommandToParentControl(Code);
      return;
    case EVT_CHILD_FOCUSED: {
      OnChildFocused(TRUE);
      CWidget *page = Widget->GetFocusChild();
      BOOLEAN inPage = page != nullptr && page->GetOwner() != nullptr &&
                       (page->GetOwner()->IsClassTag(&PageContainerTag) || page->GetOwner()->IsClassTag(&SetupPageContainerTag));
      if (!inPage) return;
      CWidget *deepest = page;
      for (UINT32 guard = 0; deepest->GetFocusChild() != nullptr && guard < 64; ++guard) deepest = deepest->GetFocusChild();
      // The cookie of the deepest control (none when its owner is no control).
      CControl *control = deepest->GetOwner() != nullptr ? deepest->GetOwner()->AsControl() : nullptr;
      // The argument is the cookie itself (the item that control shows), not
      // a pointer to this frame's copy of it, which the page kept as its
      // return item after the frame was gone.
      const UINT64 cookie = control != nullptr ? control->GetActionCookie() : 0;
      (VOID)CallItem(PAGE_EVENT_FOCUSED_ITEM, reinterpret_cast<VOID *>((UINTN)cookie));
      return;
    }
    default:
      return;
  }
}
