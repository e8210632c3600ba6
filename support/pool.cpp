#include "support/pool.h"

#include "support/debug_trace.h"
#include "support/tables.h"

VOID *AllocPool(UINTN Size) {
  VOID *buffer = nullptr;
  EFI_STATUS status = gSupportBS->AllocatePool(EfiBootServicesData, Size, &buffer);
  return EFI_ERROR(status) ? nullptr : buffer;
}

VOID *AllocZeroPool(UINTN Size) {
  VOID *buffer = AllocPool(Size);
  if (buffer != nullptr) gSupportBS->SetMem(buffer, Size, 0);
  return buffer;
}

VOID FreeAndClear(VOID **Pointer) {
  if (Pointer == nullptr || *Pointer == nullptr) return;
  EFI_BOOT_SERVICES *bs = gFreeAndClearBS != nullptr ? gFreeAndClearBS : gSupportBS;
  TraceFailure("FreePool", bs->FreePool(*Pointer));
  *Pointer = nullptr;
}

namespace {

INTN ByteDifference(UINT8 a, UINT8 b) { return static_cast<INTN>(static_cast<INT8>(a)) - static_cast<INT8>(b); }

UINT64 Load64(const UINT8 *p) {
  UINT64 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

INTN MemCompare(const VOID *A, const VOID *B, UINTN Length) {
  const UINT8 *a = static_cast<const UINT8 *>(A);
  const UINT8 *b = static_cast<const UINT8 *>(B);
  UINTN i = 0;
  const UINTN misalign = reinterpret_cast<UINTN>(a) & 7;
  if (Length >= 8 && misalign == (reinterpret_cast<UINTN>(b) & 7)) {
    // Bytes up to the next 8-byte boundary, then whole words while 8 or more
    // remain; a word that differs is finished byte by byte below.
    for (UINTN head = misalign == 0 ? 0 : 8 - misalign; i < head; ++i)
      if (a[i] != b[i]) return ByteDifference(a[i], b[i]);
    while (Length - i >= 8 && Load64(a + i) == Load64(b + i)) i += 8;
  }
  for (; i < Length; ++i)
    if (a[i] != b[i]) return ByteDifference(a[i], b[i]);
  return 0;
}
