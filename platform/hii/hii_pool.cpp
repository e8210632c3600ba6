#include "platform/hii/hii_pool.h"

#include <cstring>

namespace host {

void *PoolAllocate(EFI_BOOT_SERVICES *bs, size_t size) {
  void *p = nullptr;
  if (bs == nullptr || EFI_ERROR(bs->AllocatePool(EfiBootServicesData, size == 0 ? 1 : size, &p))) return nullptr;
  return p;
}

void *PoolCopy(EFI_BOOT_SERVICES *bs, const void *data, size_t size) {
  void *p = PoolAllocate(bs, size);
  if (p != nullptr && size != 0) memcpy(p, data, size);
  return p;
}

CHAR16 *PoolString(EFI_BOOT_SERVICES *bs, const std::u16string &text) {
  return static_cast<CHAR16 *>(PoolCopy(bs, text.c_str(), (text.size() + 1) * sizeof(CHAR16)));
}

void PoolFree(EFI_BOOT_SERVICES *bs, void *buffer) {
  if (bs != nullptr && buffer != nullptr) bs->FreePool(buffer);
}

EFI_STATUS InstallOne(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle, const EFI_GUID &guid, void *interface) {
  if (bs == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  return bs->InstallMultipleProtocolInterfaces(handle, &guid, interface, nullptr);
}

}  // namespace host
