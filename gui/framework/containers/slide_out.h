// The slide-out panel: a strip at a screen edge whose panel slides into view
// (700 ms, cubic easing) when the pointer reaches the 20 x 20 pixel hot zone
// in its top-right corner, and slides away again when the pointer leaves it
// towards the left. Its children are stacked by a list layout; Up and Down
// move the focus among them.
#pragma once

#include "gui/framework/controls/control.h"
#include "gui/framework/layout.h"

#define SLIDE_OUT_MS 700
#define SLIDE_OUT_HOT_ZONE 20
#define SLIDE_OUT_ARGUMENT 2

class CSlideOutContainer : public CControl {
 public:
  explicit CSlideOutContainer(CWidget *ParentWidget);
  ~CSlideOutContainer() override;

  VOID OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  BOOLEAN OnKey(UINT32 Action) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID OnCommand(UINT32 Code) override;
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  CWidget *GetInnerWidget() override { return Panel; }
  VOID OnAnimationStarted(UINT32 Argument) override {}
  VOID OnAnimationFinished(UINT32 Argument) override;
  VOID OnAnimationStep(UINT32 Argument, double Progress) override;

  CWidget *Panel = nullptr;
  CListLayout *Layout = nullptr;
  CAnimation *SlideAnimation = nullptr;
  UINT8 Opening = 0;
  UINT8 Animating = 0;
  INT32 StartX = 0, StartY = 0, EndX = 0, EndY = 0;
  INT32 HomeX = 0, HomeY = 0;
  UINT8 Open = 0;
  UINT8 FirstTime = 1;

 private:
  VOID Slide(BOOLEAN Opens);
  // Every child of the panel into the focus lists, enabled or not.
  VOID OfferChildren(BOOLEAN Enabled);
};
