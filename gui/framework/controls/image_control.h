// Picture controls. CImagePairControl holds what the image control and the
// image button share: an image widget and an overlay widget above it in the
// content widget, both as large as the content widget, and the image
// properties. CImageControl (layout type 1005) shows slot 0, slot 2 while
// disabled, and slot 3 on the overlay while the pointer is over it.
#pragma once

#include "gui/framework/controls/control_look.h"

// Shows image slot Slot of Control on Target: its name (a firmware file,
// image id 0) when it has one and ByName is set, else its package image when
// the id is not 0. FALSE when nothing was shown.
BOOLEAN ShowSlotImageOn(CControl *Control, UINT32 Slot, CWidget *Target, BOOLEAN ByName);
// Slot's package image with the id of IdSlot (the image button names every
// image by slot 0's package).
VOID ShowPackageImageOn(CControl *Control, UINT32 IdSlot, CWidget *Target);
// The content widget takes the view's width (Width set) or height less
// twice the inset, and the two widgets the content widget's.
VOID SizeContentAndPair(CView *View, CWidget *First, CWidget *Second, BOOLEAN Width);

class CImagePairControl : public CControl {
 public:
  explicit CImagePairControl(CWidget *ParentWidget);
  ~CImagePairControl() override = default;

  VOID OnWidthChanged() override { SizeContentAndPair(this, ImageWidget, OverlayWidget, TRUE); }
  VOID OnHeightChanged() override { SizeContentAndPair(this, ImageWidget, OverlayWidget, FALSE); }
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  VOID SetControlState(INT32 NewState) override;
  CWidget *GetInnerWidget() override { return ImageWidget; }

  CWidget *ImageWidget = nullptr;
  CWidget *OverlayWidget = nullptr;
};

class CImageControl : public CImagePairControl {
 public:
  explicit CImageControl(CWidget *ParentWidget) : CImagePairControl(ParentWidget) {}
  ~CImageControl() override = default;

  VOID OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override { EnterPicture(this); }
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override { LeavePicture(this); }
  VOID UpdateStateColours() override;
};
