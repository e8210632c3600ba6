// The text browser's page history and its look-ups on the current page: the
// pages the user went to, so that ESC returns to the page a page was reached
// from; the control object of a question on the current page; and whether a
// control of a page owns the input (typing, or a pop-up open).
#pragma once

#include "engine/browser_app.h"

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

// The control of the current page's main frame with that type, HII handle
// and question id (null: none).
BROWSER_CONTROL *FindControlOnPage(UINT16 Type, UINT64 HiiHandle, UINT16 QuestionId);
// TRUE when a frame's focused control of Page is typing or has a pop-up open.
BOOLEAN PageControlOwnsInput(BROWSER_PAGE *Page);
// The same for the running text browser's current page (FALSE while none runs).
BOOLEAN CurrentPageControlOwnsInput();
// A control that has just called its form-set driver, which may have rebuilt
// the page: found again on the current page by its type, HII handle and
// question id (taken before the call), null when it is gone. While no text
// browser runs no page holds it, and Control itself is the answer.
BROWSER_CONTROL *RefindControlAfterCallback(BROWSER_CONTROL *Control, UINT16 Type, UINT64 HiiHandle, UINT16 QuestionId);
