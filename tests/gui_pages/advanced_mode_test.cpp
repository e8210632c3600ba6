// The advanced mode over the simulated board's form sets: the tabs, a
// three-level sub-page path with its breadcrumb and the way back, pages
// built once and kept, and the help line following the focused row.
#include <string>
#include <vector>

#include "engine/forms/page_model.h"
#include "engine/store/setup_data.h"
#include "gui/pages/modes/advanced_mode.h"
#include "gui/pages/engine/engine_rows.h"
#include "gui/pages/engine/item_events.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/page_display.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_descriptor.h"
#include "gui/framework/controls/option_list.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/features/hotkeys.h"
#include "gui/pages/modes/front_page.h"
#include "sim/board/board_layout.h"
#include "tests/gui_pages/stay_fixture.h"
#include "uefi/protocols/simple_text_in.h"

namespace {

using staytest::FrontEndStayTest;
using staytest::gOnTick;

std::u16string TextOf(NodeItem *item) {
  VOID *data = nullptr;
  UINT32 length = 0;
  GetNodeItemText(item, &data, &length);
  std::u16string s = data != nullptr ? std::u16string(static_cast<const char16_t *>(data)) : u"<none>";
  HeapFree(data);
  return s;
}

std::u16string HelpLine() {
  NodeItem *item = ItemOf(FindNodeById(AdvancedMode.AdvancedRoot, FRAME_NODE_HELP));
  return item != nullptr && item->Text != nullptr ? std::u16string(static_cast<const char16_t *>(item->Text)) : u"";
}

UINT16 AdvancedPage(UINT16 formId) {
  UINT16 index = 0xFFFF;
  EXPECT_EQ(FindPageByFormSetGuid(&sim::kAdvancedFormSetGuid, formId, &index), EFI_SUCCESS) << formId;
  return index;
}

WidgetNode *RowList(WidgetNode *page) { return FindFormNode(page); }

// The sub-page header's back button, or null for a page without one.
WidgetNode *BackButton(WidgetNode *page) {
  WidgetNode *rows = RowList(page);
  WidgetNode *header = rows != nullptr ? rows->FirstChild : nullptr;
  return header != nullptr && header->NodeId == ROW_NODE_FORM_HEADER ? header->FirstChild : nullptr;
}

ADVANCED_TAB_DATA *TabOf(const char16_t *title) {
  WidgetNode *row = FindNodeById(AdvancedMode.AdvancedRoot, FRAME_NODE_TABS);
  for (WidgetNode *tab = row != nullptr ? row->FirstChild : nullptr; tab != nullptr; tab = tab->Next)
    if (TextOf(ItemOf(tab)) == title) return static_cast<ADVANCED_TAB_DATA *>(ItemOf(tab)->Payload);
  return nullptr;
}

class AdvancedModeTest : public FrontEndStayTest {
 protected:
  // Runs the checks at the stay's first iteration.
  void AtFirstTick(const std::function<void()> &checks) {
    Start();
    bool ran = false;
    gOnTick = [&](int tick) {
      if (tick != 1) return;
      checks();
      ran = true;
    };
    EXPECT_EQ(Stay(2), EFI_SUCCESS);
    EXPECT_TRUE(ran);
  }
};

// One tab per top-level page of the board's form sets, in page table order,
// each showing its page's title and remembering that page; the session opens
// on the first tab's page, which has no header and one row per question.
TEST_F(AdvancedModeTest, TheTabsAreTheBoardsTopLevelPages) {
  AtFirstTick([] {
    WidgetNode *row = FindNodeById(AdvancedMode.AdvancedRoot, FRAME_NODE_TABS);
    ASSERT_NE(row, nullptr);
    std::vector<std::u16string> titles;
    for (WidgetNode *tab = row->FirstChild; tab != nullptr; tab = tab->Next) {
      titles.push_back(TextOf(ItemOf(tab)));
      auto *data = static_cast<ADVANCED_TAB_DATA *>(ItemOf(tab)->Payload);
      PAGE_RECORD *page = nullptr;
      ASSERT_EQ(GetPageRecord(data->PageIndex, &page), EFI_SUCCESS);
      EXPECT_EQ(data->TabFormId, page->FormId);
      EXPECT_EQ(data->LastPageIndex, data->PageIndex);
      EXPECT_EQ(page->ParentPageIndex, 0);
    }
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"Main", u"Advanced", u"Boot", u"Security", u"Tool", u"Exit"}));
    EXPECT_EQ(AdvancedMode.TabCount, 6u);
    ASSERT_NE(AdvancedMode.CurrentAdvancedPage, nullptr);
    EXPECT_EQ(AdvancedMode.CurrentAdvancedPage, FindOpenAdvancedPage(AdvancedMode.AdvancedPageIndex));
    EXPECT_EQ(AdvancedMode.CurrentFormId, 0x2714);
    EXPECT_EQ(BackButton(AdvancedMode.CurrentAdvancedPage), nullptr) << "a top-level page has no header";
    UINTN rows = 0;
    for (WidgetNode *r = RowList(AdvancedMode.CurrentAdvancedPage)->FirstChild; r != nullptr; r = r->Next) ++rows;
    EXPECT_EQ(rows, 8u);
  });
}

// Advanced > CPU Configuration > USB Configuration (the last re-parented for
// the test): the deepest page's back button reads the whole path, and each
// back (the button, or Esc on the page) opens the parent until the tab's
// page, which has no header; the tab remembers the page last opened in it.
TEST_F(AdvancedModeTest, AThreeLevelPathWithItsBreadcrumbAndTheWayBack) {
  AtFirstTick([] {
    const UINT16 advanced = AdvancedPage(0x10), cpu = AdvancedPage(0x11), usb = AdvancedPage(0x14);
    PAGE_RECORD *usbPage = nullptr;
    ASSERT_EQ(GetPageRecord(usb, &usbPage), EFI_SUCCESS);
    usbPage->ParentPageIndex = cpu;
    OpenAdvancedPage(usb);
    EXPECT_EQ(AdvancedMode.CurrentFormId, 0x14);
    EXPECT_EQ(AdvancedMode.CurrentPageIndex, usb);
    WidgetNode *back = BackButton(AdvancedMode.CurrentAdvancedPage);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(TextOf(ItemOf(back)), u"Advanced\\CPU Configuration\\USB Configuration");
    ADVANCED_TAB_DATA *tab = TabOf(u"Advanced");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->LastPageIndex, usb);

    // The back button as the pointer clicks it.
    UINT32 event = ITEM_EVENT_VALUE;
    OnItemEvent(reinterpret_cast<UINTN>(ItemOf(back)), &event, nullptr);
    EXPECT_EQ(AdvancedMode.CurrentFormId, 0x11);
    back = BackButton(AdvancedMode.CurrentAdvancedPage);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(TextOf(ItemOf(back)), u"Advanced\\CPU Configuration");

    // Esc on the page goes back one more level.
    event = ITEM_EVENT_CANCEL;
    OnItemEvent(reinterpret_cast<UINTN>(ItemOf(AdvancedMode.AdvancedRoot)), &event, nullptr);
    EXPECT_EQ(AdvancedMode.CurrentFormId, 0x10);
    EXPECT_EQ(AdvancedMode.CurrentPageIndex, advanced);
    EXPECT_EQ(BackButton(AdvancedMode.CurrentAdvancedPage), nullptr);
  });
}

// The engine's request to leave a sub-page (a driver's form-level exit)
// opens its parent within the frame, which stays the page shown.
TEST_F(AdvancedModeTest, TheEnginesExitRequestOnASubPageOpensItsParentInTheFrame) {
  AtFirstTick([] {
    OpenAdvancedPage(AdvancedPage(0x10));
    OpenAdvancedPage(AdvancedPage(0x12));
    EXPECT_EQ(ActionExitWithoutSaving(), EFI_UNSUPPORTED);
    EXPECT_EQ(AdvancedMode.CurrentFormId, 0x10);
    EXPECT_EQ(ShownPageNode, AdvancedMode.AdvancedRoot);
    EXPECT_EQ(Session.ReturnPage, AdvancedMode.AdvancedRoot);
    EXPECT_EQ(LastConfirmCode, 0);
  });
}

// A page is built on its first opening and kept: opening it again shows the
// same node, nothing more is built, and the others are hidden. A tab opens
// the page last opened in it; a page index without a record opens nothing.
TEST_F(AdvancedModeTest, APageIsBuiltOnceAndKept) {
  AtFirstTick([] {
    const UINT16 advanced = AdvancedPage(0x10), cpu = AdvancedPage(0x11);
    EXPECT_EQ(FindOpenAdvancedPage(cpu), nullptr) << "not needed yet";
    OpenAdvancedPage(cpu);
    WidgetNode *built = FindOpenAdvancedPage(cpu);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(AdvancedMode.CurrentAdvancedPage, built);
    OpenAdvancedPage(advanced);
    UINTN count = 0;
    while (AdvancedFormNode(count) != nullptr) ++count;
    EXPECT_EQ(count, 3u) << "the first page, the CPU page and the Advanced page";
    CWidget *cpuWidget = built->Widget->GetWidget();
    EXPECT_FALSE(cpuWidget->IsVisible()) << "hidden behind the page shown";
    OpenAdvancedPage(cpu);
    EXPECT_EQ(FindOpenAdvancedPage(cpu), built);
    EXPECT_EQ(AdvancedMode.CurrentAdvancedPage, built);
    EXPECT_TRUE(cpuWidget->IsVisible());
    UINTN again = 0;
    while (AdvancedFormNode(again) != nullptr) ++again;
    EXPECT_EQ(again, count);

    // The Main tab, then the Advanced tab again: back on the CPU page.
    WidgetNode *row = FindNodeById(AdvancedMode.AdvancedRoot, FRAME_NODE_TABS);
    NodeItem *mainTab = ItemOf(row->FirstChild), *advancedTab = ItemOf(row->FirstChild->Next);
    UINT32 event = ITEM_EVENT_VALUE;
    OnItemEvent(reinterpret_cast<UINTN>(mainTab), &event, nullptr);
    EXPECT_EQ(AdvancedMode.CurrentFormId, 0x2714);
    OnItemEvent(reinterpret_cast<UINTN>(advancedTab), &event, nullptr);
    EXPECT_EQ(AdvancedMode.CurrentAdvancedPage, built);
    EXPECT_EQ(AdvancedMode.AdvancedFocusItem, advancedTab);

    WidgetNode *shown = AdvancedMode.CurrentAdvancedPage;
    OpenAdvancedPage(0xFFF0);
    EXPECT_EQ(AdvancedMode.CurrentAdvancedPage, shown);
  });
}

// The help line shows the help of the focused row's question and follows
// the focus as the arrow keys move it; a row losing the focus empties it.
TEST_F(AdvancedModeTest, TheHelpLineFollowsTheFocus) {
  Start();
  std::vector<std::u16string> seen;
  gOnTick = [&](int tick) {
    if (tick == 1) {
      OpenAdvancedPage(AdvancedPage(0x10));
      seen.push_back(HelpLine());
      board_->Keyboard().PushKey(SCAN_DOWN, 0, machine_->platform().clock().Now());
    }
    if (tick == 4) {
      seen.push_back(HelpLine());
      board_->Keyboard().PushKey(SCAN_DOWN, 0, machine_->platform().clock().Now());
    }
    if (tick == 7) {
      seen.push_back(HelpLine());
      NodeItem *row = ItemOf(RowList(AdvancedMode.CurrentAdvancedPage)->FirstChild);
      ShowHelpText(row, 1);
      seen.push_back(HelpLine());
      ShowRowHelp(row);
      board_->Keyboard().PushKey(0, u'\r', machine_->platform().clock().Now());
    }
    if (tick == 10) {
      // Enter opened the sub-page: its header's back button has the focus, no row.
      EXPECT_EQ(AdvancedMode.CurrentFormId, 0x13);
      seen.push_back(HelpLine());
    }
  };
  EXPECT_EQ(Stay(11), EFI_SUCCESS);
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"Processor settings", u"Audio, LAN and serial port", u"SATA and NVMe settings", u"", u""}));
}

}  // namespace
