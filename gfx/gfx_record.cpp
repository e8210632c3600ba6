/*
 * Keeps each call as one GfxRecord in a growing array instead of drawing it. State calls (saves,
 * groups, matrix, clips) are recorded first and then passed to GfxCanvas, so a record holds the
 * matrix and depth from before its own call while later records see the effect. Paint calls and
 * Clear stop at the record. When memory runs out the call is left out and Complete_ turns FALSE,
 * yet state calls still reach GfxCanvas.
 */
#include "gfx/gfx_record.h"

GfxRecordingCanvas::~GfxRecordingCanvas() { GfxFree(Records_); }

// Returns the new zeroed record for the caller to fill, or null when the array could not grow. The
// pointer holds only until the next Add, which may move the array.
GfxRecord *GfxRecordingCanvas::Add(GfxRecordKind Kind, const GfxPaint *Paint) {
  if (Count_ == Capacity_) {
    UINT32 capacity = Capacity_ == 0 ? 64 : Capacity_ * 2;
    GfxRecord *grown = static_cast<GfxRecord *>(GfxAllocArray(capacity, sizeof(GfxRecord)));
    if (grown == nullptr) {
      Complete_ = FALSE;
      return nullptr;
    }
    if (Records_ != nullptr) __builtin_memcpy((VOID *)grown, (const VOID *)Records_, sizeof(GfxRecord) * Count_);
    GfxFree(Records_);
    Records_ = grown;
    Capacity_ = capacity;
  }
  GfxRecord *r = &Records_[Count_++];
  __builtin_memset((VOID *)r, 0, sizeof(*r));
  r->Kind = Kind;
  // A save count of 0 is recorded as depth 1, the same as a count of 1.
  r->Depth = SaveCount() == 0 ? 1 : SaveCount();
  r->Matrix = Matrix();
  if (Paint != nullptr) {
    r->Color = Paint->Color;
    r->Style = Paint->Style;
    r->StrokeWidth = Paint->StrokeWidth;
    r->TextSize = Paint->TextSize;
    // Only the presence of the effects is kept, so a record holds no reference and needs no
    // release when it is overwritten or freed.
    r->HasShader = Paint->Shader() != nullptr;
    r->HasColorFilter = Paint->ColorFilter() != nullptr;
    r->HasMaskFilter = Paint->MaskFilter() != nullptr;
  }
  return r;
}

INT32 GfxRecordingCanvas::Save() {
  Add(GfxRecordSave, nullptr);
  return GfxCanvas::Save();
}

INT32 GfxRecordingCanvas::BeginGroup(UINT32 Alpha) {
  if (GfxRecord *r = Add(GfxRecordBeginGroup, nullptr)) r->CodePoint = Alpha;
  return GfxCanvas::BeginGroup(Alpha);
}

VOID GfxRecordingCanvas::Restore() {
  Add(GfxRecordRestore, nullptr);
  GfxCanvas::Restore();
}

VOID GfxRecordingCanvas::Translate(float Dx, float Dy) {
  if (GfxRecord *r = Add(GfxRecordTranslate, nullptr)) r->Values[0] = Dx, r->Values[1] = Dy;
  GfxCanvas::Translate(Dx, Dy);
}

VOID GfxRecordingCanvas::Scale(float Sx, float Sy) {
  if (GfxRecord *r = Add(GfxRecordScale, nullptr)) r->Values[0] = Sx, r->Values[1] = Sy;
  GfxCanvas::Scale(Sx, Sy);
}

VOID GfxRecordingCanvas::Rotate(float Degrees, float Px, float Py) {
  if (GfxRecord *r = Add(GfxRecordRotate, nullptr)) r->Values[0] = Degrees, r->Values[1] = Px, r->Values[2] = Py;
  GfxCanvas::Rotate(Degrees, Px, Py);
}

VOID GfxRecordingCanvas::IntersectClip(const GfxRect &R) {
  if (GfxRecord *r = Add(GfxRecordClip, nullptr)) r->Rect = R;
  GfxCanvas::IntersectClip(R);
}

VOID GfxRecordingCanvas::IntersectClipPath(const GfxPath &Path, BOOLEAN AntiAlias) {
  // Only the bounds of the clip path are kept, control points included; AntiAlias is not recorded.
  if (GfxRecord *r = Add(GfxRecordClipPath, nullptr)) r->Rect = Path.Bounds();
  GfxCanvas::IntersectClipPath(Path, AntiAlias);
}

VOID GfxRecordingCanvas::Clear(GfxColor Color) {
  if (GfxRecord *r = Add(GfxRecordClear, nullptr)) r->Color = Color;
}

VOID GfxRecordingCanvas::PaintAll(const GfxPaint &Paint) { Add(GfxRecordPaintAll, &Paint); }

VOID GfxRecordingCanvas::PaintRect(const GfxRect &R, const GfxPaint &Paint) {
  if (GfxRecord *r = Add(GfxRecordRect, &Paint)) r->Rect = R;
}

VOID GfxRecordingCanvas::PaintRoundRect(const GfxRect &R, float Rx, float Ry, const GfxPaint &Paint) {
  if (GfxRecord *r = Add(GfxRecordRoundRect, &Paint)) r->Rect = R, r->Values[0] = Rx, r->Values[1] = Ry;
}

VOID GfxRecordingCanvas::PaintOval(const GfxRect &R, const GfxPaint &Paint) {
  if (GfxRecord *r = Add(GfxRecordOval, &Paint)) r->Rect = R;
}

VOID GfxRecordingCanvas::PaintArc(const GfxRect &Oval, float StartDegrees, float SweepDegrees, BOOLEAN UseCenter, const GfxPaint &Paint) {
  // UseCenter is stored as a number, 1 for TRUE, beside the two angles.
  if (GfxRecord *r = Add(GfxRecordArc, &Paint)) r->Rect = Oval, r->Values[0] = StartDegrees, r->Values[1] = SweepDegrees, r->Values[2] = UseCenter;
}

VOID GfxRecordingCanvas::PaintLine(float X0, float Y0, float X1, float Y1, const GfxPaint &Paint) {
  // The ends are kept in call order, not sorted: a line from (10,8) to (2,3) gives Left 10 and
  // Right 2.
  if (GfxRecord *r = Add(GfxRecordLine, &Paint)) r->Rect = {X0, Y0, X1, Y1};
}

VOID GfxRecordingCanvas::PaintPolyline(const GfxPoint *Points, UINT32 Count, const GfxPaint &Paint) {
  if (GfxRecord *r = Add(GfxRecordPolyline, &Paint)) {
    r->Values[0] = (float)Count;
    if (Count > 0) {
      // A temporary path finds the bounds: (1,5) and (4,2) give {1, 2, 4, 5}. With no points Rect
      // stays zero.
      GfxPath path;
      path.AddPolygon(Points, Count, FALSE);
      r->Rect = path.Bounds();
    }
  }
}

VOID GfxRecordingCanvas::PaintPath(const GfxPath &Path, const GfxPaint &Paint) {
  // Values[0] counts verbs here, moves and closes included, so a path made by one AddRect gives 5.
  if (GfxRecord *r = Add(GfxRecordPath, &Paint)) r->Rect = Path.Bounds(), r->Values[0] = (float)Path.VerbCount();
}

VOID GfxRecordingCanvas::PaintBitmapRect(GfxBitmap *Bitmap, const GfxIRect *Source, const GfxRect &Destination, const GfxPaint &Paint) {
  if (GfxRecord *r = Add(GfxRecordBitmap, &Paint)) {
    r->Rect = Destination;
    r->Bitmap = Bitmap;
    // A null Source leaves Values at zero, which reads the same as a source rectangle of all
    // zeros.
    if (Source != nullptr) r->Values[0] = (float)Source->Left, r->Values[1] = (float)Source->Top, r->Values[2] = (float)Source->Right, r->Values[3] = (float)Source->Bottom;
  }
}

VOID GfxRecordingCanvas::PaintCodePoint(UINT32 CodePoint, float X, float Baseline, const GfxPaint &Paint) {
  // The origin is kept as a rectangle of zero size, with X in Left and Right and Baseline in Top
  // and Bottom.
  if (GfxRecord *r = Add(GfxRecordCodePoint, &Paint)) r->CodePoint = CodePoint, r->Rect = {X, Baseline, X, Baseline};
}
