// What the list's reading and its orders share with the lists.
#pragma once

#include "post/boot/boot_option_list.h"

// Frees what one entry owns.
VOID FreeOptionContents(BOOT_OPTION *option);
// The cached BootOrder (engine variable 7) with its entry count; null when
// missing.
UINT16 *CachedBootOrder(UINTN *entries);
// The three passes over the stored order of the named variable, then hidden
// options last. Returns a pool array of `count` entries, or null.
UINT16 *NormalisedOrder(const CHAR16 *name, BOOT_OPTION *list, UINTN count, UINT8 driverList);
