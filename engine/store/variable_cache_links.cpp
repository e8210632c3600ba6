#include "engine/store/variable_cache_links.h"

#include "support/base_lib.h"


// MarkBrowserPageChanged is the text browser's (engine/browser/browser_app.cpp).
