#include "platform/runtime/crc32.h"

#include <array>

#include "uefi/base.h"

namespace host {

namespace {

std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

}  // namespace

uint32_t Crc32(const void *data, size_t size) {
  static const std::array<uint32_t, 256> table = MakeTable();
  const auto *p = static_cast<const uint8_t *>(data);
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void SealTableHeader(void *table) {
  auto *hdr = static_cast<EFI_TABLE_HEADER *>(table);
  hdr->CRC32 = 0;
  hdr->CRC32 = Crc32(table, hdr->HeaderSize);
}

}  // namespace host
