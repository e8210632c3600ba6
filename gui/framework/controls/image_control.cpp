/*
 * Shows package or named images on an image widget and on an overlay above it. The pair class
 * keeps both widgets at the content widget's size and notes which optional images exist; the state
 * then decides which widget gets which slot.
 */
#include "gui/framework/controls/image_control.h"

#include "gui/framework/controls/control_look.h"

// Both calls go to other functions: the overload taking the target before the slot handles names.
BOOLEAN ShowSlotImageOn(CControl *Control, UINT32 Slot, CWidget *Target, BOOLEAN ByName) {
  return ByName ? ShowSlotImageOn(Control, Target, Slot) : ShowPackageImage(Control, Target, Slot);
}

VOID ShowPackageImageOn(CControl *Control, UINT32 IdSlot, CWidget *Target) {
  if (Target == nullptr || IdSlot >= CONTROL_IMAGE_SLOTS || Control->Images[0].Package == nullptr) return;
  Target->SetImageShown(1);
  Target->SetImageFromPackage(reinterpret_cast<const EFI_GUID *>(Control->Images[0].Package), Control->Images[IdSlot].Id);
}

VOID SizeContentAndPair(CView *View, CWidget *First, CWidget *Second, BOOLEAN Width) {
  CWidget *view = View->GetWidget(), *content = View->Content;
  if (view == nullptr || content == nullptr) return;
  // The content widget is sized first because the pair copies its new size.
  if (Width)
    content->SetWidth(view->GetWidth() - 2 * View->InsetX);
  else
    content->SetHeight(view->GetHeight() - 2 * View->InsetY);
  CWidget *pair[2] = {First, Second};
  for (CWidget *w : pair) {
    if (w == nullptr) continue;
    if (Width)
      w->SetWidth(content->GetWidth());
    else
      w->SetHeight(content->GetHeight());
  }
}

CImagePairControl::CImagePairControl(CWidget *ParentWidget) : CControl(ParentWidget) {
  if (Content == nullptr) return;
  ImageWidget = new CWidget(Content);
  OverlayWidget = new CWidget(Content);
  if (ImageWidget != nullptr) ImageWidget->SetImageShown(1);
}

VOID CImagePairControl::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  HasDisabledImage = SlotHasImage(this, 2) ? 1 : 0;
  HasHoverImage = SlotHasImage(this, 3) ? 1 : 0;
  // With no hover image the overlay is made fully transparent, so the plain fill it gets on hover
  // does not cover the picture.
  if (!HasHoverImage && OverlayWidget != nullptr) OverlayWidget->SetAlpha(0);
  if (BackgroundColours[STATE_NORMAL] != 0 && ImageWidget != nullptr)
    ImageWidget->SetBackgroundColor(BackgroundColours[STATE_NORMAL]);
}

VOID CImagePairControl::SetControlState(INT32 NewState) {
  CControl::SetControlState(NewState);
  if (NewState != CONTROL_HIDDEN) UpdateStateColours();
}

VOID CImageControl::UpdateStateColours() {
  BOOLEAN hovered = State != CONTROL_DISABLED && Hover == 1;
  if (State == CONTROL_DISABLED) {
    if (HasDisabledImage) ShowSlotImageOn(this, 2, ImageWidget, TRUE);
  } else if (hovered) {
    if (HasHoverImage) {
      if (OverlayWidget != nullptr) OverlayWidget->SetImageShown(1);
      ShowSlotImageOn(this, 3, OverlayWidget, TRUE);
    } else if (OverlayWidget != nullptr) {
      OverlayWidget->SetBackgroundColor(0xFFFFFFFF);  // invisible at alpha 0
    }
  } else {
    ShowSlotImageOn(this, 0, ImageWidget, TRUE);
  }
  // Takes the hover picture away once the pointer has left or the control is disabled; otherwise
  // it would keep covering the base image.
  if (!hovered && OverlayWidget != nullptr && OverlayWidget->GetImageShown()) OverlayWidget->SetImageShown(0);
}
