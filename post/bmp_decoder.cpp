#include "post/bmp_decoder.h"

#include "support/base_lib.h"
#include "support/pool.h"

namespace {

constexpr UINTN BMP_HEADER_SIZE = 54;

struct BMP_LAYOUT {
  UINT64 Width;
  UINT64 Height;
  BOOLEAN TopDown;
  UINT16 Bits;
  UINT64 PixelOffset;
  UINT64 RowBytes;  // without padding
  UINT64 Stride;    // with padding
  UINT64 PaletteEntries;
};

// Reads and checks the headers against the file size.
BOOLEAN ReadLayout(const UINT8 *File, UINTN FileSize, BMP_LAYOUT *Layout) {
  if (FileSize < BMP_HEADER_SIZE || File[0] != 'B' || File[1] != 'M') return FALSE;
  if (ReadU32(File + 30) != 0) return FALSE;
  Layout->Bits = ReadU16(File + 28);
  if (Layout->Bits != 1 && Layout->Bits != 4 && Layout->Bits != 8 && Layout->Bits != 24 && Layout->Bits != 32) return FALSE;
  const INT32 height = static_cast<INT32>(ReadU32(File + 22));
  Layout->Width = ReadU32(File + 18);
  Layout->TopDown = height < 0;
  Layout->Height = Layout->TopDown ? UINT64(0) - static_cast<INT64>(height) : static_cast<UINT64>(height);
  if (Layout->Width == 0 || Layout->Height == 0) return FALSE;
  if (Layout->Width * Layout->Height >= LOGO_IMAGE_PIXEL_LIMIT) return FALSE;
  Layout->PixelOffset = ReadU32(File + 10);
  Layout->RowBytes = (Layout->Width * Layout->Bits + 7) / 8;
  Layout->Stride = (Layout->RowBytes + 3) & ~UINT64(3);
  // Every row lies inside the file (the last one may lack its padding).
  const UINT64 pixelBytes = Layout->Stride * (Layout->Height - 1) + Layout->RowBytes;
  if (Layout->PixelOffset > FileSize || pixelBytes > FileSize - Layout->PixelOffset) return FALSE;
  // The palette runs from the end of the headers to the pixels.
  UINT64 paletteEnd = Layout->PixelOffset > BMP_HEADER_SIZE ? Layout->PixelOffset : BMP_HEADER_SIZE;
  Layout->PaletteEntries = (paletteEnd - BMP_HEADER_SIZE) / 4;
  if (Layout->Bits <= 8 && Layout->PaletteEntries > (UINT64(1) << Layout->Bits)) Layout->PaletteEntries = UINT64(1) << Layout->Bits;
  return TRUE;
}

}  // namespace

EFI_STATUS DecodeBmpImage(const VOID *File, UINTN FileSize, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Buffer, UINTN *BufferSize, UINTN *Height,
                          UINTN *Width) {
  if (File == nullptr || Buffer == nullptr || BufferSize == nullptr || Height == nullptr || Width == nullptr) return EFI_INVALID_PARAMETER;
  const UINT8 *file = static_cast<const UINT8 *>(File);
  BMP_LAYOUT layout{};
  if (!ReadLayout(file, FileSize, &layout)) return EFI_UNSUPPORTED;

  const UINTN needed = static_cast<UINTN>(layout.Width * layout.Height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
  BOOLEAN allocated = FALSE;
  if (*Buffer == nullptr) {
    *Buffer = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(AllocPool(needed));
    if (*Buffer == nullptr) return EFI_OUT_OF_RESOURCES;
    *BufferSize = needed;
    allocated = TRUE;
  } else if (*BufferSize < needed) {
    *BufferSize = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  *Width = static_cast<UINTN>(layout.Width);
  *Height = static_cast<UINTN>(layout.Height);

  const UINT8 *palette = file + BMP_HEADER_SIZE;
  for (UINT64 i = 0; i < layout.Height; ++i) {
    const UINT8 *in = file + layout.PixelOffset + i * layout.Stride;
    const UINT64 outRow = layout.TopDown ? i : layout.Height - 1 - i;
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL *out = *Buffer + outRow * layout.Width;
    for (UINT64 x = 0; x < layout.Width; ++x, ++out) {
      if (layout.Bits == 24 || layout.Bits == 32) {
        const UINT8 *p = in + x * (layout.Bits / 8);
        out->Blue = p[0];
        out->Green = p[1];
        out->Red = p[2];
        continue;
      }
      UINT32 index = 0;
      if (layout.Bits == 8) {
        index = in[x];
      } else if (layout.Bits == 4) {
        index = (x & 1) != 0 ? in[x / 2] & 0x0F : in[x / 2] >> 4;
      } else {
        index = (in[x / 8] >> (7 - (x & 7))) & 1;
      }
      if (index >= layout.PaletteEntries) {
        if (allocated) {
          FreeAndClear(Buffer);
          *BufferSize = 0;
        }
        *Width = *Height = 0;
        return EFI_UNSUPPORTED;
      }
      const UINT8 *entry = palette + index * 4;
      out->Blue = entry[0];
      out->Green = entry[1];
      out->Red = entry[2];
    }
  }
  return EFI_SUCCESS;
}
