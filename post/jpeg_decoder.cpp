#include "post/jpeg_decoder.h"

#include "post/bmp_decoder.h"
#include "support/base_lib.h"
#include "support/jpeg_core.h"
#include "support/pool.h"

namespace {

// The standard zig-zag order: natural position i holds stored coefficient
// ZigZag[i].
constexpr UINT8 ZigZag[64] = {0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42, 3,  8,  12, 17, 25, 30,
                              41, 43, 9,  11, 18, 24, 31, 40, 44, 53, 10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38,
                              46, 51, 55, 60, 21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63};

// The inverse: stored coefficient k belongs at natural position
// NaturalOrder[k].
constexpr struct NATURAL_ORDER {
  UINT8 Index[64];
  constexpr NATURAL_ORDER() : Index() {
    for (UINT8 i = 0; i < 64; ++i) Index[ZigZag[i]] = i;
  }
  constexpr UINT8 operator[](UINTN K) const { return Index[K]; }
} NaturalOrder;

enum JPEG_TABLE { DC_LUMA, AC_LUMA, DC_CHROMA, AC_CHROMA, JPEG_TABLES };

// Codes of up to this many bits are looked up in one step.
constexpr UINT32 FAST_BITS = 9;

// An expanded Huffman table with, per code length, the first code, the
// number of codes and the row of the first one (a lookup walks 16 lengths at
// most), and the length and symbol of every FAST_BITS-bit prefix that a
// shorter code starts (length 0: none).
struct HUFFMAN {
  UINT16 Rows[JPEG_HUFFMAN_TABLE_U16];
  UINT32 FirstCode[17];
  UINT16 Count[17];
  UINT16 FirstRow[17];
  UINT8 FastLength[1u << FAST_BITS];
  UINT8 FastSymbol[1u << FAST_BITS];
};

// One decode at a time: the state of the current one.
struct JPEG_STATE {
  const UINT8 *File;
  UINTN Size;
  const UINT8 *Frame;  // the SOF0 length field
  const UINT8 *Quant[2];
  const UINT8 *Huffman[4];
  UINTN QuantCount;
  UINTN HuffmanCount;
  UINTN ScanStart;
  UINT32 RestartInterval;
  BOOLEAN Jfif;
  UINT8 LumaQuant[64];
  UINT8 ChromaQuant[64];
  HUFFMAN Tables[JPEG_TABLES];
  INT16 Predictor[3];
  // The bit reader: Count bits waiting in the top of Bits.
  UINTN Position;
  UINT64 Bits;
  UINT32 Count;
  BOOLEAN Failed;
  // Coefficient blocks: four luma and two chroma.
  INT16 Blocks[6][64];
};

JPEG_STATE Jpeg;

UINT16 Be16(const UINT8 *At) { return static_cast<UINT16>(At[0] << 8 | At[1]); }

BOOLEAN MatchLength(const HUFFMAN *Table, UINT32 Length, UINT32 Code, UINT32 *Symbol) {
  if (Table->Count[Length] == 0 || Code < Table->FirstCode[Length] || Code - Table->FirstCode[Length] >= Table->Count[Length]) return FALSE;
  *Symbol = Table->Rows[(Table->FirstRow[Length] + (Code - Table->FirstCode[Length])) * 3 + 2];
  return TRUE;
}

VOID IndexTable(HUFFMAN *Table) {
  for (UINTN length = 0; length <= 16; ++length) Table->FirstCode[length] = Table->Count[length] = Table->FirstRow[length] = 0;
  for (UINT16 row = 0; Table->Rows[row * 3] != JPEG_HUFFMAN_END_LENGTH; ++row) {
    UINT16 length = Table->Rows[row * 3];
    if (Table->Count[length]++ == 0) {
      Table->FirstCode[length] = Table->Rows[row * 3 + 1];
      Table->FirstRow[length] = row;
    }
  }
  // The shortest matching code wins, as when the bits are read one by one.
  for (UINT32 prefix = 0; prefix < (1u << FAST_BITS); ++prefix) {
    Table->FastLength[prefix] = 0;
    Table->FastSymbol[prefix] = 0;
    for (UINT32 length = 1; length <= FAST_BITS; ++length) {
      UINT32 symbol = 0;
      if (MatchLength(Table, length, prefix >> (FAST_BITS - length), &symbol)) {
        Table->FastLength[prefix] = static_cast<UINT8>(length);
        Table->FastSymbol[prefix] = static_cast<UINT8>(symbol);
        break;
      }
    }
  }
}

// The code counts of a DHT table at At with Left bytes up to the segment's
// end: its whole size, or 0 when it does not fit or holds more than 256 codes.
UINTN HuffmanTableSize(const UINT8 *At, UINTN Left) {
  if (Left < 17) return 0;
  UINTN sum = 0;
  for (UINTN i = 1; i <= 16; ++i) sum += At[i];
  if (sum > JPEG_HUFFMAN_MAX_SYMBOLS || 17 + sum > Left) return 0;
  return 17 + sum;
}

// Walks the marker segments by their lengths inside the file and installs
// the tables; TRUE when the picture can be decoded.
BOOLEAN ParseJpegMarkers() {
  const UINT8 *file = Jpeg.File;
  const UINTN size = Jpeg.Size;
  Jpeg.Frame = nullptr;
  Jpeg.QuantCount = Jpeg.HuffmanCount = 0;
  Jpeg.ScanStart = 0;
  Jpeg.RestartInterval = 0;
  Jpeg.Jfif = FALSE;
  if (size < 4 || file[0] != 0xFF || file[1] != 0xD8) return FALSE;
  UINTN at = 2;
  for (;;) {
    if (size - at < 2 || file[at] != 0xFF) return FALSE;
    const UINT8 marker = file[at + 1];
    if (marker == 0xD9 || marker == 0x00 || marker == 0xFF || marker == 0xDC || marker == 0xDE || marker == 0xDF) return FALSE;
    if ((marker >= 0xC1 && marker <= 0xC3) || (marker >= 0xC5 && marker <= 0xCF)) return FALSE;
    if (marker >= 0xD0 && marker <= 0xD7) {  // no length
      at += 2;
      continue;
    }
    if (size - at < 4) return FALSE;
    const UINTN length = Be16(file + at + 2);
    if (length < 2 || length > size - at - 2) return FALSE;
    const UINT8 *data = file + at + 4;
    const UINTN dataSize = length - 2;
    if (marker == 0xC0) {
      // Precision, height, width, three components of three bytes.
      if (dataSize < 15 || data[5] != 3) return FALSE;
      Jpeg.Frame = file + at + 2;
    } else if (marker == 0xC4) {
      for (UINTN used = 0; used < dataSize;) {
        UINTN tableSize = HuffmanTableSize(data + used, dataSize - used);
        if (tableSize == 0 || Jpeg.HuffmanCount == 4) return FALSE;
        Jpeg.Huffman[Jpeg.HuffmanCount++] = data + used;
        used += tableSize;
      }
    } else if (marker == 0xDB) {
      for (UINTN used = 0; used < dataSize;) {
        UINTN tableSize = 1 + 64 * ((data[used] >> 4) + 1u);
        if (tableSize > dataSize - used || Jpeg.QuantCount == 2) return FALSE;
        Jpeg.Quant[Jpeg.QuantCount++] = data + used;
        used += tableSize;
      }
    } else if (marker == 0xE0) {
      if (dataSize >= 5 && data[0] == 'J' && data[1] == 'F' && data[2] == 'I' && data[3] == 'F' && data[4] == 0) Jpeg.Jfif = TRUE;
    } else if (marker == 0xDD) {
      if (dataSize < 2) return FALSE;
      Jpeg.RestartInterval = Be16(data);
    } else if (marker == 0xDA) {
      // Three components in the scan header.
      if (dataSize < 1 || data[0] != 3 || dataSize < 10) return FALSE;
      Jpeg.ScanStart = at + 2 + length;
      break;
    }
    at += 2 + length;
  }
  if (Jpeg.Frame == nullptr || Jpeg.QuantCount != 2 || Jpeg.HuffmanCount != 4 || Jpeg.ScanStart >= size) return FALSE;

  // Tables the file does not give stay empty: no code matches them.
  ZeroBytes(Jpeg.LumaQuant, 64);
  ZeroBytes(Jpeg.ChromaQuant, 64);
  for (HUFFMAN &table : Jpeg.Tables) {
    table.Rows[0] = JPEG_HUFFMAN_END_LENGTH;
    IndexTable(&table);
  }
  for (UINTN i = 0; i < 2; ++i) {
    UINT8 *target = Jpeg.Quant[i][0] == 0 ? Jpeg.LumaQuant : Jpeg.Quant[i][0] == 1 ? Jpeg.ChromaQuant : nullptr;
    if (target != nullptr)
      for (UINTN k = 0; k < 64; ++k) target[k] = Jpeg.Quant[i][1 + k];
  }
  for (UINTN i = 0; i < 4; ++i) {
    const UINT8 id = Jpeg.Huffman[i][0];
    HUFFMAN *table = id == 0x00 ? &Jpeg.Tables[DC_LUMA]
                     : id == 0x01 ? &Jpeg.Tables[DC_CHROMA]
                     : id == 0x10 ? &Jpeg.Tables[AC_LUMA]
                     : id == 0x11 ? &Jpeg.Tables[AC_CHROMA]
                                  : nullptr;
    if (table == nullptr) continue;
    BuildJpegHuffmanTable(table->Rows, Jpeg.Huffman[i]);
    IndexTable(table);
  }
  return TRUE;
}

// Fills the bit buffer from the entropy-coded bytes (0xFF 0x00 is the data
// byte 0xFF); it stops at the file's end and in front of a marker.
VOID Refill() {
  while (Jpeg.Count <= 56 && Jpeg.Position < Jpeg.Size) {
    UINT8 byte = Jpeg.File[Jpeg.Position];
    if (byte == 0xFF) {
      if (Jpeg.Position + 1 >= Jpeg.Size || Jpeg.File[Jpeg.Position + 1] != 0x00) return;
      Jpeg.Position += 2;
    } else {
      ++Jpeg.Position;
    }
    Jpeg.Bits |= UINT64(byte) << (56 - Jpeg.Count);
    Jpeg.Count += 8;
  }
}

BOOLEAN AtRestartMarker() {
  return Jpeg.Position + 1 < Jpeg.Size && Jpeg.File[Jpeg.Position] == 0xFF && Jpeg.File[Jpeg.Position + 1] >= 0xD0 &&
         Jpeg.File[Jpeg.Position + 1] <= 0xD7;
}

// Makes Needed bits wait in the buffer. A restart marker inside the data is
// passed over; the file's end or another marker fails the decode.
BOOLEAN Ensure(UINT32 Needed) {
  if (Jpeg.Count >= Needed) return TRUE;
  Refill();
  while (Jpeg.Count < Needed) {
    if (!AtRestartMarker()) {
      Jpeg.Failed = TRUE;
      return FALSE;
    }
    Jpeg.Position += 2;
    Refill();
  }
  return TRUE;
}

UINT32 ReadBits(UINT32 Count) {
  if (Count == 0 || !Ensure(Count)) return 0;
  UINT32 value = static_cast<UINT32>(Jpeg.Bits >> (64 - Count));
  Jpeg.Bits <<= Count;
  Jpeg.Count -= Count;
  return value;
}

// A restart marker ends each restart interval: the bits left in the current
// byte are padding, the marker is passed and the predictors start again.
VOID Restart() {
  Jpeg.Bits = 0;
  Jpeg.Count = 0;
  while (Jpeg.Position + 1 < Jpeg.Size && Jpeg.File[Jpeg.Position] == 0xFF && Jpeg.File[Jpeg.Position + 1] == 0xFF) ++Jpeg.Position;
  if (AtRestartMarker()) Jpeg.Position += 2;
  Jpeg.Predictor[0] = Jpeg.Predictor[1] = Jpeg.Predictor[2] = 0;
}

// Decodes one symbol; a code that no row holds within 16 bits fails.
UINT32 DecodeSymbol(const HUFFMAN *Table) {
  if (Jpeg.Failed) return 0;
  if (Jpeg.Count < 16) Refill();
  // The next 16 bits, zeros past the data: a code is only taken when its
  // own bits are there.
  const UINT32 peek = static_cast<UINT32>(Jpeg.Bits >> 48);
  UINT32 length = Table->FastLength[peek >> (16 - FAST_BITS)];
  UINT32 symbol = Table->FastSymbol[peek >> (16 - FAST_BITS)];
  if (length == 0) {
    for (length = FAST_BITS + 1; length <= 16; ++length)
      if (MatchLength(Table, length, peek >> (16 - length), &symbol)) break;
    if (length > 16) {
      Jpeg.Failed = TRUE;
      return 0;
    }
  }
  (VOID)ReadBits(length);  // fails the decode when the code's bits are not all there
  return symbol;
}

// The signed value of Size bits.
INT32 ReadValue(UINT32 Size) {
  if (Size == 0) return 0;
  const UINT32 bits = ReadBits(Size);
  if ((bits >> (Size - 1)) == 0) return static_cast<INT32>(bits) - static_cast<INT32>((1u << Size) - 1);
  return static_cast<INT32>(bits);
}

// JpegIdct8, with its result for eight values of which only the first may
// be non-zero computed directly.
VOID Idct(INT16 *Values, UINTN Stride) {
  for (UINTN i = 1; i < 8; ++i)
    if (Values[i * Stride] != 0) {
      JpegIdct8(Values, Stride);
      return;
    }
  const INT16 value = static_cast<INT16>(jpeg_core::Mul14(Values[0], 11585) >> 1);
  for (UINTN i = 0; i < 8; ++i) Values[i * Stride] = value;
}

BOOLEAN DecodeBlock(INT16 *Block, const HUFFMAN *Dc, const HUFFMAN *Ac, INT16 *Predictor, const UINT8 *Quant, BOOLEAN LevelShift) {
  // Each coefficient is dequantised into its natural place as it is read;
  // the others stay 0.
  for (UINTN i = 0; i < 64; ++i) Block[i] = 0;
  const INT16 dc = static_cast<INT16>(ReadValue(DecodeSymbol(Dc) & 0x0F));
  for (UINT32 k = 1; k < 64 && !Jpeg.Failed; ++k) {
    UINT32 symbol = DecodeSymbol(Ac);
    if (Jpeg.Failed || symbol == 0) break;
    k += symbol >> 4;
    if (k > 63) {
      Jpeg.Failed = TRUE;
      break;
    }
    const INT16 value = static_cast<INT16>(ReadValue(symbol & 0x0F));
    Block[NaturalOrder[k]] = static_cast<INT16>(value * Quant[k]);
  }
  if (Jpeg.Failed) return FALSE;
  *Predictor = static_cast<INT16>(*Predictor + dc);
  Block[0] = static_cast<INT16>(*Predictor * Quant[0]);
  for (UINTN row = 0; row < 8; ++row) Idct(Block + row * 8, 1);
  for (UINTN column = 0; column < 8; ++column) Idct(Block + column, 8);
  if (LevelShift)
    for (UINTN i = 0; i < 64; ++i) Block[i] = static_cast<INT16>(Block[i] + 128);
  return TRUE;
}

// Blue, green, red and a zero reserved byte, as one store.
VOID PutPixel(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixel, UINT32 Rgb) { __builtin_memcpy(Pixel, &Rgb, sizeof(Rgb)); }

// Decodes the scan into Buffer (Width x Height, both multiples of 16).
BOOLEAN DecodeJpegScan(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer, UINTN Width, UINTN Height) {
  Jpeg.Predictor[0] = Jpeg.Predictor[1] = Jpeg.Predictor[2] = 0;
  Jpeg.Bits = 0;
  Jpeg.Count = 0;
  Jpeg.Failed = FALSE;
  if (!ParseJpegMarkers()) return FALSE;
  Jpeg.Position = Jpeg.ScanStart;
  const UINT8 luma = Jpeg.Frame[9], cb = Jpeg.Frame[12], cr = Jpeg.Frame[15];
  // Other samplings are not decoded: the picture stays black.
  if (cb != 0x11 || cr != 0x11 || (luma != 0x11 && luma != 0x22)) return TRUE;
  const UINTN unit = luma == 0x22 ? 16 : 8;
  const UINTN lumaBlocks = luma == 0x22 ? 4 : 1;
  const UINTN frameHeight = Be16(Jpeg.Frame + 3), frameWidth = Be16(Jpeg.Frame + 5);
  const UINTN rows = (frameHeight + unit - 1) / unit, columns = (frameWidth + unit - 1) / unit;
  UINT32 sinceRestart = 0;
  for (UINTN row = 0; row < rows; ++row) {
    for (UINTN column = 0; column < columns; ++column) {
      if (Jpeg.RestartInterval != 0 && sinceRestart == Jpeg.RestartInterval) {
        Restart();
        sinceRestart = 0;
      }
      ++sinceRestart;
      for (UINTN b = 0; b < lumaBlocks; ++b)
        if (!DecodeBlock(Jpeg.Blocks[b], &Jpeg.Tables[DC_LUMA], &Jpeg.Tables[AC_LUMA], &Jpeg.Predictor[0], Jpeg.LumaQuant, TRUE))
          return FALSE;
      if (!DecodeBlock(Jpeg.Blocks[4], &Jpeg.Tables[DC_CHROMA], &Jpeg.Tables[AC_CHROMA], &Jpeg.Predictor[1], Jpeg.ChromaQuant, FALSE))
        return FALSE;
      if (!DecodeBlock(Jpeg.Blocks[5], &Jpeg.Tables[DC_CHROMA], &Jpeg.Tables[AC_CHROMA], &Jpeg.Predictor[2], Jpeg.ChromaQuant, FALSE))
        return FALSE;
      // Each luma block at its place; with 2 x 2 luma a chroma sample
      // covers 2 x 2 pixels of the unit.
      // The chroma terms once per chroma sample.
      JPEG_CHROMA_TERMS terms[64];
      for (UINTN i = 0; i < 64; ++i) terms[i] = JpegChromaTerms(Jpeg.Blocks[4][i], Jpeg.Blocks[5][i]);
      for (UINTN b = 0; b < lumaBlocks; ++b) {
        const UINTN bx = (b & 1) * 8, by = (b >> 1) * 8;
        const UINTN left = column * unit + bx, top = row * unit + by;
        // Width is a multiple of the unit: every block lies inside its rows.
        for (UINTN y = 0; y < 8 && top + y < Height; ++y) {
          EFI_GRAPHICS_OUTPUT_BLT_PIXEL *out = &Buffer[(top + y) * Width + left];
          const INT16 *samples = &Jpeg.Blocks[b][y * 8];
          if (lumaBlocks == 4) {
            const JPEG_CHROMA_TERMS *chroma = &terms[((by + y) / 2) * 8 + bx / 2];
            for (UINTN x = 0; x < 8; ++x) PutPixel(&out[x], JpegTermsToRgb(samples[x], chroma[x / 2]));
          } else {
            const JPEG_CHROMA_TERMS *chroma = &terms[y * 8];
            for (UINTN x = 0; x < 8; ++x) PutPixel(&out[x], JpegTermsToRgb(samples[x], chroma[x]));
          }
        }
      }
    }
  }
  return TRUE;
}

}  // namespace

EFI_STATUS ReadJpegImageInfo(const VOID *File, UINTN FileSize, JPEG_IMAGE_INFO *Info) {
  if (File == nullptr || Info == nullptr) return EFI_INVALID_PARAMETER;
  Jpeg.File = static_cast<const UINT8 *>(File);
  Jpeg.Size = FileSize;
  if (!ParseJpegMarkers()) return EFI_UNSUPPORTED;
  Info->Height = Be16(Jpeg.Frame + 3);
  Info->Width = Be16(Jpeg.Frame + 5);
  Info->Sampling[0] = Jpeg.Frame[9];
  Info->Sampling[1] = Jpeg.Frame[12];
  Info->Sampling[2] = Jpeg.Frame[15];
  Info->RestartInterval = static_cast<UINT16>(Jpeg.RestartInterval);
  Info->Jfif = Jpeg.Jfif;
  Info->EndMarker = FALSE;
  for (UINTN at = Jpeg.ScanStart; at + 1 < FileSize && !Info->EndMarker; ++at)
    Info->EndMarker = Jpeg.File[at] == 0xFF && Jpeg.File[at + 1] == 0xD9;
  return EFI_SUCCESS;
}

EFI_STATUS DecodeJpegImage(const VOID *File, UINTN FileSize, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Buffer, UINTN *BufferSize, UINTN *Height,
                           UINTN *ImageWidth, UINTN *Width) {
  if (File == nullptr || Buffer == nullptr || BufferSize == nullptr || Height == nullptr || ImageWidth == nullptr || Width == nullptr)
    return EFI_INVALID_PARAMETER;
  Jpeg.File = static_cast<const UINT8 *>(File);
  Jpeg.Size = FileSize;
  if (!ParseJpegMarkers()) return EFI_UNSUPPORTED;
  const UINT64 height = Be16(Jpeg.Frame + 3), width = Be16(Jpeg.Frame + 5);
  if (width == 0 || height == 0) return EFI_UNSUPPORTED;
  const UINT64 paddedWidth = (width + 15) & ~UINT64(15), paddedHeight = (height + 15) & ~UINT64(15);
  if (paddedWidth * paddedHeight >= LOGO_IMAGE_PIXEL_LIMIT) return EFI_UNSUPPORTED;
  const UINTN needed = static_cast<UINTN>(paddedWidth * paddedHeight * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
  BOOLEAN allocated = FALSE;
  if (*Buffer == nullptr) {
    *Buffer = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(AllocPool(needed));
    if (*Buffer == nullptr) return EFI_OUT_OF_RESOURCES;
    allocated = TRUE;
  } else if (*BufferSize < needed) {
    *BufferSize = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  ZeroBytes(*Buffer, needed);
  if (!DecodeJpegScan(*Buffer, static_cast<UINTN>(paddedWidth), static_cast<UINTN>(paddedHeight))) {
    if (allocated) FreeAndClear(Buffer);
    *Height = *Width = *ImageWidth = 0;
    return EFI_UNSUPPORTED;
  }
  // The rows are packed to the picture's own width in place: the buffer is
  // never replaced, so a caller's buffer stays the caller's.
  if (paddedWidth != width)
    for (UINT64 row = 1; row < height; ++row)
      for (UINT64 x = 0; x < width; ++x) (*Buffer)[row * width + x] = (*Buffer)[row * paddedWidth + x];
  *BufferSize = static_cast<UINTN>(width * height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
  *Height = static_cast<UINTN>(height);
  *Width = static_cast<UINTN>(width);
  *ImageWidth = static_cast<UINTN>(paddedWidth);
  return EFI_SUCCESS;
}
