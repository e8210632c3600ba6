// The boot hotkey list built from Key#### variables (post/post_keys.h holds
// the list and its reading); option enumeration trims it to its count.
#pragma once

#include "post/post_keys.h"

// Shrinks the list's buffer to its count.
VOID ShrinkBootHotkeys();
