// The front page and the boot pages on stays over the simulated board: the
// button order from FPLayoutOrder (missing, stored, malformed) and its save;
// the boot priority rows from BootOrder with their device looks, a new order
// confirmed into NVRAM, BootOrder values of odd and of large size; the boot
// menu page's entries and a boot from one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/strings/engine_strings.h"
#include "gui/framework/controls/text_control.h"
#include "gui/framework/input_manager.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/front_end_main.h"
#include "gui/pages/modes/front_page.h"
#include "gui/pages/engine/item_events.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/page_display.h"
#include "post/boot/boot_menu.h"
#include "post/boot/boot_options.h"
#include "support/base_lib.h"
#include "support/pool.h"
#include "tests/common/board_fixture.h"
#include "tests/gui_pages/stay_fixture.h"

namespace {

using staytest::FrontEndStayTest;
using staytest::gOnTick;
using testcommon::Bytes;
using testcommon::U16s;

std::vector<INT32> ChildIds(WidgetNode *List) {
  std::vector<INT32> ids;
  for (WidgetNode *c = List != nullptr ? List->FirstChild : nullptr; c != nullptr; c = c->Next) ids.push_back(c->NodeId);
  return ids;
}
WidgetNode *FrontList() { return FindNodeById(FrontPageRoot, FRONT_PAGE_NODE_LIST); }
WidgetNode *PriorityList() { return FindNodeById(BootPriorityRoot, BOOT_PRIORITY_NODE_LIST); }
WidgetNode *MenuList() { return FindNodeById(BootMenuRoot, 22); }
void Event(NodeItem *Item, UINT32 Code, VOID *Argument) { OnItemEvent(reinterpret_cast<UINTN>(Item), &Code, Argument); }
void Press(WidgetNode *Node) { Event(ItemOf(Node), ITEM_EVENT_VALUE, nullptr); }
const std::vector<INT32> kTableOrder = {261, 262, 263, 264, 265};

// A BBS option of a device type, and a UEFI option on a hard drive.
Bytes BbsOption(uint16_t DeviceType, std::u16string_view Name) {
  host::DevicePath path;
  uint8_t body[5] = {static_cast<uint8_t>(DeviceType), static_cast<uint8_t>(DeviceType >> 8), 0, 0, 0};
  path.Node(BBS_DEVICE_PATH, BBS_BBS_DP, body, sizeof body);
  return testcommon::LoadOption(LOAD_OPTION_ACTIVE, Name, path);
}
Bytes HardDriveOption(std::u16string_view Name) {
  host::DevicePath path;
  uint8_t body[38] = {1};  // partition 1, the rest zero
  path.Node(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, body, sizeof body).File(u"\\EFI\\BOOT\\BOOTX64.EFI");
  return testcommon::LoadOption(LOAD_OPTION_ACTIVE, Name, path);
}
Bytes CdOption(std::u16string_view Name) {
  host::DevicePath path;
  uint8_t body[20] = {};
  path.Node(MEDIA_DEVICE_PATH, MEDIA_CDROM_DP, body, sizeof body);
  return testcommon::LoadOption(LOAD_OPTION_ACTIVE, Name, path);
}
Bytes VendorOption(uint32_t Tag, std::u16string_view Name) {
  return testcommon::LoadOption(LOAD_OPTION_ACTIVE, Name, testcommon::VendorPath(Tag));
}

class FrontPageTest : public FrontEndStayTest {
 protected:
  void TearDown() override {
    ModalSinglePass = 0;
    FreeAndClear(&PendingBootOrder);
    PendingBootOrderSize = 0;
    ReleaseFrontEnd();
    FrontEndStayTest::TearDown();
  }
  host::VariableStore &Store() { return machine_->runtime()->Variables(); }
  // The board's boot options replaced by these (BootOrder as given).
  static void ReplaceBootOptions(host::VariableStore &Store, const std::vector<std::pair<uint16_t, Bytes>> &Options, const Bytes &Order) {
    std::vector<std::u16string> names;
    for (const host::Variable &v : Store.All()) {
      const std::u16string &n = v.name;
      if (n.size() == 8 && n.compare(0, 4, u"Boot") == 0 && n != u"BootNext") names.push_back(n);
    }
    for (const std::u16string &n : names) Store.RemoveRaw(n, EFI_GLOBAL_VARIABLE);
    for (const auto &[number, option] : Options) {
      char16_t name[9];
      const char16_t *hex = u"0123456789ABCDEF";
      name[0] = u'B', name[1] = u'o', name[2] = u'o', name[3] = u't';
      for (int i = 0; i < 4; ++i) name[4 + i] = hex[(number >> (12 - 4 * i)) & 0xF];
      name[8] = 0;
      Store.SetRaw(name, EFI_GLOBAL_VARIABLE, 7, option);
    }
    Store.SetRaw(u"BootOrder", EFI_GLOBAL_VARIABLE, 7, Order);
  }
  // A stay whose steps run at its second iteration, with the boot option
  // lists enumerated first (as the boot flow does before setup).
  // (Enumerate FALSE: BootOrder stays as planted, naming no option.)
  EFI_STATUS StayWith(const std::function<void()> &Steps, bool Enumerate = true) {
    if (Enumerate) {
      EXPECT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
    }
    gOnTick = [Steps](int tick) {
      if (tick == 2) Steps();
    };
    return Stay(3);
  }
  std::vector<uint8_t> StoredBootOrder() { return Store().Data(u"BootOrder", EFI_GLOBAL_VARIABLE).value_or(std::vector<uint8_t>{}); }
};

// First start: the table order; a save writes 5, 6, 7, 8, 9 as UINT16 with
// attributes 7 and drops the buffer; a second save writes nothing.
TEST_F(FrontPageTest, FirstStartShowsTheTableOrderAndASaveWritesIt) {
  Start();
  ASSERT_EQ(Stay(2), EFI_SUCCESS);
  ASSERT_NE(FrontPageRoot, nullptr);
  EXPECT_EQ(ChildIds(FrontList()), kTableOrder);
  EXPECT_EQ(FPLayoutOrderCount, 5);
  SaveLayoutOrder();
  const host::Variable *stored = Store().Find(u"FPLayoutOrder", FP_LAYOUT_ORDER_GUID);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->data, U16s({5, 6, 7, 8, 9}));
  EXPECT_EQ(stored->attributes, 7u);
  EXPECT_EQ(FPLayoutOrder, nullptr);
  EXPECT_EQ(FPLayoutOrderCount, 0);
  Store().ClearCalls();
  SaveLayoutOrder();
  EXPECT_TRUE(Store().Calls().empty());
}

TEST_F(FrontPageTest, AStoredOrderPlacesTheButtonsSo) {
  Start([](host::VariableStore &s) { s.SetRaw(u"FPLayoutOrder", FP_LAYOUT_ORDER_GUID, 7, U16s({9, 8, 7, 6, 5})); });
  ASSERT_EQ(Stay(2), EFI_SUCCESS);
  EXPECT_EQ(ChildIds(FrontList()), (std::vector<INT32>{265, 264, 263, 262, 261}));
  // The list's value is the order itself.
  VOID *data = nullptr;
  UINT32 length = 0;
  GetNodeItemText(ItemOf(FrontList()), &data, &length);
  ASSERT_NE(data, nullptr);
  const auto *order = static_cast<BOUND_ORDERED_VALUES *>(data);
  EXPECT_EQ(order->Code, 202u);
  EXPECT_EQ(order->Count, 5);
  EXPECT_EQ(order->Values, FPLayoutOrder);
  EXPECT_EQ(length, sizeof(BOUND_ORDERED_VALUES));
  HeapFree(data);
}

// A stored order that would not place every button exactly once is outside
// input the page does not follow: the table order is used (and saved).
struct StoredOrderCase {
  const char *what;
  Bytes bytes;
};
class MalformedOrderTest : public FrontPageTest, public ::testing::WithParamInterface<StoredOrderCase> {};
TEST_P(MalformedOrderTest, GivesTheTableOrder) {
  const Bytes bytes = GetParam().bytes;
  Start([bytes](host::VariableStore &s) { s.SetRaw(u"FPLayoutOrder", FP_LAYOUT_ORDER_GUID, 7, bytes); });
  ASSERT_EQ(Stay(2), EFI_SUCCESS);
  EXPECT_EQ(ChildIds(FrontList()), kTableOrder);
  SaveLayoutOrder();
  EXPECT_EQ(Store().Data(u"FPLayoutOrder", FP_LAYOUT_ORDER_GUID), U16s({5, 6, 7, 8, 9}));
}
INSTANTIATE_TEST_SUITE_P(Orders, MalformedOrderTest,
                         ::testing::Values(StoredOrderCase{"TooShort", U16s({9, 8, 7, 6})}, StoredOrderCase{"TooLong", U16s({9, 8, 7, 6, 5, 5})},
                                           StoredOrderCase{"OddSize", Bytes{9, 0, 8, 0, 7, 0, 6, 0, 5}}, StoredOrderCase{"Empty", Bytes{}},
                                           StoredOrderCase{"IndexAbove9", U16s({9, 8, 7, 6, 10})},
                                           StoredOrderCase{"NotAButton", U16s({9, 8, 7, 6, 2})},
                                           StoredOrderCase{"AButtonTwice", U16s({9, 9, 7, 6, 5})},
                                           StoredOrderCase{"AllOnes", U16s({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF})}),
                         [](const ::testing::TestParamInfo<StoredOrderCase> &i) { return std::string(i.param.what); });

// A new order from the list is taken only when it is a permutation of the
// buttons; after a save, a new order makes a new buffer of all buttons.
TEST_F(FrontPageTest, ANewButtonOrderIsTakenAndSaved) {
  Start();
  ASSERT_EQ(StayWith([] {
              NodeItem *list = ItemOf(FrontList());
              UINT16 bad[5] = {9, 9, 7, 6, 5};
              Event(list, ITEM_EVENT_VALUE, bad);
              EXPECT_EQ(std::vector<UINT16>(FPLayoutOrder, FPLayoutOrder + 5), (std::vector<UINT16>{5, 6, 7, 8, 9}));
              UINT16 order[5] = {7, 5, 6, 9, 8};
              Event(list, ITEM_EVENT_VALUE, order);
              SaveLayoutOrder();
              UINT16 again[5] = {8, 7, 6, 5, 9};
              Event(list, ITEM_EVENT_VALUE, again);
              EXPECT_EQ(FPLayoutOrderCount, 5);
            }),
            EFI_SUCCESS);
  EXPECT_EQ(Store().Data(u"FPLayoutOrder", FP_LAYOUT_ORDER_GUID), U16s({7, 5, 6, 9, 8}));
  SaveLayoutOrder();
  EXPECT_EQ(Store().Data(u"FPLayoutOrder", FP_LAYOUT_ORDER_GUID), U16s({8, 7, 6, 5, 9}));
}

// A USB disk in a BBS path, a UEFI hard drive and a CD: three rows with the
// USB, hard-disk and CD looks; PendingBootOrderSize is 6. (The board's
// legacy BIOS has no CD, so a BBS CD group would not stay in BootOrder; the
// BBS CD is among the icon rules below.)
TEST_F(FrontPageTest, TheBootOrderEntriesGetTheirDeviceLooks) {
  Start([](host::VariableStore &s) {
    ReplaceBootOptions(s, {{0x101, BbsOption(5, u"USB disk")}, {0x102, HardDriveOption(u"Hard drive")}, {0x103, CdOption(u"CD drive")}},
                       U16s({0x101, 0x102, 0x103}));
  });
  ASSERT_EQ(StayWith([] {}), EFI_SUCCESS);
  EXPECT_EQ(ChildIds(PriorityList()), (std::vector<INT32>{65544, 65543, 65546}));
  EXPECT_EQ(PendingBootOrderSize, 6u);
  EXPECT_EQ(GetBootDeviceIconType(0x101), BOOT_ICON_USB);
  EXPECT_EQ(GetBootDeviceIconType(0x102), BOOT_ICON_HARD_DISK);
  EXPECT_EQ(GetBootDeviceIconType(0x103), BOOT_ICON_CD);
  EXPECT_EQ(GetBootDeviceIconType(0x4444), BOOT_ICON_HARD_DISK);  // no such option
  // Each row shows its option's name; its payload starts with the number.
  std::vector<UINT64> numbers;
  for (WidgetNode *row = PriorityList()->FirstChild; row != nullptr; row = row->Next) {
    NodeItem *item = ItemOf(row);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Kind, ITEM_KIND_BOOT_PRIORITY_ENTRY);
    EXPECT_EQ(row->LayoutTypeId, 1002u);
    numbers.push_back(*static_cast<const UINT64 *>(item->Payload));
  }
  EXPECT_EQ(numbers, (std::vector<UINT64>{0x101, 0x102, 0x103}));
  VOID *data = nullptr;
  UINT32 length = 0;
  GetNodeItemText(ItemOf(PriorityList()->FirstChild->Next), &data, &length);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::u16string(static_cast<const char16_t *>(data)), u"Hard drive");
  HeapFree(data);
}

// The icon rules by the first node of the option's path.
TEST(BootDeviceIcon, FollowsTheFirstNodeOfThePath) {
  struct Case {
    const char *what;
    Bytes path;
    UINT16 icon;
    UINT32 node;
  };
  auto bbs = [](uint8_t type, uint16_t deviceType) {
    return Bytes{type, BBS_BBS_DP, 10, 0, static_cast<uint8_t>(deviceType), static_cast<uint8_t>(deviceType >> 8), 0, 0, 0, 0, 0x7F, 0xFF, 4, 0};
  };
  const Case cases[] = {
      {"BBS floppy", bbs(BBS_DEVICE_PATH, 1), BOOT_ICON_FLOPPY, 65547},
      {"BBS CD-ROM", bbs(BBS_DEVICE_PATH, 3), BOOT_ICON_CD, 65546},
      {"BBS USB", bbs(BBS_DEVICE_PATH, 5), BOOT_ICON_USB, 65544},
      {"BBS USB, type bit 7 set", bbs(BBS_DEVICE_PATH | 0x80, 5), BOOT_ICON_USB, 65544},
      {"BBS hard drive", bbs(BBS_DEVICE_PATH, 2), BOOT_ICON_HARD_DISK, 65543},
      {"BBS network", bbs(BBS_DEVICE_PATH, 0x80), BOOT_ICON_HARD_DISK, 65543},
      {"BBS node too short for its type", Bytes{BBS_DEVICE_PATH, BBS_BBS_DP, 4, 0, 0x7F, 0xFF, 4, 0}, BOOT_ICON_HARD_DISK, 65543},
      {"media CD-ROM", Bytes{MEDIA_DEVICE_PATH, MEDIA_CDROM_DP, 4, 0, 0x7F, 0xFF, 4, 0}, BOOT_ICON_CD, 65546},
      {"media hard drive", Bytes{MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, 4, 0, 0x7F, 0xFF, 4, 0}, BOOT_ICON_HARD_DISK, 65543},
      {"hardware vendor", Bytes{1, 4, 4, 0, 0x7F, 0xFF, 4, 0}, BOOT_ICON_HARD_DISK, 65543},
  };
  BOOT_OPTION *const list = BootOptionList;
  const UINTN count = BootOptionCount;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes path = c.path;
    BOOT_OPTION option{};
    option.OptionNumber = 7;
    option.DevicePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(path.data());
    BootOptionList = &option;
    BootOptionCount = 1;
    const UINT16 icon = GetBootDeviceIconType(7);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(BootRowNodeId(icon), c.node);
    EXPECT_EQ(GetBootDeviceIconType(8), BOOT_ICON_HARD_DISK);  // no such option
  }
  BootOptionList = list;
  BootOptionCount = count;
}

// Event 9 of the list, then the exit button and Ok: the new BootOrder is in
// NVRAM and the front page shows. A second order and confirmation write the
// whole order again (the size of the first read, not 0).
TEST_F(FrontPageTest, ANewBootOrderConfirmedIsWritten) {
  Start([](host::VariableStore &s) {
    ReplaceBootOptions(s, {{1, VendorOption(1, u"One")}, {2, VendorOption(2, u"Two")}, {3, VendorOption(3, u"Three")}}, U16s({1, 2, 3}));
  });
  ASSERT_EQ(StayWith([this] {
              UINT16 order[3] = {3, 1, 2};
              Event(ItemOf(PriorityList()), ITEM_EVENT_VALUE, order);
              ASSERT_NE(PendingBootOrder, nullptr);
              Press(FindNodeById(BootPriorityRoot, 65538));
              EXPECT_EQ(ShownPageNode, ConfirmPageRoot);
              EXPECT_EQ(LastConfirmCode, CONFIRM_SAVE_BOOT_ORDER);
              Press(FindNodeById(ConfirmPageRoot, CONFIRM_NODE_OK));
              EXPECT_EQ(StoredBootOrder(), U16s({3, 1, 2}));
              EXPECT_EQ(ShownPageNode, FrontPageRoot);
              EXPECT_EQ(Session.ReturnPage, FrontPageRoot);
              UINT16 next[3] = {2, 3, 1};
              Event(ItemOf(PriorityList()), ITEM_EVENT_VALUE, next);
              EXPECT_EQ(PendingBootOrderSize, 6u);
              // A cancel on the page's root asks the same question.
              Event(ItemOf(BootPriorityRoot), ITEM_EVENT_CANCEL, nullptr);
              EXPECT_EQ(LastConfirmCode, CONFIRM_SAVE_BOOT_ORDER);
              Press(FindNodeById(ConfirmPageRoot, CONFIRM_NODE_CANCEL));
              EXPECT_EQ(ShownPageNode, BootPriorityRoot);
              EXPECT_NE(PendingBootOrder, nullptr);
              Press(FindNodeById(ConfirmPageRoot, CONFIRM_NODE_OK));
              EXPECT_EQ(StoredBootOrder(), U16s({2, 3, 1}));
            }),
            EFI_SUCCESS);
}

// BootOrder of odd size and of more entries than a list holds: the first
// rows are shown (at most 10), an order is taken only when it is one of the
// rows shown, and what is written back is exactly the size that was read,
// with the entries behind the rows and an odd last byte as read.
struct BootOrderCase {
  const char *what;
  Bytes order;
  size_t rows;
};
Bytes Entries(uint16_t Count) {
  Bytes out;
  for (uint16_t i = 0; i < Count; ++i) out.insert(out.end(), {static_cast<uint8_t>(i + 1), 0});
  return out;
}
class BootOrderSizeTest : public FrontPageTest, public ::testing::WithParamInterface<BootOrderCase> {};
TEST_P(BootOrderSizeTest, IsWrittenBackWhole) {
  const BootOrderCase c = GetParam();
  Start([&c](host::VariableStore &s) { ReplaceBootOptions(s, {}, c.order); });
  ASSERT_EQ(StayWith([&c] {
              EXPECT_EQ(ChildIds(PriorityList()).size(), c.rows);
              std::vector<UINT16> order;
              for (size_t i = 0; i < c.rows; ++i) order.push_back(static_cast<UINT16>(c.rows - i));
              order.resize(10, 0);
              UINT16 foreign[10] = {0x999, 2, 3, 4, 5, 6, 7, 8, 9, 10};
              Event(ItemOf(PriorityList()), ITEM_EVENT_VALUE, foreign);
              EXPECT_EQ(PendingBootOrder, nullptr);
              Event(ItemOf(PriorityList()), ITEM_EVENT_VALUE, order.data());
              if (c.rows == 0) {
                EXPECT_EQ(PendingBootOrder, nullptr);
                return;
              }
              EXPECT_EQ(PendingBootOrderSize, c.order.size());
              Press(FindNodeById(BootPriorityRoot, 65538));
              Press(FindNodeById(ConfirmPageRoot, CONFIRM_NODE_OK));
            },
                     false),
            EFI_SUCCESS);
  if (c.rows == 0) return;
  Bytes expected = c.order;
  for (size_t i = 0; i < c.rows; ++i) {
    expected[2 * i] = static_cast<uint8_t>(c.rows - i);
    expected[2 * i + 1] = 0;
  }
  EXPECT_EQ(StoredBootOrder(), expected);
}
INSTANTIATE_TEST_SUITE_P(Sizes, BootOrderSizeTest,
                         ::testing::Values(BootOrderCase{"OddSize", Bytes{1, 0, 2, 0, 3, 0, 0x7E}, 3},
                                           BootOrderCase{"FortyEntries", Entries(40), 10}, BootOrderCase{"TenEntries", Entries(10), 10},
                                           BootOrderCase{"OneByte", Bytes{0x7E}, 0}),
                         [](const ::testing::TestParamInfo<BootOrderCase> &i) { return std::string(i.param.what); });

// Without boot menu items the boot menu page's list is empty; with two,
// each has its entry and choosing one boots it.
TEST_F(FrontPageTest, WithoutBootMenuItemsTheListIsEmpty) {
  Start([](host::VariableStore &s) { ReplaceBootOptions(s, {}, Bytes{}); });
  ASSERT_EQ(StayWith([] {}), EFI_SUCCESS);
  ASSERT_NE(BootMenuRoot, nullptr);
  EXPECT_TRUE(ChildIds(MenuList()).empty());
  EXPECT_TRUE(ChildIds(PriorityList()).empty());
}

TEST_F(FrontPageTest, ABootMenuEntryChosenBootsIt) {
  Start([](host::VariableStore &s) {
    ReplaceBootOptions(s, {{0x21, VendorOption(0x21, u"Alpha")}, {0x22, VendorOption(0x22, u"Beta")}}, U16s({0x21, 0x22}));
  });
  ASSERT_EQ(StayWith([this] {
              ASSERT_EQ(ChildIds(MenuList()), (std::vector<INT32>{23, 23}));
              WidgetNode *second = MenuList()->FirstChild->Next;
              VOID *data = nullptr;
              UINT32 length = 0;
              GetNodeItemText(ItemOf(second), &data, &length);
              ASSERT_NE(data, nullptr);
              EXPECT_EQ(std::u16string(static_cast<const char16_t *>(data)), u"Beta");
              HeapFree(data);
              Store().ClearCalls();
              ModalSinglePass = 1;  // a message about the failed boot draws once
              Press(second);
              ModalSinglePass = 0;
              EXPECT_EQ(BootMenuSelection, 1u);
              bool booted = false;
              for (const host::VariableCall &call : Store().Calls())
                if (call.op == host::VariableCall::kSet && call.name == u"BootCurrent" && call.size == 2) booted = true;
              EXPECT_TRUE(booted);
            }),
            EFI_SUCCESS);
}

// The front page's buttons: boot priority and boot menu show their pages,
// the boot menu page's exit asks with code 24 and Ok shows the front page,
// leave ends the main loop.
TEST_F(FrontPageTest, TheButtonsLeadToThePages) {
  Start();
  ASSERT_EQ(StayWith([] {
              ShowPage(FrontPageRoot, ItemOf(FrontPageRoot));
              Press(FindNodeById(FrontPageRoot, 264));
              EXPECT_EQ(ShownPageNode, BootPriorityRoot);
              Press(FindNodeById(FrontPageRoot, 265));
              EXPECT_EQ(ShownPageNode, BootMenuRoot);
              Press(FindNodeById(BootMenuRoot, 18));
              EXPECT_EQ(LastConfirmCode, CONFIRM_FRONT_PAGE);
              Press(FindNodeById(ConfirmPageRoot, CONFIRM_NODE_CANCEL));
              EXPECT_EQ(ShownPageNode, BootMenuRoot);
              Press(FindNodeById(BootMenuRoot, 18));
              Press(FindNodeById(ConfirmPageRoot, CONFIRM_NODE_OK));
              EXPECT_EQ(ShownPageNode, FrontPageRoot);
              Press(FindNodeById(FrontPageRoot, 262));
              EXPECT_EQ(GetInputManager()->QuitMainLoop, 1);
            }),
            EFI_SUCCESS);
}

// A language chosen in setup reaches the front page and the boot pages:
// the static pages are refreshed with the rest (the front page's "Start"
// stayed English after French was chosen).
TEST_F(FrontPageTest, ALanguageChangeReachesTheFrontPage) {
  Start();
  ASSERT_EQ(StayWith([] {
              auto title = [] {
                auto *text = static_cast<CTextControl *>(FindNodeById(FrontPageRoot, 260)->Widget);
                return text != nullptr && text->DisplayText != nullptr ? std::u16string(text->DisplayText) : std::u16string();
              };
              ShowPage(FrontPageRoot, ItemOf(FrontPageRoot));
              EXPECT_EQ(title(), u"Start");
              CHAR8 saved[sizeof PlatformLangCache];
              CopyBytes(saved, PlatformLangCache, sizeof saved);
              CopyBytes(PlatformLangCache, "fr-FR", 6);
              RefreshStaticPages();
              ApplyNodeUpdates(FrontPageRoot);
              EXPECT_EQ(title(), u"D\u00e9marrer");
              CopyBytes(PlatformLangCache, saved, sizeof saved);
            }),
            EFI_SUCCESS);
}

}  // namespace
