// What the host's protocol objects share: an interface record that points back
// to the object serving it, and the installation of interfaces (with an
// optional device path) through a boot-services table, as a driver does it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/boot/device_path_builder.h"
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
  const EFI_DEVICE_PATH_PROTOCOL *InstalledDevicePath() const;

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

  std::vector<ProtocolInterface> interfaces_;
  std::optional<DevicePath> path_;            // the next Install's
  std::optional<DevicePath> installed_path_;  // the installed one
  EFI_BOOT_SERVICES *bs_ = nullptr;
  EFI_HANDLE handle_ = nullptr;
};

// The installation members every host protocol object offers; each object
// adds its own Install(EFI_BOOT_SERVICES *, EFI_HANDLE *) that names its
// interfaces.
class InstallableObject {
 public:
  virtual ~InstallableObject() = default;
  // A device path installed beside the interfaces at the next Install.
  void SetDevicePath(const EFI_DEVICE_PATH_PROTOCOL *path) { install_.SetDevicePath(path); }
  virtual EFI_STATUS Uninstall() { return install_.Uninstall(); }
  EFI_HANDLE Handle() const { return install_.Handle(); }

 protected:
  ProtocolInstallation install_;
};

}  // namespace host
