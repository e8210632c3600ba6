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
// Pointer or a null *Pointer does nothing and gives EFI_SUCCESS; otherwise the
// result is FreePool's status.
EFI_STATUS FreeAndClear(VOID **Pointer);

// The same for a pointer of any type, so callers need no casts.
template <typename T>
inline EFI_STATUS FreeAndClear(T **Pointer) {
  if (Pointer == nullptr) return FreeAndClear(static_cast<VOID **>(nullptr));
  VOID *raw = const_cast<VOID *>(static_cast<const VOID *>(*Pointer));
  EFI_STATUS status = FreeAndClear(&raw);
  *Pointer = static_cast<T *>(raw);
  return status;
}

// 0 when the Length bytes of A and B are equal; otherwise the difference of the
// first unequal bytes, both taken as signed 8-bit values (so only the sign and
// zero-ness are meaningful).
INTN MemCompare(const VOID *A, const VOID *B, UINTN Length);
