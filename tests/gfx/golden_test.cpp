// The kit's pictures against cairo's: each scene is drawn by both into
// 256 x 256 premultiplied ARGB and must agree within a PSNR bound.
#include <cairo/cairo-ft.h>
#include <cairo/cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx/gfx_canvas.h"
#include "gfx/gfx_text.h"
#include "gfx/port/gfx_file.h"
#include "gfx_fixture.h"

namespace gfxtest {
namespace {

// The side of both pictures in pixels, which makes a row 1024 bytes. The scenes below write their
// coordinates for this size, so a change here means redrawing them.
constexpr int kSize = 256;

// Averages the squared difference over all four 8-bit channels, alpha included, and turns it into
// decibels. If every channel is off by 1, the mean is 1 and the result about 48.1; a bound of 40
// allows a mean of about 6.5, a bound of 35 about 20.6. Identical pictures would divide by zero,
// so they score 99. The count must be above 0.
double Psnr(const uint32_t *a, const uint32_t *b, int count) {
  double sum = 0;
  for (int i = 0; i < count; ++i)
    for (int shift = 0; shift < 32; shift += 8) {
      double d = double((a[i] >> shift) & 0xFF) - double((b[i] >> shift) & 0xFF);
      sum += d * d;
    }
  double mse = sum / (count * 4.0);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Takes a colour that is not premultiplied, as cairo's source call expects; cairo multiplies by
// alpha itself. 0xC0E04020 becomes red 224/255 at alpha 192/255.
void CairoColor(cairo_t *cr, uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

// Only the corners are drawn: cairo joins each arc to the end of the one before with a straight
// line, which gives the sides. The new sub-path keeps the first arc from being joined to an
// earlier point. It takes a width and height where the kit's rectangles take right and bottom, so
// {20, 20, 236, 120} is passed here as 20, 20, 216, 100.
void CairoRoundRect(cairo_t *cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// A 64 x 48 test picture with a transparent hole: premultiplied pixels.
std::vector<uint32_t> TestPicture() {
  std::vector<uint32_t> px(64 * 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // The bounds are strict, so the patch covers x 25 to 39 and y 17 to 31, at about half alpha
      // rather than fully clear.
      uint32_t a = (x > 24 && x < 40 && y > 16 && y < 32) ? 0x80 : 0xFF;
      // The ramps stay within a byte (63 * 4 = 252, 47 * 5 = 235), while blue alternates in 8 x 8
      // squares, so a shifted, flipped or badly scaled picture shows up in the score.
      uint32_t r = x * 4, g = y * 5, b = ((x / 8 + y / 8) & 1) ? 0xFF : 0x20;
      px[y * 64 + x] = GfxPremultiply(GfxArgb(a, r, g, b));
    }
  return px;
}

// One picture described twice. Both functions start from the same opaque white pixels and must
// make the same marks in the same order; min_psnr is the lowest score accepted, in decibels.
struct Scene {
  const char *name;
  double min_psnr;
  std::function<void(GfxCanvas &)> kit;
  std::function<void(cairo_t *)> cairo;
};

class GoldenTest : public KitTest {};

TEST_F(GoldenTest, ScenesAgreeWithCairo) {
  std::vector<uint32_t> picture = TestPicture();
  FT_Library ft = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&ft), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Face(ft, FW_BUILTIN_FONT, 0, &face), 0);
  // The cairo face refers to the FreeType face without owning it, so the test closes that one
  // itself at the end.
  cairo_font_face_t *cairoFace = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_TARGET_NORMAL);

  std::vector<Scene> scenes = {
      {"rounded rectangles filled and stroked", 40,
       [](GfxCanvas &c) {
         GfxPaint p;
         p.AntiAlias = true;
         p.Color = 0xFF3070C0;
         c.PaintRoundRect({20, 20, 236, 120}, 16, 16, p);
         p.Style = GfxStyleStroke;
         p.StrokeWidth = 3;
         p.Color = 0xC0E04020;
         // The edges lie on half pixels so that the 3 wide stroke ends on whole ones: around 30.5
         // it covers 29 to 32.
         c.PaintRoundRect({30.5f, 140.5f, 226.5f, 230.5f}, 20, 20, p);
       },
       [](cairo_t *cr) {
         CairoRoundRect(cr, 20, 20, 216, 100, 16);
         CairoColor(cr, 0xFF3070C0);
         cairo_fill(cr);
         CairoRoundRect(cr, 30.5, 140.5, 196, 90, 20);
         CairoColor(cr, 0xC0E04020);
         cairo_set_line_width(cr, 3);
         cairo_stroke(cr);
       }},
      {"hairlines", 35,
       [](GfxCanvas &c) {
         GfxPaint p;
         p.AntiAlias = true;
         p.Style = GfxStyleStroke;
         p.StrokeWidth = 0;
         p.Color = 0xFF000000;
         c.Scale(2, 2);  // a hairline stays one pixel wide
         for (int i = 0; i < 8; ++i) c.PaintLine(5, 5.25f + i * 15, 120, 10.25f + i * 14, p);
         c.PaintLine(64.25f, 2, 64.25f, 126, p);
       },
       [](cairo_t *cr) {
         CairoColor(cr, 0xFF000000);
         cairo_set_line_width(cr, 1);
         for (int i = 0; i < 8; ++i) {
           // The kit's coordinates are doubled by hand: a cairo scale of 2 would also double the
           // line width of 1. The vertical line at 64.25 becomes 128.5, the middle of pixel column
           // 128.
           cairo_move_to(cr, 10, 2 * (5.25 + i * 15));
           cairo_line_to(cr, 240, 2 * (10.25 + i * 14));
         }
         cairo_move_to(cr, 128.5, 4);
         cairo_line_to(cr, 128.5, 252);
         cairo_stroke(cr);
       }},
      {"rotated and scaled bitmap with alpha", 40,
       [&picture](GfxCanvas &c) {
         GfxBitmap *b = new GfxBitmap();
         ASSERT_TRUE(b->Bind(picture.data(), 64, 48, 64 * 4));
         GfxPaint p;
         p.AntiAlias = true;
         p.FilterBitmap = true;
         p.SetAlpha(0xC0);
         // The pivot is also the centre of the target rectangle, so the picture turns in place.
         // The rectangle is 160 x 96, which stretches the 64 x 48 picture by 2.5 across and 2
         // down.
         c.Rotate(30, 128, 128);
         c.PaintBitmapRect(b, nullptr, {48, 80, 208, 176}, p);
         b->Unref();
       },
       [&picture](cairo_t *cr) {
         cairo_surface_t *s = cairo_image_surface_create_for_data((unsigned char *)picture.data(), CAIRO_FORMAT_ARGB32, 64, 48, 256);
         cairo_translate(cr, 128, 128);
         cairo_rotate(cr, 30 * M_PI / 180);
         cairo_translate(cr, -128, -128);
         // The clip is set after the rotation, so it turns with the picture, and before the scale,
         // so it is in target units. Without it the padded pattern would smear the picture's edge
         // pixels over the whole surface.
         cairo_rectangle(cr, 48, 80, 160, 96);
         cairo_clip(cr);
         cairo_translate(cr, 48, 80);
         cairo_scale(cr, 160.0 / 64, 96.0 / 48);
         cairo_set_source_surface(cr, s, 0, 0);
         cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
         // Padding makes the bilinear filter repeat the edge pixels; otherwise the border would
         // fade into transparency.
         cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
         cairo_paint_with_alpha(cr, 0xC0 / 255.0);
         cairo_surface_destroy(s);
       }},
      {"bitmap at a whole-pixel place with alpha, then under a round clip", 40,
       [&picture](GfxCanvas &c) {
         GfxBitmap *b = new GfxBitmap();
         ASSERT_TRUE(b->Bind(picture.data(), 64, 48, 64 * 4));
         GfxPaint p;
         p.SetAlpha(0x80);
         c.PaintBitmap(b, 20, 30, p);
         GfxPath clip;
         clip.AddRoundRect({100, 100, 240, 220}, 30, 30);
         c.IntersectClipPath(clip, true);
         p.SetAlpha(0xC0);
         // Both rectangles are exactly 64 x 48, so nothing is scaled. This one crosses the clip's
         // rounded top left corner, the next lies wholly inside the clip, and they overlap in 4 x
         // 8 pixels, so their order matters.
         c.PaintBitmapRect(b, nullptr, {90, 110, 154, 158}, p);
         c.PaintBitmapRect(b, nullptr, {150, 150, 214, 198}, p);
         b->Unref();
       },
       [&picture](cairo_t *cr) {
         cairo_surface_t *s = cairo_image_surface_create_for_data((unsigned char *)picture.data(), CAIRO_FORMAT_ARGB32, 64, 48, 256);
         cairo_set_source_surface(cr, s, 20, 30);
         cairo_paint_with_alpha(cr, 0x80 / 255.0);
         CairoRoundRect(cr, 100, 100, 140, 120, 30);
         cairo_clip(cr);
         cairo_set_source_surface(cr, s, 90, 110);
         cairo_paint_with_alpha(cr, 0xC0 / 255.0);
         cairo_set_source_surface(cr, s, 150, 150);
         cairo_paint_with_alpha(cr, 0xC0 / 255.0);
         cairo_surface_destroy(s);
       }},
      {"radial gradient", 40,
       [](GfxCanvas &c) {
         GfxPaint p;
         p.AntiAlias = true;
         GfxRadialGradient *g = GfxRadialGradient::Create({100, 128}, 90, 0xFF20A0FF, 0x00000000);
         ASSERT_NE(g, nullptr);
         p.SetShader(g);
         // The gradient is still drawn with after this, so the paint has to hold a reference of
         // its own.
         g->Unref();
         c.PaintRect({0, 0, 256, 256}, p);
       },
       [](cairo_t *cr) {
         cairo_pattern_t *g = cairo_pattern_create_radial(100, 128, 0, 100, 128, 90);
         cairo_pattern_add_color_stop_rgba(g, 0, 0x20 / 255.0, 0xA0 / 255.0, 1, 1);
         cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0);
         // Beyond radius 90 the last stop goes on, which is fully transparent, so the white
         // background stays.
         cairo_pattern_set_extend(g, CAIRO_EXTEND_PAD);
         cairo_set_source(cr, g);
         cairo_paint(cr);
         cairo_pattern_destroy(g);
       }},
      {"clipped paths", 40,
       [](GfxCanvas &c) {
         GfxPath clip;
         clip.AddOval({28, 28, 228, 228});
         c.Save();
         c.IntersectClipPath(clip, true);
         c.IntersectClip({0, 0, 256, 180});
         GfxPaint p;
         p.AntiAlias = true;
         p.Color = 0xFF208040;
         GfxPath star;
         star.MoveTo(128, 10);
         star.LineTo(240, 240);
         star.LineTo(10, 90);
         star.LineTo(246, 90);
         star.LineTo(16, 240);
         star.Close();
         // The star's outline crosses itself and winds twice round the middle, so this rule leaves
         // the middle empty where a non-zero rule would fill it.
         star.SetFillRule(GfxFillEvenOdd);
         c.PaintPath(star, p);
         c.Restore();
         p.Color = 0x80FF0000;
         // The rectangle starts at 200, below the clip's lower edge at 180, so a clip that
         // outlived the restore would hide it entirely.
         c.PaintRect({0, 200, 256, 256}, p);  // after the restore: unclipped
       },
       [](cairo_t *cr) {
         cairo_save(cr);
         cairo_arc(cr, 128, 128, 100, 0, 2 * M_PI);
         cairo_clip(cr);
         cairo_rectangle(cr, 0, 0, 256, 180);
         cairo_clip(cr);
         cairo_move_to(cr, 128, 10);
         cairo_line_to(cr, 240, 240);
         cairo_line_to(cr, 10, 90);
         cairo_line_to(cr, 246, 90);
         cairo_line_to(cr, 16, 240);
         cairo_close_path(cr);
         cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
         CairoColor(cr, 0xFF208040);
         cairo_fill(cr);
         cairo_restore(cr);
         cairo_rectangle(cr, 0, 200, 256, 56);
         CairoColor(cr, 0x80FF0000);
         cairo_fill(cr);
       }},
      {"text in two sizes", 40,
       [](GfxCanvas &c) {
         GfxPaint p;
         p.AntiAlias = true;
         p.Color = 0xFF101010;
         const char *text = "Boot Menu";
         for (float size : {14.0f, 32.0f}) {
           p.TextSize = size;
           float x = 10, y = size == 14 ? 40.0f : 120.0f;
           for (const char *s = text; *s; ++s) {
             c.PaintCodePoint((UINT32)*s, x, y, p);
             // The kit's side moves the pen glyph by glyph, while cairo lays out the whole string
             // itself, so a wrong advance shifts every later glyph and lowers the score.
             x += GfxAdvanceOf(p, (UINT32)*s);
           }
         }
       },
       [cairoFace](cairo_t *cr) {
         cairo_set_font_face(cr, cairoFace);
         cairo_font_options_t *o = cairo_font_options_create();
         cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_DEFAULT);
         cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
         // Gray antialiasing keeps cairo from colouring glyph edges for subpixels.
         cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
         cairo_set_font_options(cr, o);
         cairo_font_options_destroy(o);
         CairoColor(cr, 0xFF101010);
         for (double size : {14.0, 32.0}) {
           cairo_set_font_size(cr, size);
           cairo_move_to(cr, 10, size == 14 ? 40 : 120);
           cairo_show_text(cr, "Boot Menu");
         }
       }},
  };

  for (const Scene &scene : scenes) {
    SCOPED_TRACE(scene.name);
    std::vector<uint32_t> ours(kSize * kSize, 0xFFFFFFFF), theirs(kSize * kSize, 0xFFFFFFFF);
    GfxBitmap *bitmap = new GfxBitmap();
    ASSERT_TRUE(bitmap->Bind(ours.data(), kSize, kSize, kSize * 4));
    GfxCanvas *canvas = new GfxCanvas();
    ASSERT_TRUE(canvas->Bind(bitmap));
    scene.kit(*canvas);
    delete canvas;
    bitmap->Unref();

    cairo_surface_t *surface = cairo_image_surface_create_for_data((unsigned char *)theirs.data(), CAIRO_FORMAT_ARGB32, kSize, kSize, kSize * 4);
    cairo_t *cr = cairo_create(surface);
    scene.cairo(cr);
    cairo_destroy(cr);
    // Cairo may hold back drawing until the flush, and the pixels are read straight from the
    // vector afterwards.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);

    double psnr = Psnr(ours.data(), theirs.data(), kSize * kSize);
    EXPECT_GE(psnr, scene.min_psnr) << "PSNR " << psnr;
    // Something was drawn at all.
    size_t changed = 0;
    // Two blank pictures would match perfectly and score 99, so the kit's pixels that are no
    // longer white are counted as well.
    for (uint32_t px : ours) changed += px != 0xFFFFFFFF;
    EXPECT_GT(changed, 500u);
  }
  cairo_font_face_destroy(cairoFace);
  // The face goes before its library, since closing the library also destroys the faces still open
  // in it.
  FT_Done_Face(face);
  FT_Done_FreeType(ft);
}

}  // namespace
}  // namespace gfxtest
