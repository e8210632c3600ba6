#include "gfx/gfx_image.h"

#include <png.h>

UINTN GfxMemoryStream::Read(VOID *Buffer, UINTN Size) {
  UINTN left = Size_ - Position_;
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
  if (r->Stream->Read(Out, Length) != Length) png_error(Png, "short read");
}

png_voidp PngMalloc(png_structp, png_alloc_size_t Size) { return GfxAlloc(Size); }
VOID PngFree(png_structp, png_voidp Block) { GfxFree(Block); }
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
  if (setjmp(png_jmpbuf(png))) {
    GfxFree(sRows);
    target->Release();
    png_destroy_read_struct(&png, &info, nullptr);
    return FALSE;
  }
  png_set_read_fn(png, &reader, PngReadData);
  png_set_user_limits(png, GFX_IMAGE_MAX_SIDE, GFX_IMAGE_MAX_SIDE);
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  int type = png_get_color_type(png, info);
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != (size_t)width * 4) png_error(png, "unexpected layout");
  if (!target->Allocate((INT32)width, (INT32)height)) png_error(png, "no memory");
  sRows = static_cast<png_bytep *>(GfxAllocArray(height, sizeof(png_bytep)));
  if (sRows == nullptr) png_error(png, "no memory");
  for (png_uint_32 y = 0; y < height; ++y) sRows[y] = reinterpret_cast<png_bytep>(target->Row((INT32)y));
  png_read_image(png, sRows);
  png_read_end(png, nullptr);
  GfxFree(sRows);
  sRows = nullptr;
  png_destroy_read_struct(&png, &info, nullptr);
  for (INT32 y = 0; y < Bitmap->Height(); ++y) {
    UINT32 *row = Bitmap->Row(y);
    for (INT32 x = 0; x < Bitmap->Width(); ++x) row[x] = GfxPremultiply(row[x]);
  }
  return TRUE;
}

// ---- BMP ----

UINT32 Le32(const UINT8 *P) { return (UINT32)P[0] | ((UINT32)P[1] << 8) | ((UINT32)P[2] << 16) | ((UINT32)P[3] << 24); }
UINT16 Le16(const UINT8 *P) { return (UINT16)(P[0] | (P[1] << 8)); }

class BmpDecoder : public GfxImageDecoder {
 public:
  BOOLEAN Decode(GfxStream *Stream, GfxBitmap *Bitmap) override;
};

// Uncompressed BMP files with a 40-byte (or larger) information header: 1,
// 4 and 8 bits through the palette, 24 and 32 bits (the fourth byte is
// alpha only when some pixel has a non-zero one), bottom-up or top-down.
BOOLEAN BmpDecoder::Decode(GfxStream *Stream, GfxBitmap *Bitmap) {
  UINTN length = Stream->Length();
  if (length < 54 || length > 0x10000000) return FALSE;
  UINT8 *file = static_cast<UINT8 *>(GfxAlloc(length));
  if (file == nullptr) return FALSE;
  BOOLEAN ok = FALSE;
  do {
    if (Stream->Read(file, length) != length) break;
    if (file[0] != 'B' || file[1] != 'M') break;
    UINT32 offset = Le32(file + 10), header = Le32(file + 14);
    if (header < 40 || header > length - 14) break;
    INT32 width = (INT32)Le32(file + 18), height = (INT32)Le32(file + 22);
    UINT16 bits = Le16(file + 28);
    UINT32 compression = Le32(file + 30), colours = Le32(file + 46);
    BOOLEAN topDown = height < 0;
    if (height == INT32_MIN) break;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > GFX_IMAGE_MAX_SIDE || height > GFX_IMAGE_MAX_SIDE) break;
    if (compression != 0) break;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) break;
    UINT64 rowBytes = (((UINT64)width * bits + 31) / 32) * 4;
    if (offset > length || rowBytes * (UINT64)height > length - offset) break;
    const UINT8 *palette = file + 14 + header;
    UINT32 paletteCount = 0;
    if (bits <= 8) {
      paletteCount = colours == 0 ? (1u << bits) : colours;
      if (paletteCount > (1u << bits) || (UINT64)(palette - file) + (UINT64)paletteCount * 4 > offset) break;
    }
    if (!Bitmap->Allocate(width, height)) break;
    BOOLEAN anyAlpha = FALSE;
    if (bits == 32) {
      for (INT32 y = 0; y < height && !anyAlpha; ++y) {
        const UINT8 *row = file + offset + (UINTN)y * rowBytes;
        for (INT32 x = 0; x < width; ++x)
          if (row[x * 4 + 3] != 0) {
            anyAlpha = TRUE;
            break;
          }
      }
    }
    for (INT32 y = 0; y < height; ++y) {
      const UINT8 *row = file + offset + (UINTN)y * rowBytes;
      UINT32 *out = Bitmap->Row(topDown ? y : height - 1 - y);
      for (INT32 x = 0; x < width; ++x) {
        UINT32 argb;
        if (bits <= 8) {
          UINT32 index = bits == 8 ? row[x] : bits == 4 ? (row[x / 2] >> ((1 - x % 2) * 4)) & 0xF : (row[x / 8] >> (7 - x % 8)) & 1;
          const UINT8 *p = index < paletteCount ? palette + index * 4 : palette;  // out-of-range: the first entry
          argb = GfxArgb(0xFF, p[2], p[1], p[0]);
        } else if (bits == 24) {
          const UINT8 *p = row + x * 3;
          argb = GfxArgb(0xFF, p[2], p[1], p[0]);
        } else {
          const UINT8 *p = row + x * 4;
          argb = GfxArgb(anyAlpha ? p[3] : 0xFF, p[2], p[1], p[0]);
        }
        out[x] = GfxPremultiply(argb);
      }
    }
    ok = TRUE;
  } while (FALSE);
  GfxFree(file);
  if (!ok) Bitmap->Release();
  return ok;
}

}  // namespace

GfxImageDecoder *GfxCreateImageDecoder(GfxStream *Stream) {
  if (Stream == nullptr) return nullptr;
  UINT8 head[8] = {};
  UINTN n = Stream->Read(head, sizeof(head));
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
  BOOLEAN ok = bitmap != nullptr && decoder->Decode(Stream, bitmap);
  delete decoder;
  if (!ok && bitmap != nullptr) {
    bitmap->Unref();
    bitmap = nullptr;
  }
  return bitmap;
}
