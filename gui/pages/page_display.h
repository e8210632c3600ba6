// Page display: turns page trees into live controls and keeps them in step
// with their items; shows a page with its periodic timer and focus.
#pragma once

#include "gui/framework/controls/labelled_image_control.h"
#include "gui/framework/controls/option_row.h"
#include "gui/framework/label.h"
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
// Whether the node's control takes input (what UpdateNodeEnabled sets).
BOOLEAN NodeIsInteractive(WidgetNode *Node);
// Applies and clears the update levels of a tree.
VOID ApplyNodeUpdates(WidgetNode *Root);
VOID DetachPageWidgets(WidgetNode *Root);
VOID ForgetNodeWidgets(WidgetNode *Node);
// Whether the factory has a class for the layout type id (its own or one of
// the controls' and containers' ids; a class not built yet counts).
BOOLEAN IsFactoryLayoutType(UINT32 TypeId);
// Shows a page and focuses the item's control (Item may be null).
VOID ShowPage(WidgetNode *Root, NodeItem *Item);
// Counts the refresh intervals of a subtree down and re-reads due values.
VOID CountDownNodeRefresh(WidgetNode *Node, BOOLEAN *Changed);

// Clears the page-display state (the end of a stay; tests).
VOID ResetPageDisplay();

// Ticks of the page timer (100 ms each): once a second.
#define PAGE_TIMER_RELOAD 10
// A board label that never takes input, whatever its control.
#define ITEM_KIND_PLAIN_LABEL 65574u
// The page whose one-of refresh waits while the pointer provider is busy.
#define PAGE_KEY_POINTER_WAITS 10013

extern WidgetNode *ShownPageNode;
extern NodeItem *ShownPageItem;
extern UINT8 PageAttachPending;
extern INT32 PageTimerSlot;
extern UINT8 PageTimerSet;
extern UINT8 HostedWindowHiddenForDialog;
extern UINT8 PeriodicRefreshOn;
// 1 while an item event runs (the special rows' refresh waits).
extern UINT8 ItemEventRunning;
// The dialog pages (the confirm page, the password dialog, the option list
// popup and the front page) that hide the hosted display window; each page
// builder puts its root here.
#define DIALOG_PAGE_SLOTS 4
extern WidgetNode *DialogPages[DIALOG_PAGE_SLOTS];

// The factory's own classes.
// 1007: a plain screen-sized widget without parent (its owner element).
class CPlainNodeWidget : public CElement {
 public:
  CPlainNodeWidget();
};
// 1013: an option row as wide as its parent, row index 0, with its own
// row listener (CreateOptionRowControl of the option list).
// 1016: the fan curve's small preview (CFanCurvePreview).
