// Pool memory and byte comparison.
//
// Buffers from AllocPool and AllocZeroPool are boot-services data pool owned by
// the caller, who releases them with FreeAndClear.
#pragma once

#include "uefi/base.h"

// A new pool buffer of Size bytes, not cleared; null when the pool is exhausted.
VOID *AllocPool(UINTN Size);

// A new pool buffer of Size bytes cleared to zero; null when the pool is exhausted.
VOID *AllocZeroPool(UINTN Size);

// Frees the pool buffer *Pointer names and sets *Pointer to null. A null
// Pointer or a null *Pointer does nothing. A release that FreePool refuses
// (a pointer that is not pool) is reported through the debug trace here, where
// it fails, so that the many callers that release on their way out need not.
VOID FreeAndClear(VOID **Pointer);

// The same for a pointer of any type, so callers need no casts.
template <typename T>
inline VOID FreeAndClear(T **Pointer) {
  if (Pointer == nullptr) return;
  VOID *raw = const_cast<VOID *>(static_cast<const VOID *>(*Pointer));
  FreeAndClear(&raw);
  *Pointer = static_cast<T *>(raw);
}

// 0 when the Length bytes of A and B are equal; otherwise the difference of the
// first unequal bytes, both taken as signed 8-bit values (so only the sign and
// zero-ness are meaningful).
INTN MemCompare(const VOID *A, const VOID *B, UINTN Length);
