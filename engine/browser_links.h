// What the lower parts of the engine (the store and the forms) ask of the
// running text browser. The text browser (engine/browser/browser_app.cpp)
// implements them; each does nothing while no text browser runs.
#pragma once

#include "uefi/base.h"

// Sets the redraw flag, and ends the edit state of the focused control of the
// current page's main frame: the values under the page were read again.
VOID MarkBrowserPageReloaded();
// HII package changes reach the running text browser's pages: a page whose
// form set was parsed again is marked, and at the start of the next turn
// (when no control of the page is on the stack) marked pages are built again,
// new pages get their page object and removed ones lose it.
VOID MarkBrowserPageStale(UINT32 PageIndex);
VOID NoteBrowserPagesChanged();
// TRUE when the running text browser's current page shows an inconsistency
// (the check has shown its message).
BOOLEAN BrowserPageInconsistent();
