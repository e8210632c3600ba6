// Item events: what the pages do when a control reports an edit, an
// activation, a focus change or a page tick for its item.
#pragma once

#include "gui/pages/page_tree.h"

// The item callback of every bound control: Cookie is the item's address
// (all-ones: a node without item).
VOID OnItemEvent(UINT64 Cookie, UINT32 *Event, VOID *Argument);
