// Device paths as text and back: the host platform's Device Path To Text and
// Device Path From Text protocols for the node types of uefi/device_path.h,
// in the standard UEFI text forms (PciRoot(0x0)/Pci(0x1F,0x2),
// HD(1,GPT,<guid>,0x800,0x100000), ...). Unknown nodes read and write as
// Path(type,subtype,hex data).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uefi/boot_services.h"
#include "uefi/protocols/device_path_from_text.h"
#include "uefi/protocols/device_path_to_text.h"

namespace host {

// The text of one node; nullopt for a node shorter than its layout.
std::optional<std::u16string> TextOfDeviceNode(const EFI_DEVICE_PATH_PROTOCOL *node);
// The text of a whole path ('/' between nodes, ',' between instances);
// nullopt for a malformed path.
std::optional<std::u16string> TextOfDevicePath(const EFI_DEVICE_PATH_PROTOCOL *path);
// One node (without an end node) from its text; nullopt when the text is not a node.
std::optional<std::vector<uint8_t>> DeviceNodeOfText(std::u16string_view text);
// A whole path with its end node.
std::optional<std::vector<uint8_t>> DevicePathOfText(std::u16string_view text);

// The protocols. Their functions have no This, so they reach the most
// recently constructed object for its pool.
class DevicePathToText {
 public:
  explicit DevicePathToText(EFI_BOOT_SERVICES *bs);
  ~DevicePathToText();
  DevicePathToText(const DevicePathToText &) = delete;
  DevicePathToText &operator=(const DevicePathToText &) = delete;
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);
  EFI_DEVICE_PATH_TO_TEXT_PROTOCOL *Protocol() { return &protocol_; }

 private:
  static DevicePathToText *current_;
  EFI_BOOT_SERVICES *bs_;
  EFI_DEVICE_PATH_TO_TEXT_PROTOCOL protocol_;
};

class DevicePathFromText {
 public:
  explicit DevicePathFromText(EFI_BOOT_SERVICES *bs);
  ~DevicePathFromText();
  DevicePathFromText(const DevicePathFromText &) = delete;
  DevicePathFromText &operator=(const DevicePathFromText &) = delete;
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);
  EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL *Protocol() { return &protocol_; }

 private:
  static DevicePathFromText *current_;
  EFI_BOOT_SERVICES *bs_;
  EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL protocol_;
};

}  // namespace host
