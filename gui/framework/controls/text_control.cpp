#include "gui/framework/controls/text_control.h"

#include "gui/framework/bound_value.h"
#include "gui/framework/controls/control_look.h"
#include "gui/framework/property_ids.h"
#include "support/base_lib.h"

CTextControl::CTextControl(CWidget *ParentWidget) : CControl(ParentWidget) {
  Label = NewTitleLabel(Content);
  if (Label == nullptr) return;
  CWidget *label = Label->GetWidget();
  Label->VerticalAlign = LABEL_ALIGN_TOP_LEFT;
  label->SetFitHeight(1);
  label->SetWidth(TEXT_LABEL_WIDTH);
}

CTextControl::~CTextControl() {
  HeapFree(DisplayText);
  DisplayText = nullptr;
}

VOID CTextControl::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  CWidget *label = LabelWidget();
  for (LayoutPropertyNode *node = List; node != nullptr; node = node->Next) {
    const UINT32 v = PropertyNumber(node);
    switch (node->Id) {
      case PROP_TEXT_ALIGN:
        if (Label != nullptr && label != nullptr) {
          Label->HorizontalAlign = (INT32)(v & 0xFF);
          label->MarkForRender();
        }
        break;
      case PROP_TEXT_VALIGN:
        if (Label != nullptr && label != nullptr) {
          Label->VerticalAlign = (INT32)(v & 0xFF);
          label->MarkForRender();
        }
        break;
      case PROP_FIXED_HEIGHT: FixedHeight = (UINT16)v; break;
      default: break;
    }
  }
  if (Label == nullptr || label == nullptr || Widget == nullptr) return;
  if (FontSize != 0) Label->FontSize = FontSize;
  // The control's own copy, or none: a font of earlier properties is gone
  // with them.
  Label->FontKey = reinterpret_cast<const EFI_GUID *>(Font);
  if (BackgroundColours[STATE_NORMAL] != 0)
    label->SetBackgroundColor(BackgroundColours[STATE_NORMAL]);
  else
    BackgroundColours[STATE_NORMAL] = Widget->GetBackgroundColor();
  label->SetFitHeight(Widget->GetFitHeight());
  label->SetFitWidth(Widget->GetFitWidth());
  if (!label->GetFitHeight()) FixedHeight = (UINT16)Widget->GetHeight();
}

VOID CTextControl::SetBoundData(VOID *Data, UINT32 Length) {
  CControl::SetBoundData(Data, Length);
  CWidget *label = LabelWidget();
  if (Label == nullptr || label == nullptr || Widget == nullptr) return;
  if (ValueData != nullptr) {
    HeapFree(DisplayText);
    DisplayText = nullptr;
    ValueToText(ValueData, &DisplayText, (UINT32)ValueStyle, DISPLAY_SIGNED);
    const UINTN length = StrLength(DisplayText);
    DisplayLength = (UINT16)(length > 0xFFFF ? 0xFFFF : length);
    if (DisplayLength != 0) {
      if (FixedHeight != 0) {
        if (!label->GetFitHeight()) label->SetHeight(FixedHeight);
        Widget->SetHeight(FixedHeight);
      }
      Label->SetLabelText(DisplayText);
    }
  }
  const BOOLEAN text = DisplayLength != 0;
  if (label->GetFitHeight()) {
    if (!text)
      Widget->SetHeight(0);
    else if (label->GetHeight() > FixedHeight)
      Widget->SetHeight(label->GetHeight() + 2 * InsetY);
    else
      Widget->SetHeight(FixedHeight);
  }
  if (label->GetFitWidth()) Widget->SetWidth(text ? label->GetWidth() + 2 * InsetX : 0);
}

// A label that fits its text keeps its own size.
VOID CTextControl::OnWidthChanged() {
  CWidget *label = LabelWidget();
  SizeRowWidth(this, label != nullptr && !label->GetFitWidth() ? label : nullptr);
}

VOID CTextControl::OnHeightChanged() {
  CWidget *label = LabelWidget();
  SizeRowHeight(this, label != nullptr && !label->GetFitHeight() ? label : nullptr);
}

VOID CTextControl::UpdateStateColours() {
  const UINT32 slot = StateSlotOf(this);
  ApplyForeground(LabelWidget(), TextColours[slot]);
  ApplyBackground(GetViewWidget(), BackgroundColours[slot]);
}

VOID CTextControl::OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive() || Hover == 1) return;
  OnPointerEnterControl();
  Hover = 1;
  UpdateStateColours();
}

VOID CTextControl::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive()) return;
  OnPointerLeaveControl();
  Hover = 0;
  UpdateStateColours();
}

VOID CTextControl::OnFocusGained() {
  OnFocusGainedControl();
  UpdateStateColours();
}

VOID CTextControl::OnFocusLost() {
  OnFocusLostControl();
  UpdateStateColours();
}

VOID CTextControl::OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive()) return;
  UpdateStateColours();
  (VOID)CallItem(TEXT_EVENT_CLICKED, nullptr);  // FALSE only without a callback: nothing to tell
}

VOID CTextControl::SetControlState(INT32 NewState) {
  CControl::SetControlState(NewState);
  if (Widget == nullptr) return;
  if (NewState == CONTROL_HIDDEN) {
    Widget->SetVisible(0);
  } else {
    Widget->SetVisible(1);
    UpdateStateColours();
  }
}
