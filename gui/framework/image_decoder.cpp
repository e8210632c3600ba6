#include "gui/framework/image_decoder.h"

#include "post/jpeg_decoder.h"
#include "support/debug_trace.h"
#include "support/pool.h"

// The largest JPEG stream read whole.
constexpr UINTN JPEG_STREAM_MAX = 0x4000000;

BOOLEAN JpegImageDecoder::Decode(GfxStream *Stream, GfxBitmap *Bitmap) {
  if (Stream == nullptr || Bitmap == nullptr) return FALSE;
  const UINTN length = Stream->Length();
  if (length < 4 || length > JPEG_STREAM_MAX) return FALSE;
  UINT8 *file = static_cast<UINT8 *>(HeapAlloc(length));
  if (file == nullptr) return FALSE;
  BOOLEAN ok = FALSE;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels = nullptr;
  do {
    if (Stream->Read(file, length) != length) break;
    JPEG_IMAGE_INFO info;
    if (ReadJpegImageInfo(file, length, &info) != EFI_SUCCESS) break;
    // JFIF only, no restart intervals, an end marker, and a sampling the
    // decoder draws (any other would come out black).
    if (!info.Jfif || info.RestartInterval != 0 || !info.EndMarker) break;
    if (info.Sampling[1] != 0x11 || info.Sampling[2] != 0x11 || (info.Sampling[0] != 0x11 && info.Sampling[0] != 0x22)) break;
    if (info.Width == 0 || info.Height == 0 || info.Width > GFX_IMAGE_MAX_SIDE || info.Height > GFX_IMAGE_MAX_SIDE) break;
    UINTN size = 0, height = 0, padded = 0, width = 0;
    if (DecodeJpegImage(file, length, &pixels, &size, &height, &padded, &width) != EFI_SUCCESS) break;
    if (!Bitmap->Allocate((INT32)width, (INT32)height)) break;
    for (UINTN y = 0; y < height; ++y) {
      UINT32 *row = Bitmap->Row((INT32)y);
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *in = pixels + y * width;
      // Blue, green, red in memory order already: only the alpha is set.
      for (UINTN x = 0; x < width; ++x) {
        UINT32 pixel;
        __builtin_memcpy(&pixel, &in[x], sizeof(pixel));
        row[x] = 0xFF000000u | (pixel & 0x00FFFFFFu);
      }
    }
    Bitmap->SetOpaque(TRUE);
    ok = TRUE;
  } while (FALSE);
  FreeAndClear(&pixels);
  HeapFree(file);
  return ok;
}

GfxImageDecoder *ImageDecoderFactory(GfxStream *Stream) {
  if (Stream == nullptr) return nullptr;
  UINT8 head[3] = {};
  const UINTN n = Stream->Read(head, sizeof(head));
  if (!Stream->Rewind()) return nullptr;
  if (n == 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return new JpegImageDecoder();
  return GfxCreateImageDecoder(Stream);
}

GfxBitmap *DecodeImageStream(GfxStream *Stream) { return GfxDecodeImage(Stream, ImageDecoderFactory); }
