/*
 * Keeps the reference counts of a paint's shared shader, filters and typeface balanced, with copy
 * construction routed through assignment, which drops the old references before it takes those of
 * the source.
 */
#include "gfx/gfx_paint.h"

#include "gfx/gfx_typeface.h"

GfxPaint::GfxPaint(const GfxPaint &Other) { *this = Other; }

GfxPaint &GfxPaint::operator=(const GfxPaint &Other) {
  // Self-assignment must stop here, since DropRefs would release the very references that CopyRefs
  // is about to take.
  if (this == &Other) return *this;
  DropRefs();
  Color = Other.Color;
  AntiAlias = Other.AntiAlias;
  FilterBitmap = Other.FilterBitmap;
  Style = Other.Style;
  StrokeWidth = Other.StrokeWidth;
  Cap = Other.Cap;
  Join = Other.Join;
  MiterLimit = Other.MiterLimit;
  TextSize = Other.TextSize;
  TextAlign = Other.TextAlign;
  CopyRefs(Other);
  return *this;
}

GfxPaint::~GfxPaint() { DropRefs(); }

VOID GfxPaint::CopyRefs(const GfxPaint &Other) {
  Shader_ = GfxRef(Other.Shader_);
  ColorFilter_ = GfxRef(Other.ColorFilter_);
  MaskFilter_ = GfxRef(Other.MaskFilter_);
  Typeface_ = GfxRef(Other.Typeface_);
}

VOID GfxPaint::DropRefs() {
  GfxUnref(&Shader_);
  GfxUnref(&ColorFilter_);
  GfxUnref(&MaskFilter_);
  GfxUnref(&Typeface_);
}

VOID GfxPaint::SetShader(GfxRadialGradient *Shader) {
  // The new object is referenced before the old one is released, so setting the same shader again
  // cannot drop its last reference in between; the other setters keep this order.
  GfxRef(Shader);
  GfxUnref(&Shader_);
  Shader_ = Shader;
}

VOID GfxPaint::SetColorFilter(GfxColorMatrixFilter *Filter) {
  GfxRef(Filter);
  GfxUnref(&ColorFilter_);
  ColorFilter_ = Filter;
}

VOID GfxPaint::SetMaskFilter(GfxBlurMaskFilter *Filter) {
  GfxRef(Filter);
  GfxUnref(&MaskFilter_);
  MaskFilter_ = Filter;
}

VOID GfxPaint::SetTypeface(GfxTypeface *Typeface) {
  GfxRef(Typeface);
  GfxUnref(&Typeface_);
  Typeface_ = Typeface;
}
