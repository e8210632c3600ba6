#include "gui/pages/modes/kiv_page.h"

#include "engine/engine_globals.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "gfx/port/heap.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/containers/reorder_list.h"
#include "gui/framework/controls/layout_ids.h"
#include "gui/framework/input_manager.h"
#include "gui/pages/board/board_access.h"
#include "gui/pages/board/board_info.h"
#include "gui/pages/board/oc_preset.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/modes/advanced_mode.h"
#include "gui/pages/modes/front_page.h"
#include "gui/pages/modes/hardware_panel.h"
#include "gui/framework/property_ids.h"
#include "gui/pages/modes/advanced_tables.h"
#include "gui/pages/modes/balloon.h"
#include "gui/pages/page_descriptor.h"
#include "gui/pages/page_display.h"
#include "interfaces/board/board_info.h"
#include "post/boot/boot_options.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "uefi/runtime_services.h"

// ---- the tables ------------------------------------------------------------------
namespace {

// The KIV page's buttons that open other pages.
VOID OpenDateTime(NodeItem *Item) { (VOID)OpenPage(PAGE_DATE_TIME, Item); }
VOID OpenFanTuning(NodeItem *Item) { (VOID)OpenPage(PAGE_FAN_TUNING, Item); }
VOID OpenBootPopup(NodeItem *Item) { (VOID)OpenPage(PAGE_BOOT_POPUP, Item); }

constexpr UINT32 T = LAYOUT_TEXT, B = LAYOUT_BUTTON, F = LAYOUT_FLOW_CONTAINER, P = LAYOUT_PAGE_CONTAINER, I = LAYOUT_IMAGE;
constexpr UINT32 S = BOUND_TEXT;

constexpr UINT32 WHITE = 0xFFFFFFFF;
constexpr UINT32 CYAN = 0xFF1CECFE;
constexpr UINT32 GREY = 0xFF9FA0A0;
constexpr UINT32 PAGE_BACKGROUND = 0xFF14202E;
constexpr UINT32 AREA_BACKGROUND = 0xFF1B2B3D;
constexpr UINT32 BAR_BACKGROUND = 0xFF0C141E;

}  // namespace

// Parent keys name records of this table; the DRAM and port lines share
// their node ids.
const PageLayoutRecord KivPageRecords[KIV_PAGE_RECORDS] = {
    {nullptr, 0, 0, P, 0, 45056, 47104},
    {nullptr, 0, 0, I, 45056, 45057, 47105},
    {nullptr, 0, 0, P, 45056, 45058, 47106},
    {nullptr, 4, 0, I, 45058, 45059, 47107},
    {nullptr, 5, 0, I, 45058, 45060, 47108},
    {nullptr, 0, 0, F, 45058, 45061, 47109},
    {OpenDateTime, 0, 0, LAYOUT_CLOCK, 45058, 45066, 47114},
    {nullptr, 0, 0, F, 45058, 45067, 47115},
    {OnKivLanguageIcon, 199, S, B, 45067, 45074, 47122},
    {OnSearchIcon, 195, S, B, 45067, 45078, 47126},
    {OnKivLedIcon, 549, S, B, 45067, 45079, 47127},
    // System information.
    {nullptr, 0, 0, F, 45056, 45083, 47131},
    {nullptr, 278, S, T, 45083, 45084, 47132},
    {nullptr, 279, S, T, 45083, 45085, 47133},
    {nullptr, 280, S, T, 45083, 45086, 47134},
    {nullptr, 282, S, T, 45083, 45087, 47135},
    {nullptr, 284, S, T, 45083, 45088, 47136},
    // CPU temperature with its history, voltage and board temperature.
    {nullptr, 0, 0, F, 45056, 45089, 47137},
    {nullptr, 285, S, T, 45089, 45090, 47138},
    {nullptr, 0, 0, LAYOUT_FAN_CURVE_PREVIEW, 45089, 45091, 47139},
    {nullptr, 286, S, T, 45089, 45092, 47140},
    {nullptr, 0, 0, F, 45056, 45093, 47141},
    {nullptr, 288, S, T, 45093, 45095, 47143},
    {nullptr, 289, S, T, 45093, 45096, 47144},
    {nullptr, 290, S, T, 45093, 45097, 47145},
    {nullptr, 291, S, T, 45093, 45098, 47146},
    // DRAM slots and storage ports.
    {nullptr, 0, 0, F, 45056, 45100, 47148},
    {nullptr, 292, S, T, 45100, 45101, 47149},
    {nullptr, 294, S, T, 45100, 45102, 47150},
    {nullptr, 296, S, T, 45100, 45103, 47150},
    {nullptr, 298, S, T, 45100, 45104, 47150},
    {nullptr, 300, S, T, 45100, 45105, 47150},
    {nullptr, 0, 0, F, 45056, 45115, 47164},
    {nullptr, 309, S, T, 45115, 45117, 47166},
    {nullptr, 0, 0, LAYOUT_VERTICAL_LIST, 45115, 45116, 47165},
    {nullptr, 311, S, T, 45116, 45118, 47167},
    {nullptr, 313, S, T, 45116, 45119, 47167},
    {nullptr, 315, S, T, 45116, 45120, 47167},
    {nullptr, 317, S, T, 45116, 45121, 47167},
    {nullptr, 319, S, T, 45116, 45122, 47167},
    {nullptr, 321, S, T, 45116, 45123, 47167},
    {nullptr, 323, S, T, 45116, 45124, 47167},
    // The memory profile switch.
    {nullptr, 0, 0, F, 45056, 45111, 47161},
    {nullptr, 407, S, T, 45111, 45112, 47160},
    {nullptr, 0, 0, LAYOUT_COMBO_BOX, 45111, 45113, 47162},
    {nullptr, 335, S, T, 45111, 45114, 47163},
    // Fans.
    {nullptr, 0, 0, P, 45056, 45133, 47177},
    {nullptr, 338, S, T, 45133, 45134, 47178},
    {nullptr, 0, 0, F, 45133, 45136, 47180},
    {nullptr, 361, S, T, 45133, 45141, 47185},
    // The CPU fan's curve: still an empty graph, not yet drawn from the fan
    // records (FanLiveRecord) as the fan tuning page's charts are.
    {nullptr, 0, 0, LAYOUT_FAN_CURVE_PREVIEW, 45133, 45143, 47187},
    {OpenFanTuning, 362, S, B, 45133, 45144, 47188},
    // The right column: the performance profile and the boot list.
    {nullptr, 0, 0, P, 45056, 45146, 47190},
    {nullptr, 0, 0, P, 45146, 45148, 47192},
    {nullptr, 364, S, T, 45148, 45149, 47193},
    {nullptr, 365, S, T, 45148, 45150, 47194},
    {nullptr, 367, S, T, 45148, 45160, 47204},
    {nullptr, 368, S, T, 45148, 45162, 47206},
    {nullptr, 369, S, T, 45148, 45164, 47208},
    {StepKivProfileNext, 371, S, B, 45148, 45165, 47209},
    {OnKivProfilePrevious, 0, 0, B, 45148, 45166, 47210},
    {OnKivProfileNext, 0, 0, B, 45148, 45167, 47211},
    {nullptr, 0, 0, P, 45146, 45168, 47212},
    {nullptr, 375, S, T, 45168, 45169, 47213},
    {nullptr, 376, S, T, 45168, 45170, 47214},
    {OnKivSwitchAll, 377, S, B, 45168, 45171, 47215},
    {OnKivBootItemFocus, 0, BOUND_DATA_OPTIONS, LAYOUT_REORDER_LIST, 45168, 45172, 47216},
    {OpenBootPopup, 403, S, B, 45146, 45175, 47219},
    // The bottom bar.
    {nullptr, 0, 0, F, 45056, 45176, 47238},
    {OnKivLoadDefaults, 404, S, B, 45176, 45178, 47240},
    {nullptr, 768, 0, I, 45176, 45177, 47239},
    {OnKivSaveExit, 405, S, B, 45176, 45179, 47241},
    {nullptr, 768, 0, I, 45176, 45177, 47239},
    {LeaveKivMode, 406, S, B, 45176, 45180, 47242},
    {nullptr, 768, 0, I, 45176, 45177, 47239},
    {OnKivPopupItem, 529, S, B, 45176, 45181, 47243},
};

UINT32 KivPageKind(const PageLayoutRecord *Record) {
  switch (Record->Key) {
    case 45056: return ITEM_KIND_KIV_PAGE_ROOT;
    case 45066:
    case 45165:
    case 45171:
    case 45175:
    case 45178:
    case 45179:
    case 45180: return ITEM_KIND_FRAME_BUTTON;
    case 45074:
    case 45078:
    case 45079:
    case 45144:
    case 45181: return ITEM_KIND_TOP_BUTTON;
    case 45166:
    case 45167: return 65574;
    case 45091: return ITEM_KIND_HARDWARE_INFO;
    case 45172: return ITEM_KIND_BOOT_PRIORITY_LIST;
    default: return Record->StringId != 0 && Record->Handler == nullptr && Record->LayoutTypeId == LAYOUT_TEXT ? static_cast<UINT32>(ITEM_KIND_FRAME_TEXT) : 0u;
  }
}

#define AT(node, x, y, w, h) \
  PROPERTY(node, PROP_X, x), PROPERTY(node, PROP_Y, y), PROPERTY(node, PROP_WIDTH, w), PROPERTY(node, PROP_HEIGHT, h)
#define LOOK(node, colour, size) PROPERTY(node, PROP_FOREGROUND_COLOR, colour), PROPERTY(node, PROP_FONT_SIZE, size)
#define AREA(node, x, y, w, h) AT(node, x, y, w, h), PROPERTY(node, PROP_BACKGROUND_COLOR, AREA_BACKGROUND), PROPERTY(node, PROP_FILL, 1)
#define TEXT_AT(node, x, y, w, h, colour, size) AT(node, x, y, w, h), LOOK(node, colour, size), END_BLOCK(node)
#define BUTTON_AT(node, x, y, w, h, size) \
  AT(node, x, y, w, h), LOOK(node, WHITE, size), PROPERTY(node, PROP_FOCUSED_TEXT_COLOR, CYAN), END_BLOCK(node)
#define LINE(node, w, h, colour, size) \
  PROPERTY(node, PROP_WIDTH, w), PROPERTY(node, PROP_HEIGHT, h), LOOK(node, colour, size), END_BLOCK(node)

const LayoutPropertyRecord KivPageProperties[] = {
    AT(47104, 0, 0, 1024, 768), PROPERTY(47104, PROP_BACKGROUND_COLOR, PAGE_BACKGROUND), PROPERTY(47104, PROP_FILL, 1), END_BLOCK(47104),
    AT(47105, 0, 0, 1024, 768), END_BLOCK(47105),
    AT(47106, 0, 0, 1024, 40), PROPERTY(47106, PROP_BACKGROUND_COLOR, BAR_BACKGROUND), PROPERTY(47106, PROP_FILL, 1), END_BLOCK(47106),
    AT(47107, 18, 13, 67, 14), END_BLOCK(47107),
    AT(47108, 95, 11, 360, 19), END_BLOCK(47108),
    AT(47114, 18, 3, 160, 34), LOOK(47114, WHITE, 16), END_BLOCK(47114),
    AT(47115, 560, 8, 460, 25), END_BLOCK(47115),
    // The shortcut buttons show their balloons while the pointer rests on them.
    PROPERTY(47122, PROP_REPORT_HOVER, 1), BUTTON_AT(47122, 0, 0, 90, 25, 12), PROPERTY(47126, PROP_REPORT_HOVER, 1),
    BUTTON_AT(47126, 0, 0, 110, 25, 12), PROPERTY(47127, PROP_REPORT_HOVER, 1), BUTTON_AT(47127, 0, 0, 150, 25, 12),
    AREA(47131, 18, 48, 238, 157), END_BLOCK(47131),
    TEXT_AT(47132, 0, 0, 238, 22, CYAN, 16),
    LINE(47133, 238, 20, WHITE, 12), LINE(47134, 238, 36, WHITE, 12), LINE(47135, 238, 20, WHITE, 12), LINE(47136, 238, 20, WHITE, 12),
    AREA(47137, 258, 48, 248, 157), END_BLOCK(47137),
    TEXT_AT(47138, 0, 0, 240, 22, CYAN, 16), AT(47139, 0, 0, 200, 80), END_BLOCK(47139), TEXT_AT(47140, 0, 0, 240, 30, WHITE, 24),
    AREA(47141, 508, 48, 218, 157), END_BLOCK(47141),
    LINE(47143, 218, 22, CYAN, 14), LINE(47144, 218, 32, WHITE, 24), LINE(47145, 218, 22, CYAN, 14), LINE(47146, 218, 32, WHITE, 24),
    AREA(47148, 18, 207, 353, 160), END_BLOCK(47148),
    TEXT_AT(47149, 0, 0, 353, 22, CYAN, 16), LINE(47150, 353, 20, WHITE, 12),
    AREA(47164, 373, 207, 353, 228), END_BLOCK(47164),
    TEXT_AT(47166, 0, 0, 353, 22, CYAN, 16), AT(47165, 0, 24, 353, 200), END_BLOCK(47165), LINE(47167, 353, 20, WHITE, 12),
    AREA(47161, 18, 369, 353, 66), END_BLOCK(47161),
    TEXT_AT(47160, 0, 0, 120, 22, CYAN, 16), AT(47162, 0, 0, 93, 25), LOOK(47162, WHITE, 12), END_BLOCK(47162),
    TEXT_AT(47163, 0, 0, 200, 22, WHITE, 12),
    AREA(47177, 18, 437, 708, 246), END_BLOCK(47177),
    TEXT_AT(47178, 10, 4, 300, 22, CYAN, 16), AT(47180, 10, 30, 400, 210), END_BLOCK(47180),
    PROPERTY(47181, PROP_WIDTH, 400), PROPERTY(47181, PROP_HEIGHT, 40), END_BLOCK(47181),
    PROPERTY(47182, PROP_WIDTH, 32), PROPERTY(47182, PROP_HEIGHT, 32), END_BLOCK(47182),
    LINE(47183, 160, 32, GREY, 14), LINE(47184, 200, 32, WHITE, 14),
    TEXT_AT(47185, 430, 4, 270, 22, CYAN, 16), AT(47187, 430, 30, 270, 169), END_BLOCK(47187),
    BUTTON_AT(47188, 560, 206, 140, 30, 14),
    AT(47190, 727, 48, 297, 655), END_BLOCK(47190),
    AREA(47192, 0, 0, 297, 228), END_BLOCK(47192),
    TEXT_AT(47193, 10, 4, 277, 22, CYAN, 16), TEXT_AT(47194, 10, 28, 277, 40, GREY, 12),
    TEXT_AT(47204, 10, 80, 90, 20, GREY, 12), TEXT_AT(47206, 104, 80, 90, 20, GREY, 12), TEXT_AT(47208, 198, 80, 90, 20, GREY, 12),
    BUTTON_AT(47209, 50, 150, 197, 40, 20), BUTTON_AT(47210, 15, 157, 25, 25, 12), BUTTON_AT(47211, 257, 157, 25, 25, 12),
    AREA(47212, 0, 230, 297, 311), END_BLOCK(47212),
    TEXT_AT(47213, 10, 4, 200, 22, CYAN, 16), TEXT_AT(47214, 10, 28, 277, 20, GREY, 12), BUTTON_AT(47215, 200, 4, 90, 22, 12),
    AT(47216, 13, 56, 271, 245), PROPERTY(47216, PROP_LAYOUT_PARAM_1, 0), PROPERTY(47216, PROP_LAYOUT_PARAM_2, 100),
    PROPERTY(47216, PROP_LAYOUT_PARAM_7, 4), PROPERTY(47216, PROP_LAYOUT_PARAM_8, 4), END_BLOCK(47216),
    LINE(47229, 271, 54, WHITE, 12), LINE(47230, 271, 54, WHITE, 12), LINE(47231, 271, 54, WHITE, 12), LINE(47233, 271, 54, WHITE, 12),
    BUTTON_AT(47219, 0, 550, 297, 40, 16),
    AT(47238, 0, 708, 1024, 29), PROPERTY(47238, PROP_BACKGROUND_COLOR, BAR_BACKGROUND), PROPERTY(47238, PROP_FILL, 1), END_BLOCK(47238),
    BUTTON_AT(47240, 0, 0, 130, 29, 14), PROPERTY(47239, PROP_WIDTH, 2), PROPERTY(47239, PROP_HEIGHT, 26), END_BLOCK(47239),
    BUTTON_AT(47241, 0, 0, 160, 29, 14), BUTTON_AT(47242, 0, 0, 190, 29, 14), PROPERTY(47243, PROP_REPORT_HOVER, 1), BUTTON_AT(47243, 0, 0, 140, 29, 14),
    END_TABLE(),
};
const UINT32 KivPagePropertyCount = sizeof(KivPageProperties) / sizeof(KivPageProperties[0]);

const KIV_SENSOR_ENTRY KivSensorTable[KIV_SENSOR_ROTATION] = {
    {16, 339, 340}, {17, 341, 342}, {18, 343, 344}, {19, 345, 346}, {22, 359, 360}, {5, 288, 289}, {7, 290, 291},
};

// ---- the page ------------------------------------------------------------------

WidgetNode *KivRoot = nullptr;
KIV_STATE Kiv = {0, 0, 0, 0xFF, 0xFF, 0, 0, {}, nullptr};

namespace {

WidgetNode *KivNodes = nullptr;
// The boot rows of the list (one node array) and the order they show.
WidgetNode *BootRows = nullptr;
UINTN BootRowCount = 0;
UINT16 *BootOrderShown = nullptr;  // pool: the cached BootOrder when the list was built
UINTN BootOrderShownSize = 0;

// The memory profile switch's options by the board data protocol's state.
UINT16 MemoryOptions[3] = {};
BoardListData MemorySwitch = {};

constexpr UINT32 PROFILE_COLOURS[4] = {0xFF6CE55A, 0xFFFFFFFF, 0xFFFF0037, 0xFF1CECFE};

CControl *ControlOf(WidgetNode *Node) { return Node != nullptr && Node->Widget != nullptr ? Node->Widget->AsControl() : nullptr; }
CWidget *WidgetOf(WidgetNode *Node) { return Node != nullptr && Node->Widget != nullptr ? Node->Widget->GetWidget() : nullptr; }
WidgetNode *Node(INT32 Id) { return KivRoot != nullptr ? FindNodeById(KivRoot, Id) : nullptr; }

// A summary text under a string id ("N/A" stays when there is none).
VOID StoreSummary(INT32 Item, UINT16 StringId, const CHAR16 *Prefix) {
  CHAR16 *text = nullptr;
  UINT64 raw = 0;
  (VOID)FormatSystemSummaryText(Item, &text, &raw);  // always succeeds; no text leaves the string
  if (text == nullptr) return;
  TraceFailure("a KIV summary text", SetHiiStringAllLanguages(EngineHiiHandle, StringId, u"%s%s", Prefix, text));
  FreeAndClear(&text);
}

VOID StoreSystemTexts() {
  StoreSummary(0, 279, u"");
  StoreSummary(1, 280, u"");
  StoreSummary(2, 282, u"Speed: ");
  StoreSummary(8, 284, u"Memory: ");
  for (UINT8 slot = 0; slot < 4; ++slot) {
    CHAR16 *text = nullptr;
    FormatDimmSlotText(slot, &text);
    if (text != nullptr) TraceFailure("a memory slot's line", SetHiiStringAllLanguages(EngineHiiHandle, static_cast<UINT16>(294 + 2 * slot), u"%s", text));
    FreeAndClear(&text);
  }
  for (UINT8 port = 0; port < STORAGE_PORT_COUNT; ++port) {
    CHAR16 *entry = nullptr;
    (VOID)GetStoragePortEntry(port, &entry);  // always succeeds; no table leaves "N/A"
    if (entry != nullptr) TraceFailure("a storage port's line", SetHiiStringAllLanguages(EngineHiiHandle, static_cast<UINT16>(311 + 2 * port), u"%s", entry));
  }
}

VOID RefreshKivTexts() {
  if (KivRoot == nullptr) return;
  RefreshNodeText(KivRoot);
  RaiseUpdateLevel(KivRoot, NODE_UPDATE_OPTIONS);
}

BOOLEAN NoProfileZero() {
  UINT8 type = 0;
  (VOID)GetPlatformType(&type, nullptr);  // without the protocol the type stays 0
  return type == 3 || IsFamily17Model08Cpu();
}

// Frees board nodes of their own with their items and payloads.
VOID FreeBoardNodes(WidgetNode *Node) {
  if (Node == nullptr) return;
  for (WidgetNode *c = Node->FirstChild; c != nullptr;) {
    WidgetNode *next = c->Next;
    FreeBoardNodes(c);
    c = next;
  }
  FreeNodeContents(Node);
  HeapFree(Node);
}

// A board node of its own (freed with FreeBoardNodes).
WidgetNode *NewBoardNode(UINT32 Kind, UINT16 StringId, UINT32 Layout, INT32 NodeId) {
  auto *node = static_cast<WidgetNode *>(HeapAllocZero(sizeof(WidgetNode)));
  auto *item = static_cast<NodeItem *>(HeapAllocZero(sizeof(NodeItem)));
  auto *payload = static_cast<BoardItemData *>(HeapAllocZero(sizeof(BoardItemData)));
  if (node == nullptr || item == nullptr || payload == nullptr) {
    HeapFree(node), HeapFree(item), HeapFree(payload);
    return nullptr;
  }
  payload->StringId = StringId;
  item->Class = ITEM_CLASS_BOARD;
  item->Kind = Kind;
  item->Payload = payload;
  node->Item = item;
  node->LayoutTypeId = Layout;
  node->NodeId = NodeId;
  node->ValueStyle = StringId != 0 ? static_cast<UINT32>(BOUND_TEXT) : 0u;
  node->UpdateLevel = NODE_UPDATE_OPTIONS;
  return node;
}

BOOLEAN MakeBootRow(WidgetNode *Row, UINT16 Number) {
  if (!MakeBoardButtonRow(Row, KIV_NODE_BOOT_ROW + GetBootDeviceIconType(Number), ITEM_KIND_BOOT_PRIORITY_ENTRY)) return FALSE;
  static_cast<BoardItemData *>(Row->Item->Payload)->StringId = Number;
  return TRUE;
}

VOID SetMemoryIndex(UINT8 Index) {
  MemorySwitch.CurrentIndex = Index;
  MemorySwitch.TitleStringId = Index < MemorySwitch.OptionCount ? MemoryOptions[Index] : 0;
}

VOID StoreMemoryValue(const CHAR16 *Text) {
  TraceFailure("the memory profile's value", SetHiiStringAllLanguages(EngineHiiHandle, 335, u"%s", Text));
}

VOID StoreProfileName() {
  BOARD_DATA_PROTOCOL *board = BoardDataProtocol();
  CHAR16 name[BOARD_TEXT_CHARS] = {};
  if (board == nullptr || board->GetMemoryProfileName == nullptr || EFI_ERROR(board->GetMemoryProfileName(board, name, BOARD_TEXT_CHARS)))
    name[0] = 0;
  name[BOARD_TEXT_CHARS - 1] = 0;
  StoreMemoryValue(name[0] != 0 ? name : u"Disabled");
}

}  // namespace

// ---- building ----------------------------------------------------------------

VOID BuildKivPage() {
  ReleaseKivPage();
  PageLayoutRecord table[KIV_PAGE_RECORDS + 1] = {};
  CopyBytes(table, KivPageRecords, sizeof KivPageRecords);
  UINT32 count = KIV_PAGE_RECORDS + 1;
  if (Session.BoardItemHideFlag != 0) {
    const UINT32 hidden[] = {KIV_KEY_BOARD_IMAGE};
    TraceFailure("the KIV page's hidden item", RemoveLayoutRecords(table, &count, hidden, 1));
  }
  WidgetNode *nodes = nullptr;
  EFI_STATUS status = BuildPageFromTables(table, count - 1, KivPageProperties, KivPageKind, &nodes);
  if (EFI_ERROR(status)) {
    TraceFailure("building the KIV page", status);
    return;
  }
  KivNodes = nodes;
  KivRoot = &nodes[0];
  for (UINT32 i = 0; i + 1 < count; ++i) {
    WidgetNode &n = nodes[i];
    if (n.LayoutKey == static_cast<INT32>(KIV_KEY_ROOT) || n.LayoutTypeId == LAYOUT_BUTTON) n.Clickable = 1;
  }
  // The memory profile switch carries the list payload.
  if (WidgetNode *sw = Node(KIV_NODE_MEMORY_SWITCH)) {
    NodeItem *item = ItemOf(sw);
    if (item != nullptr) {
      HeapFree(item->Payload);
      MemorySwitch.OptionStringIds = MemoryOptions;
      MemorySwitch.Handler = OnKivMemoryProfileClick;
      item->Payload = &MemorySwitch;
      item->Kind = ITEM_KIND_BOARD_LIST;
      sw->ValueStyle = BOUND_OPTION_TEXT;
      sw->SubStyle = BOUND_DATA_OPTIONS;
      sw->Clickable = 1;
    }
  }
  // With "Setup" byte 246 set, the SATA list stays empty.
  UINT8 hidePorts = 0;
  if (CachedSetupByte(246, &hidePorts) && hidePorts == 1) {
    if (WidgetNode *list = Node(KIV_NODE_PORT_LIST)) list->FirstChild = nullptr;
  }
  ApplyLayoutProperties(KivRoot, KivPageProperties);
}

VOID BuildKivSensorRows() {
  WidgetNode *rows = Node(KIV_NODE_FAN_ROWS);
  if (rows == nullptr) return;
  for (UINTN i = 0; i < KIV_FAN_ROWS; ++i) {
    const KIV_SENSOR_ENTRY &e = KivSensorTable[i];
    WidgetNode *row = NewBoardNode(ITEM_KIND_PLAIN_LABEL, 0, LAYOUT_FLOW_CONTAINER, 47181);
    WidgetNode *icon = NewBoardNode(ITEM_KIND_PLAIN_LABEL, 0, LAYOUT_IMAGE, 47182);
    WidgetNode *label = NewBoardNode(ITEM_KIND_FRAME_TEXT, e.LabelId, LAYOUT_TEXT, 47183);
    WidgetNode *value = NewBoardNode(ITEM_KIND_FRAME_TEXT, e.ValueId, LAYOUT_TEXT, 47184);
    if (row == nullptr || icon == nullptr || label == nullptr || value == nullptr) {
      FreeBoardNodes(row), FreeBoardNodes(icon), FreeBoardNodes(label), FreeBoardNodes(value);
      TraceFailure("a KIV fan row", EFI_OUT_OF_RESOURCES);
      return;
    }
    AppendChildNode(row, icon);
    AppendChildNode(row, label);
    AppendChildNode(row, value);
    AppendChildNode(rows, row);
  }
  ApplyLayoutProperties(rows, KivPageProperties);
}

VOID InitKivPage() {
  StoreSystemTexts();
  SyncOcPresetToManual();
  Kiv.ProfileIndex = ReadKivProfile();
  BuildKivPage();
  BuildKivSensorRows();
}

// ---- the boot list ----------------------------------------------------------------

VOID FreeKivBootList(WidgetNode *First) {
  (VOID)First;  // the rows are one array; every row goes with it
  WidgetNode *list = Node(KIV_NODE_BOOT_LIST);
  if (list != nullptr) {
    DetachPageWidgets(list);
    list->FirstChild = nullptr;
  }
  for (UINTN i = 0; BootRows != nullptr && i < BootRowCount; ++i) FreeNodeContents(&BootRows[i]);
  HeapFree(BootRows);
  BootRows = nullptr;
  BootRowCount = 0;
  FreeAndClear(&BootOrderShown);
  BootOrderShownSize = 0;
}

VOID BuildKivBootList() {
  WidgetNode *list = Node(KIV_NODE_BOOT_LIST);
  if (list == nullptr) return;
  VOID *cached = nullptr;
  UINTN size = 0;
  FreeAndClear(&PendingBootOrder);
  PendingBootOrderSize = 0;
  cached = GetCachedVariable(VAR_INDEX_BOOT_ORDER, &size);
  if (cached == nullptr || size < sizeof(UINT16)) return;  // no BootOrder: the list stays empty
  BootOrderShown = static_cast<UINT16 *>(AllocPool(size));
  if (BootOrderShown == nullptr) return;
  CopyBytes(BootOrderShown, cached, size);
  BootOrderShownSize = size;
  PendingBootOrderSize = size;
  const UINTN entries = size / sizeof(UINT16);
  BootRows = static_cast<WidgetNode *>(HeapAllocArray(entries, sizeof(WidgetNode)));
  if (BootRows == nullptr) {
    TraceFailure("the KIV boot list", EFI_OUT_OF_RESOURCES);
    return;
  }
  for (UINTN i = 0; i < entries; ++i) {
    const UINT16 number = ReadU16(reinterpret_cast<const UINT8 *>(BootOrderShown) + 2 * i);
    if (number == 0xFFFF) continue;
    const BOOT_OPTION *option = FindBootOption(number);
    if (option == nullptr || (option->Attributes & LOAD_OPTION_HIDDEN) != 0) continue;
    // The list reorders as many rows as a reorder list holds; the entries
    // after them keep their places.
    if (BootRowCount == BOOT_PRIORITY_MAX_ROWS) break;
    if (!MakeBootRow(&BootRows[BootRowCount], number)) break;
    AppendChildNode(list, &BootRows[BootRowCount]);
    ++BootRowCount;
  }
  ApplyLayoutProperties(list, KivPageProperties);
  RaiseUpdateLevel(list, NODE_UPDATE_REBUILD);
}

BOOLEAN IsKivBootList(const NodeItem *Item) {
  WidgetNode *list = Node(KIV_NODE_BOOT_LIST);
  return Item != nullptr && list != nullptr && ItemOf(list) == Item;
}

VOID *KivBootOrderValue() {
  if (BootRowCount == 0) return nullptr;
  auto *value = static_cast<BOUND_ORDERED_VALUES *>(HeapAllocZero(sizeof(BOUND_ORDERED_VALUES)));
  if (value == nullptr) return nullptr;
  // The rows' option numbers in their order: the reorder list reads them.
  static UINT16 shown[BOOT_PRIORITY_MAX_ROWS];
  UINTN n = 0;
  for (WidgetNode *row = Node(KIV_NODE_BOOT_LIST) != nullptr ? Node(KIV_NODE_BOOT_LIST)->FirstChild : nullptr;
       row != nullptr && n < BOOT_PRIORITY_MAX_ROWS; row = row->Next)
    shown[n++] = static_cast<const BoardItemData *>(ItemOf(row)->Payload)->StringId;
  value->Code = BOUND_DATA_OPTIONS;
  value->Count = static_cast<UINT8>(n);
  value->Values = shown;
  return value;
}

BOOLEAN TakeKivBootOrder(const UINT16 *Values) {
  if (Values == nullptr || BootOrderShown == nullptr || BootRowCount == 0) return FALSE;
  // The rows shown are a subset of the order (hidden options and 0xFFFF
  // keep their places); their new order fills the places the shown rows had.
  const UINTN entries = BootOrderShownSize / sizeof(UINT16);
  auto *order = static_cast<UINT16 *>(AllocPool(BootOrderShownSize));
  if (order == nullptr) return FALSE;
  CopyBytes(order, BootOrderShown, BootOrderShownSize);
  UINTN next = 0;
  for (UINTN i = 0; i < entries; ++i) {
    BOOLEAN shownRow = FALSE;
    for (UINTN r = 0; r < BootRowCount; ++r)
      if (static_cast<const BoardItemData *>(BootRows[r].Item->Payload)->StringId == order[i]) shownRow = TRUE;
    if (!shownRow) continue;
    if (next >= BootRowCount) break;
    order[i] = Values[next++];
  }
  // A list that is not a permutation of the rows shown is not taken.
  for (UINTN r = 0; r < BootRowCount; ++r) {
    const UINT16 number = static_cast<const BoardItemData *>(BootRows[r].Item->Payload)->StringId;
    UINTN seen = 0;
    for (UINTN k = 0; k < BootRowCount; ++k) seen += Values[k] == number ? 1 : 0;
    if (seen != 1) {
      FreeAndClear(&order);
      return FALSE;
    }
  }
  FreeAndClear(&PendingBootOrder);
  PendingBootOrder = order;
  PendingBootOrderSize = BootOrderShownSize;
  return TRUE;
}

EFI_STATUS FindCachedBootOrder(const CHAR16 *Name, const EFI_GUID *Guid, VOID **Buffer, UINTN *Size) {
  (VOID)Name, (VOID)Guid;  // always the global BootOrder
  return FindBoardCachedVariable(u"BootOrder", &EFI_GLOBAL_VARIABLE, Buffer, Size);
}

VOID CommitKivBootOrder() {
  if (PendingBootOrder == nullptr) return;
  VOID *cached = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(FindCachedBootOrder(u"BootOrder", &EFI_GLOBAL_VARIABLE, &cached, &size)) || cached == nullptr) return;
  if (size != PendingBootOrderSize) {
    DebugPrint(0, "front end: the KIV boot order (%d bytes) no longer fits BootOrder (%d bytes)\n", (UINT32)PendingBootOrderSize,
               (UINT32)size);
    return;
  }
  CopyBytes(cached, PendingBootOrder, size);
}

// ---- the profiles ---------------------------------------------------------------

UINT8 ReadKivProfile() {
  UINT8 value = 0, count = OC_PRESET_COUNT;
  if (EFI_ERROR(GetOcPreset(&value, &count))) return Kiv.ProfileIndex;
  if (count == 0) count = 1;
  Kiv.ProfileCount = count;
  return value < count ? value : static_cast<UINT8>(count - 1);
}

VOID UpdateKivProfile() {
  WidgetNode *name = Node(KIV_NODE_PROFILE_NAME);
  if (Kiv.ProfileShown == 0xFF) Kiv.ProfileIndex = ReadKivProfile();
  else if (Kiv.ProfileIndex == Kiv.ProfileShown) return;
  const UINT8 index = Kiv.ProfileIndex < 4 ? Kiv.ProfileIndex : 3;
  if (NodeItem *item = ItemOf(name)) static_cast<BoardItemData *>(item->Payload)->StringId = static_cast<UINT16>(370 + index);
  if (CControl *control = ControlOf(name)) {
    for (UINT32 s = 0; s < 4; ++s) control->TextColours[s] = PROFILE_COLOURS[index];
    control->UpdateStateColours();
  }
  Kiv.ProfileShown = Kiv.ProfileIndex;
  RefreshNodeText(name);
  ApplyNodeUpdates(name);
}

namespace {
VOID StepProfile(NodeItem *Item, BOOLEAN Forward) {
  Session.ReturnItem = Item;
  const UINT8 count = Kiv.ProfileCount;
  // With fewer than two presets there is nothing to step to.
  if (count < 2) return;
  const UINT8 last = static_cast<UINT8>(count - 2);  // "Customized" is shown but never reached
  UINT8 index = Kiv.ProfileIndex;
  if (Forward) index = index < last ? static_cast<UINT8>(index + 1) : 0;
  else index = index > 0 && index <= last ? static_cast<UINT8>(index - 1) : last;
  if (NoProfileZero()) {
    if (Forward && index == 0) index = last >= 1 ? 1 : 0;
    if (!Forward && index == 0) index = last;
  }
  Kiv.ProfileIndex = Kiv.ProfileChosen = index;
  UpdateKivProfile();
}
}  // namespace

VOID StepKivProfileNext(NodeItem *Item) { StepProfile(Item, TRUE); }
VOID OnKivProfileNext(NodeItem *Item) { StepProfile(Item, TRUE); }
VOID OnKivProfilePrevious(NodeItem *Item) { StepProfile(Item, FALSE); }

VOID ApplyKivProfile() { SetOcPreset(Kiv.ProfileIndex); }

VOID UpdateKivMemoryProfile(UINT8 ForceOff) {
  BOARD_DATA_PROTOCOL *board = BoardDataProtocol();
  UINT8 state = 0, stored = 255;
  if (board == nullptr || board->GetMemoryProfile == nullptr || EFI_ERROR(board->GetMemoryProfile(board, &state, &stored))) state = 0;
  switch (state) {
    case 1: MemoryOptions[0] = 408, MemoryOptions[1] = 411, MemorySwitch.OptionCount = 2; break;
    case 2: MemoryOptions[0] = 409, MemoryOptions[1] = 411, MemorySwitch.OptionCount = 2; break;
    case 3: MemoryOptions[0] = 408, MemoryOptions[1] = 409, MemoryOptions[2] = 411, MemorySwitch.OptionCount = 3; break;
    default: MemoryOptions[0] = 411, MemorySwitch.OptionCount = 1; break;
  }
  RaiseUpdateLevel(Node(KIV_NODE_MEMORY_SWITCH), NODE_UPDATE_OPTIONS);
  RaiseUpdateLevel(Node(KIV_NODE_MEMORY_VALUE), NODE_UPDATE_OPTIONS);
  if (ForceOff != 0 || state == 0) {
    StoreMemoryValue(u"Disabled");
    SetMemoryIndex(state == 0 ? 0 : state == 3 ? 2 : 1);
    return;
  }
  const UINT8 index = stored == 255 ? (state == 3 ? 2 : 1) : stored;
  SetMemoryIndex(index < MemorySwitch.OptionCount ? index : static_cast<UINT8>(MemorySwitch.OptionCount - 1));
  StoreProfileName();
}

VOID OnKivMemoryProfileClick(NodeItem *Item) {
  Session.ReturnItem = Item;
  BOARD_DATA_PROTOCOL *board = BoardDataProtocol();
  UINT8 state = 0, stored = 255;
  if (board == nullptr || board->GetMemoryProfile == nullptr || EFI_ERROR(board->GetMemoryProfile(board, &state, &stored))) return;
  const UINT8 index = static_cast<UINT8>(MemorySwitch.CurrentIndex);
  if (board->SetMemoryProfile != nullptr) TraceFailure("the memory profile", board->SetMemoryProfile(board, index));
  const BOOLEAN off = (index == 1 && (state == 1 || state == 2)) || (index == 2 && state == 3);
  if (off) StoreMemoryValue(u"Disabled");
  else StoreProfileName();
  SetMemoryIndex(index);
  RefreshNodeText(Session.ReturnPage);
  ApplyNodeUpdates(Session.ReturnPage);
}

// ---- live values ----------------------------------------------------------------

VOID RefreshKivSensorValue(NodeItem *Item) {
  (VOID)Item;
  if (Kiv.SensorPosition >= KIV_SENSOR_ROTATION) Kiv.SensorPosition = 0;
  const KIV_SENSOR_ENTRY &e = KivSensorTable[Kiv.SensorPosition];
  CHAR16 *text = nullptr;
  UINT64 raw = 0;
  (VOID)FormatSystemSummaryText(e.Item, &text, &raw);  // always succeeds
  if (text != nullptr) TraceFailure("a KIV sensor value", SetHiiStringAllLanguages(EngineHiiHandle, e.ValueId, u"%s", text));
  FreeAndClear(&text);
  if (e.Item >= 16 && e.Item <= 22) Kiv.FanSpeeds[e.Item - 16] = raw;
  const INT32 areas[] = {KIV_NODE_FAN_ROWS, KIV_NODE_TEMPERATURE, KIV_NODE_VOLTAGES};
  for (INT32 id : areas) {
    WidgetNode *area = Node(id);
    if (area == nullptr) continue;
    RefreshNodeText(area);
    ApplyNodeUpdates(area);
  }
  if (++Kiv.SensorPosition < KIV_SENSOR_ROTATION) return;
  StoreSummary(6, 286, u"");
  if (WidgetNode *t = Node(KIV_NODE_TEMPERATURE)) {
    RefreshNodeText(t);
    ApplyNodeUpdates(t);
  }
}

// ---- the right column and the buttons ---------------------------------------------

VOID OnKivSwitchAll(NodeItem *Item) {
  Session.ReturnItem = Item;
  Kiv.SwitchAll = Kiv.SwitchAll == 0 ? 1 : 0;
  CWidget *profile = WidgetOf(Node(KIV_NODE_PROFILE_AREA));
  CWidget *boot = WidgetOf(Node(KIV_NODE_BOOT_AREA));
  CWidget *list = WidgetOf(Node(KIV_NODE_BOOT_LIST));
  // Design heights of a 768-line screen, scaled to the screen's.
  const INT32 lines = ScreenHeight != 0 ? static_cast<INT32>(ScreenHeight) : 768;
  auto scaled = [lines](INT32 v) { return v * lines / 768; };
  if (profile != nullptr) {
    profile->SetVisible(Kiv.SwitchAll == 0 ? 1 : 0);
    profile->SetHeight(Kiv.SwitchAll == 0 ? scaled(228) : 0);
  }
  if (boot != nullptr) {
    boot->SetY(Kiv.SwitchAll == 0 ? scaled(230) : 0);
    boot->SetHeight(Kiv.SwitchAll == 0 ? scaled(311) : scaled(541));
  }
  if (list != nullptr) list->SetHeight(Kiv.SwitchAll == 0 ? scaled(245) : scaled(473));
  if (CControl *control = ControlOf(Node(KIV_NODE_BOOT_LIST))) static_cast<CReorderListContainer *>(control)->ResetReorderList();
}

VOID OnKivSaveExit(NodeItem *Item) {
  (VOID)Item;
  OnF10SaveExit(nullptr, nullptr, nullptr);
}

VOID OnKivLoadDefaults(NodeItem *Item) {
  (VOID)Item;
  OnF5LoadDefaults(nullptr, nullptr, nullptr);
}

VOID OnKivBootItemFocus(NodeItem *Item) { Session.ReturnItem = Item; }

// ---- entering and leaving -----------------------------------------------------------

VOID EnterKivMode(UINT32 Argument) {
  (VOID)Argument;
  if (KivRoot == nullptr) return;
  if (Kiv.ShownOnce != 0) FreeKivBootList(nullptr);
  BuildKivBootList();
  UpdateKivMemoryProfile(0);
  SyncOcPresetToManual();
  Kiv.ProfileIndex = ReadKivProfile();
  RefreshKivTexts();
  ShowPage(KivRoot, nullptr);
  UpdateKivProfile();
  Session.ReturnPage = KivRoot;
  Session.ReturnItem = ItemOf(KivRoot);
  Kiv.ShownOnce = 1;
}

VOID ShowKivPage(NodeItem *Item) { OnF7AdvancedToKiv(Item); }

VOID OnF7AdvancedToKiv(NodeItem *Item) {
  (VOID)Item;
  Kiv.SavedReturnItem = Session.ReturnItem;
  EnterKivMode(0);
}

VOID OnF7Switch() {
  if (ShownPageNode != nullptr && ShownPageNode == AdvancedMode.AdvancedRoot) {
    OnF7AdvancedToKiv(nullptr);
    return;
  }
  if (ShownPageNode != nullptr && ShownPageNode == KivRoot) {
    Session.ReturnItem = Kiv.SavedReturnItem;
    LeaveKivMode(nullptr);
  }
}

VOID LeaveKivMode(NodeItem *Item) {
  (VOID)Item;
  CommitKivBootOrder();
  ApplyKivProfile();
  if (AdvancedMode.AdvancedRoot == nullptr) return;
  NodeItem *focus = AdvancedMode.AdvancedFocusItem != nullptr ? AdvancedMode.AdvancedFocusItem : ItemOf(AdvancedMode.AdvancedRoot);
  Session.ReturnItem = focus;
  Session.ReturnPage = AdvancedMode.AdvancedRoot;
  RaiseUpdateLevel(AdvancedMode.AdvancedRoot, NODE_UPDATE_OPTIONS);
  ShowPage(AdvancedMode.AdvancedRoot, focus);
  if (AdvancedMode.CurrentAdvancedPage != nullptr) {
    RefreshNodeText(AdvancedMode.CurrentAdvancedPage);
    ApplyNodeUpdates(AdvancedMode.AdvancedRoot);
  } else if (AdvancedMode.AdvancedPageIndex != 0xFFFF) {
    OpenAdvancedPage(AdvancedMode.AdvancedPageIndex);
  }
}

VOID KeepKivBeforeDefaults() {
  RememberOcPresetState();
  SyncOcPresetToManual();
}

VOID ReloadKivAfterDefaults() {
  FreeKivBootList(nullptr);
  BuildKivBootList();
  Kiv.ProfileIndex = ReadKivProfile();
  Kiv.ProfileShown = 0xFF;
  UpdateKivProfile();
}

VOID ReleaseKivPage() {
  FreeKivBootList(nullptr);
  if (KivNodes != nullptr) {
    if (ShownPageNode == KivRoot) ShownPageNode = nullptr;
    if (WidgetNode *sw = Node(KIV_NODE_MEMORY_SWITCH))
      if (NodeItem *item = ItemOf(sw)) item->Payload = nullptr;  // the switch's payload is static
    DetachPageWidgets(KivRoot);
    // The fan rows are nodes of their own.
    if (WidgetNode *rows = Node(KIV_NODE_FAN_ROWS)) {
      WidgetNode *row = rows->FirstChild;
      rows->FirstChild = nullptr;
      while (row != nullptr) {
        WidgetNode *next = row->Next;
        row->Next = row->Previous = row->Parent = nullptr;
        FreeBoardNodes(row);
        row = next;
      }
    }
    FreePageTree(KivRoot);
    HeapFree(KivNodes);
    KivNodes = nullptr;
  }
  KivRoot = nullptr;
  Kiv.ShownOnce = 0;
  Kiv.ProfileShown = 0xFF;
  Kiv.SensorPosition = 0;
}
