// host::Rng: the platform's EFI_RNG_PROTOCOL, whose raw algorithm gives bytes
// of the host's random source.
#pragma once

#include <cstddef>

#include "platform/console/protocol_binding.h"
#include "uefi/protocols/rng.h"

namespace host {

class Rng : public InstallableObject {
 public:
  Rng();
  Rng(const Rng &) = delete;
  Rng &operator=(const Rng &) = delete;

  EFI_RNG_PROTOCOL *Protocol() { return &bound_.proto; }
  // Installs the protocol on *handle (a new handle when it is null).
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);

  // Fault hook: the next `count` GetRNG calls fail with `status`.
  void FailReads(EFI_STATUS status, size_t count = 1) {
    fail_status_ = status;
    fail_count_ = count;
  }
  size_t ReadCalls() const { return read_calls_; }

  EFI_STATUS GetInfo(UINTN *size, EFI_RNG_ALGORITHM *list);
  EFI_STATUS GetRng(const EFI_RNG_ALGORITHM *algorithm, UINTN length, UINT8 *value);

 private:
  BoundProtocol<EFI_RNG_PROTOCOL, Rng> bound_;
  EFI_STATUS fail_status_ = EFI_SUCCESS;
  size_t fail_count_ = 0;
  size_t read_calls_ = 0;
};

}  // namespace host
