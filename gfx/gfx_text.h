// Typefaces (FreeType faces over a font's bytes or over a file of the port
// layer) and the glyph cache: per typeface, size and code point, the advance
// (16.16), the hinting deltas and the glyph's outline at that size.
#pragma once

#include "gfx/gfx_heap.h"
#include "gfx/gfx_typeface.h"

class GfxPaint;
struct GfxGlyph {
  INT32 Advance;   // 16.16 pixels
  INT32 LsbDelta;  // 26.6, from hinting
  INT32 RsbDelta;
  // The outline at the size in 26.6 pixels, y growing downwards, origin on
  // the baseline (FT_Outline; null for an empty glyph).
  struct FT_Outline_ *Outline;
};

// The glyph of a code point in the paint's typeface (the default one when it
// has none) at the paint's text size; null when it cannot be had.
const GfxGlyph *GfxFindGlyph(const GfxPaint &Paint, UINT32 CodePoint);
// The advance of a code point in pixels (0 when none).
float GfxAdvanceOf(const GfxPaint &Paint, UINT32 CodePoint);

struct GfxFontMetrics {
  float Ascent;   // above the baseline: negative
  float Descent;  // below the baseline: positive
  float Leading;  // extra space between lines
};
BOOLEAN GfxGetFontMetrics(const GfxPaint &Paint, GfxFontMetrics *Metrics);

// Empties every glyph cache (the typefaces stay).
VOID GfxPurgeGlyphCache();
// Drops the default typeface, the cache and the FreeType library.
VOID GfxTextShutdown();
