#include "engine/browser/screen_objects.h"

BROWSER_PAGE *BrowserPageAt(UINT32 PageIndex) {
  BROWSER_APPLICATION *a = BrowserApplication;
  if (a == nullptr || a->Pages == nullptr || PageIndex >= a->PageCount) return nullptr;
  return a->Pages[PageIndex];
}
