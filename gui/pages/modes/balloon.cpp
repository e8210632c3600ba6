#include "gui/pages/modes/balloon.h"

#include "engine/hii_strings.h"
#include "gui/framework/input_manager.h"
#include "gui/framework/label.h"
#include "gui/framework/widget.h"
#include "gui/pages/front_end_state.h"
#include "support/debug_trace.h"
#include "support/pool.h"

namespace {

ICON_EVENT IconEvent = ICON_CLICK;

CBalloon *TheBalloon() {
  CDesktopElement *desktop = GetDesktop();
  return desktop != nullptr ? static_cast<CBalloon *>(desktop->Balloon) : nullptr;
}

VOID ShowAt(INT32 X, INT32 Y, BOOLEAN Place, UINT16 StringId, INT32 Width, INT32 Height) {
  CBalloon *balloon = TheBalloon();
  CWidget *w = balloon != nullptr ? balloon->GetWidget() : nullptr;
  if (w == nullptr) return;
  if (Place) {
    w->SetX(X);
    w->SetY(Y);
  }
  w->SetWidth(Width);
  w->SetHeight(Height);
  CHAR16 *text = nullptr;
  UINTN size = 0;
  EFI_STATUS status = GetHiiStringGrow(ENGINE_STRING_HANDLE, StringId, &size, &text);
  if (EFI_ERROR(status)) TraceFailure("a balloon's text", status);  // the balloon shows its last text
  else balloon->SetBalloonText(text);
  FreeAndClear(&text);
  w->SetVisible(1);
  w->BringToFront();
  w->MarkForRender();
}

}  // namespace

ICON_EVENT CurrentIconEvent() { return IconEvent; }
VOID SetCurrentIconEvent(ICON_EVENT Event) { IconEvent = Event; }

VOID ShowBalloonAtPointer(UINT16 StringId, INT32 Width, INT32 Height, BOOLEAN OnlyWhenItFits) {
  CInputManager *input = GetInputManager();
  CDesktopElement *desktop = GetDesktop();
  if (input == nullptr || desktop == nullptr) return;
  const INT32 desktopWidth = static_cast<INT32>(desktop->ScreenWidthValue), desktopHeight = static_cast<INT32>(desktop->ScreenHeightValue);
  INT32 x = input->PointerX, y = input->PointerY + 32;
  const BOOLEAN fits = x + Width < desktopWidth && y + 57 < desktopHeight;
  if (!OnlyWhenItFits && !fits) x = desktopWidth - 125;
  ShowAt(x, y, !OnlyWhenItFits || fits, StringId, Width, Height);
}

VOID ShowBalloonBelowNode(WidgetNode *Node, UINT16 StringId, INT32 Width, INT32 Height, INT32 DeltaX) {
  CWidget *button = Node != nullptr && Node->Widget != nullptr ? Node->Widget->GetWidget() : nullptr;
  if (button == nullptr) return;
  ShowAt(button->GetScreenX() + DeltaX, button->GetScreenY() + button->GetHeight() + 3, TRUE, StringId, Width, Height);
}

VOID ShowBalloonAt(INT32 X, INT32 Y, UINT16 StringId, INT32 Width, INT32 Height) { ShowAt(X, Y, TRUE, StringId, Width, Height); }

VOID HideBalloon() {
  CBalloon *balloon = TheBalloon();
  if (CWidget *w = balloon != nullptr ? balloon->GetWidget() : nullptr) {
    w->SetVisible(0);
    w->MarkForRender();
  }
}

BOOLEAN BalloonShown(INT32 *X, INT32 *Y) {
  CBalloon *balloon = TheBalloon();
  CWidget *w = balloon != nullptr ? balloon->GetWidget() : nullptr;
  if (w == nullptr) return FALSE;
  if (X != nullptr) *X = w->GetX();
  if (Y != nullptr) *Y = w->GetY();
  return w->IsVisible();
}

// "Search on FAQ" of both modes: its note stands over the bottom right
// corner while the pointer rests on the button, and stays after a click.
namespace {
VOID OnFaqItem(NodeItem *Item, BOOLEAN Kiv) {
  switch (CurrentIconEvent()) {
    case ICON_POINTER_ENTERED: ShowBalloonAt(700, 609, 530, 300, 100); return;
    case ICON_POINTER_LEFT: HideBalloon(); return;
    case ICON_FOCUS: return;
    case ICON_CLICK:
      if (Kiv) Session.ReturnItem = Item;
      ShowBalloonAt(700, 609, 530, 300, 100);
      return;
  }
}
}  // namespace

VOID OnKivPopupItem(NodeItem *Item) { OnFaqItem(Item, TRUE); }
VOID OnAdvancedPopupItem(NodeItem *Item) { OnFaqItem(Item, FALSE); }
