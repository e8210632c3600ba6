// Test pictures for the logo decoders: BMP files written here, JPEG files
// written by libjpeg-turbo, a hand-built JPEG for corrupt entropy data, and
// reference decodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace decoder_test {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb &) const = default;
};

// A picture with smooth gradients and a few hard edges.
std::vector<Rgb> TestPicture(int width, int height);

struct BmpFile {
  std::vector<uint8_t> bytes;
  std::vector<Rgb> pixels;  // what it shows, top row first
};
// An uncompressed BMP of the given depth; palette depths use `colours`
// palette entries.
BmpFile MakeBmp(int width, int height, int bits, bool topDown, int colours = 0);

struct JpegOptions {
  int width, height;
  bool subsampled;  // 4:2:0, else 4:4:4
  int restartRows = 0;
  int quality = 92;
  bool progressive = false;
  bool grey = false;
  int lumaH = 0, lumaV = 0;  // other luma sampling when non-zero
};
std::vector<uint8_t> MakeJpeg(const JpegOptions &options, const std::vector<Rgb> &picture);
// libjpeg-turbo's decode (accurate integer DCT, no fancy upsampling).
std::vector<Rgb> ReferenceJpegDecode(const std::vector<uint8_t> &file, int *width, int *height);
// The same file with its DQT segments merged into one and its DHT segments
// merged into one.
std::vector<uint8_t> MergeTables(const std::vector<uint8_t> &file);

double Psnr(const std::vector<Rgb> &a, const std::vector<Rgb> &b);

// A hand-built 3-component baseline JPEG: quantisation tables of ones, one
// DHT table per class and id given by its code counts and symbols, the given
// frame size and sampling, and raw entropy-coded bytes.
struct HuffmanSpec {
  std::vector<uint8_t> counts;  // 16
  std::vector<uint8_t> symbols;
};
std::vector<uint8_t> HandJpeg(int width, int height, uint8_t lumaSampling, const HuffmanSpec &dc, const HuffmanSpec &ac,
                              const std::vector<uint8_t> &entropy);

}  // namespace decoder_test
