// The image button (layout type 1021): a clickable picture. Every picture is
// an image of slot 0's package named by a slot's id; a toggled button (set
// by the pages) shows the alternate ids, and a focused toggled one lays the
// focused picture over them. Enter and a click report event 9.
#pragma once

#include "gui/framework/controls/control_notifier.h"
#include "gui/framework/controls/image_control.h"

class CImageButtonControl : public CImagePairControl {
 public:
  explicit CImageButtonControl(CWidget *ParentWidget);
  ~CImageButtonControl() override;

  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override { EnterPicture(this); }
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override { LeavePicture(this); }
  BOOLEAN OnKey(UINT32 Action) override;
  VOID OnFocusGained() override;
  VOID OnFocusLost() override;
  VOID Activate() override { ActivateImageButton(); }
  VOID UpdateStateColours() override;

  VOID ActivateImageButton();

  CControlNotifier *Notifier = nullptr;
  UINT8 Toggled = 0;

 private:
  static VOID ReportActivation(CControl *Control, UINT32 Value);
};
