// Drawing on the graphics screen for the post manager: the boot graphics
// table record, text rendered through the HII font, image placement and the
// BMP decoder.
#pragma once

#include "uefi/base.h"
#include "post/bmp_decoder.h"
#include "post/jpeg_decoder.h"
#include "uefi/protocols/graphics_output.h"

// The boot graphics table published for the OS and its table key (null and 0
// while none is published).
extern VOID *BgrtTable;
extern UINTN BgrtTableKey;

// The boot graphics table no longer claims that the logo is on the screen.
VOID ClearBgrtDisplayed();

// Renders Text in the given colours into a new pool bitmap.
EFI_STATUS RenderStringBitmap(const CHAR16 *Text, UINT32 Foreground, UINT32 Background, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Bitmap,
                              UINTN *Width, UINTN *Height);
// Places a bitmap on the screen by position type and offsets; PositionHeight
// is the height the position is computed from.
EFI_STATUS PlaceImage(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Bitmap, UINTN Width, UINTN Height, UINT32 PositionType, UINTN X, UINTN Y,
                      UINTN PositionHeight);

// The screen size the logo was drawn for (the mode restored before a boot).
extern UINT64 LogoScreenWidth;
extern UINT64 LogoScreenHeight;
// Takes the boot graphics table out of the system.
VOID RemoveBgrt();
