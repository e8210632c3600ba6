/*
 * Builds the advanced mode's node tree from the engine's page table and switches between its
 * pages. BuildAdvancedMode makes the fixed frame once, then the tabs and a first set of pages;
 * other pages are built by OpenAdvancedPage or OnAdvancedTabItem when they are first wanted. Both
 * openers hide the built pages, show one through ShowAdvancedPageNode, mark its tab and then place
 * the focus. Pages and TabNodes list the nodes that live for one session: DropEnginePages frees
 * them before the next session builds its own, while the frame stays until ReleaseAdvancedMode.
 * AdvancedMode and Session carry the current page, form and return item between calls.
 */
#include "gui/pages/modes/advanced_mode.h"

#include "engine/forms/conditions.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/page_model.h"
#include "engine/forms/page_tables.h"
#include "engine/store/setup_data.h"
#include "engine/session/enter_setup.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/containers/page_container.h"
#include "gui/framework/controls/layout_ids.h"
#include "gui/framework/controls/view.h"
#include "gfx/port/heap.h"
#include "gui/framework/input_manager.h"
#include "gui/framework/pointer_dispatcher.h"
#include "gui/framework/timer.h"
#include "gui/pages/engine/engine_rows.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/page_display.h"
#include "gui/pages/modes/hardware_panel.h"
#include "gui/pages/board/board_info.h"
#include "gui/pages/front_end_state.h"
#include "post/setup_services.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "uefi/ifr.h"

namespace {

// The tab row's texts: the tab whose page is shown, and the others.
constexpr UINT32 SHOWN_TAB_COLOUR = 0xFFF08040;
constexpr UINT32 PLAIN_TAB_COLOUR = 0xFFFFFFFF;

// Form ids with a fixed role.
constexpr UINT16 FORM_MAIN = 10001;
// Its tab gets no handler, and SelectAdvancedTab marks this form's tab for whatever page is opened
// while PageDepthTracking is set.
constexpr UINT16 FORM_FAVOURITES = 10003;
// Setup opens on this form's page when the page table has one; otherwise BuildAdvancedMode takes
// the first tab's page.
constexpr UINT16 FORM_FIRST = 10004;
constexpr UINT16 FORM_NEVER_SHOWN = 10005;
constexpr UINT16 FORM_SPECIAL_LOOK = 10075;
constexpr UINT16 FORM_POINTER_REFRESH = PAGE_KEY_POINTER_WAITS;
constexpr UINT8 POINTER_REFRESH_TICKS = 3;
constexpr UINT16 FORM_ALWAYS_SHOWN_HIDDEN = 0x7000;
// Built when the mode starts, so that opening one of them later finds its node ready. The order
// also decides their order in Pages, by which AdvancedFormNode counts.
constexpr UINT16 EARLY_FORMS[] = {FORM_FIRST, 10009, 10010, FORM_FAVOURITES, 10013, 10015, 10017, 10018};
// Page flags read here: bit 0 no tab, bit 5 hidden unless the form is 0x7000.
constexpr UINT32 PAGE_FLAG_NO_TAB = 0x01;
constexpr UINT32 PAGE_FLAG_HIDDEN_PAGE = 0x20;
// Form 1 of this form set is taken only when the session's board flag is set.
constexpr EFI_GUID GATED_FORM_SET = {0x80E1202E, 0x2697, 0x4264, {0x9C, 0xC9, 0x80, 0x76, 0x2C, 0x3E, 0x58, 0x63}};
// Offset in bytes into "Setup": the variable must hold at least 443 bytes before SlidesAllowed
// reads the byte.
constexpr UINT16 SETUP_SLIDE_OFFSET = 442;
// A type-3 control whose second text reads this is a separator line.
constexpr CHAR16 SEPARATOR_TEXT[] = u":--:";

// A built page.
struct ADVANCED_PAGE {
  // Owned through this entry: DropEnginePages unlinks and frees it.
  WidgetNode *Node;
  // This and the next two are copies taken when the page is built, so lookups and
  // ForgetRemovedAdvancedPage match without reading the engine's record again.
  UINT16 PageIndex;
  UINT16 FormId;
  UINT64 HiiHandle;
  // Set to 1 when the engine removes the page. The entry stays in the array so that
  // DropEnginePages still frees its node, while the lookups pass over it.
  UINT8 Dropped;
};
// Grows by moving to a larger block, so a pointer or reference to an entry must not be kept across
// RememberPage.
ADVANCED_PAGE *Pages = nullptr;
UINT32 PageCount = 0;
UINT32 PageCapacity = 0;

// One block holding all the frame's nodes; AdvancedRoot points at its first element, so both are
// reset together in ReleaseAdvancedMode.
WidgetNode *FrameNodes = nullptr;
UINT32 FrameNodeCount = 0;
// Holds AdvancedMode.TabCount filled entries, in page table order; each node is a separate
// allocation.
WidgetNode **TabNodes = nullptr;
// Borrowed from TabNodes. FocusOnPage falls back to this tab, so it must be cleared when the tabs
// are freed.
WidgetNode *ShownTab = nullptr;
// The row control the page item remembers for FindFormControlWidget.
struct REMEMBERED_CONTROL {
  WidgetNode *Page;
  // Question id first, then prompt token: the pair ShowHelpText stores and FindFormControlWidget
  // compares.
  UINT16 Words[2];
};
REMEMBERED_CONTROL Remembered = {};

WidgetNode *PagesNode() {
  return AdvancedMode.AdvancedRoot != nullptr ? FindNodeById(AdvancedMode.AdvancedRoot, FRAME_NODE_PAGES) : nullptr;
}
WidgetNode *HelpNode() {
  return AdvancedMode.AdvancedRoot != nullptr ? FindNodeById(AdvancedMode.AdvancedRoot, FRAME_NODE_HELP) : nullptr;
}
CControl *ControlOf(WidgetNode *Node) { return Node != nullptr && Node->Widget != nullptr ? Node->Widget->AsControl() : nullptr; }
CWidget *WidgetOf(WidgetNode *Node) { return Node != nullptr && Node->Widget != nullptr ? Node->Widget->GetWidget() : nullptr; }

PAGE_RECORD *PageOf(UINT16 Index) {
  PAGE_RECORD *page = nullptr;
  return EFI_ERROR(GetPageRecord(Index, &page)) ? nullptr : page;
}

// The GUID is copied to a local before the comparison, so the comparison does not depend on how
// the record is aligned. A missing table or an index past its count answers FALSE.
BOOLEAN PageOfFormSet(const PAGE_RECORD *Page, const EFI_GUID &Guid) {
  if (Page == nullptr || gFormSetHandleTable == nullptr || gFormSetHandleRecords == nullptr) return FALSE;
  if (Page->FormSetIndex >= gFormSetHandleTable->Count) return FALSE;
  EFI_GUID g;
  CopyBytes(&g, &gFormSetHandleRecords[Page->FormSetIndex].FormSetGuid, sizeof g);
  return SameGuid(g, Guid);
}

// The result is cleared first, so a page without a valid form set index leaves zeros instead of
// whatever the caller's buffer held.
VOID FormSetGuidOf(const PAGE_RECORD *Page, EFI_GUID *Guid) {
  ZeroBytes(Guid, sizeof *Guid);
  if (Page == nullptr || gFormSetHandleTable == nullptr || gFormSetHandleRecords == nullptr) return;
  if (Page->FormSetIndex < gFormSetHandleTable->Count) CopyBytes(Guid, &gFormSetHandleRecords[Page->FormSetIndex].FormSetGuid, sizeof *Guid);
}

// Three handle values stand for no page: 0, PAGE_HANDLE_REMOVED and all-ones. Both the tabs and
// the page builder filter through this test.
BOOLEAN LivePage(const PAGE_RECORD *Page) {
  return Page != nullptr && Page->HiiHandle != 0 && Page->HiiHandle != PAGE_HANDLE_REMOVED && Page->HiiHandle != ~0ull;
}

// The frame's item kinds by key.
UINT32 FrameKind(const PageLayoutRecord *Record) {
  switch (Record->Key) {
    case FRAME_KEY_ROOT: return ITEM_KIND_ADVANCED_MODE;
    case FRAME_KEY_SETUP_PAGE:
    case FRAME_KEY_PAGES: return ITEM_KIND_PAGE_ITEM;
    case FRAME_KEY_TABS: return ITEM_KIND_TAB_ROW;
    case 13: return 65558;
    case 28681:
    case 28715:
    case 28717:
    case 28726: return ITEM_KIND_FRAME_BUTTON;
    case 28690:
    case 28687:
    case 28691:
    case 28686:
    case 28694:
    case 28685:
    case 28718: return ITEM_KIND_TOP_BUTTON;
    case FRAME_KEY_HARDWARE_INFO: return ITEM_KIND_HARDWARE_INFO;
    // For a key not listed above: a record with a string, no handler and the text layout is a
    // plain frame text; in other cases the key itself serves as the kind.
    default: return Record->StringId != 0 && Record->Handler == nullptr && Record->LayoutTypeId == LAYOUT_TEXT ? ITEM_KIND_FRAME_TEXT
                                                                                                              : Record->Key;
  }
}

// Allocates the node and its item as a pair, or neither. On failure the payload is left alone, so
// a caller that allocated one must free it, as AddReadoutNodes and BuildAdvancedTabs do.
WidgetNode *NewNode(UINT32 Class, UINT32 Kind, VOID *Payload, UINT32 Layout, INT32 NodeId) {
  auto *node = static_cast<WidgetNode *>(HeapAllocZero(sizeof(WidgetNode)));
  auto *item = static_cast<NodeItem *>(HeapAllocZero(sizeof(NodeItem)));
  if (node == nullptr || item == nullptr) {
    HeapFree(node);
    HeapFree(item);
    return nullptr;
  }
  item->Class = Class;
  item->Kind = Kind;
  item->Payload = Payload;
  node->Item = item;
  node->LayoutTypeId = Layout;
  node->NodeId = NodeId;
  node->UpdateLevel = NODE_UPDATE_OPTIONS;
  return node;
}

// The capacity goes 16, 32, 64 and so on. The larger block is allocated before the old one is
// freed, so a failed growth returns FALSE with the list intact.
BOOLEAN RememberPage(WidgetNode *Node, const PAGE_RECORD *Page) {
  if (PageCount == PageCapacity) {
    const UINT32 capacity = PageCapacity == 0 ? 16 : PageCapacity * 2;
    auto *grown = static_cast<ADVANCED_PAGE *>(HeapAllocArray(capacity, sizeof(ADVANCED_PAGE)));
    if (grown == nullptr) return FALSE;
    if (Pages != nullptr) CopyBytes(grown, Pages, PageCount * sizeof(ADVANCED_PAGE));
    HeapFree(Pages);
    Pages = grown;
    PageCapacity = capacity;
  }
  Pages[PageCount++] = {Node, Page->PageIndex, Page->FormId, Page->HiiHandle, 0};
  return TRUE;
}

// TRUE when a type-3 control's second text reads ":--:".
BOOLEAN IsSeparatorText(const CONTROL_RECORD *Control) {
  // The opcode must be a text opcode of full length before TextTwo is read from it; a shorter one
  // would make the read run past its end.
  const UINT8 *op = ControlOpcode(Control);
  if (op == nullptr || op[0] != EFI_IFR_TEXT_OP || IfrReadableLength(op) < sizeof(EFI_IFR_TEXT)) return FALSE;
  CHAR16 *text = GetHiiString(ControlHiiHandle(Control), ReadU16(op + offsetof(EFI_IFR_TEXT, TextTwo)), nullptr);
  const BOOLEAN separator = text != nullptr && SameText(text, SEPARATOR_TEXT);
  // The string belongs to this function, so the comparison's result is taken before the string is
  // freed.
  FreeAndClear(&text);
  return separator;
}

// The pages with memory readout rows.
constexpr UINT16 FORM_READOUTS = 10009;
constexpr UINT16 FORM_READOUTS_2 = 10396;
// Columns 0 to 3 take the ids 30783 to 30786, which is why the next id in use is 30787.
constexpr INT32 READOUT_NODE_FIRST = 30783;
constexpr INT32 READOUT_NODE_MANY = 30787;
constexpr INT32 READOUT_NODE_VOLTAGE = 30788;

// The readout's columns behind a readout item's prompt: for a state up to 3
// one node per column 0..state, else one node (the voltage's for 255).
VOID AddReadoutNodes(WidgetNode *Row, CONTROL_RECORD *Control, UINT16 FormId, UINT8 State) {
  // State 2 gives three nodes with the ids 30783, 30784 and 30785; state 7 gives one with 30787,
  // and state 255 one with 30788.
  const UINT32 count = State <= 3 ? State + 1u : 1u;
  for (UINT32 k = 0; k < count; ++k) {
    auto *payload = static_cast<UINT8 *>(HeapAllocZero(sizeof(UINT64) + sizeof(CONTROL_RECORD *)));
    const INT32 id = State <= 3 ? READOUT_NODE_FIRST + static_cast<INT32>(k) : State == 255 ? READOUT_NODE_VOLTAGE : READOUT_NODE_MANY;
    WidgetNode *node = payload != nullptr ? NewNode(ITEM_CLASS_ENGINE, ITEM_KIND_SPECIAL_ROW, payload, LAYOUT_LABELLED_IMAGE, id) : nullptr;
    if (node == nullptr) {
      // NewNode did not take the payload, so it is freed here. Columns already appended stay in
      // the row.
      HeapFree(payload);
      TraceFailure("a memory readout's column", EFI_OUT_OF_RESOURCES);
      return;
    }
    // Payload {UINT16 item id; UINT16 form id; UINT8 column; the control}.
    WriteU16(payload, Control->PromptToken);
    WriteU16(payload + 2, FormId);
    payload[4] = State <= 3 ? static_cast<UINT8>(k) : State;
    // What is stored is the pointer, not a copy of the record, so the control record must outlive
    // this node.
    CopyBytes(payload + sizeof(UINT64), &Control, sizeof Control);
    node->ValueStyle = BOUND_TEXT;
    node->Item->RefreshCountdown = 3;
    node->Item->RefreshInterval = 3;
    AppendChildNode(Row, node);
  }
}

// One row of a control, with the node ids of its kind of row.
VOID BuildPageRow(WidgetNode *RowList, CONTROL_RECORD *Control, UINT16 FormId) {
  WidgetNode *row = BuildControlRow(RowList, Control);
  if (row == nullptr) {
    TraceFailure("an advanced page's row", EFI_OUT_OF_RESOURCES);
    return;
  }
  const UINT8 *op = ControlOpcode(Control);
  // Taken from the opcode and not from Type, because a control of another type can carry a
  // subtitle opcode.
  const BOOLEAN subtitle = op != nullptr && op[0] == EFI_IFR_SUBTITLE_OP;
  switch (Control->Type) {
    case CONTROL_TYPE_SUBTITLE:
    case CONTROL_TYPE_TEXT: row->NodeId = ROW_NODE_SUBTITLE_ROW; break;
    case CONTROL_TYPE_DATE:
    case CONTROL_TYPE_TIME: row->NodeId = ROW_NODE_DATE_TIME_ROW; break;
    case CONTROL_TYPE_REF: {
      row->NodeId = ROW_NODE_REF_ROW;
      WidgetNode *mark = NewNode(ITEM_CLASS_ENGINE, ITEM_KIND_NO_TEXT, nullptr, LAYOUT_IMAGE, ROW_NODE_REF_MARK);
      if (mark != nullptr) {
        // NewNode gives every node an item of its own; it is freed before the shared marker
        // replaces it, or it would leak.
        HeapFree(mark->Item);
        mark->Item = NO_NODE_ITEM;
        AppendChildNode(row, mark);
      }
      break;
    }
    default:
      if (subtitle) row->NodeId = ROW_NODE_SUBTITLE_ROW;
      break;
  }
  // The opcode wins over the id chosen by type: a date, time or reference control with a subtitle
  // opcode ends up as a subtitle row too.
  if (subtitle && Control->Type != CONTROL_TYPE_SUBTITLE && Control->Type != CONTROL_TYPE_TEXT) row->NodeId = ROW_NODE_SUBTITLE_ROW;
  const UINT8 state = GetControlConditionState(Control);
  // A suppressed control still gets its row, only marked hidden; RegisterFocusables passes over
  // rows in that state.
  row->Item->Condition = state == COND_SUPPRESS || state == 2 ? ITEM_CONDITION_HIDDEN : state == COND_GRAYOUT ? ITEM_CONDITION_GREY
                                                                                                              : ITEM_CONDITION_NORMAL;
  // From here on the row's first child is taken as the prompt and the node after it as the value;
  // either may be absent.
  WidgetNode *prompt = row->FirstChild;
  // These controls have no separate button: the prompt node itself is turned into one and made
  // clickable.
  if (prompt != nullptr && (Control->Type == CONTROL_TYPE_ACTION || Control->Type == CONTROL_TYPE_PASSWORD)) {
    prompt->LayoutTypeId = LAYOUT_BUTTON;
    prompt->NodeId = ROW_NODE_BUTTON;
    prompt->Clickable = 1;
  }
  if (prompt != nullptr && Control->Type == CONTROL_TYPE_PASSWORD) {
    // A password row is its button alone: it opens the password dialog,
    // which asks for the new password and its confirmation.
    WidgetNode *value = prompt->Next;
    if (value != nullptr) {
      // Unlinked before it is freed, so that the row's child list does not keep a pointer to freed
      // memory.
      RemoveChildNode(row, value);
      FreeControlRow(value);
    }
  }
  if (prompt != nullptr && Control->Type == CONTROL_TYPE_SUBTITLE) prompt->NodeId = 65549;
  if (Control->Type == CONTROL_TYPE_TEXT && IsSeparatorText(Control)) {
    // The line instead of the prompt, and no value.
    WidgetNode *value = prompt != nullptr ? prompt->Next : nullptr;
    if (value != nullptr && value->NodeId != ROW_NODE_REF_MARK) {
      RemoveChildNode(row, value);
      FreeControlRow(value);
    }
    if (prompt != nullptr) {
      prompt->LayoutTypeId = LAYOUT_SEPARATOR;
      prompt->NodeId = FRAME_NODE_SEPARATOR_ROW;
      prompt->ValueStyle = 0;
      prompt->SubStyle = 0;
    }
  }
  UINT8 readout = 0;
  // The columns are appended at the end of the row, so in a row that has a value, prompt->Next in
  // the steps below is still that value.
  if ((FormId == FORM_READOUTS || FormId == FORM_READOUTS_2) &&
      (Control->Type == CONTROL_TYPE_ONE_OF || Control->Type == CONTROL_TYPE_STRING) && prompt != nullptr &&
      MatchMemReadoutItem(Control->PromptToken, &readout)) {
    SetTabItemState(prompt, readout);
    AddReadoutNodes(row, Control, FormId, readout);
  }
  // Runs after the general ids are set because it replaces them, the subtitle prompt's 65549 among
  // them. A separator line keeps its id.
  if (FormId == FORM_SPECIAL_LOOK && prompt != nullptr && prompt->NodeId != FRAME_NODE_SEPARATOR_ROW) {
    if (subtitle) prompt->NodeId = ROW_NODE_SPECIAL_SUBTITLE;
    if (Control->Type == CONTROL_TYPE_TEXT) {
      prompt->NodeId = ROW_NODE_SPECIAL_TEXT_PROMPT;
      if (prompt->Next != nullptr) prompt->Next->NodeId = ROW_NODE_SPECIAL_TEXT_VALUE;
    }
  }
  // The value's refresh interval comes from the control's flags.
  WidgetNode *value = prompt != nullptr ? prompt->Next : nullptr;
  // prompt->Next need not be a value: once a password row has lost its value nothing follows, and
  // in other rows a mark or a column may. The kind check keeps the refresh settings off those.
  NodeItem *valueItem = ItemOf(value);
  if (valueItem != nullptr && valueItem->Kind == ITEM_KIND_VALUE) {
    const UINT8 refresh = static_cast<UINT8>((Control->Flags & CONTROL_FLAG_REFRESH_MASK) >> 8);
    // The divisions drop the remainder. A refresh of 30 gives 30 for an action, 6 for a date or
    // time and 3 for other types; a refresh of 9 gives 0 for those other types.
    const UINT8 interval = Control->Type == CONTROL_TYPE_ACTION ? refresh
                           : (Control->Type == CONTROL_TYPE_DATE || Control->Type == CONTROL_TYPE_TIME) ? static_cast<UINT8>(refresh / 5)
                                                                                                         : static_cast<UINT8>(refresh / 10);
    valueItem->RefreshCountdown = interval;
    // A one-of with a driver callback on the page whose values follow the
    // pointer is read again every three ticks unless its flags say otherwise.
    if (refresh == 0 && FormId == FORM_POINTER_REFRESH && Control->Type == CONTROL_TYPE_ONE_OF &&
        (Control->Flags & CONTROL_FLAG_CALLBACK) != 0) {
      valueItem->RefreshCountdown = POINTER_REFRESH_TICKS;
      valueItem->RefreshInterval = POINTER_REFRESH_TICKS;
    }
    // The value takes the row's condition, so that both are greyed or hidden together.
    valueItem->Condition = row->Item->Condition;
  }
}

// Builds one page node; null when the page is not taken or out of memory.
WidgetNode *BuildOnePage(PAGE_RECORD *Page) {
  WidgetNode *pages = PagesNode();
  if (pages == nullptr || !LivePage(Page)) return nullptr;
  if (Page->FormId == FORM_NEVER_SHOWN) return nullptr;
  if (Page->FormId == 1 && PageOfFormSet(Page, GATED_FORM_SET)) return nullptr;  // the board flag that admits it is not set
  if (Page->FormId == FORM_MAIN) {
    // The main form gets no node, but its index is needed: a page whose parent is the main page
    // counts as top level, both for the tabs and for the back button below.
    AdvancedMode.MainPageIndex = Page->PageIndex;
    return nullptr;
  }
  WidgetNode *page = NewNode(ITEM_CLASS_ENGINE, ITEM_KIND_PAGE_ITEM, Page, LAYOUT_PAGE_CONTAINER, FRAME_NODE_PAGE);
  WidgetNode *image = NewNode(ITEM_CLASS_ENGINE, ITEM_KIND_NO_TEXT, nullptr, LAYOUT_IMAGE, FRAME_NODE_PAGE_IMAGE);
  WidgetNode *rows = NewNode(ITEM_CLASS_ENGINE, ITEM_KIND_FORM, Page, LAYOUT_VERTICAL_LIST, FRAME_NODE_ROW_LIST);
  // RememberPage is reached only when all three nodes exist and is the last step that can fail, so
  // the nodes freed here are never listed in Pages.
  if (page == nullptr || image == nullptr || rows == nullptr || !RememberPage(page, Page)) {
    FreeControlRow(page);
    FreeControlRow(image);
    FreeControlRow(rows);
    TraceFailure("an advanced page", EFI_OUT_OF_RESOURCES);
    return nullptr;
  }
  rows->LayoutKey = FRAME_KEY_ROW_LIST;
  AppendChildNode(page, image);
  AppendChildNode(page, rows);
  AppendChildNode(pages, page);
  // Added before the rows so that the back button comes first in the list. Top-level pages, whose
  // parent is 0 or the main page, get none.
  if (Page->ParentPageIndex != 0 && Page->ParentPageIndex != AdvancedMode.MainPageIndex) AddAdvancedPageNode(rows, Page);
  UINT32 *offsets = PageControlOffsets(Page);
  for (UINT32 i = 0; i < Page->ControlCount; ++i) {
    auto *control = reinterpret_cast<CONTROL_RECORD *>(gControlArea + offsets[i]);
    const VARIABLE_RECORD *record = nullptr;
    // A control of this kind stands for a list, so BuildControlRows takes it over and the one-row
    // path is skipped.
    if (GetSpecialControlKind(control, &record) == DYNAMIC_LIST_KIND) {
      // A copy is handed over because the call takes the pointer's address; rows must still name
      // this page's list for the controls that follow.
      WidgetNode *cursor = rows;
      BuildControlRows(&cursor, control, record, 1);
      continue;
    }
    BuildPageRow(rows, control, Page->FormId);
  }
  // Comes last because it works on the finished subtree, after BuildPageRow has settled the node
  // ids; rows added later are not covered by this call.
  ApplyLayoutProperties(page, AdvancedPageProperties);
  return page;
}

BOOLEAN SlidesAllowed() {
  VOID *setup = nullptr;
  UINTN size = 0;
  // A "Setup" too short for the byte keeps the slides (the byte's default).
  if (EFI_ERROR(FindCachedVariable(u"Setup", &BOARD_SETUP_VARIABLE_GUID, &setup, &size)) || setup == nullptr || size <= SETUP_SLIDE_OFFSET)
    return TRUE;
  // Zero permits the slides; another value turns them off.
  return static_cast<UINT8 *>(setup)[SETUP_SLIDE_OFFSET] == 0;
}

// The cast is not checked at run time, so Node must be a page node, one made with
// LAYOUT_PAGE_CONTAINER, as the current and previous page are.
CPageContainer *PageContainerOf(WidgetNode *Node) {
  CControl *control = ControlOf(Node);
  return control != nullptr ? static_cast<CPageContainer *>(control) : nullptr;
}

// Registers the focusable controls of a page with the focus lists, in
// tree order.
VOID RegisterFocusables(WidgetNode *Node) {
  // A node comes before its children and they before its next sibling, which gives the tree order.
  // A hidden node is passed over with its whole subtree; a node without an item is not registered,
  // but its children are still visited.
  for (; Node != nullptr; Node = Node->Next) {
    NodeItem *item = ItemOf(Node);
    CControl *control = ControlOf(Node);
    if (control != nullptr && item != nullptr && item->Condition != ITEM_CONDITION_HIDDEN) control->RegisterFocusable();
    if (item == nullptr || item->Condition != ITEM_CONDITION_HIDDEN) RegisterFocusables(Node->FirstChild);
  }
}

// Keeps two separate copies of the text: one in the node's item, and one that the control takes
// over. A null text means an empty line, and the caller keeps ownership of what it passed.
VOID SetHelpLine(const CHAR16 *Text) {
  WidgetNode *help = HelpNode();
  NodeItem *item = ItemOf(help);
  if (item == nullptr) return;
  const CHAR16 *shown = Text != nullptr ? Text : u"";
  // Lengths are in bytes and include the terminator: a three-letter text gives (3 + 1) * 2 = 8.
  const UINTN bytes = (StrLength(shown) + 1) * sizeof(CHAR16);
  HeapFree(item->Text);
  item->Text = HeapAlloc(bytes);
  // The old text is already gone, so a failed allocation must leave a length of 0 beside the null
  // pointer.
  item->TextLength = item->Text != nullptr ? static_cast<UINT32>(bytes) : 0;
  if (item->Text != nullptr) CopyBytes(item->Text, shown, bytes);
  CControl *control = ControlOf(help);
  if (control == nullptr) return;
  // The text control keeps its last text for an empty one: a blank clears it.
  const CHAR16 *drawn = shown[0] != 0 ? shown : u" ";
  const UINTN drawnBytes = (StrLength(drawn) + 1) * sizeof(CHAR16);
  VOID *copy = HeapAlloc(drawnBytes);
  if (copy == nullptr) return;
  CopyBytes(copy, drawn, drawnBytes);
  control->SetValueStyle(BOUND_TEXT);
  control->SetBoundData(copy, static_cast<UINT32>(drawnBytes));  // the control owns the copy
  if (CWidget *w = WidgetOf(help)) w->InvalidateBounds();
}

// Shows a built page: steps shared by opening a page and choosing a tab.
VOID ShowAdvancedPageNode(WidgetNode *Page, NodeItem *Return) {
  // Page must be a page node: its item's payload is read as the engine's page record without a
  // check.
  auto *record = static_cast<PAGE_RECORD *>(ItemOf(Page)->Payload);
  Session.ReturnItem = Return;
  AdvancedMode.CurrentPageIndex = record->PageIndex;
  CurrentEnginePage = record->PageIndex;
  RefreshNodeText(Page);
  // The rows are brought up to date before the widgets are made, so that a first showing creates
  // controls for the current rows.
  RebuildPageRows(Page, record);
  // Widgets are made at the first showing only; later showings reuse them.
  if (Page->Widget == nullptr) {
    CreatePageWidgets(Page);
    AttachPageWidgets(Page, 1);
    AttachPageWidgets(Page, 2);
  }
  CInputManager *input = GetInputManager();
  input->ClearFocusLists();
  ApplyNodeUpdates(AdvancedMode.AdvancedRoot);
  // The updates of the frame's other pages register their controls too (a
  // page whose rows were rebuilt keeps its rows' levels until it is left):
  // the lists start again, with the shown page's rows and the tabs alone.
  input->ClearFocusLists();
  // Showing the same page again leaves both fields equal, which StartPageSlides takes to mean that
  // no page is leaving.
  AdvancedMode.PreviousAdvancedPage = AdvancedMode.CurrentAdvancedPage;
  AdvancedMode.CurrentAdvancedPage = Page;
  if (CWidget *w = WidgetOf(Page)) {
    w->SetVisible(1);
    w->BringToFront();
    w->InvalidateBounds();
  }
  // Overwrites the previous form id, so a caller that compares the two must save the old one
  // before calling, as OnAdvancedTabItem does.
  AdvancedMode.CurrentFormId = record->FormId;
  Session.CurrentPageKey = record->FormId;
  SetHelpLine(nullptr);  // the row that gets the focus next shows its own
  RegisterFocusables(Page);
  // The tabs after the page's rows: the page's first row still takes the
  // focus first, and the tab row's keys can move the focus to a tab.
  WidgetNode *tabs = FindNodeById(AdvancedMode.AdvancedRoot, FRAME_NODE_TABS);
  if (tabs != nullptr) RegisterFocusables(tabs->FirstChild);
}

// The tab whose page is shown: the tab row's keys step from it.
VOID MarkShownTab(WidgetNode *Tab) {
  ShownTab = Tab;
  CWidget *row = WidgetOf(FindNodeById(AdvancedMode.AdvancedRoot, FRAME_NODE_TABS));
  CWidget *tab = WidgetOf(Tab);
  if (row != nullptr && tab != nullptr) row->SetFocusChild(tab);
  // The shown tab keeps a colour of its own while the focus is in its page,
  // so that the user sees which tab the page belongs to; the others are
  // plain white (the focused colour still marks a tab that has the focus).
  for (UINT32 i = 0; i < AdvancedMode.TabCount; ++i) {
    CControl *control = ControlOf(TabNodes[i]);
    if (control == nullptr) continue;
    const UINT32 colour = TabNodes[i] == Tab ? SHOWN_TAB_COLOUR : PLAIN_TAB_COLOUR;
    // Tabs that already have the right colour are skipped, so a switch normally updates just the
    // tab that was shown and the one that now is.
    if (control->TextColours[STATE_NORMAL] == colour) continue;
    control->TextColours[STATE_NORMAL] = colour;
    control->UpdateStateColours();
  }
}

// Works on the focus lists that ShowAdvancedPageNode fills, and falls back to ShownTab, so it must
// run after the page is shown and its tab marked.
VOID FocusOnPage(WidgetNode *Page) {
  CInputManager *input = GetInputManager();
  if (AdvancedMode.FocusControlRequest != 0) {
    // Cleared before the search: the request counts once, and a control that is not found leads to
    // the normal first focus instead of a repeated search.
    AdvancedMode.FocusControlRequest = 0;
    CWidget *found = FindFormControlWidget(Page);
    if (found != nullptr) {
      input->SetFocusInLists(found);
      // Goes up from the found widget to the nearest one that has an owning control and asks that
      // control alone to bring it into view.
      for (CWidget *w = found; w != nullptr; w = w->GetParent()) {
        if (w->GetOwner() == nullptr) continue;
        w->GetOwner()->OnCommand(CMD_ENSURE_VISIBLE);
        break;
      }
      return;
    }
  }
  input->FocusFirstInLists();
  // A page without a focusable row leaves the focus on its tab (the first
  // entry of the lists would be the first tab, whatever page is shown).
  CWidget *page = WidgetOf(Page), *focused = GetPointerDispatcher()->Focus->GetFocused();
  // Meeting the page's widget on the way up means the focus already lies inside the page, and it
  // is left there.
  for (CWidget *w = focused; w != nullptr; w = w->GetParent())
    if (w == page) return;
  if (CWidget *tab = WidgetOf(ShownTab)) input->SetFocusInLists(tab);
}

// Valid for tab nodes only, since other nodes carry payloads of other types.
ADVANCED_TAB_DATA *TabData(WidgetNode *Tab) {
  NodeItem *item = ItemOf(Tab);
  return item != nullptr ? static_cast<ADVANCED_TAB_DATA *>(item->Payload) : nullptr;
}

// Needs MainPageIndex to be known. Flags 0x20 deny form 10009 a tab but not form 0x7000, while
// 0x21 denies both, because bit 0 is tested first.
BOOLEAN IsTabPage(const PAGE_RECORD *Page) {
  if (!LivePage(Page) || Page->FormId == FORM_MAIN) return FALSE;
  if ((Page->Flags & PAGE_FLAG_NO_TAB) != 0) return FALSE;
  if ((Page->Flags & PAGE_FLAG_HIDDEN_PAGE) != 0 && Page->FormId != FORM_ALWAYS_SHOWN_HIDDEN) return FALSE;
  return Page->ParentPageIndex == 0 || Page->ParentPageIndex == AdvancedMode.MainPageIndex;
}

// Frees the engine pages and the tabs (their widgets leave the frame): the
// page model they point into belongs to one session.
VOID DropEnginePages() {
  WidgetNode *pages = PagesNode();
  // Dropped entries are included, as their nodes are still allocated. The widgets are detached
  // first, then the node is unlinked, and only then freed.
  for (UINT32 i = 0; i < PageCount; ++i) {
    DetachPageWidgets(Pages[i].Node);
    if (pages != nullptr) RemoveChildNode(pages, Pages[i].Node);
    FreeControlRow(Pages[i].Node);
  }
  HeapFree(Pages);
  Pages = nullptr;
  PageCount = PageCapacity = 0;
  for (UINT32 i = 0; i < AdvancedMode.TabCount && TabNodes != nullptr; ++i) {
    WidgetNode *tab = TabNodes[i];
    DetachPageWidgets(tab);
    if (tab->Parent != nullptr) RemoveChildNode(tab->Parent, tab);
    // A tab's payload is a heap block made for it and is freed here. A page's payload is the
    // engine's own record, so the loop above leaves it alone.
    if (NodeItem *item = ItemOf(tab)) HeapFree(item->Payload);
    FreeControlRow(tab);
  }
  HeapFree(TabNodes);
  TabNodes = nullptr;
  AdvancedMode.TabCount = 0;
  // This and the fields below would otherwise point at nodes or items that were just freed.
  ShownTab = nullptr;
  AdvancedMode.CurrentAdvancedPage = AdvancedMode.PreviousAdvancedPage = nullptr;
  AdvancedMode.AdvancedFocusItem = nullptr;
  Remembered = {};
  // The help line is part of the frame, which can outlive the pages, so its text is cleared
  // instead of freed with them.
  SetHelpLine(nullptr);
}

}  // namespace

VOID BuildAdvancedFrame() {
  // One entry more than the records copied in: the last stays zero and closes the table.
  PageLayoutRecord table[ADVANCED_FRAME_RECORDS + 1] = {};
  CopyBytes(table, AdvancedFrameRecords, sizeof AdvancedFrameRecords);
  UINT32 count = ADVANCED_FRAME_RECORDS + 1;
  if (Session.BoardItemHideFlag != 0) {
    const UINT32 hidden[] = {FRAME_KEY_TITLE};
    TraceFailure("the frame's hidden item", RemoveLayoutRecords(table, &count, hidden, 1));
  }
  // count includes the closing entry, and RemoveLayoutRecords is given its address so that it can
  // lower it; the entries before the closing one become nodes.
  const UINT32 nodes = count - 1;
  EFI_STATUS status = BuildPageFromTables(table, nodes, AdvancedFrameProperties, FrameKind, &FrameNodes);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "front end: the advanced frame was not built: %r\n", status);
    return;
  }
  FrameNodeCount = nodes;
  for (UINT32 i = 0; i < nodes; ++i) {
    WidgetNode &n = FrameNodes[i];
    n.Item->Class = ITEM_CLASS_BOARD;
    if (n.LayoutKey == FRAME_KEY_ROOT || n.LayoutKey == FRAME_KEY_SETUP_PAGE) n.Clickable = 1;
    if (n.LayoutTypeId == LAYOUT_BUTTON) n.Clickable = 1;
  }
  // The table's first record must therefore be the frame's root.
  AdvancedMode.AdvancedRoot = &FrameNodes[0];
}

VOID BuildAdvancedTabs() {
  WidgetNode *row = AdvancedMode.AdvancedRoot != nullptr ? FindNodeById(AdvancedMode.AdvancedRoot, FRAME_NODE_TABS) : nullptr;
  if (row == nullptr) return;
  const UINT32 count = gPageTable != nullptr ? gPageTable->Count : 0;
  AdvancedMode.TabCount = 0;
  // A pass of its own, because IsTabPage compares parents with MainPageIndex and the main page may
  // stand anywhere in the table.
  for (UINT32 i = 0; i < count; ++i) {
    PAGE_RECORD *page = PageOf(static_cast<UINT16>(i));
    if (!LivePage(page)) continue;
    if (page->FormId == FORM_MAIN) AdvancedMode.MainPageIndex = page->PageIndex;
  }
  // Counts with the same test that the building loop uses, so the array has room for every tab
  // built there.
  for (UINT32 i = 0; i < count; ++i)
    if (IsTabPage(PageOf(static_cast<UINT16>(i)))) ++AdvancedMode.TabCount;
  TabNodes = AdvancedMode.TabCount != 0 ? static_cast<WidgetNode **>(HeapAllocArray(AdvancedMode.TabCount, sizeof(WidgetNode *)))
                                        : nullptr;
  UINT32 built = 0;
  for (UINT32 i = 0; i < count && TabNodes != nullptr; ++i) {
    PAGE_RECORD *page = PageOf(static_cast<UINT16>(i));
    if (!IsTabPage(page)) continue;
    auto *data = static_cast<ADVANCED_TAB_DATA *>(HeapAllocZero(sizeof(ADVANCED_TAB_DATA)));
    WidgetNode *tab = data != nullptr ? NewNode(ITEM_CLASS_BOARD, ITEM_KIND_ENGINE_PAGE_LINK, data, LAYOUT_BUTTON, FRAME_NODE_TAB) : nullptr;
    if (tab == nullptr) {
      HeapFree(data);
      TraceFailure("an advanced tab", EFI_OUT_OF_RESOURCES);
      // The tabs made so far are kept.
      break;
    }
    data->FormId = page->FormId;
    FormSetGuidOf(page, &data->FormSetGuid);
    data->Handler = page->FormId == FORM_FAVOURITES ? nullptr : OnAdvancedTabItem;  // the favourites' tab belongs to the favourites
    // Starts as the tab's own page. SelectAdvancedTab later sets it to the sub-page last opened
    // under the tab, so choosing the tab again returns there.
    data->LastPageIndex = page->PageIndex;
    data->PageIndex = page->PageIndex;
    data->TabFormId = page->FormId;
    data->ParentPageIndex = page->ParentPageIndex;
    tab->Item->Handler = data->Handler;
    tab->ValueStyle = BOUND_TEXT;
    tab->LayoutKey = FRAME_KEY_TAB;
    tab->Clickable = 1;
    AppendChildNode(row, tab);
    TabNodes[built++] = tab;
  }
  // Replaces the counted number with the number made: after a failure the remaining entries are
  // unset and must not be read. It becomes 0 when the array could not be allocated.
  AdvancedMode.TabCount = built;
  for (UINT32 i = 0; i < built; ++i) {
    ApplyLayoutProperties(TabNodes[i], AdvancedTabProperties);
    if (row->Widget == nullptr) continue;
    // The frame is on the screen already (a later session): the tab gets its control now.
    CreatePageWidgets(TabNodes[i]);
    AttachPageWidgets(TabNodes[i], 1);
  }
}

// The button's payload is the page that carries it, not its target: OnAdvancedPageBack looks up
// the parent when it is pressed. Without memory the page simply goes without a header.
VOID AddAdvancedPageNode(WidgetNode *RowList, PAGE_RECORD *Page) {
  WidgetNode *header = NewNode(ITEM_CLASS_BOARD, ITEM_KIND_SUB_PAGE_HEADER, nullptr, LAYOUT_FLOW_CONTAINER, ROW_NODE_HEADER_MARK);
  WidgetNode *back = NewNode(ITEM_CLASS_BOARD, ITEM_KIND_BREADCRUMB, Page, LAYOUT_BUTTON, FRAME_NODE_BACK_BUTTON);
  if (header == nullptr || back == nullptr) {
    FreeControlRow(header);
    FreeControlRow(back);
    TraceFailure("a sub-page's header", EFI_OUT_OF_RESOURCES);
    return;
  }
  back->ValueStyle = BOUND_TEXT;
  back->Clickable = 1;
  back->Item->Handler = OnAdvancedPageBack;
  AppendChildNode(header, back);
  AppendChildNode(RowList, header);
}

// The range leaves End out: First 5 and End 6 build page 5 alone. Pages already open are left as
// they are, so a repeated call adds nothing for them.
VOID BuildAdvancedPage(UINT16 First, UINT16 End) {
  for (UINT32 index = First; index < End; ++index) {
    PAGE_RECORD *page = PageOf(static_cast<UINT16>(index));
    if (page == nullptr) continue;
    if (FindOpenAdvancedPage(static_cast<UINT16>(index)) != nullptr) continue;
    (VOID)BuildOnePage(page);  // a page not taken, or out of memory: nothing is built
  }
}

VOID BuildAdvancedMode() {
  // A later session keeps the frame and builds its pages and tabs anew.
  if (AdvancedMode.AdvancedRoot != nullptr) DropEnginePages();
  AdvancedMode.CurrentAdvancedPage = nullptr;
  AdvancedMode.PreviousAdvancedPage = nullptr;
  AdvancedMode.MainPageIndex = 0;
  if (AdvancedMode.AdvancedRoot == nullptr) BuildAdvancedFrame();
  if (AdvancedMode.AdvancedRoot == nullptr) return;
  // Comes before any page is built, because it finds MainPageIndex, which BuildOnePage needs to
  // tell sub-pages from top-level ones.
  BuildAdvancedTabs();
  BuildHardwareInfoPanel();
  UINT16 index = 0;
  // No node comes of this: for the main form BuildOnePage only records the page index.
  if (!EFI_ERROR(FindPageByFormSetGuid(&BOARD_FORM_SET_GUID, FORM_MAIN, &index))) BuildAdvancedPage(index, index + 1);
  for (UINT16 form : EARLY_FORMS) {
    PAGE_RECORD *page = FindEnginePage(form);
    if (page != nullptr) BuildAdvancedPage(page->PageIndex, page->PageIndex + 1);
  }
  // The first page shown: the first form's page, else the first tab's.
  PAGE_RECORD *first = FindEnginePage(FORM_FIRST);
  ADVANCED_TAB_DATA *tab = AdvancedMode.TabCount != 0 ? TabData(TabNodes[0]) : nullptr;
  // 0xFFFF means that there is no page to open; ShowFirstAdvancedPage then shows the frame alone.
  AdvancedMode.AdvancedPageIndex = first != nullptr ? first->PageIndex : tab != nullptr ? tab->PageIndex : 0xFFFF;
  if (AdvancedMode.AdvancedPageIndex != 0xFFFF) BuildAdvancedPage(AdvancedMode.AdvancedPageIndex, AdvancedMode.AdvancedPageIndex + 1);
  AdvancedMode.PageDepth = 0;
  AdvancedMode.PageGoingBack = 0;
}

WidgetNode *FindOpenAdvancedPage(UINT16 PageIndex) {
  for (UINT32 i = 0; i < PageCount; ++i)
    if (Pages[i].PageIndex == PageIndex && Pages[i].Dropped == 0) return Pages[i].Node;
  // The page shown counts as open too.
  NodeItem *item = ItemOf(AdvancedMode.CurrentAdvancedPage);
  // The kind is checked before the payload is read as a page record. A shown page whose entry was
  // marked dropped is still found this way.
  if (item == nullptr || item->Kind != ITEM_KIND_PAGE_ITEM || item->Payload == nullptr) return nullptr;
  return static_cast<const PAGE_RECORD *>(item->Payload)->PageIndex == PageIndex ? AdvancedMode.CurrentAdvancedPage : nullptr;
}

WidgetNode *FindAdvancedPage(UINT16 FormId) {
  for (UINT32 i = 0; i < PageCount; ++i)
    if (Pages[i].FormId == FormId && Pages[i].Dropped == 0) return Pages[i].Node;
  return nullptr;
}

WidgetNode *AdvancedFormNode(UINTN Index) {
  for (UINT32 i = 0; i < PageCount; ++i) {
    if (Pages[i].Dropped != 0) continue;
    // Counts entries that are not dropped. With a dropped entry between two live ones, index 1
    // gives the second live one; null tells a caller that the pages are used up.
    if (Index-- == 0) return Pages[i].Node;
  }
  return nullptr;
}

VOID ForgetRemovedAdvancedPage(UINT16 PageIndex, UINT16 FormId, UINT64 HiiHandle) {
  for (UINT32 i = 0; i < PageCount; ++i) {
    ADVANCED_PAGE &p = Pages[i];
    // All three values must agree, so an index that now serves another form or handle does not
    // drop the wrong page.
    if (p.Dropped != 0 || p.PageIndex != PageIndex || p.FormId != FormId || p.HiiHandle != HiiHandle) continue;
    // The node is hidden but not freed. FindAdvancedPage and AdvancedFormNode no longer return it.
    p.Dropped = 1;
    if (CWidget *w = WidgetOf(p.Node)) w->SetVisible(0);
  }
}

VOID HideAdvancedPages() {
  for (UINT32 i = 0; i < PageCount; ++i)
    if (CWidget *w = WidgetOf(Pages[i].Node)) w->SetVisible(0);
}

// Answers only for the page on which the control was remembered. Rows are matched by question id
// and prompt token instead of by node, so the match still works after the rows have been rebuilt.
CWidget *FindFormControlWidget(WidgetNode *PageNode) {
  if (PageNode == nullptr || Remembered.Page != PageNode) return nullptr;
  WidgetNode *rows = FindFormNode(PageNode);
  for (WidgetNode *row = rows != nullptr ? rows->FirstChild : nullptr; row != nullptr; row = row->Next) {
    if (row->NodeId == ROW_NODE_HEADER_MARK) continue;
    const CONTROL_RECORD *control = ControlOfItem(ItemOf(row));
    if (control == nullptr || control->QuestionId != Remembered.Words[0] || control->PromptToken != Remembered.Words[1]) continue;
    CWidget *w = WidgetOf(row);
    // The focus goes to the first focusable widget inside the row, not to the row itself.
    return w != nullptr ? w->FindNextFocusable(w->GetFirstChild()) : nullptr;
  }
  return nullptr;
}

// Finds the top-level page above PageIndex and marks its tab. If page 12 has parent 7 and page 7
// is top level, tab 7 is marked and remembers page 12.
VOID SelectAdvancedTab(UINT16 PageIndex) {
  UINT16 top = PageIndex;
  if (AdvancedMode.PageDepthTracking != 0) {
    PAGE_RECORD *favourites = FindEnginePage(FORM_FAVOURITES);
    if (favourites != nullptr) top = favourites->PageIndex;
  } else {
    // The number of steps is bounded by the page count, so parents that form a ring cannot keep
    // the loop running.
    for (UINT32 steps = 0; steps <= (gPageTable != nullptr ? gPageTable->Count : 0); ++steps) {
      PAGE_RECORD *page = PageOf(top);
      if (page == nullptr || page->ParentPageIndex == 0 || page->ParentPageIndex == AdvancedMode.MainPageIndex ||
          page->ParentPageIndex == top)
        break;
      top = page->ParentPageIndex;
    }
  }
  for (UINT32 i = 0; i < AdvancedMode.TabCount; ++i) {
    ADVANCED_TAB_DATA *data = TabData(TabNodes[i]);
    if (data == nullptr || data->PageIndex != top) continue;
    data->LastPageIndex = PageIndex;
    MarkShownTab(TabNodes[i]);
  }
}

VOID OpenAdvancedPage(UINT16 PageIndex) {
  // A running slide is ended before pages are hidden and the current and previous page change,
  // since StopPageSlides finds the moving pages through those two fields.
  StopPageSlides();
  WidgetNode *page = FindOpenAdvancedPage(PageIndex);
  if (page == nullptr) {
    BuildAdvancedPage(PageIndex, static_cast<UINT16>(PageIndex + 1));
    page = FindOpenAdvancedPage(PageIndex);
  }
  // Nothing has been hidden yet, so the page on the screen stays when the wanted one cannot be
  // built.
  if (page == nullptr) return;
  if (AdvancedMode.PageDepthTracking != 0) {
    // Opening pages takes the depth from 0 to 1 to 2, and going back from 2 gives 1; the test
    // against 0 keeps the unsigned count from wrapping.
    if (AdvancedMode.PageGoingBack == 0) ++AdvancedMode.PageDepth;
    else if (AdvancedMode.PageGoingBack == 1 && AdvancedMode.PageDepth > 0) --AdvancedMode.PageDepth;
    AdvancedMode.PageGoingBack = 0;
  }
  HideAdvancedPages();
  SelectAdvancedTab(PageIndex);
  ShowAdvancedPageNode(page, ItemOf(page));
  FocusOnPage(page);
}

VOID OnAdvancedTabItem(NodeItem *Item) {
  ADVANCED_TAB_DATA *data = Item != nullptr ? static_cast<ADVANCED_TAB_DATA *>(Item->Payload) : nullptr;
  if (data == nullptr) return;
  // Choosing a tab leaves the favourites' way of counting depth, so later openings mark the tab of
  // their own top-level page again.
  AdvancedMode.PageDepthTracking = 0;
  PAGE_RECORD *record = PageOf(static_cast<UINT16>(data->LastPageIndex));
  if (record == nullptr) return;
  HideAdvancedPages();
  StopPageSlides();
  WidgetNode *page = FindOpenAdvancedPage(record->PageIndex);
  if (page == nullptr) {
    BuildAdvancedPage(record->PageIndex, static_cast<UINT16>(record->PageIndex + 1));
    page = FindOpenAdvancedPage(record->PageIndex);
  }
  if (page == nullptr) return;
  // Saved now because ShowAdvancedPageNode replaces it; a slide starts only if the form really
  // changed.
  const UINT16 previousForm = AdvancedMode.CurrentFormId;
  ShowAdvancedPageNode(page, Item);
  // The tab is found by its item, so the one that was pressed is marked, even when it opens a
  // sub-page.
  for (UINT32 i = 0; i < AdvancedMode.TabCount; ++i)
    if (ItemOf(TabNodes[i]) == Item) MarkShownTab(TabNodes[i]);
  FocusOnPage(page);
  if (SlidesAllowed() && AdvancedMode.SlidesSuppressed == 0 && previousForm != AdvancedMode.CurrentFormId) StartPageSlides();
  AdvancedMode.AdvancedFocusItem = Item;
}

// Item is the back button's, and its payload is the page being left.
VOID OnAdvancedPageBack(NodeItem *Item) {
  const auto *page = Item != nullptr ? static_cast<const PAGE_RECORD *>(Item->Payload) : nullptr;
  // Set before the page is opened, because OpenAdvancedPage reads it to lower the depth instead of
  // raising it.
  AdvancedMode.PageGoingBack = 1;
  // At depth 1 the page was reached from the favourites, so going back leads there and not to the
  // page's parent.
  if (AdvancedMode.PageDepthTracking != 0 && AdvancedMode.PageDepth == 1) {
    PAGE_RECORD *favourites = FindEnginePage(FORM_FAVOURITES);
    if (favourites != nullptr) OpenAdvancedPage(favourites->PageIndex);
    return;
  }
  if (page != nullptr) OpenAdvancedPage(page->ParentPageIndex);
}

VOID SetTabItemState(WidgetNode *Node, UINT8 State) {
  if (Node == nullptr) return;
  // State 2 turns a one-of prompt's id into 65562, and state 255 turns a text's id into 65555 + 4
  // = 65559. Nodes with other ids are left unchanged.
  const INT32 step = State <= 3 ? State : 4;
  if (Node->NodeId == ROW_NODE_ONE_OF_PROMPT) Node->NodeId = 65560 + step;
  else if (Node->NodeId == ROW_NODE_TEXT) Node->NodeId = 65555 + step;
}

VOID ShowHelpText(NodeItem *Item, UINT32 Lost) {
  if (Lost != 0) {
    SetHelpLine(nullptr);
    return;
  }
  const CONTROL_RECORD *control = ControlOfItem(Item);
  // An item without a control leaves the present help text standing.
  if (control == nullptr) return;
  // Both token values mean that there is no help; the null text then clears the line.
  CHAR16 *text = control->HelpToken == 0 || control->HelpToken == INVALID_STRING_TOKEN
                     ? nullptr
                     : GetHiiString(ControlHiiHandle(control), control->HelpToken, nullptr);
  SetHelpLine(text);
  // SetHelpLine made its own copies, so the string can go.
  FreeAndClear(&text);
  // Kept so that FindFormControlWidget can find this row again when the focus is to return to it.
  Remembered = {AdvancedMode.CurrentAdvancedPage, {control->QuestionId, control->PromptToken}};
}

VOID ShowRowHelp(NodeItem *Item) { ShowHelpText(Item, 0); }

VOID SelectFirstTab(UINT16 FormId) {
  // OnAdvancedTabItem starts no slide while this is set, so a tab opened through the focus change
  // below would show its page at once.
  AdvancedMode.SlidesSuppressed = 1;
  for (UINT32 i = 0; i < AdvancedMode.TabCount; ++i) {
    ADVANCED_TAB_DATA *data = TabData(TabNodes[i]);
    if (data == nullptr || data->TabFormId != FormId) continue;
    if (CWidget *w = WidgetOf(TabNodes[i])) {
      GetInputManager()->SetFocusInLists(w);
      w->InvalidateBounds();
    }
    break;
  }
  AdvancedMode.SlidesSuppressed = 0;
}

VOID StopPageSlides() {
  // Only these two can be moving, because StartPageSlides starts slides on no others.
  WidgetNode *shown[] = {AdvancedMode.PreviousAdvancedPage, AdvancedMode.CurrentAdvancedPage};
  for (WidgetNode *node : shown) {
    CPageContainer *page = PageContainerOf(node);
    if (page == nullptr || page->SlideAnimation == nullptr) continue;
    page->SlideAnimation->Stop();
    // Stopping the animation is not enough here: unless StoredX is -1, the finishing step is run
    // by hand so that the page is not left halfway.
    if (page->StoredX != -1) page->OnPageSlideFinished();
  }
}

VOID StartPageSlides() {
  // Null when the same page is shown again; otherwise that one page would be told to leave and to
  // arrive at once.
  CPageContainer *previous = AdvancedMode.PreviousAdvancedPage != AdvancedMode.CurrentAdvancedPage
                                 ? PageContainerOf(AdvancedMode.PreviousAdvancedPage)
                                 : nullptr;
  if (previous != nullptr && previous->SlideAnimation != nullptr) {
    previous->SlideAnimation->Stop();
    previous->FadeOut = 1;  // hidden at its end
    previous->StartPageSlide();
  }
  if (CPageContainer *current = PageContainerOf(AdvancedMode.CurrentAdvancedPage)) current->StartPageSlide();
  GetInputManager()->RunPeriodicCallbacks(3);
}

VOID SeedDefaultFavourites() {}
VOID LoadFavourites() {}

VOID ShowFirstAdvancedPage() {
  if (AdvancedMode.AdvancedRoot == nullptr) return;
  // The return target is the frame until a page opens; ShowAdvancedPageNode then puts its own item
  // in ReturnItem.
  Session.ReturnPage = AdvancedMode.AdvancedRoot;
  Session.ReturnItem = ItemOf(AdvancedMode.AdvancedRoot);
  DebugPrint(0, "front end: setup opens on engine page %d\n", (UINT32)AdvancedMode.AdvancedPageIndex);
  // The frame comes first, as the page opened next lies inside its tree.
  ShowPage(AdvancedMode.AdvancedRoot, nullptr);
  if (AdvancedMode.AdvancedPageIndex != 0xFFFF) OpenAdvancedPage(AdvancedMode.AdvancedPageIndex);
}

VOID ReleaseAdvancedMode() {
  // Must run while AdvancedRoot is still set: it finds the pages node and the help line through
  // it.
  DropEnginePages();
  ReleaseHardwareInfoPanel();
  if (FrameNodes != nullptr) {
    // FreePageTree gets the tree's root first; the block that holds the nodes themselves is freed
    // after it.
    FreePageTree(&FrameNodes[0]);
    HeapFree(FrameNodes);
    FrameNodes = nullptr;
  }
  FrameNodeCount = 0;
  // With a null root the next BuildAdvancedMode builds the frame again instead of dropping pages
  // from it.
  AdvancedMode.AdvancedRoot = nullptr;
  AdvancedMode.CurrentAdvancedPage = AdvancedMode.PreviousAdvancedPage = nullptr;
  AdvancedMode.AdvancedFocusItem = nullptr;
  Remembered = {};
  AdvancedMode.AdvancedPageIndex = 0xFFFF;
  AdvancedMode.CurrentPageIndex = AdvancedMode.CurrentFormId = 0;
  AdvancedMode.MainPageIndex = 0;
  AdvancedMode.FocusControlRequest = AdvancedMode.SlidesSuppressed = 0;
  AdvancedMode.PageDepth = AdvancedMode.PageGoingBack = 0;
}
