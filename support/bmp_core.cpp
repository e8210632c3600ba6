/*
 * Checks a BMP header once and then decodes pixels from the layout it yields. ReadBmpLayout proves
 * that the rows and the palette entries lie inside the file; ReadBmpRow and ReadBmpPixel rely on
 * that and check palette indices only. They may therefore be called only after it returned TRUE,
 * with the same file, a Row below Height and a column below Width.
 */
#include "support/bmp_core.h"

#include "support/base_lib.h"

namespace {
constexpr UINT64 BMP_FILE_HEADER_SIZE = 14;
constexpr UINT64 BMP_INFO_HEADER_MIN = 40;
}  // namespace

BOOLEAN ReadBmpLayout(const UINT8 *File, UINTN FileSize, UINT64 PixelLimit, BMP_LAYOUT *Layout) {
  if (File == nullptr || Layout == nullptr) return FALSE;
  // At least 54 bytes are present from here on, which covers the fixed header offsets read below.
  if (FileSize < BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_MIN || File[0] != 'B' || File[1] != 'M') return FALSE;
  if (ReadU32(File + 30) != 0) return FALSE;  // compressed
  Layout->Bits = ReadU16(File + 28);
  if (Layout->Bits != 1 && Layout->Bits != 4 && Layout->Bits != 8 && Layout->Bits != 24 && Layout->Bits != 32) return FALSE;
  const INT32 height = static_cast<INT32>(ReadU32(File + 22));
  Layout->Width = ReadU32(File + 18);
  Layout->TopDown = height < 0 ? TRUE : FALSE;
  // A negative height marks rows stored top-down: -100 gives Height 100. Widening before the
  // negation keeps the lowest INT32 value correct.
  Layout->Height = height < 0 ? UINT64(0) - static_cast<INT64>(height) : static_cast<UINT64>(height);
  if (Layout->Width == 0 || Layout->Height == 0) return FALSE;
  // Both are below 2^32, so the product cannot wrap.
  if (Layout->Width * Layout->Height >= PixelLimit) return FALSE;
  Layout->PixelOffset = ReadU32(File + 10);
  Layout->RowBytes = (Layout->Width * Layout->Bits + 7) / 8;
  // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and a stride of 16, so three
  // rows need 2 * 16 + 15 = 47 bytes.
  Layout->Stride = (Layout->RowBytes + 3) & ~UINT64(3);
  const UINT64 pixelBytes = Layout->Stride * (Layout->Height - 1) + Layout->RowBytes;
  // Comparing with the bytes left after the offset, rather than adding to it, avoids a wrapped
  // sum.
  if (Layout->PixelOffset > FileSize || pixelBytes > FileSize - Layout->PixelOffset) return FALSE;

  // The palette follows the information header and ends where the pixels
  // start; a colour count names how many entries it has.
  const UINT64 infoHeader = ReadU32(File + 14);
  if (infoHeader < BMP_INFO_HEADER_MIN || infoHeader > FileSize - BMP_FILE_HEADER_SIZE) return FALSE;
  Layout->PaletteOffset = BMP_FILE_HEADER_SIZE + infoHeader;
  Layout->PaletteEntries = 0;
  if (Layout->Bits <= 8) {
    const UINT64 indexable = UINT64(1) << Layout->Bits;
    const UINT64 colours = ReadU32(File + 46);
    if (colours > indexable) return FALSE;
    // Only whole entries before the pixels count. A 4-bit file with no colour count, its palette
    // at 54 and pixels at 94 has room for 10 entries, not 16; indices 10 to 15 are then refused
    // when read.
    const UINT64 room = Layout->PixelOffset > Layout->PaletteOffset ? (Layout->PixelOffset - Layout->PaletteOffset) / 4 : 0;
    UINT64 entries = colours != 0 ? colours : indexable;
    if (entries > room) entries = room;
    Layout->PaletteEntries = entries;
  }
  return TRUE;
}

BOOLEAN ReadBmpRow(const UINT8 *File, const BMP_LAYOUT &Layout, UINT64 Row, UINT32 *Out) {
  const UINT8 *in = File + Layout.PixelOffset + Row * Layout.Stride;
  const UINT64 width = Layout.Width;
  if (Layout.Bits == 32) {
    __builtin_memcpy(Out, in, width * 4);  // little-endian B, G, R, A is 0xAARRGGBB
    return TRUE;
  }
  if (Layout.Bits == 24) {
    for (UINT64 x = 0; x < width; ++x, in += 3) Out[x] = 0xFF000000u | ((UINT32)in[2] << 16) | ((UINT32)in[1] << 8) | in[0];
    return TRUE;
  }
  const UINT8 *palette = File + Layout.PaletteOffset;
  for (UINT64 x = 0; x < width; ++x) {
    UINT32 index;
    // Packed pixels start at the high bits: at 4 bits the byte 0xA3 holds index 10, then 3; at 1
    // bit, x = 0 is bit 7.
    if (Layout.Bits == 8) index = in[x];
    else if (Layout.Bits == 4) index = (x & 1) != 0 ? in[x / 2] & 0x0F : in[x / 2] >> 4;
    else index = (in[x / 8] >> (7 - (x & 7))) & 1;
    if (index >= Layout.PaletteEntries) return FALSE;
    const UINT8 *entry = palette + UINT64(index) * 4;
    // The entry's fourth byte is ignored and the pixel made opaque.
    Out[x] = 0xFF000000u | ((UINT32)entry[2] << 16) | ((UINT32)entry[1] << 8) | entry[0];
  }
  return TRUE;
}

BOOLEAN ReadBmpPixel(const UINT8 *File, const BMP_LAYOUT &Layout, UINT64 Row, UINT64 X, UINT8 Bgra[4]) {
  const UINT8 *in = File + Layout.PixelOffset + Row * Layout.Stride;
  if (Layout.Bits == 24 || Layout.Bits == 32) {
    const UINT8 *p = in + X * (Layout.Bits / 8);
    Bgra[0] = p[0];
    Bgra[1] = p[1];
    Bgra[2] = p[2];
    Bgra[3] = Layout.Bits == 32 ? p[3] : 0xFF;
    return TRUE;
  }
  UINT32 index = 0;
  if (Layout.Bits == 8) {
    index = in[X];
  } else if (Layout.Bits == 4) {
    index = (X & 1) != 0 ? in[X / 2] & 0x0F : in[X / 2] >> 4;
  } else {
    index = (in[X / 8] >> (7 - (X & 7))) & 1;
  }
  if (index >= Layout.PaletteEntries) return FALSE;
  const UINT8 *entry = File + Layout.PaletteOffset + UINT64(index) * 4;
  Bgra[0] = entry[0];
  Bgra[1] = entry[1];
  Bgra[2] = entry[2];
  Bgra[3] = 0xFF;
  return TRUE;
}
