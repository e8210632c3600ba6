#include "gui/framework/controls/kinetic_scroller.h"

#include "gui/framework/widget.h"

namespace {

// One axis of the glide from the release speed: its end (truncated) and its
// stop time in seconds.
INT32 GlideEnd(INT32 Start, INT32 Speed, double Deceleration, double *Time) {
  double t = (Speed < 0 ? -Speed : Speed) / Deceleration;
  *Time = t;
  double a = Speed < 0 ? -Deceleration : Deceleration;
  return (INT32)(Start + Speed * t - 0.5 * a * t * t);
}

INT32 SnapTo(INT32 End, INT32 Step, INT32 Speed) {
  if (Step == 0) return End;
  INT32 s = Speed < 0 ? -(Step < 0 ? -Step : Step) : (Step < 0 ? -Step : Step);
  return (End + s / 2) / s * s;
}

}  // namespace

CKineticScroller::CKineticScroller(CWidget *TargetWidget)
    : Tracker(TargetWidget), Fling(0, EaseLinear, this, 0), Target(TargetWidget) {}

VOID CKineticScroller::SetLimits(INT32 MinXValue, INT32 MaxXValue, INT32 MinYValue, INT32 MaxYValue) {
  Tracker.MinX = MinX = MinXValue;
  Tracker.MaxX = MaxX = MaxXValue;
  Tracker.MinY = MinY = MinYValue;
  Tracker.MaxY = MaxY = MaxYValue;
}

VOID CKineticScroller::OnKineticPress() {
  Fling.Stop();
  Tracker.OnDragPress();
}

VOID CKineticScroller::OnKineticRelease() {
  Tracker.OnDragRelease();
  INT32 vx = (INT32)Tracker.ReleaseSpeedX;
  INT32 vy = (INT32)Tracker.ReleaseSpeedY;
  BOOLEAN moves = AxisMode == DRAG_AXIS_X ? vx != 0 : AxisMode == DRAG_AXIS_Y ? vy != 0 : (vx != 0 || vy != 0);
  if (!moves || Target == nullptr) return;
  StartX = Target->GetX();
  StartY = Target->GetY();
  double tx = 0, ty = 0;
  EndX = GlideEnd(StartX, vx, Deceleration, &tx);
  EndY = GlideEnd(StartY, vy, Deceleration, &ty);
  double t = tx > ty ? tx : ty;
  if (t < 0.5) t = 0.5;
  if (Snap) {
    EndX = SnapTo(EndX, SnapStepX, vx);
    EndY = SnapTo(EndY, SnapStepY, vy);
  }
  Fling.Stop();
  Fling.Timing.Duration = (UINT32)(t * 1000);
  Fling.Easing = FlingEasing;
  StartAnimation(&Fling);
}

VOID CKineticScroller::OnKineticStep(double Progress) {
  if (Target == nullptr) return;
  INT32 x = (INT32)((EndX - StartX) * Progress + StartX);
  INT32 y = (INT32)((EndY - StartY) * Progress + StartY);
  if (MinX != DRAG_NO_LIMIT && x < MinX) x = MinX;
  if (MinY != DRAG_NO_LIMIT && y < MinY) y = MinY;
  if (MaxX != DRAG_NO_LIMIT && x > MaxX) x = MaxX;
  if (MaxY != DRAG_NO_LIMIT && y > MaxY) y = MaxY;
  if (AxisMode == DRAG_AXIS_X || AxisMode == DRAG_AXIS_BOTH) Target->SetX(x);
  if (AxisMode == DRAG_AXIS_Y || AxisMode == DRAG_AXIS_BOTH) Target->SetY(y);
}
