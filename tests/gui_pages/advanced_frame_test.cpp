// The advanced mode's frame on the simulated board: the tabs stand in a
// horizontal list, the keyboard moves among them from anywhere in a page and
// opens the tab it is on, and the top bar shows the live clock.
#include <string>
#include <vector>

#include "gui/framework/containers/horizontal_list.h"
#include "gui/framework/controls/clock_control.h"
#include "gui/framework/controls/layout_ids.h"
#include "gui/framework/pointer_dispatcher.h"
#include "gui/pages/modes/advanced_mode.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/dialogs/exit_page.h"
#include "gui/pages/engine/item_events.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/page_display.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_descriptor.h"
#include "gui/framework/controls/option_list.h"
#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/features/hotkeys.h"
#include "gui/pages/modes/front_page.h"
#include "tests/gui_pages/stay_fixture.h"
#include "uefi/protocols/simple_text_in.h"

namespace {

using staytest::FrontEndStayTest;
using staytest::gOnTick;

CWidget *Focused() { return GetPointerDispatcher()->Focus->GetFocused(); }

WidgetNode *TabRow() { return FindNodeById(AdvancedMode.AdvancedRoot, FRAME_NODE_TABS); }

// The index of the tab that has the focus, or -1.
WidgetNode *NodeOfWidget(WidgetNode *n, CWidget *w) {
  for (; n != nullptr; n = n->Next) {
    if (n->Widget != nullptr && n->Widget->GetWidget() == w) return n;
    if (WidgetNode *f = NodeOfWidget(n->FirstChild, w)) return f;
  }
  return nullptr;
}

int FocusedTab() {
  int i = 0;
  for (WidgetNode *tab = TabRow()->FirstChild; tab != nullptr; tab = tab->Next, ++i)
    if (tab->Widget != nullptr && tab->Widget->GetWidget() == Focused()) return i;
  return -1;
}

void Frame();

class AdvancedFrameTest : public FrontEndStayTest {
 protected:
  // Keys pressed one per three iterations from the first; Check runs after
  // each key has been taken, with the key's number.
  void Keys(const std::vector<std::pair<UINT16, CHAR16>> &keys, const std::function<void(size_t)> &check) {
    Start();
    gOnTick = [&](int tick) {
      if (tick % 3 != 1) return;
      const size_t done = (size_t)(tick / 3);
      if (done > 0) check(done - 1);
      if (done < keys.size()) board_->Keyboard().PushKey(keys[done].first, keys[done].second, machine_->platform().clock().Now());
    };
    EXPECT_EQ(Stay((int)keys.size() * 3 + 2), EFI_SUCCESS);
  }
};

// The tab row is a horizontal list that opens the tab an arrow brings the
// focus to; the top buttons stand in one too; the clock row shows the clock,
// which reports to the item events with its handler.
TEST_F(AdvancedFrameTest, TheTabsStandInAHorizontalListAndTheTopBarShowsTheClock) {
  Start();
  bool ran = false;
  gOnTick = [&](int tick) {
    if (tick == 1) {
      Frame();
      ran = true;
    }
  };
  EXPECT_EQ(Stay(2), EFI_SUCCESS);
  EXPECT_TRUE(ran);
}

void Frame() {
  WidgetNode *row = TabRow();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->LayoutTypeId, LAYOUT_HORIZONTAL_LIST);
  CElement *owner = row->Widget != nullptr ? row->Widget->GetWidget()->GetOwner() : nullptr;
  ASSERT_NE(owner, nullptr);
  EXPECT_TRUE(owner->IsClassTag(&HorizontalListContainerTag));
  auto *list = static_cast<CHorizontalListContainer *>(row->Widget);
  EXPECT_EQ(list->ActivateOnFocus, 1);
  EXPECT_EQ(list->StopAtEnds, 0);
  for (WidgetNode *tab = row->FirstChild; tab != nullptr; tab = tab->Next)
    EXPECT_EQ(tab->Widget->GetWidget()->GetParent(), list->GetInnerWidget());
  EXPECT_EQ(FindNodeById(AdvancedMode.AdvancedRoot, 30732)->LayoutTypeId, LAYOUT_HORIZONTAL_LIST);
  WidgetNode *clockNode = FindNodeById(AdvancedMode.AdvancedRoot, 30729);
  ASSERT_NE(clockNode, nullptr);
  ASSERT_NE(clockNode->Widget, nullptr);
  auto *clock = static_cast<CClockControl *>(clockNode->Widget);
  EXPECT_NE(clock->TimerHandle, 0u);
  EXPECT_TRUE(clock->GetWidget()->IsVisible());
  EXPECT_EQ(clockNode->Clickable, 1) << "its handler stands for the date and time page";
  EXPECT_EQ(clock->GetItemCallback(), OnItemEvent);
}

// The bottom bar's "Last Modified" button opens the change log's page and
// its "Hot Keys" button the general help; a click reaches each through the
// item events (event 9).
TEST_F(AdvancedFrameTest, TheBottomBarsButtonsOpenTheChangeLogAndTheHelp) {
  Start();
  bool ran = false;
  gOnTick = [&](int tick) {
    if (tick != 1) return;
    auto click = [](INT32 nodeId) {
      WidgetNode *node = FindNodeById(AdvancedMode.AdvancedRoot, nodeId);
      ASSERT_NE(node, nullptr) << nodeId;
      EXPECT_EQ(node->Clickable, 1) << nodeId;
      UINT32 event = 9;
      OnItemEvent((UINT64)(UINTN)ItemOf(node), &event, nullptr);
    };
    click(30770);
    EXPECT_NE(EventLogPageRoot, nullptr);
    EXPECT_EQ(ShownPageNode, EventLogPageRoot) << "Last Modified";
    ShowPage(AdvancedMode.AdvancedRoot, nullptr);
    LastConfirmCode = 0;
    click(30733);
    EXPECT_EQ(ShownPageNode, ConfirmPageRoot) << "Hot Keys";
    EXPECT_EQ(LastConfirmCode, CONFIRM_MESSAGE);
    ShowPage(AdvancedMode.AdvancedRoot, nullptr);
    ran = true;
  };
  EXPECT_EQ(Stay(2), EFI_SUCCESS);
  EXPECT_TRUE(ran);
  LastConfirmCode = 0;
}

// From a row of the first page, Right opens the next tab's page and puts the
// focus on its first row (or on its tab when it has none), round to the
// first tab after the last; Left goes back; each change goes through the
// tab callback, which remembers the tab.
TEST_F(AdvancedFrameTest, LeftAndRightOpenTheNeighbouringTabsFromAnywhereInAPage) {
  struct Seen {
    UINT16 form;
    int focusedTab;
    bool inPage;
    NodeItem *tabItem;
  };
  std::vector<Seen> seen;
  std::vector<NodeItem *> tabs;
  Keys({{SCAN_DOWN, 0}, {SCAN_RIGHT, 0}, {SCAN_RIGHT, 0}, {SCAN_RIGHT, 0}, {SCAN_RIGHT, 0}, {SCAN_RIGHT, 0}, {SCAN_RIGHT, 0}, {SCAN_LEFT, 0}},
       [&](size_t) {
         if (tabs.empty())
           for (WidgetNode *t = TabRow()->FirstChild; t != nullptr; t = t->Next) tabs.push_back(ItemOf(t));
         bool inPage = false;
         for (CWidget *w = Focused(); w != nullptr; w = w->GetParent())
           if (w == AdvancedMode.CurrentAdvancedPage->Widget->GetWidget()) inPage = true;
         seen.push_back({AdvancedMode.CurrentFormId, FocusedTab(), inPage, AdvancedMode.AdvancedFocusItem});
       });
  ASSERT_EQ(tabs.size(), 6u);
  ASSERT_EQ(seen.size(), 8u);
  const Seen want[] = {
      {0x2714, -1, true, nullptr},   // Down on the first page: still Main
      {0x10, -1, true, tabs[1]},     // Advanced
      {0x20, -1, true, tabs[2]},     // Boot
      {0x30, -1, true, tabs[3]},     // Security
      {0x40, 4, false, tabs[4]},     // Tool: nothing to focus in the page, its tab keeps the focus
      {0x50, 5, false, tabs[5]},     // Exit
      {0x2714, -1, true, tabs[0]},   // round to Main
      {0x50, 5, false, tabs[5]},     // Left: back to Exit
  };
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].form, want[i].form) << "key " << i;
    EXPECT_EQ(seen[i].focusedTab, want[i].focusedTab) << "key " << i;
    EXPECT_EQ(seen[i].inPage, want[i].inPage) << "key " << i;
    EXPECT_EQ(seen[i].tabItem, want[i].tabItem) << "key " << i;
  }
}

}  // namespace
