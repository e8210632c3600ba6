// The button: a title with an optional icon left of, right of or above it,
// images and colours for five visual states, laid out around its text. It
// reports activation (Enter, a click, or gaining the focus when so set),
// focus changes and, when asked, pointer entry and exit to its item callback.
#pragma once

#include "gui/framework/controls/control_notifier.h"
#include "gui/framework/controls/control.h"
#include "gui/framework/label.h"

// Item events of the button.
#define BUTTON_EVENT_ACTIVATED 9
#define BUTTON_EVENT_FOCUS_GAINED 26
#define BUTTON_EVENT_FOCUS_LOST 27
#define BUTTON_EVENT_POINTER_ENTER 28
#define BUTTON_EVENT_POINTER_LEAVE 29

#define BUTTON_DEFAULT_WIDTH 200
#define BUTTON_HIGHLIGHT_ALPHA 0x14u

enum : UINT32 {
  BUTTON_PLACEMENT_NONE = 0,
  BUTTON_PLACEMENT_ICON_LEFT = 1,
  BUTTON_PLACEMENT_ICON_RIGHT = 2,
  BUTTON_PLACEMENT_ICON_ABOVE = 3,
};

class CButtonControl : public CControl {
 public:
  explicit CButtonControl(CWidget *ParentWidget);
  ~CButtonControl() override;

  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  BOOLEAN OnKey(UINT32 Action) override;
  VOID OnFocusGained() override;
  VOID OnFocusLost() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID OnHighlightChanged() override;
  VOID Activate() override { ActivateButton(); }
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  VOID SetBoundData(VOID *Data, UINT32 Length) override;
  VOID SetControlState(INT32 NewState) override;
  CWidget *GetInnerWidget() override { return TitleWidget; }
  VOID UpdateStateColours() override;

  // SetHoverImage / SetFocusedImage, then the has-image flag of the slot.
  VOID SetButtonHoverImage(UINT16 Length, const VOID *Data, UINT16 ImageId);
  VOID SetButtonFocusedImage(UINT16 Length, const VOID *Data, UINT16 ImageId);
  // Shows Text in place of the converted value; null changes nothing.
  VOID SetButtonText(const CHAR16 *Text);
  // The notifier's notify (NotifyButtonActivated), then the colours.
  VOID ActivateButton();
  // Event 29 first when pointer reports are on, then event 9.
  VOID NotifyButtonActivated();

  CWidget *LabelWidget() { return Label != nullptr ? Label->GetWidget() : nullptr; }

  CHAR16 *DisplayText = nullptr;
  CLabel *Label = nullptr;  // its widget holds it
  CWidget *TitleWidget = nullptr;
  CWidget *IconWidget = nullptr;
  UINT32 Placement = BUTTON_PLACEMENT_NONE;
  UINT32 ButtonWidth = BUTTON_DEFAULT_WIDTH;
  UINT8 ActivateOnFocus = 0;
  UINT32 FocusedLabelBackground = 0;
  UINT32 LabelBackground = 0;
  CControlNotifier *Notifier = nullptr;
  UINT16 TitleAlpha = 255;
  UINT8 ReportWhenNotInteractive = 0;
  UINT8 ReportHover = 0;

 private:
  BOOLEAN Inactive() const { return State == CONTROL_DISABLED || State == CONTROL_HIDDEN; }
  BOOLEAN HasIcon() const;
  // The item event with a 32-bit argument when the item callback and the
  // cookie are set and the view widget is interactive.
  VOID Report(UINT32 Event, UINT32 Argument);
  // The label shows Text laid out at the button width.
  VOID SetTextAtButtonWidth(const CHAR16 *Text);
  // The icon and the title beside each other (placements 1 and 2) for a
  // title that fits its text.
  VOID PlaceBeside();
  // The title widget's look: the slot's image when the flag says it has
  // one, else the view background colour.
  VOID ShowTitleLook(BOOLEAN HasImage, UINT32 Slot, UINT32 Background);
};
