// The refresh events of REFRESH_ID questions: one event per question, each
// with a pool copy of its control record as context.
#pragma once

#include "uefi/base.h"

struct REFRESH_EVENT {
  EFI_EVENT Event;  // null once closed
  VOID *Context;    // pool copy of the control record
};
static_assert(sizeof(REFRESH_EVENT) == 16);

// The pool array of pairs and its count.
extern REFRESH_EVENT *RefreshEventList;
extern UINTN RefreshEventCount;
