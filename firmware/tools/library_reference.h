// What the firmware self-test's library checks and the host program that
// writes their expected results share: the parameters of each check, and
// the hash they compare bulk results with. Freestanding: the self-test
// includes it too.
#pragma once

#include <stddef.h>
#include <stdint.h>

constexpr uint32_t kPngWidth = 13;
constexpr uint32_t kPngHeight = 7;

constexpr uint32_t kGlyphPixels = 24;
constexpr uint32_t kGlyphCode = 'g';

// The glyph's coverage composited in colour over a patterned picture.
constexpr int kCompositeSize = 40;
constexpr int kCompositeX = 7;
constexpr int kCompositeY = 5;
constexpr uint16_t kCompositeColour[4] = {0x8000, 0x2000, 0xC000, 0xC000};  // red, green, blue, alpha

inline void FillCompositeTarget(uint32_t *pixels) {
  for (int y = 0; y < kCompositeSize; ++y)
    for (int x = 0; x < kCompositeSize; ++x)
      pixels[y * kCompositeSize + x] = 0xFF000000u | static_cast<uint32_t>(x * 6) << 16 | static_cast<uint32_t>(y * 6) << 8 | 0x30u;
}

// A two-colour radial gradient, clamped, drawn over a square: the
// compositor's floating-point path.
constexpr int kGradientSize = 24;

constexpr char kPassword[] = "correct horse battery staple";
constexpr unsigned char kSalt[] = {0x5a, 0x17, 0x00, 0xc3, 0x9e, 0x41, 0x28, 0x66, 0xb0, 0x0d, 0x73, 0xe5};
constexpr unsigned kIterations = 1000;

inline uint64_t Fnv1a(const void *data, size_t size) {
  const unsigned char *p = static_cast<const unsigned char *>(data);
  uint64_t h = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
  return h;
}
