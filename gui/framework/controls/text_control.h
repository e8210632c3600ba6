// The text control: one line or block of text (a prompt, a help text, a
// read-only value) drawn by a label in its content widget, coloured with its
// background by state, sized to the text when the layout asks for it, and
// reporting a click to its item callback (event 32).
#pragma once

#include "gui/framework/controls/control.h"
#include "gui/framework/label.h"

#define TEXT_EVENT_CLICKED 32
#define TEXT_LABEL_WIDTH 300

class CTextControl : public CControl {
 public:
  explicit CTextControl(CWidget *ParentWidget);
  ~CTextControl() override;

  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnFocusGained() override;
  VOID OnFocusLost() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  VOID SetBoundData(VOID *Data, UINT32 Length) override;
  VOID SetControlState(INT32 NewState) override;
  CWidget *GetInnerWidget() override { return LabelWidget(); }
  VOID UpdateStateColours() override;
  virtual CWidget *GetViewWidget() { return Widget; }

  CWidget *LabelWidget() { return Label != nullptr ? Label->GetWidget() : nullptr; }

  CHAR16 *DisplayText = nullptr;
  UINT16 DisplayLength = 0;
  CLabel *Label = nullptr;  // its widget holds it
  UINT16 FixedHeight = 0;

 protected:
  BOOLEAN Inactive() const { return State == CONTROL_DISABLED || State == CONTROL_HIDDEN; }
};
