/*
 * Serves version records out of a map keyed by type, with GetRecordFn passing protocol calls on to
 * the owning object.
 */
#include "platform/devices/platform_version/platform_version.h"

namespace host {
namespace {

using Bound = BoundProtocol<PLATFORM_VERSION_PROTOCOL, PlatformVersion>;

EFI_STATUS EFIAPI GetRecordFn(PLATFORM_VERSION_PROTOCOL *This, UINT8 type, VOID **record, UINTN *size) {
  return Bound::From(This).GetRecord(type, record, size);
}

}  // namespace

PlatformVersion::PlatformVersion() {
  bound_.owner = this;
  bound_.proto.GetRecord = GetRecordFn;
}

EFI_STATUS PlatformVersion::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  if (bs == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  if (install_.Installed()) return EFI_ALREADY_STARTED;
  return install_.Install(bs, handle, {{&PLATFORM_VERSION_PROTOCOL_GUID, &bound_.proto}});
}

// The caller gets a pointer into the stored string, not a copy, so it holds only until that record
// is replaced or removed. Calls that fail are counted too.
EFI_STATUS PlatformVersion::GetRecord(UINT8 type, VOID **record, UINTN *size) {
  ++calls_;
  if (record == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;
  auto it = records_.find(type);
  if (it == records_.end()) return EFI_NOT_FOUND;
  *record = it->second.data();
  *size = it->second.size();
  return EFI_SUCCESS;
}

}  // namespace host
