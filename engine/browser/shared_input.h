// The input reader that the pop-ups and the post manager's boxes share: the
// running text browser's own, or one made for the time of a box.
#pragma once

#include "engine/browser/input_action.h"

#include "uefi/base.h"

// Creates SharedInputAction when there is none; *Created tells whether this
// call made it (the caller then drops it with DropSharedInputAction).
EFI_STATUS ProvideSharedInputAction(BOOLEAN *Created);
VOID DropSharedInputAction(BOOLEAN Created);
