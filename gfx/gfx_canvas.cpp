/*
 * Draws shapes, pictures and glyphs onto a bitmap through a stack of states, each with a matrix, a
 * rectangular clip region and an optional mask for clips with finer edges. A shape becomes a path,
 * FillCoverage rasterises it into an 8-bit mask, and CompositeMask lays the paint's colour or
 * gradient through that mask with pixman; whole-pixel rectangles and pictures can skip the
 * rasteriser. Save and BeginGroup push a state, and Restore pops it, merging a group's own bitmap
 * into the target below. Glyph masks stay in a cache shared by all canvases until
 * GfxPurgeCoverageCache empties it.
 */
#include "gfx/gfx_canvas.h"

#include <ft2build.h>
#include <freetype/freetype.h>
#include <freetype/ftoutln.h>
#include <pixman.h>

#include "gfx/gfx_raster.h"
#include "gfx/gfx_text.h"

// A clip mask over the whole target, shared between states until changed.
struct GfxClipMask : public GfxRefCounted {
  // One byte of coverage per target pixel, in rows Stride bytes apart, owned by this object.
  UINT8 *Data = nullptr;
  INT32 Width = 0, Height = 0, Stride = 0;
  ~GfxClipMask() override { GfxFree(Data); }
};

// Lives in a raw array that runs no destructors, so whoever drops a state must end its region and
// release its references by hand.
struct GfxCanvasState {
  GfxMatrix Matrix;
  // Cut only by rectangles, so it stays one rectangle or empty, and its extents describe it fully.
  pixman_region32_t Clip;
  // A counted reference, null while the region alone describes the clip.
  GfxClipMask *ClipMask;
  GfxBitmap *Group;    // set on the state a BeginGroup pushed
  GfxBitmap *Outer;    // the target below the group
  UINT32 GroupAlpha;
};

namespace {

// pixman takes 16 bits a channel, and multiplying by 257 repeats the byte in both halves: 0xFF
// becomes 0xFFFF and 0x80 becomes 0x8080, so full stays exactly full.
pixman_color_t PremultipliedColor(GfxColor C) {
  UINT32 p = GfxPremultiply(C);
  auto wide = [](UINT32 v) { return (uint16_t)(v * 257); };
  return {wide((p >> 16) & 0xFF), wide((p >> 8) & 0xFF), wide(p & 0xFF), wide(p >> 24)};
}

// The tolerance absorbs rounding left by matrix arithmetic: 12.00005 counts as whole, 12.01 does
// not.
BOOLEAN IsWhole(double V) { return __builtin_fabs(V - __builtin_round(V)) < 1e-4; }

GfxIRect RegionBounds(const pixman_region32_t *R) {
  const pixman_box32_t *b = pixman_region32_extents(const_cast<pixman_region32_t *>(R));
  return {b->x1, b->y1, b->x2, b->y2};
}

// The paint's colour with its colour filter applied.
GfxColor FilteredColor(const GfxPaint &Paint) {
  return Paint.ColorFilter() != nullptr ? Paint.ColorFilter()->FilterColor(Paint.Color) : Paint.Color;
}

// The part of a coverage mask that lies on a Width x Height target, where it
// is multiplied by the clip mask (when there is one): pixman's IN of the a8
// clip over the a8 mask, so nothing outside either is read. A mask grown by
// a blur reaches past the target's edges; what lies there is never drawn.
// Empty when nothing is left to draw.
GfxIRect ClipMaskToTarget(GfxMask *Mask, const GfxClipMask *Clip, INT32 Width, INT32 Height) {
  // The clip mask starts at the target's corner while the coverage mask starts at its own X and Y,
  // hence the two offsets below. With Mask->X at -3, part.Left is 0 and the mask is read from
  // column 3. The product is written into Mask itself.
  GfxIRect part = Mask->Bounds().Intersect({0, 0, Width, Height});
  if (part.IsEmpty() || Clip == nullptr) return part;
  pixman_image_t *clip = pixman_image_create_bits(PIXMAN_a8, Clip->Width, Clip->Height, (uint32_t *)Clip->Data, Clip->Stride);
  pixman_image_t *mask = pixman_image_create_bits(PIXMAN_a8, Mask->Width, Mask->Height, (uint32_t *)Mask->Data, Mask->Stride);
  if (clip != nullptr && mask != nullptr)
    pixman_image_composite32(PIXMAN_OP_IN, clip, nullptr, mask, part.Left, part.Top, 0, 0, part.Left - Mask->X, part.Top - Mask->Y,
                             part.Right - part.Left, part.Bottom - part.Top);
  else
    part = {0, 0, 0, 0};  // without the clip applied nothing is drawn
  if (mask != nullptr) pixman_image_unref(mask);
  if (clip != nullptr) pixman_image_unref(clip);
  return part;
}

}  // namespace

GfxCanvas::GfxCanvas() = default;

// Open groups are merged first, while the target is still referenced. Restore never pops the
// lowest state, so its region and clip mask are released here.
GfxCanvas::~GfxCanvas() {
  RestoreToCount(1);
  if (Depth_ > 0) {
    pixman_region32_fini(&States_[0].Clip);
    GfxUnref(&States_[0].ClipMask);
  }
  GfxFree(States_);
  GfxUnref(&Base_);
}

GfxCanvasState *GfxCanvas::Top() const { return Depth_ > 0 ? &States_[Depth_ - 1] : nullptr; }

// Groups still open are merged into the old target before it is replaced. The lowest state is then
// reset to the identity matrix, no clip mask and a clip of the whole new target, or an empty clip
// when Target is null.
BOOLEAN GfxCanvas::Bind(GfxBitmap *Target) {
  RestoreToCount(1);
  if (Depth_ == 0) {
    States_ = static_cast<GfxCanvasState *>(GfxAllocArray(8, sizeof(GfxCanvasState)));
    if (States_ == nullptr) return FALSE;
    Capacity_ = 8;
    Depth_ = 1;
    pixman_region32_init(&States_[0].Clip);
  }
  GfxCanvasState &s = States_[0];
  s.Matrix = GfxMatrix();
  GfxUnref(&s.ClipMask);
  // The new target is referenced before the old one is released, so binding the same bitmap again
  // cannot destroy it in between.
  GfxRef(Target);
  GfxUnref(&Base_);
  Base_ = Target;
  Target_ = Target;
  INT32 w = Target != nullptr ? Target->Width() : 0, h = Target != nullptr ? Target->Height() : 0;
  pixman_region32_fini(&s.Clip);
  pixman_region32_init_rect(&s.Clip, 0, 0, (unsigned)w, (unsigned)h);
  return TRUE;
}

// Adds a copy of the top state, doubling the array when it is full. This may move the states, so a
// reference to one taken earlier must not be used afterwards. On failure the stack keeps its
// depth.
BOOLEAN GfxCanvas::Push() {
  if (Depth_ == 0) {
    // A canvas without a target still keeps its states (the recording canvas).
    if (!Bind(nullptr)) return FALSE;
  }
  if (Depth_ == Capacity_) {
    GfxCanvasState *grown = static_cast<GfxCanvasState *>(GfxAllocArray((UINTN)Capacity_ * 2, sizeof(GfxCanvasState)));
    if (grown == nullptr) return FALSE;
    // The counted pointers move with the bytes: the old array is freed without releasing them, so
    // their counts stay right. Only the regions need more than a byte copy.
    __builtin_memcpy((VOID *)grown, (const VOID *)States_, sizeof(GfxCanvasState) * (UINTN)Depth_);
    // pixman regions may point into themselves when empty-initialised: copy them properly.
    for (INT32 i = 0; i < Depth_; ++i) {
      pixman_region32_init(&grown[i].Clip);
      pixman_region32_copy(&grown[i].Clip, &States_[i].Clip);
      pixman_region32_fini(&States_[i].Clip);
    }
    GfxFree(States_);
    States_ = grown;
    Capacity_ *= 2;
  }
  GfxCanvasState &prev = States_[Depth_ - 1];
  GfxCanvasState &next = States_[Depth_];
  next.Matrix = prev.Matrix;
  pixman_region32_init(&next.Clip);
  pixman_region32_copy(&next.Clip, &prev.Clip);
  // Shared rather than copied. IntersectClipPath puts a new mask in place instead of altering this
  // one, so the state below keeps its clip.
  next.ClipMask = GfxRef(prev.ClipMask);
  next.Group = nullptr;
  next.Outer = nullptr;
  next.GroupAlpha = 255;
  ++Depth_;
  return TRUE;
}

// Returns the depth before the push, which is what RestoreToCount takes to undo it: at depth 3 it
// returns 3 and the stack grows to 4. An unused canvas reports 1, since Push binds the lowest
// state first.
INT32 GfxCanvas::Save() {
  INT32 depth = Depth_ == 0 ? 1 : Depth_;
  Push();
  return depth;
}

// Redirects drawing into a transparent bitmap as large as the target, so coordinates, matrix and
// clip carry over unchanged. If the bitmap cannot be had, the pushed state stays without a group:
// drawing goes straight to the target and the matching Restore still balances.
INT32 GfxCanvas::BeginGroup(UINT32 Alpha) {
  INT32 depth = Depth_ == 0 ? 1 : Depth_;
  if (!Push()) return depth;
  if (Target_ == nullptr) return depth;
  GfxBitmap *group = new GfxBitmap();
  if (group == nullptr) return depth;
  if (!group->Allocate(Target_->Width(), Target_->Height())) {
    group->Unref();
    return depth;
  }
  // Fetched after Push, which may have moved the array.
  GfxCanvasState &s = *Top();
  s.Group = group;
  s.Outer = Target_;
  s.GroupAlpha = Alpha > 255 ? 255 : Alpha;
  Target_ = group;
  return depth;
}

// Pops the top state, first merging its group if it has one. The lowest state stays, so surplus
// calls do nothing.
VOID GfxCanvas::Restore() {
  if (Depth_ <= 1) return;
  GfxCanvasState &s = States_[Depth_ - 1];
  if (s.Group != nullptr) {
    // Drawing returns to the outer target even if the merge below cannot be done.
    Target_ = s.Outer;
    GfxCanvasState &below = States_[Depth_ - 2];
    pixman_image_t *dst = Target_->Image();
    pixman_image_t *src = s.Group->Image();
    // The group's alpha becomes a uniform mask: 128 gives 32896 of 65535, about half. The clip
    // mask is not applied again, because the group's state shared it and the drawing inside was
    // already limited by it.
    pixman_color_t alpha = {0, 0, 0, (uint16_t)(s.GroupAlpha * 257)};
    pixman_image_t *mask = pixman_image_create_solid_fill(&alpha);
    if (dst != nullptr && src != nullptr && mask != nullptr) {
      ++DrawCount_;
      pixman_image_set_clip_region32(dst, &below.Clip);
      GfxIRect b = RegionBounds(&s.Clip);
      if (!b.IsEmpty())
        pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, b.Left, b.Top, 0, 0, b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
      // The bitmap keeps this image after the call, so the clip is taken off again.
      pixman_image_set_clip_region32(dst, nullptr);
    }
    if (mask != nullptr) pixman_image_unref(mask);
    GfxUnref(&s.Group);
  }
  pixman_region32_fini(&s.Clip);
  GfxUnref(&s.ClipMask);
  --Depth_;
}

VOID GfxCanvas::RestoreToCount(INT32 Count) {
  if (Count < 1) Count = 1;
  while (Depth_ > Count) Restore();
}

// After applies its argument first and the current matrix second, so the newest call acts nearest
// to the shape. Translate(10, 0) followed by Scale(2, 2) takes x = 5 to 10, then to 20. Scale and
// Rotate follow the same order.
VOID GfxCanvas::Translate(float Dx, float Dy) {
  if (Depth_ == 0 && !Bind(nullptr)) return;
  Top()->Matrix = Top()->Matrix.After(GfxMatrix::Translation(Dx, Dy));
}

VOID GfxCanvas::Scale(float Sx, float Sy) {
  if (Depth_ == 0 && !Bind(nullptr)) return;
  Top()->Matrix = Top()->Matrix.After(GfxMatrix::Scaling(Sx, Sy));
}

VOID GfxCanvas::Rotate(float Degrees, float Px, float Py) {
  if (Depth_ == 0 && !Bind(nullptr)) return;
  Top()->Matrix = Top()->Matrix.After(GfxMatrix::Rotation(Degrees, Px, Py));
}

// Replaces whatever the outer states had built up; Restore brings their matrix back.
VOID GfxCanvas::SetMatrix(const GfxMatrix &M) {
  if (Depth_ == 0 && !Bind(nullptr)) return;
  Top()->Matrix = M;
}

// With a state present, the reference points into the state array and holds only until a push
// moves it or a pop drops it.
const GfxMatrix &GfxCanvas::Matrix() const {
  static const GfxMatrix kIdentity;
  return Depth_ > 0 ? Top()->Matrix : kIdentity;
}

GfxIRect GfxCanvas::ClipBounds() const {
  if (Depth_ == 0) return {0, 0, 0, 0};
  GfxIRect b = RegionBounds(&Top()->Clip);
  return b.IsEmpty() ? GfxIRect{0, 0, 0, 0} : b;
}

VOID GfxCanvas::IntersectClip(const GfxRect &R) {
  if (Depth_ == 0 && !Bind(nullptr)) return;
  GfxCanvasState &s = *Top();
  const GfxMatrix &m = s.Matrix;
  if (m.IsAxisAligned()) {
    GfxRect d = m.MapRect(R);
    INT32 l = (INT32)__builtin_round(d.Left), t = (INT32)__builtin_round(d.Top);
    INT32 r = (INT32)__builtin_round(d.Right), b = (INT32)__builtin_round(d.Bottom);
    pixman_region32_t rect;
    // Edges that round to the same pixel, such as 3.1 and 3.4, give an empty region, and nothing
    // can be drawn until the state is restored.
    if (r > l && b > t) pixman_region32_init_rect(&rect, l, t, (unsigned)(r - l), (unsigned)(b - t));
    else pixman_region32_init(&rect);
    pixman_region32_intersect(&s.Clip, &s.Clip, &rect);
    pixman_region32_fini(&rect);
    return;
  }
  GfxPath path;
  path.AddRect(R);
  IntersectClipPath(path, TRUE);
}

// Narrows the clip in two steps: the region is cut to the path's bounding box, then a mask records
// how far each pixel inside is covered. Without a target, or when memory runs out, the bounding
// box alone remains as the clip.
VOID GfxCanvas::IntersectClipPath(const GfxPath &Path, BOOLEAN AntiAlias) {
  if (Depth_ == 0 && !Bind(nullptr)) return;
  GfxCanvasState &s = *Top();
  GfxIRect clip = ClipBounds();
  GfxPaint paint;
  paint.AntiAlias = AntiAlias;
  GfxIRect bounds = GfxCoverageBounds(Path, s.Matrix, paint, clip, 0);
  // Outside the path's bounds nothing remains.
  pixman_region32_t rect;
  if (bounds.IsEmpty()) pixman_region32_init(&rect);
  else pixman_region32_init_rect(&rect, bounds.Left, bounds.Top, (unsigned)(bounds.Right - bounds.Left), (unsigned)(bounds.Bottom - bounds.Top));
  pixman_region32_intersect(&s.Clip, &s.Clip, &rect);
  pixman_region32_fini(&rect);
  if (bounds.IsEmpty() || Target_ == nullptr) return;
  GfxMask mask;
  if (!mask.Allocate(bounds) || !GfxRasterizePath(Path, s.Matrix, paint, &mask)) return;
  GfxClipMask *next = new GfxClipMask();
  if (next == nullptr) return;
  INT32 w = Target_->Width(), h = Target_->Height();
  next->Width = w;
  next->Height = h;
  // pixman needs rows that are a multiple of four bytes, so a width of 10 takes 12.
  next->Stride = (w + 3) & ~3;
  next->Data = static_cast<UINT8 *>(GfxAllocArray((UINTN)next->Stride, (UINTN)h));
  if (next->Data == nullptr) {
    next->Unref();
    return;
  }
  // Only the mask's own area is written. The rest of the new clip mask needs no value, since the
  // region was already cut to these bounds. Positions are not checked here: the loop relies on the
  // bounds staying within the clip, which starts as the target's rectangle and only shrinks.
  for (INT32 y = mask.Y; y < mask.Y + mask.Height; ++y) {
    for (INT32 x = mask.X; x < mask.X + mask.Width; ++x) {
      UINT32 c = mask.Data[(INTN)(y - mask.Y) * mask.Stride + (x - mask.X)];
      // Nested clips multiply, rounded to the nearest step: two coverages of 128 give (16384 +
      // 127) / 255 = 64.
      if (s.ClipMask != nullptr) c = (c * s.ClipMask->Data[(INTN)y * s.ClipMask->Stride + x] + 127) / 255;
      next->Data[(INTN)y * next->Stride + x] = (UINT8)c;
    }
  }
  GfxUnref(&s.ClipMask);
  s.ClipMask = next;
}

// Returns the target's pixman image ready for one drawing. The bitmap keeps a single image for all
// states, so the top state's clip is set on it each time; DrawCount_ rises even if the caller then
// finds nothing to draw.
pixman_image *GfxCanvas::Destination() {
  if (Target_ == nullptr || Depth_ == 0) return nullptr;
  pixman_image_t *dst = Target_->Image();
  if (dst != nullptr) {
    pixman_image_set_clip_region32(dst, &Top()->Clip);
    ++DrawCount_;
  }
  return dst;
}

// Needs a target and a state, which the callers check. It changes the bytes of Mask when there is
// a clip mask or a shader with partial alpha, so a mask meant for reuse may come here only without
// either.
VOID GfxCanvas::CompositeMask(GfxMask *Mask, const GfxPaint &Paint) {
  GfxCanvasState &s = *Top();
  const GfxIRect part = ClipMaskToTarget(Mask, s.ClipMask, Target_->Width(), Target_->Height());
  if (part.IsEmpty()) return;
  pixman_image_t *source = nullptr;
  if (Paint.Shader() != nullptr) {
    GfxRadialGradient *g = Paint.Shader();
    GfxRadialGradient *shown = g;
    // The filter is applied to the gradient's two end colours, not to each pixel. The temporary
    // gradient is released as soon as its image is made.
    if (Paint.ColorFilter() != nullptr)
      shown = GfxRadialGradient::Create(g->Center(), g->Radius(), Paint.ColorFilter()->FilterColor(g->Inner()),
                                        Paint.ColorFilter()->FilterColor(g->Outer()));
    if (shown != nullptr) source = shown->MakeImage(s.Matrix);
    if (shown != g && shown != nullptr) shown->Unref();
    // A gradient's colours do not include the paint's alpha, so the mask is scaled by it. A plain
    // colour below carries its alpha itself.
    UINT32 alpha = Paint.Alpha();
    if (alpha < 255) {
      for (INT32 y = 0; y < Mask->Height; ++y) {
        UINT8 *row = Mask->Data + (INTN)y * Mask->Stride;
        for (INT32 x = 0; x < Mask->Width; ++x) row[x] = (UINT8)((row[x] * alpha + 127) / 255);
      }
    }
  } else {
    pixman_color_t color = PremultipliedColor(FilteredColor(Paint));
    source = pixman_image_create_solid_fill(&color);
  }
  pixman_image_t *dst = Destination();
  pixman_image_t *mask = pixman_image_create_bits(PIXMAN_a8, Mask->Width, Mask->Height, (uint32_t *)Mask->Data, Mask->Stride);
  // The source is read at target coordinates, so a gradient does not shift with the mask's corner.
  // The mask is read from its own corner: a mask at X = 100 with part.Left = 104 starts at column
  // 4.
  if (source != nullptr && dst != nullptr && mask != nullptr)
    pixman_image_composite32(PIXMAN_OP_OVER, source, mask, dst, part.Left, part.Top, part.Left - Mask->X, part.Top - Mask->Y, part.Left,
                             part.Top, part.Right - part.Left, part.Bottom - part.Top);
  if (mask != nullptr) pixman_image_unref(mask);
  if (source != nullptr) pixman_image_unref(source);
}

// Rasterises the path, blurs the mask if the paint asks for it, then composites; a failed step
// ends the drawing with nothing shown.
VOID GfxCanvas::FillCoverage(const GfxPath &Path, const GfxPaint &Paint) {
  if (Target_ == nullptr || Depth_ == 0) return;
  GfxCanvasState &s = *Top();
  INT32 pad = Paint.MaskFilter() != nullptr ? Paint.MaskFilter()->Radius() : 0;
  GfxIRect clip = ClipBounds();
  if (clip.IsEmpty()) return;
  // A blur carries coverage in from outside the clip, so that margin is rasterised too. With a
  // clip from 0 to 100 and a radius of 5, the limits are -5 to 105.
  GfxIRect grown = {clip.Left - pad, clip.Top - pad, clip.Right + pad, clip.Bottom + pad};
  GfxIRect bounds = GfxCoverageBounds(Path, s.Matrix, Paint, grown, pad);
  GfxMask mask;
  if (!mask.Allocate(bounds)) return;
  if (!GfxRasterizePath(Path, s.Matrix, Paint, &mask)) return;
  if (Paint.MaskFilter() != nullptr && !Paint.MaskFilter()->Apply(mask.Data, mask.Width, mask.Height, mask.Stride)) return;
  CompositeMask(&mask, Paint);
}

// Fills a rectangle without a mask when each pixel is either fully inside or outside. FALSE means
// nothing was drawn and the caller must rasterise; TRUE means the rectangle is dealt with, even if
// none of it was visible.
BOOLEAN GfxCanvas::TryFastRect(const GfxRect &R, const GfxPaint &Paint) {
  GfxCanvasState &s = *Top();
  if (Paint.Style != GfxStyleFill || Paint.Shader() != nullptr || Paint.MaskFilter() != nullptr || s.ClipMask != nullptr ||
      !s.Matrix.IsAxisAligned())
    return FALSE;
  GfxRect d = s.Matrix.MapRect(R);
  // With antialiasing an edge at 10.25 needs partial coverage, so it is left to the rasteriser.
  // Without it the edges are simply rounded.
  if (Paint.AntiAlias && !(IsWhole(d.Left) && IsWhole(d.Top) && IsWhole(d.Right) && IsWhole(d.Bottom))) return FALSE;
  // Keeps the conversions to INT32 in range; written as a negated test, it also turns away NaN.
  if (!(d.Left > -1e6 && d.Right < 1e6 && d.Top > -1e6 && d.Bottom < 1e6)) return FALSE;
  INT32 l = (INT32)__builtin_round(d.Left), t = (INT32)__builtin_round(d.Top), r = (INT32)__builtin_round(d.Right),
        b = (INT32)__builtin_round(d.Bottom);
  GfxIRect box = GfxIRect{l, t, r, b}.Intersect(ClipBounds());
  if (box.IsEmpty()) return TRUE;
  pixman_image_t *dst = Destination();
  GfxColor color = FilteredColor(Paint);
  pixman_color_t pc = PremultipliedColor(color);
  pixman_image_t *src = pixman_image_create_solid_fill(&pc);
  // An opaque colour hides what lies beneath, so it can be copied without reading the target.
  if (dst != nullptr && src != nullptr)
    pixman_image_composite32(GfxAlphaOf(color) == 255 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, box.Left, box.Top,
                             box.Right - box.Left, box.Bottom - box.Top);
  if (src != nullptr) pixman_image_unref(src);
  return TRUE;
}

VOID GfxCanvas::Clear(GfxColor Color) {
  pixman_image_t *dst = Destination();
  if (dst == nullptr) return;
  GfxIRect b = ClipBounds();
  pixman_color_t pc = PremultipliedColor(Color);
  pixman_image_t *src = pixman_image_create_solid_fill(&pc);
  if (src == nullptr) return;
  if (Top()->ClipMask == nullptr) {
    // SRC replaces the alpha along with the colour, so clearing to a translucent colour does not
    // blend with the old pixels.
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
  } else {
    pixman_image_t *mask = pixman_image_create_bits(PIXMAN_a8, Target_->Width(), Target_->Height(), (uint32_t *)Top()->ClipMask->Data,
                                                    Top()->ClipMask->Stride);
    if (mask != nullptr) {
      pixman_image_composite32(PIXMAN_OP_SRC, src, mask, dst, 0, 0, b.Left, b.Top, b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
      pixman_image_unref(mask);
    }
  }
  pixman_image_unref(src);
}

// Covers the clip by mapping its corners back through the inverse matrix, so that FillCoverage's
// forward mapping lands on them again: at a scale of 2, a clip 800 wide becomes a polygon 400
// wide. A matrix without an inverse draws nothing.
VOID GfxCanvas::PaintAll(const GfxPaint &Paint) {
  if (Target_ == nullptr || Depth_ == 0) return;
  GfxMatrix inverse;
  if (!Top()->Matrix.Invert(&inverse)) return;
  GfxIRect b = ClipBounds();
  GfxRect device = {(float)b.Left, (float)b.Top, (float)b.Right, (float)b.Bottom};
  GfxPath path;
  GfxPoint p[4] = {inverse.Map(device.Left, device.Top), inverse.Map(device.Right, device.Top), inverse.Map(device.Right, device.Bottom),
                   inverse.Map(device.Left, device.Bottom)};
  path.AddPolygon(p, 4, TRUE);
  GfxPaint fill = Paint;
  fill.Style = GfxStyleFill;
  FillCoverage(path, fill);
}

VOID GfxCanvas::PaintRect(const GfxRect &R, const GfxPaint &Paint) {
  if (Target_ == nullptr || Depth_ == 0) return;
  if (TryFastRect(R, Paint)) return;
  GfxPath path;
  path.AddRect(R);
  FillCoverage(path, Paint);
}

VOID GfxCanvas::PaintRoundRect(const GfxRect &R, float Rx, float Ry, const GfxPaint &Paint) {
  if (Target_ == nullptr || Depth_ == 0) return;
  GfxPath path;
  path.AddRoundRect(R, Rx, Ry);
  FillCoverage(path, Paint);
}

VOID GfxCanvas::PaintOval(const GfxRect &R, const GfxPaint &Paint) {
  if (Target_ == nullptr || Depth_ == 0) return;
  GfxPath path;
  path.AddOval(R);
  FillCoverage(path, Paint);
}

VOID GfxCanvas::PaintArc(const GfxRect &Oval, float StartDegrees, float SweepDegrees, BOOLEAN UseCenter, const GfxPaint &Paint) {
  if (Target_ == nullptr || Depth_ == 0) return;
  GfxPath path;
  path.AddArc(Oval, StartDegrees, SweepDegrees, UseCenter);
  FillCoverage(path, Paint);
}

VOID GfxCanvas::PaintLine(float X0, float Y0, float X1, float Y1, const GfxPaint &Paint) {
  GfxPoint p[2] = {{X0, Y0}, {X1, Y1}};
  PaintPolyline(p, 2, Paint);
}

// The points form an open line and the style is forced to stroke, whatever the paint says. Fewer
// than two points draw nothing.
VOID GfxCanvas::PaintPolyline(const GfxPoint *Points, UINT32 Count, const GfxPaint &Paint) {
  if (Target_ == nullptr || Depth_ == 0 || Count < 2) return;
  GfxPath path;
  path.AddPolygon(Points, Count, FALSE);
  GfxPaint stroke = Paint;
  stroke.Style = GfxStyleStroke;
  FillCoverage(path, stroke);
}

VOID GfxCanvas::PaintPath(const GfxPath &Path, const GfxPaint &Paint) {
  if (Target_ == nullptr || Depth_ == 0) return;
  FillCoverage(Path, Paint);
}

// The null test comes first because the bitmap's size is read to build the destination.
VOID GfxCanvas::PaintBitmap(GfxBitmap *Bitmap, float X, float Y, const GfxPaint &Paint) {
  if (Bitmap == nullptr) return;
  PaintBitmapRect(Bitmap, nullptr, GfxRect::FromSize(X, Y, (float)Bitmap->Width(), (float)Bitmap->Height()), Paint);
}

// Picks the cheapest of three ways: a direct copy or blend for whole-pixel placement, the same
// with a mask when alpha or a clip mask matters, and otherwise a transformed image drawn through a
// rasterised rectangle.
VOID GfxCanvas::PaintBitmapRect(GfxBitmap *Bitmap, const GfxIRect *Source, const GfxRect &Destination_, const GfxPaint &Paint) {
  if (Target_ == nullptr || Depth_ == 0 || Bitmap == nullptr || Bitmap->IsEmpty() || Destination_.IsEmpty()) return;
  GfxIRect whole = {0, 0, Bitmap->Width(), Bitmap->Height()};
  // A source reaching past the bitmap is trimmed, and what is left is stretched over all of
  // Destination_.
  GfxIRect src = Source != nullptr ? Source->Intersect(whole) : whole;
  if (src.IsEmpty()) return;
  GfxCanvasState &s = *Top();
  INT32 sw = src.Right - src.Left, sh = src.Bottom - src.Top;
  // Maps the source's pixels, counted from its own corner, to the destination: 50 source pixels
  // over a width of 100 give a scale of 2. The canvas matrix then follows.
  GfxMatrix toDst = {Destination_.Width() / sw, 0, 0, Destination_.Height() / sh, Destination_.Left, Destination_.Top};
  GfxMatrix full = s.Matrix.After(toDst);
  // A sub-image over the source rectangle, filtered into a copy when the
  // paint carries a colour filter.
  UINT32 *bits = Bitmap->Row(src.Top) + src.Left;
  UINT32 rowBytes = Bitmap->RowBytes();
  UINT32 *filtered = nullptr;
  if (Paint.ColorFilter() != nullptr) {
    // The filtered pixels go into a copy, so the caller's bitmap is unchanged. The pixman image
    // reads from this copy, which is therefore freed only after the image.
    filtered = static_cast<UINT32 *>(GfxAllocArray((UINTN)sw * (UINTN)sh, 4));
    if (filtered == nullptr) return;
    for (INT32 y = 0; y < sh; ++y) {
      const UINT32 *in = (const UINT32 *)((const UINT8 *)bits + (UINTN)y * rowBytes);
      for (INT32 x = 0; x < sw; ++x) filtered[(INTN)y * sw + x] = Paint.ColorFilter()->FilterPixel(in[x]);
    }
    bits = filtered;
    rowBytes = (UINT32)sw * 4;
  }
  pixman_image_t *image = pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, bits, (int)rowBytes);
  pixman_image_t *dst = Destination();
  if (image == nullptr || dst == nullptr) {
    if (image != nullptr) pixman_image_unref(image);
    GfxFree(filtered);
    return;
  }
  const BOOLEAN translated = Paint.MaskFilter() == nullptr && full.IsIntegerTranslation();
  BOOLEAN plain = translated && Paint.Alpha() == 255 && s.ClipMask == nullptr;
  if (plain) {
    INT32 dx = (INT32)full.Tx, dy = (INT32)full.Ty;
    // The opaque mark describes the bitmap's own pixels. A colour filter may change their alpha,
    // so filtered ones are blended.
    pixman_op_t op = (Bitmap->IsOpaque() && filtered == nullptr) ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;
    pixman_image_composite32(op, image, nullptr, dst, 0, 0, 0, 0, dx, dy, sw, sh);
  } else if (translated) {
    // A whole-pixel placement covers its rectangle fully: the paint's alpha
    // and the clip mask make the mask without rasterising the rectangle (a
    // page fading or sliding in draws full-screen pictures this way).
    CompositeTranslated(image, (INT32)full.Tx, (INT32)full.Ty, sw, sh, Paint.Alpha());
  } else {
    // pixman asks which source point belongs to a target pixel, so it gets the inverse: at a scale
    // of 2, the pixel centre 10.5 reads the source at 5.25.
    GfxMatrix inverse;
    if (full.Invert(&inverse)) {
      pixman_f_transform_t ft;
      ft.m[0][0] = inverse.A; ft.m[0][1] = inverse.C; ft.m[0][2] = inverse.Tx;
      ft.m[1][0] = inverse.B; ft.m[1][1] = inverse.D; ft.m[1][2] = inverse.Ty;
      ft.m[2][0] = 0; ft.m[2][1] = 0; ft.m[2][2] = 1;
      pixman_transform_t t;
      // The conversion to pixman's fixed-point numbers fails for values out of their range, and
      // then nothing is drawn.
      if (pixman_transform_from_pixman_f_transform(&t, &ft) && pixman_image_set_transform(image, &t)) {
        pixman_image_set_filter(image, Paint.FilterBitmap ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
        // Samples past the border repeat the edge pixels, so bilinear filtering does not fade the
        // picture's rim; the mask alone shapes the edges.
        pixman_image_set_repeat(image, PIXMAN_REPEAT_PAD);
        GfxPath path;
        path.AddRect(Destination_);
        // A fresh paint, because only the rectangle's coverage is wanted: the caller's stroke
        // style or shader must not affect it.
        GfxPaint cover;
        cover.AntiAlias = Paint.AntiAlias;
        INT32 pad = Paint.MaskFilter() != nullptr ? Paint.MaskFilter()->Radius() : 0;
        GfxIRect clip = ClipBounds();
        GfxIRect grown = {clip.Left - pad, clip.Top - pad, clip.Right + pad, clip.Bottom + pad};
        GfxMask mask;
        if (mask.Allocate(GfxCoverageBounds(path, s.Matrix, cover, grown, pad)) && GfxRasterizePath(path, s.Matrix, cover, &mask) &&
            (Paint.MaskFilter() == nullptr || Paint.MaskFilter()->Apply(mask.Data, mask.Width, mask.Height, mask.Stride))) {
          UINT32 alpha = Paint.Alpha();
          for (INT32 y = 0; alpha < 255 && y < mask.Height; ++y) {
            UINT8 *row = mask.Data + (INTN)y * mask.Stride;
            for (INT32 x = 0; x < mask.Width; ++x) row[x] = (UINT8)((row[x] * alpha + 127) / 255);
          }
          const GfxIRect part = ClipMaskToTarget(&mask, s.ClipMask, Target_->Width(), Target_->Height());
          pixman_image_t *m = part.IsEmpty() ? nullptr
                                             : pixman_image_create_bits(PIXMAN_a8, mask.Width, mask.Height, (uint32_t *)mask.Data, mask.Stride);
          if (m != nullptr) {
            pixman_image_composite32(PIXMAN_OP_OVER, image, m, dst, part.Left, part.Top, part.Left - mask.X, part.Top - mask.Y, part.Left,
                                     part.Top, part.Right - part.Left, part.Bottom - part.Top);
            pixman_image_unref(m);
          }
        }
      }
    }
  }
  pixman_image_unref(image);
  GfxFree(filtered);
}

// Draws an image at a whole-pixel position through a mask made of the alpha and the clip mask. It
// needs a target and a state, which PaintBitmapRect has checked.
VOID GfxCanvas::CompositeTranslated(pixman_image *Image, INT32 X, INT32 Y, INT32 Width, INT32 Height, UINT32 Alpha) {
  GfxCanvasState &s = *Top();
  pixman_image_t *dst = Destination();
  // The visible part sets the offsets into the image: with X = -20, drawing starts at target
  // column 0 and image column 20.
  const GfxIRect drawn = GfxIRect{X, Y, X + Width, Y + Height}.Intersect(ClipBounds()).Intersect({0, 0, Target_->Width(), Target_->Height()});
  if (dst == nullptr || drawn.IsEmpty()) return;
  const INT32 w = drawn.Right - drawn.Left, h = drawn.Bottom - drawn.Top;
  if (s.ClipMask == nullptr) {
    // Without a clip mask the alpha is the same everywhere, so a solid mask serves and no mask
    // memory is needed.
    pixman_color_t colour = {0, 0, 0, (uint16_t)(Alpha * 257)};
    pixman_image_t *mask = pixman_image_create_solid_fill(&colour);
    if (mask == nullptr) return;
    pixman_image_composite32(PIXMAN_OP_OVER, Image, mask, dst, drawn.Left - X, drawn.Top - Y, 0, 0, drawn.Left, drawn.Top, w, h);
    pixman_image_unref(mask);
    return;
  }
  // The paint's alpha over the drawn rectangle, then the clip mask's IN, as
  // a rasterised rectangle's coverage would be.
  GfxMask mask;
  if (!mask.Allocate(drawn)) return;
  for (INT32 y = 0; y < mask.Height; ++y) __builtin_memset(mask.Data + (INTN)y * mask.Stride, (int)Alpha, (size_t)mask.Width);
  const GfxIRect part = ClipMaskToTarget(&mask, s.ClipMask, Target_->Width(), Target_->Height());
  pixman_image_t *m = part.IsEmpty() ? nullptr : pixman_image_create_bits(PIXMAN_a8, mask.Width, mask.Height, (uint32_t *)mask.Data, mask.Stride);
  if (m == nullptr) return;
  pixman_image_composite32(PIXMAN_OP_OVER, Image, m, dst, part.Left - X, part.Top - Y, part.Left - mask.X, part.Top - mask.Y, part.Left,
                           part.Top, part.Right - part.Left, part.Bottom - part.Top);
  pixman_image_unref(m);
}

namespace {

// Coverage masks of glyphs as last drawn. A glyph drawn again whose device
// outline is the same one moved by whole pixels (the same text size and
// transformation at the same fraction of a pixel) reuses its mask moved by
// as much, since the rasteriser's coverage follows whole-pixel moves.
struct CoverageEntry {
  // Serves only as a key: it is compared and hashed by address, never followed through the entry.
  const GfxGlyph *Glyph;
  FT_Vector *Points;  // the device outline less the origin's whole pixels
  INT32 PointCount;
  BOOLEAN AntiAlias;
  UINT8 *Data;        // the mask, at (X, Y) from the origin's whole pixels
  INT32 X, Y, Width, Height, Stride;
};

// Each key has one possible slot, and a newly drawn glyph replaces whatever was there.
constexpr UINT32 kCoverageSlots = 512;
// Larger masks are drawn without the cache.
constexpr INT32 kCoverageMaxPixels = 128 * 128;

// Made on first use and shared by all canvases without a lock, as is the scratch array, so glyphs
// must be drawn by one thread at a time.
CoverageEntry *gCoverage = nullptr;
FT_Vector *gScratch = nullptr;
INT32 gScratchSize = 0;

VOID FreeCoverageEntry(CoverageEntry *E) {
  GfxFree(E->Points);
  GfxFree(E->Data);
  *E = {};
}

// Chooses the slot from the glyph, the antialiasing and the first point's fraction of a pixel. The
// slot may be empty or hold another glyph, so the caller must compare its contents. Null means the
// table could not be allocated, and the glyph is drawn uncached.
CoverageEntry *CoverageSlot(const GfxGlyph *Glyph, BOOLEAN AntiAlias, FT_Pos FractionX, FT_Pos FractionY) {
  if (gCoverage == nullptr) {
    gCoverage = static_cast<CoverageEntry *>(GfxAllocArray(kCoverageSlots, sizeof(CoverageEntry)));
    if (gCoverage == nullptr) return nullptr;
  }
  UINT64 h = (UINT64)(UINTN)Glyph * 0x9E3779B97F4A7C15ull;
  h ^= ((UINT64)FractionX << 7) ^ ((UINT64)FractionY << 13) ^ (AntiAlias ? 0x5bd1e995u : 0);
  h *= 0xff51afd7ed558ccdull;
  return &gCoverage[(h >> 40) % kCoverageSlots];
}

}  // namespace

// Frees the masks and the scratch array and leaves the pointers null, so the next glyph drawn
// starts both afresh.
VOID GfxPurgeCoverageCache() {
  if (gCoverage != nullptr)
    for (UINT32 i = 0; i < kCoverageSlots; ++i) FreeCoverageEntry(&gCoverage[i]);
  GfxFree(gCoverage);
  gCoverage = nullptr;
  GfxFree(gScratch);
  gScratch = nullptr;
  gScratchSize = 0;
}

// Maps the glyph's outline to target positions itself, then reuses a cached mask or rasterises a
// new one. Text that has no glyph or outline draws nothing.
VOID GfxCanvas::PaintCodePoint(UINT32 CodePoint, float X, float Baseline, const GfxPaint &Paint) {
  if (Target_ == nullptr || Depth_ == 0) return;
  const GfxGlyph *glyph = GfxFindGlyph(Paint, CodePoint);
  if (glyph == nullptr || glyph->Outline == nullptr) return;
  // The advance is in 16.16 fixed point: 786432 is 12 units, so centred text moves 6 to the left.
  // This happens before the matrix, in the caller's coordinates.
  float advance = (float)glyph->Advance / 65536.0f;
  if (Paint.TextAlign == GfxAlignCenter) X -= advance / 2;
  else if (Paint.TextAlign == GfxAlignRight) X -= advance;
  FT_Library library = reinterpret_cast<FT_Library>(GfxFreeType());
  const FT_Outline *source = reinterpret_cast<const FT_Outline *>(glyph->Outline);
  if (library == nullptr || source->n_points <= 0) return;
  const INT32 n = source->n_points;
  // The array only grows, and its old contents are not needed, so nothing is copied.
  if (n > gScratchSize) {
    FT_Vector *grown = static_cast<FT_Vector *>(GfxAllocArray((UINTN)n, sizeof(FT_Vector)));
    if (grown == nullptr) return;
    GfxFree(gScratch);
    gScratch = grown;
    gScratchSize = n;
  }
  FT_Vector *points = gScratch;
  GfxCanvasState &s = *Top();
  double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
  for (INT32 i = 0; i < n; ++i) {
    double x, y;
    s.Matrix.Map(X + source->points[i].x / 64.0, Baseline + source->points[i].y / 64.0, &x, &y);
    // One point out of range, or NaN, drops the whole glyph, which keeps the later integer
    // conversions in range.
    if (!(x > -1e6 && x < 1e6 && y > -1e6 && y < 1e6)) return;
    // Back to 1/64 pixel units, now on the target: 12.3 becomes 787.
    points[i] = {(FT_Pos)__builtin_lround(x * 64), (FT_Pos)__builtin_lround(y * 64)};
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  }
  INT32 pad = Paint.MaskFilter() != nullptr ? Paint.MaskFilter()->Radius() : 0;
  GfxIRect clip = ClipBounds();
  GfxIRect grown = {clip.Left - pad, clip.Top - pad, clip.Right + pad, clip.Bottom + pad};
  // The limits are taken from the control points, which enclose the curves between them, plus a
  // pixel of margin and the blur's reach. A minX of 10.4 without blur gives 9.
  const GfxIRect whole = {(INT32)__builtin_floor(minX) - 1 - pad, (INT32)__builtin_floor(minY) - 1 - pad,
                          (INT32)__builtin_ceil(maxX) + 1 + pad, (INT32)__builtin_ceil(maxY) + 1 + pad};
  const GfxIRect bounds = whole.Intersect(grown);
  // A plain glyph's mask is composited as it is: it can come from the cache
  // (masks that a blur, a clip mask or a shader's alpha change are made anew).
  const BOOLEAN cached = Paint.MaskFilter() == nullptr && Paint.Shader() == nullptr && s.ClipMask == nullptr &&
                         (INT64)(whole.Right - whole.Left) * (whole.Bottom - whole.Top) <= kCoverageMaxPixels;
  CoverageEntry *slot = nullptr;
  // A position of 787 splits into 12 whole pixels and a fraction of 19. Negative ones round down
  // too: -10 gives -1 and 54, so the fraction stays from 0 to 63.
  const FT_Pos originX = points[0].x >> 6, originY = points[0].y >> 6;  // whole pixels, rounded down
  if (cached) {
    if (bounds.IsEmpty()) return;
    slot = CoverageSlot(glyph, Paint.AntiAlias, points[0].x & 63, points[0].y & 63);
    BOOLEAN hit = slot != nullptr && slot->Glyph == glyph && slot->AntiAlias == Paint.AntiAlias && slot->PointCount == n;
    // The first point's fraction does not settle the size or rotation, so all points must match
    // before the mask is reused.
    for (INT32 i = 0; hit && i < n; ++i)
      hit = slot->Points[i].x == points[i].x - originX * 64 && slot->Points[i].y == points[i].y - originY * 64;
    if (hit) {
      // This view borrows the cached bytes; its pointer must be cleared before it goes out of
      // scope, or the cache's mask would be freed with it.
      GfxMask view;
      view.Data = slot->Data;
      // A mask stored at -1 from its origin is drawn at column 39 when the origin is now 40.
      view.X = slot->X + (INT32)originX;
      view.Y = slot->Y + (INT32)originY;
      view.Width = slot->Width;
      view.Height = slot->Height;
      view.Stride = slot->Stride;
      CompositeMask(&view, Paint);
      view.Data = nullptr;  // the cache's
      return;
    }
  }
  FT_Outline outline = {};
  if (FT_Outline_New(library, (FT_UInt)n, source->n_contours, &outline) != 0) return;
  // Brings over the contours, tags and flags; the points are then overwritten with the mapped
  // ones, leaving the font's outline untouched.
  FT_Outline_Copy(source, &outline);
  __builtin_memcpy(outline.points, points, sizeof(FT_Vector) * (UINTN)n);
  GfxMask mask;
  // A mask meant for the cache covers the whole glyph even if the clip hides part of it, since the
  // next use may be fully visible.
  if (mask.Allocate(cached ? whole : bounds) && GfxRasterizeOutline(&outline, Paint.AntiAlias, &mask) &&
      (Paint.MaskFilter() == nullptr || Paint.MaskFilter()->Apply(mask.Data, mask.Width, mask.Height, mask.Stride))) {
    CompositeMask(&mask, Paint);
    // The mask is still pure coverage here, because caching is ruled out whenever CompositeMask
    // would change it.
    if (slot != nullptr) {
      FreeCoverageEntry(slot);
      slot->Points = static_cast<FT_Vector *>(GfxAllocArray((UINTN)n, sizeof(FT_Vector)));
      // If the points cannot be stored, the slot stays empty and the mask is not handed over.
      if (slot->Points != nullptr) {
        // Stored relative to the origin's whole pixels, in the form the comparison above expects.
        for (INT32 i = 0; i < n; ++i) slot->Points[i] = {points[i].x - originX * 64, points[i].y - originY * 64};
        slot->Glyph = glyph;
        slot->PointCount = n;
        slot->AntiAlias = Paint.AntiAlias;
        slot->Data = mask.Data;  // the cache keeps the mask
        mask.Data = nullptr;
        slot->X = mask.X - (INT32)originX;
        slot->Y = mask.Y - (INT32)originY;
        slot->Width = mask.Width;
        slot->Height = mask.Height;
        slot->Stride = mask.Stride;
      }
    }
  }
  FT_Outline_Done(library, &outline);
}
