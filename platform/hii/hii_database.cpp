/*
 * Stores HII package lists in memory and serves them to UEFI drivers through
 * EFI_HII_DATABASE_PROTOCOL. A call enters through a function pointer in the binding, Self turns
 * the protocol pointer back into the object, and a member function does the work. Incoming lists
 * pass ParsePackages, which checks and copies them; Export joins the stored bytes into a list
 * again. Dispatch runs listeners while the changing call is still in progress, so they may alter
 * the lists under it, and a pointer from Find must be looked up again afterwards.
 */
#include "platform/hii/hii_database.h"

#include <cstring>

#include "platform/hii/device_path_util.h"
#include "platform/hii/hii_pool.h"

namespace host {
namespace {

constexpr size_t kListHeader = sizeof(EFI_HII_PACKAGE_LIST_HEADER);

// Decides whether a package may be stored, so that later readers can index its bytes without
// checking again. ParsePackages has already ensured that len is at least 4, which keeps len - 4
// from wrapping around.
bool ValidPackage(uint8_t type, const uint8_t *p, size_t len) {
  switch (type) {
    case EFI_HII_PACKAGE_TYPE_ALL:
      return false;
    case EFI_HII_PACKAGE_TYPE_GUID:
      return len >= sizeof(EFI_HII_GUID_PACKAGE_HDR);
    case EFI_HII_PACKAGE_STRINGS:
      return StringPackage::Parse(p, len).has_value();
    case EFI_HII_PACKAGE_DEVICE_PATH:
      return DevicePathSize(p + 4, len - 4) == len - 4;
    case EFI_HII_PACKAGE_SIMPLE_FONTS: {
      if (len < sizeof(EFI_HII_SIMPLE_FONT_PACKAGE_HDR)) return false;
      // Both counts are little-endian 16-bit values. With 2 narrow glyphs and 1 wide one the
      // package needs 8 + 2 * 22 + 44 = 96 bytes; a longer package passes too.
      size_t narrow = p[4] | (p[5] << 8), wide = p[6] | (p[7] << 8);
      return sizeof(EFI_HII_SIMPLE_FONT_PACKAGE_HDR) + narrow * sizeof(EFI_NARROW_GLYPH) + wide * sizeof(EFI_WIDE_GLYPH) <= len;
    }
    default:
      return true;  // forms, fonts, images, keyboards, animations and system types are kept as they are
  }
}

// Copies the bytes, so the caller may free its list after the call. A string package also gets a
// parsed model, and Reencode brings the bytes up to date when that model changes.
std::shared_ptr<HiiDatabase::Package> MakePackage(const uint8_t *p, size_t len) {
  auto pkg = std::make_shared<HiiDatabase::Package>();
  pkg->type = HiiPackageType(p);
  pkg->bytes.assign(p, p + len);
  if (pkg->type == EFI_HII_PACKAGE_STRINGS) pkg->strings = StringPackage::Parse(p, len);
  return pkg;
}

}  // namespace

const EFI_GUID *HiiDatabase::Package::Guid() const {
  if (type != EFI_HII_PACKAGE_TYPE_GUID) return nullptr;
  return reinterpret_cast<const EFI_GUID *>(bytes.data() + sizeof(EFI_HII_PACKAGE_HEADER));
}

// Works because protocol is the first member of Binding, so both share one address. Putting
// another member in front of it would break the calls made through the table.
HiiDatabase *HiiDatabase::Self(const EFI_HII_DATABASE_PROTOCOL *This) {
  return This == nullptr ? nullptr : reinterpret_cast<const Binding *>(This)->self;
}

HiiDatabase::HiiDatabase(EFI_BOOT_SERVICES *bs) : bs_(bs) {
  binding_.self = this;
  EFI_HII_DATABASE_PROTOCOL &p = binding_.protocol;
  p.NewPackageList = [](const EFI_HII_DATABASE_PROTOCOL *This, const EFI_HII_PACKAGE_LIST_HEADER *list, EFI_HANDLE driver,
                        EFI_HII_HANDLE *handle) EFIAPI -> EFI_STATUS {
    HiiDatabase *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->NewPackageList(list, driver, handle);
  };
  p.RemovePackageList = [](const EFI_HII_DATABASE_PROTOCOL *This, EFI_HII_HANDLE handle) EFIAPI -> EFI_STATUS {
    HiiDatabase *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->RemovePackageList(handle);
  };
  p.UpdatePackageList = [](const EFI_HII_DATABASE_PROTOCOL *This, EFI_HII_HANDLE handle, const EFI_HII_PACKAGE_LIST_HEADER *list) EFIAPI -> EFI_STATUS {
    HiiDatabase *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->UpdatePackageList(handle, list);
  };
  p.ListPackageLists = [](const EFI_HII_DATABASE_PROTOCOL *This, UINT8 type, const EFI_GUID *guid, UINTN *length,
                          EFI_HII_HANDLE *handles) EFIAPI -> EFI_STATUS {
    HiiDatabase *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->ListPackageLists(type, guid, length, handles);
  };
  p.ExportPackageLists = [](const EFI_HII_DATABASE_PROTOCOL *This, EFI_HII_HANDLE handle, UINTN *size,
                            EFI_HII_PACKAGE_LIST_HEADER *buffer) EFIAPI -> EFI_STATUS {
    HiiDatabase *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->ExportPackageLists(handle, size, buffer);
  };
  p.RegisterPackageNotify = [](const EFI_HII_DATABASE_PROTOCOL *This, UINT8 type, const EFI_GUID *guid, EFI_HII_DATABASE_NOTIFY fn,
                               EFI_HII_DATABASE_NOTIFY_TYPE kinds, EFI_HANDLE *notify_handle) EFIAPI -> EFI_STATUS {
    HiiDatabase *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->RegisterPackageNotify(type, guid, fn, kinds, notify_handle);
  };
  p.UnregisterPackageNotify = [](const EFI_HII_DATABASE_PROTOCOL *This, EFI_HANDLE notify_handle) EFIAPI -> EFI_STATUS {
    HiiDatabase *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->UnregisterPackageNotify(notify_handle);
  };
  // This database carries no keyboard layouts.
  p.FindKeyboardLayouts = [](const EFI_HII_DATABASE_PROTOCOL *, UINT16 *, EFI_GUID *) EFIAPI -> EFI_STATUS { return EFI_NOT_FOUND; };
  p.GetKeyboardLayout = [](const EFI_HII_DATABASE_PROTOCOL *, const EFI_GUID *, UINT16 *, EFI_HII_KEYBOARD_LAYOUT *) EFIAPI -> EFI_STATUS {
    return EFI_NOT_FOUND;
  };
  p.SetKeyboardLayout = [](const EFI_HII_DATABASE_PROTOCOL *, const EFI_GUID *) EFIAPI -> EFI_STATUS { return EFI_NOT_FOUND; };
  p.GetPackageListHandle = [](const EFI_HII_DATABASE_PROTOCOL *This, EFI_HII_HANDLE handle, EFI_HANDLE *driver) EFIAPI -> EFI_STATUS {
    HiiDatabase *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->GetPackageListHandle(handle, driver);
  };
}

EFI_STATUS HiiDatabase::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  if (bs_ == nullptr) bs_ = bs;
  return InstallOne(bs, handle, EFI_HII_DATABASE_PROTOCOL_GUID, Protocol());
}

// Walks the packages by their own lengths and succeeds only if an END package finishes exactly at
// PackageLength. The smallest valid list is a header plus END: total is 24, pos starts at 20, 20 +
// 4 equals 24, and the result is an empty vector. One bad package rejects the whole list. The
// caller must provide PackageLength readable bytes.
std::optional<std::vector<std::shared_ptr<HiiDatabase::Package>>> HiiDatabase::ParsePackages(const EFI_HII_PACKAGE_LIST_HEADER *list) {
  if (list == nullptr) return std::nullopt;
  UINT32 total = 0;
  memcpy(&total, reinterpret_cast<const uint8_t *>(list) + offsetof(EFI_HII_PACKAGE_LIST_HEADER, PackageLength), 4);
  if (total < kListHeader + sizeof(EFI_HII_PACKAGE_HEADER)) return std::nullopt;
  const uint8_t *base = reinterpret_cast<const uint8_t *>(list);
  std::vector<std::shared_ptr<Package>> out;
  bool device_path_seen = false;
  size_t pos = kListHeader;
  while (true) {
    if (pos + sizeof(EFI_HII_PACKAGE_HEADER) > total) return std::nullopt;  // runs past the list without END
    const uint8_t *p = base + pos;
    size_t len = HiiPackageLength(p);
    uint8_t type = HiiPackageType(p);
    // A length of 0 would leave pos in place and loop forever. The check on pos above keeps total
    // - pos from wrapping around.
    if (len < sizeof(EFI_HII_PACKAGE_HEADER) || len > total - pos) return std::nullopt;
    if (type == EFI_HII_PACKAGE_END) {
      // END closes the list: nothing may follow it.
      if (pos + len != total) return std::nullopt;
      return out;
    }
    if (!ValidPackage(type, p, len)) return std::nullopt;
    if (type == EFI_HII_PACKAGE_DEVICE_PATH) {
      if (device_path_seen) return std::nullopt;  // one device path per list
      device_path_seen = true;
    }
    out.push_back(MakePackage(p, len));
    pos += len;
  }
}

// The pointer survives additions to lists_, because only the unique_ptrs move when the vector
// grows. It dangles once the list is removed, which a listener can do during Dispatch.
HiiDatabase::PackageList *HiiDatabase::Find(EFI_HII_HANDLE handle) {
  for (auto &l : lists_)
    if (l->handle == handle) return l.get();
  return nullptr;
}

const HiiDatabase::PackageList *HiiDatabase::Find(EFI_HII_HANDLE handle) const {
  return const_cast<HiiDatabase *>(this)->Find(handle);
}

// A listener that a callback registers is not in regs, so it hears nothing of the current round.
void HiiDatabase::Dispatch(EFI_HII_DATABASE_NOTIFY_TYPE kind, EFI_HII_HANDLE handle, const std::vector<std::shared_ptr<Package>> &packages) {
  // Callbacks may export, add, remove or (un)register: iterate over copies and
  // keep every package alive until its notifications are done.
  std::vector<std::shared_ptr<Notify>> regs = notifies_;
  std::vector<std::shared_ptr<Package>> pkgs = packages;
  for (const auto &pkg : pkgs) {
    for (const auto &reg : regs) {
      // alive is tested before the call because an earlier callback may have unregistered this
      // listener, whose record regs still holds.
      if (!reg->alive || (reg->kinds & kind) == 0) continue;
      if (reg->type != EFI_HII_PACKAGE_TYPE_ALL && reg->type != pkg->type) continue;
      if (reg->has_guid && (pkg->Guid() == nullptr || !GuidEquals(*pkg->Guid(), reg->guid))) continue;
      reg->fn(pkg->type, pkg->Guid(), pkg->Header(), handle, kind);
    }
  }
}

// The checks come before the first change, so a refused call leaves the database as it was. The
// list is stored before Dispatch, so a listener can already export or update it by its handle.
EFI_STATUS HiiDatabase::NewPackageList(const EFI_HII_PACKAGE_LIST_HEADER *list, EFI_HANDLE driver, EFI_HII_HANDLE *handle) {
  if (list == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  auto packages = ParsePackages(list);
  if (!packages) return EFI_INVALID_PARAMETER;
  EFI_GUID guid;
  // The GUID is the first field of the header. Two drivers may register the same GUID, but two
  // lists with a null driver may not share one.
  memcpy(&guid, list, sizeof(guid));
  // One list of a GUID per driver (the same driver may not register twice).
  for (const auto &l : lists_)
    if (GuidEquals(l->guid, guid) && l->driver == driver) return EFI_INVALID_PARAMETER;

  auto entry = std::make_unique<PackageList>();
  entry->guid = guid;
  entry->driver = driver;
  entry->packages = std::move(*packages);
  // A list of a driver carries the driver's device path, which ties the
  // driver's configuration to its forms.
  bool has_path = false;
  for (const auto &p : entry->packages) has_path |= p->type == EFI_HII_PACKAGE_DEVICE_PATH;
  // Skipped when the list brings its own path, since ParsePackages allows one per list. A driver
  // without a device path is no error.
  if (driver != nullptr && !has_path && bs_ != nullptr) {
    VOID *dp = nullptr;
    if (!EFI_ERROR(bs_->HandleProtocol(driver, &EFI_DEVICE_PATH_PROTOCOL_GUID, &dp)) && dp != nullptr) {
      std::vector<uint8_t> path = CopyDevicePath(static_cast<EFI_DEVICE_PATH_PROTOCOL *>(dp));
      if (!path.empty() && path.size() + 4 <= 0xFFFFFF) {
        auto pkg = std::make_shared<Package>();
        pkg->type = EFI_HII_PACKAGE_DEVICE_PATH;
        uint32_t len = uint32_t(path.size() + 4);
        // The length is 24 bits, low byte first, and counts the header: a 26-byte path gives 30,
        // stored as 0x1E, 0, 0.
        pkg->bytes = {uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16), EFI_HII_PACKAGE_DEVICE_PATH};
        pkg->bytes.insert(pkg->bytes.end(), path.begin(), path.end());
        entry->packages.push_back(pkg);
      }
    }
  }
  do {
    // The first list gets 0x4B490010, the next 0x4B490020. Removal does not turn the counter back,
    // so an old handle does not come to name the next list.
    next_handle_ += 0x10;
  } while (next_handle_ == 0xFFFF);
  entry->handle = reinterpret_cast<EFI_HII_HANDLE>(next_handle_);
  *handle = entry->handle;
  std::vector<std::shared_ptr<Package>> added = entry->packages;
  lists_.push_back(std::move(entry));
  Dispatch(EFI_HII_DATABASE_NOTIFY_NEW_PACK, *handle, added);
  return EFI_SUCCESS;
}

EFI_STATUS HiiDatabase::RemovePackageList(EFI_HII_HANDLE handle) {
  PackageList *list = Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  // Listeners see the packages while they are still in the database.
  std::vector<std::shared_ptr<Package>> packages = list->packages;
  Dispatch(EFI_HII_DATABASE_NOTIFY_REMOVE_PACK, handle, packages);
  // Searches again because a listener may have added or removed lists. If this one is already
  // gone, the call still succeeds.
  for (auto it = lists_.begin(); it != lists_.end(); ++it) {
    if ((*it)->handle == handle) {
      lists_.erase(it);
      break;
    }
  }
  return EFI_SUCCESS;
}

// Replacement goes by type, not by single package. A list with forms, English strings and French
// strings that gets one string package ends up with the forms and that one package. The GUID in
// the update's header is not compared, and the stored one stays.
EFI_STATUS HiiDatabase::UpdatePackageList(EFI_HII_HANDLE handle, const EFI_HII_PACKAGE_LIST_HEADER *list) {
  if (list == nullptr) return EFI_INVALID_PARAMETER;
  if (Find(handle) == nullptr) return EFI_NOT_FOUND;
  auto packages = ParsePackages(list);
  if (!packages) return EFI_INVALID_PARAMETER;
  // Every package type the update brings replaces the packages of that type.
  bool type_in_update[256] = {};
  for (const auto &p : *packages) type_in_update[p->type] = true;
  std::vector<std::shared_ptr<Package>> removed;
  for (const auto &p : Find(handle)->packages)
    if (type_in_update[p->type]) removed.push_back(p);
  Dispatch(EFI_HII_DATABASE_NOTIFY_REMOVE_PACK, handle, removed);
  PackageList *target = Find(handle);  // a listener may have removed the list
  if (target == nullptr) return EFI_NOT_FOUND;
  std::vector<std::shared_ptr<Package>> kept;
  // Filters the list as it stands after Dispatch, so packages of other types that a listener added
  // meanwhile are kept.
  for (const auto &p : target->packages)
    if (!type_in_update[p->type]) kept.push_back(p);
  kept.insert(kept.end(), packages->begin(), packages->end());
  target->packages = std::move(kept);
  Dispatch(EFI_HII_DATABASE_NOTIFY_ADD_PACK, handle, *packages);
  return EFI_SUCCESS;
}

// *length counts bytes, not handles. Three matches with 8-byte handles need 24, so a call with
// *length 0 sets it to 24 and returns EFI_BUFFER_TOO_SMALL.
EFI_STATUS HiiDatabase::ListPackageLists(UINT8 type, const EFI_GUID *guid, UINTN *length, EFI_HII_HANDLE *handles) const {
  if (length == nullptr || (*length != 0 && handles == nullptr)) return EFI_INVALID_PARAMETER;
  if ((type == EFI_HII_PACKAGE_TYPE_GUID) != (guid != nullptr)) return EFI_INVALID_PARAMETER;
  std::vector<EFI_HII_HANDLE> found;
  for (const auto &l : lists_) {
    bool match = type == EFI_HII_PACKAGE_TYPE_ALL;
    for (const auto &p : l->packages) {
      if (match) break;
      if (p->type != type) continue;
      match = guid == nullptr || GuidEquals(*p->Guid(), *guid);
    }
    if (match) found.push_back(l->handle);
  }
  if (found.empty()) return EFI_NOT_FOUND;
  UINTN need = found.size() * sizeof(EFI_HII_HANDLE);
  if (*length < need) {
    *length = need;
    return EFI_BUFFER_TOO_SMALL;
  }
  *length = need;
  memcpy(handles, found.data(), need);
  return EFI_SUCCESS;
}

// The length is filled in last: one package of 30 bytes gives 20 + 30 + 4 = 54. Strings come from
// bytes, not from the model, so a changed model must go through Reencode before it shows here.
std::vector<uint8_t> HiiDatabase::Export(const PackageList &list) const {
  std::vector<uint8_t> out(kListHeader);
  memcpy(out.data(), &list.guid, sizeof(EFI_GUID));
  for (const auto &p : list.packages) out.insert(out.end(), p->bytes.begin(), p->bytes.end());
  out.insert(out.end(), {4, 0, 0, EFI_HII_PACKAGE_END});
  UINT32 total = UINT32(out.size());
  memcpy(out.data() + offsetof(EFI_HII_PACKAGE_LIST_HEADER, PackageLength), &total, 4);
  return out;
}

EFI_STATUS HiiDatabase::ExportPackageLists(EFI_HII_HANDLE handle, UINTN *size, EFI_HII_PACKAGE_LIST_HEADER *buffer) const {
  if (size == nullptr || (*size != 0 && buffer == nullptr)) return EFI_INVALID_PARAMETER;
  std::vector<uint8_t> bytes;
  if (handle != nullptr) {
    const PackageList *list = Find(handle);
    if (list == nullptr) return EFI_NOT_FOUND;
    bytes = Export(*list);
  } else {
    for (const auto &l : lists_) {
      std::vector<uint8_t> one = Export(*l);
      bytes.insert(bytes.end(), one.begin(), one.end());
    }
  }
  if (*size < bytes.size()) {
    *size = bytes.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  *size = bytes.size();
  // An empty database exports 0 bytes with success, and buffer may then be null.
  if (!bytes.empty()) memcpy(buffer, bytes.data(), bytes.size());
  return EFI_SUCCESS;
}

EFI_STATUS HiiDatabase::RegisterPackageNotify(UINT8 type, const EFI_GUID *guid, EFI_HII_DATABASE_NOTIFY fn, EFI_HII_DATABASE_NOTIFY_TYPE kinds,
                                              EFI_HANDLE *notify_handle) {
  if (fn == nullptr || notify_handle == nullptr || kinds == 0) return EFI_INVALID_PARAMETER;
  if ((type == EFI_HII_PACKAGE_TYPE_GUID) != (guid != nullptr)) return EFI_INVALID_PARAMETER;
  auto reg = std::make_shared<Notify>();
  reg->type = type;
  reg->has_guid = guid != nullptr;
  reg->guid = guid != nullptr ? *guid : EFI_GUID{};
  reg->fn = fn;
  reg->kinds = kinds;
  *notify_handle = reg.get();
  // The caller's handle is the record's address. Moving the shared_ptr leaves the record in place,
  // so the handle stays usable until it is unregistered.
  notifies_.push_back(std::move(reg));
  return EFI_SUCCESS;
}

EFI_STATUS HiiDatabase::UnregisterPackageNotify(EFI_HANDLE notify_handle) {
  for (auto it = notifies_.begin(); it != notifies_.end(); ++it) {
    if (it->get() == notify_handle) {
      (*it)->alive = false;
      // A Dispatch in progress holds its own reference, so it can still read alive afterwards.
      notifies_.erase(it);
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS HiiDatabase::GetPackageListHandle(EFI_HII_HANDLE handle, EFI_HANDLE *driver) const {
  if (driver == nullptr) return EFI_INVALID_PARAMETER;
  const PackageList *list = Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  *driver = list->driver;
  return EFI_SUCCESS;
}

// bytes changes only after Encode succeeds, so a failure keeps the previous encoding. After
// success, header pointers taken earlier must be fetched again.
EFI_STATUS HiiDatabase::Reencode(Package &package) {
  if (!package.strings) return EFI_INVALID_PARAMETER;
  auto bytes = package.strings->Encode();
  if (!bytes) return EFI_OUT_OF_RESOURCES;
  package.bytes = std::move(*bytes);
  return EFI_SUCCESS;
}

// The list must already be in the database for listeners to find its handle. Do not use it after
// this call, since a listener may have removed it.
void HiiDatabase::AddPackage(PackageList &list, std::shared_ptr<Package> package) {
  EFI_HII_HANDLE handle = list.handle;
  list.packages.push_back(package);
  Dispatch(EFI_HII_DATABASE_NOTIFY_NEW_PACK, handle, {package});
}

}  // namespace host
