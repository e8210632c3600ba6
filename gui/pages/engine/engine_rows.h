// Setup-engine rows: each engine control becomes a row of the front end, a
// flow container with the control's prompt and, for most control types, a
// value control that suits the question. Dynamic list controls (special
// kind 0xFFFF) become one row per list entry, each showing its own copy of
// the control.
#pragma once

#include "gui/pages/page_tree.h"
#include "post/boot/special_controls.h"

struct CONTROL_RECORD;
struct PAGE_RECORD;
struct VARIABLE_RECORD;

// Node ids of the rows' nodes.
enum : INT32 {
  ROW_NODE_CONTAINER = 65536,
  ROW_NODE_TEXT = 65537,
  ROW_NODE_BUTTON = 65538,
  ROW_NODE_SWITCH = 65540,
  ROW_NODE_SUBTITLE = 65541,
  ROW_NODE_TEXT_PROMPT = 65542,
  ROW_NODE_TEXT_VALUE = 65543,
  ROW_NODE_CHECKBOX_PROMPT = 65545,
  ROW_NODE_COMBO_BOX = 65546,
  ROW_NODE_ONE_OF_PROMPT = 65547,
  ROW_NODE_PASSWORD = 65548,
  ROW_NODE_DATE = 65551,
  ROW_NODE_TIME = 65552,
  ROW_NODE_FORM_HEADER = 65553,
  ROW_NODE_INPUT_BOX = 65554,
};

// Item kinds of the advanced mode's form nodes.
enum : UINT32 {
  ITEM_KIND_FORM = 65553,
  ITEM_KIND_ADVANCED_MODE = 65556,
};

// The special record's action of a dynamic list.
enum : UINT32 {
  LIST_ACTION_BOOT = 1,
  LIST_ACTION_KEY = 2,
  LIST_ACTION_DRIVER_FORMS = 3,
  LIST_ACTION_LANGUAGES = 5,
  LIST_ACTION_LEGACY_GROUPS = 7,
  LIST_ACTION_HARD_DISKS = 8,
  LIST_ACTION_FORM_SET_PAGES = 14,
  LIST_ACTION_DRIVER_HEALTH = 16,
  LIST_ACTION_CONTROLLER_HEALTH = 17,
  LIST_ACTION_DRIVER_OPTIONS = 18,
};
constexpr UINT16 DYNAMIC_LIST_KIND = 0xFFFF;
// Special record flags beside those of the special controls: the form set
// is asked to refresh the list before its rows are built.
constexpr UINT32 SPECIAL_FLAG_REFRESH_LIST = 0x08;

// The form set of the board's own pages.
constexpr EFI_GUID BOARD_FORM_SET_GUID = {0x7B59104A, 0xC00D, 0x4158, {0x87, 0xFF, 0xF0, 0x4D, 0x63, 0x96, 0xA9, 0x15}};

// A special record's action code and flags (its varstore id and attributes).
UINT32 SpecialRecordAction(const VARIABLE_RECORD *Record);
UINT32 SpecialRecordFlags(const VARIABLE_RECORD *Record);

// Appends one row for the control under Parent; the row, or null when out
// of memory.
WidgetNode *BuildControlRow(WidgetNode *Parent, CONTROL_RECORD *Control);
VOID ConfigureValueNode(WidgetNode *Node, const CONTROL_RECORD *Control);
// The item's OneOfOptionList from its control (an older list is freed).
VOID BuildOneOfOptions(NodeItem *Item);
VOID FreeOneOfOptions(NodeItem *Item);

// Mode 1 appends one row per list entry under *Cursor; mode 0 gives the
// rows from *Cursor on, one per entry, the new control copies (*Cursor
// moves on past them).
VOID BuildControlRows(WidgetNode **Cursor, CONTROL_RECORD *Control, const VARIABLE_RECORD *Record, UINT8 Mode);
VOID FillSpecialControlTexts(WidgetNode *Node, CONTROL_RECORD *Copy, UINT8 Mode);

// The list control a row's payload was copied from; null for a payload that
// is no list entry.
const CONTROL_RECORD *DynamicCopySource(const VOID *Payload);
// Frees a row (the node and its subtree) with its items and the control
// copies the rows own.
VOID FreeControlRow(WidgetNode *Row);

VOID RebuildPageRows(WidgetNode *FormNode, PAGE_RECORD *Page);
VOID RebuildDynamicRows();

PAGE_RECORD *FindEnginePage(UINT16 FormId);
// Locator: {UINT64 form id; form-set GUID}.
struct ENGINE_PAGE_LOCATOR {
  UINT64 FormId;
  EFI_GUID FormSetGuid;
};
PAGE_RECORD *FindEnginePageOfItem(const ENGINE_PAGE_LOCATOR *Locator);

// The control record of an engine item (its payload), or null.
inline CONTROL_RECORD *ControlOfItem(const NodeItem *Item) {
  return Item == nullptr || Item->Class != ITEM_CLASS_ENGINE ? nullptr : static_cast<CONTROL_RECORD *>(Item->Payload);
}
// The cached hard-disk security record (engine variable 6) filled for the
// drive and written back whole; a record shorter than the fields the fill
// writes is left alone.
VOID FillHddSecurityCache(UINT16 Drive);
// A control's opcode, or null.
const UINT8 *ControlOpcode(const CONTROL_RECORD *Control);
EFI_HII_HANDLE ControlHiiHandle(const CONTROL_RECORD *Control);

// The node itself when it is an engine form node, else the first one below
// whose widget is visible or that has no widget.
WidgetNode *FindFormNode(WidgetNode *Node);
