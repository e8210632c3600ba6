// Drives to names, the boot menu list with its text menu and the boot of the
// selection, the order edits of the order controls and their option lists,
// and the saved orders read back from NVRAM.
#include "legacy_fixture.h"

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/forms/save_changes.h"
#include "engine/screen.h"
#include "post/boot/boot_menu.h"
#include "platform/devices/register_map.h"
#include "platform/devices/storage_controller/storage_controller.h"
#include "post/boot/drive_names.h"
#include "post/services/post_manager.h"
#include "post/boot/order_controls.h"
#include "post/services/post_keys.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/page_tables.h"
#include "engine/store/setup_data.h"
#include "uefi/ifr.h"
#include "uefi/protocols/legacy_bios.h"
#include "uefi/protocols/simple_text_in.h"

namespace legacy_test {
namespace {

std::u16string Owned(CHAR16 *s) {
  std::u16string out = s == nullptr ? u"(null)" : std::u16string(reinterpret_cast<const char16_t *>(s));
  FreeAndClear(&s);
  return out;
}

TEST_F(LegacyTest, DevicePathsBecomeShortTexts) {
  host::DevicePath path;
  path.Acpi(EFI_PNP_ID(0x0A03), 0).Pci(1, 2);
  uint16_t sata[3] = {2, 0xFFFF, 0};
  path.Node(MESSAGING_DEVICE_PATH, MSG_SATA_DP, sata, sizeof(sata));
  HARDDRIVE_DEVICE_PATH hd{};
  hd.PartitionNumber = 1;
  EFI_GUID g = {0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}};
  std::memcpy(hd.Signature, &g, 16);
  hd.MBRType = MBR_TYPE_EFI_PARTITION_TABLE_HEADER;
  hd.SignatureType = SIGNATURE_TYPE_GUID;
  path.Node(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, reinterpret_cast<uint8_t *>(&hd) + 4, sizeof(hd) - 4);
  EXPECT_EQ(Owned(DevicePathToStr(path.get())),
            u"PCI(1|2)\\DevicePath(Type 3, SubType 12)HD(Part1,Sig11223344-5566-7788-99aa-bbccddeeff00)");

  // A text longer than the buffer is cut inside it.
  host::DevicePath longPath;
  for (int i = 0; i < 60; ++i) longPath.Vendor(g);
  std::u16string text = Owned(DevicePathToStr(longPath.get()));
  EXPECT_EQ(text.size(), 511u);
  EXPECT_EQ(text.rfind(u"VenHw(", 0), 0u);
  EXPECT_EQ(DevicePathToStr(nullptr), nullptr);
}

// Messaging nodes name legacy devices; the MAC address is hexadecimal and the
// HDD_INFO record of a BBS index exists or is not read.
TEST_F(LegacyTest, MessagingNodesNameLegacyDevices) {
  auto node = [](uint8_t subtype, Bytes body) {
    host::DevicePath p;
    p.Pci(0x1F, 0);
    p.Node(MESSAGING_DEVICE_PATH, subtype, body.data(), body.size());
    return p;
  };
  Bytes mac(33, 0);
  const uint8_t address[6] = {0x00, 0x1B, 0x21, 0xAB, 0xCD, 0xEF};
  std::copy(address, address + 6, mac.begin());
  mac[32] = 1;
  HDD_INFO hdd[1] = {};
  host::SetIdentifyModel(hdd[0], 0, "A", 0x0002);
  host::SetIdentifyModel(hdd[0], 1, "B", 0x0000);
  struct Case {
    const char *name;
    host::DevicePath path;
    UINT16 index;
    std::u16string text;
  } cases[] = {
      {"USB port", node(MSG_USB_DP, {3, 0}), 0, u"USB 3"},
      {"MAC address", node(MSG_MAC_ADDR_DP, mac), 0, u"Mac: 001B21ABCDEF"},
      {"SATA master by IDENTIFY", AtapiPath(0, 1), 1, u"SATA 1"},
      {"IDE slave", AtapiPath(0, 1), 2, u"Primary Slave"},
      {"an index past the HDD records", AtapiPath(1, 1), 7, u"Secondary Slave"},
      {"index 0", AtapiPath(1, 0), 0, u"Secondary Master"},
      {"SCSI", node(MSG_SCSI_DP, {4, 0, 2, 0}), 0, u"SCSI 4 LUN 2"},
      {"USB class 8", node(MSG_USB_CLASS_DP, {0, 0, 0, 0, 8, 6, 0x50}), 0, u"USB 8h - Mass Storage Device"},
      // Nodes too short for their fields name nothing.
      {"a USB node without its port", node(MSG_USB_DP, {}), 0, u"(null)"},
      {"a short MAC node", node(MSG_MAC_ADDR_DP, {1, 2, 3}), 0, u"(null)"},
      {"a short SCSI node", node(MSG_SCSI_DP, {4}), 0, u"(null)"},
      {"a short ATAPI node", node(MSG_ATAPI_DP, {1}), 1, u"(null)"},
      {"a short USB class node", node(MSG_USB_CLASS_DP, {0, 0}), 0, u"(null)"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    EFI_HANDLE h = Controller(c.path);
    EXPECT_EQ(Owned(GetMessagingNodeName(h, c.index, hdd, 1)), c.text);
  }
  // A path without a messaging node has no name.
  host::DevicePath plain;
  plain.Pci(1, 0);
  EXPECT_EQ(GetMessagingNodeName(Controller(plain), 0, nullptr, 0), nullptr);
}

// Drives to boot option names: the disk size, "(Drive not present)" for a
// partition without a file system, and no change for a whole-disk file system.
TEST_F(LegacyTest, HardDriveOptionsGetTheirDriveLabels) {
  host::DriveOptions nvme;
  nvme.kind = host::DriveKind::Nvme;
  nvme.port = 1;
  nvme.partitions = {{.blocks = 2048, .folder = Folder("esp")}, {.blocks = 2048}};
  host::Drive &drive = AddDrive(nvme);
  PutBoot(1, LOAD_OPTION_ACTIVE, u"UEFI OS", drive.ShortFormPath(0, u"\\EFI\\BOOT\\BOOTX64.EFI"));
  PutBoot(2, LOAD_OPTION_ACTIVE, u"Data", drive.ShortFormPath(1));
  PutOrder({1, 2});
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  DecorateBootOptionNames();
  EXPECT_EQ(Text(FindBootOption(1)->Description), u"UEFI OS");
  EXPECT_EQ(Text(FindBootOption(2)->Description), u"Data (Drive not present)");
}

// Drives whose controllers name them: the model from the controller driver's
// Component Name 2 (asked as the parent of the disk), the connector from Disk
// Info's port and the controller's PCI location and id; a drive on a
// controller the board does not label keeps the model alone.
TEST_F(LegacyTest, ControllerDriversNameTheirDrives) {
  struct Case {
    const char *name;
    host::DriveKind kind;
    uint16_t port;
    uint32_t pci_id;
    uint8_t shared;  // the platform register of the M.2 connector
    const char16_t *label;
  } cases[] = {
      // SATA sits at device 0x11 function 0: port 0 is connector 5, port 1 the M.2 one.
      {"SATA port 0", host::DriveKind::Sata, 0, 0x79011022, 0, u"UEFI OS (SATA6G_5: Disk Model 7)"},
      {"SATA M.2 port", host::DriveKind::Sata, 1, 0x79011022, 0, u"UEFI OS (M.2: Disk Model 7)"},
      {"SATA M.2 port as SATA", host::DriveKind::Sata, 1, 0x79011022, 0x80, u"UEFI OS (SATA6G_6: Disk Model 7)"},
      {"NVMe", host::DriveKind::Nvme, 1, 0x00101022, 0, u"UEFI OS (Disk Model 7)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    machine->hardware()->SetMmio(0xFED816D2, c.shared, 1);
    host::DriveOptions o;
    o.kind = c.kind;
    o.port = c.port;
    o.partitions = {{.blocks = 2048, .folder = Folder(std::string("esp") + c.name)}};
    auto drive = std::make_unique<host::Drive>(machine->platform(), o);
    host::DriveIdentity identity;
    identity.model = "Disk Model 7";
    identity.serial = "S1";
    identity.pci_id = c.pci_id;
    identity.channel = c.port;
    {
      host::StorageController controller(machine->platform(), *drive, c.kind, identity);
      CHAR16 model[100];
      EXPECT_EQ(GetDiskModelName(drive->PartitionHandle(0), model), 12u);
      EXPECT_EQ(Text(model), u"Disk Model 7");
      host::DevicePath path = drive->ShortFormPath(0, u"\\EFI\\BOOT\\BOOTX64.EFI");
      EXPECT_EQ(Owned(DecorateDriveName(path.get(), u"UEFI OS")), c.label);
      // The identify data carry the model as an ATA string (words 27-46) or
      // in the NVMe record's model field (bytes 24-63).
      EFI_DISK_INFO_PROTOCOL *info = nullptr;
      ASSERT_EQ(machine->BootServices()->HandleProtocol(drive->DiskHandle(), const_cast<EFI_GUID *>(&EFI_DISK_INFO_PROTOCOL_GUID),
                                                        reinterpret_cast<VOID **>(&info)),
                EFI_SUCCESS);
      std::vector<uint8_t> data(4096);
      UINT32 size = 4;
      EXPECT_EQ(info->Identify(info, data.data(), &size), EFI_BUFFER_TOO_SMALL);
      ASSERT_EQ(info->Identify(info, data.data(), &size), EFI_SUCCESS);
      if (c.kind == host::DriveKind::Sata) {
        ASSERT_EQ(size, 512u);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(&data[54]), 4), "iDks");
        EXPECT_NE(data[2 * 76] & 0x6, 0) << "a SATA drive";
      } else {
        ASSERT_EQ(size, 4096u);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(&data[24]), 14), "Disk Model 7  ");
      }
    }
    // The controller is gone with its names: the model goes with it.
    CHAR16 model[100];
    EXPECT_EQ(GetDiskModelName(drive->PartitionHandle(0), model), 0u);
  }
}

// Ten items: eight are shown with the down arrow; Down past the eighth
// scrolls; a 30-character name is cut to 25 and "...".
class TextBootMenu : public LegacyTest {
 protected:
  void SetUp() override {
    LegacyTest::SetUp();
    for (uint16_t n = 1; n <= 10; ++n) {
      std::u16string name = n == 3 ? u"An option name of thirty chars" : u"Option " + std::u16string(1, u'0' + n % 10);
      PutBoot(n, LOAD_OPTION_ACTIVE, name, testcommon::VendorPath(n));
    }
    ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  }
  std::u16string ScreenRow(UINTN row) {
    std::u16string text;
    for (UINTN c = 0; c < SCREEN_MAX_COLUMNS; ++c) text += ActiveScreenBuffer->Characters[row * ScreenColumns + c];
    return text;
  }
  void Keys(std::initializer_list<std::pair<UINT16, CHAR16>> keys) {
    uint64_t at = machine->platform().clock().Now() + 1'000'000;
    for (auto [scan, ch] : keys) machine->text_input()->PushKey(scan, ch, at += 1'000'000);
  }
};

TEST_F(TextBootMenu, EightOfTenItemsScrollAndTheChoiceIsKept) {
  ASSERT_EQ(BuildBootMenuList(), EFI_SUCCESS);
  ASSERT_EQ(BootMenuItemCount, 10u);
  std::vector<std::pair<UINT16, CHAR16>> keys(8, {SCAN_DOWN, 0});
  keys.push_back({0, CHAR_CARRIAGE_RETURN});
  uint64_t at = machine->platform().clock().Now() + 1'000'000;
  for (auto [scan, ch] : keys) machine->text_input()->PushKey(scan, ch, at += 1'000'000);
  ShowTextBootMenu();
  EXPECT_EQ(BootMenuSelection, 8u);
  EXPECT_EQ(Text(BootMenuItems[2].Name), u"An option name of thirty ...");
  EXPECT_NE(ScreenRow(8).find(u"BBS MENU"), std::u16string::npos);
  // The window moved down by one: item 1 at the top, item 8 at the bottom,
  // both arrows while items are hidden on either side.
  EXPECT_EQ(ScreenRow(10).substr(20, 8), u"Option 2");
  EXPECT_EQ(ScreenRow(17).substr(20, 8), u"Option 9");
  EXPECT_EQ(ScreenRow(10)[50], u'\x25B2');
  EXPECT_EQ(ScreenRow(17)[50], u'\x25BC');
  EXPECT_EQ(ScreenRow(9)[17], u'\x251C');
}

TEST_F(TextBootMenu, EscapeChoosesTheFirstItem) {
  ASSERT_EQ(BuildBootMenuList(), EFI_SUCCESS);
  BootMenuSelection = 5;
  Keys({{SCAN_DOWN, 0}, {SCAN_ESC, 0}});
  ShowTextBootMenu();
  EXPECT_EQ(BootMenuSelection, 0u);
}

// The HOOK_BOOT_MENU pop-up: one item per boot menu item and "Enter Setup"
// last, shown with the post manager's pop-up menu; its answer decides.
struct PopupCall {
  std::vector<POST_MENU_ITEM> items;
  UINT16 answer = 0;
  EFI_STATUS status = EFI_SUCCESS;
} gPopup;
EFI_STATUS EFIAPI RecordPopup(EFI_HII_HANDLE, UINT16 Title, UINT16 Help, POST_MENU_ITEM *Items, UINT16 Count, UINT16 *Selection) {
  gPopup.items.assign(Items, Items + Count);
  *Selection = gPopup.answer;
  return gPopup.status;
}

TEST_F(TextBootMenu, ThePopupMenuChoosesAnItemOrSetup) {
  PutBoot(11, 0, u"Inactive", testcommon::VendorPath(11));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  ASSERT_EQ(BuildBootMenuList(), EFI_SUCCESS);
  ASSERT_EQ(BootMenuItemCount, 11u);
  auto saved = PostManagerProtocol.ShowPostPopupMenu;
  PostManagerProtocol.ShowPostPopupMenu = RecordPopup;
  gPopup = {};
  gPopup.answer = 4;
  ShowBootMenuPopup();
  ASSERT_EQ(gPopup.items.size(), 12u);
  EXPECT_EQ(BootMenuSelection, 4u);
  EXPECT_EQ(gPopup.items[11].Token, 83);
  UINTN grey = 0;
  for (UINT32 i = 0; i < 11; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Owned(GetHiiString(EngineHiiHandle, gPopup.items[i].Token, nullptr)), Text(BootMenuItems[i].Name));
    grey += gPopup.items[i].Type == 1;
  }
  EXPECT_EQ(grey, 1u);  // the inactive option
  EXPECT_EQ(Value(u"BootFlow", BOOT_FLOW_VARIABLE_GUID), U16s({0, 0}));
  // The last item asks for setup.
  gPopup.answer = 11;
  ShowBootMenuPopup();
  EXPECT_EQ(EnterSetupRequest, 1);
  EnterSetupRequest = 0;
  PostManagerProtocol.ShowPostPopupMenu = saved;
}

TEST_F(LegacyTest, AMissingBootNowCountNeverNamesMoreItemsThanTheList) {
  PutBoot(1, LOAD_OPTION_ACTIVE, u"Only", testcommon::VendorPath(1));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  // BootNowCount cannot be written, so it cannot be read back either.
  Store().RemoveRaw(u"BootNowCount", BOOT_NOW_COUNT_VARIABLE_GUID);
  Store().FailSetVariable(u"BootNowCount", EFI_DEVICE_ERROR);
  ASSERT_EQ(BuildBootMenuList(), EFI_SUCCESS);
  ASSERT_EQ(BootMenuItemCount, 1u);
  EXPECT_EQ(Text(BootMenuItems[0].Name), u"Only");
}

// Boot loaders that record which option (BootCurrent) started them and return.
std::vector<uint16_t> gStarted;
EFI_STATUS EFIAPI RecordingLoader(EFI_HANDLE, EFI_SYSTEM_TABLE *st) {
  UINT16 current = 0;
  UINTN size = sizeof(current);
  EFI_GUID global = EFI_GLOBAL_VARIABLE;
  st->RuntimeServices->GetVariable(const_cast<CHAR16 *>(u"BootCurrent"), &global, nullptr, &size, &current);
  gStarted.push_back(current);
  return EFI_NOT_FOUND;
}

class MenuBoot : public LegacyTest {
 protected:
  void SetUp() override {
    LegacyTest::SetUp();
    gStarted.clear();
    host::DriveOptions sata;
    sata.partitions = {{.blocks = 2048, .folder = Folder("esp")}};
    host::Drive &disk = AddDrive(sata);
    // Items: 1, the two disks of group 4, 2 (inactive), 3.
    for (uint16_t n : {1, 2, 3}) {
      host::HostImage image{.name = "loader", .entry = RecordingLoader};
      host::DevicePath path = disk.PutImage(0, u"\\EFI\\l" + std::u16string(1, u'0' + n) + u".efi", image);
      PutBoot(n, n == 2 ? 0 : LOAD_OPTION_ACTIVE, u"Loader", path);
    }
    bios->SetBbsTable({{.device_type = BBS_TYPE_HARDDRIVE, .description = "Disk A"}, {.device_type = BBS_TYPE_HARDDRIVE, .description = "Disk B"}});
    PutBbs(4, BBS_TYPE_HARDDRIVE, u"Disks");
    PutOrder({1, 4, 2, 3});
    PutLegacyOrder(Group(BBS_TYPE_HARDDRIVE, {0, 1}));
    ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
    ASSERT_EQ(BuildBootMenuList(), EFI_SUCCESS);
  }
  // The boot menu index of the option's first item.
  UINT32 ItemOf(uint16_t number) {
    UINT32 index = 0;
    for (UINTN i = 0; i < BootOptionCount; ++i) {
      if (BootOptionList[i].OptionNumber == number) return index;
      index += IsBbsDevicePath(BootOptionList[i].DevicePath) ? BootOptionList[i].LegacyDeviceCount : 1;
    }
    return ~0u;
  }
};

TEST_F(MenuBoot, TheSelectionBootsFirstThenTheOtherEnabledItemsInListOrder) {
  ASSERT_EQ(BootMenuItemCount, 5u);
  BootMenuSelection = ItemOf(3);
  OpenBootPopup();
  EXPECT_EQ(Value(u"BbsPopupCalled", BBS_POPUP_CALLED_VARIABLE_GUID), Bytes({0xAA, 0x55, 0xAA, 0x55}));
  // Option 3, then the others in list order; the inactive option 2 is
  // skipped, and each legacy disk goes to the Legacy BIOS in its turn.
  std::vector<uint16_t> expected;
  for (UINTN i = 0; i < BootOptionCount; ++i) {
    uint16_t n = BootOptionList[i].OptionNumber;
    if (n != 3 && n != 2 && n != 4) expected.push_back(n);
  }
  expected.insert(expected.begin(), 3);
  EXPECT_EQ(gStarted, expected);
  // Each disk's boot has that disk first; each return lets the Legacy BIOS
  // try the group's other disk once.
  std::vector<std::vector<uint16_t>> priorities;
  for (const host::LegacyBootCall &call : bios->boots) priorities.push_back(call.priorities);
  EXPECT_EQ(priorities, (std::vector<std::vector<uint16_t>>{{0, 1}, {0, 1}, {1, 0}, {1, 0}}));
}

TEST_F(MenuBoot, NothingBootsWhileTheUserAskedForSetup) {
  BootMenuSelection = ItemOf(1);
  EnterSetupRequest = 1;
  BootSelectedMenuItem();
  EXPECT_TRUE(gStarted.empty());
  EXPECT_TRUE(bios->boots.empty());
  EnterSetupRequest = 0;
}

// The order edits: a table of cached orders, the edited entry and value.
class OrderEdits : public LegacyTest {
 protected:
  void SetUp() override {
    LegacyTest::SetUp();
    PutBoot(1, LOAD_OPTION_ACTIVE, u"One", testcommon::VendorPath(1));
    PutBoot(2, LOAD_OPTION_ACTIVE, u"Two", testcommon::VendorPath(2));
    PutBoot(3, LOAD_OPTION_ACTIVE | LOAD_OPTION_HIDDEN, u"Hidden", testcommon::VendorPath(3));
    ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
    ASSERT_EQ(BuildVariableCache(&gVariableCache, nullptr), EFI_SUCCESS);
  }
  void TearDown() override {
    FreeVariableCache();
    LegacyTest::TearDown();
  }
  void SetCached(UINT32 index, const Bytes &data) {
    VARIABLE_CACHE_ENTRY &e = gVariableCache[index];
    FreeAndClear(&e.Buffer);
    e.Buffer = AllocPool(data.size());
    std::memcpy(e.Buffer, data.data(), data.size());
    e.Size = data.size();
  }
  static VOID *Cached(UINT32 index) {
    UINTN size = 0;
    return GetCachedVariable(index, &size);
  }
  static Bytes Take(VOID *buffer, UINTN size) {
    Bytes out(static_cast<uint8_t *>(buffer), static_cast<uint8_t *>(buffer) + size);
    FreeAndClear(&buffer);
    return out;
  }
};

TEST_F(OrderEdits, OneEditedEntryGivesTheNewBootOrder) {
  const UINT16 m = BootDisabledMarker;
  struct Case {
    const char *name;
    std::initializer_list<uint16_t> order;
    UINT32 entry;
    UINT16 value;
    std::initializer_list<uint16_t> result;
  } cases[] = {
      {"disabling entry 0 keeps the hidden option last", {1, 2, 3}, 0, m, {2, m, 3}},
      {"an option chosen for a disabled slot goes before the marker", {1, 2, m}, 2, 1, {2, 1, m}},
      {"an option not in the order replaces the first marker", {2, m, m}, 1, 1, {2, 1, m}},
      {"a plain swap", {1, 2, 3}, 0, 3, {3, 2, 1}},
      {"the same value changes nothing", {1, 2, 3}, 1, 2, {1, 2, 3}},
      {"an entry past the order changes nothing", {1, 2, 3}, 7, 1, {1, 2, 3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetCached(VAR_INDEX_BOOT_ORDER, U16s(c.order));
    UINT32 offset = 2 * c.entry;
    VOID *out = nullptr;
    ASSERT_EQ(EditBootOrder(&c.value, &offset, 6, &out), EFI_SUCCESS);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(Take(out, 6), U16s(c.result));
  }
  // Without a cached order there is no new buffer.
  FreeAndClear(&gVariableCache[VAR_INDEX_BOOT_ORDER].Buffer);
  gVariableCache[VAR_INDEX_BOOT_ORDER].Size = 0;
  UINT32 offset = 0;
  VOID *out = nullptr;
  UINT16 one = 1;
  EXPECT_NE(EditBootOrder(&one, &offset, 6, &out), EFI_SUCCESS);
  EXPECT_EQ(out, nullptr);
}

TEST_F(OrderEdits, ALegacySlotEditStaysInsideTheCurrentGroup) {
  const UINT16 m = BootDisabledMarker;
  bios->SetBbsTable(std::vector<host::BbsEntrySpec>(8, {.device_type = BBS_TYPE_HARDDRIVE, .description = "Disk"}));
  PutBbs(4, BBS_TYPE_FLOPPY, u"Floppies");
  PutBbs(5, BBS_TYPE_HARDDRIVE, u"Disks");
  PutOrder({4, 5});
  PutLegacyOrder(Concat({Group(BBS_TYPE_FLOPPY, {0}), Group(BBS_TYPE_HARDDRIVE, {5, 7, 6})}));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  SelectLegacyGroup(1);
  ASSERT_NE(CurrentLegacyGroup, nullptr);
  ASSERT_EQ(CurrentLegacyGroup->OptionNumber, 5);
  const Bytes floppy = Group(BBS_TYPE_FLOPPY, {0});
  struct Case {
    const char *name;
    std::initializer_list<uint16_t> group;
    UINT32 slot;
    UINT16 value;
    std::initializer_list<uint16_t> result;
  } cases[] = {
      {"disabling slot 0", {5, 7, m}, 0, m, {7, m, m}},
      {"a device for a disabled slot", {5, m, m}, 2, 7, {5, 7, m}},
      {"a swap", {5, 7, 6}, 2, 5, {6, 7, 5}},
      {"a slot past the group changes nothing", {5, 7, 6}, 3, 5, {5, 7, 6}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes cached = Concat({floppy, Group(BBS_TYPE_HARDDRIVE, c.group)});
    SetCached(VAR_INDEX_LEGACY_DEV_ORDER, cached);
    UINT32 offset = static_cast<UINT32>(floppy.size() + 6 + 2 * c.slot);
    UINTN size = 0;
    VOID *out = nullptr;
    ASSERT_EQ(EditLegacyDevOrder(&c.value, &offset, &size, &out), EFI_SUCCESS);
    EXPECT_EQ(size, cached.size());
    EXPECT_EQ(Take(out, size), Concat({floppy, Group(BBS_TYPE_HARDDRIVE, c.result)}));
  }
}

// Saving: each group is copied by its own length, the devices taken out of
// a group are written disabled and their paths collected in DisabledDevs.
TEST_F(OrderEdits, SavedLegacyGroupsAndDisabledDevsAreReadBack) {
  const UINT16 m = BootDisabledMarker;
  std::vector<host::BbsEntrySpec> table(12, {.device_type = BBS_TYPE_HARDDRIVE, .description = "Disk"});
  std::vector<EFI_HANDLE> disks;
  for (int i = 0; i < 12; ++i) {
    host::DevicePath p = AtapiPath(uint8_t(i / 2), uint8_t(i % 2));
    table[i].controller = Controller(p);
  }
  bios->SetBbsTable(table);
  table[0].device_type = BBS_TYPE_FLOPPY;
  PutBbs(4, BBS_TYPE_FLOPPY, u"Floppy");
  PutBbs(5, BBS_TYPE_HARDDRIVE, u"Disks");
  PutOrder({5, 4});
  Bytes disksGroup = Group(BBS_TYPE_HARDDRIVE, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  PutLegacyOrder(Concat({Group(BBS_TYPE_FLOPPY, {0}), disksGroup}));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  ASSERT_EQ(FindBootOption(5)->LegacyDeviceCount, 11);
  // The cached group is shorter than the option's device list (three slots
  // for eleven devices): it is copied by its own length, the first missing
  // device takes the free slot disabled, and every missing device's path goes
  // to DisabledDevs, which grows past its first room.
  Bytes cached = Concat({Group(BBS_TYPE_HARDDRIVE, {3, 1, m}), Group(BBS_TYPE_FLOPPY, {0})});
  SetCached(VAR_INDEX_LEGACY_DEV_ORDER, cached);
  FindBootOption(5)->LegacyGroupOffset = 0;
  FindBootOption(4)->LegacyGroupOffset = 12;
  SaveLegacyDevOrder(&gVariableCache[VAR_INDEX_LEGACY_DEV_ORDER]);
  EXPECT_EQ(LegacyOrder(), Concat({Group(BBS_TYPE_HARDDRIVE, {3, 1, 0xFF02}), Group(BBS_TYPE_FLOPPY, {0})}));
  Bytes devs;
  for (int i : {2, 4, 5, 6, 7, 8, 9, 10, 11}) devs.insert(devs.end(), paths[i].bytes().begin(), paths[i].bytes().end());
  EXPECT_EQ(Value(u"DisabledDevs", DISABLED_DEVS_VARIABLE_GUID), devs);
  // The cache keeps its markers.
  EXPECT_EQ(Take(Cached(VAR_INDEX_LEGACY_DEV_ORDER), cached.size()), cached);

  // Nothing disabled: DisabledDevs is deleted.
  SetCached(VAR_INDEX_LEGACY_DEV_ORDER, Concat({disksGroup, Group(BBS_TYPE_FLOPPY, {0})}));
  FindBootOption(4)->LegacyGroupOffset = static_cast<UINT16>(disksGroup.size());
  SaveLegacyDevOrder(&gVariableCache[VAR_INDEX_LEGACY_DEV_ORDER]);
  EXPECT_EQ(Find(u"DisabledDevs", DISABLED_DEVS_VARIABLE_GUID), nullptr);
}

// The boot order edited through the order control and saved is the stored
// BootOrder.
TEST_F(OrderEdits, AnEditedBootOrderIsSavedToNvram) {
  SetCached(VAR_INDEX_BOOT_ORDER, U16s({1, 2, 3}));
  UINT16 two = 2;
  ASSERT_EQ(WriteCachedValue(VAR_INDEX_BOOT_ORDER, 0, 2, &two), EFI_SUCCESS);
  EXPECT_EQ(Take(Cached(VAR_INDEX_BOOT_ORDER), 6), U16s({2, 1, 3}));
  SaveChangesQuiet();
  EXPECT_EQ(Value(u"BootOrder"), U16s({2, 1, 3}));
}

// The order control's options: the visible options in list order, the
// default flagged, then "Disabled" with the marker.
TEST_F(OrderEdits, TheBootOrderControlOffersTheVisibleOptionsAndDisabled) {
  // ONE_OF question (1 byte flags, 2-byte value) with one template option.
  Bytes ifr = {EFI_IFR_ONE_OF_OP, 0x80 | 20, 0x10, 0, 0x11, 0, 0x20, 0, 0x01, 0, 0, 0, 0x00, EFI_IFR_NUMERIC_SIZE_2, 0, 0, 0, 0, 0, 0,
               EFI_IFR_ONE_OF_OPTION_OP, 8, 0x30, 0, 0, EFI_IFR_TYPE_NUM_SIZE_16, 0, 0, EFI_IFR_END_OP, 2};
  // The engine's language list: names are added in its languages.
  CHAR8 ascii[] = "en-US";
  CHAR16 unicode[] = u"en-US";
  LANGUAGE_ENTRY english{ascii, unicode, nullptr, 0};
  LanguageList = &english;
  LanguageCount = 1;
  CONTROL_RECORD control{};
  control.HiiHandle = reinterpret_cast<UINTN>(EngineHiiHandle);
  control.Opcode = reinterpret_cast<UINTN>(ifr.data());
  ASSERT_EQ(RegisterIfrRegion(ifr.data(), ifr.size(), EngineHiiHandle), EFI_SUCCESS);
  UINTN second = 0;
  for (UINTN i = 0; i < BootOptionCount; ++i)
    if (BootOptionList[i].OptionNumber == 2) second = i;
  ASSERT_EQ(BuildBootOrderOptions(&control, static_cast<UINT16>(second)), EFI_SUCCESS);
  const auto *op = reinterpret_cast<const UINT8 *>(static_cast<UINTN>(control.Opcode));
  EXPECT_NE(op, ifr.data());
  const UINT8 *option = op + 20;
  std::vector<std::pair<uint16_t, uint8_t>> values;
  std::vector<std::u16string> names;
  while (option[0] == EFI_IFR_ONE_OF_OPTION_OP) {
    values.push_back({ReadU16(option + 6), option[4]});
    names.push_back(Owned(GetHiiString(EngineHiiHandle, ReadU16(option + 2), nullptr)));
    option += option[1] & 0x7F;
  }
  EXPECT_EQ(option[0], EFI_IFR_END_OP);
  std::vector<std::pair<uint16_t, uint8_t>> expected;
  std::vector<std::u16string> expectedNames;
  for (UINTN i = 0; i < BootOptionCount; ++i) {
    if (BootOptionList[i].OptionNumber == 3) continue;
    expected.push_back({BootOptionList[i].OptionNumber, static_cast<uint8_t>(i == second ? 0x11 : 0x01)});
    expectedNames.push_back(Text(BootOptionList[i].Description));
  }
  expected.push_back({BootDisabledMarker, 0x01});
  expectedNames.push_back(u"Disabled");
  EXPECT_EQ(values, expected);
  EXPECT_EQ(names, expectedNames);
  UINT8 *clone = reinterpret_cast<UINT8 *>(static_cast<UINTN>(control.Opcode));
  ReleaseClonedOpcodes(&clone);
  UnregisterIfrRegion(ifr.data());
  LanguageList = nullptr;
  LanguageCount = 0;
}

// The legacy order control addresses its slot in the current group: the
// group's offset is added to the question's own offset once, also when the
// list is built again or for another group.
TEST_F(OrderEdits, TheLegacyOrderControlShiftsItsOffsetOnce) {
  bios->SetBbsTable(std::vector<host::BbsEntrySpec>(4, {.device_type = BBS_TYPE_HARDDRIVE, .description = "Disk"}));
  PutBbs(4, BBS_TYPE_FLOPPY, u"Floppies");
  PutBbs(5, BBS_TYPE_HARDDRIVE, u"Disks");
  PutOrder({4, 5});
  PutLegacyOrder(Concat({Group(BBS_TYPE_FLOPPY, {0}), Group(BBS_TYPE_HARDDRIVE, {2, 1, 3})}));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  CHAR8 ascii[] = "en-US";
  CHAR16 unicode[] = u"en-US";
  LANGUAGE_ENTRY english{ascii, unicode, nullptr, 0};
  LanguageList = &english;
  LanguageCount = 1;
  // A ONE_OF on slot 1 (offset 2) of its group.
  Bytes ifr = {EFI_IFR_ONE_OF_OP, 0x80 | 20, 0x10, 0, 0x11, 0, 0x20, 0, 0x01, 0, 2, 0, 0x00, EFI_IFR_NUMERIC_SIZE_2, 0, 0, 0, 0, 0, 0,
               EFI_IFR_ONE_OF_OPTION_OP, 8, 0x30, 0, 0, EFI_IFR_TYPE_NUM_SIZE_16, 0, 0, EFI_IFR_END_OP, 2};
  ASSERT_EQ(RegisterIfrRegion(ifr.data(), ifr.size(), EngineHiiHandle), EFI_SUCCESS);
  CONTROL_RECORD control{};
  control.HiiHandle = reinterpret_cast<UINTN>(EngineHiiHandle);
  control.Opcode = reinterpret_cast<UINTN>(ifr.data());
  std::vector<UINT8 *> clones;
  auto build = [&](UINT32 group) {
    SelectLegacyGroup(group);
    EXPECT_EQ(BuildLegacyDevOrderOptions(&control, 0), EFI_SUCCESS);
    const auto *op = reinterpret_cast<UINT8 *>(static_cast<UINTN>(control.Opcode));
    clones.push_back(const_cast<UINT8 *>(op));
    std::vector<uint16_t> values;
    for (const UINT8 *o = op + 20; o[0] == EFI_IFR_ONE_OF_OPTION_OP; o += o[1] & 0x7F) values.push_back(ReadU16(o + 6));
    return std::make_pair(ReadU16(op + 10), values);
  };
  const UINT16 m = BootDisabledMarker;
  EXPECT_EQ(build(1), std::make_pair(UINT16(2 + 8 + 6), std::vector<uint16_t>{2, 1, 3, m}));
  EXPECT_EQ(build(1), std::make_pair(UINT16(2 + 8 + 6), std::vector<uint16_t>{2, 1, 3, m}));
  EXPECT_EQ(build(0), std::make_pair(UINT16(2 + 0 + 6), std::vector<uint16_t>{0, m}));
  for (UINT8 *clone : clones) ReleaseClonedOpcodes(&clone);
  UnregisterIfrRegion(ifr.data());
  LanguageList = nullptr;
  LanguageCount = 0;
}

// Deleting options: a BBS option stays; the legacy group pointer never names
// the freed list.
TEST_F(OrderEdits, DeletingAnOptionKeepsBbsOptionsAndTheCurrentGroup) {
  bios->SetBbsTable({{.device_type = BBS_TYPE_HARDDRIVE, .description = "Disk"}});
  PutBbs(5, BBS_TYPE_HARDDRIVE, u"Disks");
  PutOrder({1, 5, 2, 3});
  PutLegacyOrder(Group(BBS_TYPE_HARDDRIVE, {0}));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  FreeVariableCache();
  ASSERT_EQ(BuildVariableCache(&gVariableCache, nullptr), EFI_SUCCESS);
  SelectLegacyGroup(0);
  ASSERT_NE(CurrentLegacyGroup, nullptr);

  // The post manager's "SUCCESS" box is answered at once.
  auto savedBox = PostManagerProtocol.ShowPostMessageBox;
  PostManagerProtocol.ShowPostMessageBox = [](CHAR16 *, CHAR16 *, UINT8, UINT8 *) EFIAPI -> EFI_STATUS { return EFI_SUCCESS; };
  EXPECT_NE(DeleteBootOption(5), EFI_SUCCESS);
  EXPECT_EQ(BootOptionCount, 4u);
  EXPECT_EQ(DeleteBootOption(1), EFI_SUCCESS);
  PostManagerProtocol.ShowPostMessageBox = savedBox;
  EXPECT_EQ(BootOptionCount, 3u);
  EXPECT_EQ(FindBootOption(1), nullptr);
  ASSERT_NE(CurrentLegacyGroup, nullptr);
  EXPECT_GE(CurrentLegacyGroup, BootOptionList);
  EXPECT_LT(CurrentLegacyGroup, BootOptionList + BootOptionCount);
  EXPECT_EQ(CurrentLegacyGroup->OptionNumber, 5);
  EXPECT_EQ(Take(Cached(VAR_INDEX_BOOT_ORDER), 6), U16s({5, 2, 3}));
}

// The cached order may name fewer options than the list holds: what is left of
// it after a delete is as long as the numbers kept.
TEST_F(OrderEdits, DeletingAnOptionSizesTheOrderByTheNumbersKept) {
  SetCached(VAR_INDEX_BOOT_ORDER, U16s({1, 2}));
  auto savedBox = PostManagerProtocol.ShowPostMessageBox;
  PostManagerProtocol.ShowPostMessageBox = [](CHAR16 *, CHAR16 *, UINT8, UINT8 *) EFIAPI -> EFI_STATUS { return EFI_SUCCESS; };
  EXPECT_EQ(DeleteBootOption(1), EFI_SUCCESS);
  PostManagerProtocol.ShowPostMessageBox = savedBox;
  EXPECT_EQ(BootOptionCount, 2u);
  EXPECT_EQ(gVariableCache[VAR_INDEX_BOOT_ORDER].Size, 2u);
  EXPECT_EQ(Take(Cached(VAR_INDEX_BOOT_ORDER), 2), U16s({2}));
}

}  // namespace
}  // namespace legacy_test
