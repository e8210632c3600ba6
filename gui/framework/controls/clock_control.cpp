#include "gui/framework/controls/clock_control.h"

#include "engine/forms/control_values.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/controls/control_look.h"
#include "gui/framework/controls/option_row.h"
#include "gui/framework/property_ids.h"
#include "interfaces/driver/key_actions.h"
#include "support/tables.h"

namespace {

const CHAR16 *const WEEKDAY_NAMES[7] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};

INT32 ScaleX(double Value) { return (INT32)(Value * ScreenScaleFactors[0]); }
INT32 ScaleY(double Value) { return (INT32)(Value * ScreenScaleFactors[1]); }

CLabel *NewClockLabel(CWidget *Parent, INT32 DesignSize) {
  CLabel *label = NewTitleLabel(Parent);
  if (label == nullptr) return nullptr;
  label->FontSize = ScaleY(DesignSize);
  label->VerticalAlign = LABEL_ALIGN_CENTRE;
  // One line each: a text wider than its label is cut, not wrapped under it.
  label->MultiLine = 0;
  label->WordWrap = 0;
  label->GetWidget()->SetForegroundColor(0xFFFFFFFF);
  return label;
}

// Text replaces the label's owned text (the old one is freed) and is shown.
VOID ShowText(CLabel *Label, CHAR16 **Owned, CHAR16 *Text) {
  HeapFree(*Owned);
  *Owned = Text;
  if (Label != nullptr && Text != nullptr) Label->SetLabelText(Text);
}

CHAR16 *WeekdayCopy(UINT64 Weekday) {
  CHAR16 *copy = nullptr;
  ValueToText(WEEKDAY_NAMES[Weekday % 7], &copy, BOUND_TEXT, 0);
  return copy;
}

VOID Place(CLabel *Label, INT32 X, INT32 Width, INT32 Height) {
  if (Label == nullptr) return;
  CWidget *w = Label->GetWidget();
  w->SetWidth(Width);
  w->SetHeight(Height);
  w->SetX(X);
}

}  // namespace

CClockControl::CClockControl(CWidget *ParentWidget) : CControl(ParentWidget) {
  if (Content != nullptr) {
    TimeLabel = NewClockLabel(Content, 32);
    DateLabel = NewClockLabel(Content, 12);
    WeekdayLabel = NewClockLabel(Content, 12);
  }
  if (Widget != nullptr) Widget->SetInteractive(1);
  if (Content != nullptr) {
    Button = new CButtonControl(Content);
    if (Button != nullptr) {
      Button->Release();  // its widget holds it
      Button->SetActionCookie(reinterpret_cast<UINTN>(this));
      Button->SetItemCallback(OnClockButtonEvent);
      if (CWidget *b = Button->GetWidget()) {
        b->SetWidth(ScaleX(18));
        b->SetHeight(ScaleY(18));
        b->SetX(ScaleX(152));
        b->SetY(0);
      }
    }
  }
  const UINT32 handle = GetTimerManager()->AddTimer(this, CLOCK_TIMER_RELOAD);
  if (handle != TIMER_NONE) TimerHandle = handle;  // a full bank: no ticks, no handle
}

CClockControl::~CClockControl() {
  // No tick may reach the clock once it is gone.
  if (TimerHandle != 0) GetTimerManager()->ReleaseTimer(TimerHandle);
  TimerHandle = 0;
  HeapFree(DateText);
  HeapFree(TimeText);
  HeapFree(WeekdayText);
  DateText = TimeText = WeekdayText = nullptr;
}

BOOLEAN CClockControl::ReadClock(EFI_TIME *Time) {
  *Time = {};
  if (gSupportRT == nullptr) return FALSE;
  if (EFI_ERROR(gSupportRT->GetTime(Time, nullptr))) return FALSE;
  Weekday = DayOfWeek(Time);
  return TRUE;
}

VOID CClockControl::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  CWidget *button = Button != nullptr ? Button->GetWidget() : nullptr;
  for (LayoutPropertyNode *node = List; node != nullptr; node = node->Next) {
    // The icon slots 5 (normal) and 6 (focused) show on the button.
    if (node->Id == PROP_SLOT_5_GUID || node->Id == PROP_SLOT_5_ID)
      (VOID)ShowPackageImage(this, button, 5);  // slot still incomplete: nothing shown
    if (node->Id == PROP_SLOT_6_GUID || node->Id == PROP_SLOT_6_ID) (VOID)ShowPackageImage(this, button, 6);
  }
  CLabel *labels[] = {DateLabel, TimeLabel, WeekdayLabel};
  if (Font != nullptr)
    for (CLabel *label : labels)
      if (label != nullptr) label->FontKey = reinterpret_cast<const EFI_GUID *>(Font);
  if (Widget == nullptr) return;
  EFI_TIME now;
  const BOOLEAN read = ReadClock(&now);
  const INT32 h = Widget->GetHeight();
  if (DateLabel != nullptr) {
    Place(DateLabel, 0, ScaleX(70), ScaleY(15));
    DateLabel->GetWidget()->SetY(ScaleY(h / 4 - DateLabel->GetWidget()->GetHeight() / 2 + 4));
    DateLabel->SetLabelText(CLOCK_PLACEHOLDER_DATE);
  }
  if (TimeLabel != nullptr) {
    if (read) {
      CHAR16 *text = nullptr;
      TimeToText(&now, &text, BOUND_TIME_HM, TRUE);
      ShowText(TimeLabel, &TimeText, text);
    }
    Place(TimeLabel, ScaleX(70), ScaleX(82), ScaleY(36));
    TimeLabel->GetWidget()->SetY(ScaleY(h / 2 - TimeLabel->GetWidget()->GetHeight() / 2 - 2));
  }
  if (WeekdayLabel != nullptr) {
    if (read) ShowText(WeekdayLabel, &WeekdayText, WeekdayCopy(Weekday));
    Place(WeekdayLabel, 0, ScaleX(70), ScaleY(15));
    WeekdayLabel->GetWidget()->SetY(ScaleY(h / 4 + h / 2 - WeekdayLabel->GetWidget()->GetHeight() / 2));
  }
}

VOID CClockControl::ClockTick() {
  EFI_TIME now;
  if (!ReadClock(&now)) return;  // the clock cannot be read now: the last texts stay
  CHAR16 *date = nullptr, *time = nullptr;
  ValueToText(&now, &date, BOUND_DATE, 0);
  ShowText(DateLabel, &DateText, date);
  TimeToText(&now, &time, BOUND_TIME_HM, TRUE);
  ShowText(TimeLabel, &TimeText, time);
  ShowText(WeekdayLabel, &WeekdayText, WeekdayCopy(Weekday));
}

VOID CClockControl::Activate() { ReportActivation(this); }

VOID CClockControl::OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (!Inactive()) Activate();
}

BOOLEAN CClockControl::OnKey(UINT32 Action) {
  if (Action != KEY_ACTION_ENTER) return MapNavigationKey(Action);
  Activate();
  return TRUE;
}

VOID CClockControl::OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive() || Hover == 1) return;
  OnPointerEnterControl();
  Hover = 1;
  UpdateStateColours();
  if (Widget != nullptr && Widget->GetParent() != nullptr) Widget->GetParent()->OnPointerEnter(X, Y, Buttons, Hit);
}

VOID CClockControl::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive()) return;
  OnPointerLeaveControl();
  Hover = 0;
  UpdateStateColours();
  if (Widget != nullptr && Widget->GetParent() != nullptr) Widget->GetParent()->OnPointerLeave(X, Y, Buttons, Hit);
}

VOID CClockControl::OnFocusGained() {
  OnFocusGainedControl();
  UpdateStateColours();
}

VOID CClockControl::OnFocusLost() {
  OnFocusLostControl();
  UpdateStateColours();
}

VOID CClockControl::SetControlState(INT32 NewState) {
  CControl::SetControlState(NewState);
  if (Button != nullptr) Button->SetControlState(NewState);
  if (NewState == CONTROL_HIDDEN && Widget != nullptr) Widget->SetVisible(0);
}

VOID CClockControl::UpdateStateColours() {
  const UINT32 colour = Hover ? TextColours[STATE_HOVER] : Focused ? TextColours[STATE_FOCUSED] : TextColours[STATE_NORMAL];
  if (colour == 0) return;
  CLabel *labels[] = {DateLabel, TimeLabel, WeekdayLabel};
  for (CLabel *label : labels)
    if (label != nullptr) ApplyForeground(label->GetWidget(), colour);
  if (Widget != nullptr) Widget->MarkForRender();
}

VOID OnClockButtonEvent(UINT64 Cookie, UINT32 *Event, VOID *Argument) {
  if (Event != nullptr && (*Event == BUTTON_EVENT_POINTER_ENTER || *Event == BUTTON_EVENT_POINTER_LEAVE)) return;
  if (Cookie == 0 || Cookie == NO_ITEM_COOKIE) return;
  ReportActivation(reinterpret_cast<CClockControl *>(static_cast<UINTN>(Cookie)));
}
