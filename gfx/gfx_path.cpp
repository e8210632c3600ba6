/*
 * Builds a path as two growing arrays, one of verbs and one of the points they consume in order:
 * one for a move or line, two for a quad, three for a cubic, none for a close. The drawing calls
 * and the shape helpers end in Append, which stores both. A failed allocation marks the path
 * invalid, and later appends are refused until Reset.
 */
#include "gfx/gfx_path.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Doubles from 16 until Needed fits: 17 points ask for 32. The check in the loop stops the
// doubling before it can wrap 32 bits, and on failure the old array and capacity stay as they
// were.
template <typename T>
BOOLEAN Grow(T **Array, UINT32 *Capacity, UINT32 Needed) {
  if (Needed <= *Capacity) return TRUE;
  UINT32 capacity = *Capacity == 0 ? 16 : *Capacity;
  while (capacity < Needed) {
    if (capacity > 0x10000000) return FALSE;
    capacity *= 2;
  }
  T *grown = static_cast<T *>(GfxAllocArray(capacity, sizeof(T)));
  if (grown == nullptr) return FALSE;
  if (*Array != nullptr) {
    __builtin_memcpy(grown, *Array, sizeof(T) * *Capacity);
    GfxFree(*Array);
  }
  *Array = grown;
  *Capacity = capacity;
  return TRUE;
}

}  // namespace

GfxPath::~GfxPath() { Reset(); }

VOID GfxPath::Reset() {
  GfxFree(Verbs_);
  GfxFree(Points_);
  Verbs_ = nullptr;
  Points_ = nullptr;
  VerbCount_ = VerbCapacity_ = PointCount_ = PointCapacity_ = 0;
  HasMove_ = FALSE;
  Valid_ = TRUE;
}

BOOLEAN GfxPath::Append(GfxPathVerb V, const GfxPoint *P, UINT32 N) {
  if (!Valid_) return FALSE;
  // Room in both arrays is secured before either is written, so a failure never leaves a verb
  // without its points.
  if (!Grow(&Verbs_, &VerbCapacity_, VerbCount_ + 1) || !Grow(&Points_, &PointCapacity_, PointCount_ + N)) {
    Valid_ = FALSE;
    return FALSE;
  }
  Verbs_[VerbCount_++] = V;
  for (UINT32 i = 0; i < N; ++i) Points_[PointCount_++] = P[i];
  if (N > 0) Last_ = P[N - 1];
  return TRUE;
}

VOID GfxPath::MoveTo(float X, float Y) {
  GfxPoint p = {X, Y};
  if (Append(GfxVerbMove, &p, 1)) HasMove_ = TRUE;
}

VOID GfxPath::LineTo(float X, float Y) {
  // With no open contour a move is inserted first, because the outline builders in gfx_raster.cpp
  // rely on each contour starting with one.
  if (!HasMove_) MoveTo(Last_.X, Last_.Y);
  GfxPoint p = {X, Y};
  Append(GfxVerbLine, &p, 1);
}

VOID GfxPath::QuadTo(float X1, float Y1, float X2, float Y2) {
  if (!HasMove_) MoveTo(Last_.X, Last_.Y);
  GfxPoint p[2] = {{X1, Y1}, {X2, Y2}};
  Append(GfxVerbQuad, p, 2);
}

VOID GfxPath::CubicTo(float X1, float Y1, float X2, float Y2, float X3, float Y3) {
  if (!HasMove_) MoveTo(Last_.X, Last_.Y);
  GfxPoint p[3] = {{X1, Y1}, {X2, Y2}, {X3, Y3}};
  Append(GfxVerbCubic, p, 3);
}

VOID GfxPath::Close() {
  if (!HasMove_) return;
  Append(GfxVerbClose, nullptr, 0);
  HasMove_ = FALSE;
}

VOID GfxPath::AddRect(const GfxRect &R) {
  MoveTo(R.Left, R.Top);
  LineTo(R.Right, R.Top);
  LineTo(R.Right, R.Bottom);
  LineTo(R.Left, R.Bottom);
  Close();
}

// One cubic for an elliptic arc of at most a quarter turn.
VOID GfxPath::ArcSegment(float Cx, float Cy, float Rx, float Ry, double A0, double A1) {
  // This handle length keeps the cubic tangent to the arc at both ends: a quarter turn gives 4/3 *
  // tan(22.5 degrees), about 0.5523 of the radius. A negative sweep makes k negative, which turns
  // the handles the other way.
  double k = 4.0 / 3.0 * __builtin_tan((A1 - A0) / 4.0);
  double c0 = __builtin_cos(A0), s0 = __builtin_sin(A0), c1 = __builtin_cos(A1), s1 = __builtin_sin(A1);
  CubicTo((float)(Cx + Rx * (c0 - k * s0)), (float)(Cy + Ry * (s0 + k * c0)), (float)(Cx + Rx * (c1 + k * s1)),
          (float)(Cy + Ry * (s1 - k * c1)), (float)(Cx + Rx * c1), (float)(Cy + Ry * s1));
}

VOID GfxPath::AddRoundRect(const GfxRect &R, float Rx, float Ry) {
  if (R.IsEmpty()) return;
  // Each radius is cut to half its side: Rx 30 on a width of 40 becomes 20, and the top and bottom
  // lines shrink to zero length.
  if (Rx > R.Width() / 2) Rx = R.Width() / 2;
  if (Ry > R.Height() / 2) Ry = R.Height() / 2;
  if (Rx <= 0 || Ry <= 0) {
    AddRect(R);
    return;
  }
  MoveTo(R.Left + Rx, R.Top);
  LineTo(R.Right - Rx, R.Top);
  ArcSegment(R.Right - Rx, R.Top + Ry, Rx, Ry, -kPi / 2, 0);
  LineTo(R.Right, R.Bottom - Ry);
  ArcSegment(R.Right - Rx, R.Bottom - Ry, Rx, Ry, 0, kPi / 2);
  LineTo(R.Left + Rx, R.Bottom);
  ArcSegment(R.Left + Rx, R.Bottom - Ry, Rx, Ry, kPi / 2, kPi);
  LineTo(R.Left, R.Top + Ry);
  ArcSegment(R.Left + Rx, R.Top + Ry, Rx, Ry, kPi, 3 * kPi / 2);
  Close();
}

VOID GfxPath::AddOval(const GfxRect &R) {
  if (R.IsEmpty()) return;
  float cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2, rx = R.Width() / 2, ry = R.Height() / 2;
  MoveTo(R.Right, cy);
  for (int i = 0; i < 4; ++i) ArcSegment(cx, cy, rx, ry, i * kPi / 2, (i + 1) * kPi / 2);
  Close();
}

VOID GfxPath::AddArc(const GfxRect &R, float StartDegrees, float SweepDegrees, BOOLEAN UseCenter) {
  if (R.IsEmpty() || SweepDegrees == 0) return;
  if (SweepDegrees > 360) SweepDegrees = 360;
  if (SweepDegrees < -360) SweepDegrees = -360;
  float cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2, rx = R.Width() / 2, ry = R.Height() / 2;
  double a0 = StartDegrees * kPi / 180.0, sweep = SweepDegrees * kPi / 180.0;
  // The small subtraction keeps rounding from adding a segment at exact quarter turns: 90 degrees
  // gives 1, 100 gives 2 and 360 gives 4.
  int segments = (int)__builtin_ceil(__builtin_fabs(sweep) / (kPi / 2) - 1e-9);
  if (segments < 1) segments = 1;
  if (UseCenter) {
    MoveTo(cx, cy);
    LineTo((float)(cx + rx * __builtin_cos(a0)), (float)(cy + ry * __builtin_sin(a0)));
  } else {
    MoveTo((float)(cx + rx * __builtin_cos(a0)), (float)(cy + ry * __builtin_sin(a0)));
  }
  for (int i = 0; i < segments; ++i)
    ArcSegment(cx, cy, rx, ry, a0 + sweep * i / segments, a0 + sweep * (i + 1) / segments);
  if (UseCenter) Close();
}

VOID GfxPath::AddPolygon(const GfxPoint *Points, UINT32 Count, BOOLEAN Closed) {
  if (Count == 0) return;
  MoveTo(Points[0].X, Points[0].Y);
  for (UINT32 i = 1; i < Count; ++i) LineTo(Points[i].X, Points[i].Y);
  if (Closed) Close();
}

// Control points count as well as end points, so the box encloses the curves but may be larger: a
// quad from (0,0) through (5,10) to (10,0) reports a bottom of 10 though the curve only reaches 5.
GfxRect GfxPath::Bounds() const {
  if (PointCount_ == 0) return {0, 0, 0, 0};
  GfxRect r = {Points_[0].X, Points_[0].Y, Points_[0].X, Points_[0].Y};
  for (UINT32 i = 1; i < PointCount_; ++i) {
    const GfxPoint &p = Points_[i];
    if (p.X < r.Left) r.Left = p.X;
    if (p.X > r.Right) r.Right = p.X;
    if (p.Y < r.Top) r.Top = p.Y;
    if (p.Y > r.Bottom) r.Bottom = p.Y;
  }
  return r;
}
