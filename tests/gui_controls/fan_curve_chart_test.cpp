// The fan curve chart and preview: points dragged with the pointer keep their
// order, 5 degrees apart and inside the graph, the duty never falls from left
// to right; only Manual mode shows and moves points; a release reports to the
// item callback; the preview paints a history without dividing by zero.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/gfx_record.h"
#include "gui/framework/controls/button.h"
#include "gui/framework/controls/control_types.h"
#include "gui/framework/controls/fan_curve_chart.h"
#include "gui/framework/property_ids.h"
#include "tests/gui_controls/control_fixture.h"

namespace {

// Away from the screen's origin, screen and graph coordinates differ, which is why Drag starts
// from GetScreenX and GetScreenY and not from the point's own X and Y.
constexpr INT32 kChartX = 100, kChartY = 50;
constexpr INT32 kInset = 10;

// The Manual curve in graph pixels: 0/35/50/70/75 degrees at 20/40/60/100/100
// percent, as the page places the points.
constexpr INT32 kX[5] = {0, 173, 247, 346, 371};
// Y grows downwards, so a higher duty is a smaller number: 100 percent is 0 and 20 percent is 197.
constexpr INT32 kY[5] = {197, 148, 99, 0, 0};

// Fixture with a chart in Manual mode and five button points at the stored curve's positions.
// Tests move points through the simulated pointer or by setting X and Y, then let the deferred
// calls run before they read positions back.
class FanCurveChartTest : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ctltest::ItemLog().clear();
    ScreenScaleFactors[0] = ScreenScaleFactors[1] = 1.0f;
    CWidget *desktop = Scene();
    const CONTROL_CLASS *type = FindControlType(LAYOUT_FAN_CURVE_CHART);
    ASSERT_NE(type, nullptr);
    chart_ = static_cast<CFanCurveChart *>(type->Construct(desktop));
    chart_->Release();
    Place(chart_, kChartX, kChartY, 515, 266);
    record_ = {};
    record_.FanId = 15;
    record_.FanStopAvailable = 1;
    for (int i = 0; i < 5; ++i) {
      record_.Manual.Temperature[i] = (UINT32)kX[i];
      record_.Manual.Duty[i] = (UINT32)kY[i];
    }
    // Property 361 carries the address of the record, not its content, as eight raw bytes. The
    // record and the byte buffer are members, so both outlive SetUp.
    const UINT64 address = (UINT64)(UINTN)&record_;
    pointer_bytes_.assign(reinterpret_cast<const UINT8 *>(&address), reinterpret_cast<const UINT8 *>(&address) + 8);
    LayoutPropertyNode curves = {361, PROPERTY_TYPE_DWORD, 8, pointer_bytes_.data(), nullptr};
    ctltest::Props props;
    props.Set(364, kInset).Set(365, kInset);
    LayoutPropertyNode *rest = props.Head();
    // Puts the record's node in front of the two insets, so one ApplyProperties call delivers the
    // whole list. The nodes are locals and serve for that call.
    curves.Next = rest;
    chart_->ApplyProperties(&curves);
    chart_->SetActionCookie(0x55);
    chart_->SetItemCallback(ctltest::RecordItem);
    // The points are made in curve order, so index i in points_ matches index i in kX, kY and the
    // record.
    for (int i = 0; i < 5; ++i) {
      CButtonControl *point = new CButtonControl(chart_->GetInnerWidget());
      point->Release();
      point->GetWidget()->SetWidth(FAN_POINT_SIZE);
      point->GetWidget()->SetHeight(FAN_POINT_SIZE);
      point->GetWidget()->SetX(kX[i]);
      point->GetWidget()->SetY(kY[i]);
      point->SetControlInteractive(TRUE);
      points_.push_back(point->GetWidget());
    }
    // The mode is set after the points exist, and Settle then runs what has been deferred, so a
    // test starts from the arranged state.
    SetFanCurveMode(chart_, FAN_PROFILE_MANUAL);
    Settle();
  }
  // The global focus pointer is cleared before the base class takes the scene down, so that it
  // cannot keep naming a widget of this test in the next one.
  void TearDown() override {
    LastFocusedWidget = nullptr;
    ctltest::ControlTest::TearDown();
  }
  void Settle() { RunDeferredCalls(GetDeferredCallList()); }
  // Input is polled first and the deferred calls run second, so work queued by a pointer event is
  // done before the next step.
  void Pointer() {
    PollPointerUntilIdle();
    Settle();
  }
  // Presses point I at its centre, moves the pointer by (Dx, Dy) in steps
  // and releases it.
  void Drag(UINT32 i, INT32 dx, INT32 dy) {
    // The start is read once, before the press. Later targets are offsets from it, so a point that
    // is held back by its neighbour does not shift the pointer's path.
    INT32 x = points_[i]->GetScreenX() + FAN_POINT_SIZE / 2, y = points_[i]->GetScreenY() + FAN_POINT_SIZE / 2;
    pointer_.MoveTo(x, y);
    Pointer();
    pointer_.SetButton(host::BoardPointer::kLeft, true);
    Pointer();
    // Four moves, the last exactly at the full distance: a dx of 30 passes through 7, 15, 22 and
    // 30. Integer division cuts the steps in between.
    for (int step = 1; step <= 4; ++step) {
      pointer_.MoveTo(x + dx * step / 4, y + dy * step / 4);
      Pointer();
    }
    pointer_.SetButton(host::BoardPointer::kLeft, false);
    Pointer();
  }
  // Temperature is compared instead of the pixel, so the expected values can be written in whole
  // degrees.
  INT32 T(UINT32 i) { return FanGraphTemperature(points_[i]->GetX()); }
  INT32 Y(UINT32 i) { return points_[i]->GetY(); }

  CFanCurveChart *chart_ = nullptr;
  FanRecord record_;
  std::vector<UINT8> pointer_bytes_;
  std::vector<CWidget *> points_;
};

TEST_F(FanCurveChartTest, ManualModeShowsTheMiddlePointsOnly) {
  EXPECT_EQ(chart_->FanId, 15);
  EXPECT_EQ(chart_->PointLayout->PointCount, 5);
  // The two end points stay hidden but still bound the others, as the drag cases show.
  const bool shown[5] = {false, true, true, true, false};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(points_[i]->IsVisible() != 0, shown[i]) << i;
  // Any other mode: no point, and a drag moves nothing.
  SetFanCurveMode(chart_, FAN_PROFILE_STANDARD);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(points_[i]->IsVisible()) << i;
  // 346 + 40 = 386 lies beyond both point 3 at 346 and point 4 at 371, a place that Manual mode
  // would not leave point 2 in.
  points_[2]->SetX(kX[3] + 40);
  Settle();
  EXPECT_EQ(points_[2]->GetX(), kX[3] + 40) << "no order is kept while dragging is off";
}

TEST_F(FanCurveChartTest, DraggedPointsKeepTheirOrderAndStayInTheGraph) {
  struct Case {
    const char *name;
    UINT32 point;
    INT32 dx, dy;
    INT32 t[3];  // temperatures of points 1-3 after the drag
    INT32 y[3];  // their heights
  } cases[] = {
      {"point 2 past point 3 stops 5 degrees short of it", 2, 150, 0, {35, 65, 70}, {148, 99, 0}},
      {"point 2 past point 1 stops 5 degrees past it", 2, -150, 0, {35, 40, 70}, {148, 99, 0}},
      {"point 1 past point 0 meets its temperature", 1, -300, 0, {0, 50, 70}, {148, 99, 0}},
      {"point 3 past point 4 meets its temperature", 3, 200, 0, {35, 50, 75}, {148, 99, 0}},
      {"point 2 raised above point 3 raises nothing higher", 2, 0, -200, {35, 50, 70}, {148, 0, 0}},
      {"point 2 above the graph stops at its top", 2, 0, -400, {35, 50, 70}, {148, 0, 0}},
      {"point 1 raised above point 2 raises point 2", 1, 0, -100, {35, 50, 70}, {48, 48, 0}},
      {"point 2 lowered below point 1 lowers point 1", 2, 0, 80, {35, 50, 70}, {179, 179, 0}},
      {"point 2 lowered below the hidden point 0 stops at it", 2, 0, 300, {35, 50, 70}, {197, 197, 0}},
  };
  // Neighbours act differently by axis. Sideways the dragged point is stopped: 247 - 150 = 97 lies
  // left of point 1, so point 2 ends at 35 + 5 = 40 degrees. Vertically the neighbour between the
  // end points is taken along: 99 + 80 = 179 pulls point 1 down from 148 to 179. Against the
  // hidden points the 5 degree gap does not apply; point 1 may reach 0 and point 3 may reach 75.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one chart, so each starts by putting the curve back; otherwise the result of
    // the last drag would be the next one's start.
    for (int i = 0; i < 5; ++i) {
      points_[i]->SetX(kX[i]);
      points_[i]->SetY(kY[i]);
    }
    Settle();
    Drag(c.point, c.dx, c.dy);
    for (UINT32 i = 1; i <= 3; ++i) {
      EXPECT_EQ(T(i), c.t[i - 1]) << "temperature of point " << i;
      EXPECT_EQ(Y(i), c.y[i - 1]) << "height of point " << i;
    }
    // These loops include the hidden end points, which the expected values above leave out. Equal
    // neighbours are allowed in both directions.
    for (UINT32 i = 1; i < 5; ++i) {
      EXPECT_LE(T(i - 1), T(i)) << "temperatures in order at point " << i;
      EXPECT_GE(Y(i - 1), Y(i)) << "the duty never falls at point " << i;
    }
    for (UINT32 i = 0; i < 5; ++i) {
      EXPECT_GE(Y(i), 0);
      EXPECT_LE(Y(i), FAN_GRAPH_HEIGHT) << "duty 0 at the lowest";
    }
  }
}

TEST_F(FanCurveChartTest, AReleaseReportsAndStoredPointsComeBack) {
  Drag(2, 30, -30);
  EXPECT_EQ(chart_->Edited, 1);
  ASSERT_FALSE(ctltest::ItemLog().empty());
  EXPECT_EQ(ctltest::ItemLog().back(), "9");
  // Entries 0 to 4 are the x positions and 5 to 9 the y positions of the same points.
  INT32 now[10];
  GetFanCurvePoints(chart_, now);
  // Proves that the drag moved the point; without it the restore below could pass with nothing to
  // undo.
  EXPECT_NE(now[2], kX[2]);
  RestoreFanCurvePoints(chart_);
  GetFanCurvePoints(chart_, now);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(now[i], kX[i]);
    EXPECT_EQ(now[5 + i], kY[i]);
  }
  EXPECT_EQ(chart_->Edited, 0);
  // Saved points become the stored curve.
  Drag(1, 0, -20);
  SaveFanCurvePoints(chart_);
  // 148 - 20 = 128 is still below point 2 at 99 on the screen, so the order rule changes nothing
  // and the dragged height is stored as it is, in graph pixels and not in percent.
  EXPECT_EQ((INT32)chart_->Curves.Manual.Duty[1], kY[1] - 20);
  EXPECT_EQ(chart_->Edited, 0);
}

TEST_F(FanCurveChartTest, ManualModePaintsTheStoredAndTheCurrentCurve) {
  GfxRecordingCanvas canvas;
  chart_->OnPaint(&canvas);
  std::vector<GfxColor> lines;
  for (UINT32 i = 0; i < canvas.Count(); ++i)
    if (canvas.At(i).Kind == GfxRecordPolyline) lines.push_back(canvas.At(i).Color);
  // The comparison is ordered: the grey line must be recorded before the red one, which therefore
  // lies on top where they cross.
  EXPECT_EQ(lines, (std::vector<GfxColor>{0xFFCCCCCCu, 0xFFFF0000u}));
}

TEST_F(FanCurveChartTest, APreviewHistoryWithoutSamplesOrScaleDrawsNoCurve) {
  CFanCurvePreview *preview = new CFanCurvePreview(GetDesktop()->GetWidget());
  preview->Release();
  Place(preview, 0, 0, 120, 60);
  // Only a count of 0 drops the curve. With samples but a full scale of 0 one polyline is still
  // expected, so the zero scale has to be handled without giving up the drawing.
  struct Case {
    UINT32 count;
    UINT16 full;
    UINT32 polylines;
  } cases[] = {{0, 100, 0}, {4, 0, 1}, {4, 100, 1}};
  for (const Case &c : cases) {
    ctltest::Props props;
    // For the preview this property gives the number of samples. It is applied before the loop
    // below writes to Samples, which must have room for that many.
    props.Set(PROP_WIDTH, c.count);
    preview->ApplyProperties(props.Head());
    // Bytes 6 and 7 of the record hold the full scale, low byte first.
    preview->PreviewRecord[6] = (UINT8)c.full;
    preview->PreviewRecord[7] = (UINT8)(c.full >> 8);
    for (UINT32 i = 0; i < c.count; ++i) preview->Samples[i] = (UINT16)(i * 30);
    GfxRecordingCanvas canvas;
    preview->OnPaint(&canvas);
    UINT32 polylines = 0, clips = 0;
    for (UINT32 i = 0; i < canvas.Count(); ++i) {
      polylines += canvas.At(i).Kind == GfxRecordPolyline ? 1 : 0;
      clips += canvas.At(i).Kind == GfxRecordClipPath ? 1 : 0;
    }
    EXPECT_EQ(polylines, c.polylines) << c.count << " " << c.full;
    // The clip is expected even when no curve follows it.
    EXPECT_EQ(clips, 1u);
  }
}

}  // namespace
