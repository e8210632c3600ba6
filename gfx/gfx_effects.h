// What a paint can carry besides its colour: a shader (the two-colour radial
// gradient), a colour filter (the 4 x 5 colour matrix) and a mask filter (the
// blur). All are reference counted; a paint holds one reference of each.
#pragma once

#include "gfx/gfx_heap.h"
#include "gfx/gfx_types.h"

union pixman_image;

// A radial gradient from an inner colour at the centre to an outer colour at
// the radius, clamped beyond it. Colours are interpolated unpremultiplied.
class GfxRadialGradient : public GfxRefCounted {
 public:
  // Null when the radius is not positive or the pool is exhausted.
  static GfxRadialGradient *Create(GfxPoint Center, float Radius, GfxColor Inner, GfxColor Outer);

  GfxPoint Center() const { return Center_; }
  float Radius() const { return Radius_; }
  GfxColor Inner() const { return Inner_; }
  GfxColor Outer() const { return Outer_; }

  // A new pixman image of the gradient in the coordinates of the inverse of
  // ToDevice; the caller unrefs it.
  pixman_image *MakeImage(const GfxMatrix &ToDevice) const;

 private:
  GfxPoint Center_ = {0, 0};
  float Radius_ = 0;
  GfxColor Inner_ = 0, Outer_ = 0;
};

// A 4 x 5 colour matrix, rows red, green, blue, alpha; columns the red,
// green, blue and alpha inputs and a constant. Colour values are 0 to 255 and
// unpremultiplied; the constant column is in the same units. Results are
// rounded and clamped.
class GfxColorMatrixFilter : public GfxRefCounted {
 public:
  static GfxColorMatrixFilter *Create(const float Matrix[20]);

  GfxColor FilterColor(GfxColor C) const;
  // A premultiplied pixel in, a premultiplied pixel out.
  UINT32 FilterPixel(UINT32 Pixel) const;
  const float *Matrix() const { return M_; }

 private:
  float M_[20] = {};
};

enum GfxBlurStyle : INT32 {
  GfxBlurNormal = 0,  // the shape's coverage blurred
  GfxBlurOuter = 2,   // only the blur outside the shape
};

// Blurs the coverage of what a paint draws with a separable box of
// 2 x radius + 1 pixels: the blur reaches exactly radius pixels beyond the
// shape.
class GfxBlurMaskFilter : public GfxRefCounted {
 public:
  // Null for a radius of 0 or less (no blur), or when the pool is exhausted.
  // Styles other than outer blur normally.
  static GfxBlurMaskFilter *Create(float Radius, INT32 Style);

  INT32 Radius() const { return Radius_; }
  INT32 Style() const { return Style_; }

  // Blurs an 8-bit coverage mask of Width x Height (RowBytes apart) whose
  // shape lies at least Radius pixels inside its edges. FALSE when the
  // temporary buffers cannot be had (the mask is then unchanged).
  BOOLEAN Apply(UINT8 *Mask, INT32 Width, INT32 Height, INT32 RowBytes) const;

 private:
  INT32 Radius_ = 0;
  INT32 Style_ = GfxBlurNormal;
};
