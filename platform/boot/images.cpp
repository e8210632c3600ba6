#include "platform/boot/images.h"

#include <algorithm>
#include <cstring>

namespace host {

struct Images::Registered {
  bool by_path;
  std::vector<uint8_t> key;  // the device path (end node included) or the contents
  HostImage image;
};

struct Images::Record {
  HostImage image;
  EFI_HANDLE handle = nullptr;
  EFI_LOADED_IMAGE_PROTOCOL loaded{};
  std::vector<uint8_t> full_path;  // Loaded Image Device Path
  std::vector<uint8_t> file_path;  // what is left of it below the device handle
  std::vector<uint8_t> contents;
  bool started = false;
  bool unloaded = false;
};

namespace {

std::vector<uint8_t> PathBytes(const EFI_DEVICE_PATH_PROTOCOL *path) {
  size_t n = DevicePathBytes(path);
  auto *p = reinterpret_cast<const uint8_t *>(path);
  return n ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>{};
}

EFI_DEVICE_PATH_PROTOCOL *AsPath(std::vector<uint8_t> &bytes) {
  return bytes.empty() ? nullptr : reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(bytes.data());
}

}  // namespace

Images::Images(HandleDatabase &handles, Pool &pool, Faults &faults) : handles_(handles), pool_(pool), faults_(faults) {}

Images::~Images() = default;

void Images::RegisterByPath(const EFI_DEVICE_PATH_PROTOCOL *path, HostImage image) {
  registered_.push_back(std::make_unique<Registered>(Registered{true, PathBytes(path), std::move(image)}));
}

void Images::RegisterByContents(std::vector<uint8_t> contents, HostImage image) {
  registered_.push_back(std::make_unique<Registered>(Registered{false, std::move(contents), std::move(image)}));
}

const Images::Registered *Images::Lookup(const EFI_DEVICE_PATH_PROTOCOL *path, const VOID *source, UINTN size) const {
  std::vector<uint8_t> want;
  if (source != nullptr) {
    auto *p = static_cast<const uint8_t *>(source);
    want.assign(p, p + size);
  } else {
    want = PathBytes(path);
    if (want.empty()) return nullptr;
  }
  for (auto it = registered_.rbegin(); it != registered_.rend(); ++it)
    if ((*it)->by_path == (source == nullptr) && (*it)->key == want) return it->get();
  return nullptr;
}

Images::Record *Images::Find(EFI_HANDLE handle) const {
  if (handle == nullptr) return nullptr;
  for (const auto &r : records_)
    if (r->handle == handle && !r->unloaded) return r.get();
  return nullptr;
}

bool Images::IsImage(EFI_HANDLE handle) const { return Find(handle) != nullptr; }

bool Images::IsStarted(EFI_HANDLE handle) const {
  Record *r = Find(handle);
  return r && r->started;
}

EFI_LOADED_IMAGE_PROTOCOL *Images::LoadedImage(EFI_HANDLE handle) const {
  Record *r = Find(handle);
  return r ? &r->loaded : nullptr;
}

std::vector<EFI_HANDLE> Images::Loaded() const {
  std::vector<EFI_HANDLE> out;
  for (const auto &r : records_)
    if (!r->unloaded) out.push_back(r->handle);
  return out;
}

Images::Record *Images::Make(const HostImage &image, EFI_HANDLE parent, const EFI_DEVICE_PATH_PROTOCOL *file_path,
                             std::vector<uint8_t> contents) {
  auto r = std::make_unique<Record>();
  r->image = image;
  r->contents = std::move(contents);
  r->full_path = PathBytes(file_path);
  EFI_HANDLE device = nullptr;
  if (!r->full_path.empty()) {
    EFI_DEVICE_PATH_PROTOCOL *rest = AsPath(r->full_path);
    if (handles_.LocateDevicePath(&EFI_DEVICE_PATH_PROTOCOL_GUID, &rest, &device) == EFI_SUCCESS)
      r->file_path = PathBytes(rest);
    else
      r->file_path = r->full_path;
  }
  EFI_LOADED_IMAGE_PROTOCOL &li = r->loaded;
  li.Revision = EFI_LOADED_IMAGE_PROTOCOL_REVISION;
  li.ParentHandle = parent;
  li.SystemTable = system_table_;
  li.DeviceHandle = device;
  li.FilePath = AsPath(r->file_path);
  if (!r->contents.empty()) {
    li.ImageBase = r->contents.data();
    li.ImageSize = r->contents.size();
  } else {
    li.ImageBase = reinterpret_cast<VOID *>(image.entry);
  }
  li.ImageCodeType = image.driver ? EfiBootServicesCode : EfiLoaderCode;
  li.ImageDataType = image.driver ? EfiBootServicesData : EfiLoaderData;

  EFI_HANDLE h = nullptr;
  handles_.Install(&h, &EFI_LOADED_IMAGE_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &li);
  if (!r->full_path.empty())
    handles_.Install(&h, &EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, AsPath(r->full_path));
  if (image.package_list != nullptr)
    handles_.Install(&h, &EFI_HII_PACKAGE_LIST_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                     const_cast<EFI_HII_PACKAGE_LIST_HEADER *>(image.package_list));
  r->handle = h;
  records_.push_back(std::move(r));
  return records_.back().get();
}

EFI_HANDLE Images::Create(const HostImage &image, EFI_HANDLE parent, const EFI_DEVICE_PATH_PROTOCOL *file_path) {
  return Make(image, parent, file_path, {})->handle;
}

EFI_STATUS Images::AttachPackageList(EFI_HANDLE image, const EFI_HII_PACKAGE_LIST_HEADER *list) {
  Record *r = Find(image);
  if (r == nullptr || list == nullptr) return EFI_INVALID_PARAMETER;
  EFI_HANDLE h = r->handle;
  return handles_.Install(&h, &EFI_HII_PACKAGE_LIST_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                          const_cast<EFI_HII_PACKAGE_LIST_HEADER *>(list));
}

void Images::Discard(Record *r) {
  handles_.CloseAllBy(r->handle);
  handles_.ForceRemove(r->handle, EFI_HII_PACKAGE_LIST_PROTOCOL_GUID);
  handles_.ForceRemove(r->handle, EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID);
  handles_.ForceRemove(r->handle, EFI_LOADED_IMAGE_PROTOCOL_GUID);
  r->unloaded = true;
}

EFI_STATUS Images::Load(BOOLEAN boot_policy, EFI_HANDLE parent, EFI_DEVICE_PATH_PROTOCOL *path, VOID *source,
                        UINTN size, EFI_HANDLE *image) {
  if (image == nullptr || !IsImage(parent)) return EFI_INVALID_PARAMETER;
  *image = nullptr;
  LoadImageCall call{boot_policy, parent, PathBytes(path), source != nullptr, EFI_SUCCESS, {}, nullptr};
  const Registered *reg = nullptr;
  if (source == nullptr && path == nullptr) {
    call.status = EFI_NOT_FOUND;
  } else if ((reg = Lookup(path, source, size)) == nullptr) {
    call.status = source != nullptr ? EFI_LOAD_ERROR : EFI_NOT_FOUND;
  } else {
    call.name = reg->image.name;
    call.status = reg->image.load_status;
    if (reg->image.load_check && source == nullptr)
      if (EFI_STATUS refused = reg->image.load_check(); EFI_ERROR(refused)) call.status = refused;
    if (!EFI_ERROR(call.status) || call.status == EFI_SECURITY_VIOLATION) {
      std::vector<uint8_t> contents;
      if (source) contents.assign(static_cast<uint8_t *>(source), static_cast<uint8_t *>(source) + size);
      Record *r = Make(reg->image, parent, path, std::move(contents));
      call.image = r->handle;
      *image = r->handle;
    }
  }
  loads_.push_back(call);
  return call.status;
}

EFI_STATUS Images::Start(EFI_HANDLE image, UINTN *exit_data_size, CHAR16 **exit_data) {
  Record *r = Find(image);
  if (r == nullptr || r->started) return EFI_INVALID_PARAMETER;
  if (exit_data_size) *exit_data_size = 0;
  if (exit_data) *exit_data = nullptr;
  StartImageCall call{image, r->image.name, EFI_SUCCESS, false};
  if (r->image.load_status == EFI_SECURITY_VIOLATION) {
    call.status = EFI_SECURITY_VIOLATION;
    starts_.push_back(call);
    return call.status;
  }
  if (r->image.entry == nullptr) {
    faults_.Report(FaultKind::Image, "StartImage of \"" + r->image.name + "\", which has no entry point");
    call.status = EFI_LOAD_ERROR;
    starts_.push_back(call);
    return call.status;
  }
  r->started = true;
  struct Running {
    std::vector<EFI_HANDLE> &stack;
    ~Running() { stack.pop_back(); }
  } running{running_};
  running_.push_back(image);
  UINTN data_size = 0;
  CHAR16 *data = nullptr;
  try {
    call.status = r->image.entry(image, system_table_);
  } catch (const ImageExit &e) {
    if (e.image != image) throw;
    call.status = e.status;
    call.exited = true;
    data_size = e.data_size;
    data = e.data;
  }
  if (exit_data_size && exit_data) {
    *exit_data_size = data_size;
    *exit_data = data;
  } else if (data != nullptr && pool_.Owns(data)) {
    pool_.Free(data);  // nobody asked for it
  }
  // The image's Record stays valid: records are never erased.
  if (!r->unloaded && (!r->image.driver || EFI_ERROR(call.status))) Discard(r);
  starts_.push_back(call);
  return call.status;
}

EFI_STATUS Images::Exit(EFI_HANDLE image, EFI_STATUS status, UINTN exit_data_size, CHAR16 *exit_data) {
  Record *r = Find(image);
  if (r == nullptr) return EFI_INVALID_PARAMETER;
  if (!r->started) {  // a loaded image that never ran is simply unloaded
    Discard(r);
    return EFI_SUCCESS;
  }
  if (image != Running()) {
    faults_.Report(FaultKind::Image, "Exit of \"" + r->image.name + "\", which is not the image running now");
    return EFI_INVALID_PARAMETER;
  }
  throw ImageExit{image, status, exit_data_size, exit_data};
}

EFI_STATUS Images::Unload(EFI_HANDLE image) {
  Record *r = Find(image);
  if (r == nullptr) return EFI_INVALID_PARAMETER;
  if (r->started) {
    if (r->loaded.Unload == nullptr) return EFI_UNSUPPORTED;
    if (EFI_STATUS s = r->loaded.Unload(image); EFI_ERROR(s)) return s;
  }
  Discard(r);
  return EFI_SUCCESS;
}

}  // namespace host
