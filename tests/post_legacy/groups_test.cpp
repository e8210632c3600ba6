// BBS tables and LegacyDevOrder contents to device groups and names, the
// walks over corrupt LegacyDevOrder and DisabledDevs contents, and the BBS
// priorities of a legacy boot.
#include "legacy_fixture.h"

#include "post/boot/boot_menu.h"
#include "post/boot/order_controls.h"
#include "uefi/protocols/legacy_bios.h"

namespace legacy_test {
namespace {

// A board with a floppy, two SATA hard disks (the second disabled and listed
// in DisabledDevs), a USB stick and a network device; Boot0005 is UEFI.
class BoardGroups : public LegacyTest {
 protected:
  void SetUp() override {
    LegacyTest::SetUp();
    sata = Controller(AtapiPath(1, 0));
    second = Controller(AtapiPath(0, 0));
    std::vector<host::BbsEntrySpec> table(5);
    table[0] = {.device_type = BBS_TYPE_FLOPPY, .description = "Floppy Drive A:"};
    table[1] = {.device_type = BBS_TYPE_HARDDRIVE, .controller = sata};
    table[2] = {.device_type = BBS_TYPE_USB, .description = "USB Stick 8GB"};
    table[3] = {.device_type = BBS_TYPE_EMBEDDED_NETWORK, .description = "Network Boot Agent"};
    table[4] = {.device_type = BBS_TYPE_HARDDRIVE, .controller = second};
    bios->SetBbsTable(table);
    // IDE channel 0: its master (BBS index 1) reports SATA in word 76.
    HDD_INFO channel{};
    host::SetIdentifyModel(channel, 0, "SATA DISK", 0x0006);
    host::SetIdentifyModel(channel, 1, "", 0xFFFF);
    bios->SetHddInfo({channel});
    PutBbs(1, BBS_TYPE_FLOPPY, u"Floppy group");
    PutBbs(2, BBS_TYPE_HARDDRIVE, u"Hard disk group");
    PutBbs(3, BBS_TYPE_USB, u"USB group");
    PutBbs(4, BBS_TYPE_EMBEDDED_NETWORK, u"Network group");
    PutBoot(5, LOAD_OPTION_ACTIVE, u"UEFI OS", testcommon::VendorPath(5));
    PutOrder({5, 1, 2, 3, 4});
    // Stored in another order than BootOrder's, with disabled slots.
    PutLegacyOrder(Concat({Group(BBS_TYPE_EMBEDDED_NETWORK, {0xFF03}), Group(BBS_TYPE_HARDDRIVE, {0xFF04, 1}),
                           Group(BBS_TYPE_FLOPPY, {0}), Group(BBS_TYPE_USB, {2})}));
    Put(u"DisabledDevs", Bytes(paths[1].bytes()), DISABLED_DEVS_VARIABLE_GUID, 3);
  }
  EFI_HANDLE sata = nullptr, second = nullptr;
};

TEST_F(BoardGroups, GroupsFollowBootOrderWithTheirDevicesAndNames) {
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  // LegacyDevOrder in BootOrder's order of the BBS options; the network
  // device is enabled again, the listed disk stays disabled and moves last.
  EXPECT_EQ(LegacyOrder(), Concat({Group(BBS_TYPE_FLOPPY, {0}), Group(BBS_TYPE_HARDDRIVE, {1, 0xFF04}), Group(BBS_TYPE_USB, {2}),
                                   Group(BBS_TYPE_EMBEDDED_NETWORK, {3})}));
  EXPECT_EQ(Value(u"BootOrder"), U16s({5, 1, 2, 3, 4}));
  EXPECT_EQ(Value(u"LegacyDev", testcommon::kLegacyDevOrderGuid), U16s({4}));
  EXPECT_EQ(Value(u"LegacyGroup", testcommon::kLegacyDevOrderGuid), U16s({0}));

  EXPECT_EQ(DeviceNames(1), std::vector<std::u16string>{u"Floppy Drive A:"});
  // No description: the messaging node (SATA from the IDENTIFY data) and the
  // type; the second disk's channel has no HDD_INFO record of its own.
  EXPECT_EQ(DeviceNames(2), (std::vector<std::u16string>{u"SATA 2 HDD", u"Primary Master HDD"}));
  EXPECT_EQ(DeviceIndices(2), (std::vector<uint16_t>{1, 4}));
  EXPECT_EQ(DeviceNames(3), std::vector<std::u16string>{u"USB Stick 8GB"});
  EXPECT_EQ(DeviceNames(4), std::vector<std::u16string>{u"Network Boot Agent"});
  EXPECT_EQ(FindBootOption(4)->LegacyGroupOffset, 8 + 10 + 8);

  // One boot menu item per group member and per UEFI option.
  EXPECT_EQ(CountBootMenuItems(), 6);
  EXPECT_EQ(Text(GetBootOptionName(FindBootOption(2))), u"SATA 2 HDD");
}

TEST_F(BoardGroups, AGroupWhoseFirstSlotIsDisabledIsNamedSo) {
  // The disk group with both devices listed in DisabledDevs.
  Bytes both = paths[1].bytes();
  both.insert(both.end(), paths[0].bytes().begin(), paths[0].bytes().end());
  Put(u"DisabledDevs", both, DISABLED_DEVS_VARIABLE_GUID, 3);
  PutLegacyOrder(Group(BBS_TYPE_HARDDRIVE, {0xFF01, 0xFF04}));
  PutOrder({2});
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(LegacyOrder(), Group(BBS_TYPE_HARDDRIVE, {0xFF01, 0xFF04}));
  EXPECT_EQ(Text(GetLegacyGroupName(FindBootOption(2))), u"Disabled in BBS Order");
  EXPECT_TRUE(IsLegacyMemberExcluded(FindBootOption(2), 0, 0, 0));
  // A BBS option without a stored group is dropped from BootOrder.
  EXPECT_EQ(Value(u"BootOrder"), U16s({2, 5}));
}

// The edge case of a disabled first slot: enabled again unless DisabledDevs
// lists the device, else moved behind the enabled ones.
TEST_F(LegacyTest, ADisabledSlotIsEnabledAgainOrMovedLast) {
  EFI_HANDLE devices[4] = {Controller(AtapiPath(0, 0)), Controller(AtapiPath(0, 1)), Controller(AtapiPath(1, 1)), nullptr};
  devices[3] = Controller(AtapiPath(1, 0));
  std::vector<host::BbsEntrySpec> table(4);
  for (int i = 0; i < 4; ++i) table[i] = {.device_type = BBS_TYPE_HARDDRIVE, .description = "Disk " + std::to_string(i), .controller = devices[i]};
  bios->SetBbsTable(table);
  PutBbs(1, BBS_TYPE_HARDDRIVE, u"Disks");
  for (bool listed : {false, true}) {
    SCOPED_TRACE(listed);
    PutOrder({1});
    PutLegacyOrder(Group(BBS_TYPE_HARDDRIVE, {0xFF03, 1, 2}));
    if (listed)
      Put(u"DisabledDevs", paths[3].bytes(), DISABLED_DEVS_VARIABLE_GUID, 3);
    else
      Store().RemoveRaw(u"DisabledDevs", DISABLED_DEVS_VARIABLE_GUID);
    ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
    EXPECT_EQ(LegacyOrder(), listed ? Group(BBS_TYPE_HARDDRIVE, {1, 2, 0xFF03}) : Group(BBS_TYPE_HARDDRIVE, {3, 1, 2}));
    EXPECT_EQ(DeviceIndices(1), listed ? (std::vector<uint16_t>{1, 2, 3}) : (std::vector<uint16_t>{3, 1, 2}));
  }
}

// Every group walk stops at the last whole group: a corrupt stored order
// builds no group and writes nothing.
TEST_F(LegacyTest, ACorruptLegacyDevOrderBuildsNothingAndWritesNothing) {
  EFI_HANDLE disk = Controller(AtapiPath(0, 0));
  bios->SetBbsTable({{.device_type = BBS_TYPE_HARDDRIVE, .description = "Disk", .controller = disk},
                     {.device_type = BBS_TYPE_FLOPPY, .description = "Floppy"}});
  PutBbs(1, BBS_TYPE_FLOPPY, u"Floppy");
  PutBbs(2, BBS_TYPE_HARDDRIVE, u"Disk");
  auto header = [](uint32_t type, uint16_t length) {
    Bytes g = {uint8_t(type), 0, 0, 0, uint8_t(length), uint8_t(length >> 8)};
    return g;
  };
  struct Case {
    const char *name;
    Bytes order;
    UINT16 corruptAt;
  } cases[] = {
      {"odd length", Concat({Group(BBS_TYPE_FLOPPY, {1}), header(BBS_TYPE_HARDDRIVE, 5), {0, 0, 0}}), 8},
      {"longer than the bytes left", Concat({Group(BBS_TYPE_FLOPPY, {1}), header(BBS_TYPE_HARDDRIVE, 8), {0, 0}}), 8},
      {"length below 2", Concat({header(BBS_TYPE_HARDDRIVE, 0), Group(BBS_TYPE_FLOPPY, {1})}), 0},
      {"huge count", Concat({header(BBS_TYPE_HARDDRIVE, 0xFFFE), {0, 0, 1, 0}}), 0},
      {"a cut header", Concat({Group(BBS_TYPE_FLOPPY, {1}), {2, 0, 0}}), 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PutOrder({2, 1});
    PutLegacyOrder(c.order);
    EXPECT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
    EXPECT_EQ(LegacyOrder(), c.order);
    EXPECT_EQ(Value(u"BootOrder"), U16s({2, 1}));
    EXPECT_EQ(FindBootOption(1)->LegacyDeviceCount, 0);
    EXPECT_EQ(FindBootOption(2)->LegacyDeviceCount, 0);
    EXPECT_EQ(Value(u"LegacyDev", testcommon::kLegacyDevOrderGuid), U16s({0}));
    // Names and exclusion read the same bytes: "not found" answers.
    FindBootOption(2)->LegacyGroupOffset = c.corruptAt;
    EXPECT_EQ(GetLegacyGroupName(FindBootOption(2)), nullptr);
    EXPECT_TRUE(IsLegacyMemberExcluded(FindBootOption(2), 0, 0, 0));
    // The priorities stop at the corrupt group: nothing is numbered.
    EXPECT_EQ(ApplyBbsPriorities(1), EFI_SUCCESS);
    EXPECT_EQ(bios->Priorities(), (std::vector<uint16_t>{BBS_UNPRIORITIZED_ENTRY, BBS_UNPRIORITIZED_ENTRY}));
  }
}

// DisabledDevs' paths are walked with their lengths bounded by the variable.
TEST_F(LegacyTest, CorruptDisabledDevsPathsEndTheListWithoutAMatch) {
  EFI_HANDLE disk = Controller(AtapiPath(0, 0));
  bios->SetBbsTable({{.device_type = BBS_TYPE_HARDDRIVE, .description = "Disk", .controller = disk}});
  const Bytes own = paths[0].bytes();
  auto withTail = [&](Bytes head) {
    head.insert(head.end(), own.begin(), own.end());
    return head;
  };
  struct Case {
    const char *name;
    Bytes devs;
    bool listed;
  } cases[] = {
      {"the device's own path", own, true},
      {"a node running past the end", {2, 1, 0xF0, 0, 0, 0}, false},
      {"a node of length 0 before the path", withTail({2, 1, 0, 0}), false},
      {"a path without its end node", Bytes(own.begin(), own.end() - 4), false},
      {"a valid path, then the device", withTail(testcommon::VendorPath(9).bytes()), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Put(u"DisabledDevs", c.devs, DISABLED_DEVS_VARIABLE_GUID, 3);
    EXPECT_EQ(IsInDisabledDevs(&bios->Table()[0]), c.listed ? TRUE : FALSE);
  }
  // No handle, or a handle without a path, counts as listed.
  BBS_TABLE none{};
  EXPECT_TRUE(IsInDisabledDevs(&none));
}

TEST_F(BoardGroups, TheChosenDeviceBootsFirstAndTheOthersFollowInBootOrder) {
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  // The USB stick (menu item 4: floppy, two disks, then USB).
  BOOT_OPTION *usb = FindBootOption(3);
  ASSERT_EQ(BootLegacyDeviceFirst(usb, 0, 0), EFI_SUCCESS);
  // Floppy 1, SATA disk 2, the disabled disk may not boot, USB 0, network 3.
  EXPECT_EQ(bios->Priorities(), (std::vector<uint16_t>{1, 2, 0, 3, BBS_DO_NOT_BOOT_FROM}));
  EXPECT_EQ(BootLegacyDeviceFirst(usb, 1, 0), EFI_NOT_FOUND);

  // From a BootOrder entry: the BBS options from that entry to the end.
  UINT16 entry = 2;
  ASSERT_EQ(SetBootBbsPriorities(FindBootOption(2), &entry), EFI_SUCCESS);
  EXPECT_EQ(bios->Priorities(), (std::vector<uint16_t>{BBS_UNPRIORITIZED_ENTRY, 0, 1, 2, BBS_DO_NOT_BOOT_FROM}));
  // BootNext: the option alone.
  ASSERT_EQ(SetBootBbsPriorities(FindBootOption(4), nullptr), EFI_SUCCESS);
  EXPECT_EQ(bios->Priorities(), (std::vector<uint16_t>{BBS_UNPRIORITIZED_ENTRY, BBS_UNPRIORITIZED_ENTRY, BBS_UNPRIORITIZED_ENTRY, 0,
                                                       BBS_DO_NOT_BOOT_FROM}));
}

TEST_F(BoardGroups, AReturnedLegacyBootTriesTheOtherDevicesOfTheGroup) {
  // Three disks in the group.
  std::vector<host::BbsEntrySpec> table(3, {.device_type = BBS_TYPE_HARDDRIVE, .description = "Disk"});
  bios->SetBbsTable(table);
  PutLegacyOrder(Group(BBS_TYPE_HARDDRIVE, {0, 1, 2}));
  PutOrder({2});
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  ASSERT_EQ(FindBootOption(2)->LegacyDeviceCount, 3);
  Put(u"BootCurrent", U16s({2}), EFI_GLOBAL_VARIABLE, 6);
  RetryLegacyBootGroup();
  ASSERT_EQ(bios->boots.size(), 2u);
  EXPECT_EQ(bios->boots[0].device_path, BbsPath(BBS_TYPE_HARDDRIVE).bytes());
  // A UEFI BootCurrent tries nothing.
  Put(u"BootCurrent", U16s({5}), EFI_GLOBAL_VARIABLE, 6);
  RetryLegacyBootGroup();
  EXPECT_EQ(bios->boots.size(), 2u);
}

// Without the Legacy BIOS a BBS option has no devices and UEFI options boot as before.
using NoLegacyBios = bootopts_test::BootOptionsTest;
TEST_F(NoLegacyBios, NoGroupIsBuilt) {
  Start();
  ClearOptions();
  PutBoot(1, LOAD_OPTION_ACTIVE, u"Disks", BbsPath(BBS_TYPE_HARDDRIVE));
  Put(u"BootOrder", U16s({1}));
  Put(u"LegacyDevOrder", Group(BBS_TYPE_HARDDRIVE, {0}), testcommon::kLegacyDevOrderGuid);
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(FindBootOption(1)->LegacyDeviceCount, 0);
  EXPECT_EQ(CountBootMenuItems(), 0);
  EXPECT_EQ(Value(u"LegacyDevOrder", testcommon::kLegacyDevOrderGuid), Group(BBS_TYPE_HARDDRIVE, {0}));
}

}  // namespace
}  // namespace legacy_test
