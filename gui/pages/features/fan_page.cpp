/*
 * Runs the fan tuning page: fixed controls come from tables, while each listed fan gets a selector
 * row, a chart and the chart's points at run time. The live fan records hold degrees and PWM
 * duties, the charts hold graph pixels, and the conversion routines translate between the two.
 * LoadFanData has to run before the page is built, because the charts start from copies of the
 * live records. ShowChart makes one chart current, and the handlers work on that chart through
 * CurrentFanChart. Changes reach the fan when ApplyFanCurve converts the points back and calls
 * ApplyFanSettings.
 */
#include "gui/pages/features/fan_page.h"

#include "gfx/port/heap.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/controls/button.h"
#include "gui/framework/controls/fan_curve_chart.h"
#include "gui/framework/controls/image_button_control.h"
#include "gui/framework/controls/layout_ids.h"
#include "gui/framework/input_manager.h"
#include "gui/framework/label.h"
#include "gui/framework/property_ids.h"
#include "gui/framework/screen.h"
#include "gui/pages/engine/item_events.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/features/fan_records.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_descriptor.h"
#include "gui/pages/page_display.h"
#include "engine/hii_strings.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/system_table.h"

WidgetNode *FanPageRoot = nullptr;
// The chart the handlers act on, not owned here. It is null until ShowChart picks one and again
// after the page is freed, so each handler tests it first.
CFanCurveChart *CurrentFanChart = nullptr;

namespace {

// The fans the page lists: fan id, name, and a word the rows carry along.
struct FAN_LIST_ENTRY {
  // The key for FanLiveRecord and for the routines that set the fan.
  UINT32 FanId;
  // Also the link between a row and its chart: FindFanSelectorRow compares this string, so two
  // fans must not share one.
  UINT16 StringId;
  UINT32 Word;
};
// The order counts: ChartNodes, ChartBlocks and ChartProperties use the same index, the first
// entry is the fan shown on opening, and a smaller FanTuningFanCount drops entries from the end.
constexpr FAN_LIST_ENTRY FanList[FAN_PAGE_FANS] = {
    {14, STR_FAN_CPU, 0}, {15, STR_FAN_CHA1, 1}, {16, STR_FAN_CHA2, 1}, {17, STR_FAN_CHA3, 1}};

// The payload of a selector row and of a chart.
struct FAN_ITEM_DATA {
  // Must stay the first member, since PayloadOf reads the same payload as a plain BoardItemData.
  BoardItemData Board;
  UINT32 FanId;
  UINT32 Word;
};

constexpr UINT32 KIND_PAGE_ROOT = 65563;
constexpr UINT32 KIND_BUTTON = 65557;
constexpr UINT32 KIND_TEXT = 65555;
constexpr UINT32 KIND_SWITCH = ITEM_KIND_BOARD_BYTE;  // its value is the payload's first byte
constexpr UINT32 KIND_SELECTOR = 65575;
constexpr UINT32 KIND_CHART = 65592;
constexpr UINT32 KEY_ROOT = 40960;
constexpr UINT32 KEY_SWITCH = 40972;
constexpr INT32 PLOT_INSET = 10;
constexpr UINT16 PICTURE_POINT = 1027;  // 1028 hover, 1029 focused
constexpr UINT32 RUN_NODES = FAN_PAGE_FANS * (2 + FAN_CHART_POINTS);
// A chart's run-time block: the chart's own (7 records and its end) and the
// points' (7 records and an end each), then the table's end.
constexpr UINT32 CHART_BLOCK_RECORDS = 8 * (1 + FAN_CHART_POINTS) + 1;

// One block for the nodes of the page tables, whereas the nodes in RunNodes are allocated one by
// one. The two are therefore freed in different ways.
WidgetNode *TableNodes = nullptr;
WidgetNode *RunNodes[RUN_NODES] = {};
UINT32 RunNodeCount = 0;
// Indexed like FanList; the entries of fans that are not listed stay null.
WidgetNode *ChartNodes[FAN_PAGE_FANS] = {};
WidgetNode *CurrentChartNode = nullptr;
// The charts' blocks in graph pixels, read by the charts when they bind.
FanRecord ChartBlocks[FAN_PAGE_FANS];
LayoutPropertyRecord ChartProperties[FAN_PAGE_FANS][CHART_BLOCK_RECORDS];

// The root and the switch are picked by key before the handler test, which would make either a
// button if its record has a handler.
UINT32 PageKind(const PageLayoutRecord *Record) {
  if (Record->Key == KEY_ROOT) return KIND_PAGE_ROOT;
  if (Record->Key == KEY_SWITCH) return KIND_SWITCH;
  if (Record->Handler != nullptr) return KIND_BUTTON;
  return Record->StringId != 0 ? KIND_TEXT : 0;
}

// Gives null while no page is built, and the helpers below pass that null on, so callers may use
// ids at any time. The selector rows share one id, and so do the charts and the points of
// different fans; an id cannot tell fans apart, which is why charts are reached through
// ChartNodes.
WidgetNode *NodeOf(UINT32 Id) {
  if (FanPageRoot == nullptr) return nullptr;
  return FanPageRoot->NodeId == (INT32)Id ? FanPageRoot : FindNodeById(FanPageRoot, (INT32)Id);
}
CControl *ControlOfNode(WidgetNode *Node) {
  return Node != nullptr && Node->Widget != nullptr ? Node->Widget->AsControl() : nullptr;
}
CControl *ControlOfId(UINT32 Id) { return ControlOfNode(NodeOf(Id)); }
CWidget *WidgetOfId(UINT32 Id) {
  CControl *c = ControlOfId(Id);
  return c != nullptr ? c->GetWidget() : nullptr;
}
// The cast is not checked, so pass only nodes from ChartNodes. The result is null while the node
// has no widget.
CFanCurveChart *ChartOf(WidgetNode *Node) { return static_cast<CFanCurveChart *>(ControlOfNode(Node)); }
// The class is tested because Payload is an untyped pointer and only board items are known to
// carry this structure.
BoardItemData *PayloadOf(NodeItem *Item) {
  return Item != nullptr && Item->Class == ITEM_CLASS_BOARD ? static_cast<BoardItemData *>(Item->Payload) : nullptr;
}
BoardItemData *PayloadOfId(UINT32 Id) { return PayloadOf(ItemOf(NodeOf(Id))); }

VOID SetVisibleId(UINT32 Id, BOOLEAN Visible) {
  if (CWidget *w = WidgetOfId(Id)) {
    w->SetVisible(Visible ? 1 : 0);
    w->MarkForRender();
  }
}

// A control's state with the pointer taken only when it is normal.
VOID SetEnabled(CControl *Control, BOOLEAN Enabled) {
  if (Control == nullptr) return;
  Control->SetControlState(Enabled ? CONTROL_NORMAL : CONTROL_DISABLED);
  if (Control->GetWidget() != nullptr) {
    Control->GetWidget()->SetAcceptsPointer(Enabled ? 1 : 0);
    Control->GetWidget()->MarkForRender();
  }
}
VOID SetEnabledId(UINT32 Id, BOOLEAN Enabled) { SetEnabled(ControlOfId(Id), Enabled); }
VOID AcceptPointerId(UINT32 Id, BOOLEAN Accept) {
  if (CWidget *w = WidgetOfId(Id)) w->SetAcceptsPointer(Accept ? 1 : 0);
}

// Goes through the screen when there is one; otherwise the widget is only marked for the next
// rendering.
VOID RepaintChart(CFanCurveChart *Chart) {
  if (Chart == nullptr || Chart->GetWidget() == nullptr) return;
  CScreen *screen = FindScreen();
  if (screen != nullptr)
    InvalidateWidget(screen, Chart->GetWidget());
  else
    Chart->GetWidget()->MarkForRender();
}

// An unknown mode falls back to the Standard button, so the focus has somewhere to go.
UINT32 ProfileButton(INT32 Mode) {
  switch (Mode) {
    case FAN_PROFILE_SILENT: return FAN_NODE_SILENT;
    case FAN_PROFILE_TURBO: return FAN_NODE_TURBO;
    case FAN_PROFILE_MANUAL: return FAN_NODE_MANUAL;
    case FAN_PROFILE_FULL_SPEED: return FAN_NODE_FULL_SPEED;
    default: return FAN_NODE_STANDARD;
  }
}

VOID FocusFanItem(INT32 Mode) {
  CWidget *w = WidgetOfId(ProfileButton(Mode));
  CInputManager *input = GetInputManager();
  if (w != nullptr && input != nullptr) input->SetFocusInLists(w);
}

// Shows or hides the PWM/DC switch together with its holder, not the profile buttons.
VOID ShowFanModeButtons(BOOLEAN Show) {
  SetVisibleId(FAN_NODE_SWITCH, Show);
  SetVisibleId(FAN_NODE_SWITCH_HOLDER, Show);
}

// Exactly one of the two panels is asked to show, never both.
VOID ShowFanPanels(BOOLEAN Active) {
  SetVisibleId(FAN_NODE_PANEL_INACTIVE, !Active);
  SetVisibleId(FAN_NODE_PANEL_ACTIVE, Active);
}

// Hides the charts of all fans. ShowChart calls this first and then shows the one it wants, so
// that two charts do not lie over each other.
VOID UpdateFanSelector() {
  for (WidgetNode *chart : ChartNodes)
    if (CControl *c = ControlOfNode(chart))
      if (c->GetWidget() != nullptr) c->GetWidget()->SetVisible(0);
}

// Undo and Apply: disabled while nothing waits to be kept or put back.
VOID ShowFanProfileTexts(BOOLEAN NoChange) {
  SetEnabledId(FAN_NODE_UNDO, !NoChange);
  SetEnabledId(FAN_NODE_APPLY, !NoChange);
}

// The fan stop check and its text: only where the header can stop the fan,
// and usable in Manual mode.
VOID ShowFanCurveChart(BOOLEAN Available, INT32 Mode) {
  if (!Available) {
    SetVisibleId(FAN_NODE_FAN_STOP, FALSE);
    SetVisibleId(FAN_NODE_FAN_OFF, FALSE);
    return;
  }
  // The two controls are greyed out rather than hidden in the other profiles, because the header
  // could stop the fan but the profile does not let the user choose it.
  const BOOLEAN usable = Mode == FAN_PROFILE_MANUAL;
  SetEnabledId(FAN_NODE_FAN_STOP, usable);
  SetEnabledId(FAN_NODE_FAN_OFF, usable);
}

VOID ShowFanGraphPanel(BOOLEAN Inactive) {
  ShowFanPanels(!Inactive);
  CFanCurveChart *chart = CurrentFanChart;
  if (chart != nullptr && chart->Mode == FAN_PROFILE_MANUAL && chart->PointLayout != nullptr) {
    // The first and the last point are left out. With 8 points i runs from 1 to 6. Writing the
    // test as i + 1 < PointCount also keeps a count of 0 from wrapping around, as PointCount - 1
    // could.
    for (UINT32 i = 1; i + 1 < chart->PointLayout->PointCount; ++i) {
      CWidget *point = chart->PointLayout->Points[i];
      CElement *owner = point->GetOwner();
      if (owner != nullptr && owner->AsControl() != nullptr) owner->AsControl()->SetControlState(Inactive ? CONTROL_DISABLED : CONTROL_NORMAL);
      point->SetAcceptsPointer(Inactive ? 0 : 1);
    }
  }
  const UINT32 ids[] = {FAN_NODE_SWITCH, FAN_NODE_UNDO, FAN_NODE_APPLY, FAN_NODE_STANDARD, FAN_NODE_SILENT,
                        FAN_NODE_TURBO,  FAN_NODE_FULL_SPEED, FAN_NODE_MANUAL};
  // Only the pointer is switched here and not the control state, so Undo and Apply keep the
  // enabled or disabled state they had.
  for (UINT32 id : ids) AcceptPointerId(id, !Inactive);
  if (chart != nullptr && chart->Curves.FanStopAvailable != 0) {
    AcceptPointerId(FAN_NODE_FAN_STOP, !Inactive);
    if (CControl *text = ControlOfId(FAN_NODE_FAN_OFF)) text->SetControlState(Inactive ? CONTROL_DISABLED : CONTROL_NORMAL);
  }
}

// The graph position of a curve's point (integer arithmetic after the
// percent).
VOID PointPosition(const FanCurve &Curve, UINT32 J, INT32 *X, INT32 *Y) {
  *X = (INT32)(Curve.Temperature[J] * FAN_GRAPH_WIDTH / 100);
  *Y = FAN_GRAPH_HEIGHT - (INT32)FanPwmToPercent(Curve.Duty[J]) * FAN_GRAPH_HEIGHT / 100;
}

// A live record as the chart starts it: its Manual points raised to the
// base temperature and the minimum duty, full duty at the last, in graph
// pixels.
VOID PrepareChartBlock(UINT32 FanId, FanRecord *Out) {
  const FanRecord *live = FanLiveRecord(FanId);
  if (live == nullptr) {
    // A fan without a live record gets a zeroed block, so the caller never copies uninitialised
    // memory into a chart.
    ZeroBytes(Out, sizeof *Out);
    return;
  }
  CopyBytes(Out, live, sizeof *Out);
  // Raises points that lie too low and leaves the others. With a base temperature of 30, a point
  // at 20 becomes 30 and one at 45 stays.
  for (UINT32 j = 0; j < FAN_POINTS; ++j) {
    if (Out->Manual.Temperature[j] < Out->BaseTemperature) Out->Manual.Temperature[j] = Out->BaseTemperature;
    if (Out->Manual.Duty[j] < Out->MinimumDuty) Out->Manual.Duty[j] = Out->MinimumDuty;
  }
  // Set after the loop so that the last point is at full PWM duty whatever the record says.
  Out->Manual.Duty[FAN_POINTS - 1] = 255;
  // Has to come last: the limits above are in degrees and duties, and comparing them with pixels
  // would be meaningless.
  ConvertFanCurvesToGraph(Out);
}

// The current points as degrees and PWM duties.
FanCurve ChartPointsCurve(CFanCurveChart *Chart) {
  // Holds the x values first and the y values from index FAN_POINTS on, so the reading relies on
  // FAN_POINTS and FAN_CHART_POINTS being equal.
  INT32 points[2 * FAN_CHART_POINTS];
  GetFanCurvePoints(Chart, points);
  FanCurve curve;
  for (UINT32 j = 0; j < FAN_POINTS; ++j) {
    curve.Temperature[j] = (UINT32)points[j];
    curve.Duty[j] = (UINT32)points[FAN_POINTS + j];
  }
  GraphToFanCurve(&curve);
  return curve;
}

// Stores nothing: it tells whether the points on the screen differ from the chart's stored Manual
// curve. Both sides go through GraphToFanCurve, so they are rounded alike and a move too small to
// change a degree or a duty does not count.
BOOLEAN SaveFanChartPoints() {
  if (CurrentFanChart == nullptr) return FALSE;
  FanCurve stored = CurrentFanChart->Curves.Manual;
  GraphToFanCurve(&stored);
  FanCurve now = ChartPointsCurve(CurrentFanChart);
  return MemCompare(&stored, &now, sizeof stored) != 0;
}

// Sends the current chart's fan, mode, control set, fan stop and points to the fan. The points are
// read from the screen in each profile, not only in Manual.
VOID ApplyFanCurve() {
  CFanCurveChart *chart = CurrentFanChart;
  if (chart == nullptr) return;
  FanCurve curve = ChartPointsCurve(chart);
  RepaintChart(chart);
  ApplyFanSettings((UINT32)chart->FanId, (UINT32)chart->Mode, &curve, (UINT32)chart->ControlSet, chart->FanStop);
}

// The fan stop check shows the chart's fan stop.
VOID ShowFanStopCheck(CFanCurveChart *Chart) {
  BoardItemData *payload = PayloadOfId(FAN_NODE_FAN_STOP);
  auto *check = static_cast<CImageButtonControl *>(ControlOfId(FAN_NODE_FAN_STOP));
  const UINT8 on = Chart != nullptr ? Chart->FanStop : 0;
  // Both copies are written: OnFanModeItem toggles the payload's value, while the control draws
  // from Toggled. Setting only one would let the next click start from the wrong state.
  if (payload != nullptr) payload->Value = on;
  if (check != nullptr) {
    check->Toggled = on;
    check->UpdateStateColours();
  }
}

// The switch of the current chart: hidden for a fan without a choice of
// set, else on (PWM) or off (DC).
VOID ShowFanSwitch() {
  CFanCurveChart *chart = CurrentFanChart;
  if (chart == nullptr) return;
  // A fixed set leaves nothing to choose, so the switch is hidden and its value is not touched.
  if (chart->ControlSet == (INT32)FAN_SET_FIXED) {
    ShowFanModeButtons(FALSE);
    return;
  }
  ShowFanModeButtons(TRUE);
  WidgetNode *node = NodeOf(FAN_NODE_SWITCH);
  BoardItemData *payload = PayloadOf(ItemOf(node));
  if (payload == nullptr) return;
  // StringId serves as the switch's value here, 1 for PWM and 0 for DC; OnFanApply reads the
  // choice back from the same field.
  payload->StringId = chart->ControlSet == (INT32)FAN_SET_PWM ? 1 : 0;
  UpdateNodeValue(node);  // the switch gets its value as the page hands values over
}

// Shows a chart as the current one with its profile, check and switch.
VOID ShowChart(WidgetNode *ChartNode) {
  CFanCurveChart *chart = ChartOf(ChartNode);
  if (chart == nullptr) return;
  UpdateFanSelector();
  // Set before the calls below, since ShowFanSwitch works on CurrentFanChart and would otherwise
  // show the state of the previous fan.
  CurrentChartNode = ChartNode;
  CurrentFanChart = chart;
  if (CWidget *w = chart->GetWidget()) {
    w->SetVisible(1);
    w->BringToFront();
  }
  FocusFanItem(chart->Mode);
  ShowFanSwitch();
  ShowFanStopCheck(chart);
  ShowFanCurveChart(chart->Curves.FanStopAvailable != 0, chart->Mode);
  RepaintChart(chart);
}

// Makes one zeroed node with its item and, if a size is given, its payload, and enters it in
// RunNodes so that FreeFanTuningPage can free the node. It returns null when the table is full or
// memory runs out, and then keeps none of the parts.
WidgetNode *NewRunNode(UINT32 LayoutType, UINT32 NodeId, UINT32 Kind, UINTN PayloadSize) {
  if (RunNodeCount == RUN_NODES) return nullptr;
  auto *node = static_cast<WidgetNode *>(HeapAllocZero(sizeof(WidgetNode)));
  auto *item = static_cast<NodeItem *>(HeapAllocZero(sizeof(NodeItem)));
  VOID *payload = PayloadSize != 0 ? HeapAllocZero(PayloadSize) : nullptr;
  if (node == nullptr || item == nullptr || (PayloadSize != 0 && payload == nullptr)) {
    HeapFree(node);
    HeapFree(item);
    HeapFree(payload);
    return nullptr;
  }
  item->Class = ITEM_CLASS_BOARD;
  item->Kind = Kind;
  item->Payload = payload;
  node->Item = item;
  node->LayoutTypeId = LayoutType;
  node->NodeId = (INT32)NodeId;
  node->UpdateLevel = NODE_UPDATE_OPTIONS;
  RunNodes[RunNodeCount++] = node;
  return node;
}

// Makes no class test, unlike PayloadOf, so it is meant for the row and chart nodes of NewRunNode,
// whose payload has this type.
FAN_ITEM_DATA *FanItemOf(WidgetNode *Node) {
  NodeItem *item = ItemOf(Node);
  return item != nullptr ? static_cast<FAN_ITEM_DATA *>(item->Payload) : nullptr;
}

// The chart node whose payload names the same fan as the row.
WidgetNode *FindFanSelectorRow(NodeItem *Row) {
  const BoardItemData *row = PayloadOf(Row);
  if (row == nullptr) return nullptr;
  for (WidgetNode *chart : ChartNodes) {
    FAN_ITEM_DATA *data = FanItemOf(chart);
    if (data != nullptr && data->Board.StringId == row->StringId) return chart;
  }
  return nullptr;
}

// The run-time property blocks of fan I's chart and points.
VOID FillChartProperties(UINT32 I) {
  LayoutPropertyRecord *r = ChartProperties[I];
  UINT32 n = 0;
  r[n++] = PROPERTY(FAN_NODE_CHART, PROP_X, 0);
  r[n++] = PROPERTY(FAN_NODE_CHART, PROP_Y, 0);
  r[n++] = PROPERTY(FAN_NODE_CHART, PROP_WIDTH, 515);
  r[n++] = PROPERTY(FAN_NODE_CHART, PROP_HEIGHT, 266);
  // Passes the address of the block and not a copy, so ChartBlocks must stay in place for as long
  // as a chart may read it.
  r[n++] = PROPERTY(FAN_NODE_CHART, 361, (UINT64)(UINTN)&ChartBlocks[I]);
  r[n++] = PROPERTY(FAN_NODE_CHART, 364, PLOT_INSET);
  r[n++] = PROPERTY(FAN_NODE_CHART, 365, PLOT_INSET);
  r[n++] = END_BLOCK(FAN_NODE_CHART);
  const FanRecord *live = FanLiveRecord(FanList[I].FanId);
  for (UINT32 j = 0; j < FAN_CHART_POINTS; ++j) {
    const UINT32 id = FAN_NODE_POINT + j;
    INT32 x = 0, y = 0;
    // The points start from the live Manual curve; without a record they all stay at 0, 0.
    if (live != nullptr) PointPosition(live->Manual, j, &x, &y);
    // The step through UINT32 keeps a negative position from being sign-extended into the upper
    // half of the 64-bit value.
    r[n++] = PROPERTY(id, PROP_X, (UINT64)(UINT32)x);
    r[n++] = PROPERTY(id, PROP_Y, (UINT64)(UINT32)y);
    r[n++] = PROPERTY(id, PROP_WIDTH, FAN_POINT_SIZE);
    r[n++] = PROPERTY(id, PROP_HEIGHT, FAN_POINT_SIZE);
    r[n++] = PROPERTY(id, PROP_SLOT_0_ID, PICTURE_POINT);
    r[n++] = PROPERTY(id, PROP_SLOT_3_ID, PICTURE_POINT + 1);
    r[n++] = PROPERTY(id, PROP_SLOT_1_ID, PICTURE_POINT + 2);
    r[n++] = END_BLOCK(id);
  }
  // The chart's 8 records, 8 for each point and this one fill the array exactly. Another property
  // here needs a larger CHART_BLOCK_RECORDS, or this write goes past the end.
  r[n] = END_TABLE();
}

// The selector row, the chart and its points of every listed fan.
BOOLEAN InitFanTuningPage() {
  WidgetNode *list = NodeOf(FAN_NODE_SELECTOR_LIST);
  WidgetNode *area = NodeOf(FAN_NODE_CHART_AREA);
  if (list == nullptr || area == nullptr) return FALSE;
  // Never more than FanList has entries, whatever count the records report.
  const UINT32 count = FanTuningFanCount < FAN_PAGE_FANS ? FanTuningFanCount : FAN_PAGE_FANS;
  for (UINT32 i = 0; i < count; ++i) {
    const FAN_LIST_ENTRY &fan = FanList[i];
    WidgetNode *row = NewRunNode(LAYOUT_BUTTON, FAN_NODE_SELECTOR_ROW, KIND_SELECTOR, sizeof(FAN_ITEM_DATA));
    WidgetNode *chart = NewRunNode(LAYOUT_FAN_CURVE_CHART, FAN_NODE_CHART, KIND_CHART, sizeof(FAN_ITEM_DATA));
    // Leaves at once with the page half made; BuildFanTuningPage answers FALSE by freeing all of
    // it.
    if (row == nullptr || chart == nullptr) return FALSE;
    WidgetNode *made[2] = {row, chart};
    for (WidgetNode *node : made) {
      FAN_ITEM_DATA *data = FanItemOf(node);
      // The same string goes into the row and the chart, which is how a chosen row finds its chart
      // later.
      data->Board.StringId = fan.StringId;
      data->Board.Handler = node == row ? OnFanSelectorItem : OnFanChartChanged;
      data->FanId = fan.FanId;
      data->Word = fan.Word;
      node->Clickable = 1;
    }
    row->ValueStyle = BOUND_TEXT;
    AppendChildNode(list, row);
    // The row's look is the same for each fan and comes from the page's fixed table. The chart
    // needs a table of its own, because its curves and point positions differ from fan to fan.
    ApplyLayoutProperties(row, FanPageProperties);
    AppendChildNode(area, chart);
    ChartNodes[i] = chart;
    for (UINT32 j = 0; j < FAN_CHART_POINTS; ++j) {
      WidgetNode *point = NewRunNode(LAYOUT_BUTTON, FAN_NODE_POINT + j, ITEM_KIND_NO_TEXT, 0);
      if (point == nullptr) return FALSE;
      AppendChildNode(chart, point);
    }
    // Converted in a copy so that the live record keeps its degrees and duties.
    CopyBytes(&ChartBlocks[i], FanLiveRecord(fan.FanId), sizeof(FanRecord));
    ConvertFanCurvesToGraph(&ChartBlocks[i]);
    FillChartProperties(i);
    // Applied only after the points are appended, because the chart's table also holds the
    // property blocks of the points below it.
    ApplyLayoutProperties(chart, ChartProperties[i]);
  }
  return TRUE;
}

// Also clears up a page that was only partly built. The shown-page pointers are reset and the
// widgets detached while the tree exists; the tree is released next, and the node memory last,
// since walking the tree needs it. Resetting the counters and pointers makes a second call
// harmless.
VOID FreeFanTuningPage() {
  if (FanPageRoot != nullptr) {
    if (ShownPageNode == FanPageRoot) ShownPageNode = nullptr;
    if (ShownPageItem == ItemOf(FanPageRoot)) ShownPageItem = nullptr;
    DetachPageWidgets(FanPageRoot);
    FreePageTree(FanPageRoot);
  }
  for (UINT32 i = 0; i < RunNodeCount; ++i) {
    HeapFree(RunNodes[i]);
    RunNodes[i] = nullptr;
  }
  RunNodeCount = 0;
  HeapFree(TableNodes);
  TableNodes = nullptr;
  FanPageRoot = nullptr;
  CurrentFanChart = nullptr;
  CurrentChartNode = nullptr;
  for (WidgetNode *&chart : ChartNodes) chart = nullptr;
}

// The balloon of the F6 buttons.
VOID ShowButtonBalloon(BOOLEAN Show) {
  CScreen *screen = FindScreen();
  CWidget *balloon = screen != nullptr ? screen->Balloon : nullptr;
  if (balloon == nullptr || screen->Root == nullptr) return;
  if (!Show) {
    balloon->SetVisible(0);
    balloon->SendToBack();
    balloon->MarkForRender();
    return;
  }
  CInputManager *input = GetInputManager();
  const INT32 px = input != nullptr ? input->PointerX : 0, py = input != nullptr ? input->PointerY : 0;
  // The balloon is 115 wide and 25 high and sits 32 below the pointer, hence 57. It is not shown
  // where it would reach the edge: on a root 1024 wide, a pointer at 908 still gets it and one at
  // 909 does not.
  if (px + 115 >= screen->Root->GetWidth() || py + 57 >= screen->Root->GetHeight()) return;
  balloon->SetX(px);
  balloon->SetY(py + 32);
  balloon->SetWidth(115);
  balloon->SetHeight(25);
  CHAR16 *text = GetHiiString(ENGINE_STRING_HANDLE, STR_FAN_BUTTON_TIP, nullptr);
  CElement *owner = balloon->GetOwner();
  if (text != nullptr && owner != nullptr) static_cast<CBalloon *>(owner)->SetBalloonText(text);
  // The string from GetHiiString belongs to this routine and is freed on each path that fetched
  // it, even if the balloon has no owner to show it.
  FreeAndClear(&text);
  balloon->SetVisible(1);
  balloon->BringToFront();
}

}  // namespace

// ---- conversions ------------------------------------------------------------------

VOID FanCurveToGraph(FanCurve *Curve, INT32 Width, INT32 Height) {
  // Works in place, so a second call would scale pixels as if they were degrees. Adding 0.5 before
  // the cast rounds to the nearest pixel. The y axis points down: with a height of 206, 25 percent
  // gives 206 - 51.5 + 0.5 = 155, and 0 percent gives 206, the bottom.
  if (Curve == nullptr) return;
  for (UINT32 j = 0; j < FAN_POINTS; ++j) {
    Curve->Temperature[j] = (UINT32)(INT32)((float)Width * (float)Curve->Temperature[j] / 100.0f + 0.5f);
    const INT32 p = (INT32)FanPwmToPercent(Curve->Duty[j]);
    Curve->Duty[j] = (UINT32)(INT32)((float)Height - (float)(p * Height) / 100.0f + 0.5f);
  }
}

// The way back from FanCurveToGraph, also in place. It takes no width or height, so it fits only
// curves drawn at the page's own graph size.
VOID GraphToFanCurve(FanCurve *Curve) {
  if (Curve == nullptr) return;
  for (UINT32 j = 0; j < FAN_POINTS; ++j) {
    Curve->Temperature[j] = (UINT32)FanGraphTemperature((INT32)Curve->Temperature[j]);
    const INT32 p = FanGraphPercent((INT32)Curve->Duty[j]);
    // A percentage of 0 or less becomes duty 0; cast to unsigned, a negative one would turn into a
    // huge value.
    Curve->Duty[j] = p > 0 ? FanPercentToPwm((UINT32)p) : 0;
  }
}

// Converts the five curves only. The base temperature and the minimum duty stay in their own
// units.
VOID ConvertFanCurvesToGraph(FanRecord *Record) {
  if (Record == nullptr) return;
  FanCurve *curves[] = {&Record->Standard, &Record->Turbo, &Record->Silent, &Record->FullSpeed, &Record->Manual};
  for (FanCurve *c : curves) FanCurveToGraph(c, FAN_GRAPH_WIDTH, FAN_GRAPH_HEIGHT);
}

// ---- the page ----------------------------------------------------------------------

VOID BuildFanTuningPage() {
  // The old page goes first, so the run-time node table is empty again when the fans are added.
  FreeFanTuningPage();
  EFI_STATUS status = BuildPageFromTables(FanPageRecords, FAN_PAGE_RECORDS, FanPageProperties, PageKind, &TableNodes);
  if (EFI_ERROR(status)) {
    TraceFailure("building the fan tuning page", status);
    return;
  }
  FanPageRoot = &TableNodes[0];
  FanPageRoot->Clickable = 1;
  // The profile buttons carry their profile.
  const struct {
    UINT32 Node, Profile;
  } profiles[] = {{FAN_NODE_STANDARD, FAN_PROFILE_STANDARD}, {FAN_NODE_SILENT, FAN_PROFILE_SILENT}, {FAN_NODE_TURBO, FAN_PROFILE_TURBO},
                  {FAN_NODE_FULL_SPEED, FAN_PROFILE_FULL_SPEED}, {FAN_NODE_MANUAL, FAN_PROFILE_MANUAL}};
  // OnFanProfileItem reads the profile from here, which lets one handler serve all five buttons.
  for (const auto &p : profiles)
    if (BoardItemData *payload = PayloadOfId(p.Node)) payload->Value = p.Profile;
  // A page without its full set of fans is dropped altogether, so a null FanPageRoot is the one
  // sign of failure that callers need to test.
  if (!InitFanTuningPage()) {
    TraceFailure("the fan tuning page's fans", EFI_OUT_OF_RESOURCES);
    FreeFanTuningPage();
  }
}

VOID ReleaseFanTuningPage() { FreeFanTuningPage(); }

VOID OpenFanTuningPage(NodeItem *Item) {
  (VOID)Item;  // the page focuses its own first fan
  // The routine is also called when the pointer enters or leaves the button; those events only
  // show or hide the balloon and must not open the page.
  if (CurrentBoardEvent.Code == ITEM_EVENT_POINTER_ENTER || CurrentBoardEvent.Code == ITEM_EVENT_POINTER_LEAVE) {
    ShowButtonBalloon(CurrentBoardEvent.Code == ITEM_EVENT_POINTER_ENTER);
    return;
  }
  LoadFanData();
  BuildFanTuningPage();
  // Without a first chart there is nothing to tune, so the page before stays on the screen.
  if (FanPageRoot == nullptr || ChartNodes[0] == nullptr) return;
  WidgetNode *list = NodeOf(FAN_NODE_SELECTOR_LIST);
  ShowPage(FanPageRoot, list != nullptr ? ItemOf(list->FirstChild) : nullptr);
  for (UINT32 i = 0; i < FAN_PAGE_FANS; ++i) {
    CFanCurveChart *chart = ChartOf(ChartNodes[i]);
    const FanRecord *live = FanLiveRecord(FanList[i].FanId);
    // Skips fans that are not listed, have no chart control or have no record.
    if (chart == nullptr || live == nullptr) continue;
    SetFanCurveMode(chart, (INT32)live->Profile);
    chart->FanStop = live->FanStopEnabled;
  }
  // Comes after the loop, as it shows the profile and the fan stop that the loop has just set in
  // the chart.
  ShowChart(ChartNodes[0]);
  ShowFanProfileTexts(TRUE);
  ShowFanPanels(TRUE);
}

VOID OnFanSelectorItem(NodeItem *Item) {
  if (CurrentBoardEvent.Code == ITEM_EVENT_BOARD_26 || CurrentBoardEvent.Code == ITEM_EVENT_BOARD_26 + 1) {
    // The list's focus: the graph looks inactive while a row holds it.
    const UINT32 value = CurrentBoardEvent.Argument != nullptr ? ReadU32(CurrentBoardEvent.Argument) : 0;
    if (value == 1) {
      ShowFanGraphPanel(TRUE);
    } else {
      // Apply becomes usable when the focus leaves the list, whether or not a point has moved.
      SetEnabledId(FAN_NODE_APPLY, TRUE);
      ShowFanGraphPanel(FALSE);
    }
    return;
  }
  // Only code 0 is a choice; any other event must not change the fan shown.
  if (CurrentBoardEvent.Code != 0) return;  // pointer moves over the row
  WidgetNode *chart = FindFanSelectorRow(Item);
  if (chart != nullptr) ShowChart(chart);
}

VOID OnFanProfileItem(NodeItem *Item) {
  CFanCurveChart *chart = CurrentFanChart;
  BoardItemData *payload = PayloadOf(Item);
  if (chart == nullptr || payload == nullptr) return;
  const INT32 profile = (INT32)payload->Value;
  if (profile == (INT32)FAN_PROFILE_MANUAL) {
    // The Manual curve of the set's preset.
    SetFanHeaderMode((UINT32)chart->FanId, (UINT32)chart->ControlSet);
    // Read after SetFanHeaderMode, so that the points are placed on the curve which that call has
    // chosen.
    const FanRecord *live = FanLiveRecord((UINT32)chart->FanId);
    CFanCurveLayout *layout = chart->PointLayout;
    // Bound by both the constant and the layout's own count. If the record or the layout is
    // missing, no point moves.
    for (UINT32 j = 0; live != nullptr && layout != nullptr && j < FAN_CHART_POINTS && j < layout->PointCount; ++j) {
      INT32 x = 0, y = 0;
      PointPosition(live->Manual, j, &x, &y);
      layout->Points[j]->SetX(x);
      layout->Points[j]->SetY(y);
    }
  }
  SetFanCurveMode(chart, profile);
  RepaintChart(chart);
  ShowFanStopCheck(chart);
  ShowFanCurveChart(chart->Curves.FanStopAvailable != 0, profile);
  // Only an edited Manual curve can differ from the stored one, so for the fixed profiles Undo and
  // Apply are disabled.
  const BOOLEAN changed = profile == (INT32)FAN_PROFILE_MANUAL && chart->Edited != 0 ? SaveFanChartPoints() : FALSE;
  ShowFanProfileTexts(!changed);
  // A chosen profile takes effect at once and does not wait for the Apply button.
  ApplyFanCurve();
}

// Toggles the fan stop of the current chart. Only the chart and the check change here; the fan
// gets the new value with the next ApplyFanCurve, so Undo and Apply are enabled.
VOID OnFanModeItem(NodeItem *Item) {
  CFanCurveChart *chart = CurrentFanChart;
  BoardItemData *payload = PayloadOf(Item);
  if (chart == nullptr || payload == nullptr) return;
  payload->Value = payload->Value != 0 ? 0 : 1;
  chart->FanStop = (UINT8)payload->Value;
  ShowFanStopCheck(chart);
  chart->Edited = 1;
  ShowFanProfileTexts(FALSE);
  RepaintChart(chart);
}

// Keeps the Manual points in the chart and then sends the settings to the fan. In the other
// profiles there are no edited points to keep, so it only sends them. OnFanApply ends with this
// routine too.
VOID OnFanCurveEdited(NodeItem *Item) {
  (VOID)Item;
  CFanCurveChart *chart = CurrentFanChart;
  if (chart == nullptr) return;
  if (chart->Mode == (INT32)FAN_PROFILE_MANUAL) SaveFanCurvePoints(chart);
  ApplyFanCurve();
  FocusFanItem(chart->Mode);
  ShowFanProfileTexts(TRUE);
  RepaintChart(chart);
}

// Puts the Manual points back on the screen only. Nothing is sent to the fan, since moving a point
// had not changed its settings either.
VOID OnFanCancel(NodeItem *Item) {
  (VOID)Item;
  CFanCurveChart *chart = CurrentFanChart;
  if (chart == nullptr) return;
  if (chart->Mode == (INT32)FAN_PROFILE_MANUAL) RestoreFanCurvePoints(chart);
  RepaintChart(chart);
  FocusFanItem(chart->Mode);
  ShowFanProfileTexts(TRUE);
}

// Handles the PWM/DC switch: the chosen set arrives in the payload's StringId. The chart is loaded
// with that set's curves and the result is applied without a further click.
VOID OnFanApply(NodeItem *Item) {
  CFanCurveChart *chart = CurrentFanChart;
  BoardItemData *payload = PayloadOf(Item);
  if (chart == nullptr || payload == nullptr) return;
  const UINT32 set = payload->StringId != 0 ? FAN_SET_PWM : FAN_SET_DC;
  if (set == FAN_SET_PWM) chart->FanStop = 0;
  // Has to come before PrepareChartBlock, which reads the live record and should find the curves
  // of the new set there.
  SetFanHeaderMode((UINT32)chart->FanId, set);
  chart->ControlSet = (INT32)set;
  FanRecord block;
  PrepareChartBlock((UINT32)chart->FanId, &block);
  CopyBytes(&chart->Curves, &block, sizeof block);
  // Follows the copy, so that the points go to the new curves and not to those of the old set.
  RestoreFanCurvePoints(chart);
  RepaintChart(chart);
  ShowFanSwitch();
  ShowFanStopCheck(chart);
  ShowFanCurveChart(block.FanStopAvailable != 0, chart->Mode);
  OnFanCurveEdited(Item);
}

// The buttons follow the comparison and not the mere fact of a move: a point dragged back to its
// old place disables them again.
VOID OnFanChartChanged(NodeItem *Item) {
  (VOID)Item;
  ShowFanProfileTexts(!SaveFanChartPoints());
}

VOID ReloadFanCurves(NodeItem *Item) {
  (VOID)Item;
  if (gSupportBS != nullptr) {
    // A null handle asks the firmware to create a new one. The interface is null as well, so the
    // protocol's GUID alone carries the request.
    EFI_HANDLE handle = nullptr;
    EFI_STATUS status =
        gSupportBS->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&FAN_CALIBRATION_REQUEST_GUID), EFI_NATIVE_INTERFACE, nullptr);
    if (EFI_ERROR(status)) TraceFailure("requesting the fan calibration", status);
  }
  // Runs even if the request failed, so the charts show what the records hold now.
  LoadFanData();
  if (FanPageRoot == nullptr) return;
  ShowPage(FanPageRoot, nullptr);
  for (UINT32 i = 0; i < FAN_PAGE_FANS; ++i) {
    CFanCurveChart *chart = ChartOf(ChartNodes[i]);
    if (chart == nullptr) continue;
    FanRecord block;
    PrepareChartBlock(FanList[i].FanId, &block);
    SetFanCurveMode(chart, (INT32)block.Profile);
    chart->FanStop = block.FanStopEnabled;
    chart->ControlSet = (INT32)block.ControlSet;
    // The curves are replaced before RestoreFanCurvePoints moves the points, as in OnFanApply.
    CopyBytes(&chart->Curves, &block, sizeof block);
    RestoreFanCurvePoints(chart);
    RepaintChart(chart);
  }
  // The loop updates only the charts; this call brings the switch, the fan stop check and the
  // focus in line with the current one.
  if (CurrentFanChart != nullptr) ShowChart(CurrentChartNode);
}

VOID OnFanPageBack(NodeItem *Item) {
  (VOID)Item;
  // Without a page to return to, the fan page stays up.
  if (Session.ReturnPage == nullptr) return;
  // The page before is refreshed ahead of being shown, so that its texts do not appear with values
  // from before the visit.
  RefreshNodeText(Session.ReturnPage);
  ApplyNodeUpdates(Session.ReturnPage);
  ShowPage(Session.ReturnPage, Session.ReturnItem);
}
