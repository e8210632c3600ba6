/*
 * Builds and runs a page of six number boxes over EditedDate, the one time value that the clock,
 * the boxes and Save share. Opening it reads the clock, then builds the nodes from the record and
 * property tables, then shows them. From then on DateTimeLive decides who owns EditedDate: while
 * it is 1 each tick overwrites the value from the clock, and once a box reports an edit the ticks
 * leave it alone. Save hands EditedDate to the runtime service and returns to the page before. The
 * tree is freed before each rebuild and at release.
 */
#include "gui/pages/features/date_time.h"

#include "engine/strings/engine_strings.h"
#include "gfx/port/heap.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/controls/layout_ids.h"
#include "gui/framework/property_ids.h"
#include "gui/pages/dialogs/dialog_look.h"
#include "gui/pages/dialogs/exit_page.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_display.h"
#include "support/debug_trace.h"
#include "support/tables.h"
#include "uefi/system_table.h"

// Points at the first element of DateTimeNodes and is not an allocation of its own;
// FreeDateTimeTree clears both together.
WidgetNode *DateTimePageRoot = nullptr;
UINT8 DateTimeLive = 0;

namespace {

// The order is fixed: N turns a key's offset into its node id, and date_time.h names some of those
// ids as plain numbers. KEY_MONTH is 10 after the root, so N gives 40970 - 40960 + 40987 = 40997,
// which is DATE_TIME_NODE_MONTH. KEY_UNUSED_1 has no record but holds a place; taking it out would
// shift each id after it by one.
enum : UINT32 {
  KEY_ROOT = DATE_TIME_KEY_ROOT,
  KEY_BACKDROP,
  KEY_BAND,
  KEY_TITLE,
  KEY_HELP,
  KEY_DATE_ROW,
  KEY_YEAR_LABEL,
  KEY_YEAR,
  KEY_UNUSED_1,
  KEY_MONTH_LABEL,
  KEY_MONTH,
  KEY_SLASH_1,
  KEY_DAY_LABEL,
  KEY_DAY,
  KEY_SLASH_2,
  KEY_TIME_ROW,
  KEY_HOUR_LABEL,
  KEY_HOUR,
  KEY_COLON_1,
  KEY_MINUTE_LABEL,
  KEY_MINUTE,
  KEY_COLON_2,
  KEY_SECOND_LABEL,
  KEY_SECOND,
  KEY_BUTTON_ROW,
  KEY_SAVE,
  KEY_CANCEL,
};

// Node ids by key: the key's offset from the root plus the root's node id.
constexpr UINT32 N(UINT32 Key) { return Key - KEY_ROOT + DATE_TIME_NODE_ROOT; }

// The one block that holds the nodes of all records, in record order. It comes from
// BuildPageFromTables, is freed here, and is null while no page is built.
WidgetNode *DateTimeNodes = nullptr;

// Gives each record its item kind during the build. The boxes from year to minute take consecutive
// kinds, so the minute is ITEM_KIND_DATE_YEAR + 4. A key without a case of its own falls to the
// default and is treated as a text, so a new container or button needs a case here.
UINT32 DateTimeKind(const PageLayoutRecord *Record) {
  switch (Record->Key) {
    case KEY_ROOT: return ITEM_KIND_DIALOG_ROOT;
    case KEY_YEAR: return ITEM_KIND_DATE_YEAR;
    case KEY_MONTH: return ITEM_KIND_DATE_YEAR + 1;
    case KEY_DAY: return ITEM_KIND_DATE_YEAR + 2;
    case KEY_HOUR: return ITEM_KIND_DATE_YEAR + 3;
    case KEY_MINUTE: return ITEM_KIND_DATE_YEAR + 4;
    case KEY_SECOND: return ITEM_KIND_DATE_SECOND;
    case KEY_SAVE:
    case KEY_CANCEL: return 65557;
    case KEY_BACKDROP:
    case KEY_BAND:
    case KEY_DATE_ROW:
    case KEY_TIME_ROW:
    case KEY_BUTTON_ROW: return 0;
    default: return 65555;  // the texts
  }
}

BOOLEAN IsBox(UINT32 Key) {
  return Key == KEY_YEAR || Key == KEY_MONTH || Key == KEY_DAY || Key == KEY_HOUR || Key == KEY_MINUTE || Key == KEY_SECOND;
}

// Missing runtime services are treated like a failed read: the error is traced and EditedDate is
// left as it was. The null second argument means that the clock's capabilities are not asked for.
VOID ReadClock() {
  EFI_STATUS status = gSupportRT != nullptr ? gSupportRT->GetTime(&EditedDate, nullptr) : EFI_NOT_READY;
  if (EFI_ERROR(status)) TraceFailure("reading the clock for the date and time page", status);  // the last time stays
}

// The order matters: the shown-page pointers are compared while the root still exists, the widgets
// are detached before the tree goes, and the node block is freed last because the tree lies in it.
// A second call finds no nodes and does nothing.
VOID FreeDateTimeTree() {
  if (DateTimeNodes == nullptr) return;
  if (ShownPageNode == DateTimePageRoot) ShownPageNode = nullptr;
  if (ShownPageItem == ItemOf(DateTimePageRoot)) ShownPageItem = nullptr;
  DetachPageWidgets(DateTimePageRoot);
  FreePageTree(DateTimePageRoot);
  HeapFree(DateTimeNodes);
  DateTimeNodes = nullptr;
  DateTimePageRoot = nullptr;
}

// Brings the shown texts up to date with EditedDate without rebuilding the page. It does nothing
// when the build failed, so a tick or an edit needs no check of its own.
VOID RefreshDateTimeTexts() {
  if (DateTimePageRoot == nullptr) return;
  RefreshNodeText(DateTimePageRoot);
  ApplyNodeUpdates(DateTimePageRoot);
}

}  // namespace

// The root must stay the first record, as BuildDateTimePage takes node 0 for it and pairs node i
// with record i. Each row gives the handler, the string, the value style, the layout type, the
// parent's key, the own key and the node id.
const PageLayoutRecord DateTimePageRecords[DATE_TIME_PAGE_RECORDS] = {
    {OnDateTimeTick, 0, 0, LAYOUT_SLIDING_PAGE, 0, KEY_ROOT, N(KEY_ROOT)},
    {nullptr, 0, 0, LAYOUT_IMAGE, KEY_ROOT, KEY_BACKDROP, N(KEY_BACKDROP)},
    {nullptr, 0, 0, LAYOUT_IMAGE, KEY_ROOT, KEY_BAND, N(KEY_BAND)},
    {nullptr, STR_DATE_TIME_TITLE, BOUND_TEXT, LAYOUT_TEXT, KEY_ROOT, KEY_TITLE, N(KEY_TITLE)},
    {nullptr, STR_DATE_TIME_HELP, BOUND_TEXT, LAYOUT_TEXT, KEY_ROOT, KEY_HELP, N(KEY_HELP)},
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, KEY_ROOT, KEY_DATE_ROW, N(KEY_DATE_ROW)},
    {nullptr, STR_DATE_TIME_MONTH, BOUND_TEXT, LAYOUT_TEXT, KEY_DATE_ROW, KEY_MONTH_LABEL, N(KEY_MONTH_LABEL)},
    {nullptr, STR_DATE_TIME_DAY, BOUND_TEXT, LAYOUT_TEXT, KEY_DATE_ROW, KEY_DAY_LABEL, N(KEY_DAY_LABEL)},
    {nullptr, STR_DATE_TIME_YEAR, BOUND_TEXT, LAYOUT_TEXT, KEY_DATE_ROW, KEY_YEAR_LABEL, N(KEY_YEAR_LABEL)},
    {OnDateTimeEditState, 0, BOUND_INT16, LAYOUT_INPUT_BOX, KEY_DATE_ROW, KEY_MONTH, N(KEY_MONTH)},
    {nullptr, STR_DATE_TIME_SLASH, BOUND_TEXT, LAYOUT_TEXT, KEY_DATE_ROW, KEY_SLASH_1, N(KEY_SLASH_1)},
    {OnDateTimeEditState, 0, BOUND_INT16, LAYOUT_INPUT_BOX, KEY_DATE_ROW, KEY_DAY, N(KEY_DAY)},
    {nullptr, STR_DATE_TIME_SLASH, BOUND_TEXT, LAYOUT_TEXT, KEY_DATE_ROW, KEY_SLASH_2, N(KEY_SLASH_2)},
    {OnDateTimeEditState, 0, BOUND_INT16, LAYOUT_INPUT_BOX, KEY_DATE_ROW, KEY_YEAR, N(KEY_YEAR)},
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, KEY_ROOT, KEY_TIME_ROW, N(KEY_TIME_ROW)},
    {nullptr, STR_DATE_TIME_HOUR, BOUND_TEXT, LAYOUT_TEXT, KEY_TIME_ROW, KEY_HOUR_LABEL, N(KEY_HOUR_LABEL)},
    {nullptr, STR_DATE_TIME_MINUTE, BOUND_TEXT, LAYOUT_TEXT, KEY_TIME_ROW, KEY_MINUTE_LABEL, N(KEY_MINUTE_LABEL)},
    {nullptr, STR_DATE_TIME_SECOND, BOUND_TEXT, LAYOUT_TEXT, KEY_TIME_ROW, KEY_SECOND_LABEL, N(KEY_SECOND_LABEL)},
    {OnDateTimeEditState, 0, BOUND_INT16, LAYOUT_INPUT_BOX, KEY_TIME_ROW, KEY_HOUR, N(KEY_HOUR)},
    {nullptr, STR_DATE_TIME_COLON, BOUND_TEXT, LAYOUT_TEXT, KEY_TIME_ROW, KEY_COLON_2, N(KEY_COLON_2)},
    {OnDateTimeEditState, 0, BOUND_INT16, LAYOUT_INPUT_BOX, KEY_TIME_ROW, KEY_MINUTE, N(KEY_MINUTE)},
    {nullptr, STR_DATE_TIME_COLON, BOUND_TEXT, LAYOUT_TEXT, KEY_TIME_ROW, KEY_COLON_1, N(KEY_COLON_1)},
    {OnDateTimeEditState, 0, BOUND_INT16, LAYOUT_INPUT_BOX, KEY_TIME_ROW, KEY_SECOND, N(KEY_SECOND)},
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, KEY_ROOT, KEY_BUTTON_ROW, N(KEY_BUTTON_ROW)},
    {OnDateTimeApply, STR_DATE_TIME_SAVE, BOUND_TEXT, LAYOUT_BUTTON, KEY_BUTTON_ROW, KEY_SAVE, N(KEY_SAVE)},
    {BackToPreviousPage, STR_DATE_TIME_CANCEL, BOUND_TEXT, LAYOUT_BUTTON, KEY_BUTTON_ROW, KEY_CANCEL, N(KEY_CANCEL)},
};

// PLACE leaves the property block open so that more properties can follow; the user must close it
// with END_BLOCK, as TEXT, BOX and AREA do themselves.
#define PLACE(K, X, Y, W, H) \
  PROPERTY(N(K), PROP_X, X), PROPERTY(N(K), PROP_Y, Y), PROPERTY(N(K), PROP_WIDTH, W), PROPERTY(N(K), PROP_HEIGHT, H)
// A white text of the given size.
#define TEXT(K, X, Y, W, H, SIZE) \
  PLACE(K, X, Y, W, H), PROPERTY(N(K), PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(N(K), PROP_FONT_SIZE, SIZE), END_BLOCK(N(K))
// A box of the date or the time.
#define BOX(K, X)                                                                                                         \
  PLACE(K, X, 34, 70, 46), PROPERTY(N(K), PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(N(K), PROP_FONT_SIZE, 18),        \
      PROPERTY(N(K), PROP_TEXT_ALIGN, 1), PROPERTY(N(K), PROP_FRAME_COLOR, 0xFFFFFFFF),                                   \
      PROPERTY(N(K), PROP_FOCUSED_FRAME_COLOR, 0xCC1CECFE), PROPERTY(N(K), PROP_FRAME, 1), END_BLOCK(N(K))
#define AREA(K, X, Y, W, H, COLOUR) PLACE(K, X, Y, W, H), PROPERTY(N(K), PROP_BACKGROUND_COLOR, COLOUR), END_BLOCK(N(K))

// Positions inside a row count from the row, so both rows use the same numbers. The columns join
// without gaps: a box at 370 is 70 wide and ends at 440, the separator there is 22 wide and ends
// at 462, where the next box begins.
const LayoutPropertyRecord DateTimePageProperties[] = {
    AREA(KEY_ROOT, 0, 0, 1024, 768, 0x00000001),
    AREA(KEY_BACKDROP, 0, 0, 1024, 768, 0x46000000),  // black at alpha 70
    AREA(KEY_BAND, 0, 216, 1024, 351, 0xFF2B2C2D),
    TEXT(KEY_TITLE, 254, 224, 512, 26, 18),
    TEXT(KEY_HELP, 254, 251, 512, 40, 14),
    AREA(KEY_DATE_ROW, 0, 306, 1024, 80, 0x00000001),
    TEXT(KEY_MONTH_LABEL, 370, 17, 70, 16, 10),
    TEXT(KEY_DAY_LABEL, 462, 17, 70, 16, 10),
    TEXT(KEY_YEAR_LABEL, 554, 17, 70, 16, 10),
    BOX(KEY_MONTH, 370),
    TEXT(KEY_SLASH_1, 440, 43, 22, 30, 24),
    BOX(KEY_DAY, 462),
    TEXT(KEY_SLASH_2, 532, 43, 22, 30, 24),
    BOX(KEY_YEAR, 554),
    AREA(KEY_TIME_ROW, 0, 386, 1024, 80, 0x00000001),
    TEXT(KEY_HOUR_LABEL, 370, 17, 70, 16, 10),
    TEXT(KEY_MINUTE_LABEL, 462, 17, 70, 16, 10),
    TEXT(KEY_SECOND_LABEL, 554, 17, 70, 16, 10),
    BOX(KEY_HOUR, 370),
    TEXT(KEY_COLON_2, 440, 40, 22, 30, 24),
    BOX(KEY_MINUTE, 462),
    TEXT(KEY_COLON_1, 532, 40, 22, 30, 24),
    BOX(KEY_SECOND, 554),
    AREA(KEY_BUTTON_ROW, 0, 512, 1024, 80, 0x00000001),
    PLACE(KEY_SAVE, 493, 10, 130, 35),
    DIALOG_BUTTON_LOOK(N(KEY_SAVE)),
    END_BLOCK(N(KEY_SAVE)),
    PLACE(KEY_CANCEL, 633, 10, 130, 35),
    DIALOG_BUTTON_LOOK(N(KEY_CANCEL)),
    END_BLOCK(N(KEY_CANCEL)),
    END_TABLE(),
};
const UINT32 DateTimePagePropertyCount = sizeof(DateTimePageProperties) / sizeof(DateTimePageProperties[0]);

#undef PLACE
#undef TEXT
#undef BOX
#undef AREA

// Can be called again at any time, since the old tree is freed first. After a failure
// DateTimePageRoot stays null, which is what the callers test.
VOID BuildDateTimePage() {
  FreeDateTimeTree();
  EFI_STATUS status =
      BuildPageFromTables(DateTimePageRecords, DATE_TIME_PAGE_RECORDS, DateTimePageProperties, DateTimeKind, &DateTimeNodes);
  if (EFI_ERROR(status)) {
    TraceFailure("building the date and time page", status);
    return;
  }
  DateTimePageRoot = &DateTimeNodes[0];
  for (UINT32 i = 0; i < DATE_TIME_PAGE_RECORDS; ++i) {
    WidgetNode &n = DateTimeNodes[i];
    n.UpdateLevel = NODE_UPDATE_OPTIONS;
    // A node takes clicks only when its record has a handler: the root, the six boxes and the two
    // buttons.
    if (DateTimePageRecords[i].Handler != nullptr) n.Clickable = 1;
    // The boxes' ranges come with the 16-bit number style.
    if (IsBox(static_cast<UINT32>(n.LayoutKey))) n.SubStyle = BOUND_INT16;
  }
}

// The clock is read before the build so that the page starts from the current time and not from
// what an earlier visit left in EditedDate.
VOID OpenDateTimePageNow(NodeItem *Item) {
  (VOID)Item;
  DateTimeLive = 1;
  ReadClock();
  BuildDateTimePage();
  if (DateTimePageRoot != nullptr) ShowPage(DateTimePageRoot, nullptr);
}

// Without the early return the next tick would overwrite what the user has typed.
VOID OnDateTimeTick(NodeItem *Item) {
  (VOID)Item;
  if (DateTimeLive == 0) return;
  ReadClock();
  RefreshDateTimeTexts();
}

VOID OnDateTimeEditState(NodeItem *Item) {
  (VOID)Item;
  // Whatever the user does in a box, the boxes stop following the clock.
  DateTimeLive = 0;
  RefreshDateTimeTexts();
}

VOID OnDateTimeApply(NodeItem *Item) {
  (VOID)Item;
  // The following is stopped first, so that no later tick replaces the time the user has set.
  DateTimeLive = 0;
  // A failure is only traced, and the page before comes back in either case.
  EFI_STATUS status = gSupportRT != nullptr ? gSupportRT->SetTime(&EditedDate) : EFI_NOT_READY;
  if (EFI_ERROR(status)) TraceFailure("setting the clock", status);  // the page shows no status
  BackToPreviousPage(nullptr);
}

// The null test keeps a missing item from being taken for the root's.
BOOLEAN IsDateTimePageItem(const NodeItem *Item) { return Item != nullptr && Item == ItemOf(DateTimePageRoot); }

VOID ReleaseDateTimePage() {
  FreeDateTimeTree();
  DateTimeLive = 0;
}
