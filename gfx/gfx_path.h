// A path: contours of lines, quadratic and cubic curves, each begun by a move
// and optionally closed. Shapes (rectangles, rounded rectangles, ovals, arcs)
// are added as curves.
#pragma once

#include "gfx/gfx_heap.h"
#include "gfx/gfx_types.h"

enum GfxPathVerb : UINT8 { GfxVerbMove, GfxVerbLine, GfxVerbQuad, GfxVerbCubic, GfxVerbClose };

enum GfxFillRule : UINT8 { GfxFillNonZero, GfxFillEvenOdd };

class GfxPath : public GfxHeapObject {
 public:
  GfxPath() = default;
  ~GfxPath();
  GfxPath(const GfxPath &) = delete;
  GfxPath &operator=(const GfxPath &) = delete;

  VOID MoveTo(float X, float Y);
  VOID LineTo(float X, float Y);
  VOID QuadTo(float X1, float Y1, float X2, float Y2);
  VOID CubicTo(float X1, float Y1, float X2, float Y2, float X3, float Y3);
  VOID Close();
  VOID Reset();

  VOID AddRect(const GfxRect &R);
  VOID AddRoundRect(const GfxRect &R, float Rx, float Ry);
  VOID AddOval(const GfxRect &R);
  // An arc of the oval in R from StartDegrees (0 = 3 o'clock, clockwise) over
  // SweepDegrees; with UseCenter the contour runs through the centre and is
  // closed (a wedge), otherwise it is left open.
  VOID AddArc(const GfxRect &R, float StartDegrees, float SweepDegrees, BOOLEAN UseCenter);
  VOID AddPolygon(const GfxPoint *Points, UINT32 Count, BOOLEAN Closed);

  VOID SetFillRule(GfxFillRule Rule) { Rule_ = Rule; }
  GfxFillRule FillRule() const { return Rule_; }

  UINT32 VerbCount() const { return VerbCount_; }
  GfxPathVerb Verb(UINT32 I) const { return Verbs_[I]; }
  const GfxPoint *Points() const { return Points_; }
  UINT32 PointCount() const { return PointCount_; }
  // FALSE when an allocation failed while the path was built: such a path
  // draws nothing.
  BOOLEAN IsValid() const { return Valid_; }
  BOOLEAN IsEmpty() const { return VerbCount_ == 0; }
  GfxRect Bounds() const;

 private:
  BOOLEAN Append(GfxPathVerb V, const GfxPoint *P, UINT32 N);
  VOID ArcSegment(float Cx, float Cy, float Rx, float Ry, double A0, double A1);

  GfxPathVerb *Verbs_ = nullptr;
  GfxPoint *Points_ = nullptr;
  UINT32 VerbCount_ = 0, VerbCapacity_ = 0;
  UINT32 PointCount_ = 0, PointCapacity_ = 0;
  GfxPoint Last_ = {0, 0};
  BOOLEAN HasMove_ = FALSE;
  BOOLEAN Valid_ = TRUE;
  GfxFillRule Rule_ = GfxFillNonZero;
};
