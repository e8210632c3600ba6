#include "gui/framework/controls/control_look.h"

BOOLEAN SlotHasImage(const CControl *Control, UINT32 Slot) {
  if (Control == nullptr || Slot >= CONTROL_IMAGE_SLOTS) return FALSE;
  if (Slot < CONTROL_NAMED_SLOTS && Control->ImageNames[Slot] != nullptr) return TRUE;
  return Control->Images[Slot].Id != 0;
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
