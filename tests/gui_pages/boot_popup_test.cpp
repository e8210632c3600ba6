// The boot device popup on the simulated board: its rows are the boot menu
// items that are not disabled, a row boots the item it shows (the disabled
// ones skipped), the boot's return leaves setup on the page it was on, and
// without boot items a message and no popup.
#include <algorithm>
#include <string>
#include <vector>

#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/dialogs/exit_page.h"
#include "gui/pages/features/boot_popup.h"
#include "gui/pages/page_display.h"
#include "engine/hii_strings.h"
#include "post/boot/boot_options.h"
#include "support/pool.h"
#include "tests/gui_pages/stay_fixture.h"

namespace {

using staytest::FrontEndStayTest;
using staytest::gOnTick;

std::u16string U(const CHAR16 *s) { return s == nullptr ? std::u16string() : std::u16string(reinterpret_cast<const char16_t *>(s)); }

class BootPopupTest : public FrontEndStayTest {};

// The board's items with the SATA option disabled: every row but its, in
// item order, and the USB stick's row (its tool returns to the firmware)
// boots the USB stick's option, the disabled item before it skipped.
TEST_F(BootPopupTest, TheRowsSkipDisabledItemsAndARowBootsItsItem) {
  Start();
  std::vector<uint16_t> booted;
  board_->SetBootListener([&](const sim::BootEvent &e) { booted.push_back(e.option); });
  gOnTick = [&](int tick) {
    if (tick != 2) return;
    ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);  // as the boot flow does before setup
    for (UINTN i = 0; i < BootOptionCount; ++i)
      if (BootOptionList[i].OptionNumber == 2) BootOptionList[i].Attributes &= ~LOAD_OPTION_ACTIVE;
    const UINT16 count = CountBootMenuItems();
    std::vector<std::u16string> expected;
    for (UINT16 i = 0; i < count; ++i)
      if (!IsBootMenuItemDisabled(i, 0, 0, 0)) expected.push_back(U(GetBootMenuItemName(i, 0, 0)));
    ASSERT_GE(expected.size(), 2u);
    WidgetNode *before = ShownPageNode;
    Session.ReturnPage = before;
    OpenBootMenuPopup(nullptr);
    ASSERT_NE(BootPopupRoot, nullptr);
    ASSERT_EQ(ShownPageNode, BootPopupRoot);
    NodeItem *list = ItemOf(FindNodeById(BootPopupRoot, BOOT_POPUP_NODE_LIST));
    CallbackListData *rows = CallbackListOf(list);
    ASSERT_NE(rows, nullptr);
    std::vector<std::u16string> texts;
    INT32 usb = -1;
    for (UINT16 i = 0; i < rows->OptionCount; ++i) {
      texts.push_back(U(rows->OptionTexts[i]));
      if (texts.back().rfind(u"UEFI: USB Stick", 0) == 0) usb = i;
      EXPECT_NE(texts.back().rfind(u"UEFI OS (SATA HDD)", 0), 0u) << "the disabled item has no row";
    }
    EXPECT_EQ(texts, expected);
    ASSERT_GE(usb, 1) << "after the NVMe row";
    EXPECT_EQ(BootPopupItemOfRow(static_cast<UINT16>(rows->OptionCount), count), count) << "no row past the last";
    OnBootMenuPopupItem(list, &usb);
    EXPECT_EQ(booted, (std::vector<uint16_t>{3}));
    EXPECT_EQ(ShownPageNode, before) << "setup goes on on the page it was on";
  };
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
  const std::vector<std::string> calls = pointer_.Calls();
  auto at = [&](const std::string &c) { return std::find(calls.begin(), calls.end(), c) - calls.begin(); };
  EXPECT_LT(at("suspend"), at("hide"));
  EXPECT_LT(at("hide"), at("resume")) << "the pointer suspended and hidden around the boot, resumed after";
  EXPECT_LT(at("resume"), static_cast<std::ptrdiff_t>(calls.size()));
}

// More items than a byte counts: every one of them has its disabled flag,
// and the one shown item far past the 255th is the row's.
TEST_F(BootPopupTest, TheFlagsCoverEveryItemPastTwoHundredFiftyFive) {
  Start();
  gOnTick = [&](int tick) {
    if (tick != 2) return;
    ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
    BOOT_OPTION *saved = BootOptionList;
    const UINTN savedCount = BootOptionCount;
    UINTN uefi = savedCount;
    for (UINTN i = 0; i < savedCount; ++i)
      if (!IsBbsDevicePath(saved[i].DevicePath)) uefi = i;
    ASSERT_LT(uefi, savedCount);
    // 300 copies of one UEFI option (sharing its pool fields), all but one
    // of them inactive.
    std::vector<BOOT_OPTION> many(300, saved[uefi]);
    for (BOOT_OPTION &o : many) o.Attributes &= ~LOAD_OPTION_ACTIVE;
    many[280].Attributes |= LOAD_OPTION_ACTIVE;
    BootOptionList = many.data();
    BootOptionCount = many.size();
    EXPECT_EQ(CountBootMenuItems(), 300);
    EXPECT_EQ(BootPopupItemOfRow(0, 300), 280);
    EXPECT_EQ(BootPopupItemOfRow(1, 300), 300) << "one row only";
    OpenBootMenuPopup(nullptr);
    ASSERT_NE(BootPopupRoot, nullptr);
    CallbackListData *rows = CallbackListOf(ItemOf(FindNodeById(BootPopupRoot, BOOT_POPUP_NODE_LIST)));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->OptionCount, 1);
    BackToPreviousPage(nullptr);
    ReleaseBootMenuPopup();
    BootOptionList = saved;
    BootOptionCount = savedCount;
  };
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
}

// No boot item: the message, no popup.
TEST_F(BootPopupTest, WithoutBootItemsTheMessageAndNoPopup) {
  Start();
  gOnTick = [&](int tick) {
    if (tick != 2) return;
    BootOptionCount = 0;
    ModalSinglePass = 1;  // the message: one pass of its loop
    OpenBootMenuPopup(nullptr);
    ModalSinglePass = 0;
    EXPECT_EQ(BootPopupRoot, nullptr);
    CHAR16 *text = GetHiiString(ENGINE_STRING_HANDLE, DialogMessageRecord(0)->TextToken, nullptr);
    EXPECT_EQ(U(text), u"The system cannot find any bootable devices.");
    FreeAndClear(&text);
  };
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
}

}  // namespace
