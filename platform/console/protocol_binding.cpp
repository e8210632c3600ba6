#include "platform/console/protocol_binding.h"

#include "platform/boot/handles.h"

namespace host {

namespace {

// Calls a variadic EFIAPI Install/UninstallMultipleProtocolInterfaces with the
// pairs spelled out, ending the list with a null GUID.
template <class Fn, class HandleArg>
EFI_STATUS CallMultiple(Fn fn, HandleArg handle, const std::vector<ProtocolInterface> &p) {
  auto g = [&](size_t i) { return const_cast<EFI_GUID *>(p[i].guid); };
  switch (p.size()) {
    case 1:
      return fn(handle, g(0), p[0].interface, nullptr);
    case 2:
      return fn(handle, g(0), p[0].interface, g(1), p[1].interface, nullptr);
    case 3:
      return fn(handle, g(0), p[0].interface, g(1), p[1].interface, g(2), p[2].interface, nullptr);
    case 4:
      return fn(handle, g(0), p[0].interface, g(1), p[1].interface, g(2), p[2].interface, g(3), p[3].interface,
                nullptr);
    default:
      throw std::logic_error("ProtocolInstallation takes one to three interfaces and a device path");
  }
}

}  // namespace

void ProtocolInstallation::SetDevicePath(const EFI_DEVICE_PATH_PROTOCOL *path) {
  path_.reset();
  if (path == nullptr) return;
  if (DevicePathBytes(path) == 0) throw std::invalid_argument("malformed device path given to a host protocol object");
  path_.emplace(path);
}

const EFI_DEVICE_PATH_PROTOCOL *ProtocolInstallation::InstalledDevicePath() const {
  return installed_path_ ? installed_path_->get() : nullptr;
}

std::vector<ProtocolInterface> ProtocolInstallation::Pairs() const {
  std::vector<ProtocolInterface> pairs = interfaces_;
  if (installed_path_)
    pairs.push_back({&EFI_DEVICE_PATH_PROTOCOL_GUID, const_cast<EFI_DEVICE_PATH_PROTOCOL *>(installed_path_->get())});
  return pairs;
}

EFI_STATUS ProtocolInstallation::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle,
                                         std::initializer_list<ProtocolInterface> interfaces) {
  if (bs == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  if (Installed()) return EFI_ALREADY_STARTED;
  interfaces_.assign(interfaces.begin(), interfaces.end());
  installed_path_ = path_;
  EFI_STATUS s = CallMultiple(bs->InstallMultipleProtocolInterfaces, handle, Pairs());
  if (EFI_ERROR(s)) {
    interfaces_.clear();
    installed_path_.reset();
    return s;
  }
  bs_ = bs;
  handle_ = *handle;
  return s;
}

EFI_STATUS ProtocolInstallation::Uninstall() {
  if (!Installed()) return EFI_NOT_STARTED;
  EFI_STATUS s = CallMultiple(bs_->UninstallMultipleProtocolInterfaces, handle_, Pairs());
  if (EFI_ERROR(s)) return s;
  bs_ = nullptr;
  handle_ = nullptr;
  interfaces_.clear();
  installed_path_.reset();
  return s;
}

}  // namespace host
