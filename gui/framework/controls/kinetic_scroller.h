// The kinetic scroller: a drag tracker that follows the pointer while it is
// held, then lets the target glide on at a fixed deceleration, optionally
// stopping on a grid.
#pragma once

#include "gui/framework/animation.h"
#include "gui/framework/controls/drag_tracker.h"

#define KINETIC_DECELERATION 1400.0f

class CKineticScroller : public CAnimationListener {
 public:
  explicit CKineticScroller(CWidget *TargetWidget = nullptr);
  virtual ~CKineticScroller() = default;
  CKineticScroller(const CKineticScroller &) = delete;
  CKineticScroller &operator=(const CKineticScroller &) = delete;

  virtual VOID OnKineticPress();
  virtual VOID OnKineticRelease();
  VOID OnKineticStep(double Progress);
  VOID OnAnimationStarted(UINT32 Argument) override {}
  VOID OnAnimationFinished(UINT32 Argument) override {}
  VOID OnAnimationStep(UINT32 Argument, double Progress) override { OnKineticStep(Progress); }

  // The target of the scroller and its drag tracker; the axis of both.
  VOID SetTarget(CWidget *W) { Target = Tracker.Target = W; }
  VOID SetAxis(INT32 Mode) { AxisMode = Tracker.AxisMode = Mode; }
  // Limits of the glide and of the drag (-1 = none).
  VOID SetLimits(INT32 MinXValue, INT32 MaxXValue, INT32 MinYValue, INT32 MaxYValue);

  CDragTracker Tracker;
  // Gives up its manager slot when the scroller goes.
  CAnimation Fling;
  CWidget *Target = nullptr;
  INT32 AxisMode = DRAG_AXIS_BOTH;
  float Deceleration = KINETIC_DECELERATION;
  INT32 MinX = DRAG_NO_LIMIT, MaxX = DRAG_NO_LIMIT, MinY = DRAG_NO_LIMIT, MaxY = DRAG_NO_LIMIT;
  INT32 StartX = 0, StartY = 0;
  INT32 EndX = 0, EndY = 0;
  UINT8 Snap = 1;
  INT32 SnapStepX = 0, SnapStepY = 0;
  EASING_FUNCTION FlingEasing = EaseOutQuad;
};
