#include "platform/console/protocol_binding.h"

#include <cstring>

namespace host {

namespace {

constexpr size_t kMaxDevicePath = 64 * 1024;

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
  path_.clear();
  if (path == nullptr) return;
  const auto *bytes = reinterpret_cast<const uint8_t *>(path);
  size_t offset = 0;
  while (true) {
    const auto *node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(bytes + offset);
    size_t length = node->Length[0] | (node->Length[1] << 8);
    if (length < sizeof(EFI_DEVICE_PATH_PROTOCOL) || offset + length > kMaxDevicePath)
      throw std::invalid_argument("malformed device path given to a host console");
    offset += length;
    if (node->Type == END_DEVICE_PATH_TYPE && node->SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE) break;
  }
  path_.assign(bytes, bytes + offset);
}

const EFI_DEVICE_PATH_PROTOCOL *ProtocolInstallation::DevicePath() const {
  const auto &p = Installed() ? installed_path_ : path_;
  return p.empty() ? nullptr : reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(p.data());
}

std::vector<ProtocolInterface> ProtocolInstallation::Pairs() const {
  std::vector<ProtocolInterface> pairs = interfaces_;
  if (!installed_path_.empty())
    pairs.push_back({&EFI_DEVICE_PATH_PROTOCOL_GUID, const_cast<uint8_t *>(installed_path_.data())});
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
    installed_path_.clear();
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
  installed_path_.clear();
  return s;
}

}  // namespace host
