// The front end's heap, in the graphics kit's port layer: loader-data pool
// behind a small allocation layer, so the front end's objects and the kit
// never touch the boot-services data pool of the engine. Objects derived from
// HeapObject are created with new and released with delete through this
// layer; a failed allocation makes new give null (the constructor does not
// run).
#pragma once

#include <stddef.h>

#include "uefi/base.h"

// Size bytes of loader-data pool, not cleared; null when the pool is exhausted
// or Size is 0.
VOID *HeapAlloc(UINTN Size);
// The same, cleared to zero.
VOID *HeapAllocZero(UINTN Size);
// Count elements of Size bytes each, cleared; null when the product overflows.
VOID *HeapAllocArray(UINTN Count, UINTN Size);
// Releases a block of HeapAlloc; null is ignored.
VOID HeapFree(VOID *Buffer);

// Base of every heap object of the front end and the kit.
struct HeapObject {
  static VOID *operator new(size_t Size) noexcept { return HeapAlloc(Size); }
  static VOID operator delete(VOID *Block) noexcept { HeapFree(Block); }
};

