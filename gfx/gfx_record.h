// A canvas that draws nothing and keeps the calls made on it, with the
// matrix and depth at each call, for tests to read.
#pragma once

#include "gfx/gfx_canvas.h"

enum GfxRecordKind : UINT8 {
  GfxRecordSave,
  GfxRecordBeginGroup,
  GfxRecordRestore,
  GfxRecordTranslate,
  GfxRecordScale,
  GfxRecordRotate,
  GfxRecordClip,
  GfxRecordClipPath,
  GfxRecordClear,
  GfxRecordPaintAll,
  GfxRecordRect,
  GfxRecordRoundRect,
  GfxRecordOval,
  GfxRecordArc,
  GfxRecordLine,
  GfxRecordPolyline,
  GfxRecordPath,
  GfxRecordBitmap,
  GfxRecordCodePoint,
};

struct GfxRecord {
  GfxRecordKind Kind;
  INT32 Depth;        // the save count before the call
  GfxMatrix Matrix;   // the matrix before the call
  GfxRect Rect;       // rectangle, oval, destination, clip; line ends as (x0, y0, x1, y1)
  float Values[4];    // translate/scale (x, y), rotate (degrees, px, py), radii, arc angles, point count
  GfxColor Color;     // the paint's colour, or the clear colour
  UINT8 Style;        // the paint's style
  float StrokeWidth;
  float TextSize;
  UINT32 CodePoint;   // code point; group alpha
  BOOLEAN HasShader, HasColorFilter, HasMaskFilter;
  GfxBitmap *Bitmap;  // not referenced: compare only
};

class GfxRecordingCanvas : public GfxCanvas {
 public:
  GfxRecordingCanvas() = default;
  ~GfxRecordingCanvas() override;

  UINT32 Count() const { return Count_; }
  const GfxRecord &At(UINT32 I) const { return Records_[I]; }
  VOID Reset() { Count_ = 0; }
  // FALSE once a call could not be kept (out of pool).
  BOOLEAN Complete() const { return Complete_; }

  INT32 Save() override;
  INT32 BeginGroup(UINT32 Alpha) override;
  VOID Restore() override;
  VOID Translate(float Dx, float Dy) override;
  VOID Scale(float Sx, float Sy) override;
  VOID Rotate(float Degrees, float Px, float Py) override;
  VOID IntersectClip(const GfxRect &R) override;
  VOID IntersectClipPath(const GfxPath &Path, BOOLEAN AntiAlias) override;
  VOID Clear(GfxColor Color) override;
  VOID PaintAll(const GfxPaint &Paint) override;
  VOID PaintRect(const GfxRect &R, const GfxPaint &Paint) override;
  VOID PaintRoundRect(const GfxRect &R, float Rx, float Ry, const GfxPaint &Paint) override;
  VOID PaintOval(const GfxRect &R, const GfxPaint &Paint) override;
  VOID PaintArc(const GfxRect &Oval, float StartDegrees, float SweepDegrees, BOOLEAN UseCenter, const GfxPaint &Paint) override;
  VOID PaintLine(float X0, float Y0, float X1, float Y1, const GfxPaint &Paint) override;
  VOID PaintPolyline(const GfxPoint *Points, UINT32 Count, const GfxPaint &Paint) override;
  VOID PaintPath(const GfxPath &Path, const GfxPaint &Paint) override;
  VOID PaintBitmapRect(GfxBitmap *Bitmap, const GfxIRect *Source, const GfxRect &Destination, const GfxPaint &Paint) override;
  VOID PaintCodePoint(UINT32 CodePoint, float X, float Baseline, const GfxPaint &Paint) override;

 private:
  GfxRecord *Add(GfxRecordKind Kind, const GfxPaint *Paint);

  GfxRecord *Records_ = nullptr;
  UINT32 Count_ = 0, Capacity_ = 0;
  BOOLEAN Complete_ = TRUE;
};
