// The animated image (layout type 1019): a busy indicator that steps through
// the frame images of the front end's package (six, 1844 down to 1839, or
// ten, 1854 down to 1845) or turns one fixed image by 24 degrees a tick, or
// shows a still image. A ping-pong animation is its clock: the end of every
// run is one tick. The hidden state hides it (the control's own state
// handling).
#pragma once

#include "gui/framework/controls/control.h"

typedef VOID (*ANIMATED_IMAGE_TICK)(UINT64 TickCount);

class CAnimatedImageControl : public CControl {
 public:
  explicit CAnimatedImageControl(CWidget *ParentWidget);
  ~CAnimatedImageControl() override;

  VOID OnPaint(GfxCanvas *Canvas) override;
  VOID OnAnimationFinished(UINT32 Argument) override;

  // 0: 33 ms, six frames; 1: 33 ms, ten frames; 2 and 3: 33 ms; 4: 500 ms;
  // 5: 62 ms; other modes change nothing.
  VOID SetAnimatedImageMode(UINT8 Mode);
  VOID RunAnimatedImage(BOOLEAN Run);
  // The image id drawn now.
  UINT16 CurrentImageId() const;

  CAnimation *Clock = nullptr;
  UINT16 Angle = 0;
  UINT16 FixedImageId = 0;
  UINT16 StillImageId = 0;
  UINT8 Running = 0;
  ANIMATED_IMAGE_TICK TickCallback = nullptr;
  UINT64 TickCount = 0;
  UINT32 Frame = 0;
  UINT32 TenFrames = 0;
  UINT8 Rotate = 1;
};
