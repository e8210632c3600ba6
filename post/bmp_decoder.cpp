#include "post/bmp_decoder.h"

#include "support/bmp_core.h"
#include "support/pool.h"


EFI_STATUS DecodeBmpImage(const VOID *File, UINTN FileSize, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Buffer, UINTN *BufferSize, UINTN *Height,
                          UINTN *Width) {
  if (File == nullptr || Buffer == nullptr || BufferSize == nullptr || Height == nullptr || Width == nullptr) return EFI_INVALID_PARAMETER;
  const UINT8 *file = static_cast<const UINT8 *>(File);
  BMP_LAYOUT layout{};
  if (!ReadBmpLayout(file, FileSize, LOGO_IMAGE_PIXEL_LIMIT, &layout)) return EFI_UNSUPPORTED;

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

  for (UINT64 i = 0; i < layout.Height; ++i) {
    const UINT64 outRow = layout.TopDown ? i : layout.Height - 1 - i;
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL *out = *Buffer + outRow * layout.Width;
    for (UINT64 x = 0; x < layout.Width; ++x, ++out) {
      UINT8 bgra[4];
      if (!ReadBmpPixel(file, layout, i, x, bgra)) {
        if (allocated) {
          FreeAndClear(Buffer);
          *BufferSize = 0;
        }
        *Width = *Height = 0;
        return EFI_UNSUPPORTED;
      }
      out->Blue = bgra[0];
      out->Green = bgra[1];
      out->Red = bgra[2];
      out->Reserved = 0;
    }
  }
  return EFI_SUCCESS;
}
