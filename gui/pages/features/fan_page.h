// The fan tuning page (F6 on the advanced page): one of four fans picked in
// a list, its curve in a chart, five profiles, the PWM/DC switch, the DC fan
// stop and, in Manual mode, three curve points to drag. Every choice is
// applied at once (ApplyFanSettings: the chip follows, "Wirl" changes in the
// working cache and is saved or discarded with the other settings). Undo
// puts the dragged points back, Apply keeps them; "Optimize All" asks the
// platform to calibrate the fans and loads the records again. The page is
// built again each time it opens, from its 29-row table plus one selector
// row and one chart with five points per fan.
#pragma once

#include "gui/pages/page_tree.h"
#include "interfaces/driver/fan_data.h"

class CFanCurveChart;

// {11E1E16E-6536-45B2-B4BD-1BD92C0516DC}: the calibration request.
constexpr EFI_GUID FAN_CALIBRATION_REQUEST_GUID = {0x11E1E16E, 0x6536, 0x45B2, {0xB4, 0xBD, 0x1B, 0xD9, 0x2C, 0x05, 0x16, 0xDC}};

// Node ids of the page.
enum : UINT32 {
  FAN_NODE_ROOT = 43008,
  FAN_NODE_BACKDROP = 43009,
  FAN_NODE_BAND = 43010,
  FAN_NODE_PANEL_ACTIVE = 43011,
  FAN_NODE_PANEL_INACTIVE = 43012,
  FAN_NODE_LIST_COLUMN = 43013,
  FAN_NODE_SELECTOR_LIST = 43014,
  FAN_NODE_OPTIMIZE = 43015,
  FAN_NODE_SEPARATOR = 43016,
  FAN_NODE_SELECTOR_ROW = 43017,
  FAN_NODE_DIVIDER = 43018,
  FAN_NODE_SWITCH_HOLDER = 43019,
  FAN_NODE_SWITCH = 43020,
  FAN_NODE_CHART_AREA = 43021,
  FAN_NODE_LOWER_PANEL = 43022,
  FAN_NODE_PROFILE_BAR = 43023,
  FAN_NODE_SLIDER = 43024,
  FAN_NODE_STANDARD = 43025,
  FAN_NODE_SILENT = 43026,
  FAN_NODE_TURBO = 43027,
  FAN_NODE_FULL_SPEED = 43028,
  FAN_NODE_MANUAL = 43029,
  FAN_NODE_FAN_STOP = 43030,
  FAN_NODE_FAN_OFF = 43031,
  FAN_NODE_BUTTON_BAR = 43032,
  FAN_NODE_UNDO = 43033,
  FAN_NODE_APPLY = 43080,
  FAN_NODE_EXIT = 43082,
  FAN_NODE_TITLE = 43083,
  FAN_NODE_HELP = 43084,
  FAN_NODE_CHART = 57344,
  FAN_NODE_POINT = 57345,  // to 57349
};

// Texts of the engine's package the page shows.
enum : UINT16 {
  STR_FAN_TITLE = 234,
  STR_FAN_HELP = 235,
  STR_FAN_STANDARD = 236,
  STR_FAN_SILENT = 237,
  STR_FAN_TURBO = 238,
  STR_FAN_FULL_SPEED = 239,
  STR_FAN_MANUAL = 240,
  STR_FAN_UNDO = 241,
  STR_FAN_OPTIMIZE_ALL = 243,
  STR_FAN_APPLY = 244,
  STR_FAN_OFF = 245,
  STR_FAN_EXIT = 246,
  STR_FAN_CPU = 267,
  STR_FAN_CHA1 = 268,
  STR_FAN_CHA2 = 269,
  STR_FAN_CHA3 = 270,
  STR_FAN_BUTTON_TIP = 522,
};

#define FAN_PAGE_RECORDS 29
constexpr UINT32 FAN_PAGE_FANS = 4;
extern const PageLayoutRecord FanPageRecords[FAN_PAGE_RECORDS];
extern const LayoutPropertyRecord FanPageProperties[];
extern const UINT32 FanPagePropertyCount;
extern const UINT32 FanPageRowBlocks[3];

// The page's root (null until built) and the chart of the selected fan.
extern WidgetNode *FanPageRoot;
extern CFanCurveChart *CurrentFanChart;

// The page's show routine (F6 on the advanced and the KIV page opens it) and the handler of the F6 buttons: inside a
// pointer-enter event the button's balloon, inside a leave event none,
// otherwise the page opens.
VOID OpenFanTuningPage(NodeItem *Item);
VOID BuildFanTuningPage();
// Frees the page (the end of a stay; tests).
VOID ReleaseFanTuningPage();

// Row handlers.
VOID ReloadFanCurves(NodeItem *Item);
VOID OnFanApply(NodeItem *Item);
VOID OnFanProfileItem(NodeItem *Item);
VOID OnFanModeItem(NodeItem *Item);
VOID OnFanCancel(NodeItem *Item);
VOID OnFanCurveEdited(NodeItem *Item);
VOID OnFanPageBack(NodeItem *Item);
VOID OnFanSelectorItem(NodeItem *Item);
VOID OnFanChartChanged(NodeItem *Item);

// Curve conversions between degrees and PWM duties and graph pixels.
VOID FanCurveToGraph(FanCurve *Curve, INT32 Width, INT32 Height);
VOID GraphToFanCurve(FanCurve *Curve);
VOID ConvertFanCurvesToGraph(FanRecord *Record);
