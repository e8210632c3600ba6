// The driver started on the host machine with Unicode Collation, a board
// whose engine variables 7, 8 and 23 are BootOrder, LegacyDevOrder and
// DriverOrder, load options written into the variable store, and drives of
// the host storage. Drives are destroyed before the machine.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/driver_entry.h"
#include "engine/session/entry.h"
#include "engine/hii_strings.h"
#include "engine/store/setup_data.h"
#include "platform/machine.h"
#include "platform/storage/drive.h"
#include "post/boot/boot_options.h"
#include "tests/common/board_fixture.h"
#include "tests/common/driver_image.h"

namespace bootopts_test {

using Bytes = testcommon::Bytes;
using testcommon::kLegacyDevOrderGuid;
using testcommon::LoadOption;
using testcommon::OptionName;
using testcommon::U16s;
using testcommon::VendorPath;

constexpr EFI_GUID kVendor = {0x7d31c0e4, 0x2f3a, 0x4d7e, {0x8a, 0x55, 0x90, 0x1c, 0x2e, 0x6f, 0x7b, 0x24}};
constexpr EFI_GUID kFormSet = {0x7d31c0e5, 0x2f3a, 0x4d7e, {0x8a, 0x55, 0x90, 0x1c, 0x2e, 0x6f, 0x7b, 0x25}};

inline setupdata::SetupDataDesc Board() { return testcommon::BoardWithOnePage(kVendor, kFormSet); }

class BootOptionsTest : public ::testing::Test {
 protected:
  // Builds the machine (with Unicode Collation unless told otherwise) and
  // starts the driver.
  void Start(bool collation = true) {
    host::MachineOptions options;
    options.unicode_collation = collation;
    machine = std::make_unique<host::Machine>(options);
    // A failed ASSERT leaves Start only, not the test that called it, so the steps below are
    // skipped while the test body goes on.
    ASSERT_EQ(machine->StartDriver(SetupDriverEntry, testcommon::DriverImageWith(Board())), EFI_SUCCESS);
    Put(u"PlatformLang", {'e', 'n', '-', 'U', 'S'});
    ASSERT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
  }
  void TearDown() override {
    // The option lists are globals that outlive the fixture, so they are freed here and the next
    // test starts with none.
    FreeBootOptionLists();
    drives.clear();
  }

  host::VariableStore &Store() { return machine->runtime()->Variables(); }
  // The default attributes 7 are non-volatile, boot service and runtime access together, as the
  // global boot variables have them.
  void Put(const std::u16string &name, const Bytes &data, const EFI_GUID &guid = EFI_GLOBAL_VARIABLE, UINT32 attributes = 7) {
    Store().SetRaw(name.c_str(), guid, attributes, data);
  }
  void PutBoot(uint16_t number, uint32_t attributes, std::u16string_view description, const host::DevicePath &path, const Bytes &optional = {}) {
    Put(OptionName(u"Boot", number), LoadOption(attributes, description, path, optional));
  }
  // Removes every Boot####, Driver####, BootOrder and DriverOrder variable.
  void ClearOptions() {
    // Works on a copy, because RemoveRaw changes the store during the loop. The prefix match is
    // case-sensitive and looks at no GUID: BootManager and BootCurrent go too, while a name such
    // as BOOT000A stays.
    std::vector<host::Variable> all = Store().All();
    for (const host::Variable &v : all)
      if (v.name.rfind(u"Boot", 0) == 0 || v.name.rfind(u"Driver", 0) == 0) Store().RemoveRaw(v.name, v.guid);
  }
  const host::Variable *Find(const std::u16string &name, const EFI_GUID &guid = EFI_GLOBAL_VARIABLE) {
    return Store().Find(name.c_str(), guid);
  }
  Bytes Value(const std::u16string &name, const EFI_GUID &guid = EFI_GLOBAL_VARIABLE) {
    const host::Variable *v = Find(name, guid);
    // A missing variable and an empty one both read as empty bytes. A test that must tell them
    // apart asks Find for null.
    return v == nullptr ? Bytes{} : v->data;
  }
  std::vector<uint16_t> BootNumbers() {
    std::vector<uint16_t> out;
    // The numbers come in the order of BootOptionList, which need not be that of the BootOrder
    // variable.
    for (UINTN i = 0; i < BootOptionCount; ++i) out.push_back(BootOptionList[i].OptionNumber);
    return out;
  }
  host::Drive &AddDrive(host::DriveOptions options) {
    // Each drive has its own allocation, so the returned reference stays valid when the vector
    // grows, until TearDown clears it.
    drives.push_back(std::make_unique<host::Drive>(machine->platform(), std::move(options)));
    return *drives.back();
  }
  std::filesystem::path Folder(const std::string &name) {
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                ("bootopts_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + name);
    // Emptied first, so files of an earlier run cannot turn up on the drive. Two drives of one
    // test therefore need different names, or the second call deletes the folder of the first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
  }

  // Declared before the drives, since members are destroyed in reverse order and each drive is
  // built on the platform of this machine.
  std::unique_ptr<host::Machine> machine;
  std::vector<std::unique_ptr<host::Drive>> drives;
};

}  // namespace bootopts_test
