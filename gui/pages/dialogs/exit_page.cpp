/*
 * Builds and runs two pages of the same frame: one lists the settings changed in this session
 * before they are saved, the other shows the log stored by an earlier save. When the first page's
 * list asks for its rows, the session's snapshot is compared with the working cache, question by
 * question, and each difference becomes a line. The list gets copies of the lines, while a stamped
 * text of them waits in module state. Confirming saves the settings first, then writes that text
 * to a variable and ends the main loop; the second page splits the same variable back into rows.
 * The text therefore has to be built before the save routine runs, and a failed save writes no
 * log.
 */
#include "gui/pages/dialogs/exit_page.h"

#include "gui/framework/property_ids.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_descriptor.h"
#include "gui/pages/dialogs/confirm_box.h"

#include "engine/forms/conditions.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/option_lists.h"
#include "engine/forms/page_tables.h"
#include "engine/forms/save_changes.h"
#include "engine/screen.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/controls/layout_ids.h"
#include "gfx/port/heap.h"
#include "gui/framework/input_manager.h"
#include "gui/pages/dialogs/dialog_look.h"
#include "gui/pages/engine/engine_rows.h"
#include "gui/pages/page_display.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/format.h"
#include "support/pool.h"
#include "support/tables.h"
#include "support/variable.h"
#include "uefi/ifr.h"
#include "uefi/system_table.h"

WidgetNode *ExitPageRoot = nullptr;
WidgetNode *EventLogPageRoot = nullptr;
// Pool array of pool strings, one for each changed question. It lives only from BuildChangeLog
// until the exit page's list has copied the lines.
CHAR16 **ChangeLines = nullptr;
UINTN ChangeLineCount = 0;
// Several strings back to back, each with its NUL, so StrLength sees only the stamp.
// ChangeLogLength holds the whole extent in characters, NULs included, and must be doubled for a
// size in bytes.
CHAR16 *ChangeLogText = nullptr;
UINTN ChangeLogLength = 0;

// ---- Layout tables ---------------------------------------------------------

const PageLayoutRecord ExitPageRecords[EXIT_PAGE_RECORDS] = {
    {nullptr, 0, 0, LAYOUT_SLIDING_PAGE, 0, EXIT_KEY_ROOT, EXIT_NODE_ROOT},
    {nullptr, 0, 0, LAYOUT_IMAGE, EXIT_KEY_ROOT, EXIT_KEY_BACKDROP, EXIT_NODE_BACKDROP},
    {nullptr, 0, 0, LAYOUT_IMAGE, EXIT_KEY_ROOT, EXIT_KEY_BAND, EXIT_NODE_BAND},
    {nullptr, 0, 0, LAYOUT_FLOW_CONTAINER, EXIT_KEY_ROOT, EXIT_KEY_FLOW, EXIT_NODE_FLOW},
    {nullptr, STR_EXIT_PAGE_TITLE, BOUND_TEXT, LAYOUT_TEXT, EXIT_KEY_FLOW, EXIT_KEY_TITLE, EXIT_NODE_TITLE},
    {nullptr, STR_EXIT_PAGE_TEXT, BOUND_TEXT, LAYOUT_TEXT, EXIT_KEY_FLOW, EXIT_KEY_TEXT, EXIT_NODE_TEXT},
    {nullptr, 0, 0, LAYOUT_SEPARATOR, EXIT_KEY_FLOW, EXIT_KEY_SEPARATOR, EXIT_NODE_SEPARATOR},
    {nullptr, 0, BOUND_OPTION_TEXT, LAYOUT_OPTION_LIST, EXIT_KEY_FLOW, EXIT_KEY_LIST, EXIT_NODE_LIST},
    {SaveAndLogChanges, STR_BUTTON_OK, BOUND_TEXT, LAYOUT_BUTTON, EXIT_KEY_ROOT, EXIT_KEY_OK, EXIT_NODE_OK},
    {BackToPreviousPage, STR_BUTTON_CANCEL, BOUND_TEXT, LAYOUT_BUTTON, EXIT_KEY_ROOT, EXIT_KEY_CANCEL, EXIT_NODE_CANCEL},
};

// The keys are those of the exit page, so LogPageKind and the search for the list node serve both
// tables; only the node ids differ. The single button carries EXIT_KEY_OK although it shows the
// cancel text and goes back.
const PageLayoutRecord EventLogPageRecords[EVENT_LOG_PAGE_RECORDS] = {
    {nullptr, 0, 0, LAYOUT_SLIDING_PAGE, 0, EXIT_KEY_ROOT, EVENT_LOG_NODE_ROOT},
    {nullptr, 0, 0, LAYOUT_IMAGE, EXIT_KEY_ROOT, EXIT_KEY_BACKDROP, EVENT_LOG_NODE_BACKDROP},
    {nullptr, 0, 0, LAYOUT_IMAGE, EXIT_KEY_ROOT, EXIT_KEY_BAND, EVENT_LOG_NODE_BAND},
    {nullptr, 0, 0, LAYOUT_FLOW_CONTAINER, EXIT_KEY_ROOT, EXIT_KEY_FLOW, EVENT_LOG_NODE_FLOW},
    {nullptr, STR_LAST_MODIFIED_TITLE, BOUND_TEXT, LAYOUT_TEXT, EXIT_KEY_FLOW, EXIT_KEY_TITLE, EVENT_LOG_NODE_TITLE},
    {nullptr, STR_LAST_MODIFIED_TEXT, BOUND_TEXT, LAYOUT_TEXT, EXIT_KEY_FLOW, EXIT_KEY_TEXT, EVENT_LOG_NODE_TEXT},
    {nullptr, 0, 0, LAYOUT_SEPARATOR, EXIT_KEY_FLOW, EXIT_KEY_SEPARATOR, EVENT_LOG_NODE_SEPARATOR},
    {nullptr, 0, BOUND_OPTION_TEXT, LAYOUT_OPTION_LIST, EXIT_KEY_FLOW, EXIT_KEY_LIST, EVENT_LOG_NODE_LIST},
    {BackToPreviousPage, STR_BUTTON_CANCEL, BOUND_TEXT, LAYOUT_BUTTON, EXIT_KEY_ROOT, EXIT_KEY_OK, EVENT_LOG_NODE_CANCEL},
};

namespace {

constexpr UINT32 WHITE = 0xFFFFFFFF;
constexpr UINT32 BACKDROP_COLOUR = 0x46000000;  // black at alpha 70
constexpr UINT32 BAND_COLOUR = 0xFF2B2C2D;
constexpr UINT32 SEPARATOR_COLOUR = 0xFF777777;
// The top byte is the alpha, here 0, while the value as a whole is not 0.
constexpr UINT32 TRANSPARENT = 0x00000001;

}  // namespace

// A node's place and size.
#define PLACE(N, X, Y, W, H)                                                                              \
  PROPERTY(N, PROP_X, X), PROPERTY(N, PROP_Y, Y), PROPERTY(N, PROP_WIDTH, W), PROPERTY(N, PROP_HEIGHT, H)
// The page frame both pages share, by their node ids.
#define LOG_PAGE_FRAME(ROOT, BACKDROP, BAND, FLOW, TITLE, TEXT, SEPARATOR, LIST)                                           \
  PLACE(ROOT, 0, 0, 1024, 768), PROPERTY(ROOT, PROP_BACKGROUND_COLOR, TRANSPARENT), END_BLOCK(ROOT),                       \
      PLACE(BACKDROP, 0, 0, 1024, 768), PROPERTY(BACKDROP, PROP_BACKGROUND_COLOR, BACKDROP_COLOUR), END_BLOCK(BACKDROP),   \
      PLACE(BAND, 0, 229, 1024, 410), PROPERTY(BAND, PROP_BACKGROUND_COLOR, BAND_COLOUR), END_BLOCK(BAND),                 \
      PLACE(FLOW, 256, 239, 512, 360), PROPERTY(FLOW, PROP_BACKGROUND_COLOR, TRANSPARENT), END_BLOCK(FLOW),                \
      PROPERTY(TITLE, PROP_WIDTH, 512), PROPERTY(TITLE, PROP_HEIGHT, 30), PROPERTY(TITLE, PROP_FOREGROUND_COLOR, WHITE),   \
      PROPERTY(TITLE, PROP_FONT_SIZE, 18), END_BLOCK(TITLE), PROPERTY(TEXT, PROP_WIDTH, 512),                              \
      PROPERTY(TEXT, PROP_HEIGHT, 24), PROPERTY(TEXT, PROP_FOREGROUND_COLOR, WHITE), PROPERTY(TEXT, PROP_FONT_SIZE, 14),   \
      END_BLOCK(TEXT), PROPERTY(SEPARATOR, PROP_WIDTH, 512), PROPERTY(SEPARATOR, PROP_HEIGHT, 10),                         \
      PROPERTY(SEPARATOR, PROP_FOREGROUND_COLOR, SEPARATOR_COLOUR), END_BLOCK(SEPARATOR), PROPERTY(LIST, PROP_WIDTH, 512), \
      PROPERTY(LIST, PROP_HEIGHT, 240), PROPERTY(LIST, PROP_FOREGROUND_COLOR, WHITE), PROPERTY(LIST, PROP_FONT_SIZE, 14),  \
      END_BLOCK(LIST)

// Both buttons line up with the flow container: it spans x 256 to 768, Cancel ends at 638 + 130 =
// 768, and Ok ends at 628, which leaves a gap of 10. Their lower edge is 594 + 35 = 629, inside
// the band that ends at 229 + 410 = 639. BuildListPage hands the table on without a count, so
// END_TABLE has to stay last.
const LayoutPropertyRecord ExitPageProperties[] = {
    LOG_PAGE_FRAME(EXIT_NODE_ROOT, EXIT_NODE_BACKDROP, EXIT_NODE_BAND, EXIT_NODE_FLOW, EXIT_NODE_TITLE, EXIT_NODE_TEXT,
                   EXIT_NODE_SEPARATOR, EXIT_NODE_LIST),
    PLACE(EXIT_NODE_OK, 498, 594, 130, 35),
    DIALOG_BUTTON_LOOK(EXIT_NODE_OK),
    END_BLOCK(EXIT_NODE_OK),
    PLACE(EXIT_NODE_CANCEL, 638, 594, 130, 35),
    DIALOG_BUTTON_LOOK(EXIT_NODE_CANCEL),
    END_BLOCK(EXIT_NODE_CANCEL),
    END_TABLE(),
};
const UINT32 ExitPagePropertyCount = sizeof(ExitPageProperties) / sizeof(ExitPageProperties[0]);

// The only button takes the place Cancel has on the exit page, so going back is at the same spot
// on both.
const LayoutPropertyRecord EventLogPageProperties[] = {
    LOG_PAGE_FRAME(EVENT_LOG_NODE_ROOT, EVENT_LOG_NODE_BACKDROP, EVENT_LOG_NODE_BAND, EVENT_LOG_NODE_FLOW, EVENT_LOG_NODE_TITLE,
                   EVENT_LOG_NODE_TEXT, EVENT_LOG_NODE_SEPARATOR, EVENT_LOG_NODE_LIST),
    PLACE(EVENT_LOG_NODE_CANCEL, 638, 594, 130, 35),
    DIALOG_BUTTON_LOOK(EVENT_LOG_NODE_CANCEL),
    END_BLOCK(EVENT_LOG_NODE_CANCEL),
    END_TABLE(),
};
const UINT32 EventLogPagePropertyCount = sizeof(EventLogPageProperties) / sizeof(EventLogPageProperties[0]);

#undef PLACE
#undef LOG_PAGE_FRAME

namespace {

// The form sets whose questions the log covers, and the forms it leaves out.
constexpr EFI_GUID LOGGED_FORM_SETS[2] = {
    {0x7B59104A, 0xC00D, 0x4158, {0x87, 0xFF, 0xF0, 0x4D, 0x63, 0x96, 0xA9, 0x15}},
    {0xB04535E3, 0x3004, 0x4946, {0x9E, 0xB7, 0x14, 0x94, 0x28, 0x98, 0x30, 0x53}},
};
constexpr UINT16 UNLOGGED_FORMS[] = {0x275B, 0x2715, 0x275A, 0x2737, 0x2729, 0x2726, 0x2727, 0x2728, 0x280E, 0x281E};
// A runtime page (flag 0x20) is logged only when it is this form.
constexpr UINT16 LOGGED_RUNTIME_FORM = 0x7000;
// Value bytes FindOptionIndex reads at most.
constexpr UINTN OPTION_VALUE_BYTES = 16;
// Twenty characters hold the longest decimal form of a 64-bit value, a minus sign included; the
// last one is for the NUL.
constexpr UINTN NUMBER_TEXT_CHARS = 21;

// The node arrays behind the two roots. A root is element 0 of its array, so array and root are
// built and released together.
WidgetNode *ExitNodes = nullptr;
WidgetNode *EventLogNodes = nullptr;

// Chooses the item kind by layout key, which is why one rule fits both tables. Backdrop, band,
// flow container and separator fall to 0.
UINT32 LogPageKind(const PageLayoutRecord *Record) {
  switch (Record->Key) {
    case EXIT_KEY_ROOT: return ITEM_KIND_DIALOG_ROOT;
    case EXIT_KEY_TITLE:
    case EXIT_KEY_TEXT:
    case EXIT_KEY_OK:
    // The same value as ITEM_KIND_BOARD_TEXT in dialogs.h.
    case EXIT_KEY_CANCEL: return 65584;
    case EXIT_KEY_LIST: return ITEM_KIND_CALLBACK_LIST;
    default: return 0;
  }
}

// A pool copy of Length characters of Text, NUL-terminated.
CHAR16 *CopyChars(const CHAR16 *Text, UINTN Length) {
  // The pool comes zeroed and one character longer than the text, which supplies the NUL. The
  // result is null when the allocation fails, and the caller frees it.
  auto *copy = static_cast<CHAR16 *>(AllocZeroPool((Length + 1) * sizeof(CHAR16)));
  if (copy != nullptr && Length != 0) CopyBytes(copy, Text, Length * sizeof(CHAR16));
  return copy;
}

}  // namespace

// The payload is read as a list record only for these three kinds, since an item of another kind
// may carry something else there. Callers have to expect null, also for a list whose kind
// GiveListProvider set to 0.
CallbackListData *CallbackListOf(NodeItem *Item) {
  if (Item == nullptr) return nullptr;
  switch (Item->Kind) {
    case ITEM_KIND_CALLBACK_LIST:
    case ITEM_KIND_CALLBACK_LIST_2:
    case ITEM_KIND_CALLBACK_LIST_INDEX: return static_cast<CallbackListData *>(Item->Payload);
    default: return nullptr;
  }
}

namespace {

// Count and index go to 0 together with the rows, so the record describes an empty list rather
// than freed strings.
VOID ClearListRows(CallbackListData *List) {
  if (List == nullptr) return;
  FreeTextRows(&List->OptionTexts, List->OptionCount);
  List->OptionCount = 0;
  List->CurrentIndex = 0;
}

}  // namespace

// Takes over Rows in every case: they end up in the list or are freed here, so the caller must not
// touch them afterwards. Old rows go first.
VOID SetListRows(CallbackListData *List, CHAR16 **Rows, UINT16 Count, const CHAR16 *EmptyRow) {
  ClearListRows(List);
  if (List == nullptr) {
    FreeTextRows(&Rows, Count);
    return;
  }
  // An empty result still shows one row with EmptyRow's text.
  if (Rows == nullptr || Count == 0) {
    // Needed even for a Count of 0: when each row copy failed, the caller hands over an allocated
    // array with nothing in it.
    FreeTextRows(&Rows, Count);
    Rows = static_cast<CHAR16 **>(AllocZeroPool(sizeof(CHAR16 *)));
    Count = 0;
    if (Rows != nullptr && EmptyRow != nullptr) {
      Rows[0] = CopyChars(EmptyRow, StrLength(EmptyRow));
      // Without memory for the text the list keeps 0 rows, so that the count does not cover a null
      // string.
      Count = Rows[0] != nullptr ? 1 : 0;
    }
  }
  List->OptionTexts = Rows;
  List->OptionCount = Count;
  List->CurrentIndex = 0;
}

// Turns a layout table into a page and connects the list to Provider. The caller receives the node
// array through Nodes and must keep it for FreeListPage; null means the build failed.
WidgetNode *BuildListPage(const PageLayoutRecord *Records, UINT32 Count, const LayoutPropertyRecord *Properties,
                          PAGE_KIND_RULE Kind, BOARD_LIST_CALLBACK Provider, WidgetNode **Nodes) {
  EFI_STATUS status = BuildPageFromTables(Records, Count, Properties, Kind, Nodes);
  if (EFI_ERROR(status)) {
    TraceFailure("building a list page", status);
    return nullptr;
  }
  // Relies on the root being the first record of the table.
  WidgetNode *root = &(*Nodes)[0];
  for (UINT32 i = 0; i < Count; ++i) {
    WidgetNode &n = (*Nodes)[i];
    n.SubStyle = BOUND_DATA_OPTIONS;
    if (n.LayoutKey == (INT32)EXIT_KEY_ROOT) n.Clickable = 1;
    if (n.LayoutKey == (INT32)EXIT_KEY_LIST) GiveListProvider(&n, Provider);
  }
  return root;
}

// Replaces the item's payload with a fresh list record that knows its callback. The record comes
// from the heap but its rows from the pool, so the rows have to be cleared separately before the
// item is freed.
VOID GiveListProvider(WidgetNode *Node, BOARD_LIST_CALLBACK Provider) {
  Node->Clickable = 1;
  NodeItem *item = ItemOf(Node);
  auto *list = static_cast<CallbackListData *>(HeapAllocZero(sizeof(CallbackListData)));
  // With either one missing, the new record is dropped and the item's kind cleared. CallbackListOf
  // then answers null instead of treating the old payload as a list record.
  if (item == nullptr || list == nullptr) {
    HeapFree(list);
    if (item != nullptr) item->Kind = 0;  // no provider record: a list without rows
    return;
  }
  list->Callback = Provider;
  HeapFree(item->Payload);
  item->Payload = list;
}

namespace {

// The list node of a list page (its key), or null.
WidgetNode *FindListNode(WidgetNode *Node) {
  // Depth first: a node's children are searched before its next sibling, and the first match wins.
  for (WidgetNode *n = Node; n != nullptr; n = n->Next) {
    if (n->LayoutKey == (INT32)EXIT_KEY_LIST) return n;
    if (WidgetNode *found = FindListNode(n->FirstChild)) return found;
  }
  return nullptr;
}

}  // namespace

// Releases a page in an order that matters: the references to it first, then its widgets, the
// list's rows, the tree, and last the node array that holds the nodes. Both pointers end as null,
// so a second call, or one before the first build, returns at once.
VOID FreeListPage(WidgetNode **Root, WidgetNode **Nodes) {
  if (*Nodes == nullptr) return;
  // The page may be the one on display; the shown page and item must not point into memory freed
  // below.
  if (ShownPageNode == *Root) ShownPageNode = nullptr;
  if (ShownPageItem == ItemOf(*Root)) ShownPageItem = nullptr;
  DetachPageWidgets(*Root);
  // The rows hang on the list's payload, which can be reached only while the tree stands. The
  // search starts at the root's first child and so stays inside this page.
  ClearListRows(CallbackListOf(ItemOf(FindListNode((*Root)->FirstChild))));
  FreePageTree(*Root);
  HeapFree(*Nodes);
  *Nodes = nullptr;
  *Root = nullptr;
}

namespace {

// ---- The change log --------------------------------------------------------

BOOLEAN IsLoggedPage(const PAGE_RECORD *Page) {
  // A page passes three tests in turn: not a runtime page other than the one allowed, a live page
  // of one of the two form sets, and not one of the forms left out.
  if ((Page->Flags & PAGE_FLAG_RUNTIME_TOP) != 0 && Page->FormId != LOGGED_RUNTIME_FORM) return FALSE;
  if (!IsShownPageOfFormSet(Page, LOGGED_FORM_SETS[0]) && !IsShownPageOfFormSet(Page, LOGGED_FORM_SETS[1])) return FALSE;
  for (UINT16 form : UNLOGGED_FORMS)
    if (Page->FormId == form) return FALSE;
  return TRUE;
}



// The old value from the session's snapshot, the new one from the working cache.
BOOLEAN ReadBothValues(CONTROL_RECORD *Control, UINTN Size, VOID *Old, VOID *New) {
  // The snapshot may be absent or hold fewer variables than the question's index asks for; the
  // question then counts as unreadable and gets no line.
  if (Session.SessionStartCache == nullptr || Control->VariableIndex >= Session.SessionStartCacheCount) return FALSE;
  const UINTN offset = GetIfrVarOffset(ControlOpcode(Control));
  // Both buffers must have room for Size bytes. A FALSE can leave New already filled, so the
  // contents count only on TRUE.
  ZeroBytes(Old, Size);
  ZeroBytes(New, Size);
  if (EFI_ERROR(ReadCachedValue(Control->VariableIndex, offset, Size, New, 0))) return FALSE;
  return !EFI_ERROR(AccessCacheSlot(CACHE_SLOT_READ, Session.SessionStartCache, Control->VariableIndex, offset, Size, Old));
}

// Reads little-endian and zero-extends: the bytes 34 12 with Size 2 give 0x1234. Bytes after the
// eighth are ignored.
UINT64 LowValue(const UINT8 *Bytes, UINTN Size) {
  UINT64 value = 0;
  for (UINTN i = 0; i < Size && i < 8; ++i) value |= static_cast<UINT64>(Bytes[i]) << (8 * i);
  return value;
}

// The option text of an option list entry (a pool copy; empty for none).
CHAR16 *OptionText(EFI_HII_HANDLE Handle, const UINT16 *Tokens, UINT16 Count, UINT16 Index) {
  // The token 0xFFFF stands for no string. The fallback is an allocated empty text, so the caller
  // frees the result the same way in each case.
  CHAR16 *text = nullptr;
  if (Tokens != nullptr && Index < Count && Tokens[Index] != 0xFFFF) text = GetHiiString(Handle, Tokens[Index], nullptr);
  return text != nullptr ? text : CopyChars(u"", 0);
}

// The index of the first option whose value is Value; 0 when none is.
UINT16 IndexOfValue(const UINT64 *Values, UINT16 Count, UINT64 Value) {
  // With the values 1, 2, 4, the value 4 gives index 2, and the value 3 gives 0 like a match on
  // the first option. A stored value that is no longer offered therefore shows the first option's
  // text.
  for (UINT16 i = 0; Values != nullptr && i < Count; ++i)
    if (Values[i] == Value) return i;
  return 0;
}

// The old and new value texts of a one-of or checkbox question.
BOOLEAN OptionTexts(CONTROL_RECORD *Control, CHAR16 **Old, CHAR16 **New) {
  // The snapshot's value, read as FindOptionIndex reads the working cache's.
  UINT8 old[OPTION_VALUE_BYTES] = {};
  // Limited to the local buffer; LowValue uses at most the first eight bytes of it anyway.
  UINTN width = GetIfrStorageWidth(ControlOpcode(Control));
  if (width > sizeof old) width = sizeof old;
  if (Session.SessionStartCache == nullptr || Control->VariableIndex >= Session.SessionStartCacheCount ||
      EFI_ERROR(AccessCacheSlot(CACHE_SLOT_READ, Session.SessionStartCache, Control->VariableIndex,
                                GetIfrVarOffset(ControlOpcode(Control)), width, old)))
    return FALSE;
  EFI_HII_HANDLE handle = ControlHiiHandle(Control);
  UINT16 *tokens = nullptr;
  UINT64 *values = nullptr;
  UINT16 count = 0;
  // Allocates the tokens and values, which are freed below once the two texts are copied. The
  // handle goes by address, so the texts are looked up with whatever handle the call leaves there.
  EFI_STATUS status = GetOptionList(Control, &handle, &tokens, &values, &count, nullptr, nullptr);
  if (EFI_ERROR(status)) {
    TraceFailure("the options of a logged question", status);
    return FALSE;
  }
  *Old = OptionText(handle, tokens, count, IndexOfValue(values, count, LowValue(old, width)));
  *New = OptionText(handle, tokens, count, FindOptionIndex(Control, values, count));
  FreeAndClear(&tokens);
  FreeAndClear(&values);
  return *Old != nullptr && *New != nullptr;
}

// Formats both values in the base the question itself displays. On FALSE one text may already be
// set; LogControl frees both in either case.
BOOLEAN NumericTexts(CONTROL_RECORD *Control, CHAR16 **Old, CHAR16 **New) {
  const UINT8 *op = ControlOpcode(Control);
  UINTN width = GetIfrStorageWidth(op);
  // The byte buffers below hold eight, so a wider storage is cut to that.
  if (width > 8) width = 8;
  UINT8 oldBytes[8], newBytes[8];
  if (!ReadBothValues(Control, width, oldBytes, newBytes)) return FALSE;
  UINT32 base = 16;
  // Bits 0x30 of the flags select the display: 0x20 is hexadecimal, the other settings decimal.
  // Flags of 0x21 give base 16, flags of 0x11 give base 10.
  if (op[0] == EFI_IFR_NUMERIC_OP) base = (IfrU8(op, offsetof(EFI_IFR_NUMERIC, Flags)) & 0x30) == 0x20 ? 16 : 10;
  *Old = FormatNumberValue(base, static_cast<UINT16>(width), LowValue(oldBytes, width));
  *New = FormatNumberValue(base, static_cast<UINT16>(width), LowValue(newBytes, width));
  return *Old != nullptr && *New != nullptr;
}

// Allocates both texts before reading. A width of 10 bytes gives 5 + 1 characters, 12 bytes, and
// the read fills only the first 10, so the zeroed last character ends the string.
BOOLEAN StringTexts(CONTROL_RECORD *Control, CHAR16 **Old, CHAR16 **New) {
  const UINTN width = GetIfrStorageWidth(ControlOpcode(Control));
  // The stored characters and one more, so that a full string ends.
  const UINTN bytes = (width / sizeof(CHAR16) + 1) * sizeof(CHAR16);
  *Old = static_cast<CHAR16 *>(AllocZeroPool(bytes));
  *New = static_cast<CHAR16 *>(AllocZeroPool(bytes));
  if (*Old == nullptr || *New == nullptr) return FALSE;
  return ReadBothValues(Control, width, *Old, *New);
}

// On TRUE the list owns Line; on FALSE the list is unchanged and Line stays with the caller. The
// array grows by one slot each time, and only the pointers are copied, so the strings stay where
// they are.
BOOLEAN AppendChangeLine(CHAR16 *Line) {
  auto *grown = static_cast<CHAR16 **>(AllocZeroPool((ChangeLineCount + 1) * sizeof(CHAR16 *)));
  if (grown == nullptr) return FALSE;
  if (ChangeLines != nullptr) CopyBytes(grown, ChangeLines, ChangeLineCount * sizeof(CHAR16 *));
  FreeAndClear(&ChangeLines);
  ChangeLines = grown;
  ChangeLines[ChangeLineCount++] = Line;
  return TRUE;
}

// The line of one question when its value changed.
VOID LogControl(CONTROL_RECORD *Control) {
  CHAR16 *old = nullptr, *now = nullptr;
  BOOLEAN read = FALSE;
  switch (Control->Type) {
    case CONTROL_TYPE_ONE_OF:
    case CONTROL_TYPE_CHECKBOX: read = OptionTexts(Control, &old, &now); break;
    case CONTROL_TYPE_NUMERIC: read = NumericTexts(Control, &old, &now); break;
    case CONTROL_TYPE_STRING: read = StringTexts(Control, &old, &now); break;
    default: break;
  }
  // Compares the displayed texts, not the raw bytes: two different values that show the same text
  // make no line.
  if (read && !SameText(old, now)) {
    CHAR16 *prompt = SettingPromptText(Control);
    CHAR16 *plainOld = StripColorEscapes(old);
    CHAR16 *plainNew = StripColorEscapes(now);
    auto *line = static_cast<CHAR16 *>(AllocZeroPool(CHANGE_LINE_CHARS * sizeof(CHAR16)));
    if (prompt != nullptr && plainOld != nullptr && plainNew != nullptr && line != nullptr) {
      // Gives for example "Fan Mode [Auto]->[Silent]". The text is limited to CHANGE_LINE_CHARS
      // characters with its NUL.
      FormatText(line, CHANGE_LINE_CHARS, u"%s [%s]->[%s]", prompt, plainOld, plainNew);
      // Clearing the pointer marks the line as handed over, so the frees below skip it. A line
      // equal to an earlier one, as from a question present on two pages, is freed instead.
      if (!IsDuplicateChangeLine(line) && AppendChangeLine(line)) line = nullptr;
    }
    FreeAndClear(&line);
    FreeAndClear(&prompt);
    FreeAndClear(&plainOld);
    FreeAndClear(&plainNew);
  }
  FreeAndClear(&old);
  FreeAndClear(&now);
}

// The stamp and the lines, each with its NUL, as BiosEventLog stores them.
VOID BuildChangeLogText() {
  // Dropping the old text first means that a build without changes leaves a length of 0, and
  // SaveAndLogChanges then writes nothing.
  FreeAndClear(&ChangeLogText);
  ChangeLogLength = 0;
  if (ChangeLineCount == 0) return;
  EFI_TIME now{};
  EFI_STATUS status = gSupportRT != nullptr ? gSupportRT->GetTime(&now, nullptr) : EFI_NOT_READY;
  if (EFI_ERROR(status)) TraceFailure("the change log's time", status);  // the stamp then shows zeros
  CHAR16 stamp[32];
  // The year prints in full because 02 is only a minimum width: "[2030/01/31 08:05:09]" takes 21
  // characters and the NUL, within the 32.
  FormatText(stamp, sizeof stamp / sizeof stamp[0], u"[%02d/%02d/%02d %02d:%02d:%02d]", (INT32)now.Year,
                                       (INT32)now.Month, (INT32)now.Day, (INT32)now.Hour, (INT32)now.Minute, (INT32)now.Second);
  // Measures everything before allocating. A stamp of 21 characters and one line of 25 need 22 +
  // 26 = 48 characters, NULs included.
  UINTN length = StrLength(stamp) + 1;
  for (UINTN i = 0; i < ChangeLineCount; ++i) length += StrLength(ChangeLines[i]) + 1;
  ChangeLogText = static_cast<CHAR16 *>(AllocZeroPool(length * sizeof(CHAR16)));
  if (ChangeLogText == nullptr) {
    TraceFailure("the change log", EFI_OUT_OF_RESOURCES);
    return;
  }
  UINTN at = 0;
  // Copies a text with its NUL and moves on behind it. It checks no bound, so it must be fed the
  // same strings that were measured above.
  auto put = [&](const CHAR16 *text) {
    const UINTN n = StrLength(text) + 1;
    CopyBytes(&ChangeLogText[at], text, n * sizeof(CHAR16));
    at += n;
  };
  put(stamp);
  for (UINTN i = 0; i < ChangeLineCount; ++i) put(ChangeLines[i]);
  // Set only when the buffer is filled; after a failed allocation the length stays 0 beside the
  // null text.
  ChangeLogLength = at;
}

}  // namespace

// ---- Helpers ---------------------------------------------------------------

BOOLEAN IsShownPageOfFormSet(const PAGE_RECORD *Page, const EFI_GUID &FormSet) {
  // A handle of 0, the removed mark or all ones means there is no usable page here, so such
  // records match no form set.
  if (Page == nullptr || Page->HiiHandle == 0 || Page->HiiHandle == PAGE_HANDLE_REMOVED || Page->HiiHandle == ~0ull) return FALSE;
  if (Page->FormId == 0) return FALSE;
  // The index comes from the page record and is checked against the table's count before the
  // record is read.
  if (gFormSetHandleTable == nullptr || gFormSetHandleRecords == nullptr || Page->FormSetIndex >= gFormSetHandleTable->Count) return FALSE;
  EFI_GUID guid;
  // Copied out byte by byte, so the GUID needs no particular alignment in its record.
  CopyBytes(&guid, &gFormSetHandleRecords[Page->FormSetIndex].FormSetGuid, sizeof guid);
  return SameGuid(guid, FormSet);
}

// A question without an opcode is refused because its prompt, width and offset are all decoded
// from that opcode.
BOOLEAN IsSettingQuestion(const CONTROL_RECORD *Control) {
  switch (Control->Type) {
    case CONTROL_TYPE_ONE_OF:
    case CONTROL_TYPE_CHECKBOX:
    case CONTROL_TYPE_NUMERIC:
    case CONTROL_TYPE_STRING: return ControlOpcode(Control) != nullptr;
    default: return FALSE;
  }
}

// Decides which questions LogControl sees. The test of type and opcode comes first, before the
// conditions are evaluated.
BOOLEAN IsListedSettingControl(CONTROL_RECORD *Control) {
  if (!IsSettingQuestion(Control)) return FALSE;
  if (Control->Condition != 0) {
    const UINT8 state = GetControlConditionState(Control);
    // Grayed-out questions stay in, since their value is still shown; other condition states take
    // the question off the list.
    if (state != COND_NONE && state != COND_GRAYOUT) return FALSE;
  }
  return GetSpecialControlKind(Control, nullptr) == NO_SPECIAL_KIND;
}

// Returns a pool text that the caller frees, empty when there is no prompt; null is possible only
// when memory runs out.
CHAR16 *SettingPromptText(CONTROL_RECORD *Control) {
  const UINT16 token = GetIfrPrompt(ControlOpcode(Control));
  CHAR16 *text = token == 0xFFFF ? nullptr : GetHiiString(ControlHiiHandle(Control), token, nullptr);
  if (text == nullptr) return CopyChars(u"", 0);
  UINTN length = StrLength(text);
  while (length != 0 && text[length - 1] == u' ') text[--length] = 0;
  // Length already lacks the trailing blanks: two blanks, "Fan" and two blanks arrive as 7
  // characters, are cut to 5, and end as "Fan".
  TrimLeadingBlanks(text, length);
  return text;
}

// Shifts the text in place. Length must be the string's exact length without the NUL.
VOID TrimLeadingBlanks(CHAR16 *Text, UINTN Length) {
  if (Text == nullptr) return;
  UINTN blanks = 0;
  while (blanks < Length && Text[blanks] == u' ') ++blanks;
  if (blanks == 0) return;
  // Runs up to and including Length so that the NUL moves too: with 2 blanks and Length 5, the
  // characters 2 to 5 go to 0 to 3.
  for (UINTN i = blanks; i <= Length; ++i) Text[i - blanks] = Text[i];
}

// Looks up the question's value in the working cache. An answer of 0 can mean the first option, no
// match, a missing list or a failed read, so it does not prove a match.
UINT16 FindOptionIndex(CONTROL_RECORD *Question, const UINT64 *Values, UINT16 Count) {
  if (Question == nullptr || Values == nullptr) return 0;
  UINT8 bytes[OPTION_VALUE_BYTES] = {};
  UINTN width = GetIfrStorageWidth(ControlOpcode(Question));
  if (width > sizeof bytes) width = sizeof bytes;
  if (EFI_ERROR(ReadCachedValue(Question->VariableIndex, GetIfrVarOffset(ControlOpcode(Question)), width, bytes, 0))) return 0;
  return IndexOfValue(Values, Count, LowValue(bytes, width));
}

// Hexadecimal comes without a prefix: the value 16 reads "10" in base 16 and "16" in base 10. The
// caller frees the text and must expect null.
CHAR16 *FormatNumberValue(UINT32 Base, UINT16 Size, UINT64 Value) {
  (VOID)Size;  // the value comes zero-extended from its storage width
  auto *text = static_cast<CHAR16 *>(AllocZeroPool(NUMBER_TEXT_CHARS * sizeof(CHAR16)));
  if (text != nullptr) FormatText(text, NUMBER_TEXT_CHARS, Base == 16 ? u"%lx" : u"%ld", Value);
  return text;
}

BOOLEAN IsDuplicateChangeLine(const CHAR16 *Text) {
  if (Text == nullptr) return FALSE;
  for (UINTN i = 0; i < ChangeLineCount; ++i)
    if (ChangeLines[i] != nullptr && SameText(ChangeLines[i], Text)) return TRUE;
  return FALSE;
}

// Leaves ChangeLogText alone, which still has to reach SaveAndLogChanges after the lines are gone.
VOID FreeChangeLines() {
  FreeTextRows(&ChangeLines, ChangeLineCount);
  ChangeLineCount = 0;
}

// Frees the strings and then their array, and clears the caller's pointer. Count must cover each
// filled slot, because strings past it would be lost with the array.
VOID FreeTextRows(CHAR16 ***Rows, UINTN Count) {
  if (Rows == nullptr || *Rows == nullptr) return;
  for (UINTN i = 0; i < Count; ++i) FreeAndClear(&(*Rows)[i]);
  FreeAndClear(Rows);
}

// The reverse of BuildChangeLogText: makes one pool row of each NUL-terminated string. Size is in
// bytes, and an odd last byte is ignored. The caller owns the rows; null comes with a count of 0.
CHAR16 **SplitEventLog(const VOID *Data, UINTN Size, UINT16 *Count) {
  if (Count == nullptr) return nullptr;
  *Count = 0;
  if (Data == nullptr) return nullptr;
  const auto *bytes = static_cast<const UINT8 *>(Data);
  const UINTN chars = Size / sizeof(CHAR16);
  // Count the strings first: a string ends at its NUL or at the data's end.
  UINTN strings = 0;
  // For "ab", NUL, "c", NUL the index stops at 2 and moves to 3, then stops at 4 and moves to 5,
  // which makes two strings. Two NULs in a row count as an empty string. The limit keeps the
  // number within the 16-bit count.
  for (UINTN i = 0; i < chars && strings < 0xFFFF; ++strings) {
    while (i < chars && ReadU16(bytes + 2 * i) != 0) ++i;
    ++i;  // the terminator, or past the end
  }
  if (strings == 0) return nullptr;
  auto *rows = static_cast<CHAR16 **>(AllocZeroPool(strings * sizeof(CHAR16 *)));
  if (rows == nullptr) return nullptr;
  UINTN i = 0;
  // Has to find the same boundaries as the counting pass, since the array was sized by it.
  for (UINTN s = 0; s < strings; ++s) {
    const UINTN start = i;
    while (i < chars && ReadU16(bytes + 2 * i) != 0) ++i;
    const UINTN length = i - start;
    ++i;
    rows[s] = static_cast<CHAR16 *>(AllocZeroPool((length + 1) * sizeof(CHAR16)));
    if (rows[s] != nullptr && length != 0) CopyBytes(rows[s], bytes + 2 * start, length * sizeof(CHAR16));
  }
  // A row that could not be allocated is left out.
  UINT16 kept = 0;
  // Closing the gaps in place works because kept never runs ahead of s, so only slots already read
  // are overwritten.
  for (UINTN s = 0; s < strings; ++s)
    if (rows[s] != nullptr) rows[kept++] = rows[s];
  *Count = kept;
  if (kept == 0) FreeAndClear(&rows);
  return rows;
}

// ---- The change log --------------------------------------------------------

INTN BuildChangeLog() {
  // Starts from an empty list, which also keeps the duplicate test to the lines of this build.
  FreeChangeLines();
  const UINT32 pages = gPageTable != nullptr ? gPageTable->Count : 0;
  for (UINT32 p = 0; p < pages; ++p) {
    PAGE_RECORD *page = nullptr;
    // A page whose record cannot be fetched is passed over and the log goes on with the next.
    if (EFI_ERROR(GetPageRecord(p, &page)) || page == nullptr || !IsLoggedPage(page)) continue;
    for (UINT32 c = 0; c < page->ControlCount; ++c) {
      // The page stores its controls as byte offsets into the shared control area.
      auto *control = reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(page)[c]);
      if (IsListedSettingControl(control)) LogControl(control);
    }
  }
  // A second build within one stay replaces the log of the first.
  BuildChangeLogText();
  return -1;
}

// ---- The exit page ---------------------------------------------------------

VOID BuildExitPage() {
  // Frees the page of the last visit first, because the build overwrites both pointers.
  // FreeListPage does nothing on the first visit.
  FreeListPage(&ExitPageRoot, &ExitNodes);
  ExitPageRoot = BuildListPage(ExitPageRecords, EXIT_PAGE_RECORDS, ExitPageProperties, LogPageKind, OnExitPageList, &ExitNodes);
}

VOID OpenExitPage() {
  BuildExitPage();
  if (ExitPageRoot == nullptr) return;
  WidgetNode *ok = FindNodeById(ExitPageRoot, EXIT_NODE_OK);
  // Passes the Ok button's item along with the page, so the page opens on Ok.
  ShowPage(ExitPageRoot, ItemOf(ok));
}

// Fills the list only for a request of -1 and ignores others. Each such request builds the log
// anew, so the rows and the text kept for saving match the cache at that moment.
VOID OnExitPageList(NodeItem *Item, INT32 *Request) {
  if (Request == nullptr || *Request != -1) return;
  CallbackListData *list = CallbackListOf(Item);
  (VOID)BuildChangeLog();  // always -1
  CHAR16 **rows = nullptr;
  UINT16 count = 0;
  if (ChangeLineCount != 0) {
    // The list counts its rows in 16 bits, so lines past 65535 are not shown.
    const UINTN n = ChangeLineCount < 0xFFFF ? ChangeLineCount : 0xFFFF;
    rows = static_cast<CHAR16 **>(AllocZeroPool(n * sizeof(CHAR16 *)));
    for (UINTN i = 0; rows != nullptr && i < n; ++i) {
      // The list frees its rows itself, so it gets copies instead of the strings in ChangeLines.
      CHAR16 *copy = CopyChars(ChangeLines[i], StrLength(ChangeLines[i]));
      if (copy != nullptr) rows[count++] = copy;  // a row without memory is left out
    }
  }
  FreeChangeLines();
  SetListRows(list, rows, count, NO_CHANGES_TEXT);
}

// Saves, then logs, then leaves. The log is the text built when the page's list was filled;
// nothing is compared again here.
VOID SaveAndLogChanges(NodeItem *Item) {
  (VOID)Item;
  // The boot order and profile of the KIV page and the favourites are saved
  // by their pages once those exist.
  RunPageRoutine(PAGE_FRONT, &PAGE_DESCRIPTOR::Commit);  // the front page's order
  const EFI_STATUS saved = SaveChangesQuiet();
  // EFI_NOT_READY is not treated as a failure: the log and the exit below still follow.
  if (EFI_ERROR(saved) && saved != EFI_NOT_READY) {
    // Nothing or not everything reached NVRAM: say so and stay in setup, so
    // that no reset hides the failure and the log tells no change that was
    // not made.
    TraceFailure("saving the settings", saved);
    // The box stands over the page the exit page came from: the exit
    // page's own buttons must not show through beside the box's.
    BackToPreviousPage(nullptr);
    ReportSaveFailure();
    BackToPreviousPage(nullptr);
    return;
  }
  // Without changes the variable is not touched, so the "Last modified" page keeps showing the log
  // of an earlier save.
  if (ChangeLogLength != 0 && ChangeLogText != nullptr && gSupportRT != nullptr) {
    // SetVariable takes a pointer to a non-const GUID, hence the local copy.
    EFI_GUID guid = FRONT_END_VARIABLE_GUID;
    EFI_STATUS status = gSupportRT->SetVariable(const_cast<CHAR16 *>(BIOS_EVENT_LOG_NAME), &guid, BIOS_EVENT_LOG_ATTRIBUTES,
                                                ChangeLogLength * sizeof(CHAR16), ChangeLogText);
    if (EFI_ERROR(status)) TraceFailure("writing BiosEventLog", status);  // the settings are saved: the reset goes on
  }
  FreeAndClear(&ChangeLogText);
  ChangeLogLength = 0;
  ChangesPending = 1;
  // Only raises the flag; this handler still returns normally to its caller.
  if (CInputManager *input = GetInputManager()) input->QuitMainLoop = 1;
}

// Shows the page and item recorded in the session, so these must still be valid. SaveAndLogChanges
// calls it directly with null, which works because Item is not used.
VOID BackToPreviousPage(NodeItem *Item) {
  (VOID)Item;
  ShowPage(Session.ReturnPage, Session.ReturnItem);
}

// ---- The "Last modified" page ----------------------------------------------

VOID BuildEventLogPage() {
  // Differs from the exit page only in its tables and its provider, which reads the stored log
  // instead of comparing values.
  FreeListPage(&EventLogPageRoot, &EventLogNodes);
  EventLogPageRoot = BuildListPage(EventLogPageRecords, EVENT_LOG_PAGE_RECORDS, EventLogPageProperties, LogPageKind, ReadChangeLogLines, &EventLogNodes);
}

VOID OpenEventLogPage(NodeItem *Item) {
  (VOID)Item;
  BuildEventLogPage();
  if (EventLogPageRoot != nullptr) ShowPage(EventLogPageRoot, nullptr);
}

// Supplies the stored log, with its time stamp as the first row. As in OnExitPageList, only a
// request of -1 is answered.
VOID ReadChangeLogLines(NodeItem *Item, INT32 *Request) {
  if (Request == nullptr || *Request != -1) return;
  CallbackListData *list = CallbackListOf(Item);
  VOID *data = nullptr;
  UINTN size = 0;
  EFI_STATUS status = ReadVariableGrow(BIOS_EVENT_LOG_NAME, &FRONT_END_VARIABLE_GUID, nullptr, &size, &data);
  CHAR16 **rows = nullptr;
  UINT16 count = 0;
  if (!EFI_ERROR(status) && size != 0) rows = SplitEventLog(data, size, &count);  // a failed read is the no-change row
  // The rows are copies, so the raw variable data can go before they are handed to the list.
  FreeAndClear(&data);
  SetListRows(list, rows, count, NO_CHANGES_TEXT);
}

// Frees both pages and any log text that was built but never saved. Each step leaves null pointers
// and zero counts, so the pages can be built again afterwards.
VOID ReleaseExitPages() {
  FreeListPage(&ExitPageRoot, &ExitNodes);
  FreeListPage(&EventLogPageRoot, &EventLogNodes);
  FreeChangeLines();
  FreeAndClear(&ChangeLogText);
  ChangeLogLength = 0;
}
