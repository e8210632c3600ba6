// Every static page's layout and property tables, for the checks that hold
// for all of them (unique keys, known layout types and property ids, parent
// keys that name a record of the same table, blocks that end). A page whose
// tables are added to the program adds one row to AllPageTables.
#pragma once

#include "gui/pages/page_tree.h"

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

extern const PAGE_TABLES AllPageTables[];
extern const UINT32 AllPageTableCount;
