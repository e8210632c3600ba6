#include "platform/devices/image_resource/image_resource.h"

#include <cstring>

namespace host {

namespace {

// The protocol's members carry no object: calls reach the one installed.
ImageResource *g_installed = nullptr;

EFI_STATUS EFIAPI GetImageFn(const EFI_GUID *package, UINT16 id, VOID **data, UINTN *size) {
  if (g_installed == nullptr) return EFI_NOT_FOUND;
  return g_installed->Get(package, id, data, size, {id, false, 0, 0});
}

EFI_STATUS EFIAPI ActivatePackageFn(const EFI_GUID *package) {
  if (g_installed == nullptr || package == nullptr) return EFI_INVALID_PARAMETER;
  g_installed->RecordActivation(*package, true);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DeactivatePackageFn(const EFI_GUID *package) {
  if (g_installed == nullptr || package == nullptr) return EFI_INVALID_PARAMETER;
  g_installed->RecordActivation(*package, false);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetIndexedImageFn(const EFI_GUID *package, UINT16 id, UINT32 kind, INT32 index, VOID **data, UINTN *size) {
  if (g_installed == nullptr) return EFI_NOT_FOUND;
  return g_installed->Get(package, id, data, size, {id, true, kind, index});
}

EFI_STATUS EFIAPI ReservedFn() { return EFI_UNSUPPORTED; }

void Put16(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

ImageResource::ImageResource() {
  VOID *reserved = reinterpret_cast<VOID *>(&ReservedFn);
  for (VOID *&slot : proto_.Reserved0) slot = reserved;
  proto_.Reserved18 = reserved;
  proto_.ActivatePackage = ActivatePackageFn;
  proto_.DeactivatePackage = DeactivatePackageFn;
  proto_.GetImage = GetImageFn;
  proto_.GetIndexedImage = GetIndexedImageFn;
}

ImageResource::~ImageResource() {
  if (g_installed == this) g_installed = nullptr;
}

EFI_STATUS ImageResource::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  g_installed = this;
  return install_.Install(bs, handle, {{&IMAGE_RESOURCE_PROTOCOL_GUID, &proto_}});
}

ImageResource::Key ImageResource::KeyOf(const EFI_GUID &package, UINT16 id) {
  uint64_t a = 0, b = 0;
  std::memcpy(&a, &package, 8);
  std::memcpy(&b, reinterpret_cast<const uint8_t *>(&package) + 8, 8);
  return {a, b, id};
}

void ImageResource::RecordActivation(const EFI_GUID &package, bool active) { activations_.push_back({package, active}); }

void ImageResource::AddImage(const EFI_GUID &package, UINT16 id, std::vector<uint8_t> bytes) { images_[KeyOf(package, id)] = std::move(bytes); }

EFI_STATUS ImageResource::Get(const EFI_GUID *package, UINT16 id, VOID **data, UINTN *size, Call call) {
  calls_.push_back(call);
  if (package == nullptr || data == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;
  auto it = images_.find(KeyOf(*package, id));
  if (it == images_.end()) return EFI_NOT_FOUND;
  *data = it->second.data();
  *size = it->second.size();
  return EFI_SUCCESS;
}

std::vector<uint8_t> MakeBmp32(int width, int height, const std::vector<uint32_t> &argb) {
  const size_t pixels = size_t(width) * height * 4;
  std::vector<uint8_t> b(54 + pixels, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, uint32_t(b.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, uint32_t(width));
  Put32(b, 22, uint32_t(-height));  // top-down
  Put16(b, 26, 1);
  Put16(b, 28, 32);
  for (size_t i = 0; i < argb.size() && i < size_t(width) * height; ++i) Put32(b, 54 + i * 4, argb[i]);
  return b;
}

void AddCursorPictures(ImageResource &resource) {
  constexpr EFI_GUID kPackage = {0xcc5840d2, 0xd8ea, 0x459e, {0xba, 0xf4, 0x34, 0x9a, 0xc7, 0x10, 0xeb, 0xbe}};
  std::vector<uint32_t> arrow(32 * 32, 0), hand(32 * 32, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // An arrow: a triangle with a dark edge.
      if (x <= y / 2 + 1 && y < 24) arrow[y * 32 + x] = (x == 0 || x == y / 2 + 1 || y == 23) ? 0xFF000000 : 0xFFFFFFFF;
      // A pointing hand whose fingertip is the hot spot: the index finger
      // up from (2, 0), three folded fingers and the palm below it, a
      // thumb at its left; white with a dark edge.
      auto inside = [](int px, int py) {
        const bool finger = px >= 2 && px <= 6 && py >= 0 && py <= 12;
        const bool folded = py >= 8 && py <= 13 && px >= 7 && px <= 17;
        const bool palm = px >= 1 && px <= 17 && py >= 12 && py <= 24 && !(px <= 2 && py >= 22) && !(px >= 16 && py >= 23);
        const bool thumb = px >= 0 && px <= 2 && py >= 13 && py <= 18;
        return finger || folded || palm || thumb;
      };
      if (inside(x, y)) {
        const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1) ||
                          (y == 12 && x >= 7 && x <= 17) || (y >= 8 && y <= 11 && (x == 10 || x == 14));
        hand[y * 32 + x] = edge ? 0xFF000000 : 0xFFFFFFFF;
      }
    }
  resource.AddImage(kPackage, 2560, MakeBmp32(32, 32, arrow));
  resource.AddImage(kPackage, 2561, MakeBmp32(32, 32, hand));
}

}  // namespace host
