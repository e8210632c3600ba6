// The CRC-32 of UEFI tables and of CalculateCrc32 (the polynomial 0x04C11DB7,
// reflected, as in zlib and Ethernet).
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// `crc` continues an earlier result over more data (0 to start).
uint32_t Crc32(const void *data, size_t size, uint32_t crc = 0);

}  // namespace host
