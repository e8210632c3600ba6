#include "gfx/port/heap.h"

#include "support/debug_trace.h"
#include "support/tables.h"

VOID *HeapAlloc(UINTN Size) {
  if (Size == 0 || gSupportBS == nullptr) return nullptr;
  VOID *block = nullptr;
  EFI_STATUS status = gSupportBS->AllocatePool(EfiLoaderData, Size, &block);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "HeapAlloc: %ld bytes: %r\n", (INT64)Size, status);
    return nullptr;
  }
  return block;
}

VOID *HeapAllocZero(UINTN Size) {
  UINT8 *block = static_cast<UINT8 *>(HeapAlloc(Size));
  if (block != nullptr) __builtin_memset(block, 0, Size);
  return block;
}

VOID *HeapAllocArray(UINTN Count, UINTN Size) {
  UINTN total = 0;
  if (__builtin_mul_overflow(Count, Size, &total)) return nullptr;
  return HeapAllocZero(total);
}

VOID HeapFree(VOID *Buffer) {
  if (Buffer == nullptr || gSupportBS == nullptr) return;
  EFI_STATUS status = gSupportBS->FreePool(Buffer);
  if (EFI_ERROR(status)) DebugPrint(0, "HeapFree: %r\n", status);
}
