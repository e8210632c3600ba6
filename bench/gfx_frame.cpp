// The graphics kit against a plain copy of a 1024 x 768 frame: a full frame
// (background, 40 rounded panels with text, a scaled bitmap), one focused
// panel redrawn, and one full-screen blit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gfx/gfx_canvas.h"
#include "gfx/gfx_text.h"
#include "platform/platform.h"
#include "support/tables.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

struct Scene {
  host::Platform platform;
  GfxBitmap *back = nullptr;
  GfxBitmap *screen = nullptr;
  GfxBitmap *picture = nullptr;
  GfxCanvas *canvas = nullptr;
  Scene() {
    SupportLibraryInit(platform.FirmwareImage(), platform.SystemTable());
    back = new GfxBitmap();
    back->Allocate(kWidth, kHeight);
    screen = new GfxBitmap();
    screen->Allocate(kWidth, kHeight);
    screen->Erase(0xFF203040);
    screen->SetOpaque(true);
    picture = new GfxBitmap();
    picture->Allocate(256, 192);
    // Red follows x, green follows y and blue their exclusive or, so pixel (3, 5) is (3, 5, 6).
    // The 256 x 192 size keeps each value within a byte, and alpha is full everywhere.
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 256; ++x) picture->Row(y)[x] = GfxPremultiply(GfxArgb(0xFF, x, y, (x ^ y) & 0xFF));
    canvas = new GfxCanvas();
    canvas->Bind(back);
  }
  // The canvas goes first because it is bound to the back bitmap. The bitmaps are reference
  // counted, so they are released with Unref and not deleted.
  ~Scene() {
    delete canvas;
    back->Unref();
    screen->Unref();
    picture->Unref();
    GfxTextShutdown();
  }

  void Panel(int i) {
    // Eight panels to a row, 126 apart across and 140 down. Panel 9 is column 1 of row 1, at x =
    // 16 + 126 = 142 and y = 40 + 140 = 180.
    float x = 16 + (i % 8) * 126.0f, y = 40 + (i / 8) * 140.0f;
    GfxPaint p;
    p.AntiAlias = true;
    p.Color = 0xE0304860;
    canvas->PaintRoundRect({x, y, x + 116, y + 128}, 10, 10, p);
    p.Style = GfxStyleStroke;
    p.StrokeWidth = 1;
    p.Color = 0xFF6090C0;
    // The half-pixel inset puts the centre of the one-pixel stroke on pixel centres; on whole
    // coordinates the line would straddle two pixels and blur.
    canvas->PaintRoundRect({x + 0.5f, y + 0.5f, x + 115.5f, y + 127.5f}, 10, 10, p);
    GfxPaint t;
    t.AntiAlias = true;
    t.Color = 0xFFFFFFFF;
    t.TextSize = 14;
    static const char *kLabels[] = {"CPU Ratio", "Memory", "Fan Speed", "Boot Order", "Voltage"};
    for (int line = 0; line < 2; ++line) {
      // The labels rotate with the panel and line: panel 9 shows "Voltage" (9 % 5 = 4), then "CPU
      // Ratio" (10 % 5 = 0).
      const char *s = kLabels[(i + line) % 5];
      float tx = x + 10, ty = y + 30 + line * 22.0f;
      for (; *s; ++s) {
        canvas->PaintCodePoint((UINT32)*s, tx, ty, t);
        // There is no text layout here: the pen moves by each glyph's advance, and each ASCII char
        // serves directly as its code point.
        tx += GfxAdvanceOf(t, (UINT32)*s);
      }
    }
  }

  void Frame() {
    GfxPaint bg;
    bg.Color = 0xFF101820;
    canvas->PaintRect({0, 0, (float)kWidth, (float)kHeight}, bg);
    for (int i = 0; i < 40; ++i) Panel(i);
    GfxPaint b;
    b.FilterBitmap = true;
    // The 256 x 192 picture is drawn at 512 x 384, twice its size, with filtering. It covers the
    // lower right panels, and its last 36 rows fall below the 768-row frame.
    canvas->PaintBitmapRect(picture, nullptr, {500, 420, 1012, 804}, b);
  }
};

// Made on first use and kept until the process ends, so the canvas benchmarks share one set of
// bitmaps and a warm glyph cache.
Scene &TheScene() {
  static Scene *scene = new Scene();
  return *scene;
}

void BM_MemcpyFrame(benchmark::State &state) {
  std::vector<uint32_t> a(kWidth * kHeight, 1), b(kWidth * kHeight, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyFrame);

void BM_FullFrame(benchmark::State &state) {
  Scene &s = TheScene();
  s.Frame();  // the glyph cache warm, as after the first frame
  for (auto _ : state) {
    s.Frame();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FullFrame);

void BM_FocusedPanel(benchmark::State &state) {
  Scene &s = TheScene();
  s.Frame();
  for (auto _ : state) {
    s.canvas->Save();
    // This is exactly the rectangle of panel 9, 116 x 128 from (142, 180); it must follow any
    // change to the grid in Panel. Save and Restore keep the clip from carrying over into the next
    // pass.
    s.canvas->IntersectClip({142, 180, 258, 308});
    GfxPaint bg;
    bg.Color = 0xFF101820;
    // The panel's fill is translucent (alpha 0xE0), so the background has to be repainted first,
    // or each pass would blend over the last one.
    s.canvas->PaintRect({142, 180, 258, 308}, bg);
    s.Panel(9);
    s.canvas->Restore();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FocusedPanel);

void BM_FullScreenBlit(benchmark::State &state) {
  Scene &s = TheScene();
  GfxPaint p;
  for (auto _ : state) {
    s.canvas->PaintBitmap(s.screen, 0, 0, p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FullScreenBlit);

}  // namespace
