#include "engine/refresh_events.h"

REFRESH_EVENT *RefreshEventList = nullptr;
UINTN RefreshEventCount = 0;
