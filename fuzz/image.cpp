// The image decoders through the kit's decoder interface: any bytes decode
// or are refused, without a crash, a leak or a read outside the input.
#include <cstddef>
#include <cstdint>

#include "gfx/gfx_image.h"
#include "platform/platform.h"
#include "support/tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static host::Platform *platform = [] {
    auto *p = new host::Platform();
    SupportLibraryInit(p->FirmwareImage(), p->SystemTable());
    return p;
  }();
  (void)platform;
  GfxMemoryStream stream(data, size);
  GfxBitmap *bitmap = GfxDecodeImage(&stream);
  if (bitmap != nullptr) {
    // Touch every pixel so a short fill shows under the sanitizers.
    volatile uint32_t sum = 0;
    for (INT32 y = 0; y < bitmap->Height(); ++y)
      for (INT32 x = 0; x < bitmap->Width(); ++x) sum = sum + bitmap->PixelAt(x, y);
    bitmap->Unref();
  }
  return 0;
}
