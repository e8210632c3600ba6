#include "post/boot_graphics.h"

VOID *BgrtTable = nullptr;
UINTN BgrtTableKey = 0;

// No boot graphics table is published yet, so none claims the logo.
VOID ClearBgrtDisplayed() {}
VOID RemoveBgrt() {}

UINT64 LogoScreenWidth = 0;
UINT64 LogoScreenHeight = 0;

// Text rendering, image placement and the BMP decoder come with the logo
// code; until then nothing is drawn.
EFI_STATUS RenderStringBitmap(const CHAR16 *Text, UINT32 Foreground, UINT32 Background, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Bitmap,
                              UINTN *Width, UINTN *Height) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS PlaceImage(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Bitmap, UINTN Width, UINTN Height, UINT32 PositionType, UINTN X, UINTN Y,
                      UINTN PositionHeight) {
  return EFI_UNSUPPORTED;
}
