#include "engine/store/variable_cache_links.h"

#include "support/base_lib.h"


// The text browser application is not running while nothing opened it.
VOID MarkBrowserPageChanged() {}
