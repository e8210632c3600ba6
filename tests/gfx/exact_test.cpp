// Exact behaviour of the kit: the colour matrix, the blur's extent, the
// state stack, groups and the text metrics.
#include <vector>

#include "gfx/gfx_canvas.h"
#include "gfx/gfx_text.h"
#include "gfx_fixture.h"

namespace gfxtest {
namespace {

class ExactTest : public KitTest {
 protected:
  // A canvas over a W x H bitmap of the test's own pixels.
  void Start(int w, int h, uint32_t fill = 0) {
    pixels_.assign((size_t)w * h, fill);
    width_ = w;
    bitmap_ = new GfxBitmap();
    ASSERT_TRUE(bitmap_->Bind(pixels_.data(), w, h, (UINT32)w * 4));
    canvas_ = new GfxCanvas();
    ASSERT_TRUE(canvas_->Bind(bitmap_));
  }
  void Finish() {
    delete canvas_;
    if (bitmap_ != nullptr) bitmap_->Unref();
    canvas_ = nullptr;
    bitmap_ = nullptr;
  }
  void TearDown() override {
    Finish();
    KitTest::TearDown();
  }
  uint32_t At(int x, int y) const { return pixels_[(size_t)y * width_ + x]; }

  std::vector<uint32_t> pixels_;
  int width_ = 0;
  GfxBitmap *bitmap_ = nullptr;
  GfxCanvas *canvas_ = nullptr;
};

TEST_F(ExactTest, ColourMatrixMapsColoursExactly) {
  struct Case {
    const char *name;
    float m[20];
    GfxColor in, out;
  } cases[] = {
      {"identity", {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}, 0x80123456, 0x80123456},
      {"red and blue swapped", {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 0xFF102030, 0xFF302010},
      {"offsets in colour units", {1, 0, 0, 0, 16, 0, 1, 0, 0, -16, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}, 0xFF102030, 0xFF201030},
      {"clamped at both ends", {2, 0, 0, 0, 0, 0, 1, 0, 0, -100, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}, 0xFFA03040, 0xFFFF0040},
      {"alpha from red, rounded", {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 0, 0, 0}, 0xFF650000, 0x33650000},
      {"grey from the channels", {0.25f, 0.5f, 0.25f, 0, 0, 0.25f, 0.5f, 0.25f, 0, 0, 0.25f, 0.5f, 0.25f, 0, 0, 0, 0, 0, 1, 0},
       0xFF408040, 0xFF606060},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GfxColorMatrixFilter *f = GfxColorMatrixFilter::Create(c.m);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FilterColor(c.in), c.out);
    // The same through drawing: a filled rectangle carries the filtered colour.
    Start(4, 4);
    GfxPaint p;
    p.Color = c.in;
    p.SetColorFilter(f);
    canvas_->PaintRect({0, 0, 4, 4}, p);
    EXPECT_EQ(At(2, 2), GfxPremultiply(c.out));
    f->Unref();
    Finish();
  }
}

TEST_F(ExactTest, ColourMatrixFiltersBitmaps) {
  Start(8, 8);
  uint32_t px[4] = {GfxPremultiply(0xFF102030), GfxPremultiply(0xFF102030), GfxPremultiply(0xFF102030), GfxPremultiply(0xFF102030)};
  GfxBitmap *b = new GfxBitmap();
  ASSERT_TRUE(b->Bind(px, 2, 2, 8));
  float swap[20] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  GfxColorMatrixFilter *f = GfxColorMatrixFilter::Create(swap);
  GfxPaint p;
  p.SetColorFilter(f);
  f->Unref();
  canvas_->PaintBitmap(b, 3, 3, p);
  EXPECT_EQ(At(3, 3), 0xFF302010u);
  EXPECT_EQ(At(4, 4), 0xFF302010u);
  EXPECT_EQ(At(5, 5), 0u);
  EXPECT_EQ(px[0], GfxPremultiply(0xFF102030));  // the source is left alone
  b->Unref();
}

// The columns and rows a drawing touched.
struct Extent {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Extent Touched(const std::vector<uint32_t> &px, int w) {
  Extent e;
  for (size_t i = 0; i < px.size(); ++i) {
    if (px[i] == 0) continue;
    int x = (int)(i % w), y = (int)(i / w);
    e.left = std::min(e.left, x);
    e.right = std::max(e.right, x);
    e.top = std::min(e.top, y);
    e.bottom = std::max(e.bottom, y);
  }
  return e;
}

TEST_F(ExactTest, BlurReachesExactlyItsRadius) {
  for (int radius : {1, 2, 5, 10, 30}) {
    SCOPED_TRACE(radius);
    for (INT32 style : {GfxBlurNormal, GfxBlurOuter}) {
      Start(200, 200);
      GfxBlurMaskFilter *blur = GfxBlurMaskFilter::Create((float)radius, style);
      ASSERT_NE(blur, nullptr);
      GfxPaint p;
      p.SetMaskFilter(blur);
      blur->Unref();
      canvas_->PaintRect({60, 70, 140, 130}, p);
      Extent e = Touched(pixels_, 200);
      EXPECT_EQ(e.left, 60 - radius);
      EXPECT_EQ(e.right, 139 + radius);
      EXPECT_EQ(e.top, 70 - radius);
      EXPECT_EQ(e.bottom, 129 + radius);
      if (style == GfxBlurOuter) {
        // Only the outside: the shape's own pixels stay clear.
        EXPECT_EQ(At(100, 100), 0u);
        EXPECT_EQ(At(60 + radius, 100), 0u);
      } else if (2 * radius + 1 <= 60) {
        EXPECT_EQ(At(100, 100), 0xFF000000u);  // the box lies inside the shape
      }
      EXPECT_NE(At(60 - radius, 100), 0u);
      Finish();
    }
  }
  // No blur for a radius of 0 or less.
  EXPECT_EQ(GfxBlurMaskFilter::Create(0, GfxBlurNormal), nullptr);
  EXPECT_EQ(GfxBlurMaskFilter::Create(-3, GfxBlurOuter), nullptr);
}

// A blurred shape, bitmap or glyph at the canvas's edge under a path clip:
// its mask reaches past the target on two sides, and only the part on the
// target is clipped and drawn (nothing beyond the clip mask is read).
TEST_F(ExactTest, BlurredDrawingAtTheEdgeUnderAPathClipStaysInside) {
  const struct Case {
    const char *name;
    int what;  // 0 a rect, 1 a bitmap, 2 a glyph
  } cases[] = {{"rect", 0}, {"bitmap", 1}, {"glyph", 2}};
  uint32_t red[16 * 16];
  for (uint32_t &px : red) px = 0xFFFF0000u;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Start(60, 60);
    GfxPath oval;
    oval.AddOval({0, 0, 60, 60});
    canvas_->IntersectClipPath(oval, TRUE);
    GfxBlurMaskFilter *blur = GfxBlurMaskFilter::Create(8, GfxBlurNormal);
    ASSERT_NE(blur, nullptr);
    GfxPaint p;
    p.Color = 0xFFFF0000u;
    p.SetMaskFilter(blur);
    blur->Unref();
    if (c.what == 0) {
      canvas_->PaintRect({40, 40, 70, 70}, p);
    } else if (c.what == 1) {
      GfxBitmap *bitmap = new GfxBitmap();
      ASSERT_TRUE(bitmap->Bind(red, 16, 16, 16 * 4));
      canvas_->PaintBitmapRect(bitmap, nullptr, {40, 40, 75, 75}, p);
      bitmap->Unref();
    } else {
      p.TextSize = 40;
      canvas_->PaintCodePoint('M', 35, 70, p);
    }
    // Outside the oval nothing; inside, next to the shape, its colour.
    EXPECT_EQ(At(59, 59), 0u);
    EXPECT_EQ(At(58, 52), 0u);
    EXPECT_NE(At(45, 45) & 0xFF000000u, 0u);
    EXPECT_NE(At(50, 50) & 0xFF000000u, 0u);
    Finish();
  }
}

TEST_F(ExactTest, SaveAndRestoreStack) {
  Start(100, 100);
  GfxPaint p;
  p.Color = 0xFFFF0000;
  EXPECT_EQ(canvas_->SaveCount(), 1);
  EXPECT_EQ(canvas_->Save(), 1);
  canvas_->Translate(10, 20);
  canvas_->IntersectClip({0, 0, 30, 30});
  EXPECT_EQ(canvas_->ClipBounds().Left, 10);
  EXPECT_EQ(canvas_->ClipBounds().Bottom, 50);
  EXPECT_EQ(canvas_->Save(), 2);
  canvas_->Scale(2, 2);
  canvas_->Rotate(90, 0, 0);
  EXPECT_EQ(canvas_->SaveCount(), 3);
  canvas_->Restore();
  EXPECT_EQ(canvas_->Matrix().Tx, 10);
  EXPECT_EQ(canvas_->Matrix().A, 1);
  canvas_->PaintRect({0, 0, 100, 100}, p);  // clipped to 10..40 x 20..50
  EXPECT_EQ(At(10, 20), 0xFFFF0000u);
  EXPECT_EQ(At(39, 49), 0xFFFF0000u);
  EXPECT_EQ(At(40, 49), 0u);
  EXPECT_EQ(At(9, 20), 0u);
  canvas_->Restore();
  EXPECT_EQ(canvas_->SaveCount(), 1);
  EXPECT_EQ(canvas_->Matrix().Tx, 0);
  EXPECT_EQ(canvas_->ClipBounds().Right, 100);
  canvas_->Restore();  // at the bottom: nothing
  EXPECT_EQ(canvas_->SaveCount(), 1);
  for (int i = 0; i < 40; ++i) canvas_->Save();  // the stack grows
  canvas_->Translate(1, 1);
  EXPECT_EQ(canvas_->SaveCount(), 41);
  canvas_->RestoreToCount(1);
  EXPECT_EQ(canvas_->Matrix().Tx, 0);
}

TEST_F(ExactTest, GroupIsCompositedAtItsAlphaOnRestore) {
  Start(20, 20, 0xFF0000FF);
  GfxPaint p;
  p.Color = 0xFFFF0000;
  EXPECT_EQ(canvas_->BeginGroup(0x80), 1);
  canvas_->PaintRect({0, 0, 10, 20}, p);
  canvas_->PaintRect({5, 0, 10, 20}, p);  // overlaps within the group: no double blending
  EXPECT_EQ(At(2, 2), 0xFF0000FFu);        // nothing shows before the restore
  canvas_->Restore();
  EXPECT_EQ(At(2, 2), At(7, 2));
  EXPECT_EQ(At(2, 2), 0xFF80007Fu);
  EXPECT_EQ(At(15, 2), 0xFF0000FFu);
}

TEST_F(ExactTest, RotationAboutAPointAndHardEdgesWithoutAntiAliasing) {
  Start(40, 40);
  GfxPaint p;
  p.Color = 0xFF00FF00;
  canvas_->Rotate(90, 20, 20);
  canvas_->PaintRect({20, 10, 30, 20}, p);  // becomes x 20..30, y 20..30
  Extent e = Touched(pixels_, 40);
  EXPECT_EQ(e.left, 20);
  EXPECT_EQ(e.right, 29);
  EXPECT_EQ(e.top, 20);
  EXPECT_EQ(e.bottom, 29);
  for (uint32_t px : pixels_) EXPECT_TRUE(px == 0 || px == 0xFF00FF00u);
}

TEST_F(ExactTest, TextMetricsAndAdvancesComeFromTheFont) {
  GfxPaint p;
  p.TextSize = 20;
  GfxFontMetrics m;
  ASSERT_TRUE(GfxGetFontMetrics(p, &m));
  EXPECT_LT(m.Ascent, -10);
  EXPECT_GT(m.Descent, 2);
  const GfxGlyph *w = GfxFindGlyph(p, 'W');
  const GfxGlyph *i = GfxFindGlyph(p, 'i');
  ASSERT_NE(w, nullptr);
  ASSERT_NE(i, nullptr);
  EXPECT_GT(w->Advance, i->Advance);
  EXPECT_EQ(w->Advance % 1024, 0);  // whole 26.6 units in 16.16
  EXPECT_EQ(GfxFindGlyph(p, 'W'), w);  // cached
  p.TextSize = 40;
  EXPECT_NEAR(GfxAdvanceOf(p, 'W'), 2 * w->Advance / 65536.0, 2.0);
  p.TextSize = 0;
  EXPECT_EQ(GfxFindGlyph(p, 'W'), nullptr);
}

TEST_F(ExactTest, StrokedContoursThatStayOnTheirFirstPointDrawNothing) {
  Start(16, 16);
  GfxPaint p;
  p.AntiAlias = TRUE;
  p.Style = GfxStyleStroke;
  p.StrokeWidth = 4;
  p.Color = 0xFFFF0000;
  canvas_->PaintLine(8, 8, 8, 8, p);
  const GfxPoint same[3] = {{5, 5}, {5, 5}, {5, 5}};
  canvas_->PaintPolyline(same, 3, p);
  for (uint32_t px : pixels_) EXPECT_EQ(px, 0u);
  // Beside a contour that does move, that one is still stroked.
  GfxPath path;
  path.MoveTo(3, 3);
  path.LineTo(3, 3);
  path.MoveTo(2, 10);
  path.LineTo(14, 10);
  canvas_->PaintPath(path, p);
  EXPECT_EQ(At(3, 3), 0u);
  EXPECT_EQ(At(8, 10), 0xFFFF0000u);
}

}  // namespace
}  // namespace gfxtest
