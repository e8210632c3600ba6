// The standard CRC-32 (reflected polynomial 0xEDB88320, initial value and final
// xor 0xFFFFFFFF), as firmware uses it for table headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

uint32_t Crc32(const void *data, size_t size);

// Fills Hdr.CRC32 of a UEFI table: the CRC of its first HeaderSize bytes with
// the CRC field itself zero.
void SealTableHeader(void *table);

}  // namespace host
