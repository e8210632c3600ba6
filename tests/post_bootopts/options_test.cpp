// The option lists: names, markers, the normalised orders, malformed load
// options, the size text and the boot menu walk.
#include "bootopts_fixture.h"

#include "engine/store/variable_cache.h"
#include "post/boot/legacy_boot.h"
#include "support/device_path_util.h"

namespace bootopts_test {
namespace {

TEST_F(BootOptionsTest, OptionVariableNamesMatchByLengthAndHexDigits) {
  Start();
  struct Case {
    // Letter case does not matter in the prefix or the digits. The length has to fit exactly:
    // BootOrder has nine characters and is no option, nor is Boot001 with only three digits.
    const char16_t *name;
    OPTION_VARIABLE_KIND kind;
    uint16_t number;
  } cases[] = {
      {u"Boot0001", OPTION_VARIABLE_BOOT, 0x0001}, {u"BOOT000A", OPTION_VARIABLE_BOOT, 0x000A}, {u"boot00ff", OPTION_VARIABLE_BOOT, 0x00FF},
      {u"Boot00G1", OPTION_VARIABLE_NONE, 0},      {u"Boot0001X", OPTION_VARIABLE_NONE, 0},     {u"Boot001", OPTION_VARIABLE_NONE, 0},
      {u"Driver1A2b", OPTION_VARIABLE_DRIVER, 0x1A2B}, {u"Driver001", OPTION_VARIABLE_NONE, 0}, {u"Key0003", OPTION_VARIABLE_KEY, 0},
      {u"Key00031", OPTION_VARIABLE_NONE, 0},      {u"BootOrder", OPTION_VARIABLE_NONE, 0},     {u"Boot-001", OPTION_VARIABLE_NONE, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    // Starts at a value that no case expects, so a number the function did not write cannot pass
    // for a right one.
    UINT16 number = 0xEEEE;
    EXPECT_EQ(ClassifyOptionVariableName(machine->unicode_collation()->Protocol(), reinterpret_cast<const CHAR16 *>(c.name), &number), c.kind);
    // The number is checked for boot and driver options only. A key name such as Key0003 is
    // recognised, but no number is asked of it.
    if (c.kind == OPTION_VARIABLE_BOOT || c.kind == OPTION_VARIABLE_DRIVER) {
      EXPECT_EQ(number, c.number);
    }
  }
}

TEST_F(BootOptionsTest, EnumerationTakesBootAndDriverOptionsOfTheGlobalGuidOnly) {
  Start();
  Put(u"BOOT000A", LoadOption(LOAD_OPTION_ACTIVE, u"Upper", VendorPath(1), {1, 2, 3}));
  Put(u"Boot00G1", LoadOption(LOAD_OPTION_ACTIVE, u"Bad digit", VendorPath(2)));
  Put(u"Boot0001X", LoadOption(LOAD_OPTION_ACTIVE, u"Too long", VendorPath(3)));
  Put(u"Boot0002", LoadOption(LOAD_OPTION_ACTIVE, u"Other GUID", VendorPath(4)), kVendor);
  Put(u"Driver0005", LoadOption(LOAD_OPTION_ACTIVE, u"A driver", VendorPath(5)));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);

  // Only one of the four names starting with Boot remains: one has a bad digit, one is too long
  // and one is stored under another GUID. The assertion also guards the access to the first entry.
  ASSERT_EQ(BootNumbers(), std::vector<uint16_t>{0x000A});
  const BOOT_OPTION &option = BootOptionList[0];
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(option.Description)), u"Upper");
  EXPECT_EQ(option.Attributes, LOAD_OPTION_ACTIVE);
  // Both sizes include the end node, so the path was copied whole and without the optional data
  // that follows it in the variable.
  EXPECT_EQ(DevicePathSize(option.DevicePath), VendorPath(1).size());
  EXPECT_EQ(std::memcmp(option.DevicePath, VendorPath(1).get(), VendorPath(1).size()), 0);
  ASSERT_EQ(option.OptionalDataSize, 3u);
  EXPECT_EQ(Bytes(static_cast<uint8_t *>(option.OptionalData), static_cast<uint8_t *>(option.OptionalData) + 3), (Bytes{1, 2, 3}));
  ASSERT_EQ(DriverOptionCount, 1u);
  EXPECT_EQ(DriverOptionList[0].OptionNumber, 5);
  // An option without optional data has a null pointer, not a pointer to zero bytes.
  EXPECT_EQ(DriverOptionList[0].OptionalData, nullptr);

  // No order was stored before, so these variables are created by the enumeration. The count
  // variables below hold the number of options as 16 bits.
  EXPECT_EQ(Value(u"BootOrder"), U16s({0x000A}));
  EXPECT_EQ(Value(u"DriverOrder"), U16s({5}));
  EXPECT_EQ(Value(u"BootManager", BOOT_MANAGER_VARIABLE_GUID), U16s({1}));
  EXPECT_EQ(Value(u"BootNowCount", BOOT_NOW_COUNT_VARIABLE_GUID), U16s({1}));
  EXPECT_EQ(Value(u"DriverManager", DRIVER_MANAGER_VARIABLE_GUID), U16s({1}));
  // The count is kept for boot services only and is not non-volatile, unlike the order, which has
  // all three attributes.
  EXPECT_EQ(Find(u"BootManager", BOOT_MANAGER_VARIABLE_GUID)->attributes, EFI_VARIABLE_BOOTSERVICE_ACCESS);
  EXPECT_EQ(Find(u"BootOrder")->attributes, 7u);
}

TEST_F(BootOptionsTest, WithoutUnicodeCollationNothingIsEnumerated) {
  Start(false);
  PutBoot(1, LOAD_OPTION_ACTIVE, u"One", VendorPath(1));
  // Option names are compared through Unicode Collation, so without it the enumeration gives up
  // before it builds a list or writes an order.
  EXPECT_EQ(EnumerateBootOptions(), EFI_NOT_FOUND);
  EXPECT_EQ(BootOptionCount, 0u);
  EXPECT_EQ(Find(u"BootOrder"), nullptr);
}

TEST_F(BootOptionsTest, DisabledMarkersAvoidEveryOptionNumber) {
  Start();
  struct Case {
    // The marker is the highest 16-bit number that no option uses. It starts at 0xFFFF and goes
    // down: with 0xFFFF and 0xFFFE both taken it is 0xFFFD, in whatever order the options were
    // stored.
    std::vector<uint16_t> numbers;
    uint16_t marker;
  } cases[] = {{{1, 3}, 0xFFFF}, {{1, 3, 0xFFFF}, 0xFFFE}, {{0xFFFE, 1, 0xFFFF}, 0xFFFD}, {{}, 0xFFFF}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.numbers.size());
    // Options of the case before would still be enumerated and could push the marker down.
    ClearOptions();
    for (uint16_t n : c.numbers) {
      PutBoot(n, LOAD_OPTION_ACTIVE, u"Boot", VendorPath(n));
      // Boot and driver options get the same numbers, so one expected marker serves both lists.
      Put(OptionName(u"Driver", n), LoadOption(LOAD_OPTION_ACTIVE, u"Driver", VendorPath(n)));
    }
    ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
    EXPECT_EQ(BootDisabledMarker, c.marker);
    EXPECT_EQ(DriverDisabledMarker, c.marker);
  }
}

struct OptionSpec {
  uint16_t number;
  // Bit 1 is active and bit 8 is hidden, so 1 | 8 is an option that is active but not shown.
  uint32_t attributes;
};

struct OrderCase {
  const char *name;
  std::vector<OptionSpec> options;
  // No value means that no order variable exists before the enumeration, which is not the same as
  // an empty one.
  std::optional<std::vector<uint16_t>> stored;
  std::vector<uint16_t> written;  // empty: the variable is deleted
};

// Active options come first in their stored order, then active ones that the order lacks, then
// inactive ones. In the first case the stored {3, 1} becomes {1, 2, 3}, since 2 is new and 3 is
// inactive. Numbers without an option, such as 9, and repeated numbers are dropped.
const OrderCase kOrderCases[] = {
    {"missing and new options", {{1, 1}, {2, 1}, {3, 0}}, std::vector<uint16_t>{3, 1}, {1, 2, 3}},
    {"hidden options last", {{1, 1 | 8}, {2, 1}, {3, 0}}, std::vector<uint16_t>{1, 2}, {2, 3, 1}},
    {"no stored order", {{4, 0}, {2, 1}, {7, 1}}, std::nullopt, {2, 7, 4}},
    {"duplicates and unknown numbers", {{1, 1}, {2, 1}}, std::vector<uint16_t>{9, 2, 2, 1}, {2, 1}},
    // {3, 4, 1, 2} after the passes; each hidden entry swaps with the next visible one.
    {"hidden and inactive", {{1, 8}, {2, 0}, {3, 1 | 8}, {4, 1}}, std::vector<uint16_t>{3, 4}, {4, 2, 1, 3}},
    {"no options delete the order", {}, std::vector<uint16_t>{1, 2}, {}},
};

TEST_F(BootOptionsTest, BootAndDriverOrdersAreNormalised) {
  Start();
  for (const OrderCase &c : kOrderCases) {
    SCOPED_TRACE(c.name);
    // Removes the order variables as well, so a case without a stored order really starts without
    // one.
    ClearOptions();
    for (const OptionSpec &o : c.options) {
      PutBoot(o.number, o.attributes, u"Boot", VendorPath(o.number));
      Put(OptionName(u"Driver", o.number), LoadOption(o.attributes, u"Driver", VendorPath(o.number)));
    }
    if (c.stored) {
      Bytes stored;
      // Written byte by byte in little-endian order, low byte first, as the order variables hold
      // their 16-bit numbers.
      for (uint16_t n : *c.stored) stored.insert(stored.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)});
      Put(u"BootOrder", stored);
      Put(u"DriverOrder", stored);
    }
    ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
    Bytes expected;
    for (uint16_t n : c.written) expected.insert(expected.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)});
    // With no options left the variable has to be gone. Value would give empty bytes for an empty
    // variable too, so Find is used.
    if (c.written.empty()) {
      EXPECT_EQ(Find(u"BootOrder"), nullptr);
      EXPECT_EQ(Find(u"DriverOrder"), nullptr);
    } else {
      EXPECT_EQ(Value(u"BootOrder"), expected);
      EXPECT_EQ(Value(u"DriverOrder"), expected);
    }
    // The counts are written for an empty list as well, with the value 0, although the order
    // itself is deleted.
    EXPECT_EQ(Value(u"BootManager", BOOT_MANAGER_VARIABLE_GUID), U16s({static_cast<uint16_t>(c.options.size())}));
    EXPECT_EQ(Value(u"DriverManager", DRIVER_MANAGER_VARIABLE_GUID), U16s({static_cast<uint16_t>(c.options.size())}));
  }
}

TEST_F(BootOptionsTest, HiddenOptionsMoveBehindVisibleOnes) {
  Start();
  // Options 1, 3 and 5 have the hidden bit 8, and 5 is active as well. Only the hidden bit matters
  // for the move.
  BOOT_OPTION list[] = {{1, 8}, {2, 1}, {3, 8}, {4, 0}, {5, 9}};
  BootOptionList = list;
  BootOptionCount = 5;
  UINT16 order[] = {1, 3, 2, 5, 4};
  // Each hidden entry is swapped with the next visible one. 1 swaps with 2, giving {2, 3, 1, 5,
  // 4}, then 3 swaps with 4, giving {2, 4, 1, 5, 3}. Visible options keep their order, but the
  // hidden ones end as 1, 5, 3.
  MoveHiddenOptionsLast(0, order, 5);
  EXPECT_EQ(std::vector<uint16_t>(order, order + 5), (std::vector<uint16_t>{2, 4, 1, 5, 3}));
  // The list is an array on the stack, so the global has to let go of it before TearDown frees the
  // option lists.
  BootOptionList = nullptr;
  BootOptionCount = 0;
}

// Load options that must never be read past: each is skipped, reported and
// left in the store as it was; the good option beside them is taken.
TEST_F(BootOptionsTest, MalformedLoadOptionsAreSkippedAndReported) {
  Start();
  host::DevicePath good = VendorPath(1);
  // A load option is 4 bytes of attributes, 2 bytes of path list length, the description with its
  // terminator, the path and then optional data. The broken variants below are made from this
  // layout.
  Bytes valid = LoadOption(LOAD_OPTION_ACTIVE, u"Ok", good);
  auto withPathLength = [&](uint16_t length) {
    Bytes b = valid;
    // Offset 4 is the path list length. Only the claim changes and the data stays, so the length
    // no longer agrees with the path behind it.
    std::memcpy(b.data() + 4, &length, 2);
    return b;
  };
  Bytes shortNode = LoadOption(LOAD_OPTION_ACTIVE, u"Short", good);
  // The path starts after the header and the description with its terminator.
  shortNode[6 + 12 + 2] = 2;  // the vendor node claims 2 bytes
  shortNode[6 + 12 + 3] = 0;
  Bytes zeroNode = LoadOption(LOAD_OPTION_ACTIVE, u"Zero", good);
  // Zero is one character shorter, so its description takes 10 bytes. A walk that trusted a length
  // of 0 would stay on this node for ever.
  zeroNode[6 + 10 + 2] = 0;  // a node of length 0
  zeroNode[6 + 10 + 3] = 0;
  Bytes noEnd = LoadOption(LOAD_OPTION_ACTIVE, u"NoEnd", good);
  noEnd.resize(noEnd.size() - 4);  // the end node cut off; the length still counts it
  // The data ends right after the B, so a search for the end of the description has to stop at the
  // size of the variable.
  Bytes unterminated = {1, 0, 0, 0, 4, 0, 'A', 0, 'B', 0};
  struct Case {
    const char *name;
    Bytes data;
  } cases[] = {
      {"empty", {}},
      {"attributes only", {1, 0, 0, 0}},
      {"no path length", {1, 0, 0, 0, 4}},
      {"description without its terminator", unterminated},
      {"path list longer than the variable", withPathLength(static_cast<uint16_t>(good.size() + 2))},
      {"path list shorter than one node", withPathLength(2)},
      {"path without its end node in the list", withPathLength(static_cast<uint16_t>(good.size() - 4))},
      {"node shorter than its header", shortNode},
      {"node of length zero", zeroNode},
      {"end node missing", noEnd},
  };
  // The ten broken options take the numbers 0x10 to 0x19 and so stay clear of the good Boot0001.
  uint16_t number = 0x10;
  for (const Case &c : cases) Put(OptionName(u"Boot", number++), c.data);
  Put(u"Boot0001", valid);
  // Leaves only the reports of the enumeration to be counted below.
  machine->status_code()->Clear();
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);

  EXPECT_EQ(BootNumbers(), std::vector<uint16_t>{1});
  EXPECT_EQ(Value(u"BootOrder"), U16s({1}));
  number = 0x10;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Value(OptionName(u"Boot", number++)), c.data);
  }
  std::vector<host::StatusCodeReport> errors = machine->status_code()->OfType(EFI_ERROR_CODE);
  // One report for each broken option and none for the good one.
  ASSERT_EQ(errors.size(), std::size(cases));
  for (const host::StatusCodeReport &r : errors) {
    EXPECT_EQ(r.type, EFI_ERROR_CODE | EFI_ERROR_MINOR);
    EXPECT_EQ(r.value, BOOT_OPTION_MALFORMED_CODE);
  }
}

TEST_F(BootOptionsTest, DiskOptionsCarryTheDiskSize) {
  Start();
  host::DriveOptions sata;
  // With blocks of 512 bytes this is 500,000,000,000 bytes. Divided by 1,048,576 that is
  // 476,837.16, and the fraction is cut off to give the 476837MB expected below.
  sata.blocks = 976562500;
  sata.partitions = {host::PartitionSpec{}};
  host::Drive &disk = AddDrive(sata);
  host::DriveOptions empty;
  empty.kind = host::DriveKind::Usb;
  empty.port = 2;
  empty.media_present = false;
  host::Drive &noMedia = AddDrive(empty);
  host::DriveOptions odd;
  odd.kind = host::DriveKind::Nvme;
  odd.port = 1;
  host::Drive &oddBlocks = AddDrive(odd);
  // Changed after the drive was built, so that only the size calculation meets this block size.
  // The option is kept, but gets no size text.
  oddBlocks.Disk().Media().BlockSize = 0xFFFF;

  // The path names a file on a partition, yet the size shown is that of the whole disk. The
  // trailing spaces are removed before the size is added.
  PutBoot(1, LOAD_OPTION_ACTIVE, u"SATA disk   ", disk.FilePath(0, u"\\EFI\\BOOT\\BOOTX64.EFI"));
  PutBoot(2, LOAD_OPTION_ACTIVE, u"Whole disk", disk.DiskPath());
  PutBoot(3, LOAD_OPTION_ACTIVE, u"No media", noMedia.DiskPath());
  PutBoot(4, LOAD_OPTION_ACTIVE, u"Odd blocks", oddBlocks.DiskPath());
  // Without a disk behind the path the description is left as it is, trailing spaces included.
  PutBoot(5, LOAD_OPTION_ACTIVE, u"Not a disk  ", VendorPath(5));
  // Driver options keep their description even when their path leads to a disk.
  Put(u"Driver0001", LoadOption(LOAD_OPTION_ACTIVE, u"Driver on disk", disk.DiskPath()));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);

  auto description = [](UINTN i) { return std::u16string(reinterpret_cast<const char16_t *>(BootOptionList[i].Description)); };
  ASSERT_EQ(BootOptionCount, 5u);
  EXPECT_EQ(description(0), u"SATA disk (476837MB)");
  EXPECT_EQ(description(1), u"Whole disk (476837MB)");
  EXPECT_EQ(description(2), u"No media");
  EXPECT_EQ(description(3), u"Odd blocks");
  EXPECT_EQ(description(4), u"Not a disk  ");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(DriverOptionList[0].Description)), u"Driver on disk");
}

TEST_F(BootOptionsTest, HandOverBootFlowEnumeratesOnlyTheFirstBootOrderEntry) {
  Start();
  PutBoot(1, LOAD_OPTION_ACTIVE, u"One", VendorPath(1));
  PutBoot(2, LOAD_OPTION_ACTIVE, u"Two", VendorPath(2));
  Put(u"Driver0001", LoadOption(LOAD_OPTION_ACTIVE, u"Driver", VendorPath(9)));
  Put(u"BootOrder", U16s({2, 1}));
  // The flow is read from this variable during the enumeration, so it has to be stored before the
  // call.
  Put(u"BootFlow", {7, 0, 0, 0}, BOOT_FLOW_VARIABLE_GUID, EFI_VARIABLE_BOOTSERVICE_ACCESS);
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  // Option 2 is first in BootOrder and is the only one taken. The order is not written back, or
  // option 1 would be lost from it, and neither driver options nor counts are produced.
  EXPECT_EQ(BootNumbers(), std::vector<uint16_t>{2});
  EXPECT_EQ(DriverOptionCount, 0u);
  EXPECT_EQ(Value(u"BootOrder"), U16s({2, 1}));
  EXPECT_EQ(Find(u"BootManager", BOOT_MANAGER_VARIABLE_GUID), nullptr);
}

// A list made by hand: a BBS option with three devices, then UEFI options.
class BootMenuTest : public BootOptionsTest {
 protected:
  void SetUp() override {
    Start();
    bbsPath.Node(BBS_DEVICE_PATH, BBS_BBS_DP, "\x02\x00\x00\x00\x00", 5);
    uefiPath = VendorPath(1);
    for (int i = 0; i < 3; ++i) {
      // The names become Legacy A, Legacy B and Legacy C. The array starts zeroed, so the
      // characters copied in are followed by a terminator.
      devices[i].BbsIndex = static_cast<UINT16>(i);
      std::u16string name = u"Legacy " + std::u16string(1, static_cast<char16_t>(u'A' + i));
      std::copy(name.begin(), name.end(), devices[i].Name);
    }
    // The option carries three devices, which the menu shows as three items. The list only points
    // to paths, descriptions and devices that the fixture owns.
    list[0] = {1, LOAD_OPTION_ACTIVE, descriptions[0], bbsPath.get(), nullptr, 0, 0, 3, devices};
    list[1] = {2, LOAD_OPTION_ACTIVE, descriptions[1], uefiPath.get()};
    list[2] = {3, LOAD_OPTION_ACTIVE | LOAD_OPTION_HIDDEN, descriptions[2], uefiPath.get()};
    list[3] = {4, 0, descriptions[3], uefiPath.get()};
    BootOptionList = list;
    BootOptionCount = 4;
    // The BBS option's group: devices 0, 1 and 2 at offset 0.
    Put(u"LegacyDevOrder", {2, 0, 0, 0, 8, 0, 0, 0, 1, 0, 2, 0}, kLegacyDevOrderGuid);
  }
  void TearDown() override {
    // The list belongs to the fixture, so the globals are cleared before the base class frees the
    // option lists.
    BootOptionList = nullptr;
    BootOptionCount = 0;
    BootOptionsTest::TearDown();
  }
  // Gives a null name a text of its own, so that cases can expect it like any other name.
  static std::u16string Name(const CHAR16 *s) { return s == nullptr ? u"(null)" : std::u16string(reinterpret_cast<const char16_t *>(s)); }

  host::DevicePath bbsPath, uefiPath;
  LEGACY_DEVICE devices[3] = {};
  CHAR16 descriptions[4][8] = {u"Group", u"Uefi", u"Hidden", u"Off"};
  BOOT_OPTION list[4] = {};
};

TEST_F(BootMenuTest, ItemsCountGroupMembersAndMapToTheirOptions) {
  // The group counts with its 3 devices and the other three options with 1 each, which makes 6.
  // The hidden option is counted although it has no name.
  EXPECT_EQ(CountBootMenuItems(), 6);
  struct Case {
    UINT16 index;
    BOOT_MENU_LOOKUP result;
    UINT16 option;
    UINTN member;
    std::u16string name;
  } cases[] = {
      {0, BOOT_MENU_ITEM_FOUND, 1, 0, u"Legacy A"}, {2, BOOT_MENU_ITEM_FOUND, 1, 2, u"Legacy C"}, {3, BOOT_MENU_ITEM_FOUND, 2, 0, u"Uefi"},
      {4, BOOT_MENU_ITEM_FOUND, 3, 0, u"(null)"},  {5, BOOT_MENU_ITEM_FOUND, 4, 0, u"Off"},       {6, BOOT_MENU_PAST_END, 0, 0, u"(null)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    BOOT_OPTION *option = nullptr;
    // Starts at a value outside the group, so a member index that was not written is noticed.
    UINTN member = 99;
    ASSERT_EQ(FindBootMenuItem(c.index, FALSE, &option, &member), c.result);
    // Past the end there is no option, so the pointer may only be followed when the item was
    // found.
    if (c.result == BOOT_MENU_ITEM_FOUND) {
      EXPECT_EQ(option->OptionNumber, c.option);
      EXPECT_EQ(member, c.member);
    }
    EXPECT_EQ(Name(GetBootMenuItemName(c.index, 0, 0)), c.name);
  }
  // A BBS option is named by the first device of its group.
  EXPECT_EQ(Name(GetBootOptionName(&list[0])), u"Legacy A");
  // A hidden option has no name but still answers by its active bit.
  EXPECT_FALSE(IsBootMenuItemDisabled(4, 0, 0, 0));
  // Item 5 is option 4, which is not active. Item 6 lies past the end and does not count as
  // disabled.
  EXPECT_TRUE(IsBootMenuItemDisabled(5, 0, 0, 0));
  EXPECT_FALSE(IsBootMenuItemDisabled(6, 0, 0, 0));
}

TEST_F(BootMenuTest, BootOrderModeFillsFromTheFirstDisabledMarker) {
  // No BootOrder: nothing in boot-order mode.
  EXPECT_EQ(GetBootMenuItemName(0, 0, 1), nullptr);
  // With no order stored, an item in boot-order mode counts as disabled. That differs from a walk
  // that ends at an unknown entry, as the last check of this test shows.
  EXPECT_TRUE(IsBootMenuItemDisabled(0, 0, 1, 0));

  // {2, marker, marker, 1}: from the marker on, the options that do not
  // occur (3 and 4, in list order) fill in.
  Put(u"BootOrder", U16s({2, BootDisabledMarker, BootDisabledMarker, 1}));
  // With the markers filled in, the order reads 2, 3, 4, 1. Items 0 to 2 are one option each and
  // items 3 to 5 are the devices of the group, so item 6 is past the end.
  EXPECT_EQ(Name(GetBootMenuItemName(0, 0, 1)), u"Uefi");
  EXPECT_EQ(Name(GetBootMenuItemName(1, 0, 1)), u"(null)");  // option 3 is hidden
  EXPECT_EQ(Name(GetBootMenuItemName(2, 0, 1)), u"Off");
  EXPECT_EQ(Name(GetBootMenuItemName(3, 0, 1)), u"Legacy A");
  EXPECT_EQ(Name(GetBootMenuItemName(5, 0, 1)), u"Legacy C");
  EXPECT_EQ(GetBootMenuItemName(6, 0, 1), nullptr);

  // Checked against BootOrder: only the first four entries count.
  EXPECT_FALSE(IsBootOptionExcluded(&list[1], 1));
  EXPECT_FALSE(IsBootOptionExcluded(&list[0], 1));
  // Option 3 is active but does not occur in the stored entries, so it is excluded in this mode.
  // The next call passes 0 instead and excludes option 4, which is not active.
  EXPECT_TRUE(IsBootOptionExcluded(&list[2], 1));
  EXPECT_TRUE(IsBootOptionExcluded(&list[3], 0));

  // An entry that names no option ends the walk.
  Put(u"BootOrder", U16s({2, 0x55, 1, 3}));
  EXPECT_EQ(Name(GetBootMenuItemName(0, 0, 1)), u"Uefi");
  // 0x55 belongs to no option, so the walk stops there and does not reach the valid entries 1 and
  // 3 behind it.
  EXPECT_EQ(GetBootMenuItemName(1, 0, 1), nullptr);
  EXPECT_FALSE(IsBootMenuItemDisabled(1, 0, 1, 0));
}

}  // namespace
}  // namespace bootopts_test
