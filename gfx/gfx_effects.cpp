/*
 * Builds the shader, colour filter and mask filter that a paint can carry. Each Create returns
 * null when it cannot make its object, and the other methods here only read the fields it set.
 * MakeImage turns a gradient into a pixman image, the colour matrix recolours one value at a time,
 * and the blur rewrites a coverage mask in place.
 */
#include "gfx/gfx_effects.h"

#include <pixman.h>

namespace {

pixman_color_t ToPixmanColor(GfxColor C) {
  // Multiplying by 257 repeats the byte in both halves of the 16-bit channel: 255 becomes 65535
  // and 0x80 becomes 0x8080.
  auto wide = [](UINT32 v) { return (uint16_t)(v * 257); };
  return {wide(GfxRedOf(C)), wide(GfxGreenOf(C)), wide(GfxBlueOf(C)), wide(GfxAlphaOf(C))};
}

UINT32 ClampByte(float V) {
  // The negated test also sends NaN to 0.
  if (!(V > 0)) return 0;
  if (V >= 255) return 255;
  return (UINT32)(V + 0.5f);
}

}  // namespace

GfxRadialGradient *GfxRadialGradient::Create(GfxPoint Center, float Radius, GfxColor Inner, GfxColor Outer) {
  if (!(Radius > 0)) return nullptr;
  GfxRadialGradient *g = new GfxRadialGradient();
  if (g == nullptr) return nullptr;
  g->Center_ = Center;
  g->Radius_ = Radius;
  g->Inner_ = Inner;
  g->Outer_ = Outer;
  return g;
}

pixman_image *GfxRadialGradient::MakeImage(const GfxMatrix &ToDevice) const {
  pixman_point_fixed_t c = {pixman_double_to_fixed(Center_.X), pixman_double_to_fixed(Center_.Y)};
  pixman_gradient_stop_t stops[2] = {{0, ToPixmanColor(Inner_)}, {pixman_int_to_fixed(1), ToPixmanColor(Outer_)}};
  pixman_image_t *image = pixman_image_create_radial_gradient(&c, &c, 0, pixman_double_to_fixed(Radius_), stops, 2);
  if (image == nullptr) return nullptr;
  GfxMatrix inverse;
  // pixman maps destination pixels back to the source, so it needs the inverse; a matrix without
  // one gives null.
  if (!ToDevice.Invert(&inverse)) {
    pixman_image_unref(image);
    return nullptr;
  }
  pixman_f_transform_t ft;
  ft.m[0][0] = inverse.A; ft.m[0][1] = inverse.C; ft.m[0][2] = inverse.Tx;
  ft.m[1][0] = inverse.B; ft.m[1][1] = inverse.D; ft.m[1][2] = inverse.Ty;
  ft.m[2][0] = 0; ft.m[2][1] = 0; ft.m[2][2] = 1;
  pixman_transform_t t;
  // Fails when an entry does not fit 16.16 fixed point.
  if (!pixman_transform_from_pixman_f_transform(&t, &ft) || !pixman_image_set_transform(image, &t)) {
    pixman_image_unref(image);
    return nullptr;
  }
  // Without padding, pixels beyond the radius would be transparent.
  pixman_image_set_repeat(image, PIXMAN_REPEAT_PAD);
  return image;
}

GfxColorMatrixFilter *GfxColorMatrixFilter::Create(const float Matrix[20]) {
  GfxColorMatrixFilter *f = new GfxColorMatrixFilter();
  if (f == nullptr) return nullptr;
  for (int i = 0; i < 20; ++i) f->M_[i] = Matrix[i];
  return f;
}

GfxColor GfxColorMatrixFilter::FilterColor(GfxColor C) const {
  float in[4] = {(float)GfxRedOf(C), (float)GfxGreenOf(C), (float)GfxBlueOf(C), (float)GfxAlphaOf(C)};
  UINT32 out[4];
  for (int row = 0; row < 4; ++row) {
    const float *m = &M_[row * 5];
    // Every row reads the untouched inputs. A red row of -1, 0, 0, 0, 255 turns red 200 into 55.
    out[row] = ClampByte(m[0] * in[0] + m[1] * in[1] + m[2] * in[2] + m[3] * in[3] + m[4]);
  }
  return GfxArgb(out[3], out[0], out[1], out[2]);
}

UINT32 GfxColorMatrixFilter::FilterPixel(UINT32 Pixel) const {
  return GfxPremultiply(FilterColor(GfxUnpremultiply(Pixel)));
}

GfxBlurMaskFilter *GfxBlurMaskFilter::Create(float Radius, INT32 Style) {
  INT32 radius = (INT32)(Radius + 0.5f);
  // The rounded radius counts too: 0.4 becomes 0 and gives null, 2.5 becomes 3.
  if (!(Radius > 0) || radius <= 0) return nullptr;
  if (radius > 1000) radius = 1000;
  GfxBlurMaskFilter *f = new GfxBlurMaskFilter();
  if (f == nullptr) return nullptr;
  f->Radius_ = radius;
  f->Style_ = Style == GfxBlurOuter ? GfxBlurOuter : GfxBlurNormal;
  return f;
}

BOOLEAN GfxBlurMaskFilter::Apply(UINT8 *Mask, INT32 Width, INT32 Height, INT32 RowBytes) const {
  if (Width <= 0 || Height <= 0) return TRUE;
  INT32 longest = Width > Height ? Width : Height;
  UINT8 *original = nullptr;
  if (Style_ == GfxBlurOuter) {
    original = static_cast<UINT8 *>(GfxAlloc((UINTN)RowBytes * (UINTN)Height));
    if (original == nullptr) return FALSE;
    __builtin_memcpy(original, Mask, (UINTN)RowBytes * (UINTN)Height);
  }
  UINT8 *line = static_cast<UINT8 *>(GfxAlloc((UINTN)longest));
  if (line == nullptr) {
    GfxFree(original);
    return FALSE;
  }
  const UINT32 box = 2 * (UINT32)Radius_ + 1;
  // One running-sum pass along a line of Count samples Stride bytes apart.
  auto pass = [&](UINT8 *Start, INT32 Count, INT32 Stride) {
    for (INT32 i = 0; i < Count; ++i) line[i] = Start[(INTN)i * Stride];
    UINT32 sum = 0;
    for (INT32 i = 0; i <= Radius_ && i < Count; ++i) sum += line[i];
    for (INT32 i = 0; i < Count; ++i) {
      Start[(INTN)i * Stride] = (UINT8)((sum + box / 2) / box);
      INT32 enter = i + Radius_ + 1, leave = i - Radius_;
      if (enter < Count) sum += line[enter];
      if (leave >= 0) sum -= line[leave];
    }
  };
  for (INT32 y = 0; y < Height; ++y) pass(Mask + (INTN)y * RowBytes, Width, 1);
  // Running down the columns of the row pass's output completes the square box.
  for (INT32 x = 0; x < Width; ++x) pass(Mask + x, Height, RowBytes);
  GfxFree(line);
  if (original != nullptr) {
    for (INTN i = 0; i < (INTN)RowBytes * Height; ++i) {
      // Scales the blur by what the shape left uncovered: original 255 gives 0, original 0 keeps
      // the blur, and original 128 turns 200 into 100.
      UINT32 keep = 255 - original[i];
      Mask[i] = (UINT8)((Mask[i] * keep + 127) / 255);
    }
    GfxFree(original);
  }
  return TRUE;
}
