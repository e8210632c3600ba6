// The scroll bar: a clipping element over a content widget that is taller
// (or wider) than itself. The content is dragged and flung by the embedded
// kinetic scroller within limits that follow both sizes; a thin thumb shows
// where the viewport lies in the content and can be dragged itself; the
// navigation commands of the controls inside reach the container above.
#pragma once

#include "gui/framework/animation.h"
#include "gui/framework/controls/kinetic_scroller.h"
#include "gui/framework/widget.h"

enum : INT32 { SCROLL_VERTICAL = 1, SCROLL_HORIZONTAL = 2 };

#define SCROLL_THUMB_FROM_RIGHT 10
#define SCROLL_THUMB_WIDTH 3
#define SCROLL_THUMB_COLOUR 0xFFFFFFFFu

class CScrollBarCall;

class CScrollBar : public CElement {
 public:
  CScrollBar(CWidget *ParentWidget, INT32 Orientation);
  ~CScrollBar() override;

  VOID OnPaint(GfxCanvas *Canvas) override { PaintScrollThumb(Canvas); }
  VOID OnPointerPress(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override { ScrollBarPress(X, Y, Buttons, Hit); }
  VOID OnPointerRelease(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID OnCommand(UINT32 Code) override { RelayScrollCommand(Code); }

  // The content (a child of this widget) becomes the scrolled widget.
  VOID SetScrollContent(CWidget *ContentWidget);
  VOID UpdateScrollLimits();
  VOID PaintScrollThumb(GfxCanvas *Canvas);
  VOID ScrollBarPress(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit);
  VOID RelayScrollCommand(UINT32 Code);
  // The thumb's top and length in the widget; FALSE when there is none (not
  // vertical, no content, or the content is not taller than the widget).
  BOOLEAN GetThumb(INT32 *Top, INT32 *Length);

  INT32 Orientation = SCROLL_VERTICAL;
  CKineticScroller Scroller;
  CWidget *Content = nullptr;

 private:
  // The limits and repaint calls registered on the content (referenced).
  VOID CancelContentCalls();
  CScrollBarCall *ContentCalls[2] = {};
};
