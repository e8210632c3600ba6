// Item values, options and conditions: what a node's control shows, read
// from the engine's variable cache or the board's items, the choices and
// limits it offers, the condition states of engine rows, and the refreshers
// that raise update levels after a change.
#pragma once

#include "gui/pages/page_tree.h"
#include "uefi/base.h"

// The value data of an item: a new block of the front end's heap that the
// caller owns and releases with HeapFree (null and 0 when the item has none).
VOID GetNodeItemText(NodeItem *Item, VOID **Data, UINT32 *Length);
// The node's bound value for its sub-style (options or range), or null; a
// new pool record that the caller releases with FreeBoundData.
VOID BuildNodeOptions(WidgetNode *Node, VOID **BoundValue);
// The item's condition state: 0 normal, 1 grey, 2 hidden; an item without
// a rule leaves *State as given.
VOID GetItemConditionState(UINT8 *State, NodeItem *Item);

// Re-reads the values of a subtree and raises its update levels.
VOID RefreshNodeText(WidgetNode *Node);
// One-of value nodes get level 4; numeric and string value nodes level 4
// with their parents at least 2.
VOID MarkOptionNodesDirty(WidgetNode *Node);
VOID MarkValueNodesDirty(WidgetNode *Node);
// A row's condition state and its children's states and texts.
VOID UpdateRowConditionStates(WidgetNode *Row, BOOLEAN WithTexts);
VOID RefreshFormConditions(WidgetNode *Node);
VOID RefreshCurrentPage();
VOID RefreshStaticPages();
// The path of titles to an engine page, joined by "\"; null for index 0.
CHAR16 *FormatBreadcrumb(UINT16 PageIndex);
// The depth counter of the breadcrumb (reset before a breadcrumb is made).
extern UINT8 BreadcrumbDepth;

// 1 when the language changed: the next refresh refreshes the static pages.
extern UINT8 StaticPagesDirty;
// The date being edited on the date and time page.
extern EFI_TIME EditedDate;
// The year range of every date field.
constexpr UINT16 EDITED_YEAR_MIN = 1998;
constexpr UINT16 EDITED_YEAR_MAX = 2097;
// The static pages' texts again (after a language change).
VOID RefreshStaticPages();
// Re-reads the values of every setup page that exists (the advanced mode's,
// the KIV page, the fan tuning page and the favourites).
VOID RefreshAllPages();
