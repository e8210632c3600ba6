// The image cache: every image that widgets show by name, by package image
// id, by firmware-volume file or as a caller's pixels under a 16-byte key is
// decoded once and shared. Bitmaps are reference-counted: the cache holds
// one reference per entry and a widget takes its own for the image it
// shows, so replacing a pixel key's bitmap never frees one a widget holds.
// A failed load gives the placeholder picture (null when even that cannot
// be decoded) and is not cached, so the next request tries again.
#pragma once

#include "gfx/gfx_bitmap.h"
#include "gfx/port/heap.h"

#define IMAGE_NAME_MAX 255

struct IMAGE_BY_NAME;
struct IMAGE_BY_ID;
struct IMAGE_BY_KEY;

class CImageCache : public HeapObject {
 public:
  CImageCache();
  ~CImageCache();

  // A file name or URL of the port layer, shorter than 256 bytes.
  GfxBitmap *GetImageByUrl(const CHAR8 *Name);
  // Image id 0: the firmware-volume file named by Package; otherwise the
  // image id of the image-resource protocol (keyed by the id alone).
  GfxBitmap *GetImageById(const EFI_GUID *Package, UINT32 Kind, UINT16 ImageId);
  // Width x Height pixels from the caller's Length bytes (rows of Width
  // pixels; what does not fit the bitmap is left out), cached under Key: the
  // same key always names the latest pixels.
  GfxBitmap *GetImageFromPixels(const UINT32 *Pixels, UINTN Length, INT32 Width, INT32 Height, const EFI_GUID *Key);

  // The loaders: a new bitmap (one reference for the caller) or null.
  GfxBitmap *DecodeImageFile(const CHAR8 *Name);
  GfxBitmap *DecodeFvImage(const EFI_GUID *File);
  GfxBitmap *DecodeResourceImage(const EFI_GUID *Package, UINT16 ImageId);

  GfxBitmap *Placeholder = nullptr;

 private:
  IMAGE_BY_NAME *ByName = nullptr;
  IMAGE_BY_ID *ById = nullptr;
  IMAGE_BY_KEY *ByKey = nullptr;
};

CImageCache *GetImageCache();
VOID FreeImageCache();

// The placeholder's name.
#define IMAGE_PLACEHOLDER_NAME "file://invalid.png"
