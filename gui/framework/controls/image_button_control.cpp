/*
 * Turns a click, Enter or Activate into one path, ActivateImageButton, which notifies through the
 * Notifier and then picks the picture again. ReportActivation is the Notifier's callback and
 * passes event 9 on only while the widget is interactive.
 */
#include "gui/framework/controls/image_button_control.h"

CImageButtonControl::CImageButtonControl(CWidget *ParentWidget) : CImagePairControl(ParentWidget) {
  Notifier = new CControlNotifier(this, ReportActivation);
}

CImageButtonControl::~CImageButtonControl() {
  if (Notifier != nullptr) Notifier->Release();
  Notifier = nullptr;
}

VOID CImageButtonControl::ReportActivation(CControl *Control, UINT32 Value) {
  CWidget *w = Control->GetWidget();
  if (Control->HasItem() && w != nullptr && w->IsInteractive()) Control->CallItem(9, nullptr);
}

VOID CImageButtonControl::ActivateImageButton() {
  if (Notifier != nullptr) Notifier->Notify(0);
  UpdateStateColours();
}

VOID CImageButtonControl::OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (State == CONTROL_DISABLED || State == CONTROL_HIDDEN) return;
  ActivateImageButton();
}

BOOLEAN CImageButtonControl::OnKey(UINT32 Action) {
  if (Action != KEY_ACTION_ENTER) return MapNavigationKey(Action);
  ActivateImageButton();
  return TRUE;
}

VOID CImageButtonControl::OnFocusGained() {
  OnFocusGainedControl();
  UpdateStateColours();
}

VOID CImageButtonControl::OnFocusLost() {
  OnFocusLostControl();
  UpdateStateColours();
}

// Picks an image slot by priority: disabled or selected, then hover, then focus. A toggled button
// uses slot 3 for 0 and slot 4 for 1.
VOID CImageButtonControl::UpdateStateColours() {
  UINT32 image;
  BOOLEAN overlay = FALSE;
  if (State == CONTROL_DISABLED || Selected) {
    image = Toggled ? 3 : 0;
  } else if (Hover == 1) {
    // Without a hover image the picture shown before stays as it is.
    if (!HasHoverImage) return;
    image = Toggled ? 4 : 1;
  } else if (Focused && Toggled) {
    image = 3;
    overlay = TRUE;
  } else if (Focused) {
    image = 1;
  } else {
    image = Toggled ? 3 : 0;
  }
  ShowPackageImageOn(this, image, ImageWidget);
  if (overlay)
    ShowPackageImageOn(this, 1, OverlayWidget);
  else if (OverlayWidget != nullptr)
    OverlayWidget->SetImageShown(0);
}
