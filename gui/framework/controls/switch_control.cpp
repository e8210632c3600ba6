#include "gui/framework/controls/switch_control.h"

#include "gui/framework/property_ids.h"
#include "support/base_lib.h"

namespace {

// The name, package GUID and id properties of each slot.
struct SWITCH_SLOT_PROPERTIES {
  UINT32 Name, Package, Id;
};
constexpr SWITCH_SLOT_PROPERTIES kSlotProperties[SWITCH_IMAGE_SLOTS] = {
    {501, 539, 549}, {507, 547, 557}, {502, 540, 550}, {508, 548, 558}, {503, 541, 551},
    {504, 542, 552}, {505, 543, 555}, {506, 544, 556}, {509, 545, 553}, {510, 546, 554},
};

constexpr UINT32 kTextStyleProperty = PROP_SWITCH_TEXT_STYLE;
constexpr UINT32 kLabelColour = 0xFF1CECFE;

// A new SWITCH_TEXT_BYTES buffer holding Text; null when out of pool.
CHAR16 *MakeText(const CHAR16 *Text) {
  CHAR16 *buffer = static_cast<CHAR16 *>(HeapAllocZero(SWITCH_TEXT_BYTES));
  if (buffer == nullptr) return nullptr;
  UINTN n = StrLength(Text);
  if (n > SWITCH_TEXT_BYTES / sizeof(CHAR16) - 1) n = SWITCH_TEXT_BYTES / sizeof(CHAR16) - 1;
  CopyBytes(buffer, Text, n * sizeof(CHAR16));
  return buffer;
}

VOID FreeText(CHAR16 **Text) {
  HeapFree(*Text);
  *Text = nullptr;
}

CLabel *MakeLabel(CWidget *Parent) {
  CLabel *label = new CLabel(Parent);
  if (label == nullptr) return nullptr;
  label->Release();  // its widget holds it
  label->FontSize = (INT32)(14 * ScreenScaleFactors[1]);
  label->HorizontalAlign = LABEL_ALIGN_CENTRE;  // the text sits in the middle of its half
  CWidget *w = label->GetWidget();
  if (w != nullptr) {
    w->SetForegroundColor(kLabelColour);
    w->SetFitToChildren(1);
  }
  return label;
}

INT32 NotBelowZero(INT32 V) { return V < 0 ? 0 : V; }

}  // namespace

CSwitchControl::CSwitchControl(CWidget *ParentWidget) : CControl(ParentWidget) {
  for (SWITCH_IMAGE &image : SwitchImages) image.Package = CopyGuidBytes(&FRONT_END_IMAGE_PACKAGE, CONTROL_GUID_SIZE);
  ValueListener = new CControlNotifier(this, ReportSwitchValue);
  if (Content == nullptr) return;
  SwitchWidget = new CWidget(Content);
  if (SwitchWidget == nullptr) return;
  SwitchWidget->SetX(0);
  SwitchWidget->SetY(0);
  SwitchWidget->SetVisible(1);
  LeftLabel = MakeLabel(SwitchWidget);
  RightLabel = MakeLabel(SwitchWidget);
}

CSwitchControl::~CSwitchControl() {
  if (ValueListener != nullptr) ValueListener->Release();
  ValueListener = nullptr;
  FreeText(&LeftText);
  FreeText(&RightText);
  for (SWITCH_IMAGE &image : SwitchImages) {
    HeapFree(image.Name);
    HeapFree(image.Package);
    image.Name = nullptr;
    image.Package = nullptr;
  }
}

VOID CSwitchControl::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  for (LayoutPropertyNode *node = List; node != nullptr; node = node->Next) {
    if (node->Id == kTextStyleProperty) {
      TextStyle = (INT32)(PropertyNumber(node) & 0xFF);
      continue;
    }
    for (UINT32 slot = 0; slot < SWITCH_IMAGE_SLOTS; ++slot) {
      SWITCH_IMAGE &image = SwitchImages[slot];
      if (node->Id == kSlotProperties[slot].Name) {
        HeapFree(image.Name);
        image.Name = CopyGuidBytes(node->Value, node->Length);
      } else if (node->Id == kSlotProperties[slot].Package) {
        OverwriteGuidBytes(image.Package, node->Value, node->Length);
      } else if (node->Id == kSlotProperties[slot].Id) {
        image.Id = (UINT16)PropertyNumber(node);
      }
    }
  }
  auto has = [this](UINT32 slot) { return SwitchImages[slot].Name != nullptr || SwitchImages[slot].Id != 0; };
  // The pressed pictures are the disabled ones.
  HasDisabledImage = has(SWITCH_ON_DISABLED) && has(SWITCH_OFF_DISABLED) ? 1 : 0;
  HasHoverImage = has(SWITCH_ON_HOVER) && has(SWITCH_OFF_HOVER) ? 1 : 0;
  if (TextStyle == 0) {
    CLabel *labels[2] = {LeftLabel, RightLabel};
    for (CLabel *label : labels)
      if (label != nullptr && label->GetWidget() != nullptr) label->GetWidget()->SetVisible(0);
    return;
  }
  ShowTexts(FALSE);
  UpdateStateColours();
  OnXChanged();
  OnYChanged();
  OnWidthChanged();
  OnHeightChanged();
}

VOID CSwitchControl::ShowTexts(BOOLEAN Upper) {
  const BOOLEAN onOff = TextStyle == 1;
  if (LeftText == nullptr) LeftText = MakeText(onOff ? (Upper ? u"ON" : u"On") : u"PWM");
  if (RightText == nullptr) RightText = MakeText(onOff ? (Upper ? u"OFF" : u"Off") : u"DC");
  if (LeftLabel != nullptr && LeftText != nullptr) LeftLabel->SetLabelText(LeftText);
  if (RightLabel != nullptr && RightText != nullptr) RightLabel->SetLabelText(RightText);
}

VOID CSwitchControl::SetBoundData(VOID *Data, UINT32 Length) {
  CControl::SetBoundData(Data, Length);
  if (Data == nullptr) return;
  Value = *static_cast<const UINT8 *>(Data) != 0 ? 1 : 0;
  // The picture follows the value the owner hands over, so that a toggle
  // shows at once.
  UpdateStateColours();
  if (TextStyle == 0) return;
  ShowTexts(TRUE);
  // A label fits itself to its text again: back over its half.
  LayoutSwitch();
}

VOID CSwitchControl::SetControlState(INT32 NewState) {
  CControl::SetControlState(NewState);
  if (SwitchWidget == nullptr) return;
  SwitchWidget->SetVisible(NewState != CONTROL_HIDDEN);
  if (NewState != CONTROL_HIDDEN) UpdateStateColours();
}

VOID CSwitchControl::LayoutSwitch() {
  if (Widget == nullptr || Content == nullptr || SwitchWidget == nullptr) return;
  // Sizes never go below 0, however small the view.
  Content->SetWidth(NotBelowZero(Widget->GetWidth() - 2 * InsetX));
  Content->SetHeight(NotBelowZero(Widget->GetHeight() - 2 * InsetY));
  SwitchWidget->SetX(0);
  SwitchWidget->SetY(0);
  SwitchWidget->SetWidth(Content->GetWidth());
  SwitchWidget->SetHeight(Content->GetHeight());
  if (TextStyle == 0) return;
  const INT32 width = SwitchWidget->GetWidth(), height = SwitchWidget->GetHeight();
  const INT32 quarters[2] = {1, 3};
  CLabel *labels[2] = {LeftLabel, RightLabel};
  for (UINT32 i = 0; i < 2; ++i) {
    CWidget *w = labels[i] != nullptr ? labels[i]->GetWidget() : nullptr;
    if (w == nullptr) continue;
    w->SetWidth(width / 2);
    w->SetX(quarters[i] * width / 4 - w->GetWidth() / 2);
    w->SetY(height / 2 - w->GetHeight() / 2);
  }
}

VOID CSwitchControl::OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (State == CONTROL_DISABLED || State == CONTROL_HIDDEN || Widget == nullptr) return;
  const INT32 half = Widget->GetWidth() / 2;
  if ((Value && X > half) || (!Value && X < half)) ToggleSwitch();
}

BOOLEAN CSwitchControl::OnKey(UINT32 Action) {
  if (Action != KEY_ACTION_ENTER) return MapNavigationKey(Action);
  ToggleSwitch();
  return TRUE;
}

VOID CSwitchControl::ToggleSwitch() {
  if (ValueListener != nullptr) ValueListener->Notify(Value ? 0 : 1);
}

VOID CSwitchControl::ReportSwitchValue(CControl *Control, UINT32 NewValue) {
  CWidget *w = Control->GetWidget();
  if (Control->GetItemCallback() == nullptr || w == nullptr || !w->IsInteractive()) return;
  UINT32 value = NewValue;
  Control->CallItem(9, &value);
}

VOID CSwitchControl::OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (State == CONTROL_DISABLED || State == CONTROL_HIDDEN || Hover == 1) return;
  OnPointerEnterControl();
  Hover = 1;
  UpdateStateColours();
  UINT32 value = 0;
  if (HasItem() && Widget != nullptr && Widget->IsInteractive()) CallItem(28, &value);
}

VOID CSwitchControl::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (State == CONTROL_DISABLED || State == CONTROL_HIDDEN) return;
  OnPointerLeaveControl();
  Hover = 0;
  UpdateStateColours();
  UINT32 value = 1;
  if (HasItem() && Widget != nullptr && Widget->IsInteractive()) CallItem(29, &value);
}

VOID CSwitchControl::OnFocusGained() {
  OnFocusGainedControl();
  UpdateStateColours();
}

VOID CSwitchControl::OnFocusLost() {
  OnFocusLostControl();
  UpdateStateColours();
}

VOID CSwitchControl::ShowByName(UINT32 Slot) {
  if (SwitchWidget == nullptr || SwitchImages[Slot].Name == nullptr) return;
  SwitchWidget->SetImageShown(1);
  SwitchWidget->SetImageFromPackage(reinterpret_cast<const EFI_GUID *>(SwitchImages[Slot].Name), 0);
}

VOID CSwitchControl::ShowByPackage(UINT32 Slot) {
  if (SwitchWidget == nullptr || SwitchImages[Slot].Package == nullptr) return;
  SwitchWidget->SetImageShown(1);
  SwitchWidget->SetImageFromPackage(reinterpret_cast<const EFI_GUID *>(SwitchImages[Slot].Package), SwitchImages[Slot].Id);
}

BOOLEAN CSwitchControl::ShowPair(UINT32 OnSlot, UINT32 OffSlot, BOOLEAN RequireIds) {
  const UINT32 slot = Value ? OnSlot : OffSlot;
  if (SwitchImages[OnSlot].Name != nullptr && SwitchImages[OffSlot].Name != nullptr) {
    ShowByName(slot);
    return TRUE;
  }
  if (RequireIds && (SwitchImages[OnSlot].Id == 0 || SwitchImages[OffSlot].Id == 0)) return FALSE;
  ShowByPackage(slot);
  return TRUE;
}

VOID CSwitchControl::SetTextColour(UINT32 Colour) {
  // A state colour of 0 keeps the colour the labels have.
  if (Colour == 0) return;
  CLabel *labels[2] = {LeftLabel, RightLabel};
  for (CLabel *label : labels) {
    CWidget *w = label != nullptr ? label->GetWidget() : nullptr;
    if (w != nullptr && w->GetForegroundColor() != Colour) w->SetForegroundColor(Colour);
  }
}

VOID CSwitchControl::ShowNormalPicture() {
  if (Value && SwitchImages[SWITCH_ON].Name != nullptr)
    ShowByName(SWITCH_ON);
  else if (SwitchImages[SWITCH_OFF].Name != nullptr)
    ShowByName(SWITCH_OFF);
  else
    ShowByPackage(Value ? SWITCH_ON : SWITCH_OFF);
}

// A state without pictures of its own shows the normal picture of the value,
// so that a new value shows while the pointer is over the switch.
VOID CSwitchControl::UpdateStateColours() {
  UINT32 colour;
  BOOLEAN shown = TRUE;
  if (State == CONTROL_DISABLED || Selected) {
    shown = HasDisabledImage && ShowPair(SWITCH_ON_DISABLED, SWITCH_OFF_DISABLED, FALSE);
    colour = TextColours[STATE_DISABLED];
  } else if (Hover == 1 && Focused && SwitchImages[SWITCH_ON_HOVER_FOCUSED].Package != nullptr &&
             SwitchImages[SWITCH_OFF_HOVER_FOCUSED].Package != nullptr) {
    shown = ShowPair(SWITCH_ON_HOVER_FOCUSED, SWITCH_OFF_HOVER_FOCUSED, TRUE);
    colour = TextColours[STATE_HOVER_FOCUSED];
  } else if (Hover == 1 && !Focused) {
    shown = HasHoverImage && ShowPair(SWITCH_ON_HOVER, SWITCH_OFF_HOVER, FALSE);
    colour = TextColours[STATE_HOVER];
  } else if (Focused) {
    ShowPair(SWITCH_ON_FOCUSED, SWITCH_OFF_FOCUSED, FALSE);
    colour = TextColours[STATE_FOCUSED];
  } else {
    ShowNormalPicture();
    colour = TextColours[STATE_NORMAL];
  }
  if (!shown) ShowNormalPicture();
  SetTextColour(colour);
}
