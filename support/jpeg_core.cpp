#include "support/jpeg_core.h"

UINTN BuildJpegHuffmanTable(UINT16 *Destination, const UINT8 *Table) {
  const UINT8 *counts = Table + 1;
  const UINT8 *symbols = Table + 17;
  UINTN out = 0;
  UINT32 code = 0;
  for (UINT16 length = 1; length <= 16; ++length) {
    for (UINT8 i = 0; i < counts[length - 1]; ++i) {
      Destination[out++] = length;
      Destination[out++] = static_cast<UINT16>(code);
      Destination[out++] = *symbols++;
      ++code;
    }
    code <<= 1;
  }
  Destination[out] = JPEG_HUFFMAN_END_LENGTH;
  Destination[out + 1] = 0;
  Destination[out + 2] = 0;
  return out;
}

namespace {

UINT32 Clamp(INT64 Value) { return Value < 0 ? 0u : Value > 255 ? 255u : static_cast<UINT32>(Value); }

// Products are taken in 64 bits: for the coefficients of a real image they
// equal the 32-bit products, and a corrupt file cannot overflow them.
constexpr INT64 Mul14(INT64 Value, INT64 Factor) { return (Value * Factor) >> 14; }

}  // namespace

UINT32 JpegYccToRgb(INT32 Y, INT32 Cb, INT32 Cr) {
  const INT64 y = static_cast<INT64>(Y) * 16384;
  const INT64 r = (y + static_cast<INT64>(Cr) * 23400) >> 14;
  const INT64 g = (y - static_cast<INT64>(Cb) * 5638 - static_cast<INT64>(Cr) * 11700) >> 14;
  const INT64 b = (y + static_cast<INT64>(Cb) * 28190 + ((static_cast<INT64>(Cb) * 5638) >> 3)) >> 14;
  return Clamp(r) << 16 | Clamp(g) << 8 | Clamp(b);
}

VOID JpegIdct8(INT16 *Values, UINTN Stride) {
  const INT64 x0 = Values[0], x1 = Values[Stride], x2 = Values[2 * Stride], x3 = Values[3 * Stride];
  const INT64 x4 = Values[4 * Stride], x5 = Values[5 * Stride], x6 = Values[6 * Stride], x7 = Values[7 * Stride];

  const INT64 s0 = Mul14(x0, 11585), s4 = Mul14(x4, 11585);
  const INT64 t = Mul14(x2 + x6, 11585);
  const INT64 a = Mul14(x2 + t, 8867), q = Mul14(x2 - t, 21407);
  const INT64 e0 = s0 + s4 + a, e3 = s0 + s4 - a, e1 = s0 - s4 + q, e2 = s0 - s4 - q;

  const INT64 p = x1 + x3;
  const INT64 t53 = Mul14(x3 + x5, 11585);
  const INT64 t7 = Mul14(x1 + x3 + x5 + x7, 11585);
  const INT64 b = Mul14(p + t7, 8867), d = Mul14(p - t7, 21407);
  const INT64 u = x1 + t53, v = x1 - t53;
  const INT64 o0 = Mul14(b + u, 8352), o3 = Mul14(u - b, 41990);
  const INT64 o1 = Mul14(d + v, 9852), o2 = Mul14(v - d, 14745);

  Values[0] = static_cast<INT16>((e0 + o0) >> 1);
  Values[7 * Stride] = static_cast<INT16>((e0 - o0) >> 1);
  Values[Stride] = static_cast<INT16>((e1 + o1) >> 1);
  Values[6 * Stride] = static_cast<INT16>((e1 - o1) >> 1);
  Values[2 * Stride] = static_cast<INT16>((e2 + o2) >> 1);
  Values[5 * Stride] = static_cast<INT16>((e2 - o2) >> 1);
  Values[3 * Stride] = static_cast<INT16>((e3 + o3) >> 1);
  Values[4 * Stride] = static_cast<INT16>((e3 - o3) >> 1);
}
