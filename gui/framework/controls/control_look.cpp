#include "gui/framework/controls/control_look.h"

VOID ReportInteractiveItem(CControl *Control, UINT32 Event, UINT32 Argument) {
  CWidget *w = Control->GetWidget();
  if (!Control->HasItem() || w == nullptr || !w->IsInteractive()) return;
  UINT32 argument = Argument;
  (VOID)Control->CallItem(Event, &argument);  // the callback is set: HasItem said so
}

VOID ChangeStateShared(CControl *Control, INT32 NewState) {
  Control->CControl::SetControlState(NewState);
  CWidget *w = Control->GetWidget();
  if (w == nullptr) return;
  if (NewState == CONTROL_HIDDEN)
    w->SetVisible(0);
  else
    Control->UpdateStateColours();
}

VOID SizeRowWidth(CControl *Control, CWidget *Area) {
  CWidget *w = Control->GetWidget();
  if (w == nullptr || Control->Content == nullptr) return;
  Control->Content->SetWidth(w->GetWidth() - 2 * Control->InsetX);
  if (Area != nullptr) Area->SetWidth(Control->Content->GetWidth());
}

VOID SizeRowHeight(CControl *Control, CWidget *Area) {
  CWidget *w = Control->GetWidget();
  if (w == nullptr || Control->Content == nullptr) return;
  Control->Content->SetHeight(w->GetHeight() - 2 * Control->InsetY);
  if (Area != nullptr) Area->SetHeight(Control->Content->GetHeight());
}

CLabel *NewTitleLabel(CWidget *Parent) {
  if (Parent == nullptr) return nullptr;
  CLabel *label = new CLabel(Parent);
  if (label == nullptr) return nullptr;
  label->Release();  // the label's widget keeps the other reference
  if (label->GetWidget() == nullptr) {
    label->Release();  // no widget took it: the last reference
    return nullptr;
  }
  label->FontSize = (INT32)(20 * ScreenScaleFactors[1]);
  label->GetWidget()->SetForegroundColor(0xFF404040);
  return label;
}

BOOLEAN ApplyTitleRowProperty(const TITLE_ROW &Row, const LayoutPropertyNode *Node) {
  const UINT32 v = PropertyNumber(Node);
  switch (Node->Id) {
    case 312: if (Row.Label != nullptr) Row.Label->SetAlignmentX((INT32)v); return TRUE;
    case 328: if (Row.Label != nullptr) Row.Label->SetAlignmentY((INT32)v); return TRUE;
    case 332: if (Row.Label != nullptr) Row.Label->SetFitToChildren(v != 0); return TRUE;
    case 333: if (Row.Label != nullptr) Row.Label->SetX((INT32)v); return TRUE;
    case 349: if (Row.Area != nullptr) Row.Area->SetFitToChildren(v != 0); return TRUE;
    case 350:
      if (Row.Icon != nullptr) {
        Row.Icon->SetWidth((INT32)v);
        Row.Icon->SetHeight((INT32)v);
      }
      return TRUE;
    case 351:
      if (Row.View != nullptr) Row.View->SetWidth((INT32)v);
      *Row.Width = v;
      return TRUE;
    case 352: *Row.Placement = v; return TRUE;
    default: return FALSE;
  }
}

BOOLEAN SlotHasImage(const CControl *Control, UINT32 Slot) {
  if (Control == nullptr || Slot >= CONTROL_IMAGE_SLOTS) return FALSE;
  if (Slot < CONTROL_NAMED_SLOTS && Control->ImageNames[Slot] != nullptr) return TRUE;
  return Control->Images[Slot].Id != 0;
}

VOID SetImageFlags(CControl *Control) {
  Control->HasFocusedImage = SlotHasImage(Control, 1);
  Control->HasDisabledImage = SlotHasImage(Control, 2);
  Control->HasHoverImage = SlotHasImage(Control, 3);
  Control->HasHoverFocusedImage = SlotHasImage(Control, 4);
}

BOOLEAN ShowSlotImageOn(const CControl *Control, CWidget *Target, UINT32 Slot) {
  if (Control == nullptr || Target == nullptr || Slot >= CONTROL_IMAGE_SLOTS) return FALSE;
  if (Slot < CONTROL_NAMED_SLOTS && Control->ImageNames[Slot] != nullptr) {
    Target->SetImageShown(1);
    Target->SetImageFromPackage(reinterpret_cast<const EFI_GUID *>(Control->ImageNames[Slot]), 0);
    return TRUE;
  }
  return ShowPackageImage(Control, Target, Slot);
}

BOOLEAN ShowPackageImage(const CControl *Control, CWidget *Target, UINT32 Slot) {
  if (Control == nullptr || Target == nullptr || Slot >= CONTROL_IMAGE_SLOTS) return FALSE;
  const CONTROL_IMAGE_REFERENCE &image = Control->Images[Slot];
  if (image.Package == nullptr || image.Id == 0) return FALSE;
  Target->SetImageShown(1);
  Target->SetImageFromPackage(reinterpret_cast<const EFI_GUID *>(image.Package), image.Id);
  return TRUE;
}

VOID ApplyForeground(CWidget *Target, UINT32 Colour) {
  if (Colour != 0) ForceForeground(Target, Colour);
}

VOID ApplyBackground(CWidget *Target, UINT32 Colour) {
  if (Colour != 0) ForceBackground(Target, Colour);
}

VOID ForceForeground(CWidget *Target, UINT32 Colour) {
  if (Target != nullptr && Target->GetForegroundColor() != Colour) Target->SetForegroundColor(Colour);
}

VOID ForceBackground(CWidget *Target, UINT32 Colour) {
  if (Target != nullptr && Target->GetBackgroundColor() != Colour) Target->SetBackgroundColor(Colour);
}

VOID ApplyAlpha(CWidget *Target, UINT8 Alpha) {
  if (Target != nullptr && Target->GetAlpha() != Alpha) Target->SetAlpha(Alpha);
}

VOID EnterPicture(CControl *Control) {
  if (Control->State == CONTROL_DISABLED || Control->State == CONTROL_HIDDEN || Control->Hover == 1) return;
  Control->OnPointerEnterControl();
  Control->Hover = 1;
  Control->UpdateStateColours();
}

VOID LeavePicture(CControl *Control) {
  if (Control->State == CONTROL_DISABLED || Control->State == CONTROL_HIDDEN) return;
  Control->OnPointerLeaveControl();  // hover 0
  Control->UpdateStateColours();
}
