// The date and time pickers of the setup pages' date and time questions.
// Closed, a picker shows its value (an EFI_TIME record) as one line of text;
// Enter opens three spinner columns in place (day, month, year or hour,
// minute, second), each a value between an up and a down arrow, followed by
// "Set" and "Cancel". Left and Right choose the column, Up and Down step it
// with wrap-around, Enter or "Set" writes the columns into the record and
// reports it (event 9), Esc or "Cancel" closes without a value. Opening and
// closing reach the item callback as event 23 with 3001 and 3002.
//
// Both pickers are one class; what differs (the record fields, the ranges,
// the formats, the display colour) is a PICKER_KIND table.
#pragma once

#include "gui/framework/animation.h"
#include "gui/framework/containers/flow_container.h"
#include "gui/framework/controls/button.h"
#include "gui/framework/controls/control.h"
#include "gui/framework/label.h"

#define PICKER_COLUMNS 3
#define PICKER_EVENT_VALUE 9
#define PICKER_EVENT_CLOSE 13
#define PICKER_EVENT_EDITING 23
#define PICKER_OPENED 3001
#define PICKER_CLOSED 3002
// Image groups (up arrows, down arrows, "Set", "Cancel") and their states
// (normal, hover, focused).
#define PICKER_IMAGE_GROUPS 4
#define PICKER_IMAGE_STATES 3

// A column: the record field it shows (byte offset, 1 or 2 bytes), its range
// and its format. A day column's last value is the month's last day. A
// value read outside the range is brought into it, except where the column
// keeps it (the year), which then steps by one without wrapping.
struct PICKER_COLUMN {
  UINT8 Offset;
  UINT8 Size;
  INT32 Minimum;
  INT32 Maximum;
  BOOLEAN MonthDays;
  BOOLEAN KeepsOutOfRange;
  const CHAR16 *Format;
};

struct PICKER_KIND {
  UINT32 ValueStyle;
  UINT32 DisplayColour;
  PICKER_COLUMN Columns[PICKER_COLUMNS];
};

extern const PICKER_KIND DatePickerKind;
extern const PICKER_KIND TimePickerKind;

class CDateTimePickerControl : public CControl {
 public:
  CDateTimePickerControl(CWidget *ParentWidget, const PICKER_KIND &Kind);
  ~CDateTimePickerControl() override;

  VOID OnClickElsewhere(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override {}
  VOID OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override {}
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override {}
  BOOLEAN OnKey(UINT32 Action) override;
  VOID OnFocusGained() override;
  VOID OnFocusLost() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  // The buttons' commands and child events end here.
  VOID OnCommand(UINT32 Code) override {}
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  VOID SetBoundData(VOID *Data, UINT32 Length) override;
  VOID SetControlState(INT32 NewState) override;
  // The picker does not own the bound value buffer.
  VOID SetBoundValue(VOID *Buffer) override { BoundValue = Buffer; }
  CWidget *GetInnerWidget() override { return DisplayWidget(); }
  VOID UpdateStateColours() override;

  // Column (0-2) one step up or down, wrapping at its ends; its label
  // shows the new value.
  VOID StepColumn(UINT32 Column, BOOLEAN Up);
  // The columns written into the record and reported (event 9), then closed;
  // event 13 only closes.
  VOID ConfirmPicker(UINT32 Event);
  // Event 9 reported without a value, then closed; event 13 only closes.
  VOID CancelPicker(UINT32 Event);
  VOID OpenPicker();
  // Closes and reports event 23 with 3002.
  VOID ClosePicker();
  VOID OpenPickerPopup();
  VOID ClosePickerPopup();

  // The bound record when it holds a whole EFI_TIME, else null.
  UINT8 *Record();
  // The last value of the column for the current columns.
  INT32 ColumnMaximum(UINT32 Column) const;
  CWidget *DisplayWidget() { return Display != nullptr ? Display->GetWidget() : nullptr; }
  CWidget *ValueWidget(UINT32 Column) { return Values[Column] != nullptr ? Values[Column]->GetWidget() : nullptr; }
  // The column whose label has the keyboard focus, or -1.
  INT32 FocusedColumn(CWidget *Focused);
  // Column gets the mark and the focus; the others lose the mark.
  VOID MarkColumn(UINT32 Column);
  VOID ShowColumnValue(UINT32 Column);
  BOOLEAN IsPickerWidget(CWidget *Hit);

  const PICKER_KIND &Kind;
  CLabel *Display = nullptr;  // its widget holds it
  CHAR16 *DisplayText = nullptr;
  UINT8 Open = 0;
  CWidget *Popup = nullptr;
  CFlowLayout *Flow = nullptr;  // the popup widget holds it
  INT32 LastPopupHeight = -1;
  CButtonControl *UpButtons[PICKER_COLUMNS] = {};
  CButtonControl *DownButtons[PICKER_COLUMNS] = {};
  CButtonControl *SetButton = nullptr;
  CButtonControl *CancelButton = nullptr;
  CLabel *Values[PICKER_COLUMNS] = {};
  CHAR16 *ValueTexts[PICKER_COLUMNS] = {};
  INT32 ColumnValues[PICKER_COLUMNS] = {};
  CWidget *FocusRun[PICKER_COLUMNS] = {};
  CHAR16 *SetText = nullptr;
  CHAR16 *CancelText = nullptr;
  UINT16 ImageIds[PICKER_IMAGE_GROUPS][PICKER_IMAGE_STATES] = {};
  UINT8 *ImageGuids[PICKER_IMAGE_GROUPS][PICKER_IMAGE_STATES] = {};
  UINT32 ValueLength = 0;
  UINT8 HeightObserved = 0;

 private:
  // Every button of the group takes the image for the state (a name with
  // id 0, else a package image).
  VOID SetGroupImage(UINT32 Group, UINT32 StateIndex, UINT16 Length, const VOID *Data, UINT16 Id);
  // The group's package image for the state once its GUID and id are set.
  VOID ShowGroupImage(UINT32 Group, UINT32 StateIndex);
  VOID ForEachCommandButton(VOID (*Apply)(CButtonControl *, UINT32), UINT32 Value);
};

class CDatePickerControl final : public CDateTimePickerControl {
 public:
  explicit CDatePickerControl(CWidget *ParentWidget) : CDateTimePickerControl(ParentWidget, DatePickerKind) {}
};

class CTimePickerControl final : public CDateTimePickerControl {
 public:
  explicit CTimePickerControl(CWidget *ParentWidget) : CDateTimePickerControl(ParentWidget, TimePickerKind) {}
};
