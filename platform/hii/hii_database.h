// The host platform's HII database: package lists with their handles, the
// packages of each list (string packages kept as a model so that HII String
// changes show in exports), and package notifications delivered synchronously.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/hii/string_package.h"
#include "uefi/boot_services.h"
#include "uefi/protocols/hii_database.h"

namespace host {

class HiiDatabase {
 public:
  struct Package {
    uint8_t type = 0;
    std::vector<uint8_t> bytes;  // the whole package, header included
    std::optional<StringPackage> strings;  // for string packages
    const EFI_HII_PACKAGE_HEADER *Header() const { return reinterpret_cast<const EFI_HII_PACKAGE_HEADER *>(bytes.data()); }
    // The GUID of a GUID package.
    const EFI_GUID *Guid() const;
  };
  struct PackageList {
    EFI_HII_HANDLE handle = nullptr;
    EFI_GUID guid{};
    EFI_HANDLE driver = nullptr;
    std::vector<std::shared_ptr<Package>> packages;  // in list order, without the END package
  };

  explicit HiiDatabase(EFI_BOOT_SERVICES *bs);
  HiiDatabase(const HiiDatabase &) = delete;
  HiiDatabase &operator=(const HiiDatabase &) = delete;

  // Installs EFI_HII_DATABASE_PROTOCOL on *handle (a new handle when null).
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);
  EFI_HII_DATABASE_PROTOCOL *Protocol() { return &binding_.protocol; }

  // The protocol's operations, callable from host code with the same rules.
  EFI_STATUS NewPackageList(const EFI_HII_PACKAGE_LIST_HEADER *list, EFI_HANDLE driver, EFI_HII_HANDLE *handle);
  EFI_STATUS RemovePackageList(EFI_HII_HANDLE handle);
  EFI_STATUS UpdatePackageList(EFI_HII_HANDLE handle, const EFI_HII_PACKAGE_LIST_HEADER *list);
  EFI_STATUS ListPackageLists(UINT8 type, const EFI_GUID *guid, UINTN *length, EFI_HII_HANDLE *handles) const;
  EFI_STATUS ExportPackageLists(EFI_HII_HANDLE handle, UINTN *size, EFI_HII_PACKAGE_LIST_HEADER *buffer) const;
  EFI_STATUS RegisterPackageNotify(UINT8 type, const EFI_GUID *guid, EFI_HII_DATABASE_NOTIFY fn, EFI_HII_DATABASE_NOTIFY_TYPE kinds,
                                   EFI_HANDLE *notify_handle);
  EFI_STATUS UnregisterPackageNotify(EFI_HANDLE notify_handle);
  EFI_STATUS GetPackageListHandle(EFI_HII_HANDLE handle, EFI_HANDLE *driver) const;

  // State for tests and for the other HII objects.
  const std::vector<std::unique_ptr<PackageList>> &Lists() const { return lists_; }
  PackageList *Find(EFI_HII_HANDLE handle);
  const PackageList *Find(EFI_HII_HANDLE handle) const;
  // The exported bytes of one list.
  std::vector<uint8_t> Export(const PackageList &list) const;
  size_t NotifyCount() const { return notifies_.size(); }
  // Re-encodes a string package after its model changed; EFI_OUT_OF_RESOURCES
  // when it no longer fits a package.
  static EFI_STATUS Reencode(Package &package);
  // Adds a package to a list and announces it as a new package (HII String
  // creates one for a new language).
  void AddPackage(PackageList &list, std::shared_ptr<Package> package);

  // Splits and checks a package list; nullopt for a malformed one.
  static std::optional<std::vector<std::shared_ptr<Package>>> ParsePackages(const EFI_HII_PACKAGE_LIST_HEADER *list);

 private:
  struct Notify {
    UINT8 type;
    bool has_guid;
    EFI_GUID guid;
    EFI_HII_DATABASE_NOTIFY fn;
    EFI_HII_DATABASE_NOTIFY_TYPE kinds;
    bool alive = true;
  };
  struct Binding {
    EFI_HII_DATABASE_PROTOCOL protocol;
    HiiDatabase *self;
  };
  static HiiDatabase *Self(const EFI_HII_DATABASE_PROTOCOL *This);

  void Dispatch(EFI_HII_DATABASE_NOTIFY_TYPE kind, EFI_HII_HANDLE handle, const std::vector<std::shared_ptr<Package>> &packages);

  EFI_BOOT_SERVICES *bs_;
  Binding binding_;
  std::vector<std::unique_ptr<PackageList>> lists_;
  std::vector<std::shared_ptr<Notify>> notifies_;
  uintptr_t next_handle_ = 0x4B490000;
};

}  // namespace host
