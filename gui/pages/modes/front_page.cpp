#include "gui/pages/modes/front_page.h"

#include "engine/engine_globals.h"
#include "engine/screen.h"
#include "engine/strings/engine_strings.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_upcalls.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/containers/reorder_list.h"
#include "gui/framework/controls/layout_ids.h"
#include "gfx/port/heap.h"
#include "gui/framework/input_manager.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/page_display.h"
#include "post/boot/boot_flow_table.h"
#include "post/boot/boot_launch.h"
#include "post/boot/boot_menu.h"
#include "post/boot/boot_options.h"
#include "post/screen/post_screen.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "support/tables.h"
#include "support/variable.h"
#include "uefi/device_path.h"
#include "uefi/protocols/graphics_output.h"
#include "uefi/runtime_services.h"

static_assert(BOOT_PRIORITY_MAX_ROWS == REORDER_ORDER_ENTRIES, "a reorder list's rows");

WidgetNode *FrontPageRoot = nullptr;
WidgetNode *BootPriorityRoot = nullptr;
WidgetNode *BootMenuRoot = nullptr;
UINT16 *FPLayoutOrder = nullptr;
UINT16 FPLayoutOrderCount = 0;

namespace {

// The front page's place among the dialog pages (the pages that hide the
// hosted display window).
constexpr UINTN FRONT_PAGE_DIALOG_SLOT = 3;
constexpr UINT32 FP_LAYOUT_ORDER_ATTRIBUTES =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT16 BBS_DEVICE_TYPE_FLOPPY = 1;
constexpr UINT16 BBS_DEVICE_TYPE_CDROM = 3;
constexpr UINT16 BBS_DEVICE_TYPE_USB = 5;
// A BBS device path node: its header, then the 16-bit device type.
constexpr UINTN BBS_NODE_DEVICE_TYPE_AT = 4;

WidgetNode *FrontNodes = nullptr;
WidgetNode *BootPriorityNodes = nullptr;
WidgetNode *BootMenuNodes = nullptr;
// The rows made at run time: one node array per list.
WidgetNode *BootPriorityRows = nullptr;
UINTN BootPriorityRowCount = 0;
WidgetNode *BootMenuRows = nullptr;
UINTN BootMenuRowCount = 0;
// BootOrder as read when the boot priority page was built, its first rows
// in the order they are shown now; the entries past the rows and an odd
// last byte stay as read.
UINT8 *BootOrderShown = nullptr;
UINTN BootOrderShownSize = 0;

UINT32 FrontPageKind(const PageLayoutRecord *Record) {
  switch (Record->Key) {
    case FRONT_PAGE_KEY_ROOT: return ITEM_KIND_FRONT_PAGE_ROOT;
    case FRONT_PAGE_KEY_LIST: return ITEM_KIND_FRONT_PAGE_BUTTONS;
    case 43:
    case 44: return ITEM_KIND_FRONT_PAGE_TEXT;
    default:
      if (Record->ParentKey == FRONT_PAGE_KEY_LIST) return ITEM_KIND_FRONT_PAGE_ENTER_SETUP + (Record->Key - 45);
      return 0;
  }
}

UINT32 BootPriorityKind(const PageLayoutRecord *Record) {
  switch (Record->Key) {
    case BOOT_PRIORITY_KEY_ROOT: return ITEM_KIND_BOOT_PRIORITY_ROOT;
    case 52: return ITEM_KIND_BOOT_PRIORITY_EXIT;
    case 53:
    case 55: return ITEM_KIND_FRONT_PAGE_TEXT;
    case 54: return ITEM_KIND_BOOT_PRIORITY_TABS;
    case BOOT_PRIORITY_KEY_LIST: return ITEM_KIND_BOOT_PRIORITY_LIST;
    default: return 0;
  }
}

UINT32 BootMenuKind(const PageLayoutRecord *Record) {
  switch (Record->Key) {
    case BOOT_MENU_KEY_ROOT: return ITEM_KIND_BOOT_MENU_ROOT;
    case 59: return ITEM_KIND_BOOT_MENU_EXIT;
    case 60: return ITEM_KIND_FRONT_PAGE_TEXT;
    case BOOT_MENU_KEY_LIST: return ITEM_KIND_BOOT_MENU_LIST;
    default: return 0;
  }
}

WidgetNode *NodeOfKind(WidgetNode *Nodes, UINT32 Count, UINT32 Kind) {
  for (UINT32 i = 0; Nodes != nullptr && i < Count; ++i) {
    NodeItem *item = ItemOf(&Nodes[i]);
    if (item != nullptr && item->Kind == Kind) return &Nodes[i];
  }
  return nullptr;
}

// TRUE when the Count values hold each of the Count wanted values exactly
// as often as they do.
BOOLEAN IsPermutation(const UINT16 *Values, const UINT16 *Wanted, UINTN Count) {
  if (Count > BOOT_PRIORITY_MAX_ROWS) return FALSE;
  BOOLEAN used[BOOT_PRIORITY_MAX_ROWS] = {};
  for (UINTN i = 0; i < Count; ++i) {
    UINTN k = 0;
    while (k < Count && (used[k] || Wanted[k] != Values[i])) ++k;
    if (k == Count) return FALSE;
    used[k] = TRUE;
  }
  return TRUE;
}

// The table order of the buttons: their record indexes.
VOID TableButtonOrder(UINT16 *Order) {
  for (UINT16 i = 0; i < FRONT_PAGE_BUTTON_COUNT; ++i) Order[i] = FRONT_PAGE_FIRST_BUTTON_RECORD + i;
}

// A stored order is taken only when it places every button exactly once:
// the size of the button count, and a permutation of the button records.
// Anything else (a value of another size, an index of no button, a button
// twice) gives the table order.
BOOLEAN IsButtonOrder(const UINT16 *Order, UINTN Size) {
  if (Order == nullptr || Size != FRONT_PAGE_BUTTON_COUNT * sizeof(UINT16)) return FALSE;
  UINT16 table[FRONT_PAGE_BUTTON_COUNT];
  TableButtonOrder(table);
  return IsPermutation(Order, table, FRONT_PAGE_BUTTON_COUNT);
}

// The order buffer of the front page: the stored order when it is sound,
// else the table order. Null when out of memory.
UINT16 *LoadButtonOrder() {
  VOID *stored = nullptr;
  UINTN size = 0;
  const EFI_STATUS status = ReadVariableGrow(FP_LAYOUT_ORDER_NAME, &FP_LAYOUT_ORDER_GUID, nullptr, &size, &stored);
  if (!EFI_ERROR(status) && IsButtonOrder(static_cast<UINT16 *>(stored), size)) return static_cast<UINT16 *>(stored);
  if (!EFI_ERROR(status)) DebugPrint(0, "front end: FPLayoutOrder does not place each button once; the table order is used\n");
  FreeAndClear(&stored);
  auto *order = static_cast<UINT16 *>(AllocZeroPool(FRONT_PAGE_BUTTON_COUNT * sizeof(UINT16)));
  if (order != nullptr) TableButtonOrder(order);
  return order;
}

VOID FreeRows(WidgetNode **Rows, UINTN *Count) {
  if (*Rows == nullptr) return;
  for (UINTN i = 0; i < *Count; ++i) {
    (*Rows)[i].FirstChild = nullptr;  // the rows have no children of their own
    FreePageTree(&(*Rows)[i]);
  }
  HeapFree(*Rows);
  *Rows = nullptr;
  *Count = 0;
}

// Frees a page's node array and forgets its root.
VOID ReleasePage(WidgetNode **Nodes, WidgetNode **Root) {
  if (*Nodes == nullptr) return;
  if (ShownPageNode == *Root) ShownPageNode = nullptr;
  DetachPageWidgets(*Root);
  FreePageTree(*Root);
  HeapFree(*Nodes);
  *Nodes = nullptr;
  *Root = nullptr;
}

EFI_GRAPHICS_OUTPUT_PROTOCOL *EngineGop() {
  return GraphicsOutput != nullptr && GraphicsOutput->Mode != nullptr && GraphicsOutput->Mode->Info != nullptr ? GraphicsOutput
                                                                                                              : nullptr;
}

}  // namespace

// ---- the front page ------------------------------------------------------------------

VOID BuildFrontPage() {
  ReleasePage(&FrontNodes, &FrontPageRoot);
  FreeAndClear(&FPLayoutOrder);
  FPLayoutOrderCount = 0;
  UINT16 *order = LoadButtonOrder();
  if (order == nullptr) {
    TraceFailure("the front page's button order", EFI_OUT_OF_RESOURCES);
    return;
  }
  WidgetNode *nodes = nullptr;
  const EFI_STATUS status = BuildPageFromTables(FrontPageRecords, FRONT_PAGE_RECORDS, FrontPageProperties, FrontPageKind, &nodes);
  if (EFI_ERROR(status)) {
    TraceFailure("building the front page", status);
    FreeAndClear(&order);
    return;
  }
  // The buttons take their places in the stored order.
  WidgetNode *list = &nodes[2];
  list->FirstChild = nullptr;
  for (UINT16 i = 0; i < FRONT_PAGE_BUTTON_COUNT; ++i) {
    WidgetNode *button = &nodes[order[i]];
    button->Next = button->Previous = nullptr;
    AppendChildNode(list, button);
  }
  ApplyLayoutProperties(&nodes[0], FrontPageProperties);
  FrontNodes = nodes;
  FrontPageRoot = &nodes[0];
  FPLayoutOrder = order;
  FPLayoutOrderCount = FRONT_PAGE_BUTTON_COUNT;
  DialogPages[FRONT_PAGE_DIALOG_SLOT] = FrontPageRoot;
}

VOID SaveLayoutOrder() {
  if (FPLayoutOrder == nullptr) return;
  TraceFailure("writing FPLayoutOrder",
               gSupportRT->SetVariable(const_cast<CHAR16 *>(FP_LAYOUT_ORDER_NAME), const_cast<EFI_GUID *>(&FP_LAYOUT_ORDER_GUID),
                                       FP_LAYOUT_ORDER_ATTRIBUTES, (UINTN)FPLayoutOrderCount * sizeof(UINT16), FPLayoutOrder));
  FreeAndClear(&FPLayoutOrder);
  FPLayoutOrderCount = 0;
}

BOUND_ORDERED_VALUES *FrontPageOrderValue() {
  auto *value = static_cast<BOUND_ORDERED_VALUES *>(HeapAllocZero(sizeof(BOUND_ORDERED_VALUES)));
  if (value == nullptr) return nullptr;
  value->Code = BOUND_DATA_OPTIONS;
  value->Count = FPLayoutOrder != nullptr ? (UINT8)FPLayoutOrderCount : 0;
  value->Values = FPLayoutOrder;
  return value;
}

BOOLEAN TakeFrontPageOrder(const UINT16 *Values) {
  UINT16 table[FRONT_PAGE_BUTTON_COUNT];
  TableButtonOrder(table);
  if (Values == nullptr || !IsPermutation(Values, table, FRONT_PAGE_BUTTON_COUNT)) return FALSE;
  if (FPLayoutOrder == nullptr) {
    // Saved already (a save that failed keeps the front end running): a new
    // buffer for all the buttons.
    FPLayoutOrder = static_cast<UINT16 *>(AllocZeroPool(FRONT_PAGE_BUTTON_COUNT * sizeof(UINT16)));
    if (FPLayoutOrder == nullptr) return FALSE;
    FPLayoutOrderCount = FRONT_PAGE_BUTTON_COUNT;
  }
  CopyBytes(FPLayoutOrder, Values, FPLayoutOrderCount * sizeof(UINT16));
  return TRUE;
}

// ---- the boot priority page -------------------------------------------------------------

UINT32 BootRowNodeId(UINT16 IconType) {
  switch (IconType) {
    case BOOT_ICON_FLOPPY: return BOOT_ROW_NODE_FLOPPY;
    case BOOT_ICON_CD: return BOOT_ROW_NODE_CD;
    case BOOT_ICON_USB: return BOOT_ROW_NODE_USB;
    default: return BOOT_ROW_NODE_HARD_DISK;
  }
}

UINT16 GetBootDeviceIconType(UINTN OptionNumber) {
  const BOOT_OPTION *option = FindBootOption(OptionNumber);
  const auto *node = option != nullptr ? reinterpret_cast<const UINT8 *>(option->DevicePath) : nullptr;
  if (node == nullptr) return BOOT_ICON_HARD_DISK;  // an entry naming no known option
  const UINT8 type = node[0] & 0x7F, subType = node[1];
  const UINT16 length = ReadU16(node + 2);
  if (type == BBS_DEVICE_PATH && subType == BBS_BBS_DP) {
    if (length < BBS_NODE_DEVICE_TYPE_AT + sizeof(UINT16)) return BOOT_ICON_HARD_DISK;
    switch (ReadU16(node + BBS_NODE_DEVICE_TYPE_AT)) {
      case BBS_DEVICE_TYPE_FLOPPY: return BOOT_ICON_FLOPPY;
      case BBS_DEVICE_TYPE_CDROM: return BOOT_ICON_CD;
      case BBS_DEVICE_TYPE_USB: return BOOT_ICON_USB;
      default: return BOOT_ICON_HARD_DISK;
    }
  }
  if (type == MEDIA_DEVICE_PATH && subType == MEDIA_CDROM_DP) return BOOT_ICON_CD;
  return BOOT_ICON_HARD_DISK;
}

EFI_STATUS FillBootPriorityList() {
  WidgetNode *list = NodeOfKind(BootPriorityNodes, BOOT_PRIORITY_RECORDS, ITEM_KIND_BOOT_PRIORITY_LIST);
  if (list == nullptr) return EFI_NOT_READY;
  list->FirstChild = nullptr;
  list->Next = nullptr;
  FreeRows(&BootPriorityRows, &BootPriorityRowCount);
  FreeAndClear(&BootOrderShown);
  BootOrderShownSize = 0;
  FreeAndClear(&PendingBootOrder);
  PendingBootOrderSize = 0;
  VOID *order = nullptr;
  UINTN size = 0;
  EFI_STATUS status = ReadVariableGrow(u"BootOrder", &EFI_GLOBAL_VARIABLE, nullptr, &size, &order);
  if (EFI_ERROR(status) || order == nullptr || size < sizeof(UINT16)) {
    FreeAndClear(&order);
    return EFI_NOT_FOUND;
  }
  PendingBootOrderSize = size;
  UINTN rows = size / sizeof(UINT16);
  if (rows > BOOT_PRIORITY_MAX_ROWS) rows = BOOT_PRIORITY_MAX_ROWS;
  auto *nodes = static_cast<WidgetNode *>(HeapAllocArray(rows, sizeof(WidgetNode)));
  if (nodes == nullptr) {
    FreeAndClear(&order);
    return EFI_OUT_OF_RESOURCES;
  }
  const auto *entries = static_cast<const UINT8 *>(order);
  for (UINTN i = 0; i < rows; ++i) {
    const UINT16 number = ReadU16(entries + 2 * i);
    if (!MakeBoardButtonRow(&nodes[i], BootRowNodeId(GetBootDeviceIconType(number)), ITEM_KIND_BOOT_PRIORITY_ENTRY)) {
      // The list stays empty.
      BootPriorityRows = nodes;
      BootPriorityRowCount = i;
      FreeRows(&BootPriorityRows, &BootPriorityRowCount);
      list->FirstChild = nullptr;
      FreeAndClear(&order);
      return EFI_OUT_OF_RESOURCES;
    }
    WriteU64(static_cast<UINT8 *>(nodes[i].Item->Payload), number);
    AppendChildNode(list, &nodes[i]);
  }
  BootPriorityRows = nodes;
  BootPriorityRowCount = rows;
  BootOrderShown = static_cast<UINT8 *>(order);
  BootOrderShownSize = size;
  return EFI_SUCCESS;
}

VOID BuildBootPriorityPage() {
  ReleasePage(&BootPriorityNodes, &BootPriorityRoot);
  WidgetNode *nodes = nullptr;
  const EFI_STATUS status =
      BuildPageFromTables(BootPriorityRecords, BOOT_PRIORITY_RECORDS, BootPriorityProperties, BootPriorityKind, &nodes);
  if (EFI_ERROR(status)) {
    TraceFailure("building the boot priority page", status);
    return;
  }
  nodes[0].Clickable = 1;
  BootPriorityNodes = nodes;
  BootPriorityRoot = &nodes[0];
  const EFI_STATUS filled = FillBootPriorityList();
  if (filled != EFI_NOT_FOUND) TraceFailure("the boot priority list", filled);  // without BootOrder the list stays empty
  ApplyLayoutProperties(BootPriorityRoot, BootPriorityProperties);
}

BOUND_ORDERED_VALUES *BootPriorityOrderValue() {
  if (BootOrderShown == nullptr) return nullptr;
  auto *value = static_cast<BOUND_ORDERED_VALUES *>(HeapAllocZero(sizeof(BOUND_ORDERED_VALUES)));
  if (value == nullptr) return nullptr;
  value->Code = BOUND_DATA_OPTIONS;
  value->Count = (UINT8)BootPriorityRowCount;
  value->Values = reinterpret_cast<UINT16 *>(BootOrderShown);
  return value;
}

BOOLEAN TakeBootPriorityOrder(const UINT16 *Values) {
  if (Values == nullptr || BootOrderShown == nullptr || BootPriorityRowCount == 0) return FALSE;
  UINT16 shown[BOOT_PRIORITY_MAX_ROWS];
  for (UINTN i = 0; i < BootPriorityRowCount; ++i) shown[i] = ReadU16(BootOrderShown + 2 * i);
  if (!IsPermutation(Values, shown, BootPriorityRowCount)) return FALSE;
  for (UINTN i = 0; i < BootPriorityRowCount; ++i) WriteU16(BootOrderShown + 2 * i, Values[i]);
  // The order written back has the size that was read, whatever was
  // pending before (a confirmed order leaves nothing pending).
  FreeAndClear(&PendingBootOrder);
  PendingBootOrder = static_cast<UINT16 *>(AllocPool(BootOrderShownSize));
  if (PendingBootOrder == nullptr) {
    PendingBootOrderSize = 0;
    return FALSE;
  }
  CopyBytes(PendingBootOrder, BootOrderShown, BootOrderShownSize);
  PendingBootOrderSize = BootOrderShownSize;
  return TRUE;
}

// ---- the boot menu page ------------------------------------------------------------------

VOID BuildBootMenuPage() {
  ReleasePage(&BootMenuNodes, &BootMenuRoot);
  FreeRows(&BootMenuRows, &BootMenuRowCount);
  WidgetNode *nodes = nullptr;
  const EFI_STATUS status = BuildPageFromTables(BootMenuRecords, BOOT_MENU_RECORDS, BootMenuProperties, BootMenuKind, &nodes);
  if (EFI_ERROR(status)) {
    TraceFailure("building the boot menu page", status);
    return;
  }
  nodes[0].Clickable = 1;
  BootMenuNodes = nodes;
  BootMenuRoot = &nodes[0];
  TraceFailure("BuildBootMenuList", BuildBootMenuList());
  WidgetNode *list = NodeOfKind(nodes, BOOT_MENU_RECORDS, ITEM_KIND_BOOT_MENU_LIST);
  const UINT32 count = BootMenuItemCount;
  if (list != nullptr && count != 0) {
    auto *rows = static_cast<WidgetNode *>(HeapAllocArray(count, sizeof(WidgetNode)));
    if (rows == nullptr) TraceFailure("the boot menu page's entries", EFI_OUT_OF_RESOURCES);
    UINTN made = 0;
    for (UINT32 i = 0; rows != nullptr && i < count; ++i) {
      // A hidden option has no name and is not offered.
      const CHAR16 *name = GetBootMenuItemName((UINT16)i, 1, 0);
      if (name == nullptr) continue;
      const UINT16 token = NewStringAllLanguages(EngineHiiHandle, name);
      if (token == 0 || token == 0xFFFF) {
        TraceFailure("a boot menu entry's name", EFI_OUT_OF_RESOURCES);
        continue;
      }
      if (!MakeBoardButtonRow(&rows[made], BOOT_MENU_NODE_ENTRY, ITEM_KIND_BOOT_MENU_ENTRY)) {
        TraceFailure("a boot menu entry", EFI_OUT_OF_RESOURCES);
        break;
      }
      auto *payload = static_cast<BoardItemData *>(rows[made].Item->Payload);
      payload->StringId = token;
      payload->Value = i;
      AppendChildNode(list, &rows[made]);
      ++made;
    }
    BootMenuRows = rows;
    BootMenuRowCount = made;
  }
  ApplyLayoutProperties(BootMenuRoot, BootMenuProperties);
}

VOID ReleaseFrontPages() {
  if (WidgetNode *list = NodeOfKind(BootPriorityNodes, BOOT_PRIORITY_RECORDS, ITEM_KIND_BOOT_PRIORITY_LIST)) list->FirstChild = nullptr;
  if (WidgetNode *list = NodeOfKind(BootMenuNodes, BOOT_MENU_RECORDS, ITEM_KIND_BOOT_MENU_LIST)) list->FirstChild = nullptr;
  FreeRows(&BootPriorityRows, &BootPriorityRowCount);
  FreeRows(&BootMenuRows, &BootMenuRowCount);
  if (DialogPages[FRONT_PAGE_DIALOG_SLOT] == FrontPageRoot) DialogPages[FRONT_PAGE_DIALOG_SLOT] = nullptr;
  ReleasePage(&FrontNodes, &FrontPageRoot);
  ReleasePage(&BootPriorityNodes, &BootPriorityRoot);
  ReleasePage(&BootMenuNodes, &BootMenuRoot);
  FreeAndClear(&FPLayoutOrder);
  FPLayoutOrderCount = 0;
  FreeAndClear(&BootOrderShown);
  BootOrderShownSize = 0;
}

// ---- the handlers --------------------------------------------------------------------

VOID OnReorderListChosen(NodeItem *Item) { (VOID)Item; }

VOID OnFrontPageEnterSetup(NodeItem *Item) {
  (VOID)Item;
  PageUpcalls.StartFrontEndSession();
}

VOID OnFrontPageLeave(NodeItem *Item) {
  (VOID)Item;
  GetInputManager()->QuitMainLoop = 1;
}

VOID OnFrontPageShell(NodeItem *Item) {
  (VOID)Item;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = EngineGop();
  UINT64 width = 0, height = 0;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *saved = nullptr;
  if (gop != nullptr) {
    width = gop->Mode->Info->HorizontalResolution;
    height = gop->Mode->Info->VerticalResolution;
    saved = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(AllocPool((UINTN)(width * height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL))));
    if (saved != nullptr) {
      const EFI_STATUS status = gop->Blt(gop, saved, EfiBltVideoToBltBuffer, 0, 0, 0, 0, (UINTN)width, (UINTN)height, 0);
      if (EFI_ERROR(status)) {
        TraceFailure("saving the screen before the shell", status);
        FreeAndClear(&saved);
      }
    }
  }
  EFI_STATUS status = BootFvFile(&BUILT_IN_APPLICATION_FILE_GUID);
  if (EFI_ERROR(status)) status = BootFilePath(u"shell.efi");
  TraceFailure("starting the shell", status);
  if (saved != nullptr) {
    TraceFailure("the mode after the shell", SetClosestGopMode(&width, &height));
    gop = EngineGop();
    if (gop != nullptr && gop->Mode->Info->HorizontalResolution == width && gop->Mode->Info->VerticalResolution == height)
      TraceFailure("restoring the screen after the shell",
                   gop->Blt(gop, saved, EfiBltBufferToVideo, 0, 0, 0, 0, (UINTN)width, (UINTN)height, 0));
    FreeAndClear(&saved);
  }
  ShowPage(Session.ReturnPage, Session.ReturnItem);
}

// The boot pages open with their first entry focused, so that the user sees
// where the arrows start.
VOID OnFrontPageBootPriority(NodeItem *Item) {
  (VOID)Item;
  ShowPage(BootPriorityRoot, nullptr);
  if (BootPriorityRoot != nullptr) GetInputManager()->FocusFirstInLists();
}

VOID OnFrontPageBootMenu(NodeItem *Item) {
  (VOID)Item;
  ShowPage(BootMenuRoot, nullptr);
  if (BootMenuRoot != nullptr) GetInputManager()->FocusFirstInLists();
}

VOID ConfirmBootPriorityExit(NodeItem *Item) {
  (VOID)Item;
  ShowConfirmBox(STR_SAVE_AND_EXIT, STR_SAVE_AND_EXIT_PROMPT, CONFIRM_SAVE_BOOT_ORDER);
}

VOID ConfirmBootMenuExit(NodeItem *Item) {
  (VOID)Item;
  ShowConfirmBox(STR_SAVE_AND_EXIT, STR_SAVE_AND_EXIT_PROMPT, CONFIRM_FRONT_PAGE);
}
