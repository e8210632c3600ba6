// Device paths for tests and host devices: a builder that keeps the nodes in
// one buffer with the end node always last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "uefi/device_path.h"

namespace host {

class DevicePath {
 public:
  DevicePath();  // just the end node
  explicit DevicePath(const EFI_DEVICE_PATH_PROTOCOL *path);  // a copy (empty when malformed)

  DevicePath &Node(UINT8 type, UINT8 subtype, const void *body, size_t body_size);
  DevicePath &Pci(UINT8 device, UINT8 function);
  DevicePath &Acpi(UINT32 hid, UINT32 uid);
  DevicePath &Vendor(const EFI_GUID &guid);  // a hardware vendor node
  DevicePath &File(std::u16string_view path);
  DevicePath &Append(const DevicePath &other);

  EFI_DEVICE_PATH_PROTOCOL *get() { return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(bytes_.data()); }
  const EFI_DEVICE_PATH_PROTOCOL *get() const {
    return reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(bytes_.data());
  }
  operator EFI_DEVICE_PATH_PROTOCOL *() { return get(); }
  size_t size() const { return bytes_.size(); }  // end node included
  const std::vector<uint8_t> &bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace host
