// The line element of the separator control: a plain element that paints a
// line across its own widget in the widget's foreground colour, solid or
// fading out through a radial gradient.
#pragma once

#include "gui/framework/widget.h"

enum : INT32 {
  SEPARATOR_LINE_HAIRLINE = 0,  // one pixel along the far edge
  SEPARATOR_LINE_SOLID = 1,     // fills the widget through its middle
  SEPARATOR_LINE_FADE_LEFT = 4,  // brightest at the far end, fading towards the start
  SEPARATOR_LINE_FADE_RIGHT = 5,  // brightest at the start, fading towards the far end
  SEPARATOR_LINE_FADE_ENDS = 6,  // brightest in the middle, fading towards both ends
};

enum : INT32 { SEPARATOR_HORIZONTAL = 0, SEPARATOR_VERTICAL = 1 };

class CSeparatorLine : public CElement {
 public:
  // Its widget is a new child of the parent widget that paints through
  // OnPaint. The element starts with two references (the creator drops one).
  CSeparatorLine(CWidget *ParentWidget, INT32 LineStyle, INT32 LineOrientation);
  VOID OnPaint(GfxCanvas *Canvas) override;

  INT32 Style;
  INT32 Orientation;  // 0 horizontal, any other value vertical
};
