/*
 * Turns pointer positions into widget moves or sizes between a press and a release. The press
 * records the start and takes a listener slot, a move works from that start rather than from the
 * last step, and the release gives the slot back. A drag also keeps a ring of its latest speeds,
 * which the release averages into ReleaseSpeedX and ReleaseSpeedY.
 */
#include "gui/framework/controls/drag_tracker.h"

#include "gui/framework/front_end_clock.h"
#include "gui/framework/widget.h"

namespace {

INT32 Clamp(INT32 V, INT32 Min, INT32 Max) {
  if (Min != DRAG_NO_LIMIT && V < Min) V = Min;
  if (Max != DRAG_NO_LIMIT && V > Max) V = Max;
  return V;
}

}  // namespace

VOID ReleaseTrackerSlot(INT32 *Slot) {
  if (*Slot >= 0) GetInputManager()->RemoveListener(*Slot);
  *Slot = -1;
}

VOID CDragTracker::OnDragPress() {
  if (Target != nullptr) {
    CInputManager *input = GetInputManager();
    PressX = input->PointerX;
    PressY = input->PointerY;
    // Offset from the pointer to the target's corner, so the target does not jump to the pointer
    // at the first move.
    GrabX = Target->GetScreenX() - PressX;
    GrabY = Target->GetScreenY() - PressY;
    if (ListenerSlot < 0) ListenerSlot = input->AddPointerListener(this);
    Registered = ListenerSlot >= 0 ? 1 : 0;
    // The first move of this drag is measured from the press, not from the
    // last move of an earlier drag.
    CurrentTime = FrontEndNow();
    CurrentX = PressX;
    CurrentY = PressY;
  }
  SampleIndex = 0;
  SampleCount = 0;
}

VOID CDragTracker::OnDragMove(INT32 X, INT32 Y) {
  if (Registered && Target != nullptr) {
    INT32 nx = X + GrabX;
    INT32 ny = Y + GrabY;
    if (InverseVertical) {
      INT32 divisor = InverseDivisor != 0 ? InverseDivisor : DRAG_INVERSE_DIVISOR;
      // With height 100, divisor 456 and the pointer 228 above the press, the target lands 50
      // below its starting position. The product is formed in 64 bits so that it cannot overflow.
      ny = PressY + GrabY + (INT32)((INT64)Target->GetHeight() * (PressY - Y) / divisor);
    }
    CWidget *parent = Target->GetParent();
    // The screen position becomes relative to the parent here, so the limits below are in the
    // parent's coordinates.
    if (parent != nullptr) {
      nx -= parent->GetScreenX();
      ny -= parent->GetScreenY();
    }
    if (MinX != DRAG_NO_LIMIT && nx < MinX) nx = MinX;
    if (MinY != DRAG_NO_LIMIT && ny < MinY) ny = MinY;
    if (MaxX != DRAG_NO_LIMIT && nx > MaxX) nx = MaxX;
    if (MaxY != DRAG_NO_LIMIT && ny > MaxY) ny = MaxY;
    if (AxisMode == DRAG_AXIS_X || AxisMode == DRAG_AXIS_BOTH) Target->SetX(nx);
    if (AxisMode == DRAG_AXIS_Y || AxisMode == DRAG_AXIS_BOTH) Target->SetY(ny);
  }
  PreviousTime = CurrentTime;
  PreviousX = CurrentX;
  PreviousY = CurrentY;
  CurrentTime = FrontEndNow();
  CurrentX = X;
  CurrentY = Y;
  double dt = (double)(CurrentTime - PreviousTime);
  // Two moves at the same clock reading would otherwise divide by zero.
  if (dt == 0) dt = 1.0;
  SpeedX[SampleIndex] = (CurrentX - PreviousX) * 1000.0 / dt;
  SpeedY[SampleIndex] = (CurrentY - PreviousY) * 1000.0 / dt;
  SampleIndex = (SampleIndex + 1) % DRAG_SPEED_SAMPLES;
  ++SampleCount;
}

VOID CDragTracker::OnDragRelease() {
  if (Target != nullptr && ListenerSlot >= 0) {
    ReleaseTrackerSlot(&ListenerSlot);
    Registered = 0;
  }
  ReleaseSpeedX = 0;
  ReleaseSpeedY = 0;
  INT32 dx = CurrentX - PressX, dy = CurrentY - PressY;
  // Fewer than five moves, or at most 10 pixels of travel on both axes, leave both release speeds
  // at 0.
  if (SampleCount >= DRAG_SPEED_SAMPLES && (dx > 10 || dx < -10 || dy > 10 || dy < -10)) {
    double sx = 0, sy = 0;
    for (UINT32 i = 0; i < DRAG_SPEED_SAMPLES; ++i) {
      sx += SpeedX[i];
      sy += SpeedY[i];
    }
    ReleaseSpeedX = sx / 5.0;
    ReleaseSpeedY = sy / 5.0;
  }
}

VOID CSimpleDragTracker::OnResizePress() {
  if (Target == nullptr) return;
  CInputManager *input = GetInputManager();
  PressX = input->PointerX;
  PressY = input->PointerY;
  PressWidth = Target->GetWidth();
  PressHeight = Target->GetHeight();
  if (ListenerSlot < 0) ListenerSlot = input->AddPointerListener(this);
  Registered = ListenerSlot >= 0 ? 1 : 0;
}

VOID CSimpleDragTracker::OnResizeMove(INT32 X, INT32 Y) {
  if (!Registered || Target == nullptr) return;
  // Measured from the size at the press: 200 wide, the pointer 30 to the left and a minimum of 180
  // give 170, raised to 180.
  INT32 w = Clamp(PressWidth + (X - PressX), MinWidth, MaxWidth);
  INT32 h = Clamp(PressHeight + (Y - PressY), MinHeight, MaxHeight);
  if (AxisMode == DRAG_AXIS_X || AxisMode == DRAG_AXIS_BOTH) Target->SetWidth(w);
  if (AxisMode == DRAG_AXIS_Y || AxisMode == DRAG_AXIS_BOTH) Target->SetHeight(h);
}

VOID CSimpleDragTracker::OnResizeRelease() {
  ReleaseTrackerSlot(&ListenerSlot);
  Registered = 0;
}
