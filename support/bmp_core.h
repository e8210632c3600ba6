// The BMP file layout that both image decoders of the driver read: the
// headers checked against the file, and each pixel fetched through the
// palette or from its row. Uncompressed files only, with a 40-byte (or
// larger) information header and 1, 4, 8, 24 or 32 bits a pixel.
#pragma once

#include "uefi/base.h"

struct BMP_LAYOUT {
  UINT64 Width;
  UINT64 Height;
  BOOLEAN TopDown;
  UINT16 Bits;
  UINT64 PixelOffset;
  UINT64 RowBytes;  // without padding
  UINT64 Stride;    // with padding
  UINT64 PaletteOffset;
  UINT64 PaletteEntries;
};

// Reads and checks the headers against FileSize: "BM", no compression, a
// known bit depth, a width and height of at least one whose product is below
// PixelLimit, every row inside the file (the last one may lack its padding)
// and a palette that lies between the headers and the pixels and has no more
// entries than the bit depth can index. FALSE for any other file.
BOOLEAN ReadBmpLayout(const UINT8 *File, UINTN FileSize, UINT64 PixelLimit, BMP_LAYOUT *Layout);

// The pixel at column X of the Row-th row as stored in the file (rows are
// bottom-up unless Layout.TopDown) as blue, green, red and the fourth byte of
// a 32-bit pixel (0xFF for the other depths). FALSE for a palette index
// beyond the palette.
BOOLEAN ReadBmpPixel(const UINT8 *File, const BMP_LAYOUT &Layout, UINT64 Row, UINT64 X, UINT8 Bgra[4]);

// The whole Row-th row as stored, as ReadBmpPixel gives each pixel, into
// Layout.Width words of 0xAARRGGBB (AA being that fourth byte). FALSE for a
// palette index beyond the palette (Out is then written only in part).
BOOLEAN ReadBmpRow(const UINT8 *File, const BMP_LAYOUT &Layout, UINT64 Row, UINT32 *Out);
