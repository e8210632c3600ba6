// The baseline JPEG building blocks that both image decoders of the driver
// use: canonical Huffman tables, the 8-point inverse DCT and the YCbCr to RGB
// conversion, all in the same integer arithmetic.
#pragma once

#include "uefi/base.h"

// One row of an expanded Huffman table: code length (1..16; 17 ends the
// table), the canonical code and the symbol.
struct JPEG_HUFFMAN_ENTRY {
  UINT16 Length;
  UINT16 Code;
  UINT16 Symbol;
};
static_assert(sizeof(JPEG_HUFFMAN_ENTRY) == 6);

// A DHT table holds at most 256 symbols; the expanded form adds the end row.
constexpr UINTN JPEG_HUFFMAN_MAX_SYMBOLS = 256;
constexpr UINTN JPEG_HUFFMAN_TABLE_U16 = (JPEG_HUFFMAN_MAX_SYMBOLS + 1) * 3;
constexpr UINT16 JPEG_HUFFMAN_END_LENGTH = 17;

// Expands the DHT table at Table (its class/id byte, the 16 code counts, the
// symbols) into Destination (room for JPEG_HUFFMAN_TABLE_U16 values): rows of
// {length, code, symbol} in increasing length with canonical codes, then the
// end row. The caller has checked that the counts add up to at most 256 and
// that the symbols lie inside its data. Returns 3 x the number of codes (the
// index of the end row).
UINTN BuildJpegHuffmanTable(UINT16 *Destination, const UINT8 *Table);

// Converts one sample (Y with its +128 level shift, Cb and Cr centred on 0)
// to a pixel value: blue in bits 0-7, green in 8-15, red in 16-23. Each
// channel is computed in 14-bit fixed point (R = Y + 1.402 Cr,
// G = Y - 0.344 Cb - 0.714 Cr, B = Y + 1.772 Cb) and clamped to 0..255.
UINT32 JpegYccToRgb(INT32 Y, INT32 Cb, INT32 Cr);

// The 8-point inverse DCT of the eight values at Values[0], Values[Stride],
// ... Values[7 x Stride], in place, in 14-bit fixed point, each output halved:
// rows then columns of a dequantised block give its samples before the level
// shift.
VOID JpegIdct8(INT16 *Values, UINTN Stride);
