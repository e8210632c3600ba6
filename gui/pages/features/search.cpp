#include "gui/pages/features/search.h"

#include "engine/engine_globals.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/page_tables.h"
#include "engine/hii_strings.h"
#include "engine/store/setup_data.h"
#include "engine/strings/engine_strings.h"
#include "gfx/port/heap.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/controls/layout_ids.h"
#include "gui/framework/input_manager.h"
#include "gui/framework/property_ids.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/dialogs/dialog_look.h"
#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/dialogs/exit_page.h"
#include "gui/pages/engine/engine_rows.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/modes/advanced_tables.h"
#include "gui/pages/page_display.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/format.h"
#include "support/pool.h"
#include "uefi/protocols/simple_text_in.h"

WidgetNode *SearchPageRoot = nullptr;
SEARCH_RESULT *SearchResults = nullptr;
UINT32 SearchResultCount = 0;

#define NODE(KEY) (KEY + SEARCH_NODE_OFFSET)

const PageLayoutRecord SearchPageRecords[SEARCH_PAGE_RECORDS] = {
    {OnSearchExitButton, 0, 0, LAYOUT_PAGE_CONTAINER, 0, SEARCH_KEY_ROOT, NODE(SEARCH_KEY_ROOT)},
    {nullptr, 0, 0, LAYOUT_IMAGE, SEARCH_KEY_ROOT, SEARCH_KEY_BACKDROP, NODE(SEARCH_KEY_BACKDROP)},
    {nullptr, 0, 0, LAYOUT_IMAGE, SEARCH_KEY_ROOT, SEARCH_KEY_BAND, NODE(SEARCH_KEY_BAND)},
    {OnSearchPageKey, 0, 0, LAYOUT_PAGE_CONTAINER, SEARCH_KEY_ROOT, SEARCH_KEY_HEAD, NODE(SEARCH_KEY_HEAD)},
    {nullptr, STR_SEARCH_TITLE, BOUND_TEXT, LAYOUT_TEXT, SEARCH_KEY_HEAD, SEARCH_KEY_TITLE, NODE(SEARCH_KEY_TITLE)},
    {OnSearchButton, 0, BOUND_TEXT, LAYOUT_INPUT_BOX, SEARCH_KEY_HEAD, SEARCH_KEY_QUERY, NODE(SEARCH_KEY_QUERY)},
    {OnSearchEnter, STR_SEARCH_OK, BOUND_TEXT, LAYOUT_BUTTON, SEARCH_KEY_HEAD, SEARCH_KEY_OK, NODE(SEARCH_KEY_OK)},
    {OnSearchExitButton, STR_SEARCH_EXIT, BOUND_TEXT, LAYOUT_BUTTON, SEARCH_KEY_HEAD, SEARCH_KEY_EXIT, NODE(SEARCH_KEY_EXIT)},
    {nullptr, STR_SEARCH_NOTE, BOUND_TEXT, LAYOUT_TEXT, SEARCH_KEY_HEAD, SEARCH_KEY_NOTE, NODE(SEARCH_KEY_NOTE)},
    {nullptr, 0, 0, LAYOUT_SEPARATOR, SEARCH_KEY_HEAD, SEARCH_KEY_SEPARATOR, NODE(SEARCH_KEY_SEPARATOR)},
    {OnSearchPageKey, 0, 0, LAYOUT_PAGE_CONTAINER, SEARCH_KEY_ROOT, SEARCH_KEY_RESULTS, NODE(SEARCH_KEY_RESULTS)},
    {nullptr, 0, 0, LAYOUT_VERTICAL_LIST, SEARCH_KEY_RESULTS, SEARCH_KEY_LIST, NODE(SEARCH_KEY_LIST)},
};

#define PLACE(N, X, Y, W, H) \
  PROPERTY(N, PROP_X, X), PROPERTY(N, PROP_Y, Y), PROPERTY(N, PROP_WIDTH, W), PROPERTY(N, PROP_HEIGHT, H)

const LayoutPropertyRecord SearchPageProperties[] = {
    PLACE(NODE(SEARCH_KEY_ROOT), 0, 0, 1024, 768),
    PROPERTY(NODE(SEARCH_KEY_ROOT), PROP_BACKGROUND_COLOR, 0x00000001),
    END_BLOCK(NODE(SEARCH_KEY_ROOT)),
    PLACE(NODE(SEARCH_KEY_BACKDROP), 0, 0, 1024, 768),
    PROPERTY(NODE(SEARCH_KEY_BACKDROP), PROP_BACKGROUND_COLOR, 0x46000000),  // black at alpha 70
    END_BLOCK(NODE(SEARCH_KEY_BACKDROP)),
    PLACE(NODE(SEARCH_KEY_BAND), 0, 80, 1024, 600),
    PROPERTY(NODE(SEARCH_KEY_BAND), PROP_BACKGROUND_COLOR, 0xFF2B2C2D),
    END_BLOCK(NODE(SEARCH_KEY_BAND)),
    PLACE(NODE(SEARCH_KEY_HEAD), 0, 80, 1024, 140),
    PROPERTY(NODE(SEARCH_KEY_HEAD), PROP_BACKGROUND_COLOR, 0x00000001),
    END_BLOCK(NODE(SEARCH_KEY_HEAD)),
    PLACE(NODE(SEARCH_KEY_TITLE), 110, 10, 850, 20),
    PROPERTY(NODE(SEARCH_KEY_TITLE), PROP_FOREGROUND_COLOR, 0xFFFFFFFF),
    PROPERTY(NODE(SEARCH_KEY_TITLE), PROP_FONT_SIZE, 15),
    END_BLOCK(NODE(SEARCH_KEY_TITLE)),
    PLACE(NODE(SEARCH_KEY_QUERY), 110, 30, 300, 30),
    PROPERTY(NODE(SEARCH_KEY_QUERY), PROP_CONTENT_INSET_X, 10),
    PROPERTY(NODE(SEARCH_KEY_QUERY), PROP_CONTENT_INSET_Y, 10),
    PROPERTY(NODE(SEARCH_KEY_QUERY), PROP_FOREGROUND_COLOR, 0xFFFFFFFF),
    PROPERTY(NODE(SEARCH_KEY_QUERY), PROP_FONT_SIZE, 15),
    PROPERTY(NODE(SEARCH_KEY_QUERY), PROP_FRAME_COLOR, 0xFFFFFFFF),
    PROPERTY(NODE(SEARCH_KEY_QUERY), PROP_FOCUSED_FRAME_COLOR, 0xCC1CECFE),
    PROPERTY(NODE(SEARCH_KEY_QUERY), PROP_FRAME, 1),
    END_BLOCK(NODE(SEARCH_KEY_QUERY)),
    PLACE(NODE(SEARCH_KEY_OK), 250, 75, 70, 30),
    DIALOG_BUTTON_LOOK(NODE(SEARCH_KEY_OK)),
    END_BLOCK(NODE(SEARCH_KEY_OK)),
    PLACE(NODE(SEARCH_KEY_EXIT), 330, 75, 70, 30),
    DIALOG_BUTTON_LOOK(NODE(SEARCH_KEY_EXIT)),
    END_BLOCK(NODE(SEARCH_KEY_EXIT)),
    PLACE(NODE(SEARCH_KEY_NOTE), 460, 10, 420, 80),
    PROPERTY(NODE(SEARCH_KEY_NOTE), PROP_FOREGROUND_COLOR, 0xFFFFFFFF),
    PROPERTY(NODE(SEARCH_KEY_NOTE), PROP_FONT_SIZE, 15),
    END_BLOCK(NODE(SEARCH_KEY_NOTE)),
    PLACE(NODE(SEARCH_KEY_SEPARATOR), 95, 120, 850, 10),
    PROPERTY(NODE(SEARCH_KEY_SEPARATOR), PROP_FOREGROUND_COLOR, 0xFF777777),
    END_BLOCK(NODE(SEARCH_KEY_SEPARATOR)),
    PLACE(NODE(SEARCH_KEY_RESULTS), 0, 220, 850, 460),
    PROPERTY(NODE(SEARCH_KEY_RESULTS), PROP_BACKGROUND_COLOR, 0x00000001),
    END_BLOCK(NODE(SEARCH_KEY_RESULTS)),
    PLACE(NODE(SEARCH_KEY_LIST), 95, 0, 850, 460),
    PROPERTY(NODE(SEARCH_KEY_LIST), PROP_BACKGROUND_COLOR, 0x00000001),
    END_BLOCK(NODE(SEARCH_KEY_LIST)),
    END_TABLE(),
};
const UINT32 SearchPagePropertyCount = sizeof(SearchPageProperties) / sizeof(SearchPageProperties[0]);

#undef PLACE

namespace {

// The pages whose questions are never found.
constexpr UINT16 EXCLUDED_FORM_IDS[] = {10075, 10005, 10074, 10256, 10039, 10025, 10022, 10023, 10024,
                                        10039, 10074, 10254, 10027, 10028, 10270, 10042, 10065, 10066,
                                        10070, 10068, 10069, 10050, 10051, 10052, 10053};
constexpr UINTN NOT_FOUND_CHARS = 100;

WidgetNode *SearchNodes = nullptr;
// What F9 found: the page shown, the item to focus and the advanced page.
WidgetNode *SearchReturnPage = nullptr;
NodeItem *SearchReturnItem = nullptr;
WidgetNode *SearchReturnAdvancedPage = nullptr;

UINT32 SearchPageKind(const PageLayoutRecord *Record) {
  switch (Record->Key) {
    case SEARCH_KEY_ROOT: return 65613;
    case SEARCH_KEY_HEAD:
    case SEARCH_KEY_RESULTS: return 65612;
    case SEARCH_KEY_TITLE:
    case SEARCH_KEY_NOTE: return ITEM_KIND_FRONT_PAGE_TEXT;
    case SEARCH_KEY_QUERY: return ITEM_KIND_SEARCH_QUERY;
    case SEARCH_KEY_OK:
    case SEARCH_KEY_EXIT: return 65557;
    default: return 0;
  }
}

VOID UpperCaseLatin(CHAR16 *Text) {
  for (; Text != nullptr && *Text != 0; ++Text)
    if (*Text >= u'a' && *Text <= u'z') *Text = static_cast<CHAR16>(*Text - u'a' + u'A');
}

// Whether Needle occurs in Haystack.
BOOLEAN HoldsText(const CHAR16 *Haystack, const CHAR16 *Needle) {
  const UINTN n = StrLength(Needle);
  if (n == 0) return TRUE;
  for (; *Haystack != 0; ++Haystack) {
    UINTN i = 0;
    while (i < n && Haystack[i] != 0 && Haystack[i] == Needle[i]) ++i;
    if (i == n) return TRUE;
  }
  return FALSE;
}

BOOLEAN IsSearchedPage(const PAGE_RECORD *Page) {
  if (Page->ControlCount == 0 || !IsShownPageOfFormSet(Page, BOARD_FORM_SET_GUID)) return FALSE;
  for (UINT16 form : EXCLUDED_FORM_IDS)
    if (Page->FormId == form) return FALSE;
  return TRUE;
}

BOOLEAN IsSearchedControl(CONTROL_RECORD *Control) {
  return IsSettingQuestion(Control) && GetSpecialControlKind(Control, nullptr) == NO_SPECIAL_KIND;
}

// The question's English prompt, or in the current language when it has no
// English one (a pool string; null when it has neither).
CHAR16 *EnglishPrompt(CONTROL_RECORD *Control) {
  const UINT16 token = GetIfrPrompt(ControlOpcode(Control));
  if (token == 0 || token == 0xFFFF) return nullptr;
  CHAR16 *text = GetHiiString(ControlHiiHandle(Control), token, u"en-US");
  if (text != nullptr && text[0] != 0) return text;
  FreeAndClear(&text);
  return GetHiiString(ControlHiiHandle(Control), token, nullptr);
}

CONTROL_RECORD *ControlOfPage(PAGE_RECORD *Page, UINT32 Index) {
  return reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(Page)[Index]);
}

// The question of a result, or null when its page or question is gone.
CONTROL_RECORD *FindResultControl(const SEARCH_RESULT &Result) {
  PAGE_RECORD *page = FindEnginePage(Result.FormId);
  if (page == nullptr) return nullptr;
  for (UINT32 c = 0; c < page->ControlCount; ++c) {
    CONTROL_RECORD *control = ControlOfPage(page, c);
    if (control->PositionKey == Result.PositionKey && control->FrontEndField == Result.FrontEndField) return control;
  }
  return nullptr;
}

WidgetNode *ResultList() { return SearchPageRoot != nullptr ? FindNodeById(SearchPageRoot, SEARCH_NODE_LIST) : nullptr; }

// Removes the result rows from the list (their widgets detached first).
VOID RemoveResultRows() {
  WidgetNode *list = ResultList();
  if (list == nullptr) return;
  while (WidgetNode *row = list->FirstChild) {
    DetachPageWidgets(row);
    RemoveChildNode(list, row);
    FreeControlRow(row);
  }
}

VOID FreeSearchTree() {
  RemoveResultRows();
  if (SearchNodes == nullptr) return;
  if (ShownPageNode == SearchPageRoot) ShownPageNode = nullptr;
  if (ShownPageItem == ItemOf(SearchPageRoot)) ShownPageItem = nullptr;
  DetachPageWidgets(SearchPageRoot);
  FreePageTree(SearchPageRoot);
  HeapFree(SearchNodes);
  SearchNodes = nullptr;
  SearchPageRoot = nullptr;
}

// A message over the remembered page; the search page is shown again after
// it and is the page dialogs return to.
VOID ShowSearchMessage(const CHAR16 *Title, const CHAR16 *Text) {
  Session.ReturnPage = SearchReturnPage;
  UINT8 answer = 0;
  TraceFailure("the search page's message",
               ShowMessageBoxText(const_cast<CHAR16 *>(Title), const_cast<CHAR16 *>(Text), MESSAGE_BOX_OK, &answer));
  Session.ReturnPage = SearchPageRoot;
  ShowPage(SearchPageRoot, ItemOf(FindNodeById(SearchPageRoot, SEARCH_NODE_QUERY)));
}

VOID RunSearch() {
  if (SearchQuery == nullptr) return;
  const UINTN length = StrLength(SearchQuery);
  if (length == 0 || (length == 1 && !(SearchQuery[0] >= u'0' && SearchQuery[0] <= u'9'))) {
    ShowQueryTooShort();
    return;
  }
  BuildSearchIndex();
  ShowSearchResults();
  // The box shows the query as it was searched (upper-cased).
  RefreshNodeText(SearchPageRoot);
  Session.ReturnPage = SearchPageRoot;
  AdvancedMode.CurrentAdvancedPage = SearchPageRoot;
  ShowPage(SearchPageRoot, ItemOf(FindNodeById(SearchPageRoot, SEARCH_NODE_QUERY)));
  if (SearchResultCount == 0) ShowSearchNotFound();
}

}  // namespace

VOID BuildSearchPage() {
  FreeSearchTree();
  EFI_STATUS status = BuildPageFromTables(SearchPageRecords, SEARCH_PAGE_RECORDS, SearchPageProperties, SearchPageKind, &SearchNodes);
  if (EFI_ERROR(status)) {
    TraceFailure("building the search page", status);
    return;
  }
  SearchPageRoot = &SearchNodes[0];
  for (UINT32 i = 0; i < SEARCH_PAGE_RECORDS; ++i) {
    WidgetNode &n = SearchNodes[i];
    n.SubStyle = n.LayoutKey == (INT32)SEARCH_KEY_QUERY ? (UINT32)BOUND_DATA_TEXT_LIMITS : 202u;
    n.UpdateLevel = NODE_UPDATE_OPTIONS;
    if (SearchPageRecords[i].Handler != nullptr) n.Clickable = 1;
  }
}

VOID OnF9Search(NodeItem *Item) {
  (VOID)Item;
  // The KIV page has no search of its own yet: only the advanced mode's.
  if (ShownPageNode == nullptr || ShownPageNode != AdvancedMode.AdvancedRoot) return;
  FreeSearchTree();
  FreeAndClear(&SearchQuery);
  SearchQuery = static_cast<CHAR16 *>(AllocZeroPool((SEARCH_QUERY_CHARS + 1) * sizeof(CHAR16)));
  if (SearchQuery == nullptr) {
    TraceFailure("the search query", EFI_OUT_OF_RESOURCES);
    return;
  }
  BuildSearchPage();
  if (SearchPageRoot == nullptr) {
    FreeAndClear(&SearchQuery);
    return;
  }
  SearchReturnPage = ShownPageNode;
  SearchReturnItem = Session.ReturnItem;
  SearchReturnAdvancedPage = AdvancedMode.CurrentAdvancedPage;
  ShowPage(SearchPageRoot, ItemOf(FindNodeById(SearchPageRoot, SEARCH_NODE_QUERY)));
}

VOID OnSearchEnter(NodeItem *Item) {
  (VOID)Item;
  // The box hands over what was typed, as Enter in it would.
  WidgetNode *box = SearchPageRoot != nullptr ? FindNodeById(SearchPageRoot, SEARCH_NODE_QUERY) : nullptr;
  CControl *control = box != nullptr && box->Widget != nullptr ? box->Widget->AsControl() : nullptr;
  // A box with an edit commits it, and its commit runs the search; a box
  // without one says no, and the search runs on the query as it stands.
  if (control == nullptr || !control->OnKey(KEY_ACTION_ENTER)) RunSearch();
}

VOID OnSearchButton(NodeItem *Item) {
  (VOID)Item;
  RunSearch();
}

VOID BuildSearchIndex() {
  ClearSearchResults();
  SearchResults = static_cast<SEARCH_RESULT *>(AllocZeroPool(SEARCH_RESULTS_MAX * sizeof(SEARCH_RESULT)));
  if (SearchResults == nullptr || SearchQuery == nullptr) return;
  UpperCaseLatin(SearchQuery);
  const UINT32 pages = gPageTable != nullptr ? gPageTable->Count : 0;
  for (UINT32 p = 0; p < pages && SearchResultCount < SEARCH_RESULTS_MAX; ++p) {
    PAGE_RECORD *page = nullptr;
    if (EFI_ERROR(GetPageRecord(p, &page)) || page == nullptr || !IsSearchedPage(page)) continue;
    for (UINT32 c = 0; c < page->ControlCount && SearchResultCount < SEARCH_RESULTS_MAX; ++c) {
      CONTROL_RECORD *control = ControlOfPage(page, c);
      if (!IsSearchedControl(control)) continue;
      CHAR16 *prompt = EnglishPrompt(control);
      if (prompt == nullptr) continue;
      UpperCaseLatin(prompt);
      if (HoldsText(prompt, SearchQuery))
        SearchResults[SearchResultCount++] = {control->PositionKey, control->FrontEndField, page->FormId};
      FreeAndClear(&prompt);
    }
  }
}

VOID ShowSearchResults() {
  RemoveResultRows();
  WidgetNode *list = ResultList();
  if (list == nullptr) return;
  for (UINT32 i = 0; i < SearchResultCount; ++i) {
    CONTROL_RECORD *control = FindResultControl(SearchResults[i]);
    if (control == nullptr || GetSpecialControlKind(control, nullptr) == DYNAMIC_LIST_KIND) continue;
    if (BuildControlRow(list, control) == nullptr) break;  // out of memory: the rows so far
  }
  ApplyLayoutProperties(list, AdvancedPageProperties);
  list->UpdateLevel = NODE_UPDATE_REBUILD;
  ApplyNodeUpdates(SearchPageRoot);
  // The rebuild leaves only the rows in the focus lists: the box and the
  // buttons take their places again after them.
  constexpr UINT32 FOCUSABLE[] = {SEARCH_NODE_QUERY, SEARCH_NODE_OK, SEARCH_NODE_EXIT};
  for (UINT32 id : FOCUSABLE) {
    WidgetNode *node = FindNodeById(SearchPageRoot, static_cast<INT32>(id));
    CControl *control = node != nullptr && node->Widget != nullptr ? node->Widget->AsControl() : nullptr;
    if (control != nullptr) control->RegisterFocusable();
  }
}

VOID ClearSearchResults() {
  FreeAndClear(&SearchResults);
  SearchResultCount = 0;
}

VOID ShowSearchNotFound() {
  CHAR16 text[NOT_FOUND_CHARS];
  FormatText(text, NOT_FOUND_CHARS, u"Your Search '%s' did not match any results.", SearchQuery != nullptr ? SearchQuery : u"");
  ShowSearchMessage(u"Not Found", text);
}

VOID ShowQueryTooShort() { ShowSearchMessage(u"", u"A query requires a minimum of two characters."); }

VOID CloseSearchPage() {
  FreeAndClear(&SearchQuery);
  ClearSearchResults();
  Session.ReturnPage = SearchReturnPage;
  AdvancedMode.CurrentAdvancedPage = SearchReturnAdvancedPage;
  ShowPage(SearchReturnPage, SearchReturnItem);
  if (AdvancedMode.CurrentAdvancedPage != nullptr) {
    RefreshNodeText(AdvancedMode.CurrentAdvancedPage);
    ApplyNodeUpdates(AdvancedMode.CurrentAdvancedPage);
  }
  if (CInputManager *input = GetInputManager()) input->ForgetPointerHover();
  RemoveResultRows();
}

VOID OnSearchPageKey(NodeItem *Item) {
  (VOID)Item;
  CInputManager *input = GetInputManager();
  if (input != nullptr && input->KeyData.ScanCode == SCAN_ESC) CloseSearchPage();
}

VOID OnSearchExitButton(NodeItem *Item) {
  (VOID)Item;
  CloseSearchPage();
}

VOID ReleaseSearchPage() {
  FreeSearchTree();
  FreeAndClear(&SearchQuery);
  ClearSearchResults();
  SearchReturnPage = nullptr;
  SearchReturnItem = nullptr;
  SearchReturnAdvancedPage = nullptr;
}
