// The driver's libraries as the firmware image runs them, each against the
// host's result for the same input (library_reference.inc, written at build
// time by the host program firmware/tools/library_reference with Debian's
// binary packages): a PNG decoded, a glyph of the built-in font rendered, the glyph
// composited, a radial gradient drawn, a raw-deflate stream inflated with its CRC-32, an .lzma stream
// decoded, and a PBKDF2-HMAC-SHA256 key.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <lzma.h>
#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>
#include <pixman.h>
#include <png.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "firmware/selftest/selftest.h"
#include "firmware/tools/library_reference.h"
#include "library_reference.inc"

// The driver's built-in font, in its data.
extern const UINT8 gGfxBuiltinFontData[];
extern const UINT32 gGfxBuiltinFontSize;

namespace {

// The read callbacks' position in a PNG held in memory; offset never passes size, since each
// callback tests the request before it advances.
struct MemoryReader {
  const unsigned char *data;
  size_t size;
  size_t offset;
};

void CheckPng() {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  // One null test on info covers both creations, because a failed first call leaves info null as
  // well.
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    SelfTestCheck(false, u"libpng creates its read structures");
    return;
  }
  MemoryReader reader{kPngFile, sizeof kPngFile, 0};
  unsigned char *pixels = nullptr;
  // A decoding error comes back here through longjmp.
  if (setjmp(png_jmpbuf(png)) != 0) {
    SelfTestCheck(false, u"libpng decodes the host's PNG");
    free(pixels);
    png_destroy_read_struct(&png, &info, nullptr);
    return;
  }
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t n) {
    MemoryReader *r = static_cast<MemoryReader *>(png_get_io_ptr(p));
    // Comparing with the bytes left keeps the sum from overflowing, and size minus offset can't
    // wrap. png_error doesn't return, so the copy below runs only when the whole request fits.
    if (n > r->size - r->offset) png_error(p, "read past the end");
    memcpy(out, r->data + r->offset, n);
    r->offset += n;
  });
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // The detail packs both sizes into one number: 13 by 7 prints as d00000007.
  SelfTestCheck(width == kPngWidth && height == kPngHeight, u"libpng reads the PNG's size", (UINT64{width} << 32) | height);
  // SelfTestCheck only counts a failure and returns, so this jump is what keeps a wrong size from
  // reaching the buffer below, which is sized from the constants.
  if (width != kPngWidth || height != kPngHeight) png_error(png, "size");
  pixels = static_cast<unsigned char *>(malloc(kPngWidth * kPngHeight * 4));
  // No transforms are set, so rows arrive in the file's own pixel format, and the buffer allows
  // four bytes a pixel: row 3 starts at 3 * 13 * 4 = 156 of 364 bytes.
  for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, pixels + y * width * 4, nullptr);
  png_read_end(png, nullptr);
  const uint64_t hash = Fnv1a(pixels, kPngWidth * kPngHeight * 4);
  SelfTestCheck(hash == kPngPixelsHash, u"libpng decodes the host's pixels", hash);
  free(pixels);
  png_destroy_read_struct(&png, &info, nullptr);

  // A broken file fails through the error path, and the machine goes on.
  png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, png_const_charp) {});
  info = png_create_info_struct(png);
  unsigned char broken[sizeof kPngFile];
  memcpy(broken, kPngFile, sizeof broken);
  // Byte 20 is the top byte of the height, after the 8-byte signature, the chunk's length and
  // type, and the 4-byte width.
  broken[20] ^= 0xFF;  // inside the header chunk: its CRC no longer matches
  reader = MemoryReader{broken, sizeof broken, 0};
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t n) {
    MemoryReader *r = static_cast<MemoryReader *>(png_get_io_ptr(p));
    if (n > r->size - r->offset) png_error(p, "read past the end");
    memcpy(out, r->data + r->offset, n);
    r->offset += n;
  });
  volatile bool failed = false;
  // Success here is the second return from setjmp; a png_read_info that comes back normally leaves
  // failed false and the check fails.
  if (setjmp(png_jmpbuf(png)) == 0)
    png_read_info(png, info);
  else
    failed = true;
  SelfTestCheck(failed, u"libpng reports a corrupt PNG through longjmp");
  png_destroy_read_struct(&png, &info, nullptr);
}

// Renders the glyph; fills the coverage (tight rows) and returns its size,
// or 0 when FreeType fails.
size_t RenderGlyph(unsigned char *coverage, size_t room, unsigned *width, unsigned *rows) {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0) return 0;
  size_t size = 0;
  // FreeType reads the font in place rather than copying it, so the data has to outlive the face.
  if (FT_New_Memory_Face(library, gGfxBuiltinFontData, static_cast<FT_Long>(gGfxBuiltinFontSize), 0, &face) == 0) {
    // A width of 0 means the same as the height, so both are 24 pixels. Without hinting the
    // outline isn't fitted to the grid, and rendering gives one coverage byte per pixel.
    if (FT_Set_Pixel_Sizes(face, 0, kGlyphPixels) == 0 && FT_Load_Char(face, kGlyphCode, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) == 0) {
      const FT_Bitmap &bitmap = face->glyph->bitmap;
      // A mismatch is counted but doesn't stop the copy, so the caller can still compare the
      // coverage hash. The advance is in 1/64 pixel.
      SelfTestCheck(bitmap.width == kGlyphWidth && bitmap.rows == kGlyphRows &&
                        face->glyph->bitmap_left == static_cast<FT_Int>(kGlyphLeft) &&
                        face->glyph->bitmap_top == static_cast<FT_Int>(kGlyphTop) &&
                        static_cast<uint64_t>(face->glyph->advance.x) == kGlyphAdvance,
                    u"FreeType places the glyph as the host does", (UINT64{bitmap.width} << 32) | bitmap.rows);
      // A glyph too large for the caller's buffer leaves size 0, which the caller sees as a
      // failure to render.
      if (static_cast<size_t>(bitmap.width) * bitmap.rows <= room) {
        // FreeType's rows are pitch bytes apart, which may be more than the width. Dropping the
        // padding makes the hash depend on coverage alone. The bitmap belongs to the face, so this
        // must come before FT_Done_Face.
        for (unsigned row = 0; row < bitmap.rows; ++row)
          memcpy(coverage + row * bitmap.width, bitmap.buffer + row * bitmap.pitch, bitmap.width);
        size = static_cast<size_t>(bitmap.width) * bitmap.rows;
        *width = bitmap.width;
        *rows = bitmap.rows;
      }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return size;
}

void CheckFreeTypeAndPixman() {
  static unsigned char coverage[64 * 64];
  unsigned width = 0, rows = 0;
  const size_t size = RenderGlyph(coverage, sizeof coverage, &width, &rows);
  SelfTestCheck(size != 0, u"FreeType renders a glyph of the font");
  if (size == 0) return;
  // Only the tight bytes just rendered are hashed, not the whole 4096-byte array.
  const uint64_t hash = Fnv1a(coverage, size);
  SelfTestCheck(hash == kGlyphHash, u"FreeType's coverage is the host's", hash);

  static uint32_t target[kCompositeSize * kCompositeSize];
  // Gives each run the same known start: the pixel at x 7, y 5 becomes 0xFF2A1E30, from 42 red, 30
  // green and 0x30 blue.
  FillCompositeTarget(target);
  static uint32_t maskRows[64 * 64 / 4];
  // pixman needs a row stride that is a multiple of four bytes, so a width of 13 becomes 16 and 16
  // stays 16. The tight coverage is therefore spread out again row by row.
  const int stride = (static_cast<int>(width) + 3) & ~3;
  for (unsigned row = 0; row < rows; ++row)
    memcpy(reinterpret_cast<unsigned char *>(maskRows) + row * stride, coverage + row * width, width);
  pixman_image_t *dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, kCompositeSize, kCompositeSize, target, kCompositeSize * 4);
  pixman_image_t *mask = pixman_image_create_bits(PIXMAN_a8, static_cast<int>(width), static_cast<int>(rows), maskRows, stride);
  // Channels are 16-bit and premultiplied, so no colour value may exceed the alpha of 0xC000.
  const pixman_color_t colour = {kCompositeColour[0], kCompositeColour[1], kCompositeColour[2], kCompositeColour[3]};
  pixman_image_t *solid = pixman_image_create_solid_fill(&colour);
  SelfTestCheck(dest != nullptr && mask != nullptr && solid != nullptr, u"pixman creates its images");
  if (dest != nullptr && mask != nullptr && solid != nullptr) {
    // The mask scales the solid colour, so pixels with zero coverage keep the pattern. Hashing the
    // whole target afterwards also catches a glyph drawn in the wrong place.
    pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, dest, 0, 0, 0, 0, kCompositeX, kCompositeY, static_cast<int>(width),
                             static_cast<int>(rows));
    const uint64_t composite = Fnv1a(target, sizeof target);
    SelfTestCheck(composite == kCompositeHash, u"pixman composites as the host does", composite);
  }
  if (solid != nullptr) pixman_image_unref(solid);
  if (mask != nullptr) pixman_image_unref(mask);
  if (dest != nullptr) pixman_image_unref(dest);
}

void CheckInflate() {
  // The 16 spare bytes let a stream that yields too much show up in total_out instead of just
  // filling the buffer.
  unsigned char *text = static_cast<unsigned char *>(malloc(kTextSize + 16));
  z_stream z{};
  // Negative window bits select raw deflate with a 32 KiB window: no header is expected and no
  // checksum verified, which is why the text is hashed and its CRC-32 taken separately.
  if (text == nullptr || inflateInit2(&z, -15) != Z_OK) {
    SelfTestCheck(false, u"zlib starts a raw inflate");
    free(text);
    return;
  }
  z.next_in = const_cast<unsigned char *>(kDeflateStream);
  z.avail_in = sizeof kDeflateStream;
  z.next_out = text;
  z.avail_out = kTextSize + 16;
  // One call is enough, as all the input and room for all the output are there; anything but
  // Z_STREAM_END means the stream didn't finish.
  const int result = inflate(&z, Z_FINISH);
  SelfTestCheck(result == Z_STREAM_END && z.total_out == kTextSize && Fnv1a(text, kTextSize) == kTextHash,
                u"zlib inflates the host's raw-deflate stream", static_cast<UINT64>(z.total_out));
  SelfTestCheck(crc32(0, text, static_cast<uInt>(kTextSize)) == kTextCrc32, u"zlib's CRC-32 is the host's");
  // Releases the first run's state before the stream object is initialised again.
  inflateEnd(&z);

  // A stream cut short is not taken for the whole.
  inflateInit2(&z, -15);
  z.next_in = const_cast<unsigned char *>(kDeflateStream);
  // Half the input can't reach the final block's end, so inflate has to stop with some other
  // result.
  z.avail_in = sizeof kDeflateStream / 2;
  z.next_out = text;
  z.avail_out = kTextSize + 16;
  SelfTestCheck(inflate(&z, Z_FINISH) != Z_STREAM_END, u"zlib reports a truncated stream");
  inflateEnd(&z);
  free(text);
}

void CheckLzma() {
  unsigned char *text = static_cast<unsigned char *>(malloc(kTextSize + 16));
  lzma_stream s = LZMA_STREAM_INIT;
  // UINT64_MAX lifts the decoder's memory limit, so the dictionary size in the header can't be
  // refused on that ground.
  if (text == nullptr || lzma_alone_decoder(&s, UINT64_MAX) != LZMA_OK) {
    SelfTestCheck(false, u"liblzma starts an .lzma decoder");
    free(text);
    return;
  }
  s.next_in = kLzmaStream;
  s.avail_in = sizeof kLzmaStream;
  s.next_out = text;
  s.avail_out = kTextSize + 16;
  // LZMA_FINISH tells the decoder that no input follows what avail_in covers.
  const lzma_ret result = lzma_code(&s, LZMA_FINISH);
  SelfTestCheck(result == LZMA_STREAM_END && s.total_out == kTextSize && Fnv1a(text, kTextSize) == kTextHash,
                u"liblzma decodes the host's .lzma stream", (static_cast<UINT64>(result) << 32) | s.total_out);
  lzma_end(&s);
  free(text);
}

void CheckPbkdf2() {
  // Sized from the reference key, so the length asked of PBKDF2 follows the host's.
  unsigned char key[sizeof kPbkdf2Key];
  mbedtls_md_context_t md;
  mbedtls_md_init(&md);
  // The final 1 asks for HMAC buffers too, which PBKDF2 needs.
  int result = mbedtls_md_setup(&md, mbedtls_md_info_from_type(MBEDTLS_MD_SHA256), 1);
  // A setup error is kept and reported below. The password's terminating null is left out, giving
  // 28 bytes; the salt holds a zero byte, so its length must come from sizeof.
  if (result == 0)
    result = mbedtls_pkcs5_pbkdf2_hmac(&md, reinterpret_cast<const unsigned char *>(kPassword), sizeof kPassword - 1, kSalt,
                                       sizeof kSalt, kIterations, sizeof key, key);
  mbedtls_md_free(&md);
  // The key is compared only when result is 0, since it may be unwritten otherwise. Casting
  // through UINT32 stops a negative error code from filling the upper half of the detail: -1 shows
  // as ffffffff.
  SelfTestCheck(result == 0 && memcmp(key, kPbkdf2Key, sizeof key) == 0, u"mbedTLS derives the host's PBKDF2-HMAC-SHA256 key",
                static_cast<UINT64>(static_cast<UINT32>(result)));
}

#include "firmware/tools/library_gradient.inc"

void CheckGradient() {
  static uint32_t pixels[kGradientSize * kGradientSize];
  DrawGradient(pixels);
  // Covers all 24 * 24 pixels, 2304 bytes, so a single differing pixel changes the result.
  const uint64_t hash = Fnv1a(pixels, sizeof pixels);
  SelfTestCheck(hash == kGradientHash, u"pixman draws the host's radial gradient", hash);
}

}  // namespace

// Each check records its failures through SelfTestCheck and returns, so one library's failure
// doesn't keep the next from being tried.
void CheckLibraries() {
  CheckPng();
  CheckFreeTypeAndPixman();
  CheckGradient();
  CheckInflate();
  CheckLzma();
  CheckPbkdf2();
}
