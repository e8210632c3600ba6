// The advanced mode's frame and its engine pages, the KIV page and the
// board's data, as the session start needs them. Until their own pages are
// built, the advanced mode is one page container that shows the first
// engine page (its title, and its rows once the engine rows exist), KIV
// and the board's data have nothing to prepare, and the favourites are
// empty.
#pragma once

#include "gui/pages/page_tree.h"

// Builds the advanced mode's page tree from the engine's page model.
VOID BuildAdvancedMode();
VOID InitKivPage();
VOID InitBoardData();
// Shows the advanced mode on its first page and focuses its first control.
VOID ShowFirstAdvancedPage();
// Enters the KIV mode (setup then opens on the KIV page).
VOID EnterKivMode(UINT32 Argument);
// The favourites: the defaults seeded, then the list loaded.
VOID SeedDefaultFavourites();
VOID LoadFavourites();
// The static pages' texts again (after a language change).
VOID RefreshStaticPages();
// Frees the advanced mode's tree (the end of a stay; tests).
VOID ReleaseAdvancedMode();

// The advanced mode's root, and the index of the engine page it shows
// (0xFFFF: none).
extern WidgetNode *AdvancedRoot;
extern UINT16 AdvancedPageIndex;

// The advanced frame's tables: the root page and the page title.
enum : UINT32 {
  ADVANCED_KEY_ROOT = 100,
  ADVANCED_KEY_TITLE = 101,
  ADVANCED_NODE_ROOT = 4400,
  ADVANCED_NODE_TITLE = 4401,
};
#define ADVANCED_FRAME_RECORDS 2
extern const PageLayoutRecord AdvancedFrameRecords[ADVANCED_FRAME_RECORDS];
extern const LayoutPropertyRecord AdvancedFrameProperties[];
extern const UINT32 AdvancedFramePropertyCount;
