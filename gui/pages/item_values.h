// Item values, options and conditions: what a node's control shows, read
// from the engine's variable cache or the board's items.
#pragma once

#include "gui/pages/page_tree.h"

// The value data of an item: new pool memory owned by the caller (null and
// 0 when the item has none).
VOID GetNodeItemText(NodeItem *Item, VOID **Data, UINT32 *Length);
// The node's bound value for its sub-style (options or range), or null.
VOID BuildNodeOptions(WidgetNode *Node, VOID **BoundValue);
// The item's condition state: 0 normal, 1 grey, 2 hidden.
VOID GetItemConditionState(UINT8 *State, NodeItem *Item);
