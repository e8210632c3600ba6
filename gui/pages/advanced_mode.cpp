/*
 * Builds the frame of the advanced setup mode, a root container with a title row, from two
 * constant tables, and opens it on the first engine page that qualifies. BuildAdvancedMode creates
 * the nodes and remembers that page's index. ShowFirstAdvancedPage has to come after it, as it
 * does nothing without a root, and it fills in the title once the frame is shown.
 * ReleaseAdvancedMode frees the nodes and resets the shared state, after which the frame can be
 * built again.
 */
#include "gui/pages/advanced_mode.h"

#include "engine/engine_globals.h"
#include "engine/enter_setup.h"
#include "engine/hii_strings.h"
#include "engine/setup_data.h"
#include "gui/framework/controls/control_types.h"
#include "gui/framework/heap.h"
#include "gui/framework/input_manager.h"
#include "gui/framework/bound_value.h"
#include "support/base_lib.h"
#include "gui/pages/front_end_main.h"
#include "gui/pages/page_display.h"
#include "support/debug_trace.h"
#include "support/pool.h"

WidgetNode *AdvancedRoot = nullptr;
// 0xFFFF means that no engine page was found; CurrentEnginePage is then left as it is.
UINT16 AdvancedPageIndex = 0xFFFF;

// The root record has to stay first, because BuildAdvancedMode takes node 0 as the page.
const PageLayoutRecord AdvancedFrameRecords[ADVANCED_FRAME_RECORDS] = {
    {nullptr, 0, 0, LAYOUT_SETUP_PAGE_CONTAINER, 0, ADVANCED_KEY_ROOT, ADVANCED_NODE_ROOT},
    {nullptr, 0, BOUND_TEXT, LAYOUT_TEXT, ADVANCED_KEY_ROOT, ADVANCED_KEY_TITLE, ADVANCED_NODE_TITLE},
};

// Each node's properties form one block closed by END_BLOCK. The builder is handed this table
// without a count, so END_TABLE has to stay last.
const LayoutPropertyRecord AdvancedFrameProperties[] = {
    PROPERTY(ADVANCED_NODE_ROOT, 301, 0),
    PROPERTY(ADVANCED_NODE_ROOT, 302, 0),
    PROPERTY(ADVANCED_NODE_ROOT, 303, 1024),
    PROPERTY(ADVANCED_NODE_ROOT, 304, 768),
    PROPERTY(ADVANCED_NODE_ROOT, 306, 0xFF14202E),
    PROPERTY(ADVANCED_NODE_ROOT, 393, 0),
    PROPERTY(ADVANCED_NODE_ROOT, 394, 0),
    END_BLOCK(ADVANCED_NODE_ROOT),
    PROPERTY(ADVANCED_NODE_TITLE, 301, 40),
    PROPERTY(ADVANCED_NODE_TITLE, 302, 24),
    PROPERTY(ADVANCED_NODE_TITLE, 303, 944),
    PROPERTY(ADVANCED_NODE_TITLE, 304, 48),
    PROPERTY(ADVANCED_NODE_TITLE, 305, 0xFFFFFFFF),
    PROPERTY(ADVANCED_NODE_TITLE, 310, 28),
    PROPERTY(ADVANCED_NODE_TITLE, 393, 0),
    PROPERTY(ADVANCED_NODE_TITLE, 394, 0),
    END_BLOCK(ADVANCED_NODE_TITLE),
    END_TABLE(),
};
// Counts the end markers as well as the properties.
const UINT32 AdvancedFramePropertyCount = sizeof(AdvancedFrameProperties) / sizeof(AdvancedFrameProperties[0]);

namespace {

WidgetNode *FrameNodes = nullptr;

UINT32 FrameKind(const PageLayoutRecord *Record) {
  return Record->Key == ADVANCED_KEY_ROOT ? ITEM_KIND_PAGE_ITEM : ITEM_KIND_ENGINE_PAGE_LINK;
}

// The first top-level page of a form set in the model.
BOOLEAN FirstEnginePage(UINT16 *Index, PAGE_RECORD **Page) {
  // A missing page table counts as an empty one, so the search simply fails.
  const UINT32 count = gPageTable != nullptr ? gPageTable->Count : 0;
  for (UINT32 i = 0; i < count; ++i) {
    PAGE_RECORD *page = nullptr;
    if (EFI_ERROR(GetPageRecord(i, &page)) || page == nullptr) continue;
    if (page->HiiHandle == 0 || page->HiiHandle == PAGE_HANDLE_REMOVED || page->HiiHandle == ~0ull) continue;
    // Pages with bit 0 set are not top-level. If entry 0 has no handle and entry 1 has this bit, a
    // usable entry 2 gives index 2.
    if ((page->Flags & 1) != 0) continue;
    *Index = (UINT16)i;
    *Page = page;
    return TRUE;
  }
  // Index and Page are written only on success, so callers keep their own defaults here.
  return FALSE;
}

// The first engine page's title in the title row's text control (until
// the item values read page titles themselves).
VOID ShowTitleText() {
  WidgetNode *title = AdvancedRoot != nullptr ? FindNodeById(AdvancedRoot, ADVANCED_NODE_TITLE) : nullptr;
  CControl *control = title != nullptr && title->Widget != nullptr ? title->Widget->AsControl() : nullptr;
  PAGE_RECORD *page = nullptr;
  UINT16 index = 0;
  if (control == nullptr || !FirstEnginePage(&index, &page)) return;
  CHAR16 *text = GetHiiString((EFI_HII_HANDLE)(UINTN)page->HiiHandle, page->TitleToken, nullptr);
  if (text == nullptr) return;
  // The terminator is copied too: a title of 5 characters takes (5 + 1) * 2 = 12 bytes.
  const UINTN bytes = (StrLength(text) + 1) * sizeof(CHAR16);
  VOID *copy = HeapAlloc(bytes);
  if (copy != nullptr) {
    CopyBytes(copy, text, bytes);
    control->SetValueStyle((INT32)title->ValueStyle);
    control->SetBoundData(copy, (UINT32)bytes);  // the control owns the copy
  }
  // Freed whether or not the copy succeeded, since the control never receives this buffer.
  FreeAndClear(&text);
}

}  // namespace

VOID BuildAdvancedMode() {
  if (AdvancedRoot != nullptr) return;
  EFI_STATUS status = BuildPageFromTables(AdvancedFrameRecords, ADVANCED_FRAME_RECORDS, AdvancedFrameProperties, FrameKind, &FrameNodes);
  // AdvancedRoot stays null on failure, which turns ShowFirstAdvancedPage into a no-op and lets a
  // later call try again.
  if (EFI_ERROR(status)) {
    DebugPrint(0, "front end: the advanced mode was not built: %r\n", status);
    return;
  }
  AdvancedRoot = &FrameNodes[0];
  PAGE_RECORD *page = nullptr;
  UINT16 index = 0;
  AdvancedPageIndex = FirstEnginePage(&index, &page) ? index : 0xFFFF;
}

VOID InitKivPage() {}
VOID InitBoardData() {}
VOID EnterKivMode(UINT32 Argument) { (VOID)Argument; }
VOID SeedDefaultFavourites() {}
VOID LoadFavourites() {}

VOID ShowFirstAdvancedPage() {
  if (AdvancedRoot == nullptr) return;
  ReturnPage = AdvancedRoot;
  ReturnItem = ItemOf(AdvancedRoot);
  if (AdvancedPageIndex != 0xFFFF) CurrentEnginePage = AdvancedPageIndex;
  // Prints 65535 when there is no engine page.
  DebugPrint(0, "front end: setup opens on engine page %d\n", (UINT32)AdvancedPageIndex);
  ShowPage(AdvancedRoot, nullptr);
  ShowTitleText();
  GetInputManager()->FocusFirstInLists();
}

VOID ReleaseAdvancedMode() {
  if (FrameNodes != nullptr) {
    // The tree goes before the array, because its root is the array's first element.
    FreePageTree(&FrameNodes[0]);
    HeapFree(FrameNodes);
    FrameNodes = nullptr;
  }
  AdvancedRoot = nullptr;
  AdvancedPageIndex = 0xFFFF;
}
