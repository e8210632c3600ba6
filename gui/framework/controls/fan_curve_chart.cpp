/*
 * Draws fan curves and lets the Manual one be edited by dragging points, and draws a small preview
 * of a curve or of a sample history. Moving a point fires a deferred call into the layout, which
 * puts the points back in order, repaints the chart and updates the tooltip. The chart reads the
 * points' positions back for painting and saving. Those positions are graph pixels, and the curve
 * record holds the same pixels; degrees and percent appear only in the snapping and the tooltip.
 * Points must be added from left to right, because a point's index decides its role.
 */
#include "gui/framework/controls/fan_curve_chart.h"

#include "gfx/gfx_canvas.h"
#include "gfx/gfx_paint.h"
#include "gfx/gfx_path.h"
#include "gui/framework/animation.h"
#include "gui/framework/image_cache.h"
#include "gui/framework/label.h"
#include "gui/framework/property_ids.h"
#include "gui/framework/screen.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/format.h"
#include "support/pool.h"

namespace {

constexpr UINT32 PROP_FAN_CURVES = 361;
constexpr UINT32 PROP_FAN_KEPT_1 = 362;
constexpr UINT32 PROP_FAN_KEPT_2 = 363;
constexpr UINT32 PROP_FAN_PLOT_INSET_X = 364;
constexpr UINT32 PROP_FAN_PLOT_INSET_Y = 365;
constexpr UINT32 PROP_FAN_PREVIEW = 387;
constexpr UINT32 PROP_FAN_CURVE_COLOUR = 389;
constexpr UINT16 PREVIEW_BACKGROUND_IMAGE = 1838;
constexpr UINT32 PREVIEW_EVENT_TICK = 23;
constexpr UINT32 STORED_COLOUR = 0xFFCCCCCC;
constexpr UINT32 CURRENT_COLOUR = 0xFFFF0000;
constexpr UINT32 CURVE_COLOUR = 0xFF1CECFE;
constexpr UINT32 HISTORY_COLOUR = 0x77FFFFFF;
constexpr INT32 TOOLTIP_ROOM_X = 115, TOOLTIP_ROOM_Y = 57;
constexpr INT32 TOOLTIP_WIDTH = 140, TOOLTIP_HEIGHT = 25, TOOLTIP_BELOW = 32;
constexpr UINTN TOOLTIP_CHARS = 100;
// One bottom-left corner, one entry vertex, five points and one end at the right edge.
constexpr UINT32 POLYLINE_POINTS = 8;

// Watches one point's x or y and lets the layout keep the points in order
// once the move has been handled (the call runs from the main loop).
class CFanPointCall final : public CDeferredCall {
 public:
  // The call holds a reference to the layout, so the layout is still there when the call runs
  // late. The point is not held: Invoke looks its address up in the layout before anything uses
  // it.
  CFanPointCall(CFanCurveLayout *Owner, CWidget *Watched, BOOLEAN AlongY) : Layout(Owner), Point(Watched), Vertical(AlongY) {
    Layout->AddRef();
  }
  ~CFanPointCall() override { Layout->Release(); }
  VOID Invoke() override {
    if (Layout->IndexOf(Point) == Layout->PointCount) return;  // no longer one of the points
    if (Vertical)
      Layout->OnPointMovedY(Point);
    else
      Layout->OnPointMovedX(Point);
  }

 private:
  CFanCurveLayout *Layout;
  CWidget *Point;
  BOOLEAN Vertical;
};

CView *ViewOf(CWidget *W) {
  CElement *owner = W != nullptr ? W->GetOwner() : nullptr;
  return owner != nullptr ? owner->AsView() : nullptr;
}

// The result points into Record and is valid only as long as Record is. An unknown profile gives
// null, and the painters then draw no curve.
const FanCurve *ProfileCurve(const FanRecord &Record, INT32 Profile) {
  switch (Profile) {
    case FAN_PROFILE_STANDARD: return &Record.Standard;
    case FAN_PROFILE_SILENT: return &Record.Silent;
    case FAN_PROFILE_TURBO: return &Record.Turbo;
    case FAN_PROFILE_MANUAL: return &Record.Manual;
    case FAN_PROFILE_FULL_SPEED: return &Record.FullSpeed;
    default: return nullptr;
  }
}

// The eight vertices of a curve: the graph's bottom-left corner, a rise to
// the first point (or along the bottom to it with the fan stopped), the
// points, and on level to the graph's right edge. Xs and Ys are graph
// pixels of the points' anchors.
VOID CurveVertices(GfxPoint Out[POLYLINE_POINTS], const float Xs[5], const float Ys[5], float Ix, float Iy, float Bottom,
                   float Right, BOOLEAN Stopped, BOOLEAN FirstTwice) {
  UINT32 n = 0;
  Out[n++] = {Ix, Bottom};
  // With FirstTwice the first point is left out and the second stands in for it, which keeps the
  // count at eight. For Ix 40, Iy 20, Bottom 300 and a second point at (100, 80), the line starts
  // (40,300), (40,100), (140,100), (140,100). With the fan stopped the second vertex is (140,300)
  // instead, so the line runs along the bottom and then straight up.
  const UINT32 first = FirstTwice ? 1 : 0;
  Out[n++] = Stopped ? GfxPoint{Ix + Xs[first], Bottom} : GfxPoint{Ix, Iy + Ys[first]};
  if (FirstTwice) {
    Out[n++] = {Ix + Xs[1], Iy + Ys[1]};
    Out[n++] = {Ix + Xs[1], Iy + Ys[1]};
  } else {
    Out[n++] = {Ix + Xs[0], Iy + Ys[0]};
    Out[n++] = {Ix + Xs[1], Iy + Ys[1]};
  }
  for (UINT32 i = 2; i < 5; ++i) Out[n++] = {Ix + Xs[i], Iy + Ys[i]};
  Out[n] = {Right, Iy + Ys[4]};
}

VOID StrokePolyline(GfxCanvas *Canvas, const GfxPoint *Points, UINT32 Count, UINT32 Colour, float Width) {
  GfxPaint paint;
  paint.AntiAlias = TRUE;
  paint.Style = GfxStyleStroke;
  paint.StrokeWidth = Width;
  paint.Color = Colour;
  Canvas->PaintPolyline(Points, Count, paint);
}

// A curve of graph pixels as vertices.
VOID CurveAnchors(const FanCurve &Curve, float Xs[5], float Ys[5]) {
  for (UINT32 i = 0; i < 5; ++i) {
    // Going through INT32 brings back a negative pixel position that was stored as unsigned.
    Xs[i] = (float)(INT32)Curve.Temperature[i];
    Ys[i] = (float)(INT32)Curve.Duty[i];
  }
}

// Marks the nearest ancestor that has an owner for repainting.
VOID InvalidateOwner(CWidget *W) {
  // The walk starts with W itself. A widget without an owner, and without an owner further up,
  // marks nothing.
  for (CWidget *w = W; w != nullptr; w = w->GetParent()) {
    if (w->GetOwner() == nullptr) continue;
    CScreen *screen = FindScreen();
    if (screen != nullptr)
      InvalidateWidget(screen, w);
    else
      w->MarkForRender();
    return;
  }
}

VOID HideBalloon() {
  CScreen *screen = FindScreen();
  CWidget *balloon = screen != nullptr ? screen->Balloon : nullptr;
  if (balloon == nullptr) return;
  balloon->SetX(0);
  balloon->SetY(0);
  balloon->SetWidth(0);
  balloon->SetHeight(0);
  balloon->SetVisible(0);
  balloon->SendToBack();
  balloon->MarkForRender();
}

}  // namespace

// Adding 0.5 before the cast rounds values from 0 up to the nearest whole number; half the graph's
// width gives 50.
INT32 FanGraphTemperature(INT32 X) { return (INT32)((float)X * 100.0f / (float)FAN_GRAPH_WIDTH + 0.5f); }
INT32 FanGraphX(INT32 Temperature) { return (INT32)((float)Temperature * (float)FAN_GRAPH_WIDTH / 100.0f + 0.5f); }
// Y grows downwards, so 0 is 100 percent and the graph's full height is 0 percent. A smaller Y
// means a higher duty throughout the code below.
INT32 FanGraphPercent(INT32 Y) { return (INT32)(((float)FAN_GRAPH_HEIGHT - (float)Y) * 100.0f / (float)FAN_GRAPH_HEIGHT + 0.5f); }

// ---- the layout ----------------------------------------------------------------

VOID CFanCurveLayout::Release() {
  // The object may be gone after this call, so a caller must not use the layout again through the
  // reference it gave up.
  if (--RefCount == 0) delete this;
}

// A result equal to PointCount means not found; callers test for it before they index Points.
UINT32 CFanCurveLayout::IndexOf(CWidget *Point) const {
  for (UINT32 i = 0; i < PointCount; ++i)
    if (Points[i] == Point) return i;
  return PointCount;
}

// Makes the widget draggable on both axes and watches x and y with separate calls, since the two
// axes follow different ordering rules. The point starts hidden; SetFanCurveMode decides later
// which points show.
VOID CFanCurveLayout::AddFanPoint(CWidget *Parent, CWidget *Point) {
  if (Point == nullptr) return;
  Point->SetAcceptsPointer(1);
  Point->SetOutOfLayout(1);
  if (CView *view = ViewOf(Point)) {
    view->DragMove = 1;
    view->Drag.AxisMode = DRAG_AXIS_BOTH;
  }
  Plot = Parent;
  const UINT64 masks[2] = {WIDGET_EVENT_X, WIDGET_EVENT_Y};
  for (UINT32 axis = 0; axis < 2; ++axis) {
    CFanPointCall *call = new CFanPointCall(this, Point, axis == 1 ? TRUE : FALSE);
    if (call == nullptr) {
      TraceFailure("fan curve point observer", EFI_OUT_OF_RESOURCES);
      continue;
    }
    Point->AddObserver(call, masks[axis]);
    call->Release();  // the point holds it
  }
  // With the list full the point is not recorded, and its calls then end at the index check in
  // Invoke.
  if (PointCount < FAN_LAYOUT_ROOM) Points[PointCount++] = Point;
  Point->SetVisible(0);
}

VOID CFanCurveLayout::RemoveFanPoint(CWidget *Point) {
  if (Point == nullptr) return;
  Point->SetAcceptsPointer(0);
  Point->SetOutOfLayout(0);
  if (CView *view = ViewOf(Point)) view->DragMove = 0;
  // The layout keeps no pointer to a widget that has left it.
  const UINT32 at = IndexOf(Point);
  if (at == PointCount) return;
  // Closing the gap keeps the left-to-right order. With fewer than FAN_CHART_POINTS left, the
  // chart paints no curves and x moves are no longer corrected. Calls still watching the removed
  // point find no index and do nothing.
  for (UINT32 i = at; i + 1 < PointCount; ++i) Points[i] = Points[i + 1];
  Points[--PointCount] = nullptr;
}

VOID CFanCurveLayout::Repaint(CWidget *Point) {
  // The plot is the starting point because the curve lines are painted by the control above it,
  // not by the moved point.
  InvalidateOwner(Plot);
  ShowFanPointTooltip(this, Point);
}

// Keeps the inner points from passing their neighbours in x. Comparisons are made in whole
// degrees, using the right edge of the left-hand point, and a point that comes too close is put 5
// degrees away from the neighbour. The snap comes before Repaint, so the tooltip shows the
// corrected temperature.
VOID CFanCurveLayout::OnPointMovedX(CWidget *Point) {
  const UINT32 i = IndexOf(Point);
  if (!DragEnabled || i == PointCount || !Point->IsVisible() || PointCount < FAN_CHART_POINTS) return;
  auto T = [](INT32 X) { return FanGraphTemperature(X); };
  auto x = [&](UINT32 j) { return Points[j]->GetX(); };
  auto w = [&](UINT32 j) { return Points[j]->GetWidth(); };
  INT32 target = -1;  // the temperature the point snaps to; -1 none
  BOOLEAN snap = FALSE;
  switch (i) {
    case 1:
      if (x(1) < x(0)) {
        // Against the first point there is no gap: point 1 may stand at the same temperature but
        // not left of it.
        target = T(x(0));
        snap = TRUE;
      } else if (T(x(1) + w(1)) + 1 > T(x(2))) {
        // With point 2 at 60 degrees, point 1 is still free while its right edge is at 59. At 60
        // the test 60 + 1 > 60 holds and point 1 goes back to 55.
        target = T(x(2)) - 5;
        snap = TRUE;
      }
      break;
    case 2:
      if (T(x(2)) < T(x(1) + w(1)) + 1) {
        // The mirror case: with point 1 at 40 degrees, point 2 is put at 45.
        target = T(x(1)) + 5;
        snap = TRUE;
      } else if (T(x(2) + w(2)) + 1 > T(x(3))) {
        target = T(x(3)) - 5;
        snap = TRUE;
      }
      break;
    case 3:
      if (T(x(3)) < T(x(2) + w(2)) + 1) {
        target = T(x(2)) + 5;
        snap = TRUE;
      } else if (x(3) > x(4)) {
        // Point 3 may share the last point's temperature, just as point 1 may share the first
        // one's.
        target = T(x(4));
        snap = TRUE;
      }
      break;
    default: return;  // the end points never move by dragging
  }
  // A right-hand neighbour below 5 degrees would give a negative target; the point then stays
  // where it was dropped.
  if (snap && target >= 0) Point->SetX(FanGraphX(target));
  Repaint(Point);
}

// Keeps the duty from falling as the temperature rises, which in pixels means that Y must not grow
// from left to right. Hidden end points act as fixed bounds for the moved point, while visible
// neighbours give way and are pushed along with it.
VOID CFanCurveLayout::OnPointMovedY(CWidget *Point) {
  const UINT32 i = IndexOf(Point);
  if (!DragEnabled || i == PointCount || Plot == nullptr) return;
  // Inside the graph (the points' positions are the graph's own pixels).
  const INT32 bottom = Plot->GetHeight() - Point->GetHeight();
  if (Point->GetY() > bottom)
    Point->SetY(bottom);
  else if (Point->GetY() < 0)
    Point->SetY(0);
  if (i > 0) {
    CWidget *first = Points[0];
    // The hidden first point is the lowest duty allowed, so a point dragged below it is lifted to
    // its level.
    if (!first->IsVisible() && first->GetY() < Point->GetY()) Point->SetY(first->GetY());
    // With points 1 to 3 at Y 200, 150 and 100, dragging point 3 down to 180 pulls point 2 to 180
    // and stops at point 1, since 200 is already lower on the screen. The loop can stop there
    // because the points further left were in order before.
    for (INT32 j = (INT32)i - 1; j >= 0 && Points[j]->IsVisible(); --j) {
      if (Points[j]->GetY() >= Point->GetY()) break;
      Points[j]->SetY(Point->GetY());
    }
  }
  if (i + 1 < PointCount) {
    CWidget *last = Points[PointCount - 1];
    // The hidden last point is the highest duty allowed, in the same way.
    if (!last->IsVisible() && last->GetY() > Point->GetY()) Point->SetY(last->GetY());
    for (UINT32 j = i + 1; j < PointCount && Points[j]->IsVisible(); ++j) {
      if (Points[j]->GetY() <= Point->GetY()) break;
      Points[j]->SetY(Point->GetY());
    }
  }
  Repaint(Point);
}

VOID ShowFanPointTooltip(CFanCurveLayout *Layout, CWidget *Point) {
  CView *view = ViewOf(Point);
  CScreen *screen = FindScreen();
  if (Layout == nullptr || view == nullptr || screen == nullptr || screen->Balloon == nullptr || screen->Root == nullptr) return;
  CDragTracker style;
  // Only a point under an active drag gets a tooltip; a position set by code, as when a curve is
  // restored, shows none.
  if (!view->SnapshotStyle(&style)->Registered) return;
  const INT32 px = screen->Cursor != nullptr ? screen->Cursor->GetX() : 0;
  const INT32 py = screen->Cursor != nullptr ? screen->Cursor->GetY() : 0;
  // Too close to the right or bottom edge the balloon is left as it is. On a root 800 wide a
  // cursor at 700 gives 815 and ends here.
  if (px + TOOLTIP_ROOM_X >= screen->Root->GetWidth() || py + TOOLTIP_ROOM_Y >= screen->Root->GetHeight()) return;
  CWidget *balloon = screen->Balloon;
  balloon->SetX(px);
  balloon->SetY(py + TOOLTIP_BELOW);
  balloon->SetWidth(TOOLTIP_WIDTH);
  balloon->SetHeight(TOOLTIP_HEIGHT);
  balloon->SetVisible(1);
  balloon->BringToFront();
  auto *text = static_cast<CHAR16 *>(AllocZeroPool(TOOLTIP_CHARS * sizeof(CHAR16)));
  if (text == nullptr) return;
  (VOID)FormatText(text, TOOLTIP_CHARS, u"Temperature: %d\u00B0C\nFan Power Duty: %d%%", FanGraphTemperature(Point->GetX()),
                   FanGraphPercent(Point->GetY()));  // the buffer holds the longest text
  CElement *owner = balloon->GetOwner();
  if (owner != nullptr) static_cast<CBalloon *>(owner)->SetBalloonText(text);
  FreeAndClear(&text);
}

// ---- the chart -------------------------------------------------------------------

CFanCurveChart::CFanCurveChart(CWidget *ParentWidget) : CControl(ParentWidget) {
  // The content covers the control; the plot sits at the plot insets.
  InsetX = InsetY = 0;
  if (Content != nullptr) {
    Content->SetX(0);
    Content->SetY(0);
  }
  // Without content, Plot and PointLayout stay null, which the methods below check before use.
  if (Content == nullptr) return;
  Plot = new CWidget(Content);
  PointLayout = new CFanCurveLayout();
  if (Plot == nullptr || PointLayout == nullptr) {
    TraceFailure("fan curve chart", EFI_OUT_OF_RESOURCES);
    return;
  }
  Plot->SetLayout(PointLayout);
  PlacePlot();
}

CFanCurveChart::~CFanCurveChart() {
  // Gives up the chart's own reference only. Observer calls still attached to points hold theirs,
  // so the layout can outlive the chart.
  if (PointLayout != nullptr) PointLayout->Release();
}

VOID CFanCurveChart::PlacePlot() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetWidth(Widget->GetWidth());
  Content->SetHeight(Widget->GetHeight());
  if (Plot == nullptr) return;
  // A point's position is its top-left corner: the plot reaches half a
  // point beyond the graph on every side, so that a point's centre stands
  // on its position in the graph and every point of the graph is in reach.
  Plot->SetX(PlotInsetX - FAN_POINT_SIZE / 2);
  Plot->SetY(PlotInsetY - FAN_POINT_SIZE / 2);
  // A widget 500 wide with an inset of 40 gives 420 plus one point size. A point of that size
  // therefore has a position range of exactly 0 to 420, the graph's own width.
  Plot->SetWidth(Widget->GetWidth() - 2 * PlotInsetX + FAN_POINT_SIZE);
  Plot->SetHeight(Widget->GetHeight() - 2 * PlotInsetY + FAN_POINT_SIZE);
}

VOID CFanCurveChart::OnWidthChanged() { PlacePlot(); }
VOID CFanCurveChart::OnHeightChanged() { PlacePlot(); }

VOID CFanCurveChart::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  for (LayoutPropertyNode *node = List; node != nullptr && node->Id != 0; node = node->Next) {
    switch (node->Id) {
      case PROP_FAN_CURVES: {
        if (node->Length < sizeof(UINT64) || node->Value == nullptr) break;
        // The property carries the address of a record, not the record itself. The contents are
        // copied, so the source has to be readable only during this call.
        const auto *record = reinterpret_cast<const FanRecord *>(ReadU64(node->Value));
        if (record == nullptr) break;
        CopyBytes(&Curves, record, sizeof Curves);
        FanStop = Curves.FanStopEnabled != 0 ? 1 : 0;
        ControlSet = (INT32)Curves.ControlSet;
        FanId = (INT32)Curves.FanId;
        break;
      }
      case PROP_FAN_KEPT_1: Kept362 = (INT32)PropertyNumber(node); break;
      case PROP_FAN_KEPT_2: Kept363 = (INT32)PropertyNumber(node); break;
      case PROP_FAN_PLOT_INSET_X: PlotInsetX = (INT32)PropertyNumber(node); break;
      case PROP_FAN_PLOT_INSET_Y: PlotInsetY = (INT32)PropertyNumber(node); break;
      case PROP_LAYOUT_PARAM_3:
      case PROP_LAYOUT_PARAM_4:
      case PROP_LAYOUT_PARAM_5:
      case PROP_LAYOUT_PARAM_6:
        // The four ids must be consecutive, since their distance from the first one is the index
        // into Margins.
        if (PointLayout != nullptr) PointLayout->Margins[node->Id - PROP_LAYOUT_PARAM_3] = (INT32)PropertyNumber(node);
        break;
      default: break;
    }
  }
  // Placed once after the whole list, when both insets have their new values.
  PlacePlot();
}

VOID CFanCurveChart::OnPointerRelease(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  InvalidateOwner(Widget);
  HideBalloon();
  // Set before the item is called, so that its handler already sees the chart as edited. A release
  // counts as an edit even if no point has moved.
  Edited = 1;
  (VOID)CallItem(FAN_CHART_EVENT_RELEASED, nullptr);  // a chart without an item only repaints
}

VOID CFanCurveChart::OnPaint(GfxCanvas *Canvas) {
  PaintControlBackground(Canvas);
  // The curves wait for a full set of points, in the fixed profiles too.
  if (Canvas == nullptr || Widget == nullptr || PointLayout == nullptr || PointLayout->PointCount < FAN_CHART_POINTS) return;
  const float ix = (float)PlotInsetX, iy = (float)PlotInsetY;
  const float bottom = (float)((Content != nullptr ? Content->GetHeight() : Widget->GetHeight()) - PlotInsetY);
  const float right = (float)(Widget->GetWidth() - PlotInsetX);
  GfxPoint line[POLYLINE_POINTS];
  float xs[5], ys[5];
  // Manual mode draws two lines: the stored curve first, then the points' present positions over
  // it, so an unsaved change shows as a gap between them. Both skip the hidden first point.
  if (Mode == FAN_PROFILE_MANUAL) {
    CurveAnchors(Curves.Manual, xs, ys);
    CurveVertices(line, xs, ys, ix, iy, bottom, right, FanStop != 0, TRUE);
    StrokePolyline(Canvas, line, POLYLINE_POINTS, STORED_COLOUR, 2.0f);
    INT32 now[2 * FAN_CHART_POINTS];
    GetFanCurvePoints(this, now);
    for (UINT32 i = 0; i < 5; ++i) {
      // No half-point correction is needed: the plot's offset already makes a point's corner
      // position equal to its centre's place in the graph.
      xs[i] = (float)now[i];
      ys[i] = (float)now[5 + i];
    }
    CurveVertices(line, xs, ys, ix, iy, bottom, right, FanStop != 0, TRUE);
    StrokePolyline(Canvas, line, POLYLINE_POINTS, CURRENT_COLOUR, 2.0f);
    return;
  }
  const FanCurve *curve = ProfileCurve(Curves, Mode);
  if (curve == nullptr) return;
  CurveAnchors(*curve, xs, ys);
  CurveVertices(line, xs, ys, ix, iy, bottom, right, FALSE, FALSE);
  StrokePolyline(Canvas, line, POLYLINE_POINTS, CURVE_COLOUR, 2.0f);
}

// Hides all points, then shows just the inner ones for Manual. The first and last stay hidden and
// serve as bounds in OnPointMovedY. In the other modes DragEnabled is 0 and moves are not
// corrected.
VOID SetFanCurveMode(CFanCurveChart *Chart, INT32 Mode) {
  if (Chart == nullptr) return;
  Chart->Mode = Mode;
  CFanCurveLayout *layout = Chart->PointLayout;
  if (layout == nullptr) return;
  for (UINT32 i = 0; i < layout->PointCount; ++i) layout->Points[i]->SetVisible(0);
  if (Mode == FAN_PROFILE_MANUAL)
    for (UINT32 i = 1; i + 1 < layout->PointCount; ++i) layout->Points[i]->SetVisible(1);
  layout->DragEnabled = Mode == FAN_PROFILE_MANUAL ? 1 : 0;
}

VOID GetFanCurvePoints(CFanCurveChart *Chart, INT32 Out[2 * FAN_CHART_POINTS]) {
  // Cleared first, so missing points read as 0. The x values fill the first half and the y values
  // the second.
  for (UINT32 i = 0; i < 2 * FAN_CHART_POINTS; ++i) Out[i] = 0;
  CFanCurveLayout *layout = Chart != nullptr ? Chart->PointLayout : nullptr;
  if (layout == nullptr) return;
  for (UINT32 i = 0; i < FAN_CHART_POINTS && i < layout->PointCount; ++i) {
    Out[i] = layout->Points[i]->GetX();
    Out[FAN_CHART_POINTS + i] = layout->Points[i]->GetY();
  }
}

VOID SaveFanCurvePoints(CFanCurveChart *Chart) {
  if (Chart == nullptr) return;
  INT32 now[2 * FAN_CHART_POINTS];
  GetFanCurvePoints(Chart, now);
  // Limits the copy to points that exist; the zeros GetFanCurvePoints gives for missing ones would
  // otherwise overwrite stored values.
  const UINT32 count = Chart->PointLayout != nullptr ? Chart->PointLayout->PointCount : 0;
  for (UINT32 i = 0; i < FAN_CHART_POINTS && i < count; ++i) {
    // Temperature and Duty receive graph pixels here, not degrees and percent. FanGraphTemperature
    // and FanGraphPercent do that conversion.
    Chart->Curves.Manual.Temperature[i] = (UINT32)now[i];
    Chart->Curves.Manual.Duty[i] = (UINT32)now[FAN_CHART_POINTS + i];
  }
  Chart->Curves.FanStopEnabled = Chart->FanStop;
  Chart->Curves.ControlSet = (UINT32)Chart->ControlSet;
  if (Chart->Mode == FAN_PROFILE_MANUAL) Chart->Edited = 0;
}

// Puts the points back to the stored Manual curve. The save that follows also writes the chart's
// present FanStop and ControlSet into the record, so those two are not rolled back.
VOID RestoreFanCurvePoints(CFanCurveChart *Chart) {
  if (Chart == nullptr || Chart->Mode != FAN_PROFILE_MANUAL || Chart->PointLayout == nullptr) return;
  CFanCurveLayout *layout = Chart->PointLayout;
  for (UINT32 i = 0; i < FAN_CHART_POINTS && i < layout->PointCount; ++i) {
    layout->Points[i]->SetX((INT32)Chart->Curves.Manual.Temperature[i]);
    layout->Points[i]->SetY((INT32)Chart->Curves.Manual.Duty[i]);
  }
  SaveFanCurvePoints(Chart);
  Chart->Edited = 0;
}

// ---- the preview -------------------------------------------------------------------

CFanCurvePreview::CFanCurvePreview(CWidget *ParentWidget) : CControl(ParentWidget) {}

CFanCurvePreview::~CFanCurvePreview() {
  // The timer refers to this object and has to go before the object does.
  if (TimerHandle != 0) GetTimerManager()->ReleaseTimer(TimerHandle);
  TimerHandle = 0;
  FreeAndClear(&Samples);
}

// Replaces a running timer, so a preview has at most one. A failed request is kept as 0, the value
// that means no timer here and in the destructor.
VOID CFanCurvePreview::StartTimer(UINT32 Ticks) {
  if (TimerHandle != 0) GetTimerManager()->ReleaseTimer(TimerHandle);
  const UINT32 handle = GetTimerManager()->AddTimer(this, Ticks);
  TimerHandle = handle != TIMER_NONE ? handle : 0;
}

VOID CFanCurvePreview::OnTimerTick() { (VOID)CallItem(PREVIEW_EVENT_TICK, nullptr); }  // an unbound preview has nobody to tell

VOID CFanCurvePreview::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  for (LayoutPropertyNode *node = List; node != nullptr && node->Id != 0; node = node->Next) {
    switch (node->Id) {
      case PROP_WIDTH: {
        const UINT32 count = PropertyNumber(node);
        // One sample per pixel of width, all starting at 0. The extra element keeps the request
        // above zero bytes for a width of 0. The old buffer is freed only after the new one
        // exists, so a failed allocation leaves the old samples and their count matching.
        auto *samples = static_cast<UINT16 *>(AllocZeroPool(((UINTN)count + 1) * sizeof(UINT16)));
        if (samples == nullptr) {
          TraceFailure("fan curve preview samples", EFI_OUT_OF_RESOURCES);
          break;
        }
        FreeAndClear(&Samples);
        Samples = samples;
        SampleCount = count;
        break;
      }
      case PROP_FAN_CURVES: {
        if (node->Length < sizeof(UINT64) || node->Value == nullptr) break;
        const auto *record = reinterpret_cast<const FanRecord *>(ReadU64(node->Value));
        if (record != nullptr) CopyBytes(&Curves, record, sizeof Curves);
        break;
      }
      case PROP_FAN_PLOT_INSET_X: PlotInsetX = (INT32)PropertyNumber(node); break;
      case PROP_FAN_PLOT_INSET_Y: PlotInsetY = (INT32)PropertyNumber(node); break;
      case PROP_FAN_PREVIEW: {
        if (node->Length < sizeof(UINT64) || node->Value == nullptr) break;
        const auto *record = reinterpret_cast<const UINT8 *>(ReadU64(node->Value));
        if (record != nullptr) CopyBytes(PreviewRecord, record, sizeof PreviewRecord);
        break;
      }
      case PROP_FAN_CURVE_COLOUR: CurveColour = PropertyNumber(node); break;
      default: break;
    }
  }
}

VOID CFanCurvePreview::SetControlState(INT32 NewState) {
  CControl::SetControlState(NewState);
  if (Widget != nullptr) Widget->SetVisible(NewState != CONTROL_HIDDEN ? 1 : 0);
}

VOID CFanCurvePreview::OnPaint(GfxCanvas *Canvas) {
  PaintControlBackground(Canvas);
  if (Canvas == nullptr || Widget == nullptr) return;
  const INT32 h = Widget->GetHeight();
  // The first byte of the preview record chooses the picture: non-zero draws the curve of the
  // record's profile, 0 draws the sample history.
  if (PreviewRecord[0] != 0) {
    FanRecord record;
    // The change below is made on a copy, so the stored curve keeps its own first duty.
    CopyBytes(&record, &Curves, sizeof record);
    // A Manual curve starts level with its first raised point.
    record.Manual.Duty[0] = record.Manual.Duty[1];
    const FanCurve *curve = ProfileCurve(record, (INT32)record.Profile);
    if (curve == nullptr) return;
    float xs[5], ys[5];
    CurveAnchors(*curve, xs, ys);
    GfxPoint line[POLYLINE_POINTS];
    CurveVertices(line, xs, ys, (float)PlotInsetX, (float)PlotInsetY, (float)(h - PlotInsetY), (float)(Widget->GetWidth() - PlotInsetX),
                  FALSE, FALSE);
    StrokePolyline(Canvas, line, POLYLINE_POINTS, CurveColour, 0.0f);
    return;
  }
  // The history: the area under the samples shows the background picture.
  const UINT32 n = Samples != nullptr ? SampleCount : 0;
  const UINT32 full = ReadU16(PreviewRecord + 6);
  auto sampleY = [&](UINT32 i) -> float {
    // A full scale of 0 would divide by zero: every sample then stands at
    // the bottom.
    if (full == 0) return (float)h;
    // For height 100, full scale 200 and a sample of 50 this is 100 - 25 = 75. A sample above the
    // full scale gets a negative y and lies above the widget.
    return (float)(h - (INT32)((INT64)h * Samples[i] / (INT64)full));
  };
  GfxPath area;
  area.MoveTo(0.0f, (float)h);
  for (UINT32 i = 0; i < n; ++i) area.LineTo((float)i, sampleY(i));
  // Drops from the last sample to the bottom edge to close the area. Without samples all vertices
  // fall on the bottom-left corner and the area is empty.
  area.LineTo(n != 0 ? (float)(n - 1) : 0.0f, (float)h);
  area.LineTo(0.0f, (float)h);
  area.Close();
  (VOID)Canvas->Save();  // the depth is restored below
  Canvas->IntersectClipPath(area, TRUE);
  GfxBitmap *picture = GetImageCache()->GetImageById(&FRONT_END_IMAGE_PACKAGE, 1, PREVIEW_BACKGROUND_IMAGE);
  if (picture != nullptr) {
    GfxPaint paint;
    Canvas->PaintBitmapRect(picture, nullptr, GfxRect{0.0f, 0.0f, (float)Widget->GetWidth(), (float)h}, paint);
  }
  // Lifts the clip before the line is drawn; otherwise the half of its stroke outside the area
  // would be cut off.
  Canvas->Restore();
  if (n == 0) return;
  // The point count follows the configured width, so the line is allocated rather than kept in a
  // fixed array. If this fails, the picture is already painted and only the line is missing.
  auto *line = static_cast<GfxPoint *>(AllocZeroPool(n * sizeof(GfxPoint)));
  if (line == nullptr) {
    TraceFailure("fan curve preview line", EFI_OUT_OF_RESOURCES);
    return;
  }
  for (UINT32 i = 0; i < n; ++i) line[i] = {(float)i, sampleY(i)};
  StrokePolyline(Canvas, line, n, HISTORY_COLOUR, 0.0f);
  FreeAndClear(&line);
}
