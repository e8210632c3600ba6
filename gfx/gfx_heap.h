// Reference-counted objects of the graphics kit, on the front end's heap.
#pragma once

#include "gfx/port/heap.h"

// The kit's names for the heap.
inline VOID *GfxAlloc(UINTN Size) { return HeapAlloc(Size); }
inline VOID *GfxAllocZero(UINTN Size) { return HeapAllocZero(Size); }
inline VOID *GfxAllocArray(UINTN Count, UINTN Size) { return HeapAllocArray(Count, Size); }
inline VOID GfxFree(VOID *Buffer) { HeapFree(Buffer); }
using GfxHeapObject = HeapObject;

// An intrusive reference count: a new object holds one reference; the last
// Unref deletes it.
class GfxRefCounted : public GfxHeapObject {
 public:
  GfxRefCounted() = default;
  GfxRefCounted(const GfxRefCounted &) = delete;
  GfxRefCounted &operator=(const GfxRefCounted &) = delete;
  VOID Ref() { ++RefCount_; }
  VOID Unref() {
    if (--RefCount_ == 0) delete this;
  }
  UINT32 RefCount() const { return RefCount_; }

 protected:
  virtual ~GfxRefCounted() = default;

 private:
  UINT32 RefCount_ = 1;
};

// Takes a reference of P (null allowed) and returns it.
template <typename T>
inline T *GfxRef(T *P) {
  if (P != nullptr) P->Ref();
  return P;
}
// Drops the reference *P holds (null allowed) and clears it.
template <typename T>
inline VOID GfxUnref(T **P) {
  if (*P != nullptr) (*P)->Unref();
  *P = nullptr;
}
