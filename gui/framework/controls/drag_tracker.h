// Pointer gestures of a view: the drag tracker moves a widget with the
// pointer and measures the speed of the last moves, the simple drag tracker
// resizes a widget with the pointer. A tracker, once pressed, takes a
// pointer-side listener position of the input manager and sees every move
// until the release.
#pragma once

#include "gui/framework/input_manager.h"

class CWidget;

#define DRAG_SPEED_SAMPLES 5
#define DRAG_NO_LIMIT (-1)
#define DRAG_INVERSE_DIVISOR 456

enum : INT32 { DRAG_AXIS_X = 0, DRAG_AXIS_Y = 1, DRAG_AXIS_BOTH = 2 };

class CDragTracker : public CPointerListener {
 public:
  explicit CDragTracker(CWidget *TargetWidget = nullptr) : Target(TargetWidget) {}
  virtual ~CDragTracker() = default;
  CDragTracker(const CDragTracker &) = default;
  CDragTracker &operator=(const CDragTracker &) = default;

  virtual VOID OnDragPress();
  virtual VOID OnDragRelease();
  VOID OnPointerMove(INT32 X, INT32 Y, UINT32 Buttons) override { OnDragMove(X, Y); }
  VOID OnDragMove(INT32 X, INT32 Y);

  UINT8 Registered = 0;
  CWidget *Target = nullptr;
  INT32 AxisMode = DRAG_AXIS_BOTH;
  INT32 MinX = DRAG_NO_LIMIT, MinY = DRAG_NO_LIMIT, MaxX = DRAG_NO_LIMIT, MaxY = DRAG_NO_LIMIT;
  INT32 PressX = 0, PressY = 0;
  INT32 GrabX = 0, GrabY = 0;
  INT32 ListenerSlot = -1;
  UINT64 PreviousTime = 0;
  INT32 PreviousX = 0, PreviousY = 0;
  UINT64 CurrentTime = 0;
  INT32 CurrentX = 0, CurrentY = 0;
  double SpeedX[DRAG_SPEED_SAMPLES] = {};
  double SpeedY[DRAG_SPEED_SAMPLES] = {};
  UINT32 SampleIndex = 0;
  UINT32 SampleCount = 0;
  double ReleaseSpeedX = 0, ReleaseSpeedY = 0;
  // Vertical moves run against the pointer, scaled by the target's height
  // over the divisor (the scroll bar's thumb: the divisor is its viewport).
  UINT8 InverseVertical = 0;
  INT32 InverseDivisor = DRAG_INVERSE_DIVISOR;
};

class CSimpleDragTracker : public CPointerListener {
 public:
  explicit CSimpleDragTracker(CWidget *TargetWidget = nullptr) : Target(TargetWidget) {}
  virtual ~CSimpleDragTracker() = default;

  virtual VOID OnResizePress();
  virtual VOID OnResizeRelease();
  VOID OnPointerMove(INT32 X, INT32 Y, UINT32 Buttons) override { OnResizeMove(X, Y); }
  VOID OnResizeMove(INT32 X, INT32 Y);

  CWidget *Target = nullptr;
  INT32 AxisMode = DRAG_AXIS_BOTH;
  INT32 MinWidth = DRAG_NO_LIMIT, MinHeight = DRAG_NO_LIMIT, MaxWidth = DRAG_NO_LIMIT, MaxHeight = DRAG_NO_LIMIT;
  UINT8 Registered = 0;
  INT32 PressX = 0, PressY = 0;
  INT32 PressWidth = 0, PressHeight = 0;
  INT32 ListenerSlot = -1;
};

// Frees a pointer-side listener position a tracker holds.
VOID ReleaseTrackerSlot(INT32 *Slot);
