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

