/*
 * Implements the random-number protocol for the raw algorithm only, drawing bytes from getrandom
 * and letting a test make a set number of reads fail first.
 */
#include "platform/devices/rng/rng.h"

#include <sys/random.h>

#include <cstring>

namespace host {

namespace {

EFI_STATUS EFIAPI RngGetInfo(EFI_RNG_PROTOCOL *self, UINTN *size, EFI_RNG_ALGORITHM *list) {
  return BoundProtocol<EFI_RNG_PROTOCOL, Rng>::From(self).GetInfo(size, list);
}

EFI_STATUS EFIAPI RngGetRng(EFI_RNG_PROTOCOL *self, EFI_RNG_ALGORITHM *algorithm, UINTN length, UINT8 *value) {
  return BoundProtocol<EFI_RNG_PROTOCOL, Rng>::From(self).GetRng(algorithm, length, value);
}

}  // namespace

Rng::Rng() {
  bound_.owner = this;
  bound_.proto.GetInfo = RngGetInfo;
  bound_.proto.GetRNG = RngGetRng;
}

EFI_STATUS Rng::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  return install_.Install(bs, handle, {{&EFI_RNG_PROTOCOL_GUID, &bound_.proto}});
}

EFI_STATUS Rng::GetInfo(UINTN *size, EFI_RNG_ALGORITHM *list) {
  if (size == nullptr) return EFI_INVALID_PARAMETER;
  // The size is checked before the list pointer, so a caller can pass size 0 and a null list to
  // learn the size needed.
  if (*size < sizeof(EFI_RNG_ALGORITHM)) {
    *size = sizeof(EFI_RNG_ALGORITHM);
    return EFI_BUFFER_TOO_SMALL;
  }
  if (list == nullptr) return EFI_INVALID_PARAMETER;
  *size = sizeof(EFI_RNG_ALGORITHM);
  *list = EFI_RNG_ALGORITHM_RAW;
  return EFI_SUCCESS;
}

EFI_STATUS Rng::GetRng(const EFI_RNG_ALGORITHM *algorithm, UINTN length, UINT8 *value) {
  ++read_calls_;
  if (value == nullptr || length == 0) return EFI_INVALID_PARAMETER;
  // A null algorithm means the default, which here is raw. Rejected arguments return before the
  // fault hook and so use up none of its failures.
  if (algorithm != nullptr && !GuidEquals(*algorithm, EFI_RNG_ALGORITHM_RAW)) return EFI_UNSUPPORTED;
  if (fail_count_ > 0) {
    --fail_count_;
    return fail_status_;
  }
  UINTN done = 0;
  // getrandom may return fewer bytes than asked: if 256 of 600 arrive, the next call asks for 344
  // at value + 256. An error part way leaves the buffer partly filled.
  while (done < length) {
    ssize_t got = getrandom(value + done, length - done, 0);
    if (got <= 0) return EFI_NOT_READY;
    done += static_cast<UINTN>(got);
  }
  return EFI_SUCCESS;
}

}  // namespace host
