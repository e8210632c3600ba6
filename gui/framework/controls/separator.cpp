#include "gui/framework/controls/separator.h"

#include "gui/framework/controls/control_look.h"

CSeparatorControl::CSeparatorControl(CWidget *ParentWidget) : CControl(ParentWidget) {
  if (Content == nullptr) return;
  Line = new CSeparatorLine(Content, SEPARATOR_LINE_SOLID, SEPARATOR_HORIZONTAL);
  if (Line == nullptr) return;
  Line->Release();  // the line's widget keeps the other reference
  if (Line->GetWidget() == nullptr) {
    Line->Release();  // no widget took it: the last reference
    Line = nullptr;
  }
}

VOID CSeparatorControl::OnXChanged() {
  if (LineWidget() != nullptr) LineWidget()->SetX(0);
}

VOID CSeparatorControl::OnYChanged() {
  if (LineWidget() != nullptr && Content != nullptr) LineWidget()->SetY(Content->GetHeight() / 2);
}

VOID CSeparatorControl::OnWidthChanged() { SizeRowWidth(this, LineWidget()); }

VOID CSeparatorControl::OnHeightChanged() {
  SizeRowHeight(this, nullptr);
  if (LineWidget() == nullptr || Content == nullptr) return;
  LineWidget()->SetHeight(SEPARATOR_LINE_HEIGHT);
  // The line stays in the middle whatever the order in which the control
  // was placed and sized.
  LineWidget()->SetY(Content->GetHeight() / 2);
}

VOID CSeparatorControl::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  if (LineWidget() == nullptr) return;
  const UINT32 colour = TextColours[STATE_NORMAL];
  LineWidget()->SetForegroundColor(colour != 0 ? colour : SEPARATOR_DEFAULT_COLOUR);
}

VOID CSeparatorControl::SetControlState(INT32 NewState) {
  CControl::SetControlState(NewState);
  if (NewState == CONTROL_HIDDEN && Widget != nullptr) Widget->SetVisible(0);
}
