/*
 * Turns a path into coverage in two steps: its verbs and points become a FreeType outline, and
 * FreeType's rasteriser hands back spans that SpanCallback merges into the mask. A fill maps its
 * points to the device first; a stroke of real width is widened in user units and mapped
 * afterwards, while a hairline is widened in device units. The FreeType library is one global that
 * the outlines and the stroker need, so GfxFreeType must have succeeded before they are built.
 */
#include "gfx/gfx_raster.h"

#include <ft2build.h>
#include <freetype/freetype.h>
#include <freetype/ftimage.h>
#include <freetype/ftmodapi.h>
#include <freetype/ftoutln.h>
#include <freetype/ftstroke.h>

namespace {

FT_Library gLibrary = nullptr;

VOID *FtAlloc(FT_Memory, long Size) { return GfxAlloc((UINTN)Size); }
VOID FtFree(FT_Memory, VOID *Block) { GfxFree(Block); }
// The old block is freed only once the new one exists, so on failure FreeType still holds a valid
// block. Copying the smaller of the two sizes serves growing and shrinking alike.
VOID *FtRealloc(FT_Memory, long Current, long Size, VOID *Block) {
  VOID *grown = GfxAlloc((UINTN)Size);
  if (grown == nullptr) return nullptr;
  if (Block != nullptr) {
    __builtin_memcpy(grown, Block, (UINTN)(Current < Size ? Current : Size));
    GfxFree(Block);
  }
  return grown;
}

// FreeType keeps a pointer to this record for as long as the library lives, so it needs static
// storage.
FT_MemoryRec_ gMemory = {nullptr, FtAlloc, FtFree, FtRealloc};

// Device coordinates far beyond any screen are pulled in so the rasteriser's
// fixed-point arithmetic cannot overflow.
constexpr double kLimit = 1 << 20;

// Converts to 26.6 fixed point, 64 steps a unit, after the clamp: 1.5 becomes 96, and the largest
// result is 2^20 * 64 = 2^26, which fits 32 bits.
FT_Pos ToFt(double V) {
  if (!(V > -kLimit)) V = -kLimit;  // also NaN
  if (V > kLimit) V = kLimit;
  return (FT_Pos)__builtin_lround(V * 64.0);
}

// Maps user points into FreeType device units.
struct DeviceMap {
  const GfxMatrix *M;
  FT_Vector operator()(GfxPoint P) const {
    double x, y;
    M->Map(P.X, P.Y, &x, &y);
    return {ToFt(x), ToFt(y)};
  }
};

// Unmapped: user units scaled to 26.6.
struct UserMap {
  FT_Vector operator()(GfxPoint P) const { return {ToFt(P.X), ToFt(P.Y)}; }
};

// Counts points and contours of the path as an outline.
VOID CountOutline(const GfxPath &Path, UINT32 *Points, UINT32 *Contours) {
  *Points = Path.PointCount();
  *Contours = 0;
  for (UINT32 i = 0; i < Path.VerbCount(); ++i)
    if (Path.Verb(i) == GfxVerbMove) ++*Contours;
}

template <typename Map>
BOOLEAN BuildFillOutline(const GfxPath &Path, Map map, FT_Outline *Out) {
  UINT32 points, contours;
  CountOutline(Path, &points, &contours);
  // Contour ends are stored as short below, so larger paths are refused rather than wrapped.
  if (points == 0 || contours == 0 || points > 32000 || contours > 32000) return FALSE;
  if (FT_Outline_New(gLibrary, points, (FT_Int)contours, Out) != 0) return FALSE;
  // The counts restart at zero to serve as write positions, while the arrays keep the full size
  // just allocated.
  Out->n_points = 0;
  Out->n_contours = 0;
  const GfxPoint *p = Path.Points();
  UINT32 pi = 0;
  INT32 start = 0;
  // Ends the contour at the last point written. A contour of one point is taken back by moving
  // n_points to its start, so a move followed by another move leaves no trace.
  auto endContour = [&]() {
    INT32 last = Out->n_points - 1;
    if (last - start >= 1) {
      Out->contours[Out->n_contours++] = (short)last;
      start = Out->n_points;
    } else {
      Out->n_points = (short)start;  // a lone point covers nothing
    }
  };
  auto add = [&](GfxPoint q, char tag) {
    Out->points[Out->n_points] = map(q);
    Out->tags[Out->n_points] = tag;
    Out->n_points++;
  };
  BOOLEAN open = FALSE;
  for (UINT32 v = 0; v < Path.VerbCount(); ++v) {
    switch (Path.Verb(v)) {
      case GfxVerbMove:
        if (open) endContour();
        add(p[pi++], FT_CURVE_TAG_ON);
        open = TRUE;
        break;
      case GfxVerbLine:
        add(p[pi++], FT_CURVE_TAG_ON);
        break;
      case GfxVerbQuad:
        add(p[pi++], FT_CURVE_TAG_CONIC);
        add(p[pi++], FT_CURVE_TAG_ON);
        break;
      case GfxVerbCubic:
        add(p[pi++], FT_CURVE_TAG_CUBIC);
        add(p[pi++], FT_CURVE_TAG_CUBIC);
        add(p[pi++], FT_CURVE_TAG_ON);
        break;
      case GfxVerbClose:
        if (open) endContour();
        open = FALSE;
        break;
    }
  }
  if (open) endContour();
  if (Path.FillRule() == GfxFillEvenOdd) Out->flags |= FT_OUTLINE_EVEN_ODD_FILL;
  return Out->n_contours > 0;
}

// Strokes the path contour by contour and exports the borders as one outline, which on TRUE the
// caller frees with FT_Outline_Done. Radius is half the line width, in the same 26.6 units that
// map yields.
template <typename Map>
BOOLEAN BuildStrokeOutline(const GfxPath &Path, Map map, FT_Fixed Radius, const GfxPaint &Paint, FT_Outline *Out) {
  FT_Stroker stroker = nullptr;
  if (FT_Stroker_New(gLibrary, &stroker) != 0) return FALSE;
  // Indexed by GfxStrokeCap and GfxStrokeJoin, so both tables must follow the order of those
  // enums.
  static const FT_Stroker_LineCap kCaps[] = {FT_STROKER_LINECAP_BUTT, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINECAP_SQUARE};
  static const FT_Stroker_LineJoin kJoins[] = {FT_STROKER_LINEJOIN_MITER, FT_STROKER_LINEJOIN_ROUND, FT_STROKER_LINEJOIN_BEVEL};
  float miter = Paint.MiterLimit < 1 ? 1 : Paint.MiterLimit;
  FT_Stroker_Set(stroker, Radius, kCaps[Paint.Cap % 3], kJoins[Paint.Join % 3], (FT_Fixed)(miter * 65536.0f));
  const GfxPoint *p = Path.Points();
  UINT32 pi = 0;
  BOOLEAN ok = TRUE;
  for (UINT32 v = 0; v < Path.VerbCount() && ok;) {
    // One contour: a move, its segments, and whether a close ends it.
    if (Path.Verb(v) != GfxVerbMove) {
      ++v;
      continue;
    }
    // Finds the contour's end and counts its points, so that a skipped contour can still move pi
    // on: a move, line, quad and close give 4 points, and v then passes the close.
    UINT32 end = v + 1;
    UINT32 points = 1;
    while (end < Path.VerbCount() && Path.Verb(end) != GfxVerbMove && Path.Verb(end) != GfxVerbClose) {
      points += Path.Verb(end) == GfxVerbLine ? 1 : Path.Verb(end) == GfxVerbQuad ? 2 : 3;
      ++end;
    }
    BOOLEAN closed = end < Path.VerbCount() && Path.Verb(end) == GfxVerbClose;
    if (end == v + 1) {
      pi += 1;
      v = closed ? end + 1 : end;
      continue;
    }
    FT_Vector to = map(p[pi]);
    // A contour that never leaves its first point has nothing to stroke, and
    // FreeType's stroker cannot end such a sub-path: it is left out.
    BOOLEAN moves = FALSE;
    // Compared after mapping, so points that round to the same 1/64 unit count as not moving.
    for (UINT32 k = 1; k < points && !moves; ++k) {
      FT_Vector q = map(p[pi + k]);
      moves = q.x != to.x || q.y != to.y;
    }
    if (!moves) {
      pi += points;
      v = closed ? end + 1 : end;
      continue;
    }
    ++pi;
    // The last argument is nonzero for an open sub-path, which gets caps; a closed one is joined
    // back to its start.
    ok = FT_Stroker_BeginSubPath(stroker, &to, closed ? 0 : 1) == 0;
    for (UINT32 s = v + 1; s < end && ok; ++s) {
      if (Path.Verb(s) == GfxVerbLine) {
        FT_Vector a = map(p[pi++]);
        ok = FT_Stroker_LineTo(stroker, &a) == 0;
      } else if (Path.Verb(s) == GfxVerbQuad) {
        FT_Vector c = map(p[pi]), a = map(p[pi + 1]);
        pi += 2;
        ok = FT_Stroker_ConicTo(stroker, &c, &a) == 0;
      } else {
        FT_Vector c1 = map(p[pi]), c2 = map(p[pi + 1]), a = map(p[pi + 2]);
        pi += 3;
        ok = FT_Stroker_CubicTo(stroker, &c1, &c2, &a) == 0;
      }
    }
    if (ok) ok = FT_Stroker_EndSubPath(stroker) == 0;
    v = closed ? end + 1 : end;
  }
  FT_UInt np = 0, nc = 0;
  if (ok) ok = FT_Stroker_GetCounts(stroker, &np, &nc) == 0 && np > 0 && nc > 0;
  if (ok) ok = FT_Outline_New(gLibrary, np, (FT_Int)nc, Out) == 0;
  if (ok) {
    // FT_Stroker_Export appends at the outline's current counts, so they have to start at zero.
    Out->n_points = 0;
    Out->n_contours = 0;
    FT_Stroker_Export(stroker, Out);
  }
  FT_Stroker_Done(stroker);
  return ok;
}

struct SpanTarget {
  GfxMask *Mask;
  BOOLEAN AntiAlias;
};

// Raises the mask's bytes on one scanline to the coverage of its spans. Taking the larger value,
// not the sum, keeps a fill and its stroke from adding up where they overlap.
VOID SpanCallback(int Y, int Count, const FT_Span *Spans, VOID *User) {
  SpanTarget *t = static_cast<SpanTarget *>(User);
  GfxMask *m = t->Mask;
  // Undoes the y flip of GfxRasterizeOutline: for a mask at Y 10 and 5 rows high, scanline -11 is
  // row 0 and scanline -15 is row 4.
  INT32 row = -Y - 1 - m->Y;
  if (row < 0 || row >= m->Height) return;
  UINT8 *line = m->Data + (INTN)row * m->Stride;
  for (int i = 0; i < Count; ++i) {
    UINT32 c = Spans[i].coverage;
    if (!t->AntiAlias) c = c >= 128 ? 255 : 0;
    if (c == 0) continue;
    INT32 x0 = Spans[i].x - m->X, x1 = x0 + Spans[i].len;
    if (x0 < 0) x0 = 0;
    if (x1 > m->Width) x1 = m->Width;
    for (INT32 x = x0; x < x1; ++x)
      if (line[x] < c) line[x] = (UINT8)c;
  }
}

}  // namespace

FT_LibraryRec_ *GfxFreeType() {
  if (gLibrary == nullptr) {
    // FT_New_Library takes a custom allocator but registers no modules, hence the separate call
    // for the default ones.
    if (FT_New_Library(&gMemory, &gLibrary) != 0) {
      gLibrary = nullptr;
      return nullptr;
    }
    FT_Add_Default_Modules(gLibrary);
  }
  return gLibrary;
}

VOID GfxFreeTypeShutdown() {
  if (gLibrary != nullptr) FT_Done_Library(gLibrary);
  gLibrary = nullptr;
}

// When the allocation fails the size fields stay set while Data is null, so callers must go by the
// result and not by the size.
BOOLEAN GfxMask::Allocate(const GfxIRect &B) {
  GfxFree(Data);
  Data = nullptr;
  X = B.Left;
  Y = B.Top;
  Width = B.Right - B.Left;
  Height = B.Bottom - B.Top;
  if (Width <= 0 || Height <= 0) {
    Width = Height = 0;
    return FALSE;
  }
  Stride = (Width + 3) & ~3;
  Data = static_cast<UINT8 *>(GfxAllocArray((UINTN)Stride, (UINTN)Height));
  return Data != nullptr;
}

GfxIRect GfxCoverageBounds(const GfxPath &Path, const GfxMatrix &ToDevice, const GfxPaint &Paint, const GfxIRect &Clip,
                           INT32 Pad) {
  GfxRect b = ToDevice.MapRect(Path.Bounds());
  double grow = Pad;
  if (Paint.Style != GfxStyleFill) {
    // The sum of the absolute matrix terms is never less than the largest stretch, so the margin
    // errs on the large side. The identity gives 2: a width of 4 with miter limit 4 makes half = 4
    // * 2 * 0.5 * 4 = 16, and grow becomes Pad + 17.
    double scale = __builtin_fabs(ToDevice.A) + __builtin_fabs(ToDevice.B) + __builtin_fabs(ToDevice.C) +
                   __builtin_fabs(ToDevice.D);
    double half = Paint.StrokeWidth <= 0 ? 1.0 : Paint.StrokeWidth * scale * 0.5 * (Paint.MiterLimit > 1 ? Paint.MiterLimit : 1);
    grow += half + 1;
  }
  auto clampInt = [](double v) -> INT32 {
    if (!(v > -kLimit)) return (INT32)-kLimit;
    if (v > kLimit) return (INT32)kLimit;
    return (INT32)v;
  };
  GfxIRect r = {clampInt(__builtin_floor(b.Left - grow)), clampInt(__builtin_floor(b.Top - grow)),
                clampInt(__builtin_ceil(b.Right + grow)), clampInt(__builtin_ceil(b.Bottom + grow))};
  return r.Intersect(Clip);
}

BOOLEAN GfxRasterizeOutline(FT_Outline_ *Outline, BOOLEAN AntiAlias, GfxMask *Mask) {
  if (GfxFreeType() == nullptr || Mask->Data == nullptr) return FALSE;
  // The mask's rows in FreeType's y-up space.
  FT_Outline *o = reinterpret_cast<FT_Outline *>(Outline);
  // FreeType's y axis points up, so the points are negated for the render and negated back before
  // the error is looked at, which restores the outline on failure too.
  for (short i = 0; i < o->n_points; ++i) o->points[i].y = -o->points[i].y;
  SpanTarget target = {Mask, AntiAlias};
  FT_Raster_Params params = {};
  params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
  params.gray_spans = SpanCallback;
  params.user = &target;
  params.clip_box = {Mask->X, -(Mask->Y + Mask->Height), Mask->X + Mask->Width, -Mask->Y};
  FT_Error error = FT_Outline_Render(gLibrary, o, &params);
  for (short i = 0; i < o->n_points; ++i) o->points[i].y = -o->points[i].y;
  return error == 0;
}

BOOLEAN GfxRasterizePath(const GfxPath &Path, const GfxMatrix &ToDevice, const GfxPaint &Paint, GfxMask *Mask) {
  if (!Path.IsValid() || Path.IsEmpty()) return TRUE;
  if (GfxFreeType() == nullptr) return FALSE;
  DeviceMap device = {&ToDevice};
  BOOLEAN ok = TRUE;
  if (Paint.Style != GfxStyleStroke) {
    FT_Outline outline = {};
    if (BuildFillOutline(Path, device, &outline)) {
      ok = GfxRasterizeOutline(reinterpret_cast<FT_Outline_ *>(&outline), Paint.AntiAlias, Mask);
      FT_Outline_Done(gLibrary, &outline);
    }
  }
  if (Paint.Style != GfxStyleFill && ok) {
    FT_Outline outline = {};
    BOOLEAN built;
    if (Paint.StrokeWidth <= 0) {
      // A hairline: one device pixel wide whatever the transformation.
      built = BuildStrokeOutline(Path, device, 32, Paint, &outline);
    } else {
      // Half the width in 26.6 is width * 32: a width of 3 gives 96, or 1.5 units. Widening in
      // user units and mapping the result lets an uneven scale or skew shape the line as it does
      // the path.
      built = BuildStrokeOutline(Path, UserMap{}, (FT_Fixed)__builtin_lround(Paint.StrokeWidth * 32.0), Paint, &outline);
      if (built) {
        for (short i = 0; i < outline.n_points; ++i) {
          double x, y;
          ToDevice.Map(outline.points[i].x / 64.0, outline.points[i].y / 64.0, &x, &y);
          outline.points[i] = {ToFt(x), ToFt(y)};
        }
      }
    }
    if (built) {
      ok = GfxRasterizeOutline(reinterpret_cast<FT_Outline_ *>(&outline), Paint.AntiAlias, Mask);
      FT_Outline_Done(gLibrary, &outline);
    }
  }
  return ok;
}
