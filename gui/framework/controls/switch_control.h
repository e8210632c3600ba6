// The switch (layout type 1003): a two-state value shown as one of ten
// pictures chosen by the value and the control's state, with a text over
// each half ("On" and "Off", or "PWM" and "DC"). Enter, or a click on the
// half that is not the present value, asks the owner for the other value
// (item event 9 with the new value); the switch itself changes only when the
// owner hands it new bound data.
#pragma once

#include "gui/framework/controls/control_notifier.h"
#include "gui/framework/label.h"

#define SWITCH_IMAGE_SLOTS 10
// The size of a text the switch makes itself.
#define SWITCH_TEXT_BYTES 100

// Slots by look: normal on / focused on / normal off / focused off /
// disabled or pressed on and off / hovered on and off / hovered and focused
// on and off.
enum : UINT32 {
  SWITCH_ON = 0,
  SWITCH_ON_FOCUSED = 1,
  SWITCH_OFF = 2,
  SWITCH_OFF_FOCUSED = 3,
  SWITCH_ON_DISABLED = 4,
  SWITCH_OFF_DISABLED = 5,
  SWITCH_ON_HOVER = 6,
  SWITCH_OFF_HOVER = 7,
  SWITCH_ON_HOVER_FOCUSED = 8,
  SWITCH_OFF_HOVER_FOCUSED = 9,
};

struct SWITCH_IMAGE {
  UINT8 *Name;     // 16-byte firmware file GUID, owned, or null
  UINT16 Id;
  UINT8 *Package;  // 16 bytes, owned; starts as the front end's image package
};

class CSwitchControl : public CControl {
 public:
  explicit CSwitchControl(CWidget *ParentWidget);
  ~CSwitchControl() override;

  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  BOOLEAN OnKey(UINT32 Action) override;
  VOID OnFocusGained() override;
  VOID OnFocusLost() override;
  VOID OnXChanged() override { LayoutSwitch(); }
  VOID OnYChanged() override { LayoutSwitch(); }
  VOID OnWidthChanged() override { LayoutSwitch(); }
  VOID OnHeightChanged() override { LayoutSwitch(); }
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  VOID SetBoundData(VOID *Data, UINT32 Length) override;
  VOID SetControlState(INT32 NewState) override;
  CWidget *GetInnerWidget() override { return SwitchWidget; }
  VOID UpdateStateColours() override;

  // Asks the owner for the other value.
  VOID ToggleSwitch();
  VOID LayoutSwitch();

  INT32 TextStyle = 1;  // 0 no texts, 1 "On"/"Off", others "PWM"/"DC"
  CLabel *LeftLabel = nullptr;
  CLabel *RightLabel = nullptr;
  CHAR16 *LeftText = nullptr;   // owned
  CHAR16 *RightText = nullptr;  // owned
  CWidget *SwitchWidget = nullptr;
  SWITCH_IMAGE SwitchImages[SWITCH_IMAGE_SLOTS] = {};
  UINT8 Value = 0;
  CControlNotifier *ValueListener = nullptr;

 private:
  static VOID ReportSwitchValue(CControl *Control, UINT32 NewValue);
  // Makes the missing texts (Upper: "ON"/"OFF" for style 1) and shows both.
  VOID ShowTexts(BOOLEAN Upper);
  // The on or off slot of a pair, by name when both have one, else by
  // package and id (with RequireIds, only when both ids are set).
  BOOLEAN ShowPair(UINT32 OnSlot, UINT32 OffSlot, BOOLEAN RequireIds);
  // Slot 0 (on) or 2 (off), by name when there is one.
  VOID ShowNormalPicture();
  VOID ShowByName(UINT32 Slot);
  VOID ShowByPackage(UINT32 Slot);
  VOID SetTextColour(UINT32 Colour);
};
