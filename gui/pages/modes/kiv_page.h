// The KIV mode: setup on one page. System information, the CPU temperature
// with its history, voltages, memory slots and storage ports, the memory
// profile switch, fan speeds and the CPU fan's curve, the performance
// profile chosen with arrows, the boot list reordered by dragging, and the
// buttons of the bottom bar. F7 and the "Advanced Mode(F7)" button switch
// between this page and the advanced mode. The boot order prepared here
// goes into the engine's cached BootOrder when the page is left or setup
// saves; the profile goes to the overclocking preset.
#pragma once

#include "gui/pages/page_tree.h"

// Keys and node ids that other pages and the tests name.
enum : UINT32 {
  KIV_KEY_ROOT = 45056,
  KIV_KEY_BOARD_IMAGE = 45060,
  KIV_KEY_PORT_LIST = 45116,
  KIV_KEY_BOOT_LIST = 45172,
  KIV_NODE_ROOT = 47104,
  KIV_NODE_INFORMATION = 47131,
  KIV_NODE_TEMPERATURE = 47137,
  KIV_NODE_TEMPERATURE_GRAPH = 47139,
  KIV_NODE_VOLTAGES = 47141,
  KIV_NODE_PORT_LIST = 47165,
  KIV_NODE_PORT_LINE = 47167,
  KIV_NODE_MEMORY_SWITCH = 47162,
  KIV_NODE_MEMORY_VALUE = 47163,
  KIV_NODE_FAN_ROWS = 47180,
  KIV_NODE_FAN_GRAPH = 47187,
  KIV_NODE_PROFILE_AREA = 47192,
  KIV_NODE_PROFILE_NAME = 47209,
  KIV_NODE_BOOT_AREA = 47212,
  KIV_NODE_BOOT_LIST = 47216,
  KIV_NODE_BOOT_ROW = 47228,  // + the option's device icon type
};

extern WidgetNode *KivRoot;

struct KIV_STATE {
  UINT8 ShownOnce;
  UINT8 ProfileIndex;
  UINT8 ProfileCount;
  UINT8 ProfileChosen;  // 0xFF until the user steps the profile
  UINT8 ProfileShown;   // 0xFF until first shown
  UINT8 SensorPosition;  // 0..6
  UINT8 SwitchAll;
  UINT64 FanSpeeds[7];  // the last raw reading of items 16-22
  NodeItem *SavedReturnItem;
};
extern KIV_STATE Kiv;

// The session start: the texts, the preset, the profile and the tree.
VOID InitKivPage();
VOID BuildKivPage();
VOID BuildKivSensorRows();
VOID EnterKivMode(UINT32 Argument);
VOID LeaveKivMode(NodeItem *Item);
VOID BuildKivBootList();
VOID FreeKivBootList(WidgetNode *First);
VOID CommitKivBootOrder();
EFI_STATUS FindCachedBootOrder(const CHAR16 *Name, const EFI_GUID *Guid, VOID **Buffer, UINTN *Size);
UINT8 ReadKivProfile();
VOID UpdateKivProfile();
VOID StepKivProfileNext(NodeItem *Item);
VOID OnKivProfilePrevious(NodeItem *Item);
VOID OnKivProfileNext(NodeItem *Item);
VOID UpdateKivMemoryProfile(UINT8 ForceOff);
VOID OnKivMemoryProfileClick(NodeItem *Item);
VOID RefreshKivSensorValue(NodeItem *Item);
VOID OnKivSwitchAll(NodeItem *Item);
VOID OnKivSaveExit(NodeItem *Item);
VOID OnKivLoadDefaults(NodeItem *Item);
VOID OnKivBootItemFocus(NodeItem *Item);
// The KIV page's save and defaults routines (its page descriptor).
VOID ApplyKivProfile();
VOID KeepKivBeforeDefaults();
VOID ReloadKivAfterDefaults();
VOID ShowKivPage(NodeItem *Item);
VOID ReleaseKivPage();
// The boot list's order for its reorder list, and a new order from it
// (null / FALSE when the item is not the KIV page's list).
BOOLEAN IsKivBootList(const NodeItem *Item);
VOID *KivBootOrderValue();
BOOLEAN TakeKivBootOrder(const UINT16 *Values);

// The tables.
#define KIV_PAGE_RECORDS 76
extern const PageLayoutRecord KivPageRecords[KIV_PAGE_RECORDS];
extern const LayoutPropertyRecord KivPageProperties[];
extern const UINT32 KivPagePropertyCount;
UINT32 KivPageKind(const PageLayoutRecord *Record);

// The fan rows and the refresh rotation: the five fans, then the core
// voltage and the board temperature.
struct KIV_SENSOR_ENTRY {
  INT32 Item;  // of FormatSystemSummaryText
  UINT16 LabelId;
  UINT16 ValueId;
};
constexpr UINTN KIV_FAN_ROWS = 5;
constexpr UINTN KIV_SENSOR_ROTATION = 7;
extern const KIV_SENSOR_ENTRY KivSensorTable[KIV_SENSOR_ROTATION];

// F7 and the advanced frame's "KivMode(F7)" button (the KIV page's show
// routine): from the advanced page to the KIV page and back.
VOID OnF7AdvancedToKiv(NodeItem *Item);
VOID OnF7Switch();
