// Coverage of paths: a path becomes a FreeType outline in device space
// (stroked with FreeType's stroker when the paint strokes), and FreeType's
// anti-aliasing rasteriser turns it into an 8-bit coverage mask that the
// canvas composites with pixman.
#pragma once

#include "gfx/gfx_paint.h"
#include "gfx/gfx_path.h"

struct FT_LibraryRec_;

// The kit's FreeType library, created on first use with the kit's heap (null
// when that failed).
FT_LibraryRec_ *GfxFreeType();
// Releases the library (the typefaces must be gone).
VOID GfxFreeTypeShutdown();

// An 8-bit coverage mask of Width x Height pixels at (X, Y) on the device,
// rows Stride bytes apart (a multiple of 4, as pixman takes them).
struct GfxMask {
  UINT8 *Data = nullptr;
  INT32 X = 0, Y = 0, Width = 0, Height = 0, Stride = 0;

  GfxMask() = default;
  GfxMask(const GfxMask &) = delete;
  GfxMask &operator=(const GfxMask &) = delete;
  ~GfxMask() { GfxFree(Data); }
  // A cleared mask over Bounds; FALSE when empty or out of pool.
  BOOLEAN Allocate(const GfxIRect &Bounds);
  GfxIRect Bounds() const { return {X, Y, X + Width, Y + Height}; }
};

// The device bounds (whole pixels, grown by Pad on every side, cut to Clip)
// of what the path drawn with the paint covers.
GfxIRect GfxCoverageBounds(const GfxPath &Path, const GfxMatrix &ToDevice, const GfxPaint &Paint, const GfxIRect &Clip,
                           INT32 Pad);

// Adds the coverage of the path (filled, stroked or both as the paint says)
// to Mask, each pixel keeping the larger coverage. Anti-aliasing off rounds
// coverage to 0 or 255. FALSE when FreeType failed or ran out of memory.
BOOLEAN GfxRasterizePath(const GfxPath &Path, const GfxMatrix &ToDevice, const GfxPaint &Paint, GfxMask *Mask);

// Adds the coverage of a FreeType outline given in device units (26.6, y
// growing downwards); the outline is left as it was.
struct FT_Outline_;
BOOLEAN GfxRasterizeOutline(FT_Outline_ *Outline, BOOLEAN AntiAlias, GfxMask *Mask);

// Empties the canvas's cache of glyph coverage masks (with the glyph cache,
// whose glyphs its entries name).
VOID GfxPurgeCoverageCache();
