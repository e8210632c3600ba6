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

namespace jpeg_core {
inline UINT32 Clamp(INT32 Value) { return Value < 0 ? 0u : Value > 255 ? 255u : static_cast<UINT32>(Value); }
// Products are taken in 32 bits, wrapping: for the coefficients of a real
// image they are exact, and a corrupt file's only give other (clamped)
// pixels, never an overflow.
constexpr INT32 Mul14(INT32 Value, INT32 Factor) {
  return static_cast<INT32>(static_cast<UINT32>(Value) * static_cast<UINT32>(Factor)) >> 14;
}
}  // namespace jpeg_core

// Converts one sample (Y with its +128 level shift, Cb and Cr centred on 0)
// to a pixel value: blue in bits 0-7, green in 8-15, red in 16-23. Each
// channel is computed in 14-bit fixed point (R = Y + 1.402 Cr,
// G = Y - 0.344 Cb - 0.714 Cr, B = Y + 1.772 Cb) and clamped to 0..255; the
// 16-bit inputs cannot overflow the 32-bit sums.
// Y is a whole multiple of the fixed point's unit, so each channel is Y plus
// the shifted chroma term: the terms of one chroma sample serve every pixel
// that shares it.
struct JPEG_CHROMA_TERMS {
  INT32 Red, Green, Blue;
};
inline JPEG_CHROMA_TERMS JpegChromaTerms(INT16 Cb, INT16 Cr) {
  const INT32 cb = Cb, cr = Cr;
  return {(cr * 23400) >> 14, (-cb * 5638 - cr * 11700) >> 14, (cb * 28190 + ((cb * 5638) >> 3)) >> 14};
}
inline UINT32 JpegTermsToRgb(INT16 Y, const JPEG_CHROMA_TERMS &T) {
  const INT32 y = Y;
  return jpeg_core::Clamp(y + T.Red) << 16 | jpeg_core::Clamp(y + T.Green) << 8 | jpeg_core::Clamp(y + T.Blue);
}
inline UINT32 JpegYccToRgb(INT16 Y, INT16 Cb, INT16 Cr) { return JpegTermsToRgb(Y, JpegChromaTerms(Cb, Cr)); }

// The 8-point inverse DCT of the eight values at Values[0], Values[Stride],
// ... Values[7 x Stride], in place, in 14-bit fixed point, each output halved:
// rows then columns of a dequantised block give its samples before the level
// shift.
inline VOID JpegIdct8(INT16 *Values, UINTN Stride) {
  using jpeg_core::Mul14;
  const INT32 x0 = Values[0], x1 = Values[Stride], x2 = Values[2 * Stride], x3 = Values[3 * Stride];
  const INT32 x4 = Values[4 * Stride], x5 = Values[5 * Stride], x6 = Values[6 * Stride], x7 = Values[7 * Stride];

  const INT32 s0 = Mul14(x0, 11585), s4 = Mul14(x4, 11585);
  const INT32 t = Mul14(x2 + x6, 11585);
  const INT32 a = Mul14(x2 + t, 8867), q = Mul14(x2 - t, 21407);
  const INT32 e0 = s0 + s4 + a, e3 = s0 + s4 - a, e1 = s0 - s4 + q, e2 = s0 - s4 - q;

  const INT32 p = x1 + x3;
  const INT32 t53 = Mul14(x3 + x5, 11585);
  const INT32 t7 = Mul14(x1 + x3 + x5 + x7, 11585);
  const INT32 b = Mul14(p + t7, 8867), d = Mul14(p - t7, 21407);
  const INT32 u = x1 + t53, v = x1 - t53;
  const INT32 o0 = Mul14(b + u, 8352), o3 = Mul14(u - b, 41990);
  const INT32 o1 = Mul14(d + v, 9852), o2 = Mul14(v - d, 14745);

  Values[0] = static_cast<INT16>((e0 + o0) >> 1);
  Values[7 * Stride] = static_cast<INT16>((e0 - o0) >> 1);
  Values[Stride] = static_cast<INT16>((e1 + o1) >> 1);
  Values[6 * Stride] = static_cast<INT16>((e1 - o1) >> 1);
  Values[2 * Stride] = static_cast<INT16>((e2 + o2) >> 1);
  Values[5 * Stride] = static_cast<INT16>((e2 - o2) >> 1);
  Values[3 * Stride] = static_cast<INT16>((e3 + o3) >> 1);
  Values[4 * Stride] = static_cast<INT16>((e3 - o3) >> 1);
}
