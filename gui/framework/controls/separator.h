// The separator control: a horizontal rule, 2 pixels high, across the middle
// of its content widget, in the control's normal text colour (white when
// none is given).
#pragma once

#include "gui/framework/controls/control.h"
#include "gui/framework/controls/separator_line.h"

#define SEPARATOR_LINE_HEIGHT 2
#define SEPARATOR_DEFAULT_COLOUR 0xFFFFFFFFu

class CSeparatorControl : public CControl {
 public:
  explicit CSeparatorControl(CWidget *ParentWidget);

  VOID OnXChanged() override;
  VOID OnYChanged() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  VOID SetControlState(INT32 NewState) override;
  CWidget *GetInnerWidget() override { return LineWidget(); }

  CWidget *LineWidget() { return Line != nullptr ? Line->GetWidget() : nullptr; }

  CSeparatorLine *Line = nullptr;  // its widget holds it
};
