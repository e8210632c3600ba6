// libFuzzer target: the authentication of a firmware image on any bytes, as
// the flash tool checks a file before anything of it runs, and the search of
// the flash driver that only an authenticated image reaches.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/pages/features/image_auth.h"
#include "platform/platform.h"
#include "support/tables.h"
#include "uefi/image_authentication.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static host::Platform *platform = [] {
    auto *p = new host::Platform();
    SupportLibraryInit(p->FirmwareImage(), p->SystemTable());
    return p;
  }();
  if (size == 0) return 0;  // no buffer at all: a caller's fault, not an image
  uint64_t mark = platform->pool().Mark();
  std::vector<uint8_t> file(data, data + size);
  const VOID *payload = nullptr;
  UINTN payloadSize = 0;
  EFI_STATUS status = AuthenticateFirmwareImage(file.data(), file.size(), &payload, &payloadSize);
  if (!EFI_ERROR(status) && (payloadSize == 0 || static_cast<const uint8_t *>(payload) + payloadSize != file.data() + file.size()))
    __builtin_trap();
  if (EFI_ERROR(status) && status != EFI_SECURITY_VIOLATION) __builtin_trap();
  const VOID *driver = nullptr;
  UINTN driverSize = 0;
  EFI_STATUS found = FindAuthenticatedFlashDriver(file.data(), file.size(), &payload, &payloadSize, &driver, &driverSize);
  if (EFI_ERROR(status) && found != status) __builtin_trap();
  for (const host::PoolBlock &block : platform->pool().Live(mark)) (void)platform->pool().Free(block.address);
  return 0;
}
