#include "platform/fv/decompress.h"

#include <array>
#include <memory>
#include <cstring>
#include <vector>

namespace host {

namespace {

constexpr int kCharBits = 9;    // CBIT
constexpr int kCodeCount = 510;  // NC: 256 literals and the match lengths
constexpr int kLengthBits = 5;   // TBIT
constexpr int kLengthCodes = 19;  // NT
constexpr int kPositionBits = 4;  // PBIT
constexpr int kPositionCodes = 14;  // NP
constexpr int kMinMatch = 3;
constexpr size_t kHeader = 8;
constexpr uint32_t kScratch = 13393;  // what the format's reference decoder asks for

struct Decoder {
  const uint8_t *in;
  uint32_t in_left;
  uint32_t bit_buf = 0, sub_buf = 0;
  int bit_count = 0;
  bool bad = false;
  std::array<uint16_t, 2 * kCodeCount - 1> left{}, right{};
  std::array<uint8_t, kCodeCount> c_len{};
  std::array<uint8_t, kLengthCodes> pt_len{};
  std::array<uint16_t, 4096> c_table{};
  std::array<uint16_t, 256> pt_table{};
  uint32_t block_left = 0;

  void Fill(int n) {
    bit_buf = n == 32 ? 0 : bit_buf << n;
    while (n > bit_count) {
      n -= bit_count;
      bit_buf |= n >= 32 ? 0 : sub_buf << n;
      if (in_left > 0) {
        --in_left;
        sub_buf = *in++;
      } else {
        sub_buf = 0;
      }
      bit_count = 8;
    }
    bit_count -= n;
    bit_buf |= sub_buf >> bit_count;
  }
  uint32_t Get(int n) {
    if (n == 0) return 0;
    uint32_t v = bit_buf >> (32 - n);
    Fill(n);
    return v;
  }

  // The canonical Huffman table of `count` codes with lengths `len`: direct
  // entries for codes up to `table_bits`, a tree below for longer ones.
  bool MakeTable(int count, const uint8_t *len, int table_bits, uint16_t *table, size_t table_size) {
    uint32_t counts[17] = {}, start[18] = {}, weight[17] = {};
    for (int i = 0; i < count; ++i) {
      if (len[i] > 16) return false;
      ++counts[len[i]];
    }
    for (int i = 1; i <= 16; ++i) start[i + 1] = start[i] + (counts[i] << (16 - i));
    if ((start[17] & 0xFFFF) != 0) return false;
    int ju = 16 - table_bits;
    for (int i = 1; i <= table_bits; ++i) {
      start[i] >>= ju;
      weight[i] = 1u << (table_bits - i);
    }
    for (int i = table_bits + 1; i <= 16; ++i) weight[i] = 1u << (16 - i);
    uint32_t i = (start[table_bits + 1] >> ju) & 0xFFFF;
    if (i != 0)
      for (uint32_t end = 1u << table_bits; i < end && i < table_size; ++i) table[i] = 0;
    uint32_t avail = static_cast<uint32_t>(count);
    uint32_t mask = 1u << (15 - table_bits);
    for (int ch = 0; ch < count; ++ch) {
      int l = len[ch];
      if (l == 0) continue;
      uint32_t next = start[l] + weight[l];
      if (l <= table_bits) {
        if (next > table_size) return false;
        for (uint32_t k = start[l]; k < next; ++k) table[k] = static_cast<uint16_t>(ch);
      } else {
        uint32_t code = start[l];
        if ((code >> ju) >= table_size) return false;
        uint16_t *p = &table[code >> ju];
        for (int k = l - table_bits; k > 0; --k) {
          if (*p == 0) {
            if (avail >= left.size()) return false;
            left[avail] = right[avail] = 0;
            *p = static_cast<uint16_t>(avail++);
          }
          if (*p >= left.size()) return false;
          p = (code & mask) ? &right[*p] : &left[*p];
          code <<= 1;
        }
        *p = static_cast<uint16_t>(ch);
      }
      start[l] = next;
    }
    return true;
  }

  // Walks the tree below a table entry for codes longer than the table.
  uint32_t Walk(uint32_t v, uint32_t limit, int table_bits) {
    uint32_t mask = 1u << (31 - table_bits);
    while (v >= limit) {
      if (v >= left.size() || mask == 0) {
        bad = true;
        return 0;
      }
      v = (bit_buf & mask) ? right[v] : left[v];
      mask >>= 1;
    }
    return v;
  }

  bool ReadPtLengths(int nn, int nbit, int special) {
    uint32_t n = Get(nbit);
    if (n == 0) {
      uint32_t c = Get(nbit);
      pt_len.fill(0);
      pt_table.fill(static_cast<uint16_t>(c));
      return c < static_cast<uint32_t>(nn);
    }
    if (n > static_cast<uint32_t>(nn)) return false;
    uint32_t i = 0;
    while (i < n) {
      uint32_t c = bit_buf >> 29;
      if (c == 7) {
        uint32_t mask = 1u << 28;
        while (mask & bit_buf) {
          mask >>= 1;
          ++c;
        }
        if (c > 16) return false;
      }
      Fill(c < 7 ? 3 : static_cast<int>(c) - 3);
      pt_len[i++] = static_cast<uint8_t>(c);
      if (static_cast<int>(i) == special) {
        uint32_t zeros = Get(2);
        if (i + zeros > static_cast<uint32_t>(nn)) return false;
        while (zeros-- > 0) pt_len[i++] = 0;
      }
    }
    while (i < static_cast<uint32_t>(nn)) pt_len[i++] = 0;
    return MakeTable(nn, pt_len.data(), 8, pt_table.data(), pt_table.size());
  }

  bool ReadCharLengths() {
    uint32_t n = Get(kCharBits);
    if (n == 0) {
      uint32_t c = Get(kCharBits);
      c_len.fill(0);
      c_table.fill(static_cast<uint16_t>(c));
      return c < kCodeCount;
    }
    if (n > kCodeCount) return false;
    uint32_t i = 0;
    while (i < n) {
      uint32_t c = Walk(pt_table[bit_buf >> 24], kLengthCodes, 8);
      if (bad || c >= kLengthCodes) return false;
      Fill(pt_len[c]);
      if (c <= 2) {
        uint32_t zeros = c == 0 ? 1 : c == 1 ? Get(4) + 3 : Get(kCharBits) + 20;
        if (i + zeros > kCodeCount) return false;
        while (zeros-- > 0) c_len[i++] = 0;
      } else {
        c_len[i++] = static_cast<uint8_t>(c - 2);
      }
    }
    while (i < kCodeCount) c_len[i++] = 0;
    return MakeTable(kCodeCount, c_len.data(), 12, c_table.data(), c_table.size());
  }

  bool NextCode(uint32_t *code) {
    if (block_left == 0) {
      block_left = Get(16);
      if (block_left == 0 || !ReadPtLengths(kLengthCodes, kLengthBits, 3) || !ReadCharLengths() ||
          !ReadPtLengths(kPositionCodes, kPositionBits, -1))
        return false;
    }
    --block_left;
    uint32_t c = Walk(c_table[bit_buf >> 20], kCodeCount, 12);
    if (bad || c >= kCodeCount) return false;
    Fill(c_len[c]);
    *code = c;
    return true;
  }

  bool NextPosition(uint32_t *position) {
    uint32_t p = Walk(pt_table[bit_buf >> 24], kPositionCodes, 8);
    if (bad || p >= kPositionCodes) return false;
    Fill(pt_len[p]);
    if (p > 1) p = (1u << (p - 1)) + Get(static_cast<int>(p) - 1);
    *position = p;
    return true;
  }
};

}  // namespace

UefiDecompress::UefiDecompress() {
  bound_.owner = this;
  bound_.proto.GetInfo = GetInfo;
  bound_.proto.Decompress = Decompress;
}

EFI_STATUS UefiDecompress::Install(EFI_BOOT_SERVICES *bs) {
  EFI_HANDLE handle = nullptr;
  return install_.Install(bs, &handle, {{&EFI_DECOMPRESS_PROTOCOL_GUID, &bound_.proto}});
}

EFI_STATUS UefiDecompress::Decode(const uint8_t *source, uint32_t source_size, uint8_t *destination, uint32_t destination_size) {
  if (source == nullptr || source_size < kHeader) return EFI_INVALID_PARAMETER;
  uint32_t compressed, original;
  std::memcpy(&compressed, source, 4);
  std::memcpy(&original, source + 4, 4);
  if (compressed > source_size - kHeader || original != destination_size) return EFI_INVALID_PARAMETER;
  if (original == 0) return EFI_SUCCESS;
  if (destination == nullptr) return EFI_INVALID_PARAMETER;
  auto decoder = std::make_unique<Decoder>();
  decoder->in = source + kHeader;
  decoder->in_left = compressed;
  decoder->Fill(32);
  uint32_t out = 0;
  while (out < original) {
    uint32_t code = 0;
    if (!decoder->NextCode(&code)) return EFI_INVALID_PARAMETER;
    if (code < 256) {
      destination[out++] = static_cast<uint8_t>(code);
      continue;
    }
    uint32_t length = code - (256 - kMinMatch);
    uint32_t position = 0;
    if (!decoder->NextPosition(&position)) return EFI_INVALID_PARAMETER;
    if (position + 1 > out || length > original - out) return EFI_INVALID_PARAMETER;
    uint32_t from = out - position - 1;
    while (length-- > 0) destination[out++] = destination[from++];
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UefiDecompress::GetInfo(EFI_DECOMPRESS_PROTOCOL *This, const VOID *Source, UINT32 SourceSize, UINT32 *DestinationSize,
                                          UINT32 *ScratchSize) {
  BoundProtocol<EFI_DECOMPRESS_PROTOCOL, UefiDecompress>::From(This);
  if (Source == nullptr || DestinationSize == nullptr || ScratchSize == nullptr || SourceSize < kHeader) return EFI_INVALID_PARAMETER;
  uint32_t compressed;
  std::memcpy(&compressed, Source, 4);
  if (compressed > SourceSize - kHeader) return EFI_INVALID_PARAMETER;
  std::memcpy(DestinationSize, static_cast<const uint8_t *>(Source) + 4, 4);
  *ScratchSize = kScratch;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UefiDecompress::Decompress(EFI_DECOMPRESS_PROTOCOL *This, const VOID *Source, UINT32 SourceSize, VOID *Destination,
                                             UINT32 DestinationSize, VOID *Scratch, UINT32 ScratchSize) {
  UefiDecompress &self = BoundProtocol<EFI_DECOMPRESS_PROTOCOL, UefiDecompress>::From(This);
  ++self.calls_;
  if (Scratch == nullptr || ScratchSize < kScratch) return EFI_INVALID_PARAMETER;
  return Decode(static_cast<const uint8_t *>(Source), SourceSize, static_cast<uint8_t *>(Destination), DestinationSize);
}

}  // namespace host
