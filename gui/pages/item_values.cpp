#include "gui/pages/item_values.h"

// Least behaviour until the values are read from their stores: no data, no
// options, every item normal.
VOID GetNodeItemText(NodeItem *Item, VOID **Data, UINT32 *Length) {
  if (Data != nullptr) *Data = nullptr;
  if (Length != nullptr) *Length = 0;
}

VOID BuildNodeOptions(WidgetNode *Node, VOID **BoundValue) {
  if (BoundValue != nullptr) *BoundValue = nullptr;
}

VOID GetItemConditionState(UINT8 *State, NodeItem *Item) {
  if (State != nullptr) *State = ITEM_CONDITION_NORMAL;
}
