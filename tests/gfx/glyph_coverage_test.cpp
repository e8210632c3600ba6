// Glyphs drawn again reuse their coverage: what the canvas shows must be
// what a first drawing would show, wherever the glyph lands (moved by whole
// pixels or by a fraction, clipped on its first drawing and not on the next,
// under another matrix), and the cache goes with the glyph cache.
#include <vector>

#include "gfx/gfx_canvas.h"
#include "gfx/gfx_text.h"
#include "gfx_fixture.h"

namespace gfxtest {
namespace {

constexpr int kW = 160, kH = 60;

class GlyphCoverageTest : public KitTest {
 protected:
  // "Rag" drawn at (X, 40) under M (and Clip) on a fresh transparent
  // picture; Cold empties the caches first.
  std::vector<uint32_t> Draw(float X, const GfxMatrix &M, const GfxIRect *Clip, bool Cold) {
    if (Cold) GfxPurgeGlyphCache();
    std::vector<uint32_t> pixels((size_t)kW * kH, 0);
    GfxBitmap *bitmap = new GfxBitmap();
    EXPECT_TRUE(bitmap->Bind(pixels.data(), kW, kH, kW * 4));
    GfxCanvas *canvas = new GfxCanvas();
    EXPECT_TRUE(canvas->Bind(bitmap));
    canvas->SetMatrix(M);
    if (Clip != nullptr) canvas->IntersectClip({(float)Clip->Left, (float)Clip->Top, (float)Clip->Right, (float)Clip->Bottom});
    GfxPaint p;
    p.AntiAlias = true;
    p.TextSize = 24;
    p.Color = 0xFFFFFFFF;
    float x = X;
    for (const char *s = "Rag"; *s; ++s) {
      canvas->PaintCodePoint((UINT32)*s, x, 40, p);
      x += GfxAdvanceOf(p, (UINT32)*s);
    }
    delete canvas;
    bitmap->Unref();
    return pixels;
  }
};

TEST_F(GlyphCoverageTest, ADrawingFromTheCacheMatchesAFirstDrawing) {
  const GfxMatrix identity;
  const GfxIRect left = {0, 0, 20, kH};
  struct Case {
    const char *what;
    float warm_x;            // where the cache was filled
    const GfxIRect *warm_clip;
    float x;
    GfxMatrix matrix;
  } cases[] = {
      {"the same place", 10.25f, nullptr, 10.25f, identity},
      {"whole pixels further", 10.25f, nullptr, 47.25f, identity},
      {"another fraction", 10.25f, nullptr, 10.75f, identity},
      {"first drawn clipped", 10.25f, &left, 10.25f, identity},
      {"first drawn clipped, then moved", 10.25f, &left, 30.25f, identity},
      {"scaled after", 10.25f, nullptr, 10.25f, GfxMatrix::Scaling(1.5f, 1.0f)},
      {"translated by a fraction", 10.0f, nullptr, 10.0f, GfxMatrix::Translation(0.5f, 0.25f)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint32_t> fresh = Draw(c.x, c.matrix, nullptr, true);
    Draw(c.warm_x, identity, c.warm_clip, true);
    const std::vector<uint32_t> again = Draw(c.x, c.matrix, nullptr, false);
    size_t lit = 0;
    for (uint32_t v : fresh) lit += v != 0;
    EXPECT_GT(lit, 100u) << "the text is drawn";
    EXPECT_EQ(again, fresh);
    // Drawn a second time from the cache, still the same.
    EXPECT_EQ(Draw(c.x, c.matrix, nullptr, false), fresh);
  }
}

}  // namespace
}  // namespace gfxtest
