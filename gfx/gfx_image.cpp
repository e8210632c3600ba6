/*
 * Decodes PNG and BMP streams into bitmaps of premultiplied 32-bit pixels. GfxDecodeImage asks a
 * factory for a decoder, lets it fill a new bitmap and then deletes it. GfxCreateImageDecoder is
 * such a factory: it picks the decoder from the first bytes and rewinds the stream, since decoding
 * starts from the first byte. A decoder that fails releases the bitmap's pixels, and
 * GfxDecodeImage then drops the bitmap itself.
 */
#include "gfx/gfx_image.h"

#include <png.h>

#include "support/bmp_core.h"

UINTN GfxMemoryStream::Read(VOID *Buffer, UINTN Size) {
  UINTN left = Size_ - Position_;
  // A request past the end is cut short, so a count below Size tells the caller that the data ran
  // out.
  if (Size > left) Size = left;
  if (Size != 0) __builtin_memcpy(Buffer, Data_ + Position_, Size);
  Position_ += Size;
  return Size;
}

namespace {

// ---- PNG through libpng ----

struct PngRead {
  GfxStream *Stream;
};

VOID PngReadData(png_structp Png, png_bytep Out, size_t Length) {
  PngRead *r = static_cast<PngRead *>(png_get_io_ptr(Png));
  // libpng needs exactly Length bytes; png_error does not return but jumps back into Decode.
  if (r->Stream->Read(Out, Length) != Length) png_error(Png, "short read");
}

png_voidp PngMalloc(png_structp, png_alloc_size_t Size) { return GfxAlloc(Size); }
VOID PngFree(png_structp, png_voidp Block) { GfxFree(Block); }
// libpng requires that an error handler never returns; the jump lands at the setjmp in
// PngDecoder::Decode.
VOID PngError(png_structp Png, png_const_charp) { png_longjmp(Png, 1); }
VOID PngWarning(png_structp, png_const_charp) {}

class PngDecoder : public GfxImageDecoder {
 public:
  BOOLEAN Decode(GfxStream *Stream, GfxBitmap *Bitmap) override;
};

BOOLEAN PngDecoder::Decode(GfxStream *Stream, GfxBitmap *Bitmap) {
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning, nullptr, PngMalloc, PngFree);
  if (png == nullptr) return FALSE;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return FALSE;
  }
  PngRead reader = {Stream};
  // What the error path reads is volatile: it is set after the jump point.
  png_bytep *volatile sRows = nullptr;
  GfxBitmap *volatile target = Bitmap;
  // Any libpng error from here on, and the png_error calls below, arrive here as a second return
  // from setjmp, so this one block undoes whatever was set up by then.
  if (setjmp(png_jmpbuf(png))) {
    GfxFree(sRows);
    target->Release();
    png_destroy_read_struct(&png, &info, nullptr);
    return FALSE;
  }
  png_set_read_fn(png, &reader, PngReadData);
  // A larger image fails inside png_read_info, before any pixels are allocated.
  png_set_user_limits(png, GFX_IMAGE_MAX_SIDE, GFX_IMAGE_MAX_SIDE);
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  int type = png_get_color_type(png, info);
  // These settings bring every PNG layout to four bytes per pixel in the order blue, green, red,
  // alpha. They must all come before png_read_update_info, which works out the resulting row size.
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  // Adds an opaque fourth byte only where the pixels have no alpha of their own.
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // libpng writes straight into the bitmap's rows, so a row must be exactly four bytes per pixel:
  // 400 bytes for a width of 100.
  if (png_get_rowbytes(png, info) != (size_t)width * 4) png_error(png, "unexpected layout");
  if (!target->Allocate((INT32)width, (INT32)height)) png_error(png, "no memory");
  sRows = static_cast<png_bytep *>(GfxAllocArray(height, sizeof(png_bytep)));
  if (sRows == nullptr) png_error(png, "no memory");
  for (png_uint_32 y = 0; y < height; ++y) sRows[y] = reinterpret_cast<png_bytep>(target->Row((INT32)y));
  png_read_image(png, sRows);
  // Reads the chunks after the pixels, so a file cut off there is refused even though its picture
  // is complete.
  png_read_end(png, nullptr);
  GfxFree(sRows);
  // Cleared so that a later jump to the error path would not free the table twice.
  sRows = nullptr;
  png_destroy_read_struct(&png, &info, nullptr);
  // PNG stores colours unpremultiplied, while the bitmap holds them premultiplied.
  for (INT32 y = 0; y < Bitmap->Height(); ++y) {
    UINT32 *row = Bitmap->Row(y);
    for (INT32 x = 0; x < Bitmap->Width(); ++x) row[x] = GfxPremultiply(row[x]);
  }
  return TRUE;
}

// ---- BMP ----

class BmpDecoder : public GfxImageDecoder {
 public:
  BOOLEAN Decode(GfxStream *Stream, GfxBitmap *Bitmap) override;
};

// The fourth byte of a 32-bit file is alpha only when some pixel has a
// non-zero one.
BOOLEAN BmpDecoder::Decode(GfxStream *Stream, GfxBitmap *Bitmap) {
  UINTN length = Stream->Length();
  if (length > 0x10000000) return FALSE;
  // A stream in memory is read in place.
  UINT8 *copy = Stream->Bytes() != nullptr ? nullptr : static_cast<UINT8 *>(GfxAlloc(length != 0 ? length : 1));
  const UINT8 *file = copy != nullptr ? copy : Stream->Bytes();
  // Null here means that the stream is not in memory and the copy could not be allocated.
  if (file == nullptr) return FALSE;
  BOOLEAN ok = FALSE;
  BMP_LAYOUT layout{};
  // The loop runs once; a break leads to the shared cleanup with ok still FALSE.
  do {
    if (copy != nullptr && Stream->Read(copy, length) != length) break;
    if (!ReadBmpLayout(file, length, UINT64(GFX_IMAGE_MAX_SIDE) * GFX_IMAGE_MAX_SIDE + 1, &layout)) break;
    // Both sides are checked before they are narrowed to INT32.
    if (layout.Width > GFX_IMAGE_MAX_SIDE || layout.Height > GFX_IMAGE_MAX_SIDE) break;
    const INT32 width = static_cast<INT32>(layout.Width), height = static_cast<INT32>(layout.Height);
    if (!Bitmap->AllocateUncleared(width, height)) break;  // every pixel is written
    BOOLEAN anyAlpha = FALSE;
    // Stops at the first non-zero alpha byte; other bit depths skip the scan.
    for (INT32 y = 0; layout.Bits == 32 && y < height && !anyAlpha; ++y) {
      const UINT8 *in = file + layout.PixelOffset + (UINT64)y * layout.Stride;
      for (INT32 x = 0; x < width && !anyAlpha; ++x) anyAlpha = in[(UINTN)x * 4 + 3] != 0;
    }
    // Whole rows at a time; only pixels below full alpha need premultiplying.
    BOOLEAN opaque = TRUE;
    ok = TRUE;
    for (INT32 y = 0; y < height && ok; ++y) {
      // Rows are stored bottom-up unless TopDown is set: with height 3, file row 0 goes to bitmap
      // row 2.
      UINT32 *out = Bitmap->Row(layout.TopDown ? y : height - 1 - y);
      if (layout.Bits == 32 && anyAlpha) {
        // Straight from the file, in one pass.
        const UINT8 *in = file + layout.PixelOffset + (UINT64)y * layout.Stride;
        UINT32 below = 0xFF;
        for (INT32 x = 0; x < width; ++x) {
          UINT32 p;
          __builtin_memcpy(&p, in + (UINTN)x * 4, 4);
          // The AND stays 0xFF only if every alpha in the row is 0xFF; a single 0x80 clears bits
          // and marks the bitmap as not opaque.
          below &= p >> 24;
          out[x] = GfxPremultiply(p);
        }
        if (below != 0xFF) opaque = FALSE;
        continue;
      }
      if (!ReadBmpRow(file, layout, (UINT64)y, out)) {
        ok = FALSE;
        break;
      }
      if (layout.Bits == 32)
        for (INT32 x = 0; x < width; ++x) out[x] |= 0xFF000000u;  // no alpha in the file
    }
    // Drawn by copying where nothing shows through.
    if (ok) Bitmap->SetOpaque(opaque);
  } while (FALSE);
  GfxFree(copy);
  // Also drops the rows already written when a later one fails.
  if (!ok) Bitmap->Release();
  return ok;
}

}  // namespace

GfxImageDecoder *GfxCreateImageDecoder(GfxStream *Stream) {
  if (Stream == nullptr) return nullptr;
  UINT8 head[8] = {};
  UINTN n = Stream->Read(head, sizeof(head));
  // The signature bytes were consumed above, so a stream that cannot go back is of no use to a
  // decoder.
  if (!Stream->Rewind()) return nullptr;
  static const UINT8 kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (n == 8 && __builtin_memcmp(head, kPng, 8) == 0) return new PngDecoder();
  if (n >= 2 && head[0] == 'B' && head[1] == 'M') return new BmpDecoder();
  return nullptr;
}

GfxBitmap *GfxDecodeImage(GfxStream *Stream, GFX_DECODER_FACTORY Factory) {
  GfxImageDecoder *decoder = Factory(Stream);
  if (decoder == nullptr) return nullptr;
  GfxBitmap *bitmap = new GfxBitmap();
  // Decode runs only if the bitmap was allocated; the decoder is deleted either way.
  BOOLEAN ok = bitmap != nullptr && decoder->Decode(Stream, bitmap);
  delete decoder;
  if (!ok && bitmap != nullptr) {
    bitmap->Unref();
    bitmap = nullptr;
  }
  return bitmap;
}
