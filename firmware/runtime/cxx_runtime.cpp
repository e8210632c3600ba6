// The C++ runtime pieces of the firmware image: the allocation functions over
// the driver's pool, the pure-virtual trap, the destructor registration of
// global objects and the marker the linker wants when floating point is used.
#include <new>

#include "firmware/runtime/runtime.h"
#include "support/debug_trace.h"
#include "support/tables.h"

namespace {

// Pool blocks are 8-byte aligned. A wider alignment is served from a larger
// block: the object starts at the first aligned address past one pointer, and
// the pointer just before the object holds the block.
constexpr size_t kPoolAlignment = 8;

void *PoolAllocate(size_t size) {
  if (gSupportBS == nullptr) return nullptr;
  VOID *block = nullptr;
  if (EFI_ERROR(gSupportBS->AllocatePool(EfiBootServicesData, size == 0 ? 1 : size, &block))) return nullptr;
  return block;
}

void PoolFree(void *block) {
  if (block != nullptr && gSupportBS != nullptr) TraceFailure("FreePool", gSupportBS->FreePool(block));
}

void *AlignedAllocate(size_t size, std::align_val_t alignment) {
  const size_t align = static_cast<size_t>(alignment);
  if (align <= kPoolAlignment) return PoolAllocate(size);
  if ((align & (align - 1)) != 0 || size > ~static_cast<size_t>(0) - align - sizeof(void *)) return nullptr;
  unsigned char *block = static_cast<unsigned char *>(PoolAllocate(size + align + sizeof(void *)));
  if (block == nullptr) return nullptr;
  uintptr_t object = (reinterpret_cast<uintptr_t>(block) + sizeof(void *) + align - 1) & ~(static_cast<uintptr_t>(align) - 1);
  reinterpret_cast<void **>(object)[-1] = block;
  return reinterpret_cast<void *>(object);
}

void AlignedFree(void *object, std::align_val_t alignment) {
  if (object == nullptr) return;
  if (static_cast<size_t>(alignment) <= kPoolAlignment) return PoolFree(object);
  PoolFree(static_cast<void **>(object)[-1]);
}

// The plain forms may not return null (the compiler constructs into the
// result unchecked), and there is no exception to throw: an exhausted pool
// stops the machine with a message instead of corrupting memory.
void *AllocateOrStop(void *object) {
  if (object == nullptr) FirmwareFatal(u"out of pool memory in operator new");
  return object;
}

}  // namespace

void *operator new(size_t size) { return AllocateOrStop(PoolAllocate(size)); }
void *operator new[](size_t size) { return AllocateOrStop(PoolAllocate(size)); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return PoolAllocate(size); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return PoolAllocate(size); }
void *operator new(size_t size, std::align_val_t a) { return AllocateOrStop(AlignedAllocate(size, a)); }
void *operator new[](size_t size, std::align_val_t a) { return AllocateOrStop(AlignedAllocate(size, a)); }
void *operator new(size_t size, std::align_val_t a, const std::nothrow_t &) noexcept { return AlignedAllocate(size, a); }
void *operator new[](size_t size, std::align_val_t a, const std::nothrow_t &) noexcept { return AlignedAllocate(size, a); }

void operator delete(void *p) noexcept { PoolFree(p); }
void operator delete[](void *p) noexcept { PoolFree(p); }
void operator delete(void *p, size_t) noexcept { PoolFree(p); }
void operator delete[](void *p, size_t) noexcept { PoolFree(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { PoolFree(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { PoolFree(p); }
void operator delete(void *p, std::align_val_t a) noexcept { AlignedFree(p, a); }
void operator delete[](void *p, std::align_val_t a) noexcept { AlignedFree(p, a); }
void operator delete(void *p, size_t, std::align_val_t a) noexcept { AlignedFree(p, a); }
void operator delete[](void *p, size_t, std::align_val_t a) noexcept { AlignedFree(p, a); }
void operator delete(void *p, std::align_val_t a, const std::nothrow_t &) noexcept { AlignedFree(p, a); }
void operator delete[](void *p, std::align_val_t a, const std::nothrow_t &) noexcept { AlignedFree(p, a); }

extern "C" {

// A call through a pure virtual slot: a broken object, never a normal path.
int _purecall() { FirmwareFatal(u"pure virtual function called"); }

// Destructors of global objects would run at process exit, which a
// boot-service driver never reaches: it stays until the firmware ends boot
// services. Registration succeeds and nothing is kept.
int atexit(void (*)()) { return 0; }

// Its presence tells the linker that the image uses floating point.
int _fltused = 0;

}  // extern "C"
