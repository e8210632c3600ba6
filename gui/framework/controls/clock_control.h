// The clock: the time in hours and minutes in a large font, the date and the
// weekday in a small font beside it, and a small image button at its right
// edge. Its own timer reads the real-time clock every 100 ms and redraws the
// three texts. Enter, a click or a press of the button report activation
// (event 9) to the item callback.
#pragma once

#include "gui/framework/controls/button.h"
#include "gui/framework/controls/control.h"
#include "gui/framework/label.h"
#include "gui/framework/timer.h"
#include "uefi/runtime_services.h"

#define CLOCK_PLACEHOLDER_DATE u"20130101"
#define CLOCK_TIMER_RELOAD 1  // ticks of 100 ms

class CClockControl : public CControl, public CTimerObject {
 public:
  explicit CClockControl(CWidget *ParentWidget);
  ~CClockControl() override;

  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  BOOLEAN OnKey(UINT32 Action) override;
  VOID OnFocusGained() override;
  VOID OnFocusLost() override;
  VOID Activate() override;
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  VOID SetControlState(INT32 NewState) override;
  CWidget *GetInnerWidget() override { return DateLabel != nullptr ? DateLabel->GetWidget() : nullptr; }
  VOID UpdateStateColours() override;
  // The timer manager's call.
  VOID OnTimerTick() override { ClockTick(); }

  VOID ClockTick();

  CButtonControl *Button = nullptr;  // its widget holds it
  CLabel *DateLabel = nullptr, *TimeLabel = nullptr, *WeekdayLabel = nullptr;
  CHAR16 *DateText = nullptr, *TimeText = nullptr, *WeekdayText = nullptr;
  UINT32 TimerHandle = 0;  // 0: none (a real handle carries the bank-2 flag)
  UINT64 Weekday = 0;

 private:
  // The real-time clock through the runtime services; FALSE when it cannot
  // be read (the texts then stay as they are).
  BOOLEAN ReadClock(EFI_TIME *Time);
  BOOLEAN Inactive() const { return State == CONTROL_DISABLED || State == CONTROL_HIDDEN; }
};

// The clock button's item callback: every report but pointer entry and exit
// (28, 29) activates the clock that is its cookie.
VOID OnClockButtonEvent(UINT64 Cookie, UINT32 *Event, VOID *Argument);
