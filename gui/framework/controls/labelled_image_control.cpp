#include "gui/framework/controls/labelled_image_control.h"
#include "gui/framework/property_ids.h"

CLabelledImageControl::CLabelledImageControl(CWidget *ParentWidget) : CImageControl(ParentWidget) {
  if (ImageWidget == nullptr) return;
  Title = new CLabel(ImageWidget);
  if (Title != nullptr) Title->Release();  // its widget holds it
}

VOID CLabelledImageControl::ApplyProperties(LayoutPropertyNode *List) {
  CImageControl::ApplyProperties(List);
  for (LayoutPropertyNode *node = List; node != nullptr; node = node->Next) {
    if (node->Id == PROP_TITLE_X) TitleX = (INT32)PropertyNumber(node);
    if (node->Id == PROP_TITLE_Y) TitleY = (INT32)PropertyNumber(node);
  }
  CWidget *title = Title != nullptr ? Title->GetWidget() : nullptr;
  if (title == nullptr) return;
  if (BackgroundColours[STATE_NORMAL] != 0) title->SetBackgroundColor(BackgroundColours[STATE_NORMAL]);
  // The list builder scaled 310 once already; the title scales it again.
  Title->FontSize = (INT32)((FontSize != 0 ? (float)FontSize : 9.0f) * ScreenScaleFactors[1]);
  Title->VerticalAlign = LABEL_ALIGN_CENTRE;
  title->SetFitToChildren(1);
  title->SetWidth(50);
  title->SetForegroundColor(TextColours[STATE_NORMAL] != 0 ? TextColours[STATE_NORMAL] : 0xFFFFFFFF);
}

VOID CLabelledImageControl::SetBoundData(VOID *Data, UINT32 Length) {
  CImageControl::SetBoundData(Data, Length);
  CWidget *title = Title != nullptr ? Title->GetWidget() : nullptr;
  if (ValueData == nullptr || Data == nullptr || Length == 0 || title == nullptr || Content == nullptr) return;
  Title->SetLabelText(static_cast<const CHAR16 *>(Data));
  if (TitleX == -1 && TitleY == -1) {
    title->SetX((Content->GetWidth() - 3) / 2 - title->GetWidth() / 2);
    title->SetY(Content->GetHeight() / 2 - title->GetHeight() / 2);
  } else {
    title->SetX(TitleX);
    title->SetY(TitleY);
  }
}

VOID CLabelledImageControl::SetControlState(INT32 NewState) {
  CImageControl::SetControlState(NewState);
  if (Title != nullptr && Title->GetWidget() != nullptr) Title->GetWidget()->SetVisible(NewState != CONTROL_HIDDEN);
}
