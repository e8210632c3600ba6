// A 24-bit bottom-up BMP file (40-byte info header, rows padded to 4 bytes)
// of a picture given pixel by pixel, for board logos, tests and benchmarks.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

// Pixel(x, y) gives 0x00RRGGBB, y = 0 the top row.
template <class PixelFn>
std::vector<uint8_t> BmpFile24(uint32_t width, uint32_t height, PixelFn Pixel) {
  const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  std::vector<uint8_t> f(54 + stride * height, 0);
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + i] = uint8_t(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put(2, uint32_t(f.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, uint32_t(stride * height), 4);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) put(54 + size_t(height - 1 - y) * stride + size_t(x) * 3, Pixel(x, y), 3);
  return f;
}

}  // namespace host
