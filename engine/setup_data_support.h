// Byte helpers of the setup-data, hook and variable-cache code, and the
// support library's pool routines they allocate with.
#pragma once

#include "support/pool.h"
#include "uefi/base.h"

inline VOID CopyBytes(VOID *dst, const VOID *src, UINTN length) {
  if (length != 0) __builtin_memcpy(dst, src, length);
}

inline VOID ZeroBytes(VOID *dst, UINTN length) {
  if (length != 0) __builtin_memset(dst, 0, length);
}
