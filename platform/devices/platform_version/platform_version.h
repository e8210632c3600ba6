// host::PlatformVersion: the platform driver's version protocol with records
// that a test sets by type.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "platform/console/protocol_binding.h"
#include "interfaces/board/platform_version.h"

namespace host {

class PlatformVersion : public InstallableObject {
 public:
  PlatformVersion();
  PlatformVersion(const PlatformVersion &) = delete;
  PlatformVersion &operator=(const PlatformVersion &) = delete;

  PLATFORM_VERSION_PROTOCOL *Protocol() { return &bound_.proto; }
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);

  // The bytes of record `type` (any length; no terminator is added).
  void SetRecord(UINT8 type, std::string bytes) { records_[type] = std::move(bytes); }
  void RemoveRecord(UINT8 type) { records_.erase(type); }
  size_t GetRecordCalls() const { return calls_; }

  EFI_STATUS GetRecord(UINT8 type, VOID **record, UINTN *size);

 private:
  BoundProtocol<PLATFORM_VERSION_PROTOCOL, PlatformVersion> bound_;
  std::map<UINT8, std::string> records_;
  size_t calls_ = 0;
};

}  // namespace host
