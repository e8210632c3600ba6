// The labelled image (layout type 1017): an image control with a title over
// its picture, centred unless the layout places it (properties 403 and 404).
// The pages' widget factory builds it itself; it has no row in the table of
// control classes.
#pragma once

#include "gui/framework/controls/image_control.h"
#include "gui/framework/label.h"

class CLabelledImageControl : public CImageControl {
 public:
  explicit CLabelledImageControl(CWidget *ParentWidget);
  ~CLabelledImageControl() override = default;

  VOID ApplyProperties(LayoutPropertyNode *List) override;
  VOID SetBoundData(VOID *Data, UINT32 Length) override;
  VOID SetControlState(INT32 NewState) override;

  CLabel *Title = nullptr;
  INT32 TitleX = -1, TitleY = -1;  // both -1: centred
};
