// Pool and memory helpers used by the setup-data, hook and variable-cache
// code, over the engine's boot-services pointer.
#pragma once

#include "engine/engine_globals.h"

namespace setup_support {

inline VOID *AllocPool(UINTN size) {
  VOID *buffer = nullptr;
  if (gEngineBS == nullptr || EFI_ERROR(gEngineBS->AllocatePool(EfiBootServicesData, size, &buffer))) return nullptr;
  return buffer;
}

inline VOID *AllocZeroPool(UINTN size) {
  VOID *buffer = AllocPool(size);
  if (buffer != nullptr) gEngineBS->SetMem(buffer, size, 0);
  return buffer;
}

inline EFI_STATUS FreeAndClear(VOID *pointerAddress) {
  VOID **slot = static_cast<VOID **>(pointerAddress);
  if (slot == nullptr || *slot == nullptr) return EFI_SUCCESS;
  EFI_STATUS status = gEngineBS->FreePool(*slot);
  *slot = nullptr;
  return status;
}

inline INTN MemCompare(const VOID *a, const VOID *b, UINTN length) {
  const INT8 *x = static_cast<const INT8 *>(a);
  const INT8 *y = static_cast<const INT8 *>(b);
  for (UINTN i = 0; i < length; ++i)
    if (x[i] != y[i]) return x[i] - y[i];
  return 0;
}

inline VOID CopyBytes(VOID *dst, const VOID *src, UINTN length) {
  UINT8 *d = static_cast<UINT8 *>(dst);
  const UINT8 *s = static_cast<const UINT8 *>(src);
  for (UINTN i = 0; i < length; ++i) d[i] = s[i];
}

inline VOID ZeroBytes(VOID *dst, UINTN length) {
  UINT8 *d = static_cast<UINT8 *>(dst);
  for (UINTN i = 0; i < length; ++i) d[i] = 0;
}

}  // namespace setup_support
