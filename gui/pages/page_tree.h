// Page trees: every screen of the graphical front end is a tree of widget
// nodes. A node names the control class to create (its layout type id),
// the item it shows, how the item's value reaches the control (value style
// and sub-style), its layout properties and an update level. Trees come
// from static layout tables in the program's data or, for the engine's
// forms, row by row from the engine's controls.
#pragma once

#include "gui/framework/controls/control.h"
#include "uefi/base.h"
#include "uefi/hii.h"

struct WidgetNode;
struct NodeItem;

// Item classes.
enum : UINT32 {
  ITEM_CLASS_ENGINE = 4096,     // a setup-engine control (payload: its CONTROL_RECORD)
  ITEM_CLASS_BOARD = 4097,      // a board item (payload: board item data)
  ITEM_CLASS_TEXT_PAIR = 4098,  // a text pair
};

// Item kinds of engine items.
enum : UINT32 {
  ITEM_KIND_PROMPT = 0x10000,
  ITEM_KIND_HELP = 0x10001,
  ITEM_KIND_VALUE = 0x10002,
  ITEM_KIND_SPECIAL_ROW = 0x10005,
  ITEM_KIND_ROW = 0x10012,
  ITEM_KIND_LINK_PROMPT = 0x40001,
};

// Item kinds of board items that the page engine itself reads.
enum : UINT32 {
  ITEM_KIND_ENGINE_PAGE_LINK = 65540,
  ITEM_KIND_PAGE_ITEM = 65552,  // the page item of an advanced page
  ITEM_KIND_NO_TEXT = 65559,
  ITEM_KIND_BREADCRUMB = 65560,
  ITEM_KIND_CALLBACK_LIST = 65566,
  ITEM_KIND_TEXT_ENTRY = 65567,
  ITEM_KIND_DATE_YEAR = 65568,
  ITEM_KIND_DATE_SECOND = 65573,
  ITEM_KIND_CALLBACK_LIST_2 = 65577,
  ITEM_KIND_SEARCH_QUERY = 65611,
  ITEM_KIND_CALLBACK_LIST_INDEX = 65578,
  ITEM_KIND_FRONT_PAGE_BUTTONS = 65585,
  ITEM_KIND_KIV_PAGE_ROOT = 65562,
  ITEM_KIND_DIALOG_ROOT = 65792,
  ITEM_KIND_PROGRESS_VALUE = 65825,
  ITEM_KIND_SHARED = 65857,
  ITEM_KIND_FAVOURITE = 0x41001,
  ITEM_KIND_BOARD_LIST = 0x41002,
  ITEM_KIND_BOARD_BYTE = 0x41003,
  ITEM_KIND_BOARD_BYTE_2 = 0x41004,
};

// Item kinds of the front page, the boot priority page and the boot menu
// (the engine's rows read their lists).
enum : UINT32 {
  ITEM_KIND_FRONT_PAGE_TEXT = 65584,
  ITEM_KIND_FRONT_PAGE_ENTER_SETUP = 65586,
  ITEM_KIND_FRONT_PAGE_BOOT_MENU = 65590,
  ITEM_KIND_FRONT_PAGE_ROOT = 65591,
  ITEM_KIND_BOOT_PRIORITY_ROOT = 65616,
  ITEM_KIND_BOOT_PRIORITY_EXIT = 65617,
  ITEM_KIND_BOOT_PRIORITY_TABS = 65618,
  ITEM_KIND_BOOT_PRIORITY_LIST = 65619,
  ITEM_KIND_BOOT_PRIORITY_ENTRY = 65620,
  ITEM_KIND_BOOT_MENU_EXIT = 65648,
  ITEM_KIND_BOOT_MENU_ROOT = 65649,
  ITEM_KIND_BOOT_MENU_LIST = 65650,
  ITEM_KIND_BOOT_MENU_ENTRY = 65651,
};

// Update levels a refresher raises (1 < 2 < 4 < 8).
enum : UINT8 {
  NODE_UPDATE_NONE = 0,
  NODE_UPDATE_STATE = 1,
  NODE_UPDATE_VALUE = 2,
  NODE_UPDATE_OPTIONS = 4,
  NODE_UPDATE_REBUILD = 8,
};

// Condition states of an item.
enum : UINT8 { ITEM_CONDITION_NORMAL = 0, ITEM_CONDITION_GREY = 1, ITEM_CONDITION_HIDDEN = 2 };

// The item of a node without one (static nodes before their item is made).
#define NO_NODE_ITEM (reinterpret_cast<NodeItem *>(~(UINTN)0))

// The layout key of the option popup's list node, whose item is shared.
#define OPTION_POPUP_LIST_KEY 21

typedef VOID (*NODE_ITEM_HANDLER)(NodeItem *Item);

struct NodeItem {
  UINT32 Class;
  UINT32 Kind;
  VOID *Options;  // engine one-of value items: their OneOfOptionList (owned)
  VOID *Payload;
  UINT8 Condition;
  VOID *Text;  // the last value data read for the item (owned)
  UINT32 TextLength;
  UINT8 RefreshCountdown;
  UINT8 RefreshInterval;
  NODE_ITEM_HANDLER Handler;
};

struct WidgetNode {
  NodeItem *Item;  // or NO_NODE_ITEM
  UINT32 ValueStyle;
  UINT32 SubStyle;
  UINT32 LayoutTypeId;
  CElement *Widget;  // the created control (a plain widget's owner for 1007); not owned
  LayoutPropertyNode *Properties;  // owned
  UINT8 UpdateLevel;
  UINT8 Clickable;
  INT32 NodeId;
  INT32 LayoutKey;
  WidgetNode *Parent;
  WidgetNode *FirstChild;
  WidgetNode *Next;
  WidgetNode *Previous;
};

// The short form of a board item's payload; longer forms start the same.
struct BoardItemData {
  UINT16 StringId;
  UINT16 Reserved;
  UINT32 Value;
  NODE_ITEM_HANDLER Handler;
};

// Payload of a board option list (kind 0x41002). When both the title id and
// the id array are 0 the texts are used, otherwise the ids (0xFFFF no text).
struct BoardListData {
  UINT16 TitleStringId;
  UINT16 *OptionStringIds;
  CHAR16 *TitleText;
  CHAR16 **OptionTexts;
  UINT8 OptionCount;
  UINT16 CurrentIndex;
  NODE_ITEM_HANDLER Handler;
};

// Payload of a board list fed by a callback (kinds 65566, 65577, 65578).
// The callback's code: -1 before the list is built, -2 when it is left,
// otherwise the chosen index.
typedef VOID (*BOARD_LIST_CALLBACK)(NodeItem *Item, INT32 *Code);
struct CallbackListData {
  CHAR16 **OptionTexts;
  UINT16 OptionCount;
  UINT16 CurrentIndex;
  BOARD_LIST_CALLBACK Callback;
};

struct OneOfOption {
  UINT16 StringId;
  UINT64 Value;
};

// The options of an engine one-of value item.
struct OneOfOptionList {
  UINT16 Count;
  OneOfOption *Entries;
  EFI_HII_HANDLE HiiHandle;
};

// One record of a static page table.
struct PageLayoutRecord {
  NODE_ITEM_HANDLER Handler;
  UINT16 StringId;  // or image id; 0 none
  UINT32 ValueStyle;
  UINT32 LayoutTypeId;
  UINT32 ParentKey;  // 0 for a root
  UINT32 Key;
  UINT32 NodeId;  // selects the property block
};

// One property of a page's property table: the records of a node stand
// together and end with a record of that node whose property id is 0; the
// table ends with a record whose node id is 0.
struct LayoutPropertyRecord {
  UINT32 NodeId;
  UINT32 PropertyId;
  UINT8 Value[16];  // little-endian integer of the id's size, or a GUID
};

// Writing property blocks: PROPERTY (node, id, number) and PROPERTY_GUID
// (node, id, GUID bytes); END_BLOCK (node) closes a node's block and
// END_TABLE the table.
constexpr LayoutPropertyRecord PROPERTY(UINT32 Node, UINT32 Id, UINT64 Number) {
  LayoutPropertyRecord r{Node, Id, {}};
  for (UINT32 i = 0; i < 8; ++i) r.Value[i] = (UINT8)(Number >> (8 * i));
  return r;
}
constexpr LayoutPropertyRecord PROPERTY_GUID(UINT32 Node, UINT32 Id, const EFI_GUID &Guid) {
  LayoutPropertyRecord r{Node, Id, {}};
  for (UINT32 i = 0; i < 4; ++i) r.Value[i] = (UINT8)(Guid.Data1 >> (8 * i));
  r.Value[4] = (UINT8)Guid.Data2;
  r.Value[5] = (UINT8)(Guid.Data2 >> 8);
  r.Value[6] = (UINT8)Guid.Data3;
  r.Value[7] = (UINT8)(Guid.Data3 >> 8);
  for (UINT32 i = 0; i < 8; ++i) r.Value[8 + i] = Guid.Data4[i];
  return r;
}
constexpr LayoutPropertyRecord END_BLOCK(UINT32 Node) { return LayoutPropertyRecord{Node, 0, {}}; }
constexpr LayoutPropertyRecord END_TABLE() { return LayoutPropertyRecord{0, 0, {}}; }

// The size of a property id's value and how it is scaled to the screen.
enum PROPERTY_SCALING : UINT8 {
  PROPERTY_UNKNOWN = 0,  // not a property: dropped
  PROPERTY_SIGNED_X,
  PROPERTY_SIGNED_Y,
  PROPERTY_UNSIGNED_X,
  PROPERTY_UNSIGNED_Y,
  PROPERTY_PLAIN_4,
  PROPERTY_PLAIN_8,
  PROPERTY_PLAIN_2,
  PROPERTY_PLAIN_1,
  PROPERTY_PLAIN_16,
};
PROPERTY_SCALING PropertyScaling(UINT32 PropertyId);
// The value size in bytes of a scaling class (0 for unknown ids).
UINT16 PropertyValueSize(PROPERTY_SCALING Scaling);

// The widget id of a page's root widget on the desktop: one per page item,
// handed out by a counter from PAGE_WIDGET_ID_FIRST on (Assign FALSE only
// looks it up); 0 for no item or when out of memory.
#define PAGE_WIDGET_ID_FIRST 0x50000001u
UINT32 PageWidgetId(NodeItem *Item, BOOLEAN Assign);
// The item is freed: its id is given up (a new item at its address gets a
// new one).
VOID ForgetPageWidgetId(NodeItem *Item);
VOID ForgetPageWidgetIds();

// Tree links.
VOID AppendChildNode(WidgetNode *Parent, WidgetNode *Child);
VOID RemoveChildNode(WidgetNode *Parent, WidgetNode *Child);
// The first descendant (Node itself excluded) in pre-order with the id.
WidgetNode *FindNodeById(WidgetNode *Node, INT32 Id);
// Node itself when it shows Item, else the first such descendant.
WidgetNode *FindNodeByItem(NodeItem *Item, WidgetNode *Node);

// Property lists: entries from the front end's heap, appended at the end.
// FALSE when out of memory (the list is left as it was).
BOOLEAN AppendPropertyNode(LayoutPropertyNode **List, UINT32 Id, UINT16 Length, const VOID *Value);
// Replaces the list by the block that starts at Record, scaled to the screen.
VOID BuildNodeProperties(LayoutPropertyNode **List, const LayoutPropertyRecord *Record);
// Every node of the tree gets its block of Table (when it has one) and
// update level 4.
VOID ApplyLayoutProperties(WidgetNode *Root, const LayoutPropertyRecord *Table);
// Frees the entries up to a null link or an entry whose id is 0; the caller
// clears its pointer.
VOID FreePropertyList(LayoutPropertyNode *List);

// Removes the records with the given keys from a table in place; Count
// becomes the number of leading records with a non-zero key plus the
// terminator. EFI_UNSUPPORTED for no table or a count of 0.
EFI_STATUS RemoveLayoutRecords(PageLayoutRecord *Table, UINT32 *Count, const UINT32 *Keys, UINT32 KeyCount);

// Frees what a node of its own holds: its item (payload, texts, options)
// and its property list. The node itself stays, emptied.
VOID FreeNodeContents(WidgetNode *Node);

// A row of a list made at run time: a clickable button with a text value,
// its item of Kind (board class) and its payload (a zeroed BoardItemData).
// FALSE when memory ran out (Row is then left as it was).
BOOLEAN MakeBoardButtonRow(WidgetNode *Row, UINT32 NodeId, UINT32 Kind);

// Builds a page from its tables: one node per record (NodeCount records),
// each with a board item whose payload is the short form; Kind gives the
// item kind of a record's key (null: the key itself); the nodes are linked
// by their parent keys and get their property blocks. The node array is
// returned in *Nodes (element 0 is the root); EFI_OUT_OF_RESOURCES leaves
// nothing allocated.
typedef UINT32 (*PAGE_KIND_RULE)(const PageLayoutRecord *Record);
EFI_STATUS BuildPageFromTables(const PageLayoutRecord *Records, UINT32 NodeCount, const LayoutPropertyRecord *Properties,
                               PAGE_KIND_RULE Kind, WidgetNode **Nodes);

// Frees a table-built tree's property lists, items and payloads (not the
// nodes; shared items are kept).
VOID FreePageTree(WidgetNode *Root);
// Frees a tree of individually allocated nodes (engine rows).
VOID FreeRowTree(WidgetNode *Node);

// A node's item, or null for none (all-ones or null).
inline NodeItem *ItemOf(const WidgetNode *Node) {
  return Node == nullptr || Node->Item == NO_NODE_ITEM ? nullptr : Node->Item;
}
// Raises a node's update level to at least Level.
inline VOID RaiseUpdateLevel(WidgetNode *Node, UINT8 Level) {
  if (Node != nullptr && Node->UpdateLevel < Level) Node->UpdateLevel = Level;
}
