// The decoders as ratios in one run: the logo JPEG decoder against
// libjpeg-turbo's plain C path on the same baseline 4:2:0 pictures, and the
// widget framework's BMP decoder against a plain conversion loop over the same
// file (24-bit rows, and 32-bit rows with alpha, as the board's pictures
// are) and against stb_image. Each time is the best of several rounds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>
#include <turbojpeg.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

#include "gfx/gfx_image.h"
#include "gfx/gfx_text.h"
#include "platform/platform.h"
#include "post/jpeg_decoder.h"
#include "support/pool.h"
#include "support/tables.h"

namespace {

double Time(const std::function<void()> &Work) {
  const auto t0 = std::chrono::steady_clock::now();
  Work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The best time of each, the rounds taken in turn so that both see the same
// load of the machine.
std::vector<double> BestInTurn(int Rounds, const std::vector<std::function<void()>> &Works) {
  std::vector<double> best(Works.size(), 1e9);
  for (int i = 0; i < Rounds; ++i)
    for (size_t k = 0; k < Works.size(); ++k) best[k] = std::min(best[k], Time(Works[k]));
  return best;
}

void Firmware() {
  static host::Platform *platform = [] {
    setenv("JSIMD_FORCENONE", "1", 1);  // libjpeg-turbo's plain C path
    auto *p = new host::Platform();
    SupportLibraryInit(p->FirmwareImage(), p->SystemTable());
    return p;
  }();
  (void)platform;
}

uint32_t Shade(int x, int y, int w, int h) {
  const double d = std::hypot(x - w / 2.0, y - h / 2.0);
  return uint32_t(uint8_t(128 + 127 * std::sin(d / 40))) << 16 | uint32_t(x * 255 / w) << 8 | ((x / 64 + y / 64) % 2 ? 220u : 30u);
}

std::vector<uint8_t> Jpeg(int w, int h) {
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = Shade(x, y, w, h);
      uint8_t *p = &rgb[(size_t(y) * w + x) * 3];
      p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
    }
  tjhandle tj = tjInitCompress();
  unsigned char *out = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0) != 0) std::abort();
  std::vector<uint8_t> file(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return file;
}

void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A bottom-up BMP of 24 or 32 bits; the 32-bit one fades out to the right
// (every alpha from 255 down), as anti-aliased pictures have partly clear
// pixels.
std::vector<uint8_t> Bmp(int w, int h, int bits) {
  const size_t stride = (size_t(w) * bits / 8 + 3) & ~size_t(3);
  std::vector<uint8_t> b(54 + stride * h, 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 2, uint32_t(b.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, uint32_t(w));
  Put32(b, 22, uint32_t(h));
  b[26] = 1;
  b[28] = uint8_t(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t *p = &b[54 + size_t(y) * stride + size_t(x) * (bits / 8)];
      const uint32_t c = Shade(x, y, w, h);
      p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
      if (bits == 32) p[3] = uint8_t(x < w / 2 ? 255 : 255 - (x - w / 2) * 255 / (w - w / 2));
    }
  return b;
}

// The plain loop: each row of the file into premultiplied 32-bit pixels.
void PlainConvert(const std::vector<uint8_t> &File, int W, int H, int Bits, uint32_t *Out) {
  const size_t stride = (size_t(W) * Bits / 8 + 3) & ~size_t(3);
  for (int y = 0; y < H; ++y) {
    const uint8_t *in = File.data() + 54 + size_t(H - 1 - y) * stride;
    uint32_t *row = Out + size_t(y) * W;
    if (Bits == 24) {
      for (int x = 0; x < W; ++x, in += 3) row[x] = 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
    } else {
      for (int x = 0; x < W; ++x, in += 4) {
        const uint32_t a = in[3];
        auto mul = [a](uint32_t v) { const uint32_t t = v * a + 128; return (t + (t >> 8)) >> 8; };
        row[x] = a << 24 | mul(in[2]) << 16 | mul(in[1]) << 8 | mul(in[0]);
      }
    }
  }
}

void JpegAgainstTurbo(benchmark::State &state) {
  Firmware();
  const int w = int(state.range(0)), h = int(state.range(1));
  const std::vector<uint8_t> file = Jpeg(w, h);
  tjhandle tj = tjInitDecompress();
  std::vector<uint8_t> out(size_t(w) * h * 4);
  double ours = 0, turbo = 0;
  for (auto _ : state) {
    const std::vector<double> t = BestInTurn(15, {[&] {
      EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels = nullptr;
      UINTN size = 0, ph = 0, pw = 0, pwidth = 0;
      if (DecodeJpegImage(file.data(), file.size(), &pixels, &size, &ph, &pw, &pwidth) != EFI_SUCCESS) state.SkipWithError("decode failed");
      benchmark::DoNotOptimize(pixels);
      FreeAndClear(&pixels);
    }, [&] {
      if (tjDecompress2(tj, file.data(), (unsigned long)file.size(), out.data(), w, 0, h, TJPF_BGRX, TJFLAG_ACCURATEDCT) != 0)
        state.SkipWithError("decode failed");
      benchmark::DoNotOptimize(out.data());
    }});
    ours = t[0];
    turbo = t[1];
  }
  tjDestroy(tj);
  state.counters["ours_ms"] = ours * 1e3;
  state.counters["x_turbo_plain_c"] = ours / turbo;
}
BENCHMARK(JpegAgainstTurbo)->Args({1024, 768})->Args({1920, 1080})->Iterations(1)->Unit(benchmark::kMillisecond);

void WidgetBmpAgainstPlainLoop(benchmark::State &state) {
  Firmware();
  const int w = int(state.range(0)), h = int(state.range(1)), bits = int(state.range(2));
  const std::vector<uint8_t> file = Bmp(w, h, bits);
  double ours = 0, loop = 0, stb = 0;
  for (auto _ : state) {
    const std::vector<double> t = BestInTurn(15, {[&] {
      GfxMemoryStream stream(file.data(), file.size());
      GfxBitmap *b = GfxDecodeImage(&stream);
      if (b == nullptr) state.SkipWithError("decode failed");
      benchmark::DoNotOptimize(b);
      if (b != nullptr) b->Unref();
    }, [&] {
      // A new picture from the same pool each time, as a decoder makes.
      uint32_t *out = static_cast<uint32_t *>(AllocPool(size_t(w) * h * 4));
      if (out == nullptr) state.SkipWithError("no pool");
      else PlainConvert(file, w, h, bits, out);
      benchmark::DoNotOptimize(out);
      FreeAndClear(&out);
    }, [&] {
      int sw = 0, sh = 0, n = 0;
      stbi_uc *p = stbi_load_from_memory(file.data(), int(file.size()), &sw, &sh, &n, 4);
      if (p == nullptr) state.SkipWithError("stb failed");
      benchmark::DoNotOptimize(p);
      stbi_image_free(p);
    }});
    ours = t[0];
    loop = t[1];
    stb = t[2];
  }
  state.counters["ours_ms"] = ours * 1e3;
  state.counters["x_plain_loop"] = ours / loop;
  state.counters["x_stb_image"] = ours / stb;
}
BENCHMARK(WidgetBmpAgainstPlainLoop)
    ->Args({1024, 768, 24})
    ->Args({1024, 768, 32})
    ->Args({1920, 1080, 32})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
