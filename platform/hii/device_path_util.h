// Walking device paths with every node length checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "uefi/device_path.h"

namespace host {

// The byte size of a whole device path, end node included, reading at most
// limit bytes; 0 when a node is shorter than its header, runs past the limit
// or no end-of-path node comes.
size_t DevicePathSize(const void *path, size_t limit = 0x10000);

inline uint16_t NodeLength(const EFI_DEVICE_PATH_PROTOCOL *node) { return uint16_t(node->Length[0] | (node->Length[1] << 8)); }

// A copy of a device path's bytes, or empty for an invalid path.
std::vector<uint8_t> CopyDevicePath(const EFI_DEVICE_PATH_PROTOCOL *path);

}  // namespace host
