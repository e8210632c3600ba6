// libFuzzer target: the firmware image search on any bytes, as the flash
// tool searches an image read from a USB drive: the flash driver's PE32
// section through the volumes (the host's Decompress protocol present), the
// same bytes as a run of sections, and the update capsule's header. The
// buffers that decoding leaves for a found section are freed after each input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/pages/features/image_search.h"
#include "platform/fv/decompress.h"
#include "platform/platform.h"
#include "support/tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static host::Platform *platform = [] {
    auto *p = new host::Platform();
    SupportLibraryInit(p->FirmwareImage(), p->SystemTable());
    auto *decompress = new host::UefiDecompress();
    if (decompress->Install(p->BootServices()) != EFI_SUCCESS) __builtin_trap();
    return p;
  }();
  uint64_t mark = platform->pool().Mark();
  std::vector<uint8_t> image(data, data + size);  // exactly the input's bytes
  const VOID *section = nullptr;
  UINT32 sectionSize = 0;
  if (!EFI_ERROR(FindFileInImage(image.data(), image.size(), &FLASH_DRIVER_FILE_GUID, SECTION_PE32, &section, &sectionSize))) {
    volatile uint8_t last = static_cast<const uint8_t *>(section)[sectionSize - 1];  // the whole section is readable
    (void)last;
    if (sectionSize < 4) __builtin_trap();
  }
  if (!EFI_ERROR(FindFileInImage(image.data(), image.size(), nullptr, SECTION_PE32, &section, &sectionSize))) {
    volatile uint8_t last = static_cast<const uint8_t *>(section)[sectionSize - 1];
    (void)last;
  }
  const VOID *inner = nullptr;
  UINTN innerSize = 0;
  UnwrapUpdateCapsule(image.data(), image.size(), &inner, &innerSize);
  if (innerSize > image.size() || static_cast<const uint8_t *>(inner) + innerSize != image.data() + image.size()) __builtin_trap();
  for (const host::PoolBlock &block : platform->pool().Live(mark)) (void)platform->pool().Free(block.address);
  return 0;
}
