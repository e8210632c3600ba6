#include "gui/framework/controls/button.h"

#include "gui/framework/bound_value.h"
#include "gui/framework/controls/control_look.h"
#include "gui/framework/property_ids.h"
#include "interfaces/driver/key_actions.h"

namespace {

// Icon slots by visual state.
constexpr UINT32 kIconNormal = 5, kIconFocused = 6, kIconHover = 7, kIconHoverFocused = 8, kIconDisabled = 9;

VOID NotifyActivated(CControl *Control, UINT32) { static_cast<CButtonControl *>(Control)->NotifyButtonActivated(); }

}  // namespace

CButtonControl::CButtonControl(CWidget *ParentWidget) : CControl(ParentWidget) {
  if (Widget != nullptr) Widget->SetInteractive(1);
  Notifier = new CControlNotifier(this, NotifyActivated);
  if (Content == nullptr) return;
  IconWidget = new CWidget(Content);
  TitleWidget = new CWidget(Content);
  if (TitleWidget == nullptr) return;
  TitleAlpha = TitleWidget->GetAlpha();
  Label = NewTitleLabel(TitleWidget);
  if (Label == nullptr) return;
  Label->VerticalAlign = LABEL_ALIGN_CENTRE;
  Label->GetWidget()->SetFitToChildren(1);
}

CButtonControl::~CButtonControl() {
  HeapFree(DisplayText);
  DisplayText = nullptr;
  if (Notifier != nullptr) Notifier->Release();
  Notifier = nullptr;
}

BOOLEAN CButtonControl::HasIcon() const {
  for (UINT32 slot = kIconNormal; slot <= kIconDisabled; ++slot)
    if (Images[slot].Id != 0) return TRUE;
  return FALSE;
}

VOID CButtonControl::Report(UINT32 Event, UINT32 Argument) { ReportInteractiveItem(this, Event, Argument); }

VOID CButtonControl::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  CWidget *label = LabelWidget();
  const TITLE_ROW row = {Widget, label, TitleWidget, IconWidget, &ButtonWidth, &Placement};
  for (LayoutPropertyNode *node = List; node != nullptr; node = node->Next) {
    if (ApplyTitleRowProperty(row, node)) continue;
    const UINT32 v = PropertyNumber(node);
    switch (node->Id) {
      case PROP_FIT_HEIGHT:
        if (label != nullptr) label->SetFitToChildren(0);
        if (TitleWidget != nullptr) TitleWidget->SetFitHeight(1);
        break;
      case PROP_ACTIVATE_ON_FOCUS: ActivateOnFocus = (UINT8)(v != 0); break;
      case PROP_LABEL_BACKGROUND: LabelBackground = v; break;
      case PROP_FOCUSED_LABEL_BACKGROUND: FocusedLabelBackground = v; break;
      case PROP_REPORT_WHEN_NOT_INTERACTIVE: ReportWhenNotInteractive = (UINT8)(v != 0); break;
      case PROP_REPORT_HOVER: ReportHover = (UINT8)(v != 0); break;
      case PROP_LABEL_FIT_HEIGHT:
        if (label != nullptr) {
          label->SetFitToChildren(0);
          label->SetFitHeight(1);
        }
        break;
      default: break;
    }
  }
  SetImageFlags(this);
  if (Label != nullptr) {
    if (Font != nullptr) Label->FontKey = reinterpret_cast<const EFI_GUID *>(Font);
    if (FontSize != 0) Label->FontSize = FontSize;
  }
  if (Widget == nullptr) return;
  if (BackgroundColours[STATE_NORMAL] == 0) BackgroundColours[STATE_NORMAL] = Widget->GetBackgroundColor();
  if (LabelBackground == 0 && label != nullptr) LabelBackground = label->GetBackgroundColor();
  if (TitleWidget != nullptr) TitleAlpha = TitleWidget->GetAlpha();
  if (label != nullptr) {
    label->SetHeight(Widget->GetHeight());
    label->SetWidth(Widget->GetWidth() - label->GetX());
  }
}

VOID CButtonControl::SetTextAtButtonWidth(const CHAR16 *Text) {
  LabelWidget()->SetWidth((INT32)ButtonWidth);
  Label->SetLabelText(Text);
}

VOID CButtonControl::PlaceBeside() {
  CWidget *label = LabelWidget();
  const INT32 iconWidth = IconWidget->GetWidth();
  TitleWidget->SetWidth(label->GetWidth());
  if (Placement == BUTTON_PLACEMENT_ICON_LEFT) {
    IconWidget->SetX(2);
    TitleWidget->SetX(iconWidth + 5);
  } else {
    TitleWidget->SetX(2);
    IconWidget->SetX(TitleWidget->GetWidth() + 5);
  }
  const INT32 height = Widget->GetHeight();
  label->SetY(height / 2 - label->GetHeight() / 2);
  if (IconWidget->GetHeight() < height) IconWidget->SetY(height / 2 - IconWidget->GetHeight() / 2);
}

VOID CButtonControl::SetBoundData(VOID *Data, UINT32 Length) {
  CControl::SetBoundData(Data, Length);
  if (ValueData == nullptr) return;
  HeapFree(DisplayText);
  DisplayText = nullptr;
  ValueToText(ValueData, &DisplayText, (UINT32)ValueStyle, DISPLAY_SIGNED);
  CWidget *label = LabelWidget();
  if (DisplayText == nullptr || label == nullptr || TitleWidget == nullptr || IconWidget == nullptr || Widget == nullptr)
    return;
  const BOOLEAN icon = HasIcon();
  const INT32 width = (INT32)ButtonWidth;
  const BOOLEAN titleFits = TitleWidget->GetFitToChildren() != 0;
  switch (Placement) {
    case BUTTON_PLACEMENT_ICON_ABOVE:
      SetTextAtButtonWidth(DisplayText);
      if (!icon) return;
      Widget->SetWidth(width);
      Widget->SetHeight(IconWidget->GetHeight() + label->GetHeight());
      IconWidget->SetX(width / 2 - IconWidget->GetWidth() / 2);
      IconWidget->SetY(0);
      TitleWidget->SetX(0);
      TitleWidget->SetY(IconWidget->GetHeight());
      TitleWidget->SetWidth(width);
      TitleWidget->SetHeight(label->GetHeight());
      label->SetX(width / 2 - label->GetWidth() / 2);
      label->SetY(0);
      return;
    case BUTTON_PLACEMENT_ICON_LEFT:
    case BUTTON_PLACEMENT_ICON_RIGHT:
      if (titleFits) {
        SetTextAtButtonWidth(DisplayText);
        if (icon) Widget->SetWidth(IconWidget->GetWidth() + label->GetWidth() + 9);
      } else {
        const INT32 room = Widget->GetWidth() - IconWidget->GetWidth() - 5;
        TitleWidget->SetWidth(room);
        label->SetWidth(room);
        Label->SetLabelText(DisplayText);
      }
      if (!icon) {
        Widget->SetWidth(label->GetWidth());
        return;
      }
      PlaceBeside();
      return;
    default:
      if (titleFits) {
        SetTextAtButtonWidth(DisplayText);
        TitleWidget->SetWidth(label->GetWidth());
        Widget->SetWidth(label->GetWidth());
      } else {
        Label->SetLabelText(DisplayText);
        if (Widget->GetFitHeight() && label->GetHeight() > Widget->GetHeight()) {
          TitleWidget->SetHeight(label->GetHeight() + 4);
          Widget->SetHeight(label->GetHeight() + 4);
        }
      }
      return;
  }
}

VOID CButtonControl::SetButtonText(const CHAR16 *Text) {
  CWidget *label = LabelWidget();
  if (Text == nullptr || label == nullptr || TitleWidget == nullptr || IconWidget == nullptr || Widget == nullptr) return;
  const BOOLEAN titleFits = TitleWidget->GetFitToChildren() != 0;
  if (Placement == BUTTON_PLACEMENT_ICON_LEFT || Placement == BUTTON_PLACEMENT_ICON_RIGHT) {
    if (!titleFits) return;
    SetTextAtButtonWidth(Text);
    if (!HasIcon()) {
      Widget->SetWidth(label->GetWidth());
      return;
    }
    Widget->SetWidth(IconWidget->GetWidth() + label->GetWidth() + 9);
    PlaceBeside();
    return;
  }
  if (!titleFits) {
    Label->SetLabelText(Text);
    return;
  }
  SetTextAtButtonWidth(Text);
  TitleWidget->SetWidth(label->GetWidth());
  Widget->SetWidth(label->GetWidth());
}

VOID CButtonControl::SetButtonHoverImage(UINT16 Length, const VOID *Data, UINT16 ImageId) {
  SetHoverImage(Length, Data, ImageId);
  if (SlotHasImage(this, 3)) HasHoverImage = 1;
}

VOID CButtonControl::SetButtonFocusedImage(UINT16 Length, const VOID *Data, UINT16 ImageId) {
  SetFocusedImage(Length, Data, ImageId);
  if (SlotHasImage(this, 1)) HasFocusedImage = 1;
}

VOID CButtonControl::ActivateButton() {
  CWidgetHold hold(Widget);  // the item callback may take the button out of the tree
  if (Notifier != nullptr) Notifier->Notify(0);
  UpdateStateColours();
}

VOID CButtonControl::NotifyButtonActivated() {
  if (ReportHover) Report(BUTTON_EVENT_POINTER_LEAVE, 1);
  if (!HasItem() || Widget == nullptr) return;
  if (Widget->IsInteractive() || ReportWhenNotInteractive) (VOID)CallItem(BUTTON_EVENT_ACTIVATED, nullptr);  // set: HasItem said so
}

VOID CButtonControl::OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive() || ActivateOnFocus) return;
  ActivateButton();
}

BOOLEAN CButtonControl::OnKey(UINT32 Action) {
  if (Action != KEY_ACTION_ENTER) return MapNavigationKey(Action);
  ActivateButton();
  return TRUE;
}

VOID CButtonControl::OnFocusGained() {
  CWidgetHold hold(Widget);  // activation and the report call out to the item
  OnFocusGainedControl();
  if (ActivateOnFocus) {
    if (!Inactive()) ActivateButton();
  } else {
    Report(BUTTON_EVENT_FOCUS_GAINED, 1);
  }
  UpdateStateColours();
}

VOID CButtonControl::OnFocusLost() {
  OnFocusLostControl();
  Hover = 0;
  if (ReportHover) Report(BUTTON_EVENT_POINTER_LEAVE, 1);
  Report(BUTTON_EVENT_FOCUS_LOST, 0);
  UpdateStateColours();
}

VOID CButtonControl::OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive() || Hover == 1) return;
  OnPointerEnterControl();
  UpdateStateColours();
  CElement::OnPointerEnter(X, Y, Buttons, Hit);
  if (ReportHover) Report(BUTTON_EVENT_POINTER_ENTER, 0);
}

VOID CButtonControl::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive()) return;
  OnPointerLeaveControl();
  UpdateStateColours();
  CElement::OnPointerLeave(X, Y, Buttons, Hit);
  if (ReportHover) Report(BUTTON_EVENT_POINTER_LEAVE, 1);
}

VOID CButtonControl::OnHighlightChanged() {
  CControl::OnHighlightChanged();
  UpdateStateColours();
}

VOID CButtonControl::SetControlState(INT32 NewState) { ChangeStateShared(this, NewState); }

VOID CButtonControl::OnWidthChanged() { SizeRowWidth(this, TitleWidget); }

VOID CButtonControl::OnHeightChanged() { SizeRowHeight(this, TitleWidget); }

VOID CButtonControl::ShowTitleLook(BOOLEAN HasImage, UINT32 Slot, UINT32 Background) {
  if (HasImage && ShowSlotImageOn(this, TitleWidget, Slot)) return;
  ApplyBackground(Widget, Background);
}

VOID CButtonControl::UpdateStateColours() {
  CControl::UpdateStateColours();
  CWidget *label = LabelWidget();
  UINT32 icon;
  if (State == CONTROL_DISABLED || Selected) {
    ShowTitleLook(HasDisabledImage, 2, BackgroundColours[STATE_DISABLED]);
    ApplyForeground(label, TextColours[STATE_DISABLED]);
    icon = kIconDisabled;
  } else if (Hover == 1 && !Focused) {
    ShowTitleLook(HasHoverImage, 3, BackgroundColours[STATE_HOVER]);
    ApplyForeground(label, TextColours[STATE_HOVER]);
    ForceBackground(label, LabelBackground);
    icon = kIconHover;
  } else if (Hover == 1) {
    ShowTitleLook(HasHoverFocusedImage, 4, BackgroundColours[STATE_HOVER_FOCUSED]);
    ApplyForeground(label, TextColours[STATE_HOVER_FOCUSED]);
    ApplyBackground(label, FocusedLabelBackground);
    icon = kIconHoverFocused;
  } else if (Focused || Highlighted) {
    const UINT32 focused = BackgroundColours[STATE_FOCUSED];
    if (Focused) {
      ShowTitleLook(HasFocusedImage, 1, focused);
      ApplyForeground(label, TextColours[STATE_FOCUSED]);
    } else {
      // Highlighted without the focus: the focused look, faint.
      ShowTitleLook(HasFocusedImage, 1, focused != 0 ? (focused & 0x00FFFFFFu) | (BUTTON_HIGHLIGHT_ALPHA << 24) : 0);
      ApplyForeground(label, Property1024);
    }
    ApplyBackground(label, FocusedLabelBackground);
    icon = kIconFocused;
  } else {
    if (!ShowSlotImageOn(this, TitleWidget, 0)) {
      if (TitleWidget != nullptr) TitleWidget->SetImageShown(0);
      ForceBackground(Widget, BackgroundColours[STATE_NORMAL]);
    }
    ApplyForeground(label, TextColours[STATE_NORMAL]);
    ForceBackground(label, LabelBackground);
    icon = kIconNormal;
  }
  if (Placement >= BUTTON_PLACEMENT_ICON_LEFT && Placement <= BUTTON_PLACEMENT_ICON_ABOVE)
    (VOID)ShowPackageImage(this, IconWidget, icon);  // an icon slot without GUID or id leaves the icon as it is
  ApplyAlpha(TitleWidget, (UINT8)TitleAlpha);
}
