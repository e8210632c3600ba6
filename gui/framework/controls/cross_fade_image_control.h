// The cross-fade image (layout type 1020): a new picture slides in from the
// right over the old one (or, in grow mode, widens from nothing) in 400 ms
// while the old one fades out. The caller gives the front widget the new
// picture and the back widget the old one, then starts the fade; a click
// reports event 9.
#pragma once

#include "gui/framework/controls/image_control.h"

class CCrossFadeImageControl : public CControl {
 public:
  explicit CCrossFadeImageControl(CWidget *ParentWidget);
  ~CCrossFadeImageControl() override;

  VOID OnPaint(GfxCanvas *Canvas) override { PaintControlBackground(Canvas); }
  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override { EnterPicture(this); }
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override { LeavePicture(this); }
  VOID OnWidthChanged() override { SizeContentAndPair(this, FrontWidget, BackWidget, TRUE); }
  VOID OnHeightChanged() override { SizeContentAndPair(this, FrontWidget, BackWidget, FALSE); }
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  VOID SetControlState(INT32 NewState) override;
  CWidget *GetInnerWidget() override { return Widget; }
  VOID UpdateStateColours() override;
  VOID OnAnimationFinished(UINT32 Argument) override;
  VOID OnAnimationStep(UINT32 Argument, double Progress) override;

  VOID SetCrossFadeImageId(UINT16 Id);
  // Completes a running fade first.
  VOID StartCrossFade();

  CWidget *FrontWidget = nullptr;
  CWidget *BackWidget = nullptr;
  CAnimation *Fade = nullptr;
  UINT8 AlphaFrom = 0, AlphaTo = 255;
  UINT8 Fading = 0;
  INT32 StartX = 0, StartY = 0, EndX = 0, EndY = 0;
  INT32 HomeX = 0, HomeY = 0, HomeWidth = 0, HomeHeight = 0;
  INT32 GrowMode = 0;  // 0 slide, otherwise widen
};
