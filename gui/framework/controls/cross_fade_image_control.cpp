#include "gui/framework/controls/cross_fade_image_control.h"

namespace {

// The fade's listener argument (the move animation of every control has 0).
constexpr UINT32 kFadeArgument = 1;

}  // namespace

CCrossFadeImageControl::CCrossFadeImageControl(CWidget *ParentWidget) : CControl(ParentWidget) {
  if (Content != nullptr) {
    FrontWidget = new CWidget(Content);
    BackWidget = new CWidget(Content);
  }
  Fade = new CAnimation(400, EaseLinear, this, kFadeArgument);
}

CCrossFadeImageControl::~CCrossFadeImageControl() {
  delete Fade;  // gives up its manager slot first
  Fade = nullptr;
}

VOID CCrossFadeImageControl::OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (State == CONTROL_DISABLED || State == CONTROL_HIDDEN) return;
  if (HasItem()) CallItem(9, nullptr);
}

VOID CCrossFadeImageControl::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  if (Widget != nullptr) Widget->SetImageShown(0);
  const EFI_GUID *package = reinterpret_cast<const EFI_GUID *>(Images[0].Package);
  if (FrontWidget != nullptr) {
    FrontWidget->SetImageShown(1);
    if (package != nullptr) FrontWidget->SetImageFromPackage(package, Images[0].Id);
  }
  if (BackWidget != nullptr) {
    BackWidget->SetImageShown(0);
    if (package != nullptr) BackWidget->SetImageFromPackage(package, Images[0].Id);
  }
}

VOID CCrossFadeImageControl::SetControlState(INT32 NewState) {
  CControl::SetControlState(NewState);
  if (NewState != CONTROL_HIDDEN) UpdateStateColours();
}

VOID CCrossFadeImageControl::UpdateStateColours() {
  if (State == CONTROL_DISABLED || Hover == 1 || Images[0].Id == 0 || Images[0].Package == nullptr) return;
  if (FrontWidget != nullptr) FrontWidget->SetImageFromPackage(reinterpret_cast<const EFI_GUID *>(Images[0].Package), Images[0].Id);
}

VOID CCrossFadeImageControl::SetCrossFadeImageId(UINT16 Id) {
  Images[0].Id = Id;
  if (Images[0].Package != nullptr && Id != 0 && FrontWidget != nullptr)
    FrontWidget->SetImageFromPackage(reinterpret_cast<const EFI_GUID *>(Images[0].Package), Id);
}

VOID CCrossFadeImageControl::StartCrossFade() {
  if (Fade == nullptr || FrontWidget == nullptr || BackWidget == nullptr) return;
  if (Fade->Timing.Running) {
    Fade->Stop();
    OnAnimationFinished(kFadeArgument);
  }
  FrontWidget->SetImageShown(1);
  BackWidget->SetImageShown(1);
  Fading = 1;
  AlphaFrom = 0;
  AlphaTo = 255;
  if (GrowMode == 0) {
    HomeX = FrontWidget->GetX();
    HomeY = FrontWidget->GetY();
    StartX = HomeX + FrontWidget->GetWidth();
    StartY = HomeY;
    EndX = HomeX;
    EndY = HomeY;
  } else {
    HomeWidth = FrontWidget->GetWidth();
    HomeHeight = FrontWidget->GetHeight();
  }
  StartAnimation(Fade);
}

VOID CCrossFadeImageControl::OnAnimationStep(UINT32 Argument, double Progress) {
  if (Argument != kFadeArgument) {
    CControl::OnAnimationStep(Argument, Progress);
    return;
  }
  if (FrontWidget == nullptr || BackWidget == nullptr) return;
  INT32 a = (INT32)((double)(AlphaTo - AlphaFrom) * Progress + AlphaFrom);
  if (a > 255) a = 255;
  if (a < 0) a = 0;
  FrontWidget->SetAlpha(255);
  BackWidget->SetAlpha((UINT32)(255 - a));
  if (GrowMode == 0) {
    FrontWidget->SetX((INT32)((double)(EndX - StartX) * Progress + StartX));
    FrontWidget->SetY((INT32)((double)(EndY - StartY) * Progress + StartY));
  } else {
    BackWidget->SetAlpha(0);
    FrontWidget->SetWidth((INT32)((double)HomeWidth * Progress));
  }
}

VOID CCrossFadeImageControl::OnAnimationFinished(UINT32 Argument) {
  if (Argument != kFadeArgument) {
    CControl::OnAnimationFinished(Argument);
    return;
  }
  if (FrontWidget == nullptr || BackWidget == nullptr) return;
  FrontWidget->SetAlpha(255);
  BackWidget->SetAlpha(0);
  Fading = 0;
  FrontWidget->SetImageShown(1);
  BackWidget->SetImageShown(0);
  if (GrowMode == 0) {
    FrontWidget->SetX(HomeX);
    FrontWidget->SetY(HomeY);
  } else {
    FrontWidget->SetWidth(HomeWidth);
  }
}
