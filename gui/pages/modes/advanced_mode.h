// The advanced mode: a frame (top bar with the clock and the shortcut
// buttons, the row of tabs, the page area with its help line, the place of
// the hardware information panel, the bottom bar), one tab per top-level
// engine page, and one page node per engine page whose rows are the page's
// questions. Pages are built when first needed and kept; opening one hides
// the others, and a tab change slides the new page in. The KIV page, the
// board's data and the favourites belong to their own pages and have
// nothing to prepare here.
#pragma once

#include "gui/pages/modes/advanced_tables.h"
#include "gui/pages/page_tree.h"

struct PAGE_RECORD;

// Builds the frame, the tabs and the first pages (once per session).
VOID BuildAdvancedMode();
// Shows the advanced mode on its first page and focuses its first row.
VOID ShowFirstAdvancedPage();
// The favourites: the defaults seeded, then the list loaded.
VOID SeedDefaultFavourites();
VOID LoadFavourites();
// Frees the advanced mode's tree (the end of a stay; tests).
VOID ReleaseAdvancedMode();

// The frame's parts.
VOID BuildAdvancedFrame();
VOID BuildAdvancedTabs();
// Builds the page nodes of the page indices First up to End - 1 (a page
// already built and not dropped stays as it is).
VOID BuildAdvancedPage(UINT16 First, UINT16 End);
// The header of a sub-page: its back button, which shows the breadcrumb.
VOID AddAdvancedPageNode(WidgetNode *RowList, PAGE_RECORD *Page);

// Opens the page of an engine page index (built when needed).
VOID OpenAdvancedPage(UINT16 PageIndex);
// The page node of a page index, or of a form id; null when none is built
// (pages of a removed form set are skipped).
WidgetNode *FindOpenAdvancedPage(UINT16 PageIndex);
WidgetNode *FindAdvancedPage(UINT16 FormId);
// The built page nodes in the order they were built (Index from 0); null
// past the end.
WidgetNode *AdvancedFormNode(UINTN Index);
// The engine drops the pages of a removed form set: its page node is
// skipped from now on and built anew when the form set comes back.
VOID ForgetRemovedAdvancedPage(UINT16 PageIndex, UINT16 FormId, UINT64 HiiHandle);

VOID HideAdvancedPages();
// The focusable widget of the row whose control the page remembers.
CWidget *FindFormControlWidget(WidgetNode *PageNode);
// The tab above a page index remembers it.
VOID SelectAdvancedTab(UINT16 PageIndex);
// The tab's and the back button's handlers.
VOID OnAdvancedTabItem(NodeItem *Item);
VOID OnAdvancedPageBack(NodeItem *Item);
// A row's focus changes: the help line shows the help of a focused row's
// control (Lost not 0: the help line is emptied). ShowRowHelp is the rows'
// handler.
VOID ShowHelpText(NodeItem *Item, UINT32 Lost);
VOID ShowRowHelp(NodeItem *Item);
// A memory readout item's prompt takes the look of its state (the number
// of columns behind it; 255 a voltage).
VOID SetTabItemState(WidgetNode *Node, UINT8 State);
// Focuses the tab of a form id without a slide.
VOID SelectFirstTab(UINT16 FormId);
VOID StopPageSlides();
VOID StartPageSlides();

// The payload of a tab: the locator of its page first (the tab's text is
// that page's title), then what the tab remembers.
struct ADVANCED_TAB_DATA {
  UINT64 FormId;
  EFI_GUID FormSetGuid;
  NODE_ITEM_HANDLER Handler;
  UINT32 LastPageIndex;  // the page last opened within the tab
  UINT16 PageIndex;
  UINT16 TabFormId;
  UINT16 ParentPageIndex;
};

// The advanced mode's state is AdvancedMode (front_end_state.h).
