#include "engine/variable_cache_links.h"

#include "engine/setup_data.h"
#include "engine/variable_cache.h"
#include "support/base_lib.h"


// The text browser application is not running while nothing opened it.
VOID MarkBrowserPageChanged() {}
