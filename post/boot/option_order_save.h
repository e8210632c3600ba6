// Saving the boot or driver order that setup edited: the options' active
// bits, each Boot#### or Driver#### with its attributes, and the order.
#pragma once

#include "uefi/base.h"

// Order holds the cached order (Size bytes, two a entry, Disabled markers for
// options the user switched off). Returns the first failing write (the other
// writes are still made) and counts the successful ones in *Written. Nothing is
// written when no option is listed or nothing is cached.
EFI_STATUS SaveLoadOptionOrder(BOOLEAN Driver, const UINT8 *Order, UINTN Size, UINTN *Written);
