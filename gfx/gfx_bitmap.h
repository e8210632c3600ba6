// A bitmap of 32-bit pixels (blue, green, red, alpha in memory, premultiplied),
// rows top to bottom, over pixels it owns or pixels of its caller.
#pragma once

#include "gfx/gfx_heap.h"
#include "gfx/gfx_types.h"

class GfxBitmap : public GfxRefCounted {
 public:
  GfxBitmap() = default;

  // Allocates Width x Height pixels cleared to transparent; FALSE when the
  // size is not positive, too large, or the pool is exhausted.
  BOOLEAN Allocate(INT32 Width, INT32 Height);
  // The same with pixels left as the pool gives them, for a caller that
  // writes every one.
  BOOLEAN AllocateUncleared(INT32 Width, INT32 Height);
  // Uses the caller's pixels (RowBytes apart, at least Width x 4); the caller
  // keeps them alive as long as the bitmap.
  BOOLEAN Bind(UINT32 *Pixels, INT32 Width, INT32 Height, UINT32 RowBytes);
  VOID Release();

  INT32 Width() const { return Width_; }
  INT32 Height() const { return Height_; }
  UINT32 RowBytes() const { return RowBytes_; }
  UINT32 *Pixels() const { return Pixels_; }
  UINT32 *Row(INT32 Y) const { return (UINT32 *)((UINT8 *)Pixels_ + (UINTN)Y * RowBytes_); }
  UINT32 PixelAt(INT32 X, INT32 Y) const { return Row(Y)[X]; }
  BOOLEAN IsEmpty() const { return Pixels_ == nullptr; }

  // Opaque bitmaps are copied, not blended, when drawn untransformed.
  VOID SetOpaque(BOOLEAN Opaque) { Opaque_ = Opaque; }
  BOOLEAN IsOpaque() const { return Opaque_; }

  // Fills every pixel with a colour (premultiplied as kept).
  VOID Erase(GfxColor Color);

  // The pixman image over the pixels (owned by the bitmap; null when empty).
  union pixman_image *Image();

 protected:
  ~GfxBitmap() override;

 private:
  UINT32 *Pixels_ = nullptr;
  INT32 Width_ = 0;
  INT32 Height_ = 0;
  UINT32 RowBytes_ = 0;
  BOOLEAN Owned_ = FALSE;
  BOOLEAN Opaque_ = FALSE;
  union pixman_image *Image_ = nullptr;
};
