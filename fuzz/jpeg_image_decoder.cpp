// libFuzzer target: the front end's decoder choice and its JPEG decoder on
// any bytes, into a kit bitmap on the host pool.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/gfx_bitmap.h"
#include "gui/framework/image_decoder.h"
#include "platform/platform.h"
#include "support/tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static host::Platform *platform = [] {
    auto *p = new host::Platform();
    SupportLibraryInit(p->FirmwareImage(), p->SystemTable());
    return p;
  }();
  (void)platform;
  std::vector<uint8_t> file(data, data + size);
  GfxMemoryStream stream(file.data(), file.size());
  GfxBitmap *bitmap = DecodeImageStream(&stream);
  if (bitmap != nullptr) {
    if (bitmap->Width() <= 0 || bitmap->Height() <= 0 || bitmap->Width() > GFX_IMAGE_MAX_SIDE) __builtin_trap();
    (void)bitmap->PixelAt(bitmap->Width() - 1, bitmap->Height() - 1);
    bitmap->Unref();
  }
  // The JPEG decoder whatever the signature says.
  GfxMemoryStream again(file.data(), file.size());
  JpegImageDecoder decoder;
  GfxBitmap *target = new GfxBitmap();
  if (decoder.Decode(&again, target) && target->IsEmpty()) __builtin_trap();
  target->Unref();
  return 0;
}
