// The dial gauge: a numeric value shown as a round gauge. A background
// image, a scale of radial ticks numbered 0 to 900 over an arc between a
// start and an end angle, a track and a pointer image that both turn to the
// value's angle, and the value as text near the centre. It only displays.
#pragma once

#include "gui/framework/controls/control.h"
#include "gui/framework/label.h"

// The value at the end of the scale.
#define DIAL_FULL_SCALE 900

class CSliderControl : public CControl {
 public:
  explicit CSliderControl(CWidget *ParentWidget);
  ~CSliderControl() override;

  VOID OnPaint(GfxCanvas *Canvas) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  VOID SetBoundData(VOID *Data, UINT32 Length) override;
  VOID SetControlState(INT32 NewState) override;
  VOID SetBoundValue(VOID *Buffer) override;
  CWidget *GetInnerWidget() override { return Widget; }

  // The value's angle in whole degrees (a value past the scale's end turns
  // past the end angle).
  INT32 AngleOf(UINT64 Value) const;

  CWidget *TrackWidget = nullptr;
  CWidget *PointerWidget = nullptr;
  CLabel *ValueLabel = nullptr;
  UINT8 *ImageNames[3] = {};  // background, track, pointer (pool, owned)
  UINT16 ImageIds[3] = {};
  INT32 StartAngle = 0, EndAngle = 0;
  float StartDegrees = 0.0f, EndDegrees = 0.0f;
  INT32 MajorWidth = 3, MajorLength = 8, MinorWidth = 2, MinorLength = 5, NumberSize = 10;
  UINT8 DisplayFlag = 0;
  UINT32 MajorColour = 0xFFD06515, MinorColour = 0xFF404040, NumberColour = 0xFF404040;
  float MajorStep = 30.0f, MinorStep = 6.0f, InnerRatio = 0.8f;
  UINT64 Value = 0;

 private:
  // The value of the bound data, read as wide as its value style is.
  UINT64 ReadValue(const VOID *Data, UINT32 Length) const;
  VOID PaintNumber(GfxCanvas *Canvas, UINT64 Number, float W, float Y);
};
