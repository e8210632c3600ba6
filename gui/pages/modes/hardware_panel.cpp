#include "gui/pages/modes/hardware_panel.h"

#include <stdarg.h>

#include "engine/engine_globals.h"
#include "gfx/port/heap.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/controls/layout_ids.h"
#include "gui/framework/input_manager.h"
#include "gui/pages/board/board_access.h"
#include "gui/pages/board/board_info.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/modes/advanced_tables.h"
#include "gui/pages/page_descriptor.h"
#include "gui/pages/modes/balloon.h"
#include "gui/pages/page_display.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/format.h"
#include "support/pool.h"
#include "uefi/protocols/hii_string.h"

UINT64 HardwareInfoPosition = 0;

namespace {

constexpr UINTN STRING_CHARS = 1024;
EFI_HII_STRING_PROTOCOL *HiiString = nullptr;

struct PANEL_ROW {
  UINT32 Item;
  UINT16 LabelId;
  UINT16 ValueId;
};
const PANEL_ROW CpuRows[] = {{0, 208, 209}, {4, 210, 211}, {1, 212, 213}, {2, 216, 217}, {3, 214, 215}};
const PANEL_ROW MemoryRows[] = {{7, 219, 220}, {8, 221, 223}, {10, 225, 226}};
const PANEL_ROW VoltageRows[] = {{11, 228, 229}, {12, 230, 231}, {13, 232, 233}};
struct PANEL_GROUP {
  UINT16 HeaderId;
  const PANEL_ROW *Rows;
  UINTN Count;
};
const PANEL_GROUP Groups[] = {{207, CpuRows, 5}, {218, MemoryRows, 3}, {227, VoltageRows, 3}};

const PANEL_ROW Rotation[11] = {{2, 208, 209},  {6, 210, 211},  {3, 212, 213},  {5, 214, 215},  {4, 216, 217}, {9, 219, 220},
                                {10, 221, 223}, {12, 225, 226}, {15, 228, 229}, {14, 230, 231}, {13, 232, 233}};

WidgetNode *PanelNodes[64] = {};
UINTN PanelNodeCount = 0;

WidgetNode *PanelNode(UINT32 Layout, INT32 NodeId, UINT16 StringId) {
  auto *node = static_cast<WidgetNode *>(HeapAllocZero(sizeof(WidgetNode)));
  auto *item = static_cast<NodeItem *>(HeapAllocZero(sizeof(NodeItem)));
  auto *payload = static_cast<BoardItemData *>(HeapAllocZero(sizeof(BoardItemData)));
  if (node == nullptr || item == nullptr || payload == nullptr || PanelNodeCount == sizeof PanelNodes / sizeof PanelNodes[0]) {
    HeapFree(node), HeapFree(item), HeapFree(payload);
    return nullptr;
  }
  payload->StringId = StringId;
  item->Class = ITEM_CLASS_BOARD;
  item->Kind = StringId != 0 ? static_cast<UINT32>(ITEM_KIND_FRAME_TEXT) : ITEM_KIND_PLAIN_LABEL;
  item->Payload = payload;
  node->Item = item;
  node->LayoutTypeId = Layout;
  node->NodeId = NodeId;
  node->ValueStyle = StringId != 0 ? static_cast<UINT32>(BOUND_TEXT) : 0u;
  node->UpdateLevel = NODE_UPDATE_OPTIONS;
  PanelNodes[PanelNodeCount++] = node;
  return node;
}

}  // namespace

EFI_STATUS SetHiiStringAllLanguages(EFI_HII_HANDLE Package, UINT16 StringId, const CHAR16 *Format, ...) {
  auto *text = static_cast<CHAR16 *>(AllocZeroPool(STRING_CHARS * sizeof(CHAR16)));
  if (text == nullptr) return EFI_OUT_OF_RESOURCES;
  va_list args;
  va_start(args, Format);
  (VOID)FormatTextV(text, STRING_CHARS, Format, args);  // a longer text is cut to the buffer
  va_end(args);
  EFI_STATUS status = EFI_SUCCESS;
  if (HiiString == nullptr) {
    VOID *interface = nullptr;
    status = gSupportBS->LocateProtocol(const_cast<EFI_GUID *>(&EFI_HII_STRING_PROTOCOL_GUID), nullptr, &interface);
    if (!EFI_ERROR(status)) HiiString = static_cast<EFI_HII_STRING_PROTOCOL *>(interface);
  }
  CHAR8 *languages = nullptr;
  UINTN size = 0;
  if (!EFI_ERROR(status) && HiiString == nullptr) status = EFI_NOT_FOUND;
  if (!EFI_ERROR(status)) {
    status = HiiString->GetLanguages(HiiString, Package, nullptr, &size);
    if (status == EFI_BUFFER_TOO_SMALL) {
      languages = static_cast<CHAR8 *>(AllocZeroPool(size + 1));
      status = languages != nullptr ? HiiString->GetLanguages(HiiString, Package, languages, &size) : EFI_OUT_OF_RESOURCES;
    } else if (!EFI_ERROR(status)) {
      status = EFI_NOT_FOUND;  // a package without languages
    }
  }
  if (!EFI_ERROR(status)) {
    languages[size] = 0;
    CHAR8 *language = languages;
    while (*language != 0) {
      CHAR8 *end = language;
      while (*end != 0 && *end != ';') ++end;
      const CHAR8 separator = *end;
      *end = 0;
      status = HiiString->SetString(HiiString, Package, StringId, language, text, nullptr);
      if (EFI_ERROR(status) || separator == 0) break;
      language = end + 1;
    }
  }
  FreeAndClear(&languages);
  FreeAndClear(&text);
  return status;
}

VOID ReleaseHardwareInfoPanel() {
  for (UINTN i = PanelNodeCount; i-- > 0;) {
    WidgetNode *node = PanelNodes[i];
    if (node->Parent != nullptr) RemoveChildNode(node->Parent, node);
    FreeNodeContents(node);
    HeapFree(node);
    PanelNodes[i] = nullptr;
  }
  PanelNodeCount = 0;
  HardwareInfoPosition = 0;
}

VOID BuildHardwareInfoPanel() {
  WidgetNode *panel = AdvancedMode.AdvancedRoot != nullptr ? FindNodeById(AdvancedMode.AdvancedRoot, 30755) : nullptr;
  if (panel == nullptr || PanelNodeCount != 0) return;
  BOOLEAN earlier = FALSE;
  for (const PANEL_GROUP &g : Groups) {
    if (g.Count == 0) continue;
    if (earlier) {
      if (WidgetNode *line = PanelNode(LAYOUT_IMAGE, 30766, 0)) AppendChildNode(panel, line);
    }
    earlier = TRUE;
    WidgetNode *header = PanelNode(LAYOUT_FLOW_CONTAINER, 30756, 0);
    WidgetNode *title = PanelNode(LAYOUT_TEXT, 30759, g.HeaderId);
    if (header == nullptr || title == nullptr) {
      TraceFailure("the hardware information panel", EFI_OUT_OF_RESOURCES);
      return;
    }
    AppendChildNode(header, title);
    AppendChildNode(panel, header);
    for (UINTN i = 0; i < g.Count; ++i) {
      const BOOLEAN wide = (g.Count % 2) != 0 && i + 1 == g.Count;
      WidgetNode *row = PanelNode(LAYOUT_FLOW_CONTAINER, wide ? 30761 : 30760, 0);
      WidgetNode *label = PanelNode(LAYOUT_TEXT, wide ? 30763 : 30762, g.Rows[i].LabelId);
      WidgetNode *value = PanelNode(LAYOUT_TEXT, wide ? 30765 : 30764, g.Rows[i].ValueId);
      if (row == nullptr || label == nullptr || value == nullptr) {
        TraceFailure("the hardware information panel", EFI_OUT_OF_RESOURCES);
        return;
      }
      AppendChildNode(row, label);
      AppendChildNode(row, value);
      AppendChildNode(panel, row);
    }
  }
  ApplyLayoutProperties(panel, AdvancedFrameProperties);
}

EFI_STATUS RotateHardwareInfo(NodeItem *Item) {
  (VOID)Item;
  WidgetNode *panel = AdvancedMode.AdvancedRoot != nullptr ? FindNodeById(AdvancedMode.AdvancedRoot, FRAME_NODE_HARDWARE_INFO) : nullptr;
  if (panel == nullptr) return EFI_SUCCESS;
  if (PointerDeviceBusy()) return EFI_SUCCESS;  // this time nothing: the pointer's device is busy
  if (HardwareInfoPosition >= 11) {
    RefreshNodeText(panel);
    RaiseUpdateLevel(panel, NODE_UPDATE_OPTIONS);
    ApplyNodeUpdates(panel);
    HardwareInfoPosition = 0;
  }
  const PANEL_ROW &entry = Rotation[HardwareInfoPosition];
  CHAR16 *text = nullptr;
  UINT64 raw = 0;
  (VOID)FormatSystemSummaryText(static_cast<INT32>(entry.Item), &text, &raw);  // always succeeds; no text keeps the old one
  if (text != nullptr) TraceFailure("a hardware information value", SetHiiStringAllLanguages(EngineHiiHandle, entry.ValueId, u"%s", text));
  FreeAndClear(&text);
  ++HardwareInfoPosition;
  return EFI_SUCCESS;
}

// The node of a shortcut button's item on the shown page.
WidgetNode *IconNode(NodeItem *Item) { return ShownPageNode != nullptr ? FindNodeByItem(Item, ShownPageNode) : nullptr; }

VOID OnSearchIcon(NodeItem *Item) {
  switch (CurrentIconEvent()) {
    case ICON_POINTER_ENTERED: ShowBalloonAtPointer(194, 115, 25, FALSE); return;
    case ICON_POINTER_LEFT: HideBalloon(); return;
    case ICON_FOCUS: return;
    case ICON_CLICK: (VOID)OpenPage(PAGE_SEARCH, Item); return;  // nothing while the search page is not built
  }
}

VOID OnKivLanguageIcon(NodeItem *Item) {
  switch (CurrentIconEvent()) {
    case ICON_POINTER_ENTERED: ShowBalloonAtPointer(525, 115, 25, TRUE); return;
    case ICON_POINTER_LEFT: HideBalloon(); return;
    case ICON_FOCUS: return;
    case ICON_CLICK: Session.ReturnItem = Item; return;  // the language popup comes with its page
  }
}

VOID OnKivLedIcon(NodeItem *Item) {
  switch (CurrentIconEvent()) {
    case ICON_POINTER_ENTERED: ShowBalloonBelowNode(IconNode(Item), 550, 295, 200, -300); return;
    case ICON_POINTER_LEFT: HideBalloon(); return;
    case ICON_FOCUS: return;
    case ICON_CLICK:
      Session.ReturnItem = Item;
      (VOID)OpenPage(PAGE_LED_POPUP, Item);  // nothing while the LED popup is not built
      return;
  }
}

