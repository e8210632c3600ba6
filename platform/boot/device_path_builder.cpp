#include "platform/boot/device_path_builder.h"

#include <cstring>
#include <stdexcept>

#include "platform/boot/handles.h"

namespace host {
namespace {

constexpr uint8_t kEnd[4] = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0};

}  // namespace

DevicePath::DevicePath() : bytes_(kEnd, kEnd + 4) {}

DevicePath::DevicePath(const EFI_DEVICE_PATH_PROTOCOL *path) {
  size_t n = DevicePathBytes(path);
  auto *p = reinterpret_cast<const uint8_t *>(path);
  if (n)
    bytes_.assign(p, p + n);
  else
    bytes_.assign(kEnd, kEnd + 4);
}

DevicePath &DevicePath::Node(UINT8 type, UINT8 subtype, const void *body, size_t body_size) {
  size_t length = sizeof(EFI_DEVICE_PATH_PROTOCOL) + body_size;
  if (length > 0xFFFF) throw std::length_error("a device path node is limited to 64 KiB");
  std::vector<uint8_t> node(length);
  node[0] = type;
  node[1] = subtype;
  node[2] = uint8_t(length);
  node[3] = uint8_t(length >> 8);
  if (body_size) std::memcpy(node.data() + 4, body, body_size);
  bytes_.insert(bytes_.end() - 4, node.begin(), node.end());
  return *this;
}

DevicePath &DevicePath::Pci(UINT8 device, UINT8 function) {
  UINT8 body[2] = {function, device};
  return Node(HARDWARE_DEVICE_PATH, HW_PCI_DP, body, sizeof body);
}

DevicePath &DevicePath::Acpi(UINT32 hid, UINT32 uid) {
  UINT32 body[2] = {hid, uid};
  return Node(ACPI_DEVICE_PATH, ACPI_DP, body, sizeof body);
}

DevicePath &DevicePath::Vendor(const EFI_GUID &guid) { return Node(HARDWARE_DEVICE_PATH, HW_VENDOR_DP, &guid, sizeof guid); }

DevicePath &DevicePath::File(std::u16string_view path) {
  std::vector<CHAR16> text(path.begin(), path.end());
  text.push_back(0);
  return Node(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, text.data(), text.size() * sizeof(CHAR16));
}

DevicePath &DevicePath::Append(const DevicePath &other) {
  bytes_.insert(bytes_.end() - 4, other.bytes_.begin(), other.bytes_.end() - 4);
  return *this;
}

}  // namespace host
