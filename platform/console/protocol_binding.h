// What the host's protocol objects share: an interface record that points back
// to the object serving it, and the installation of interfaces (with an
// optional device path) through a boot-services table, as a driver does it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "uefi/boot_services.h"

namespace host {

// A protocol interface followed by its owner. Firmware hands the interface's
// address back as This; From turns it into the owner.
template <class Proto, class Owner>
struct BoundProtocol {
  Proto proto{};
  Owner *owner = nullptr;

  static Owner &From(const void *self) {
    if (self == nullptr) throw std::logic_error("a protocol function was called with a null This");
    return *reinterpret_cast<const BoundProtocol *>(self)->owner;
  }
};

struct ProtocolInterface {
  const EFI_GUID *guid;
  void *interface;
};

class ProtocolInstallation {
 public:
  // The device path to install beside the interfaces (copied up to and with
  // its end node; null installs none). Takes effect at the next Install.
  void SetDevicePath(const EFI_DEVICE_PATH_PROTOCOL *path);
  const EFI_DEVICE_PATH_PROTOCOL *DevicePath() const;

  // InstallMultipleProtocolInterfaces of the interfaces (at most three) and the
  // device path on *handle (a new handle when it is null).
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle, std::initializer_list<ProtocolInterface> interfaces);
  // UninstallMultipleProtocolInterfaces of what Install put there.
  EFI_STATUS Uninstall();

  bool Installed() const { return bs_ != nullptr; }
  EFI_HANDLE Handle() const { return handle_; }
  EFI_BOOT_SERVICES *BootServices() const { return bs_; }

 private:
  std::vector<ProtocolInterface> Pairs() const;

  std::vector<uint8_t> path_;
  std::vector<ProtocolInterface> interfaces_;
  std::vector<uint8_t> installed_path_;
  EFI_BOOT_SERVICES *bs_ = nullptr;
  EFI_HANDLE handle_ = nullptr;
};

}  // namespace host
