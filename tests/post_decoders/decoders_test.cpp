// The BMP and JPEG logo decoders and the JPEG building blocks they share with
// the front end: well-formed pictures against reference decoders, and corrupt
// files that must fail cleanly.
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>

#include "post/bmp_decoder.h"
#include "post/jpeg_decoder.h"
#include "support/jpeg_core.h"
#include "support/pool.h"
#include "test_firmware.h"
#include "test_images.h"

namespace decoder_test {
namespace {

struct Decoded {
  EFI_STATUS status;
  std::vector<Rgb> pixels;
  UINTN width = 0, height = 0, imageWidth = 0, size = 0;
  bool reservedWritten = false;  // every pixel's fourth byte is 0
};

std::vector<Rgb> ToRgb(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *p, size_t n) {
  std::vector<Rgb> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = {p[i].Red, p[i].Green, p[i].Blue};
  return out;
}

Decoded Bmp(const std::vector<uint8_t> &file) {
  Decoded d{};
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer = nullptr;
  d.status = DecodeBmpImage(file.data(), file.size(), &buffer, &d.size, &d.height, &d.width);
  if (d.status == EFI_SUCCESS) {
    d.pixels = ToRgb(buffer, d.width * d.height);
    d.reservedWritten = std::all_of(buffer, buffer + d.width * d.height, [](const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &p) { return p.Reserved == 0; });
  }
  FreeAndClear(&buffer);
  return d;
}

Decoded Jpeg(const std::vector<uint8_t> &file) {
  Decoded d{};
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer = nullptr;
  d.status = DecodeJpegImage(file.data(), file.size(), &buffer, &d.size, &d.height, &d.imageWidth, &d.width);
  if (d.status == EFI_SUCCESS) d.pixels = ToRgb(buffer, d.width * d.height);
  FreeAndClear(&buffer);
  return d;
}

class Decoders : public ::testing::Test {
 protected:
  supporttest::TestFirmware fw;
};

// ---- BMP ----

struct BmpCase {
  const char *name;
  int width, height, bits;
  bool topDown;
  int colours;
};
void PrintTo(const BmpCase &c, std::ostream *os) { *os << c.name; }

const BmpCase kBmps[] = {
    {"Mono10x3", 10, 3, 1, false, 2},      {"Mono9x4TopDown", 9, 4, 1, true, 2},  {"Nibble7x5", 7, 5, 4, false, 16},
    {"Nibble6x2TopDown", 6, 2, 4, true, 11}, {"Byte13x7", 13, 7, 8, false, 256}, {"Byte5x5TopDown", 5, 5, 8, true, 20},
    {"Rgb3x2", 3, 2, 24, false, 0},        {"Rgb33x17TopDown", 33, 17, 24, true, 0}, {"Rgba5x3", 5, 3, 32, false, 0},
    {"Rgba4x6TopDown", 4, 6, 32, true, 0}, {"OnePixel", 1, 1, 24, false, 0},
};

class BmpImages : public Decoders, public ::testing::WithParamInterface<BmpCase> {};

TEST_P(BmpImages, DecodeExactlyLikeTheReference) {
  const BmpCase &c = GetParam();
  const BmpFile file = MakeBmp(c.width, c.height, c.bits, c.topDown, c.colours);
  const Decoded d = Bmp(file.bytes);
  ASSERT_EQ(d.status, EFI_SUCCESS);
  EXPECT_EQ(d.width, UINTN(c.width));
  EXPECT_EQ(d.height, UINTN(c.height));
  EXPECT_EQ(d.size, UINTN(c.width * c.height * 4));
  EXPECT_EQ(d.pixels, file.pixels);
  // New pool memory is not zeroed: the decoder writes all four bytes.
  EXPECT_TRUE(d.reservedWritten);
  int w = 0, h = 0, n = 0;
  stbi_uc *ref = stbi_load_from_memory(file.bytes.data(), int(file.bytes.size()), &w, &h, &n, 3);
  ASSERT_NE(ref, nullptr) << stbi_failure_reason();
  std::vector<Rgb> expected(size_t(w) * h);
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = {ref[i * 3], ref[i * 3 + 1], ref[i * 3 + 2]};
  stbi_image_free(ref);
  EXPECT_EQ(d.pixels, expected);
}

INSTANTIATE_TEST_SUITE_P(Bmp, BmpImages, ::testing::ValuesIn(kBmps),
                         [](const ::testing::TestParamInfo<BmpCase> &p) { return std::string(p.param.name); });

void Set32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

struct CorruptBmp {
  const char *name;
  std::function<void(std::vector<uint8_t> &)> corrupt;
};
void PrintTo(const CorruptBmp &c, std::ostream *os) { *os << c.name; }

const CorruptBmp kCorruptBmps[] = {
    {"NotBm", [](auto &f) { f[1] = 'X'; }},
    {"Rle8", [](auto &f) { Set32(f, 30, 1); }},
    {"SixteenBits", [](auto &f) { f[28] = 16; }},
    {"HeaderCutShort", [](auto &f) { f.resize(40); }},
    {"LastRowCutShort", [](auto &f) { f.resize(f.size() - 4); }},
    {"PixelOffsetPastTheEnd", [](auto &f) { Set32(f, 10, uint32_t(f.size() + 1)); }},
    {"HugePixelOffset", [](auto &f) { Set32(f, 10, 0xFFFFFFF0u); }},
    {"WidthTimesHeightOverflows32Bits", [](auto &f) { Set32(f, 18, 0x10000); Set32(f, 22, 0x10000); }},
    {"HugeWidth", [](auto &f) { Set32(f, 18, 0xFFFFFFFFu); Set32(f, 22, 2); }},
    {"MostNegativeHeight", [](auto &f) { Set32(f, 22, 0x80000000u); }},
    {"ZeroWidth", [](auto &f) { Set32(f, 18, 0); }},
    {"IndexBeyondThePalette", [](auto &f) { f[f.size() - 1] = 200; }},
    {"PaletteOutsideTheFile", [](auto &f) { Set32(f, 10, 54); f.resize(54 + 16); }},
};

class CorruptBmps : public Decoders, public ::testing::WithParamInterface<CorruptBmp> {};

TEST_P(CorruptBmps, FailCleanly) {
  // An 8-bit picture with a 16-entry palette.
  std::vector<uint8_t> file = MakeBmp(8, 4, 8, false, 16).bytes;
  GetParam().corrupt(file);
  const Decoded d = Bmp(file);
  EXPECT_EQ(d.status, EFI_UNSUPPORTED);
  EXPECT_TRUE(fw.LivePool().empty());
}

INSTANTIATE_TEST_SUITE_P(Bmp, CorruptBmps, ::testing::ValuesIn(kCorruptBmps),
                         [](const ::testing::TestParamInfo<CorruptBmp> &p) { return std::string(p.param.name); });

TEST_F(Decoders, ABmpIntoTheCallersBuffer) {
  const BmpFile file = MakeBmp(3, 2, 24, false);
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> pixels(6);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer = pixels.data();
  UINTN size = 6 * 4 - 1, width = 0, height = 0;
  EXPECT_EQ(DecodeBmpImage(file.bytes.data(), file.bytes.size(), &buffer, &size, &height, &width), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 24u);
  EXPECT_EQ(DecodeBmpImage(file.bytes.data(), file.bytes.size(), &buffer, &size, &height, &width), EFI_SUCCESS);
  EXPECT_EQ(buffer, pixels.data());
  EXPECT_EQ(ToRgb(buffer, 6), file.pixels);
  // A bad index leaves the caller's buffer the caller's.
  BmpFile bad = MakeBmp(4, 1, 8, false, 2);
  bad.bytes.back() = 9;
  EXPECT_EQ(DecodeBmpImage(bad.bytes.data(), bad.bytes.size(), &buffer, &size, &height, &width), EFI_UNSUPPORTED);
  EXPECT_EQ(buffer, pixels.data());
}

TEST_F(Decoders, ABmpWithoutPoolIsOutOfResources) {
  const BmpFile file = MakeBmp(3, 2, 24, false);
  fw.FailNextAllocation();
  EXPECT_EQ(Bmp(file.bytes).status, EFI_OUT_OF_RESOURCES);
}

// ---- The shared JPEG blocks ----

TEST(JpegCore, HuffmanTablesHaveCanonicalCodes) {
  // The usual luma DC table: one code of 2 bits, five of 3, then one each of
  // 4 to 9 bits.
  uint8_t table[1 + 16 + 12] = {0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 12; ++i) table[17 + i] = uint8_t(i);
  UINT16 rows[JPEG_HUFFMAN_TABLE_U16] = {};
  EXPECT_EQ(BuildJpegHuffmanTable(rows, table), 36u);
  const UINT16 expected[][3] = {{2, 0b00, 0},     {3, 0b010, 1},     {3, 0b011, 2},      {3, 0b100, 3},
                                {3, 0b101, 4},    {3, 0b110, 5},     {4, 0b1110, 6},     {5, 0b11110, 7},
                                {6, 0b111110, 8}, {7, 0b1111110, 9}, {8, 0b11111110, 10}, {9, 0b111111110, 11}};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(rows[i * 3], expected[i][0]) << i;
    EXPECT_EQ(rows[i * 3 + 1], expected[i][1]) << i;
    EXPECT_EQ(rows[i * 3 + 2], expected[i][2]) << i;
  }
  EXPECT_EQ(rows[36], JPEG_HUFFMAN_END_LENGTH);
}

TEST(JpegCore, ColourConversionAndItsClamp) {
  struct Case {
    INT16 y, cb, cr;
    UINT32 rgb;
  } cases[] = {
      {128, 0, 0, 0x808080},        {0, 0, 0, 0},
      {255, 0, 0, 0xFFFFFF},        {300, 0, 0, 0xFFFFFF},
      {-50, 0, 0, 0},               {128, 0, 50, 0xC75C80},  // R = 128 + 70.1, G = 128 - 35.7
      {128, 50, 0, 0x806ED8},       {128, 100, 0, 0x805DFF},  // G = 128 - 34.4, B = 128 + 177.2 clamped
      // At the ends of the 16-bit range the result still clamps by its sign.
      {32767, 0, 32767, 0xFFFFFF}, {-32768, 0, -32768, 0x000000},
  };
  for (const Case &c : cases) EXPECT_EQ(JpegYccToRgb(c.y, c.cb, c.cr), c.rgb) << c.y << " " << c.cb << " " << c.cr;
}

TEST(JpegCore, InverseDctMatchesTheExactTransform) {
  INT16 dc[8] = {1000, 0, 0, 0, 0, 0, 0, 0};
  JpegIdct8(dc, 1);
  for (INT16 v : dc) EXPECT_EQ(v, 353);
  // Single coefficients and a mixed row, on a stride of 8 too: within 3 of
  // half the exact 1-D inverse DCT.
  const int rows[][8] = {{0, 1000, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1000}, {0, 0, 0, -700, 0, 0, 0, 0},
                         {0, 0, 900, 0, 0, 0, 0, 0},  {0, 0, 0, 0, 0, 0, 1000, 0}, {0, 0, 0, 0, 0, 800, 0, 0},
                         {0, 0, 0, 0, 1000, 0, 0, 0}, {500, -300, 200, 100, -50, 25, -10, 5}};
  for (const auto &row : rows) {
    INT16 column[64] = {};
    for (int k = 0; k < 8; ++k) column[k * 8] = INT16(row[k]);
    JpegIdct8(column, 8);
    for (int n = 0; n < 8; ++n) {
      double exact = 0;
      for (int k = 0; k < 8; ++k) exact += (k == 0 ? std::sqrt(0.5) : 1.0) * row[k] * std::cos((2 * n + 1) * k * M_PI / 16);
      EXPECT_NEAR(column[n * 8], exact / 2, 3.0) << "n " << n;
    }
  }
}

// ---- JPEG ----

struct JpegCase {
  const char *name;
  JpegOptions options;
};
void PrintTo(const JpegCase &c, std::ostream *os) { *os << c.name; }

const JpegCase kJpegs[] = {
    {"Full64x64", {64, 64, false}},          {"Full17x9", {17, 9, false}},
    {"Full1x1", {1, 1, false}},              {"Sub100x50", {100, 50, true}},
    {"Sub33x47", {33, 47, true}},            {"Sub16x16", {16, 16, true}},
    {"FullRestarts", {40, 40, false, 1}},    {"SubRestarts", {100, 50, true, 1}},
    {"SubLowQuality", {48, 32, true, 0, 40}}, {"FullTopQuality", {31, 29, false, 0, 100}},
};

class JpegImages : public Decoders, public ::testing::WithParamInterface<JpegCase> {};

TEST_P(JpegImages, DecodeCloseToLibjpeg) {
  const JpegOptions &o = GetParam().options;
  const std::vector<Rgb> picture = TestPicture(o.width, o.height);
  const std::vector<uint8_t> file = MakeJpeg(o, picture);
  const Decoded d = Jpeg(file);
  ASSERT_EQ(d.status, EFI_SUCCESS);
  EXPECT_EQ(d.width, UINTN(o.width));
  EXPECT_EQ(d.height, UINTN(o.height));
  EXPECT_EQ(d.imageWidth, UINTN((o.width + 15) / 16 * 16));
  EXPECT_EQ(d.size, UINTN(o.width * o.height * 4));
  int w = 0, h = 0;
  const std::vector<Rgb> reference = ReferenceJpegDecode(file, &w, &h);
  EXPECT_GE(Psnr(d.pixels, reference), 38.0);
  // And the picture itself is recognisable.
  EXPECT_GE(Psnr(d.pixels, picture), o.quality >= 90 ? 26.0 : 22.0);
  // Merged tables decode the same.
  const Decoded merged = Jpeg(MergeTables(file));
  ASSERT_EQ(merged.status, EFI_SUCCESS);
  EXPECT_EQ(merged.pixels, d.pixels);
}

INSTANTIATE_TEST_SUITE_P(Jpeg, JpegImages, ::testing::ValuesIn(kJpegs),
                         [](const ::testing::TestParamInfo<JpegCase> &p) { return std::string(p.param.name); });

TEST_F(Decoders, OtherJpegFormsAreRefusedOrLeftBlack) {
  const std::vector<Rgb> picture = TestPicture(24, 16);
  EXPECT_EQ(Jpeg(MakeJpeg({24, 16, false, 0, 90, true}, picture)).status, EFI_UNSUPPORTED) << "progressive";
  EXPECT_EQ(Jpeg(MakeJpeg({24, 16, false, 0, 90, false, true}, picture)).status, EFI_UNSUPPORTED) << "grey";
  // 4:2:2 (luma 2 x 1) is not decoded: a black picture of the right size.
  const Decoded d = Jpeg(MakeJpeg({24, 16, false, 0, 90, false, false, 2, 1}, picture));
  ASSERT_EQ(d.status, EFI_SUCCESS);
  EXPECT_EQ(d.width, 24u);
  EXPECT_EQ(d.height, 16u);
  EXPECT_EQ(d.pixels, std::vector<Rgb>(24 * 16, Rgb{0, 0, 0}));
}

TEST_F(Decoders, AJpegIntoTheCallersBuffer) {
  const std::vector<uint8_t> file = MakeJpeg({100, 50, true}, TestPicture(100, 50));
  const Decoded own = Jpeg(file);
  // The picture is decoded at 112 x 64 first.
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> pixels(112 * 64);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer = pixels.data();
  UINTN size = pixels.size() * 4 - 1, height = 0, imageWidth = 0, width = 0;
  EXPECT_EQ(DecodeJpegImage(file.data(), file.size(), &buffer, &size, &height, &imageWidth, &width), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 112u * 64 * 4);
  EXPECT_EQ(DecodeJpegImage(file.data(), file.size(), &buffer, &size, &height, &imageWidth, &width), EFI_SUCCESS);
  EXPECT_EQ(buffer, pixels.data());
  EXPECT_EQ(size, 100u * 50 * 4);
  EXPECT_EQ(imageWidth, 112u);
  EXPECT_EQ(ToRgb(buffer, 100 * 50), own.pixels);
  EXPECT_TRUE(fw.LivePool().empty());
}

// Hand-built tables: DC symbol 0 is the code 0; AC 0xF1 (15 zeros and a
// one-bit value) is 0 and end-of-block 10.
const HuffmanSpec kDc{{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x00}};
const HuffmanSpec kAc{{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0xF1, 0x00}};
// Only end-of-block, as 00.
const HuffmanSpec kEobOnly{{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x00}};

TEST_F(Decoders, AHandBuiltJpegOfFlatBlocksIsGrey) {
  // Each block is DC 0 and end-of-block: three bits; a 16 x 8 picture has two
  // units of three blocks.
  const Decoded d = Jpeg(HandJpeg(16, 8, 0x11, kDc, kEobOnly, {0x00, 0x00, 0x00}));
  ASSERT_EQ(d.status, EFI_SUCCESS);
  EXPECT_EQ(d.pixels, std::vector<Rgb>(16 * 8, Rgb{128, 128, 128}));
}

// The offset of the first segment with the marker (its 0xFF byte).
size_t Find(const std::vector<uint8_t> &f, uint8_t marker) {
  for (size_t at = 2; at + 4 <= f.size();) {
    if (f[at + 1] == marker) return at;
    at += 2 + (size_t(f[at + 2]) << 8 | f[at + 3]);
  }
  ADD_FAILURE() << "no marker";
  return 0;
}
// Sets the byte at Offset from the segment's length field.
void Patch(std::vector<uint8_t> &f, uint8_t marker, size_t offset, uint8_t value) { f[Find(f, marker) + 2 + offset] = value; }
// Puts a second copy of the first segment with the marker before it.
void Repeat(std::vector<uint8_t> &f, uint8_t marker) {
  const size_t at = Find(f, marker);
  const std::vector<uint8_t> segment(f.begin() + at, f.begin() + at + 2 + (size_t(f[at + 2]) << 8 | f[at + 3]));
  f.insert(f.begin() + at, segment.begin(), segment.end());
}

struct CorruptJpeg {
  const char *name;
  std::function<std::vector<uint8_t>()> file;
};
void PrintTo(const CorruptJpeg &c, std::ostream *os) { *os << c.name; }

std::vector<uint8_t> Good() { return MakeJpeg({32, 16, true}, TestPicture(32, 16)); }
std::vector<uint8_t> With(std::function<void(std::vector<uint8_t> &)> change) {
  std::vector<uint8_t> f = Good();
  change(f);
  return f;
}
std::vector<uint8_t> Merged(std::function<void(std::vector<uint8_t> &)> change) {
  // Segments are merged after the change.
  std::vector<uint8_t> f = Good();
  change(f);
  return MergeTables(f);
}

const CorruptJpeg kCorruptJpegs[] = {
    {"NoSoi", [] { return With([](auto &f) { f[1] = 0xD9; }); }},
    {"CodeCountsAbove256", [] { return With([](auto &f) { Patch(f, 0xC4, 3, 0xFF); Patch(f, 0xC4, 4, 0xFF); }); }},
    {"CodeCountsPastTheSegment", [] { return With([](auto &f) { Patch(f, 0xC4, 18, 0x40); }); }},
    {"FiveHuffmanTables", [] { return With([](auto &f) { Repeat(f, 0xC4); }); }},
    {"FiveHuffmanTablesInOneSegment", [] { return Merged([](auto &f) { Repeat(f, 0xC4); }); }},
    {"ThreeQuantTables", [] { return With([](auto &f) { Repeat(f, 0xDB); }); }},
    {"SegmentLengthPastTheEnd", [] { return With([](auto &f) { Patch(f, 0xDB, 0, 0xFF); }); }},
    {"SegmentLengthBelowTwo", [] { return With([](auto &f) { Patch(f, 0xDB, 0, 0x00); Patch(f, 0xDB, 1, 0x01); }); }},
    {"OneComponentFrame", [] { return With([](auto &f) { Patch(f, 0xC0, 7, 1); }); }},
    {"FourComponentScan", [] { return With([](auto &f) { Patch(f, 0xDA, 2, 4); }); }},
    {"ArithmeticFrame", [] { return With([](auto &f) { f[Find(f, 0xC0) + 1] = 0xC9; }); }},
    {"ZeroWidth", [] { return With([](auto &f) { Patch(f, 0xC0, 5, 0); Patch(f, 0xC0, 6, 0); }); }},
    {"PaddedSizeOver32Bits", [] { return HandJpeg(65535, 65535, 0x11, kDc, kAc, {0x00}); }},
    {"AcRunPastCoefficient63", [] { return HandJpeg(8, 8, 0x11, kDc, kAc, std::vector<uint8_t>(8, 0x00)); }},
    {"CodeWithNoTableEntry", [] { return HandJpeg(8, 8, 0x11, kDc, kAc, {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}); }},
    {"EntropyDataEndsEarly", [] { return HandJpeg(64, 64, 0x11, kDc, kEobOnly, {0x00}); }},
    {"CutInsideTheScan", [] { return With([](auto &f) { f.resize(f.size() - 40); }); }},
    {"CutInsideTheHeaders", [] { return With([](auto &f) { f.resize(100); }); }},
};

class CorruptJpegs : public Decoders, public ::testing::WithParamInterface<CorruptJpeg> {};

TEST_P(CorruptJpegs, FailCleanly) {
  const Decoded d = Jpeg(GetParam().file());
  EXPECT_EQ(d.status, EFI_UNSUPPORTED);
  EXPECT_EQ(d.width, 0u);
  EXPECT_TRUE(fw.LivePool().empty());
}

INSTANTIATE_TEST_SUITE_P(Jpeg, CorruptJpegs, ::testing::ValuesIn(kCorruptJpegs),
                         [](const ::testing::TestParamInfo<CorruptJpeg> &p) { return std::string(p.param.name); });

TEST_F(Decoders, EveryCutOfAJpegIsSafe) {
  const std::vector<uint8_t> file = MakeJpeg({24, 24, true, 1}, TestPicture(24, 24));
  for (size_t length = 0; length + 2 < file.size(); ++length) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + length);
    const Decoded d = Jpeg(cut);
    if (d.status == EFI_SUCCESS) {
      EXPECT_EQ(d.pixels.size(), 24u * 24) << length;
    }
  }
  EXPECT_TRUE(fw.LivePool().empty());
}

}  // namespace
}  // namespace decoder_test
