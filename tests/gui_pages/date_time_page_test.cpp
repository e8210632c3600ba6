// The date and time page on the simulated board: opened from the advanced
// mode's clock it shows the clock's time, follows it while nobody edits,
// stops following at an edit, and Save writes the edited time, seconds
// included; Cancel writes nothing; each opening reads the clock again.
#include "gui/pages/dialogs/exit_page.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/features/date_time.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_descriptor.h"
#include "gui/pages/page_display.h"
#include "gui/pages/page_upcalls.h"
#include "tests/gui_pages/stay_fixture.h"

namespace {

using staytest::FrontEndStayTest;
using staytest::gOnTick;

bool SameTime(const EFI_TIME &a, const EFI_TIME &b) {
  return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour && a.Minute == b.Minute && a.Second == b.Second;
}

class DateTimePageTest : public FrontEndStayTest {
 protected:
  // A box's committed value, as the input box hands it to the page.
  static void Commit(UINT32 node, UINT32 value) {
    NodeItem *item = ItemOf(FindNodeById(DateTimePageRoot, static_cast<INT32>(node)));
    ASSERT_NE(item, nullptr) << node;
    UINT32 event = 9;
    PageUpcalls.OnItemEvent(reinterpret_cast<UINT64>(item), &event, &value);
  }
  EFI_TIME Clock() { return machine_->runtime()->Rtc().Now(); }
};

// The clock's row opens the page on the clock's time; while the page is
// live its time follows the clock, and a second opening reads it again.
TEST_F(DateTimePageTest, ThePageFollowsTheClockUntilAnEdit) {
  machine_->runtime()->Rtc().Set(EFI_TIME{2018, 8, 24, 9, 5, 7, 0, 0, 0, 0, 0});
  Start();
  WidgetNode *before = nullptr;
  EFI_TIME opened{}, followed{}, edited{};
  gOnTick = [&](int tick) {
    if (tick == 2) {
      before = ShownPageNode;
      ASSERT_TRUE(OpenPage(PAGE_DATE_TIME, nullptr));
      ASSERT_NE(DateTimePageRoot, nullptr);
      EXPECT_EQ(ShownPageNode, DateTimePageRoot);
      EXPECT_TRUE(SameTime(EditedDate, Clock()));
      opened = EditedDate;
    }
    // Time passes between the main loop's iterations: 50 ms each.
    machine_->platform().clock().Advance(50'000'000ull);
    if (tick == 150) {
      followed = EditedDate;
      EXPECT_TRUE(SameTime(EditedDate, Clock()) || EditedDate.Second + 1 == Clock().Second) << "live";
      Commit(DATE_TIME_NODE_SECOND, 42);
      Commit(DATE_TIME_NODE_YEAR, 2030);
      EXPECT_EQ(DateTimeLive, 0);
      edited = EditedDate;
    }
    if (tick == 299) {
      EXPECT_TRUE(SameTime(EditedDate, edited)) << "the boxes no longer follow the clock";
      OnDateTimeApply(nullptr);
      EXPECT_EQ(ShownPageNode, before);
    }
  };
  EXPECT_EQ(Stay(300), EFI_SUCCESS);
  EXPECT_NE(opened.Second, followed.Second) << "the clock moved on while the page was live";
  const EFI_TIME saved = Clock();
  EXPECT_EQ(saved.Year, 2030);
  EXPECT_EQ(saved.Month, 8);
  EXPECT_EQ(saved.Day, 24);
  EXPECT_EQ(saved.Second, 42) << "the seconds are written too (the clock may have run on since)";
}

// Cancel writes nothing; the next opening shows the clock's time again,
// not the abandoned edit.
TEST_F(DateTimePageTest, CancelWritesNothingAndTheNextOpeningReadsTheClock) {
  machine_->runtime()->Rtc().Set(EFI_TIME{2021, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0});
  Start();
  gOnTick = [&](int tick) {
    if (tick != 2) return;
    WidgetNode *before = ShownPageNode;
    ASSERT_TRUE(OpenPage(PAGE_DATE_TIME, nullptr));
    Commit(DATE_TIME_NODE_MONTH, 11);
    EXPECT_EQ(EditedDate.Month, 11);
    BackToPreviousPage(nullptr);  // Cancel
    EXPECT_EQ(ShownPageNode, before);
    EXPECT_EQ(Clock().Month, 3) << "nothing written";
    WidgetNode *first = DateTimePageRoot;
    ASSERT_TRUE(OpenPage(PAGE_DATE_TIME, nullptr));
    EXPECT_EQ(EditedDate.Month, 3);
    EXPECT_EQ(DateTimeLive, 1);
    EXPECT_NE(DateTimePageRoot, nullptr);
    (VOID)first;  // the tree is built anew at each opening
  };
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
}

}  // namespace
