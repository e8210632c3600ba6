// The combo box of the one-of questions: a title with the chosen option's
// text and a value button at its right end; Enter, a click on the control or
// on the button opens a drop-down option list below the control (above it
// when there is no room), and a chosen row closes it and reaches the item
// callback as event 9 with the option's index. A one-of whose third option
// is a status marker becomes a plain status display.
#pragma once

#include "gui/framework/controls/button.h"
#include "gui/framework/controls/control_look.h"
#include "gui/framework/controls/option_list.h"

#define COMBO_TITLE_WIDTH 300
#define COMBO_FRAME_COLOUR 0xFFFFFFFFu

// The saved text colours.
enum : UINT32 { SAVED_NORMAL = 0, SAVED_FOCUSED = 1, SAVED_DISABLED = 2, SAVED_HOVER = 3, SAVED_COUNT = 4 };

class CComboBoxControl : public CControl {
 public:
  explicit CComboBoxControl(CWidget *ParentWidget);
  // Frees the shown text; the option vector and the value data are the
  // list's.
  ~CComboBoxControl() override;

  VOID OnClickElsewhere(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override { EnterPicture(this); }
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override { LeavePicture(this); }
  BOOLEAN OnKey(UINT32 Action) override;
  VOID OnFocusGained() override;
  VOID OnFocusLost() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  // Commands and child events of the button and the list end here.
  VOID OnCommand(UINT32 Code) override {}
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  VOID SetValueStyle(INT32 Style) override;
  VOID SetSubStyle(INT32 Style) override;
  VOID SetBoundData(VOID *Data, UINT32 Length) override;
  VOID SetControlState(INT32 NewState) override;
  VOID SetBoundValue(VOID *Buffer) override;
  CWidget *GetInnerWidget() override { return TitleWidget(); }
  VOID UpdateStateColours() override;

  VOID OpenDropDown();
  VOID CloseDropDown();
  CWidget *TitleWidget() { return Title != nullptr ? Title->GetWidget() : nullptr; }
  CWidget *ButtonWidget() { return ValueButton != nullptr ? ValueButton->GetWidget() : nullptr; }
  CWidget *ListWidget() { return List != nullptr ? List->GetWidget() : nullptr; }
  // The view widget's shadow and frame, redrawn.
  VOID SetOutline(BOOLEAN On);
  // The shown text becomes a copy of Length characters of Text.
  VOID ShowCopy(const CHAR16 *Text, UINTN Length);

  CLabel *Title = nullptr;  // its widget holds it
  CButtonControl *ValueButton = nullptr;
  COptionListControl *List = nullptr;
  CHAR16 *ShownText = nullptr;
  UINT8 Open = 0;
  UINT8 StatusDisplay = 0;
  UINT32 SavedTextColours[SAVED_COUNT] = {};
  UINT8 OpenUpwards = 1;
};

// The item callbacks of the value button and of the list (the cookie is the
// combo box).
VOID OnComboButtonEvent(UINT64 Cookie, UINT32 *Event, VOID *Argument);
VOID OnComboListEvent(UINT64 Cookie, UINT32 *Event, VOID *Argument);
