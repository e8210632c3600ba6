#include "gui/pages/item_events.h"

// Least behaviour until the events reach the engine: nothing happens.
VOID OnItemEvent(UINT64 Cookie, UINT32 *Event, VOID *Argument) {}
