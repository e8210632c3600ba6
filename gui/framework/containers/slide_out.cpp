#include "gui/framework/containers/slide_out.h"

#include "gui/framework/containers/vertical_list.h"
#include "gui/framework/controls/control_look.h"
#include "interfaces/driver/key_actions.h"

CSlideOutContainer::CSlideOutContainer(CWidget *ParentWidget) : CControl(ParentWidget) {
  SlideAnimation = new CAnimation(SLIDE_OUT_MS, EaseInCubic, this, SLIDE_OUT_ARGUMENT);
  if (Widget != nullptr) {
    Widget->SetVisible(1);
    Widget->SetAcceptsPointer(1);
  }
  if (Content == nullptr) return;
  Panel = new CWidget(Content);
  if (Panel == nullptr) return;
  Panel->SetVisible(0);
  Layout = new CListLayout();
  if (Layout == nullptr) return;
  Layout->SetParameter5(0);
  Panel->SetLayout(Layout);
  Layout->Release();  // the panel keeps it
}

CSlideOutContainer::~CSlideOutContainer() {
  delete SlideAnimation;  // gives up its manager slot first
  SlideAnimation = nullptr;
}

VOID CSlideOutContainer::OnWidthChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetWidth(Widget->GetWidth() - 2 * InsetX);
  if (Panel != nullptr) Panel->SetWidth(Content->GetWidth());
}

VOID CSlideOutContainer::OnHeightChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetHeight(Widget->GetHeight() - 2 * InsetY);
  if (Panel != nullptr) Panel->SetHeight(Content->GetHeight());
}

VOID CSlideOutContainer::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  if (Layout == nullptr || Panel == nullptr) return;
  const INT32 orientation = LayoutParameters[0];
  if (orientation == 0 || orientation == 1) {
    // 0: a column (layout orientation 1) in vertical design pixels; 1: a row.
    const UINT32 axis = orientation == 0 ? 1 : 0;
    Layout->SetParameter5(orientation == 0 ? 1 : 0);
    Layout->SetParameter6(ScaleDesign(LayoutParameters[6], axis));
    Layout->SetParameter7(ScaleDesign(LayoutParameters[7], axis));
  }
  (VOID)ShowSlotImageOn(this, Panel, STATE_NORMAL);  // no normal image: the panel stays bare
  Layout->Arrange(Panel);
}

VOID CSlideOutContainer::OfferChildren(BOOLEAN Enabled) {
  if (Panel == nullptr) return;
  for (CWidget *c = Panel->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) GetInputManager()->AddFocusableToLists(c, Enabled);
}

VOID CSlideOutContainer::Slide(BOOLEAN Opens) {
  const INT32 away = HomeX + Widget->GetWidth();
  StartX = Opens ? away : HomeX;
  EndX = Opens ? HomeX : away;
  StartY = EndY = HomeY;
  Opening = Opens ? 1 : 0;
  Animating = 1;
  Open = Opens ? 1 : 0;
  if (SlideAnimation != nullptr) StartAnimation(SlideAnimation);
  OfferChildren(Opens);
}

// The pointer's position is read from the input manager: the event's own
// coordinates are relative to the widget under the pointer, which may be a
// child of the panel.
VOID CSlideOutContainer::OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Widget == nullptr || Animating || Open || !Widget->IsVisible()) return;
  CInputManager *input = GetInputManager();
  const INT32 x = input->PointerX - Widget->GetScreenX(), y = input->PointerY - Widget->GetScreenY();
  if (x < Widget->GetWidth() - SLIDE_OUT_HOT_ZONE || y > SLIDE_OUT_HOT_ZONE) return;
  if (FirstTime) {
    HomeX = Widget->GetX();
    HomeY = Widget->GetY();
    FirstTime = 0;
  }
  Slide(TRUE);
}

VOID CSlideOutContainer::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Widget == nullptr || Animating || !Open) return;
  // The home in screen terms: the view's parent is where the home is counted from.
  CWidget *parent = Widget->GetParent();
  const INT32 homeScreenX = HomeX + (parent != nullptr ? parent->GetScreenX() : 0);
  if (GetInputManager()->PointerX >= homeScreenX) return;
  Slide(FALSE);
}

VOID CSlideOutContainer::OnAnimationStep(UINT32 Argument, double Progress) {
  if (Argument != SLIDE_OUT_ARGUMENT) {
    CControl::OnAnimationStep(Argument, Progress);
    return;
  }
  if (Widget == nullptr) return;
  Widget->SetX((INT32)((EndX - StartX) * Progress + StartX));
  Widget->SetY((INT32)((EndY - StartY) * Progress + StartY));
  Widget->SetVisible(1);
  if (Panel != nullptr) Panel->SetVisible(1);
}

VOID CSlideOutContainer::OnAnimationFinished(UINT32 Argument) {
  if (Argument != SLIDE_OUT_ARGUMENT || Widget == nullptr) return;
  Widget->SetX(HomeX);
  Widget->SetY(HomeY);
  Animating = 0;
  if (Opening) return;
  // Closed: the panel goes; the strip stays visible at its home so that its
  // hot zone can open the panel again.
  if (Panel != nullptr) Panel->SetVisible(0);
  for (CKeyListener *listener : GetInputManager()->KeyListeners)
    if (listener != nullptr) listener->OnPageShown();
}

BOOLEAN CSlideOutContainer::OnKey(UINT32 Action) {
  if (Widget == nullptr || Panel == nullptr) return FALSE;
  if (Action != KEY_ACTION_UP && Action != KEY_ACTION_DOWN) return FALSE;
  CWidget *focus = Widget->GetFocusChild();
  if (focus == nullptr) return FALSE;
  CWidget *found = Action == KEY_ACTION_UP ? Panel->FindPrevFocusable(focus->GetPrevSibling()) : Panel->FindNextFocusable(focus->GetNextSibling());
  if (found == nullptr) return FALSE;
  GetInputManager()->SetFocusInLists(found);
  return TRUE;
}

VOID CSlideOutContainer::OnCommand(UINT32 Code) {
  if (Widget == nullptr) return;
  switch (Code) {
    case CMD_UP: (VOID)OnKey(KEY_ACTION_UP); return;  // nothing before the first child: the focus stays
    case CMD_DOWN: (VOID)OnKey(KEY_ACTION_DOWN); return;
    case EVT_CHILD_FOCUSED:
      Widget->SetFocusChild(LastFocusedWidget);
      LastFocusedWidget = Widget;
      Widget->PostCommandToParentControl(EVT_CHILD_FOCUSED);
      return;
    default: Widget->PostCommandToParentControl(Code); return;
  }
}
