// Least page display until the widget factory's page display lands: updates
// are cleared without touching widgets and a shown page is only recorded.
// Replaced by page_display.cpp (delete this file then).
#include "gui/pages/page_display.h"

WidgetNode *ShownPageNode = nullptr;
NodeItem *ShownPageItem = nullptr;
UINT8 PeriodicRefreshOn = 1;

VOID ApplyNodeUpdates(WidgetNode *Root) {
  if (Root == nullptr) return;
  Root->UpdateLevel = NODE_UPDATE_NONE;
  for (WidgetNode *c = Root->FirstChild; c != nullptr; c = c->Next) ApplyNodeUpdates(c);
}

VOID ShowPage(WidgetNode *Root, NodeItem *Item) {
  if (Root == nullptr) return;
  ApplyNodeUpdates(Root);
  ShownPageNode = Root;
  ShownPageItem = Item;
}

VOID CountDownNodeRefresh(WidgetNode *Node, BOOLEAN *Changed) {
  if (Changed != nullptr) *Changed = FALSE;
}
