#include "gui/framework/image_cache.h"

#include "gfx/port/gfx_file.h"
#include "gui/framework/image_decoder.h"
#include "interfaces/board/image_resource.h"
#include "engine/engine_globals.h"
#include "post/screen/boot_graphics.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "support/tables.h"

#define uthash_malloc(Size) HeapAlloc(Size)
#define uthash_free(Block, Size) HeapFree(Block)
#define HASH_NONFATAL_OOM 1
#define uthash_nonfatal_oom(Element) (gImageTableOutOfMemory = TRUE)
#define uthash_strlen(S) 0
#define uthash_memcmp(A, B, N) __builtin_memcmp(A, B, N)
#define uthash_bzero(A, N) __builtin_memset(A, 0, N)
static BOOLEAN gImageTableOutOfMemory = FALSE;
#include <uthash.h>

struct IMAGE_BY_NAME : HeapObject {
  CHAR8 Name[IMAGE_NAME_MAX + 1];
  GfxBitmap *Bitmap;
  UT_hash_handle hh;
};

struct IMAGE_BY_ID : HeapObject {
  UINT32 Id;
  GfxBitmap *Bitmap;
  UT_hash_handle hh;
};

struct IMAGE_BY_KEY : HeapObject {
  EFI_GUID Key;
  GfxBitmap *Bitmap;
  UT_hash_handle hh;
};

namespace {

CImageCache *gImageCache = nullptr;

// The kit's stream over a file of the port layer.
class FileStream final : public GfxStream {
 public:
  explicit FileStream(GFX_FILE *File) : File_(File) {}
  UINTN Read(VOID *Buffer, UINTN Size) override { return Size == 0 ? 0 : GfxFileRead(File_, Buffer, Size); }
  BOOLEAN Rewind() override { return GfxFileSeek(File_, 0, 0) == EFI_SUCCESS; }
  UINTN Length() const override { return File_->Size; }

 private:
  GFX_FILE *File_;
};

// Adds an entry to a table; FALSE (nothing added) when the table could not
// grow.
template <typename Entry, typename Add>
BOOLEAN AddEntry(Add add) {
  gImageTableOutOfMemory = FALSE;
  add();
  return !gImageTableOutOfMemory;
}

template <typename Entry>
VOID FreeTable(Entry **Table) {
  Entry *e = nullptr, *tmp = nullptr;
  HASH_ITER(hh, *Table, e, tmp) {
    HASH_DEL(*Table, e);
    if (e->Bitmap != nullptr) e->Bitmap->Unref();
    delete e;
  }
}

}  // namespace

CImageCache::CImageCache() { Placeholder = DecodeImageFile(IMAGE_PLACEHOLDER_NAME); }

CImageCache::~CImageCache() {
  FreeTable(&ByName);
  FreeTable(&ById);
  FreeTable(&ByKey);
  if (Placeholder != nullptr) Placeholder->Unref();
}

GfxBitmap *CImageCache::GetImageByUrl(const CHAR8 *Name) {
  if (Name == nullptr) return Placeholder;
  const UINTN length = AsciiStrLengthMax(Name, IMAGE_NAME_MAX + 1);
  // Names that do not fit the table are refused.
  if (length > IMAGE_NAME_MAX || length == 0) return Placeholder;
  IMAGE_BY_NAME *found = nullptr;
  HASH_FIND(hh, ByName, Name, (unsigned)length, found);
  if (found != nullptr) return found->Bitmap;
  GfxBitmap *bitmap = DecodeImageFile(Name);
  if (bitmap == nullptr) return Placeholder;
  IMAGE_BY_NAME *entry = new IMAGE_BY_NAME();
  if (entry == nullptr) return bitmap->Unref(), Placeholder;
  ZeroBytes(entry->Name, sizeof(entry->Name));
  CopyBytes(entry->Name, Name, length);
  entry->Bitmap = bitmap;
  if (!AddEntry<IMAGE_BY_NAME>([&] { HASH_ADD(hh, ByName, Name, (unsigned)length, entry); })) {
    bitmap->Unref();
    delete entry;
    return Placeholder;
  }
  return bitmap;
}

GfxBitmap *CImageCache::GetImageById(const EFI_GUID *Package, UINT32 Kind, UINT16 ImageId) {
  if (Package == nullptr) return Placeholder;
  if (ImageId != 0) {
    const UINT32 id = ImageId;
    IMAGE_BY_ID *found = nullptr;
    HASH_FIND(hh, ById, &id, sizeof(id), found);
    if (found != nullptr) return found->Bitmap;
    GfxBitmap *bitmap = DecodeResourceImage(Package, ImageId);
    if (bitmap == nullptr) return Placeholder;
    IMAGE_BY_ID *entry = new IMAGE_BY_ID();
    if (entry == nullptr) return bitmap->Unref(), Placeholder;
    entry->Id = id;
    entry->Bitmap = bitmap;
    if (!AddEntry<IMAGE_BY_ID>([&] { HASH_ADD(hh, ById, Id, sizeof(entry->Id), entry); })) {
      bitmap->Unref();
      delete entry;
      return Placeholder;
    }
    return bitmap;
  }
  IMAGE_BY_KEY *found = nullptr;
  HASH_FIND(hh, ByKey, Package, sizeof(EFI_GUID), found);
  if (found != nullptr) return found->Bitmap;
  GfxBitmap *bitmap = DecodeFvImage(Package);
  if (bitmap == nullptr) return Placeholder;
  IMAGE_BY_KEY *entry = new IMAGE_BY_KEY();
  if (entry == nullptr) return bitmap->Unref(), Placeholder;
  CopyBytes(&entry->Key, Package, sizeof(EFI_GUID));
  entry->Bitmap = bitmap;
  if (!AddEntry<IMAGE_BY_KEY>([&] { HASH_ADD(hh, ByKey, Key, sizeof(EFI_GUID), entry); })) {
    bitmap->Unref();
    delete entry;
    return Placeholder;
  }
  return bitmap;
}

GfxBitmap *CImageCache::GetImageFromPixels(const UINT32 *Pixels, UINTN Length, INT32 Width, INT32 Height, const EFI_GUID *Key) {
  if (Pixels == nullptr || Length == 0 || Key == nullptr) return Placeholder;
  GfxBitmap *bitmap = new GfxBitmap();
  if (bitmap == nullptr) return Placeholder;
  if (!bitmap->Allocate(Width, Height)) {
    bitmap->Unref();
    return Placeholder;
  }
  // Rows of Width pixels, as many as the caller's bytes hold and the bitmap
  // takes.
  const UINT64 rowBytes = (UINT64)Width * 4;
  UINT64 left = Length;
  for (INT32 y = 0; y < Height && left > 0; ++y) {
    const UINT64 n = left < rowBytes ? left : rowBytes;
    CopyBytes(bitmap->Row(y), (const UINT8 *)Pixels + (UINT64)y * rowBytes, (UINTN)n);
    left -= n;
  }
  IMAGE_BY_KEY *found = nullptr;
  HASH_FIND(hh, ByKey, Key, sizeof(EFI_GUID), found);
  if (found != nullptr) {
    // Widgets that show the old bitmap keep their own reference of it.
    if (found->Bitmap != nullptr) found->Bitmap->Unref();
    found->Bitmap = bitmap;
    return bitmap;
  }
  IMAGE_BY_KEY *entry = new IMAGE_BY_KEY();
  if (entry == nullptr) return bitmap->Unref(), Placeholder;
  CopyBytes(&entry->Key, Key, sizeof(EFI_GUID));
  entry->Bitmap = bitmap;
  if (!AddEntry<IMAGE_BY_KEY>([&] { HASH_ADD(hh, ByKey, Key, sizeof(EFI_GUID), entry); })) {
    bitmap->Unref();
    delete entry;
    return Placeholder;
  }
  return bitmap;
}

GfxBitmap *CImageCache::DecodeImageFile(const CHAR8 *Name) {
  GFX_FILE *file = GfxOpenByName(Name, 1);
  if (file == nullptr) return nullptr;
  GfxBitmap *bitmap = nullptr;
  {
    FileStream stream(file);
    bitmap = DecodeImageStream(&stream);
  }
  GfxFileClose(file);
  return bitmap;
}

GfxBitmap *CImageCache::DecodeFvImage(const EFI_GUID *File) {
  if (File == nullptr || gEngineBS == nullptr) return nullptr;
  VOID *data = nullptr;
  UINTN size = 0, handleCount = 0;
  EFI_HANDLE *handles = nullptr;
  const EFI_STATUS status = ReadFvRawSection(File, &data, &size, &handleCount, &handles);
  FreeAndClear(&handles);
  if (EFI_ERROR(status) || data == nullptr || size == 0) {
    FreeAndClear(&data);
    return nullptr;
  }
  GfxMemoryStream stream(data, size);
  GfxBitmap *bitmap = DecodeImageStream(&stream);
  FreeAndClear(&data);
  return bitmap;
}

GfxBitmap *CImageCache::DecodeResourceImage(const EFI_GUID *Package, UINT16 ImageId) {
  if (gSupportBS == nullptr) return nullptr;
  EFI_GUID guid = IMAGE_RESOURCE_PROTOCOL_GUID;
  VOID *found = nullptr;
  if (EFI_ERROR(gSupportBS->LocateProtocol(&guid, nullptr, &found)) || found == nullptr) return nullptr;
  IMAGE_RESOURCE_PROTOCOL *resources = static_cast<IMAGE_RESOURCE_PROTOCOL *>(found);
  VOID *data = nullptr;
  UINTN size = 0;
  EFI_STATUS status;
  if (ImageId >= 2384 && ImageId <= 2414)
    status = resources->GetIndexedImage(Package, ImageId, IMAGE_RESOURCE_KIND_PICTURE, (INT32)ImageId - 2385, &data, &size);
  else if (ImageId >= 2415 && ImageId <= 2444)
    status = resources->GetIndexedImage(Package, ImageId, IMAGE_RESOURCE_KIND_PICTURE, (INT32)ImageId - 2415, &data, &size);
  else
    status = resources->GetImage(Package, ImageId, &data, &size);
  if (status != EFI_SUCCESS || data == nullptr || size == 0) return nullptr;
  // The bytes stay the protocol's.
  GfxMemoryStream stream(data, size);
  return DecodeImageStream(&stream);
}

CImageCache *GetImageCache() {
  if (gImageCache == nullptr) gImageCache = new CImageCache();
  return gImageCache;
}

VOID FreeImageCache() {
  delete gImageCache;
  gImageCache = nullptr;
}
