/*
 * Keeps the pixels of a 32-bit surface, allocated here or lent by a caller, and the pixman image
 * made over them on first request. Allocate and Bind let go of the old pixels only once the new
 * ones are certain, so a refused call leaves the bitmap as it was.
 */
#include "gfx/gfx_bitmap.h"

#include <pixman.h>

GfxBitmap::~GfxBitmap() { Release(); }

VOID GfxBitmap::Release() {
  // The image points at the pixels, so its reference is dropped before they are freed.
  if (Image_ != nullptr) pixman_image_unref(Image_);
  Image_ = nullptr;
  if (Owned_) GfxFree(Pixels_);
  Pixels_ = nullptr;
  Owned_ = FALSE;
  Width_ = Height_ = 0;
  RowBytes_ = 0;
}

BOOLEAN GfxBitmap::Allocate(INT32 Width, INT32 Height) {
  if (!AllocateUncleared(Width, Height)) return FALSE;
  __builtin_memset(Pixels_, 0, (UINTN)RowBytes_ * (UINTN)Height_);
  return TRUE;
}

BOOLEAN GfxBitmap::AllocateUncleared(INT32 Width, INT32 Height) {
  // pixman addresses rows with 32-bit strides; the sides' limit keeps the
  // product far from overflowing.
  if (Width <= 0 || Height <= 0 || Width > 0x4000 || Height > 0x4000) return FALSE;
  UINT32 *pixels = static_cast<UINT32 *>(GfxAlloc((UINTN)Width * (UINTN)Height * 4));
  if (pixels == nullptr) return FALSE;
  Release();
  Pixels_ = pixels;
  Owned_ = TRUE;
  Width_ = Width;
  Height_ = Height;
  RowBytes_ = (UINT32)Width * 4;
  return TRUE;
}

BOOLEAN GfxBitmap::Bind(UINT32 *Pixels, INT32 Width, INT32 Height, UINT32 RowBytes) {
  if (Pixels == nullptr || Width <= 0 || Height <= 0 || Width > 0x4000 || Height > 0x4000) return FALSE;
  if (RowBytes < (UINT32)Width * 4 || RowBytes % 4 != 0) return FALSE;
  Release();
  Pixels_ = Pixels;
  Width_ = Width;
  Height_ = Height;
  RowBytes_ = RowBytes;
  return TRUE;
}

VOID GfxBitmap::Erase(GfxColor Color) {
  if (Pixels_ == nullptr) return;
  const UINT32 pixel = GfxPremultiply(Color);
  // One run can clear everything only when rows have no gap; otherwise the bytes between rows
  // belong to the caller and stay untouched.
  if (pixel == 0 && RowBytes_ == (UINT32)Width_ * 4) {
    __builtin_memset(Pixels_, 0, (UINTN)RowBytes_ * (UINTN)Height_);
    return;
  }
  // Takes the stride in 32-bit words and returns false where pixman has no fill routine, which
  // leaves the work to the loop.
  if (pixman_fill(Pixels_, (int)(RowBytes_ / 4), 32, 0, 0, Width_, Height_, pixel)) return;
  for (INT32 y = 0; y < Height_; ++y) {
    UINT32 *row = Row(y);
    for (INT32 x = 0; x < Width_; ++x) row[x] = pixel;
  }
}

pixman_image *GfxBitmap::Image() {
  if (Pixels_ == nullptr) return nullptr;
  if (Image_ == nullptr) Image_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, Width_, Height_, Pixels_, (int)RowBytes_);
  return Image_;
}
