#include "engine/variable_cache_links.h"

#include "engine/browser_app.h"
#include "engine/setup_data.h"
#include "engine/variable_cache.h"
#include "support/base_lib.h"


VOID MarkBrowserPageChanged() {
  if (BrowserApplication != nullptr) BrowserApplication->Redraw = 1;
}
