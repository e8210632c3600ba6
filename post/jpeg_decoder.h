// The JPEG decoder of the logo code: baseline sequential Huffman JPEG with
// three 8-bit components, chroma sampled 1 x 1 against luma 1 x 1 or 2 x 2,
// into the same 32-bit pixels as the BMP decoder, top row first.
#pragma once

#include "uefi/base.h"
#include "uefi/protocols/graphics_output.h"

// Decodes the FileSize bytes at File. The picture is decoded into a buffer of
// its size rounded up to multiples of 16 (*ImageWidth gets that width); on
// success the buffer holds *Width x *Height pixels back to back and
// *BufferSize is their size. With *Buffer null a pool buffer is allocated
// (the caller frees it); a caller's buffer must hold the padded picture.
// EFI_UNSUPPORTED: markers, tables or entropy data the decoder cannot take
// (every length is checked against the file), or a padded size of
// 0x40000000 pixels or more. EFI_BUFFER_TOO_SMALL (the needed size in
// *BufferSize), EFI_OUT_OF_RESOURCES, EFI_SUCCESS.
EFI_STATUS DecodeJpegImage(const VOID *File, UINTN FileSize, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Buffer, UINTN *BufferSize, UINTN *Height,
                           UINTN *ImageWidth, UINTN *Width);

// What the marker segments of a JPEG file say, for a caller that takes only
// some of the pictures DecodeJpegImage takes.
struct JPEG_IMAGE_INFO {
  UINT16 Width;
  UINT16 Height;
  UINT8 Sampling[3];  // per component: horizontal in the high nibble, vertical in the low
  UINT16 RestartInterval;
  BOOLEAN Jfif;       // an APP0 segment names JFIF
  BOOLEAN EndMarker;  // an end-of-image marker follows the scan
};

// Walks the segments as DecodeJpegImage does. EFI_UNSUPPORTED when the
// decoder could not take the file.
EFI_STATUS ReadJpegImageInfo(const VOID *File, UINTN FileSize, JPEG_IMAGE_INFO *Info);
