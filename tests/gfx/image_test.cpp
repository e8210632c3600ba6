// The image decoders through the decoder interface, and the recording canvas.
#include <cairo/cairo.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/gfx_image.h"
#include "gfx/gfx_record.h"
#include "gfx_fixture.h"

namespace gfxtest {
namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}

// A BMP file: 40-byte header, Bits per pixel, the palette, rows as given
// (bottom row first unless the height is negative).
Bytes Bmp(int32_t w, int32_t h, uint16_t bits, const Bytes &palette, const Bytes &rows) {
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, (uint32_t)(54 + palette.size()));
  Put32(b, 14, 40);
  Put32(b, 18, (uint32_t)w);
  Put32(b, 22, (uint32_t)h);
  b[26] = 1;
  b[28] = (uint8_t)bits;
  b.insert(b.end(), palette.begin(), palette.end());
  b.insert(b.end(), rows.begin(), rows.end());
  Put32(b, 2, (uint32_t)b.size());
  return b;
}

GfxBitmap *Decode(const Bytes &file) {
  GfxMemoryStream stream(file.data(), file.size());
  return GfxDecodeImage(&stream);
}

class ImageTest : public KitTest {};

TEST_F(ImageTest, BmpFormsDecode) {
  // 2 x 2, 24 bits, bottom-up: rows padded to 8 bytes.
  Bytes rows24 = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0};
  GfxBitmap *b = Decode(Bmp(2, 2, 24, {}, rows24));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->PixelAt(0, 1), 0xFFFF0000u);  // the file's first row is the bottom one
  EXPECT_EQ(b->PixelAt(1, 1), 0xFF00FF00u);
  EXPECT_EQ(b->PixelAt(0, 0), 0xFF0000FFu);
  EXPECT_EQ(b->PixelAt(1, 0), 0xFFFFFFFFu);
  b->Unref();
  // Top-down 8 bits through a palette.
  Bytes palette = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0};
  Bytes indexed = Bmp(3, -1, 8, palette, {1, 0, 1, 0});
  Put32(indexed, 46, 2);  // two colours in the palette
  b = Decode(indexed);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->PixelAt(0, 0), 0xFF605040u);
  EXPECT_EQ(b->PixelAt(1, 0), 0xFF302010u);
  b->Unref();
  // 32 bits with alpha: kept premultiplied.
  b = Decode(Bmp(1, 1, 32, {}, {0xFF, 0xFF, 0xFF, 0x80}));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->PixelAt(0, 0), 0x80808080u);
  b->Unref();
}

// Which decoded pictures are opaque (drawn by copying): every depth without
// an alpha byte, and 32 bits whose fourth bytes are all 0 (no alpha) or all
// 0xFF; one translucent pixel makes the picture blend. 4 and 1 bits index
// their palettes from the high bits.
TEST_F(ImageTest, BmpPicturesKnowWhetherTheyAreOpaque) {
  Bytes palette = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0};
  struct Case {
    const char *what;
    Bytes file;
    std::vector<uint32_t> pixels;  // the top row
    bool opaque;
  } cases[] = {
      {"24 bits", Bmp(2, 1, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0}), {0xFF030201u, 0xFF060504u}, true},
      {"32 bits, no alpha", Bmp(2, 1, 32, {}, {1, 2, 3, 0, 4, 5, 6, 0}), {0xFF030201u, 0xFF060504u}, true},
      {"32 bits, all opaque", Bmp(2, 1, 32, {}, {1, 2, 3, 0xFF, 4, 5, 6, 0xFF}), {0xFF030201u, 0xFF060504u}, true},
      {"32 bits, one clear", Bmp(2, 1, 32, {}, {1, 2, 3, 0xFF, 4, 5, 6, 0}), {0xFF030201u, 0u}, false},
      {"4 bits", Bmp(3, 1, 4, palette, {0x10, 0x10, 0, 0}), {0xFF605040u, 0xFF302010u, 0xFF605040u}, true},
      {"1 bit", Bmp(3, 1, 1, palette, {0xA0, 0, 0, 0}), {0xFF605040u, 0xFF302010u, 0xFF605040u}, true},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file[28] <= 8) Put32(c.file, 46, 2);
    GfxBitmap *b = Decode(c.file);
    ASSERT_NE(b, nullptr);
    for (size_t x = 0; x < c.pixels.size(); ++x) EXPECT_EQ(b->PixelAt((INT32)x, 0), c.pixels[x]) << x;
    EXPECT_EQ(b->IsOpaque(), c.opaque);
    b->Unref();
  }
}

TEST_F(ImageTest, DamagedBmpFilesAreRefused) {
  Bytes good = Bmp(2, 2, 24, {}, Bytes(16, 0));
  struct Case {
    const char *name;
    Bytes file;
  } cases[] = {
      // The last row may lack its two bytes of padding, not a pixel byte.
      {"truncated pixels", Bytes(good.begin(), good.end() - 3)},
      {"truncated header", Bytes(good.begin(), good.begin() + 30)},
      {"huge width", [&] { Bytes b = good; Put32(b, 18, 0x7FFFFFFF); return b; }()},
      {"negative width", [&] { Bytes b = good; Put32(b, 18, 0xFFFFFFFE); return b; }()},
      {"most negative height", [&] { Bytes b = good; Put32(b, 22, 0x80000000); return b; }()},
      {"pixel offset beyond the file", [&] { Bytes b = good; Put32(b, 10, 0xFFFFFFF0); return b; }()},
      {"compressed", [&] { Bytes b = good; Put32(b, 30, 1); return b; }()},
      {"palette larger than its bits", Bmp(1, 1, 1, Bytes(16, 0), {0, 0, 0, 0})},
      {"palette over the pixels", [] { Bytes b = Bmp(1, 1, 8, {}, {0, 0, 0, 0}); return b; }()},
      {"header length beyond the file", [&] { Bytes b = good; Put32(b, 14, 0x7FFFFFFF); return b; }()},
  };
  // The palette case with 16 bytes is 4 entries for a 1-bit image: say so.
  Put32(cases[7].file, 46, 4);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.file), nullptr);
  }
}

cairo_status_t Collect(void *closure, const unsigned char *data, unsigned int length) {
  static_cast<Bytes *>(closure)->insert(static_cast<Bytes *>(closure)->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

TEST_F(ImageTest, PngDecodesToWhatWasWritten) {
  std::vector<uint32_t> px(5 * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = GfxPremultiply(GfxArgb(i % 2 ? 0xFF : 0x40, (uint32_t)i * 16, 0x80, 0xFF - (uint32_t)i * 8));
  cairo_surface_t *s = cairo_image_surface_create_for_data((unsigned char *)px.data(), CAIRO_FORMAT_ARGB32, 5, 3, 20);
  Bytes png;
  ASSERT_EQ(cairo_surface_write_to_png_stream(s, Collect, &png), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
  GfxBitmap *b = Decode(png);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->Width(), 5);
  ASSERT_EQ(b->Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      uint32_t want = px[y * 5 + x], got = b->PixelAt(x, y);
      for (int shift = 0; shift < 32; shift += 8) EXPECT_NEAR((int)((got >> shift) & 0xFF), (int)((want >> shift) & 0xFF), 1);
    }
  b->Unref();
  // Cut short, and with a broken chunk: refused, nothing leaks.
  EXPECT_EQ(Decode(Bytes(png.begin(), png.begin() + png.size() / 2)), nullptr);
  Bytes broken = png;
  broken[40] ^= 0xFF;
  EXPECT_EQ(Decode(broken), nullptr);
  EXPECT_EQ(Decode(Bytes{'G', 'I', 'F', '8', '9', 'a'}), nullptr);
}

TEST_F(ImageTest, RecordingCanvasKeepsTheCalls) {
  GfxRecordingCanvas c;
  GfxPaint p;
  p.Color = 0xFF112233;
  c.Save();
  c.Translate(5, 6);
  c.PaintRoundRect({1, 2, 3, 4}, 7, 8, p);
  c.BeginGroup(0x40);
  c.PaintCodePoint('A', 10, 20, p);
  c.Restore();
  c.Restore();
  c.PaintLine(0, 1, 2, 3, p);
  ASSERT_EQ(c.Count(), 8u);
  EXPECT_EQ(c.At(0).Kind, GfxRecordSave);
  EXPECT_EQ(c.At(2).Kind, GfxRecordRoundRect);
  EXPECT_EQ(c.At(2).Depth, 2);
  EXPECT_EQ(c.At(2).Matrix.Tx, 5);
  EXPECT_EQ(c.At(2).Values[1], 8);
  EXPECT_EQ(c.At(2).Color, 0xFF112233u);
  EXPECT_EQ(c.At(3).CodePoint, 0x40u);
  EXPECT_EQ(c.At(4).Kind, GfxRecordCodePoint);
  EXPECT_EQ(c.At(4).CodePoint, (UINT32)'A');
  EXPECT_EQ(c.At(4).Depth, 3);
  EXPECT_EQ(c.At(7).Kind, GfxRecordLine);
  EXPECT_EQ(c.At(7).Depth, 1);
  EXPECT_EQ(c.At(7).Matrix.Tx, 0);
  EXPECT_TRUE(c.Complete());
}

}  // namespace
}  // namespace gfxtest
