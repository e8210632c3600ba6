// The exit page and the settings change log. Before setup saves and resets,
// the exit page lists every setting that differs from the values setup
// started with (one line each: prompt, old value in brackets, "->", new
// value in brackets) with Ok and Cancel. Ok writes the log to the NVRAM
// variable BiosEventLog, saves everything the front end keeps and ends setup
// with a reset; the "Last modified" page shows that log on a later visit.
//
// BiosEventLog holds UCS-2 strings, each followed by one NUL character,
// packed without gaps: the time stamp "[yyyy/mm/dd hh:mm:ss]" first, then one
// string per change line. Its size in bytes is twice the characters,
// terminators included; there is no header and no count. It is read back as
// outside input: any size and content is taken without overrunning.
#pragma once

#include "gui/pages/page_tree.h"

struct CONTROL_RECORD;
struct PAGE_RECORD;

// The variable and its attributes (non-volatile, boot-service and runtime
// access); its vendor GUID is the front end's (FRONT_END_VARIABLE_GUID).
#define BIOS_EVENT_LOG_NAME u"BiosEventLog"
constexpr UINT32 BIOS_EVENT_LOG_ATTRIBUTES = 7;

// The row both lists show when there is nothing to list.
#define NO_CHANGES_TEXT u"You have not made any changes to the BIOS settings."

// One change line holds at most this many characters, its NUL included.
constexpr UINTN CHANGE_LINE_CHARS = 100;

// The two pages' layout keys and node ids.
enum : UINT32 {
  EXIT_KEY_ROOT = 40960,
  EXIT_KEY_BACKDROP = 40961,
  EXIT_KEY_BAND = 40962,
  EXIT_KEY_FLOW = 40963,
  EXIT_KEY_TITLE = 40964,
  EXIT_KEY_SEPARATOR = 40965,
  EXIT_KEY_TEXT = 40966,
  EXIT_KEY_LIST = 40967,
  EXIT_KEY_OK = 40968,
  EXIT_KEY_CANCEL = 40969,

  EXIT_NODE_ROOT = 40970,
  EXIT_NODE_BACKDROP = 40971,
  EXIT_NODE_BAND = 40972,
  EXIT_NODE_FLOW = 40973,
  EXIT_NODE_TITLE = 40974,
  EXIT_NODE_SEPARATOR = 40975,
  EXIT_NODE_TEXT = 40976,
  EXIT_NODE_LIST = 40977,
  EXIT_NODE_OK = 40978,
  EXIT_NODE_CANCEL = 40979,

  EVENT_LOG_NODE_ROOT = 40969,
  EVENT_LOG_NODE_BACKDROP = 40970,
  EVENT_LOG_NODE_BAND = 40971,
  EVENT_LOG_NODE_FLOW = 40972,
  EVENT_LOG_NODE_TITLE = 40973,
  EVENT_LOG_NODE_SEPARATOR = 40974,
  EVENT_LOG_NODE_TEXT = 40975,
  EVENT_LOG_NODE_LIST = 40976,
  EVENT_LOG_NODE_CANCEL = 40977,
};

// Texts of the engine's package the pages show.
enum : UINT16 {
  STR_EXIT_PAGE_TITLE = 43,  // "Save & reset"
  STR_EXIT_PAGE_TEXT = 45,   // "Save configuration and reset?"
  STR_BUTTON_OK = 56,
  STR_BUTTON_CANCEL = 57,
  STR_LAST_MODIFIED_TITLE = 505,
  STR_LAST_MODIFIED_TEXT = 506,
};

#define EXIT_PAGE_RECORDS 10
#define EVENT_LOG_PAGE_RECORDS 9
extern const PageLayoutRecord ExitPageRecords[EXIT_PAGE_RECORDS];
extern const LayoutPropertyRecord ExitPageProperties[];
extern const UINT32 ExitPagePropertyCount;
extern const PageLayoutRecord EventLogPageRecords[EVENT_LOG_PAGE_RECORDS];
extern const LayoutPropertyRecord EventLogPageProperties[];
extern const UINT32 EventLogPagePropertyCount;

// The pages' roots (null until built).
extern WidgetNode *ExitPageRoot;
extern WidgetNode *EventLogPageRoot;

// The change lines of the last BuildChangeLog (pool strings), and the change
// log text exactly as BiosEventLog stores it (ChangeLogLength characters,
// terminators included; 0 when there is no change).
extern CHAR16 **ChangeLines;
extern UINTN ChangeLineCount;
extern CHAR16 *ChangeLogText;
extern UINTN ChangeLogLength;

// Builds ExitPageRoot from its tables (the old tree is freed first).
VOID BuildExitPage();
// Frees the shown exit page, builds it again and shows it focused on Ok.
VOID OpenExitPage();
// The exit page's list provider: on the request -1 the list gets one row per
// change line, or the no-change row.
VOID OnExitPageList(NodeItem *Item, INT32 *Request);
// Ok: writes BiosEventLog (when the log holds a change) and every setting,
// then ends setup with a reset. A failed save is shown and setup stays.
VOID SaveAndLogChanges(NodeItem *Item);
// Shows the page a dialog or page came from (ReturnPage with ReturnItem).
VOID BackToPreviousPage(NodeItem *Item);
// Builds the change lines and the change log text over the engine's pages;
// returns -1 always.
INTN BuildChangeLog();
// Frees the change lines (the log text stays).
VOID FreeChangeLines();

// The "Last modified" page.
VOID BuildEventLogPage();
VOID OpenEventLogPage(NodeItem *Item);
// Its list provider: the strings of BiosEventLog, the stamp first.
VOID ReadChangeLogLines(NodeItem *Item, INT32 *Request);

// Splits a BiosEventLog's data into its strings: a new array of *Count pool
// copies (each NUL-terminated), null with a count of 0 when the data holds
// none or memory runs out. A last string without its terminator ends at the
// data's end; an odd last byte is no character; at most 0xFFFF strings are
// taken. The caller frees with FreeTextRows.
CHAR16 **SplitEventLog(const VOID *Data, UINTN Size, UINT16 *Count);
VOID FreeTextRows(CHAR16 ***Rows, UINTN Count);

// Small helpers of the change log, which the pages that list settings share.
// A page of the form set that the engine shows (an HII handle, a form id).
BOOLEAN IsShownPageOfFormSet(const PAGE_RECORD *Page, const EFI_GUID &FormSet);
// A one-of, checkbox, numeric or string question with an opcode.
BOOLEAN IsSettingQuestion(const CONTROL_RECORD *Control);
// Such a question, not suppressed (shown or greyed out) and of no special
// kind.
BOOLEAN IsListedSettingControl(CONTROL_RECORD *Control);
// The question's prompt without leading and trailing blanks (a pool copy,
// empty for none).
CHAR16 *SettingPromptText(CONTROL_RECORD *Control);
// Small helpers of the change log.
VOID TrimLeadingBlanks(CHAR16 *Text, UINTN Length);
// The index of the first option value equal to the question's current value
// in the working cache (up to 16 bytes read, compared as 64-bit values); 0
// when none matches or the read fails.
UINT16 FindOptionIndex(CONTROL_RECORD *Question, const UINT64 *Values, UINT16 Count);
// A new 21-character pool buffer with Value in "%x" (Base 16) or "%d".
CHAR16 *FormatNumberValue(UINT32 Base, UINT16 Size, UINT64 Value);
BOOLEAN IsDuplicateChangeLine(const CHAR16 *Text);

// Pages of the same frame (a root at key 40960, a list at key 40967 fed by a
// provider, buttons): the nodes built from the tables with the item kinds of
// Kind, the list's provider record in place of its short form. Null (and a
// trace) when memory runs out.
WidgetNode *BuildListPage(const PageLayoutRecord *Records, UINT32 Count, const LayoutPropertyRecord *Properties,
                          PAGE_KIND_RULE Kind, BOARD_LIST_CALLBACK Provider, WidgetNode **Nodes);
// Detaches and frees such a page with its list's rows; both pointers cleared.
VOID FreeListPage(WidgetNode **Root, WidgetNode **Nodes);
// Makes the node a clickable list fed by Provider (its item's payload the
// provider record; without memory a list without rows).
VOID GiveListProvider(WidgetNode *Node, BOARD_LIST_CALLBACK Provider);
// The provider record of a list item, or null.
CallbackListData *CallbackListOf(NodeItem *Item);
// Gives the list its rows (taking the array); 0 rows become the one row
// EmptyRow (none when it is null).
VOID SetListRows(CallbackListData *List, CHAR16 **Rows, UINT16 Count, const CHAR16 *EmptyRow);

// Frees both pages and the change log (the end of a stay; tests).
VOID ReleaseExitPages();
