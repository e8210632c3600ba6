#include "engine/browser/page_history.h"

#include "engine/browser/screen_objects.h"
#include "support/base_lib.h"
#include "support/pool.h"

PAGE_HISTORY_ENTRY *PageHistory = nullptr;
UINT32 PageHistoryCount = 0;
UINT32 PageHistoryCapacity = 0;
UINT32 PageHistoryBasePage = 0;

namespace {

BOOLEAN SamePage(const BROWSER_PAGE *Page, UINT64 HiiHandle, UINT32 FormId) {
  return Page->Record.HiiHandle == HiiHandle && Page->Record.FormId == FormId;
}

VOID ZeroFrom(UINT32 First) {
  if (PageHistory == nullptr || First >= PageHistoryCapacity) return;
  ZeroBytes(PageHistory + First, UINTN(PageHistoryCapacity - First) * sizeof(PAGE_HISTORY_ENTRY));
}

}  // namespace

VOID ClearPageHistory() {
  FreeAndClear(&PageHistory);
  PageHistoryCount = 0;
  PageHistoryCapacity = 0;
  PageHistoryBasePage = 0;
}

EFI_STATUS FindPageInHistory(UINT16 PageIndex, UINT16 *BackPage, UINT32 *Position) {
  if (PageHistoryCount == 0 || PageHistory == nullptr) return EFI_NOT_FOUND;
  BROWSER_PAGE *page = BrowserPageAt(PageIndex);
  if (page == nullptr) return EFI_NOT_FOUND;
  UINT32 at = 0;
  while (at < PageHistoryCount && !SamePage(page, PageHistory[at].HiiHandle, PageHistory[at].FormId)) ++at;
  if (at == PageHistoryCount) return EFI_NOT_FOUND;
  const PAGE_HISTORY_ENTRY &entry = PageHistory[at];
  if (entry.PreviousFormId == 0 && entry.PreviousHiiHandle == 0) {
    if (Position != nullptr) *Position = 0;
    return EFI_NOT_FOUND;
  }
  BROWSER_APPLICATION *app = BrowserApplication;
  for (UINT32 i = PageHistoryBasePage; app != nullptr && i < app->PageCount; ++i) {
    BROWSER_PAGE *candidate = app->Pages[i];
    if (candidate == nullptr || !SamePage(candidate, entry.PreviousHiiHandle, entry.PreviousFormId)) continue;
    if (Position != nullptr) *Position = at;
    if (BackPage != nullptr) *BackPage = static_cast<UINT16>(i);
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS RecordPageHistory(UINT16 Left, UINT16 Current) {
  if (Left == Current) return EFI_SUCCESS;
  BROWSER_APPLICATION *app = BrowserApplication;
  if (app == nullptr) return EFI_ABORTED;
  if (PageHistory == nullptr) {
    UINT32 capacity = app->PageCount + PAGE_HISTORY_GROWTH;
    PageHistory = static_cast<PAGE_HISTORY_ENTRY *>(AllocZeroPool(UINTN(capacity) * sizeof(PAGE_HISTORY_ENTRY)));
    if (PageHistory == nullptr) {
      ClearPageHistory();
      return EFI_OUT_OF_RESOURCES;
    }
    PageHistoryCapacity = capacity;
    PageHistoryCount = 0;
    PageHistoryBasePage = Current;
  }
  BROWSER_PAGE *page = BrowserPageAt(Current);
  if (page == nullptr) return EFI_ABORTED;
  UINT16 back = 0;
  UINT32 position = 0xFFFFFFFF;
  EFI_STATUS status = FindPageInHistory(Current, &back, &position);
  if (status == EFI_SUCCESS) {
    PageHistoryCount = position + 1;
    ZeroFrom(PageHistoryCount);
    return EFI_SUCCESS;
  }
  if (position == 0 && back == 0) {
    PageHistoryCount = 1;
    ZeroFrom(1);
    return EFI_NOT_FOUND;
  }
  if (PageHistoryCount >= PageHistoryCapacity) {
    UINT32 capacity = PageHistoryCapacity + PAGE_HISTORY_GROWTH;
    auto *grown = static_cast<PAGE_HISTORY_ENTRY *>(AllocZeroPool(UINTN(capacity) * sizeof(PAGE_HISTORY_ENTRY)));
    if (grown == nullptr) {
      ClearPageHistory();
      return EFI_OUT_OF_RESOURCES;
    }
    CopyBytes(grown, PageHistory, UINTN(PageHistoryCount) * sizeof(PAGE_HISTORY_ENTRY));
    FreeAndClear(&PageHistory);
    PageHistory = grown;
    PageHistoryCapacity = capacity;
  }
  PAGE_HISTORY_ENTRY &entry = PageHistory[PageHistoryCount];
  entry.HiiHandle = page->Record.HiiHandle;
  entry.FormId = page->Record.FormId;
  if (PageHistoryCount > 0) {
    entry.PreviousHiiHandle = PageHistory[PageHistoryCount - 1].HiiHandle;
    entry.PreviousFormId = PageHistory[PageHistoryCount - 1].FormId;
  }
  ++PageHistoryCount;
  return status;
}
