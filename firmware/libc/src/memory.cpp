// malloc and its family over the driver's pool. Pool blocks are 8-byte
// aligned; C code expects 16 (the alignment of long double and of the SSE
// types), so each block carries a 16-byte header: the usable size and the
// pool block it sits in.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "support/debug_trace.h"
#include "support/tables.h"

namespace {

constexpr size_t kAlign = 16;
constexpr size_t kHeader = 16;

struct Header {
  size_t size;
  void *block;
};

Header *HeaderOf(void *object) { return reinterpret_cast<Header *>(static_cast<unsigned char *>(object) - kHeader); }

}  // namespace

extern "C" {

void *malloc(size_t size) {
  if (gSupportBS == nullptr) return nullptr;
  // Room for the header and for moving an 8-aligned block up to 16.
  if (size > SIZE_MAX - kHeader - kAlign) return nullptr;
  VOID *block = nullptr;
  if (EFI_ERROR(gSupportBS->AllocatePool(EfiBootServicesData, size + kHeader + kAlign, &block))) return nullptr;
  uintptr_t object = (reinterpret_cast<uintptr_t>(block) + kHeader + kAlign - 1) & ~static_cast<uintptr_t>(kAlign - 1);
  Header *header = HeaderOf(reinterpret_cast<void *>(object));
  header->size = size;
  header->block = block;
  return reinterpret_cast<void *>(object);
}

void free(void *object) {
  if (object == nullptr || gSupportBS == nullptr) return;
  TraceFailure("FreePool", gSupportBS->FreePool(HeaderOf(object)->block));
}

void *calloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  void *object = malloc(count * size);
  if (object != nullptr) memset(object, 0, count * size);
  return object;
}

void *realloc(void *object, size_t size) {
  if (object == nullptr) return malloc(size);
  if (size == 0) {
    free(object);
    return nullptr;
  }
  const size_t old = HeaderOf(object)->size;
  if (size <= old) {
    HeaderOf(object)->size = size;
    return object;
  }
  void *grown = malloc(size);
  // The old block stays valid when the pool is exhausted.
  if (grown == nullptr) return nullptr;
  memcpy(grown, object, old);
  free(object);
  return grown;
}

}  // extern "C"
