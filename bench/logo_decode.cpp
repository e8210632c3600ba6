// The logo decoders against libjpeg-turbo (its plain C path) and stb_image on
// the same 1024 x 768 and 1920 x 1080 pictures: baseline 4:2:0 JPEG and
// 24-bit BMP.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <turbojpeg.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

#include "platform/devices/boot_logo/bmp_file.h"
#include "platform/platform.h"
#include "post/bmp_decoder.h"
#include "post/jpeg_decoder.h"
#include "support/pool.h"
#include "support/tables.h"

namespace {

// Tightly packed RGB that mixes smooth and hard content: red forms rings around the centre (128 ±
// 127, so 1 to 255), green is a ramp from left to right, and blue a checkerboard of 64-pixel
// squares. Both file makers start from it, so the JPEG and BMP show the same picture.
std::vector<uint8_t> Picture(int w, int h) {
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t *p = &rgb[(size_t(y) * w + x) * 3];
      const double d = std::hypot(x - w / 2.0, y - h / 2.0);
      p[0] = uint8_t(128 + 127 * std::sin(d / 40));
      p[1] = uint8_t(x * 255 / w);
      p[2] = uint8_t((x / 64 + y / 64) % 2 ? 220 : 30);
    }
  return rgb;
}

std::vector<uint8_t> Jpeg(int w, int h) {
  const std::vector<uint8_t> rgb = Picture(w, h);
  tjhandle tj = tjInitCompress();
  unsigned char *out = nullptr;
  unsigned long size = 0;
  // The null buffer lets the library allocate the output, so it must go back through tjFree, after
  // the copy into the vector. Pitch 0 means rows without padding. There is nothing to measure
  // without an input file, so a failure ends the program.
  if (tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0) != 0) std::abort();
  std::vector<uint8_t> file(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return file;
}

std::vector<uint8_t> Bmp(int w, int h) {
  const std::vector<uint8_t> rgb = Picture(w, h);
  return host::BmpFile24(uint32_t(w), uint32_t(h), [&](uint32_t x, uint32_t y) {
    const uint8_t *p = &rgb[(size_t(y) * w + x) * 3];
    // Packs the pixel as 0xRRGGBB, the form the writer's callback returns.
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  });
}

void Firmware() {
  // The static initializer runs once however many benchmarks call this, and the platform is never
  // deleted, so the tables given to the support library stay valid for the whole process.
  static host::Platform *platform = [] {
    // libjpeg-turbo's plain C path, as the goal is stated against it.
    setenv("JSIMD_FORCENONE", "1", 1);
    auto *p = new host::Platform();
    SupportLibraryInit(p->FirmwareImage(), p->SystemTable());
    return p;
  }();
  (void)platform;
}

void OurJpeg(benchmark::State &state) {
  Firmware();
  const std::vector<uint8_t> file = Jpeg(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels = nullptr;
    UINTN size = 0, h = 0, pw = 0, w = 0;
    if (DecodeJpegImage(file.data(), file.size(), &pixels, &size, &h, &pw, &w) != EFI_SUCCESS) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pixels);
    // The decoder hands over a new pixel buffer each pass. It is released inside the loop, so
    // allocation and release are part of the time, and memory does not grow with the iteration
    // count.
    FreeAndClear(&pixels);
  }
  // Throughput counts decoded 32-bit pixels, not file bytes: 1024 x 768 is 3145728 bytes a pass.
  // The decoders all use this measure, so their rates compare directly. The cast comes first so
  // that the product is computed in 64 bits.
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1) * 4);
}

void TurboJpeg(benchmark::State &state) {
  Firmware();
  const std::vector<uint8_t> file = Jpeg(int(state.range(0)), int(state.range(1)));
  tjhandle tj = tjInitDecompress();
  // One output buffer serves all passes, so its allocation is outside the timing.
  std::vector<uint8_t> out(size_t(state.range(0)) * state.range(1) * 4);
  for (auto _ : state) {
    // BGRX writes four bytes per pixel in the blue, green, red order of a BLT pixel, and the flag
    // selects the accurate inverse DCT.
    if (tjDecompress2(tj, file.data(), (unsigned long)file.size(), out.data(), int(state.range(0)), 0, int(state.range(1)), TJPF_BGRX,
                      TJFLAG_ACCURATEDCT) != 0)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  tjDestroy(tj);
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1) * 4);
}

void StbImage(benchmark::State &state, bool jpeg) {
  const std::vector<uint8_t> file = jpeg ? Jpeg(int(state.range(0)), int(state.range(1))) : Bmp(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels whatever the file holds, so 24-bit input is
    // expanded as well; n receives the file's own channel count.
    stbi_uc *p = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4);
    if (p == nullptr) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(p);
    stbi_image_free(p);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1) * 4);
}
void StbJpeg(benchmark::State &state) { StbImage(state, true); }
void StbBmp(benchmark::State &state) { StbImage(state, false); }

void OurBmp(benchmark::State &state) {
  Firmware();
  const std::vector<uint8_t> file = Bmp(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels = nullptr;
    UINTN size = 0, h = 0, w = 0;
    if (DecodeBmpImage(file.data(), file.size(), &pixels, &size, &h, &w) != EFI_SUCCESS) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pixels);
    FreeAndClear(&pixels);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1) * 4);
}

// Memory speed: copying the BMP's pixel bytes into a new 32-bit buffer.
void MemoryCopy(benchmark::State &state) {
  const std::vector<uint8_t> file = Bmp(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    std::vector<uint8_t> out(size_t(state.range(0)) * state.range(1) * 4);
    // Skips the 54 header bytes. Both widths give 24-bit rows that are a multiple of four (3072
    // and 5760 bytes), so there is no row padding, and the three bytes per pixel fit in the four
    // reserved.
    std::copy(file.begin() + 54, file.end(), out.begin());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1) * 4);
}

// Starts with the arrow so that it can follow BENCHMARK(...) directly. Each pair is width, then
// height, read back as range(0) and range(1).
#define SIZES ->Args({1024, 768})->Args({1920, 1080})->Unit(benchmark::kMillisecond)
BENCHMARK(OurJpeg) SIZES;
BENCHMARK(TurboJpeg) SIZES;
BENCHMARK(StbJpeg) SIZES;
BENCHMARK(OurBmp) SIZES;
BENCHMARK(StbBmp) SIZES;
BENCHMARK(MemoryCopy) SIZES;

}  // namespace
