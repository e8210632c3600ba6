// The canvas: draws shapes, bitmaps and glyphs anti-aliased into a bitmap
// through a stack of states (matrix, clip, and groups drawn at an alpha).
#pragma once

#include "gfx/gfx_bitmap.h"
#include "gfx/gfx_paint.h"
#include "gfx/gfx_path.h"

struct GfxCanvasState;
struct GfxMask;
union pixman_image;

class GfxCanvas : public GfxHeapObject {
 public:
  GfxCanvas();
  virtual ~GfxCanvas();
  GfxCanvas(const GfxCanvas &) = delete;
  GfxCanvas &operator=(const GfxCanvas &) = delete;

  // Draws into Target (a reference is taken); the state stack starts anew
  // with the whole bitmap as the clip. FALSE when out of pool.
  BOOLEAN Bind(GfxBitmap *Target);
  GfxBitmap *Target() const { return Base_; }
  // Counts the drawing operations that reached a target (even a clipped
  // one): two readings that match mean nothing was drawn between them.
  UINT32 DrawCount() const { return DrawCount_; }

  // The state stack. Save and BeginGroup return the depth before they push;
  // BeginGroup draws what follows into a transparent group that Restore
  // composites at Alpha. Restore at depth 1 does nothing.
  virtual INT32 Save();
  virtual INT32 BeginGroup(UINT32 Alpha);
  virtual VOID Restore();
  INT32 SaveCount() const { return Depth_; }
  VOID RestoreToCount(INT32 Count);

  virtual VOID Translate(float Dx, float Dy);
  virtual VOID Scale(float Sx, float Sy);
  // Clockwise by Degrees about (Px, Py).
  virtual VOID Rotate(float Degrees, float Px, float Py);
  VOID SetMatrix(const GfxMatrix &M);
  const GfxMatrix &Matrix() const;

  virtual VOID IntersectClip(const GfxRect &R);
  virtual VOID IntersectClipPath(const GfxPath &Path, BOOLEAN AntiAlias);
  // The device pixels the clip can reach (empty when nothing).
  GfxIRect ClipBounds() const;

  // Replaces every pixel of the clip with Color.
  virtual VOID Clear(GfxColor Color);
  // Paints the whole clip.
  virtual VOID PaintAll(const GfxPaint &Paint);
  virtual VOID PaintRect(const GfxRect &R, const GfxPaint &Paint);
  virtual VOID PaintRoundRect(const GfxRect &R, float Rx, float Ry, const GfxPaint &Paint);
  virtual VOID PaintOval(const GfxRect &R, const GfxPaint &Paint);
  virtual VOID PaintArc(const GfxRect &Oval, float StartDegrees, float SweepDegrees, BOOLEAN UseCenter, const GfxPaint &Paint);
  virtual VOID PaintLine(float X0, float Y0, float X1, float Y1, const GfxPaint &Paint);
  // An open line through the points (stroked whatever the paint's style).
  virtual VOID PaintPolyline(const GfxPoint *Points, UINT32 Count, const GfxPaint &Paint);
  virtual VOID PaintPath(const GfxPath &Path, const GfxPaint &Paint);
  // The whole bitmap with its top-left corner at (X, Y).
  VOID PaintBitmap(GfxBitmap *Bitmap, float X, float Y, const GfxPaint &Paint);
  // Source (whole bitmap when null) into Destination, under the matrix, with
  // the paint's alpha, colour filter and filtering.
  virtual VOID PaintBitmapRect(GfxBitmap *Bitmap, const GfxIRect *Source, const GfxRect &Destination, const GfxPaint &Paint);
  // One code point with its origin at (X, Baseline), placed by the paint's
  // alignment relative to X.
  virtual VOID PaintCodePoint(UINT32 CodePoint, float X, float Baseline, const GfxPaint &Paint);

 protected:
  GfxCanvasState *Top() const;

 private:
  BOOLEAN Push();
  VOID FillCoverage(const GfxPath &Path, const GfxPaint &Paint);
  BOOLEAN TryFastRect(const GfxRect &R, const GfxPaint &Paint);
  VOID CompositeMask(GfxMask *Mask, const GfxPaint &Paint);
  // Draws Image (Width x Height) at the whole-pixel position (X, Y) under the
  // paint's alpha and the clip mask.
  VOID CompositeTranslated(pixman_image *Image, INT32 X, INT32 Y, INT32 Width, INT32 Height, UINT32 Alpha);
  pixman_image *Destination();

  GfxBitmap *Base_ = nullptr;
  GfxBitmap *Target_ = nullptr;  // the innermost group, or the base
  GfxCanvasState *States_ = nullptr;
  INT32 Depth_ = 0;
  INT32 Capacity_ = 0;
  UINT32 DrawCount_ = 0;
};
