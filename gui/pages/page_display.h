// Page display: turns page trees into live controls and keeps them in step
// with their items; shows a page with its periodic timer and focus.
#pragma once

#include "gui/pages/page_tree.h"

// A node's control, created by its layout type id under the parent widget;
// null for an id no class has or when out of memory.
CElement *CreateNodeWidget(WidgetNode *Node, CWidget *ParentWidget);
VOID CreatePageWidgets(WidgetNode *Root);
// Mode 1 binds every node's control, mode 2 brings its value, options,
// enabled state and condition up to date.
VOID AttachPageWidgets(WidgetNode *Root, UINT32 Mode);
VOID BindNodeWidget(WidgetNode *Node);
VOID UpdateNodeOptions(WidgetNode *Node);
VOID UpdateNodeValue(WidgetNode *Node);
VOID UpdateNodeEnabled(WidgetNode *Node);
VOID UpdateNodeTextState(WidgetNode *Node);
// Applies and clears the update levels of a tree.
VOID ApplyNodeUpdates(WidgetNode *Root);
VOID DetachPageWidgets(WidgetNode *Root);
VOID ForgetNodeWidgets(WidgetNode *Node);
// Shows a page and focuses the item's control (Item may be null).
VOID ShowPage(WidgetNode *Root, NodeItem *Item);
// Counts the refresh intervals of a subtree down and re-reads due values.
VOID CountDownNodeRefresh(WidgetNode *Node, BOOLEAN *Changed);

extern WidgetNode *ShownPageNode;
extern NodeItem *ShownPageItem;
extern UINT8 PageAttachPending;
extern INT32 PageTimerSlot;
extern UINT8 PageTimerSet;
extern UINT8 HostedWindowHiddenForDialog;
extern UINT8 PeriodicRefreshOn;
