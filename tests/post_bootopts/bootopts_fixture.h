// The driver started on the host machine with Unicode Collation, a board
// whose engine variables 7, 8 and 23 are BootOrder, LegacyDevOrder and
// DriverOrder, load options written into the variable store, and drives of
// the host storage. Drives are destroyed before the machine.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver_hii_package_list.h"
#include "engine/entry.h"
#include "engine/setup_data.h"
#include "platform/hii/unicode_collation.h"
#include "platform/machine.h"
#include "platform/storage/drive.h"
#include "post/boot_options.h"
#include "tools/setupdata/setup_data_builder.h"
#include "uefi/runtime_services.h"

namespace bootopts_test {

using Bytes = std::vector<uint8_t>;

constexpr EFI_GUID kVendor = {0x7d31c0e4, 0x2f3a, 0x4d7e, {0x8a, 0x55, 0x90, 0x1c, 0x2e, 0x6f, 0x7b, 0x24}};
constexpr EFI_GUID kFormSet = {0x7d31c0e5, 0x2f3a, 0x4d7e, {0x8a, 0x55, 0x90, 0x1c, 0x2e, 0x6f, 0x7b, 0x25}};
constexpr EFI_GUID kLegacyDevOrderGuid = {0xa56074db, 0x65fe, 0x45f7, {0xbd, 0x21, 0x2d, 0x2b, 0xdd, 0x8e, 0x96, 0x52}};

inline setupdata::SetupDataDesc Board() {
  setupdata::SetupDataDesc spec;
  spec.FormSetGuid = kFormSet;
  spec.ScreenTokens[0] = 11;
  spec.ScreenTokens[1] = 4;
  spec.ScreenTokens[2] = 13;
  for (uint32_t i = 0; i < 24; ++i) {
    setupdata::VariableDesc &v = spec.Variable(i);
    v.VendorGuid = kVendor;
    v.Name = u"Var" + std::u16string(1, static_cast<char16_t>(u'A' + i));
    v.Size = 4;
  }
  spec.Variable(VAR_INDEX_LANGUAGE).Name = u"PlatformLang";
  spec.Variable(VAR_INDEX_LANGUAGE).Size = 6;
  spec.Variable(VAR_INDEX_POST_TIMEOUT).Name = u"Timeout";
  spec.Variable(VAR_INDEX_POST_TIMEOUT).Size = 2;
  spec.Variable(VAR_INDEX_ENGINE_SETUP).Name = u"KELLUMSetup";
  spec.Variable(VAR_INDEX_ENGINE_SETUP).Size = 81;
  auto global = [&](uint32_t index, const char16_t *name, const EFI_GUID &guid) {
    setupdata::VariableDesc &v = spec.Variable(index);
    v.VendorGuid = guid;
    v.Name = name;
    v.Size = 0;
  };
  global(VAR_INDEX_BOOT_ORDER, u"BootOrder", EFI_GLOBAL_VARIABLE);
  global(VAR_INDEX_LEGACY_DEV_ORDER, u"LegacyDevOrder", kLegacyDevOrderGuid);
  global(VAR_INDEX_DRIVER_ORDER, u"DriverOrder", EFI_GLOBAL_VARIABLE);
  setupdata::PageDesc page;
  page.HiiHandle = 0x1000;
  page.FormId = 1;
  page.TitleToken = 100;
  spec.Pages.push_back(page);
  spec.FormSets = {{kFormSet, 1, 0, 0}};
  return spec;
}

inline Bytes U16s(std::initializer_list<uint16_t> values) {
  Bytes out;
  for (uint16_t v : values) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  return out;
}

// An EFI_LOAD_OPTION.
inline Bytes LoadOption(uint32_t attributes, std::u16string_view description, const host::DevicePath &path, const Bytes &optional = {}) {
  Bytes out(6);
  std::memcpy(out.data(), &attributes, 4);
  uint16_t length = static_cast<uint16_t>(path.size());
  std::memcpy(out.data() + 4, &length, 2);
  for (char16_t c : description) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  out.insert(out.end(), path.bytes().begin(), path.bytes().end());
  out.insert(out.end(), optional.begin(), optional.end());
  return out;
}

// A path that names no disk: a vendor node.
inline host::DevicePath VendorPath(uint32_t tag) {
  EFI_GUID guid = {0x11110000u + tag, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x77}};
  host::DevicePath path;
  path.Vendor(guid);
  return path;
}

inline std::u16string OptionName(const char16_t *prefix, uint16_t number) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string name = prefix;
  for (int shift = 12; shift >= 0; shift -= 4) name.push_back(kHex[(number >> shift) & 0xF]);
  return name;
}

class BootOptionsTest : public ::testing::Test {
 protected:
  // Builds the machine (with Unicode Collation unless told otherwise) and
  // starts the driver.
  void Start(bool collation = true) {
    machine = std::make_unique<host::Machine>();
    if (collation) {
      EFI_HANDLE handle = nullptr;
      ASSERT_EQ(this->collation.Install(machine->BootServices(), &handle), EFI_SUCCESS);
    }
    host::DriverImageOptions image;
    image.package_list = reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(DriverHiiPackageList);
    image.sections = {host::FvSection{EFI_SECTION_FREEFORM_SUBTYPE_GUID, setupdata::BuildSetupDataSectionData(Board())}};
    ASSERT_EQ(machine->StartDriver(SetupDriverEntry, image), EFI_SUCCESS);
  }
  void TearDown() override {
    FreeBootOptionLists();
    drives.clear();
  }

  host::VariableStore &Store() { return machine->runtime()->Variables(); }
  void Put(const std::u16string &name, const Bytes &data, const EFI_GUID &guid = EFI_GLOBAL_VARIABLE, UINT32 attributes = 7) {
    Store().SetRaw(name.c_str(), guid, attributes, data);
  }
  void PutBoot(uint16_t number, uint32_t attributes, std::u16string_view description, const host::DevicePath &path, const Bytes &optional = {}) {
    Put(OptionName(u"Boot", number), LoadOption(attributes, description, path, optional));
  }
  // Removes every Boot####, Driver####, BootOrder and DriverOrder variable.
  void ClearOptions() {
    std::vector<host::Variable> all = Store().All();
    for (const host::Variable &v : all)
      if (v.name.rfind(u"Boot", 0) == 0 || v.name.rfind(u"Driver", 0) == 0) Store().RemoveRaw(v.name, v.guid);
  }
  const host::Variable *Find(const std::u16string &name, const EFI_GUID &guid = EFI_GLOBAL_VARIABLE) {
    return Store().Find(name.c_str(), guid);
  }
  Bytes Value(const std::u16string &name, const EFI_GUID &guid = EFI_GLOBAL_VARIABLE) {
    const host::Variable *v = Find(name, guid);
    return v == nullptr ? Bytes{} : v->data;
  }
  std::vector<uint16_t> BootNumbers() {
    std::vector<uint16_t> out;
    for (UINTN i = 0; i < BootOptionCount; ++i) out.push_back(BootOptionList[i].OptionNumber);
    return out;
  }
  host::Drive &AddDrive(host::DriveOptions options) {
    drives.push_back(std::make_unique<host::Drive>(machine->platform(), std::move(options)));
    return *drives.back();
  }
  std::filesystem::path Folder(const std::string &name) {
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                ("bootopts_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
  }

  host::UnicodeCollation collation;
  std::unique_ptr<host::Machine> machine;
  std::vector<std::unique_ptr<host::Drive>> drives;
};

}  // namespace bootopts_test
