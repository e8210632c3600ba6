// How a shape, bitmap or glyph is drawn: colour with alpha, anti-aliasing,
// fill or stroke (width 0 is a one-pixel hairline whatever the scale), the
// bitmap filtering, and the optional shader, colour filter, mask filter and
// typeface with text size and alignment. A paint holds one reference of each
// object it carries.
#pragma once

#include "gfx/gfx_effects.h"
#include "gfx/gfx_types.h"

class GfxTypeface;

enum GfxPaintStyle : UINT8 { GfxStyleFill, GfxStyleStroke, GfxStyleFillAndStroke };
enum GfxStrokeCap : UINT8 { GfxCapButt, GfxCapRound, GfxCapSquare };
enum GfxStrokeJoin : UINT8 { GfxJoinMiter, GfxJoinRound, GfxJoinBevel };
enum GfxTextAlign : UINT8 { GfxAlignLeft, GfxAlignCenter, GfxAlignRight };

class GfxPaint {
 public:
  GfxPaint() = default;
  GfxPaint(const GfxPaint &Other);
  GfxPaint &operator=(const GfxPaint &Other);
  ~GfxPaint();

  GfxColor Color = 0xFF000000;
  BOOLEAN AntiAlias = FALSE;
  // Bilinear filtering of bitmaps (else the nearest pixel).
  BOOLEAN FilterBitmap = FALSE;
  GfxPaintStyle Style = GfxStyleFill;
  float StrokeWidth = 0;
  GfxStrokeCap Cap = GfxCapButt;
  GfxStrokeJoin Join = GfxJoinMiter;
  float MiterLimit = 4.0f;
  float TextSize = 12.0f;
  GfxTextAlign TextAlign = GfxAlignLeft;

  VOID SetAlpha(UINT32 Alpha) { Color = (Color & 0x00FFFFFF) | ((Alpha & 0xFF) << 24); }
  UINT32 Alpha() const { return Color >> 24; }

  // Each setter takes a reference of the new object (null removes it).
  VOID SetShader(GfxRadialGradient *Shader);
  VOID SetColorFilter(GfxColorMatrixFilter *Filter);
  VOID SetMaskFilter(GfxBlurMaskFilter *Filter);
  VOID SetTypeface(GfxTypeface *Typeface);
  GfxRadialGradient *Shader() const { return Shader_; }
  GfxColorMatrixFilter *ColorFilter() const { return ColorFilter_; }
  GfxBlurMaskFilter *MaskFilter() const { return MaskFilter_; }
  GfxTypeface *Typeface() const { return Typeface_; }

 private:
  VOID CopyRefs(const GfxPaint &Other);
  VOID DropRefs();

  GfxRadialGradient *Shader_ = nullptr;
  GfxColorMatrixFilter *ColorFilter_ = nullptr;
  GfxBlurMaskFilter *MaskFilter_ = nullptr;
  GfxTypeface *Typeface_ = nullptr;
};
