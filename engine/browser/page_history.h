// The text browser's page history and its look-ups on the current page: the
// pages the user went to, so that ESC returns to the page a page was reached
// from. (The look-ups on the current page are the application's,
// engine/browser/browser_app.h.)
#pragma once

#include "uefi/base.h"

struct PAGE_HISTORY_ENTRY {
  UINT64 HiiHandle;
  UINT32 FormId;
  UINT64 PreviousHiiHandle;  // 0 in the first entry
  UINT32 PreviousFormId;
};

extern PAGE_HISTORY_ENTRY *PageHistory;
extern UINT32 PageHistoryCount;
extern UINT32 PageHistoryCapacity;
// The page the first recorded move went to; the search for a page to go
// back to starts there.
extern UINT32 PageHistoryBasePage;

constexpr UINT32 PAGE_HISTORY_GROWTH = 20;

// Records a move from page Left to page Current.
EFI_STATUS RecordPageHistory(UINT16 Left, UINT16 Current);
// The page to go back to from PageIndex; EFI_NOT_FOUND when the history
// gives none (Position is 0 when the page is the first entry).
EFI_STATUS FindPageInHistory(UINT16 PageIndex, UINT16 *BackPage, UINT32 *Position);
// Empties the history.
VOID ClearPageHistory();
