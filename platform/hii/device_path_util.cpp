#include "platform/hii/device_path_util.h"

namespace host {

size_t DevicePathSize(const void *path, size_t limit) {
  if (path == nullptr) return 0;
  const uint8_t *p = static_cast<const uint8_t *>(path);
  size_t pos = 0;
  while (pos + sizeof(EFI_DEVICE_PATH_PROTOCOL) <= limit) {
    const auto *node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(p + pos);
    size_t len = NodeLength(node);
    if (len < sizeof(EFI_DEVICE_PATH_PROTOCOL) || pos + len > limit) return 0;
    pos += len;
    if (node->Type == END_DEVICE_PATH_TYPE && node->SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE) return pos;
  }
  return 0;
}

std::vector<uint8_t> CopyDevicePath(const EFI_DEVICE_PATH_PROTOCOL *path) {
  size_t size = DevicePathSize(path);
  const uint8_t *p = reinterpret_cast<const uint8_t *>(path);
  return size == 0 ? std::vector<uint8_t>() : std::vector<uint8_t>(p, p + size);
}

}  // namespace host
