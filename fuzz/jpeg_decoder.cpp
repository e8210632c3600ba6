// libFuzzer target: the logo JPEG decoder on any bytes, on the host pool, with
// the decoder allocating and with a caller's buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "post/jpeg_decoder.h"
#include "support/pool.h"
#include "support/tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static host::Platform *platform = [] {
    auto *p = new host::Platform();
    SupportLibraryInit(p->FirmwareImage(), p->SystemTable());
    return p;
  }();
  (void)platform;
  std::vector<uint8_t> file(data, data + size);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels = nullptr;
  UINTN bytes = 0, height = 0, imageWidth = 0, width = 0;
  if (DecodeJpegImage(file.data(), file.size(), &pixels, &bytes, &height, &imageWidth, &width) == EFI_SUCCESS &&
      width * height * 4 != bytes)
    __builtin_trap();
  FreeAndClear(&pixels);
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> own(32 * 32);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer = own.data();
  bytes = own.size() * sizeof(own[0]);
  if (DecodeJpegImage(file.data(), file.size(), &buffer, &bytes, &height, &imageWidth, &width) == EFI_SUCCESS && buffer != own.data())
    __builtin_trap();
  return 0;
}
