#include "gui/framework/controls/link_row.h"

#include "gui/framework/bound_value.h"
#include "gui/framework/controls/control_look.h"
#include "gui/framework/property_ids.h"
#include "interfaces/driver/key_actions.h"
#include "support/base_lib.h"

namespace {

// Icon slots by state: normal, focused, hovered, disabled (the hovered and
// focused state shows the hovered icon).
constexpr UINT32 kIconNormal = 5, kIconFocused = 6, kIconHover = 7, kIconDisabled = 9;

VOID ReportRowActivation(CControl *Control, UINT32) {
  static_cast<CLinkRowControl *>(Control)->ReportLinkActivation(LINK_ACTIVATION_ROW);
}

CWidget *NewChild(CWidget *Parent) { return Parent != nullptr ? new CWidget(Parent) : nullptr; }

}  // namespace

CLinkRowControl::CLinkRowControl(CWidget *ParentWidget) : CControl(ParentWidget) {
  // Children of the content widget in this order: icon, row area, indicator.
  Icon = NewChild(Content);
  RowArea = NewChild(Content);
  Indicator = NewChild(Content);
  if (RowArea != nullptr) {
    Title = NewTitleLabel(RowArea);
    if (Title != nullptr) {
      TitleWidget()->SetFitToChildren(1);
      TitleWidget()->SetFitHeight(1);
    }
    RowAlpha = RowArea->GetAlpha();
  }
  if (Widget != nullptr) Widget->SetInteractive(1);
  Action = new CControlNotifier(this, ReportRowActivation);
}

CLinkRowControl::~CLinkRowControl() {
  HeapFree(ValueText);
  ValueText = nullptr;
  if (Action != nullptr) Action->Release();
  Action = nullptr;
}

VOID CLinkRowControl::ReportLinkActivation(UINT32 Value) { ReportInteractiveItem(this, LINK_EVENT_ACTIVATE, Value); }

VOID CLinkRowControl::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  CWidget *title = TitleWidget();
  const TITLE_ROW row = {Widget, title, RowArea, Icon, &RowWidth, &LayoutMode};
  for (LayoutPropertyNode *node = List; node != nullptr; node = node->Next) {
    if (ApplyTitleRowProperty(row, node)) continue;
    const UINT32 v = PropertyNumber(node);
    switch (node->Id) {
      case PROP_FIT_HEIGHT: if (title != nullptr) title->SetFitHeight(v != 0); break;
      case PROP_ACTIVATE_ON_FOCUS: Spare = (UINT8)v; break;
      case PROP_FOCUSED_LABEL_BACKGROUND: FocusedTitleBackground = v; break;
      case PROP_INDICATOR_IMAGE: IndicatorImageId = (UINT16)v; break;
      case PROP_INDICATOR_IMAGE_2:
        IndicatorHoverImageId = (UINT16)v;
        if (Indicator != nullptr) {
          Indicator->SetWidth(LINK_INDICATOR_SIZE);
          Indicator->SetHeight(LINK_INDICATOR_SIZE);
        }
        break;
      default: break;
    }
  }
  IndicatorOn = IndicatorImageId != 0 && IndicatorHoverImageId != 0;
  SetImageFlags(this);
  if (Title != nullptr) {
    if (Font != nullptr) Title->FontKey = reinterpret_cast<const EFI_GUID *>(Font);
    if (FontSize != 0) {
      Title->FontSize = FontSize;
      if (title != nullptr) title->MarkForRender();
    }
  }
  if (Widget == nullptr) return;
  if (BackgroundColours[STATE_NORMAL] == 0) BackgroundColours[STATE_NORMAL] = Widget->GetBackgroundColor();
  if (NormalTitleBackground == 0 && title != nullptr) NormalTitleBackground = title->GetBackgroundColor();
  if (RowArea != nullptr) RowAlpha = RowArea->GetAlpha();
  if (title != nullptr) {
    title->SetHeight(Widget->GetHeight());
    title->SetWidth(Widget->GetWidth());
  }
}

VOID CLinkRowControl::SetBoundData(VOID *Data, UINT32 Length) {
  CControl::SetBoundData(Data, Length);
  if (ValueData == nullptr) return;
  HeapFree(ValueText);
  ValueText = nullptr;
  ValueToText(ValueData, &ValueText, (UINT32)ValueStyle, DISPLAY_SIGNED);
  CWidget *title = TitleWidget();
  if (ValueText == nullptr || title == nullptr || RowArea == nullptr || Widget == nullptr) return;
  const BOOLEAN fits = RowArea->GetFitToChildren() != 0;
  if (LayoutMode == LINK_MODE_TEXT) {
    if (fits) {
      title->SetWidth((INT32)RowWidth);
      Title->SetLabelText(ValueText);
      RowArea->SetWidth(title->GetWidth());
      Widget->SetWidth(title->GetWidth());
    } else {
      Title->SetLabelText(ValueText);
    }
  } else if (LayoutMode == LINK_MODE_ICON_LEFT || LayoutMode == LINK_MODE_ICON_RIGHT) {
    if (!fits) return;  // the text is set only on a row that fits it
    title->SetWidth((INT32)RowWidth);
    Title->SetLabelText(ValueText);
    const BOOLEAN icon = Images[5].Id != 0 || Images[6].Id != 0 || Images[7].Id != 0 || Images[9].Id != 0;
    if (!icon || Icon == nullptr) {
      Widget->SetWidth(title->GetWidth());
    } else {
      const INT32 iconWidth = Icon->GetWidth();
      Widget->SetWidth(title->GetWidth() + iconWidth + 9);
      RowArea->SetWidth(title->GetWidth());
      if (LayoutMode == LINK_MODE_ICON_LEFT) {
        Icon->SetX(2);
        RowArea->SetX(iconWidth + 5);
      } else {
        RowArea->SetX(2);
        Icon->SetX(RowArea->GetWidth() + 5);
      }
      title->SetY(Widget->GetHeight() / 2 - title->GetHeight() / 2);
      if (Icon->GetHeight() < Widget->GetHeight()) Icon->SetY(Widget->GetHeight() / 2 - Icon->GetHeight() / 2);
    }
  } else {
    return;  // no such layout mode: the text is not set
  }
  if (Indicator != nullptr && Content != nullptr) {
    Indicator->SetX(Content->GetWidth() - Indicator->GetWidth() - 5);
    Indicator->SetY(Content->GetHeight() / 2 - Indicator->GetHeight() / 2);
  }
}

VOID CLinkRowControl::SetControlState(INT32 NewState) { ChangeStateShared(this, NewState); }

VOID CLinkRowControl::ShowRowLook(UINT32 Slot, UINT32 Background) {
  BOOLEAN has = FALSE;
  switch (Slot) {
    case 1: has = HasFocusedImage; break;
    case 2: has = HasDisabledImage; break;
    case 3: has = HasHoverImage; break;
    case 4: has = HasHoverFocusedImage; break;
    default: break;
  }
  if (has && ShowSlotImageOn(this, RowArea, Slot)) return;
  ApplyBackground(Widget, Background);
}

VOID CLinkRowControl::ShowIcon(UINT32 Slot) {
  if (LayoutMode == LINK_MODE_ICON_LEFT || LayoutMode == LINK_MODE_ICON_RIGHT)
    (VOID)ShowPackageImage(this, Icon, Slot);  // an icon slot without GUID or id leaves the icon as it is
}

VOID CLinkRowControl::ShowIndicator(BOOLEAN Shown) {
  if (Indicator == nullptr) return;
  if (!Shown) {
    Indicator->SetImageShown(0);
    return;
  }
  if (!IndicatorOn) return;
  Indicator->SetImageShown(1);
  Indicator->SetImageFromPackage(reinterpret_cast<const EFI_GUID *>(Images[kIconHover].Package),
                                 OverIndicator ? IndicatorHoverImageId : IndicatorImageId);
}

VOID CLinkRowControl::UpdateStateColours() {
  CWidget *title = TitleWidget();
  const UINT8 alpha = (UINT8)RowAlpha;
  if (State == CONTROL_DISABLED) {
    ShowRowLook(2, BackgroundColours[STATE_DISABLED]);
    ApplyAlpha(RowArea, alpha);
    ApplyForeground(title, TextColours[STATE_DISABLED]);
    ShowIcon(kIconDisabled);
    return;
  }
  if (Hover == 1 && Focused) {
    ShowRowLook(4, BackgroundColours[STATE_HOVER_FOCUSED]);
    ApplyAlpha(RowArea, alpha);
    ApplyForeground(title, TextColours[STATE_HOVER_FOCUSED]);
    ApplyBackground(title, FocusedTitleBackground);
    ShowIcon(kIconHover);
    ShowIndicator(TRUE);
  } else if (Hover == 1) {
    ShowRowLook(3, BackgroundColours[STATE_HOVER]);
    ApplyAlpha(RowArea, alpha);
    ApplyForeground(title, TextColours[STATE_HOVER]);
    ForceBackground(title, NormalTitleBackground);
    ShowIcon(kIconHover);
    ShowIndicator(TRUE);
  } else if (Focused || Highlighted) {
    if (Focused) {
      ShowRowLook(1, BackgroundColours[STATE_FOCUSED]);
      ApplyAlpha(RowArea, alpha);
    } else {
      // Highlighted without the focus: the focused look, faint.
      const UINT32 focused = BackgroundColours[STATE_FOCUSED];
      ShowRowLook(1, focused != 0 ? (focused & 0x00FFFFFFu) | 0x14000000u : 0);
      ApplyAlpha(RowArea, LINK_HIGHLIGHT_ALPHA);
    }
    ApplyForeground(title, TextColours[STATE_FOCUSED]);
    ApplyBackground(title, FocusedTitleBackground);
    ShowIcon(kIconFocused);
    ShowIndicator(FALSE);
  } else {
    if (!ShowSlotImageOn(this, RowArea, 0)) {
      if (RowArea != nullptr) RowArea->SetImageShown(0);
      ForceBackground(Widget, BackgroundColours[STATE_NORMAL]);
    }
    ApplyAlpha(RowArea, alpha);
    ApplyForeground(title, TextColours[STATE_NORMAL]);
    ForceBackground(title, NormalTitleBackground);
    ShowIcon(kIconNormal);
    ShowIndicator(FALSE);
  }
}

BOOLEAN CLinkRowControl::InStrip(INT32 X, INT32 Y) {
  if (Content == nullptr) return FALSE;
  const INT32 w = Content->GetWidth(), h = Content->GetHeight();
  return w - LINK_STRIP_WIDTH < X && X <= w && 0 < Y && Y <= h;
}

VOID CLinkRowControl::OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive() || Content == nullptr) return;
  const INT32 w = Content->GetWidth(), h = Content->GetHeight();
  const UINT8 over = w - 15 < X && X <= w - 5 && h / 2 - 5 < Y && Y <= h / 2 + 10;
  if (over == OverIndicator && Hover == 1) return;
  OverIndicator = over;
  OnPointerEnterControl();
  UpdateStateColours();
  CElement::OnPointerEnter(X, Y, Buttons, Hit);
}

VOID CLinkRowControl::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive()) return;
  OnPointerLeaveControl();
  OverIndicator = 0;
  UpdateStateColours();
  CElement::OnPointerLeave(X, Y, Buttons, Hit);
}

VOID CLinkRowControl::OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive()) return;
  if (InStrip(X, Y)) ReportLinkActivation(LINK_ACTIVATION_STRIP);
}

VOID CLinkRowControl::OnThirdButton(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive()) return;
  CWidgetHold hold(Widget);  // as in Activate
  if (!InStrip(X, Y)) ReportLinkActivation(LINK_ACTIVATION_ROW);
  UpdateStateColours();
}

VOID CLinkRowControl::Activate() {
  CWidgetHold hold(Widget);  // the item callback may take the row out of the tree
  if (Action != nullptr) Action->Notify(0);
  UpdateStateColours();
}

BOOLEAN CLinkRowControl::OnKey(UINT32 Action) {
  if (Action == KEY_ACTION_ENTER) return TRUE;  // taken, and nothing more
  switch (GetKeyScanCode()) {
    case LINK_SCAN_F4: ReportLinkActivation(LINK_ACTIVATION_ROW); return TRUE;
    case LINK_SCAN_DELETE: ReportLinkActivation(LINK_ACTIVATION_STRIP); return TRUE;
    default: return MapNavigationKey(Action);
  }
}

VOID CLinkRowControl::OnFocusGained() {
  OnFocusGainedControl();
  UpdateStateColours();
}

VOID CLinkRowControl::OnFocusLost() {
  OnFocusLostControl();
  OverIndicator = 0;
  UpdateStateColours();
}

VOID CLinkRowControl::OnHighlightChanged() {
  CControl::OnHighlightChanged();
  UpdateStateColours();
}

VOID CLinkRowControl::OnWidthChanged() { SizeRowWidth(this, RowArea); }

VOID CLinkRowControl::OnHeightChanged() { SizeRowHeight(this, RowArea); }
