// Pool buffers that the HII objects hand to their callers, who free them with
// the boot services' FreePool.
#pragma once

#include <cstddef>
#include <string>

#include "uefi/boot_services.h"

namespace host {

// A pool buffer of the boot services, or null when the pool refuses.
void *PoolAllocate(EFI_BOOT_SERVICES *bs, size_t size);
void *PoolCopy(EFI_BOOT_SERVICES *bs, const void *data, size_t size);
// A NUL-terminated pool copy of the text.
CHAR16 *PoolString(EFI_BOOT_SERVICES *bs, const std::u16string &text);
void PoolFree(EFI_BOOT_SERVICES *bs, void *buffer);

// Installs one protocol interface on the handle (a new handle when *handle
// is null) through InstallMultipleProtocolInterfaces.
EFI_STATUS InstallOne(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle, const EFI_GUID &guid, void *interface);

}  // namespace host
