#include "gui/framework/controls/image_control.h"

BOOLEAN ShowSlotImageOn(CControl *Control, UINT32 Slot, CWidget *Target, BOOLEAN ByName) {
  if (Target == nullptr || Slot >= CONTROL_IMAGE_SLOTS) return FALSE;
  if (ByName && Slot < CONTROL_NAMED_SLOTS && Control->ImageNames[Slot] != nullptr) {
    Target->SetImageFromPackage(reinterpret_cast<const EFI_GUID *>(Control->ImageNames[Slot]), 0);
    return TRUE;
  }
  const CONTROL_IMAGE_REFERENCE &image = Control->Images[Slot];
  if (image.Package == nullptr || image.Id == 0) return FALSE;
  Target->SetImageFromPackage(reinterpret_cast<const EFI_GUID *>(image.Package), image.Id);
  return TRUE;
}

VOID ShowPackageImageOn(CControl *Control, UINT32 IdSlot, CWidget *Target) {
  if (Target == nullptr || IdSlot >= CONTROL_IMAGE_SLOTS || Control->Images[0].Package == nullptr) return;
  Target->SetImageShown(1);
  Target->SetImageFromPackage(reinterpret_cast<const EFI_GUID *>(Control->Images[0].Package), Control->Images[IdSlot].Id);
}

BOOLEAN SlotHasImage(const CControl *Control, UINT32 Slot) {
  if (Slot >= CONTROL_IMAGE_SLOTS) return FALSE;
  if (Slot < CONTROL_NAMED_SLOTS && Control->ImageNames[Slot] != nullptr) return TRUE;
  return Control->Images[Slot].Id != 0;
}

CImagePairControl::CImagePairControl(CWidget *ParentWidget) : CControl(ParentWidget) {
  if (Content == nullptr) return;
  ImageWidget = new CWidget(Content);
  OverlayWidget = new CWidget(Content);
  if (ImageWidget != nullptr) ImageWidget->SetImageShown(1);
}

VOID CImagePairControl::OnWidthChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetWidth(Widget->GetWidth() - 2 * InsetX);
  if (ImageWidget != nullptr) ImageWidget->SetWidth(Content->GetWidth());
  if (OverlayWidget != nullptr) OverlayWidget->SetWidth(Content->GetWidth());
}

VOID CImagePairControl::OnHeightChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetHeight(Widget->GetHeight() - 2 * InsetY);
  if (ImageWidget != nullptr) ImageWidget->SetHeight(Content->GetHeight());
  if (OverlayWidget != nullptr) OverlayWidget->SetHeight(Content->GetHeight());
}

VOID CImagePairControl::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  HasDisabledImage = SlotHasImage(this, 2) ? 1 : 0;
  HasHoverImage = SlotHasImage(this, 3) ? 1 : 0;
  if (!HasHoverImage && OverlayWidget != nullptr) OverlayWidget->SetAlpha(0);
  if (BackgroundColours[STATE_NORMAL] != 0 && ImageWidget != nullptr)
    ImageWidget->SetBackgroundColor(BackgroundColours[STATE_NORMAL]);
}

VOID CImagePairControl::SetControlState(INT32 NewState) {
  CControl::SetControlState(NewState);
  if (NewState != CONTROL_HIDDEN) UpdateStateColours();
}

VOID CImagePairControl::EnterImage() {
  if (State == CONTROL_DISABLED || State == CONTROL_HIDDEN || Hover == 1) return;
  OnPointerEnterControl();
  Hover = 1;
  UpdateStateColours();
}

// Hover ends with the pointer's leaving, and the overlay goes with it.
VOID CImageControl::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (State == CONTROL_DISABLED || State == CONTROL_HIDDEN) return;
  OnPointerLeaveControl();
  UpdateStateColours();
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
  if (!hovered && OverlayWidget != nullptr && OverlayWidget->GetImageShown()) OverlayWidget->SetImageShown(0);
}
