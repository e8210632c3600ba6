// The front end's pages as descriptors: one record per page with its name,
// its layout and property tables, the blocks of rows it makes at run time,
// its build, free and show routines and its state. One list holds them all
// (page_tables.cpp); the static pages are built by walking it, the table
// checks walk it, and a page, hotkey or button that opens another page finds
// it there. A page that is not built yet is a descriptor without routines:
// whatever opens it does nothing. A new page adds its row to the list.
#pragma once

#include "gui/pages/page_tree.h"

enum FRONT_END_PAGE : UINT32 {
  PAGE_BLANK,
  PAGE_FRONT,
  PAGE_CONFIRM,
  PAGE_BOOT_PRIORITY,
  PAGE_PASSWORD,
  PAGE_BOOT_MENU,
  PAGE_OPTION_POPUP,
  PAGE_PROGRESS,
  PAGE_TEXT_POPUP,
  PAGE_ADVANCED,
  PAGE_EXIT,
  PAGE_EVENT_LOG,
  // Pages to come.
  PAGE_KIV,
  PAGE_FAN_TUNING,
  PAGE_FAVOURITES,
  PAGE_SEARCH,
  PAGE_LED_POPUP,
  PAGE_BOOT_POPUP,
  PAGE_SCREEN_CAPTURE,
  PAGE_DATE_TIME,
  PAGE_FLASH_TOOL,
  PAGE_INTERNET_UPDATE,
  PAGE_COUNT
};

// One layout table of a page and its property blocks, for the checks that
// hold for all of them (unique keys, known layout types and property ids,
// parent keys that name a record of the same table, blocks that end).
struct PAGE_TABLES {
  const CHAR8 *Name;
  const PageLayoutRecord *Records;  // null for a page made of one node
  UINT32 RecordCount;
  const LayoutPropertyRecord *Properties;
  UINT32 PropertyCount;  // records, the table's end included
  // The blocks of rows the page makes at run time (no record names them).
  const UINT32 *RowNodeIds;
  UINT32 RowNodeIdCount;
};

// How the front end's start treats a page.
enum : UINT8 {
  PAGE_STATIC = 1,        // built once for the stay when the desktop is
  PAGE_GIVE_WIDGETS = 2,  // its widgets created and bound once it is built
};

typedef VOID (*PAGE_ROUTINE)();
typedef VOID (*PAGE_SHOW_ROUTINE)(NodeItem *Item);

struct PAGE_DESCRIPTOR {
  FRONT_END_PAGE Id;
  const CHAR8 *Name;
  const PAGE_TABLES *Tables;  // its layout tables and property blocks
  UINT32 TableCount;
  PAGE_ROUTINE Build;      // null: the page is not built yet
  PAGE_ROUTINE Free;       // null: nothing of its own to free
  PAGE_SHOW_ROUTINE Show;  // opens the page (the item to focus may be null)
  WidgetNode **Root;       // its state: its tree once built (null: none yet)
  UINT8 Flags;
  // What a save and the loading of defaults ask of the page: its order or
  // pending choices applied and taken into the working cache, its state kept
  // before defaults are loaded, and its values shown again after.
  PAGE_ROUTINE Apply;
  PAGE_ROUTINE Commit;
  PAGE_ROUTINE KeepBeforeDefaults;
  PAGE_ROUTINE ReloadDefaults;
};

// The list, one descriptor per page id in the order of FRONT_END_PAGE.
extern const PAGE_DESCRIPTOR FrontEndPages[PAGE_COUNT];

// The descriptor of a page id (null for an id outside the list).
const PAGE_DESCRIPTOR *FindPage(FRONT_END_PAGE Id);
// The page's tree, or null while it is not built.
WidgetNode *PageRoot(FRONT_END_PAGE Id);
// Shows the page through its show routine; FALSE (nothing shown) when the
// page has none yet.
BOOLEAN OpenPage(FRONT_END_PAGE Id, NodeItem *Item);
// Runs one of the page's save or defaults routines when it has it.
VOID RunPageRoutine(FRONT_END_PAGE Id, PAGE_ROUTINE PAGE_DESCRIPTOR::*Routine);
