// The search page: F9 (or the advanced mode's search icon) opens it over the
// advanced mode. The user types a query; every question of the board's form
// set whose English prompt holds the query, the letters a to z compared
// without their case, is listed as a live setup row that can be edited in
// place. The rows show the prompts of the display language.
//
// A query is at least two characters, or one digit. The query and the
// prompts are compared in upper case, and the query itself is left upper
// cased (the box shows it so after a search).
#pragma once

#include "gui/pages/page_tree.h"

// The page's layout keys (a key of 0 would mark a root, so they start at
// 100) and its node ids, 12 to 23 in the same order.
enum : UINT32 {
  SEARCH_KEY_ROOT = 100,
  SEARCH_KEY_BACKDROP,
  SEARCH_KEY_BAND,
  SEARCH_KEY_HEAD,
  SEARCH_KEY_TITLE,
  SEARCH_KEY_QUERY,
  SEARCH_KEY_OK,
  SEARCH_KEY_EXIT,
  SEARCH_KEY_NOTE,
  SEARCH_KEY_SEPARATOR,
  SEARCH_KEY_RESULTS,
  SEARCH_KEY_LIST,
  SEARCH_NODE_OFFSET = 12 - SEARCH_KEY_ROOT,
  SEARCH_NODE_ROOT = SEARCH_KEY_ROOT + SEARCH_NODE_OFFSET,
  SEARCH_NODE_QUERY = SEARCH_KEY_QUERY + SEARCH_NODE_OFFSET,
  SEARCH_NODE_OK = SEARCH_KEY_OK + SEARCH_NODE_OFFSET,
  SEARCH_NODE_EXIT = SEARCH_KEY_EXIT + SEARCH_NODE_OFFSET,
  SEARCH_NODE_LIST = SEARCH_KEY_LIST + SEARCH_NODE_OFFSET,
};

#define SEARCH_PAGE_RECORDS 12
extern const PageLayoutRecord SearchPageRecords[SEARCH_PAGE_RECORDS];
extern const LayoutPropertyRecord SearchPageProperties[];
extern const UINT32 SearchPagePropertyCount;

// The page's root (null until built).
extern WidgetNode *SearchPageRoot;

// One match: the question's words at bytes 36 and 34 of its control record
// and the form id of its page (the layout of a favourite).
struct SEARCH_RESULT {
  UINT16 PositionKey;
  UINT16 FrontEndField;
  UINT16 FormId;
};
constexpr UINT32 SEARCH_RESULTS_MAX = 512;  // further matches are not kept
extern SEARCH_RESULT *SearchResults;
extern UINT32 SearchResultCount;

// F9 (the page's show routine): only over the advanced mode.
VOID OnF9Search(NodeItem *Item);
VOID BuildSearchPage();
// The OK button (the box's text taken first) and the box's own commit.
VOID OnSearchEnter(NodeItem *Item);
VOID OnSearchButton(NodeItem *Item);
// Fills the results from the query (which it upper-cases).
VOID BuildSearchIndex();
VOID ShowSearchResults();
VOID ClearSearchResults();
VOID ShowSearchNotFound();
VOID ShowQueryTooShort();
// Esc on the page and its Exit button close it: the page F9 came from is
// shown again.
VOID CloseSearchPage();
VOID OnSearchPageKey(NodeItem *Item);
VOID OnSearchExitButton(NodeItem *Item);

// Frees the page, the query and the results (the end of a stay; tests).
VOID ReleaseSearchPage();
