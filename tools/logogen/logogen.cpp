// logogen OUT.cpp [LOGO.JPG]: draws the board's emblem (a ring around a chip with its
// pins, over a bar of the board's colours) and writes the three logo files
// as byte arrays: kBoardLogoJpeg (quiet boot), kBoardSmallLogoBmp (text post
// screen) and kBoardLargeLogoBmp (screens of 3840 x 2160); the quiet-boot
// logo also as a file when one is named.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
// jpeglib.h needs stdio.h first.
#include <jpeglib.h>

#include "platform/devices/boot_logo/bmp_file.h"

namespace {

struct Rgb {
  double r, g, b;
};

// The emblem at (u, v) in a unit square (0..1 each way); black outside.
Rgb Emblem(double u, double v) {
  const double cx = 0.5, cy = 0.42;
  const double dx = u - cx, dy = (v - cy) * 1.0;
  const double d = std::sqrt(dx * dx + dy * dy);
  Rgb out{0, 0, 0};
  // The ring, teal to blue around its circumference.
  const double ring = 1.0 - std::min(1.0, std::fabs(d - 0.30) / 0.035);
  if (ring > 0) {
    const double a = (std::atan2(dy, dx) + M_PI) / (2 * M_PI);
    out = {ring * 20, ring * (150 + 80 * a), ring * (200 + 55 * (1 - a))};
  }
  // The chip: a square with rounded shading, and eight pins a side.
  const double half = 0.14;
  if (std::fabs(dx) < half && std::fabs(dy) < half) {
    const double shade = 0.75 + 0.25 * (1 - (std::fabs(dx) + std::fabs(dy)) / (2 * half));
    out = {60 * shade, 70 * shade, 80 * shade};
    if (std::fabs(dx) < half * 0.45 && std::fabs(dy) < half * 0.45) out = {230, 160, 40};
  }
  for (int side = 0; side < 4; ++side) {
    const double along = side < 2 ? dx : dy, across = side < 2 ? dy : dx;
    const double sign = (side % 2) ? 1 : -1;
    if (sign * across > half && sign * across < half + 0.05 && std::fabs(along) < half) {
      const double k = (along + half) / (2 * half) * 8;
      if (k - std::floor(k) < 0.5) out = {200, 200, 210};
    }
  }
  // The bar below: red, green and blue thirds.
  if (v > 0.84 && v < 0.9 && u > 0.2 && u < 0.8) {
    const double t = (u - 0.2) / 0.6;
    out = t < 1.0 / 3 ? Rgb{210, 50, 50} : t < 2.0 / 3 ? Rgb{50, 180, 80} : Rgb{50, 90, 210};
  }
  return out;
}

std::vector<uint8_t> Draw(int width, int height) {
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // 2 x 2 supersampling; the emblem keeps its aspect in a wide picture.
      Rgb sum{0, 0, 0};
      for (int s = 0; s < 4; ++s) {
        const double px = x + 0.25 + 0.5 * (s & 1), py = y + 0.25 + 0.5 * (s >> 1);
        const double scale = std::min(width, height);
        const Rgb c = Emblem((px - (width - scale) / 2) / scale, (py - (height - scale) / 2) / scale);
        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
      }
      uint8_t *p = &rgb[(size_t(y) * width + x) * 3];
      p[0] = uint8_t(std::lround(std::min(255.0, sum.r / 4)));
      p[1] = uint8_t(std::lround(std::min(255.0, sum.g / 4)));
      p[2] = uint8_t(std::lround(std::min(255.0, sum.b / 4)));
    }
  return rgb;
}

std::vector<uint8_t> Jpeg(const std::vector<uint8_t> &rgb, int width, int height) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char *out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 2;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(c.next_scanline) * width * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> file(out, out + size);
  jpeg_destroy_compress(&c);
  free(out);
  return file;
}

std::vector<uint8_t> Bmp(const std::vector<uint8_t> &rgb, int width, int height) {
  return host::BmpFile24(uint32_t(width), uint32_t(height), [&](uint32_t x, uint32_t y) {
    const uint8_t *p = &rgb[(size_t(y) * width + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  });
}

void Emit(std::ofstream &out, const char *name, const std::vector<uint8_t> &bytes) {
  out << "extern const unsigned char " << name << "[] = {";
  for (size_t i = 0; i < bytes.size(); ++i) out << (i % 24 == 0 ? "\n  " : "") << unsigned(bytes[i]) << ",";
  out << "\n};\nextern const unsigned long " << name << "Size = " << bytes.size() << ";\n\n";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: logogen OUT.cpp [LOGO.JPG]\n");
    return 2;
  }
  std::ofstream out(argv[1]);
  out << "// Written by logogen: the simulated board's logo files.\n\n";
  const std::vector<uint8_t> jpeg = Jpeg(Draw(400, 300), 400, 300);
  if (argc == 3) {
    std::ofstream file(argv[2], std::ios::binary);
    file.write(reinterpret_cast<const char *>(jpeg.data()), std::streamsize(jpeg.size()));
    if (!file) return 1;
  }
  Emit(out, "kBoardLogoJpeg", jpeg);
  Emit(out, "kBoardSmallLogoBmp", Bmp(Draw(96, 72), 96, 72));
  Emit(out, "kBoardLargeLogoBmp", Bmp(Draw(640, 480), 640, 480));
  return out ? 0 : 1;
}
