// The BMP decoder of the logo code: an uncompressed Windows BMP file (1, 4, 8,
// 24 or 32 bits per pixel, bottom-up or top-down rows) into the 32-bit pixels
// that Blt takes, top row first.
#pragma once

#include "uefi/base.h"
#include "uefi/protocols/graphics_output.h"

// Images of this many pixels or more are refused.
constexpr UINT64 LOGO_IMAGE_PIXEL_LIMIT = 0x40000000;

// Decodes the FileSize bytes at File. With *Buffer null a new pool buffer of
// width x height x 4 bytes is allocated and returned with its size (the
// caller frees it); otherwise *BufferSize must be at least that size.
// EFI_UNSUPPORTED: not "BM", compressed, a bit depth other than 1, 4, 8, 24
// or 32, no pixels or too many, a header, palette or row outside the file or
// a palette index beyond the palette. EFI_BUFFER_TOO_SMALL (the needed size
// in *BufferSize), EFI_OUT_OF_RESOURCES, EFI_SUCCESS.
EFI_STATUS DecodeBmpImage(const VOID *File, UINTN FileSize, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Buffer, UINTN *BufferSize, UINTN *Height,
                          UINTN *Width);
