// The fan curve controls. The chart (layout type 2009) draws a fan's curve
// and, in Manual mode, lets the user drag the middle three of five point
// widgets: the points keep their order and 5 degrees between neighbours,
// the duty never falls from left to right, and no point leaves the graph.
// The preview (layout type 1016) is a passive graph: the curve of a record's
// profile or a history of samples over a background picture.
//
// Both take a FanRecord whose curves are already in graph pixels: x =
// temperature * 495 / 100 and y = 246 - percent * 246 / 100 on a graph of
// 495 x 246 design pixels, with the graph's origin at the plot insets. The
// points' widgets are 21 x 21 and stand centred on their positions.
#pragma once

#include "gui/framework/controls/control.h"
#include "gui/framework/timer.h"
#include "interfaces/driver/fan_data.h"

// The graph's design size and the conversions between degrees, percent and
// graph pixels (single precision, rounded half up).
constexpr INT32 FAN_GRAPH_WIDTH = 495;
constexpr INT32 FAN_GRAPH_HEIGHT = 246;
constexpr UINT32 FAN_CHART_POINTS = 5;
constexpr INT32 FAN_POINT_SIZE = 21;  // the point widgets' width and height
constexpr UINT32 FAN_LAYOUT_ROOM = 11;
INT32 FanGraphTemperature(INT32 X);
INT32 FanGraphX(INT32 Temperature);
INT32 FanGraphPercent(INT32 Y);

// The chart's item event after a release on it.
constexpr UINT32 FAN_CHART_EVENT_RELEASED = 9;

class CFanCurveLayout : public HeapObject, public CLayout {
 public:
  CFanCurveLayout() = default;
  VOID Arrange(CWidget *Widget) override {}
  VOID OnChildAdded(CWidget *Widget, CWidget *Child) override { AddFanPoint(Widget, Child); }
  VOID OnChildRemoved(CWidget *Widget, CWidget *Child) override { RemoveFanPoint(Child); }
  VOID SetParameter1(INT32 Value) override { Margins[0] = Value; }
  VOID SetParameter2(INT32 Value) override { Margins[1] = Value; }
  VOID SetParameter3(INT32 Value) override { Margins[2] = Value; }
  VOID SetParameter4(INT32 Value) override { Margins[3] = Value; }
  VOID AddRef() override { ++RefCount; }
  VOID Release() override;
  virtual ~CFanCurveLayout() = default;

  // A point joins: it takes the pointer, leaves automatic layout, becomes
  // draggable and observed, and is hidden until a mode shows it.
  VOID AddFanPoint(CWidget *Parent, CWidget *Point);
  // A point leaves: no pointer, automatic layout, no dragging; it is no
  // longer one of the layout's points.
  VOID RemoveFanPoint(CWidget *Point);
  // The index of one of the layout's points (PointCount when it is none).
  UINT32 IndexOf(CWidget *Point) const;
  // The observers' work after a point moved along x or y.
  VOID OnPointMovedX(CWidget *Point);
  VOID OnPointMovedY(CWidget *Point);

  CWidget *Plot = nullptr;
  INT32 Margins[4] = {};
  CWidget *Points[FAN_LAYOUT_ROOM] = {};
  UINT16 PointCount = 0;
  UINT32 Capacity = 200;
  INT32 RefCount = 1;
  UINT8 DragEnabled = 1;
  UINT8 Spare = 0;

 private:
  VOID Repaint(CWidget *Point);
};

class CFanCurveChart : public CControl {
 public:
  explicit CFanCurveChart(CWidget *ParentWidget);
  ~CFanCurveChart() override;

  VOID OnPaint(GfxCanvas *Canvas) override;
  VOID OnPointerRelease(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  BOOLEAN OnKey(UINT32 Action) override { return FALSE; }
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  CWidget *GetInnerWidget() override { return Plot; }

  CWidget *Plot = nullptr;
  CFanCurveLayout *PointLayout = nullptr;
  INT32 PlotInsetX = 0, PlotInsetY = 0;
  INT32 Kept362 = 0, Kept363 = 0;
  FanRecord Curves = {};  // graph pixels; its Manual curve is the stored points
  INT32 Mode = FAN_PROFILE_MANUAL;
  UINT8 FanStop = 0;
  INT32 ControlSet = 0;
  INT32 FanId = 0;
  UINT8 Edited = 0;

 private:
  VOID PlacePlot();
};

// Shows the profile's curve; in Manual mode points 1 to count - 2 appear and
// can be dragged.
VOID SetFanCurveMode(CFanCurveChart *Chart, INT32 Mode);
// Out[i] = x of point i, Out[5 + i] = y of point i (0 for a missing point).
VOID GetFanCurvePoints(CFanCurveChart *Chart, INT32 Out[2 * FAN_CHART_POINTS]);
// The points become the stored Manual curve; fan stop and control set go
// into the block; in Manual mode the chart is no longer edited.
VOID SaveFanCurvePoints(CFanCurveChart *Chart);
// Manual mode only: the points go back to the stored Manual curve.
VOID RestoreFanCurvePoints(CFanCurveChart *Chart);
// The screen balloon with the point's temperature and duty while the point
// is dragged (none near the right or bottom edge of the screen).
VOID ShowFanPointTooltip(CFanCurveLayout *Layout, CWidget *Point);

// The KIV page's small graph.
class CFanCurvePreview : public CControl, public CTimerObject {
 public:
  explicit CFanCurvePreview(CWidget *ParentWidget);
  ~CFanCurvePreview() override;

  VOID OnPaint(GfxCanvas *Canvas) override;
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  VOID SetControlState(INT32 NewState) override;
  CWidget *GetInnerWidget() override { return Widget; }
  VOID OnTimerTick() override;
  // Starts the preview's timer (ticks of 100 ms); each tick reports event
  // 23 to the item callback.
  VOID StartTimer(UINT32 Ticks);

  UINT16 *Samples = nullptr;  // SampleCount + 1 entries (pool)
  UINT32 SampleCount = 0;
  UINT8 PreviewRecord[16] = {};  // byte 0: 0 history, else curve; bytes 6-7: full scale
  UINT32 TimerHandle = 0;        // 0: none
  FanRecord Curves = {};
  INT32 PlotInsetX = 0, PlotInsetY = 0;
  UINT32 CurveColour = 0xFF1CECFE;
};
