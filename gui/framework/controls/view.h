// The view: an element whose widget paints a rounded background (shadow,
// frame, fill) and holds an inset content widget, and whose pointer presses
// can drag the view, resize it or scroll it kinetically.
#pragma once

#include "gui/framework/controls/drag_tracker.h"
#include "gui/framework/controls/kinetic_scroller.h"
#include "gui/framework/widget.h"
#include "interfaces/driver/key_actions.h"

// Commands and child events that travel between controls and containers.
enum : UINT32 {
  CMD_RELAYOUT = 3,
  CMD_LEFT = 36870,
  CMD_RIGHT = 36871,
  CMD_UP = 36872,
  CMD_DOWN = 36873,
  CMD_ENSURE_VISIBLE = 36876,
  CMD_TAB = 36877,
  CMD_COLLAPSE = 36878,
  CMD_EXPAND = 36879,
  CMD_PAGE_UP = 36880,
  CMD_PAGE_DOWN = 36881,
  CMD_HOME = 36882,
  CMD_END = 36883,
  EVT_CHILD_FOCUSED = 65537,
  EVT_CHILD_UNFOCUSED = 65538,
  EVT_CHILD_POINTER_ENTER = 65539,
  EVT_CHILD_POINTER_LEAVE = 65540,
  EVT_CHILD_REPAINT = 65545,
};

// The key action code of the favourites page's "row added" (the rest are the
// post manager's key actions).
#define KEY_ACTION_FLASH_LAST 25u

class CView : public CElement {
 public:
  explicit CView(CWidget *ParentWidget);
  // Gives up the pointer positions its trackers hold.
  ~CView() override;

  VOID OnPaint(GfxCanvas *Canvas) override { PaintControlBackground(Canvas); }
  VOID OnPointerPress(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerRelease(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  CView *AsView() override { return this; }
  // A copy of the drag tracker (its registered flag says whether the view
  // is being dragged).
  virtual CDragTracker *SnapshotStyle(CDragTracker *Destination);

  // Shadow, frame and fill of the rounded rectangle margin pixels inside the
  // widget, each when the widget's flag is set; anti-aliased.
  VOID PaintControlBackground(GfxCanvas *Canvas);

  INT32 InsetX = 30, InsetY = 30;
  UINT32 FillColour = 0x80FFFFFF;
  UINT32 FrameColour = 0xFF404040;
  UINT32 ShadowColour = 0xFF000000;
  INT32 CornerRadius = 5;
  INT32 Margin = 10;
  UINT8 DragMove = 0, SimpleDrag = 0, Kinetic = 0;
  CDragTracker Drag;
  CSimpleDragTracker SimpleDragTracker;
  CKineticScroller Scroller;
  CWidget *Content = nullptr;
};
