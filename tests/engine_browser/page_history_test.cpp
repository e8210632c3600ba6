// The page history over the board's pages: moves recorded by (HII handle,
// form id), going back, cutting and growing.
#include "browser_fixture.h"
#include "engine/browser/page_history.h"

namespace browser_test {
namespace {

class History : public BoardBrowser {
 protected:
  UINT16 P(UINT16 form) { return static_cast<UINT16>(PageOfForm(form)); }
  std::vector<UINT16> Forms() {
    std::vector<UINT16> out;
    for (UINT32 i = 0; i < PageHistoryCount; ++i) out.push_back(static_cast<UINT16>(PageHistory[i].FormId));
    return out;
  }
};

TEST_F(History, MovesBackAndCuts) {
  const UINT16 w = P(0x10), x = P(0x11), y = P(0x12), z = P(0x13);
  // The page left by the first move is no entry.
  EXPECT_EQ(RecordPageHistory(w, x), EFI_NOT_FOUND);
  EXPECT_EQ(RecordPageHistory(x, y), EFI_NOT_FOUND);
  EXPECT_EQ(RecordPageHistory(y, z), EFI_NOT_FOUND);
  EXPECT_EQ(Forms(), (std::vector<UINT16>{0x11, 0x12, 0x13}));
  EXPECT_EQ(PageHistory[2].PreviousFormId, 0x12u);
  EXPECT_EQ(PageHistory[0].PreviousFormId, 0u);
  // Back from Z to Y drops and zeroes Z's entry.
  EXPECT_EQ(RecordPageHistory(z, y), EFI_SUCCESS);
  EXPECT_EQ(Forms(), (std::vector<UINT16>{0x11, 0x12}));
  EXPECT_EQ(PageHistory[2].FormId, 0u);
  EXPECT_EQ(PageHistory[2].HiiHandle, 0u);
  // Esc on Y gives X; on X, the first entry, nothing.
  UINT16 back = 0xFFFF;
  UINT32 position = 7;
  EXPECT_EQ(FindPageInHistory(y, &back, &position), EFI_SUCCESS);
  EXPECT_EQ(back, x);
  EXPECT_EQ(FindPageInHistory(x, &back, &position), EFI_NOT_FOUND);
  EXPECT_EQ(position, 0u);
  // A later move to X cuts the history to that one entry; a move to the
  // current page records nothing.
  EXPECT_EQ(RecordPageHistory(y, x), EFI_NOT_FOUND);
  EXPECT_EQ(Forms(), (std::vector<UINT16>{0x11}));
  EXPECT_EQ(RecordPageHistory(x, x), EFI_SUCCESS);
  EXPECT_EQ(PageHistoryCount, 1u);
  // A page index without object.
  EXPECT_EQ(RecordPageHistory(x, static_cast<UINT16>(app->PageCount + 3)), EFI_ABORTED);
}

TEST_F(History, AFullHistoryGrowsByTwentyAndKeepsItsEntries) {
  // Alternating between two pages that are never found again as
  // predecessors would cut; appending needs distinct predecessors, so the
  // capacity is filled directly and one more move appended.
  const UINT16 x = P(0x11), y = P(0x12);
  ASSERT_EQ(RecordPageHistory(P(0x10), x), EFI_NOT_FOUND);
  const UINT32 capacity = PageHistoryCapacity;
  ASSERT_EQ(capacity, app->PageCount + PAGE_HISTORY_GROWTH);
  for (UINT32 i = 1; i < capacity; ++i) PageHistory[i] = {0x1234, 0x7000 + i, 0x1234, 0x6FFF + i};
  PageHistoryCount = capacity;
  EXPECT_EQ(RecordPageHistory(x, y), EFI_NOT_FOUND);
  EXPECT_EQ(PageHistoryCapacity, capacity + PAGE_HISTORY_GROWTH);
  EXPECT_EQ(PageHistoryCount, capacity + 1);
  EXPECT_EQ(PageHistory[0].FormId, 0x11u);
  EXPECT_EQ(PageHistory[capacity - 1].FormId, 0x7000u + capacity - 1);
  EXPECT_EQ(PageHistory[capacity].FormId, 0x12u);
  EXPECT_EQ(PageHistory[capacity + 1].FormId, 0u);
}

TEST_F(History, EscOnATopPageWithoutHistoryStaysAndOnASubPageFollowsIt) {
  Show(0x10);
  const UINT32 advanced = app->CurrentPage;
  EXPECT_EQ(Press(SCAN_ESC, 0), EFI_SUCCESS);
  EXPECT_EQ(app->CurrentPage, advanced);
  // Into a sub-page through its submenu, then back: the history has it.
  Press(SCAN_DOWN, 0);
  Press(0, CHAR_CARRIAGE_RETURN);
  ASSERT_EQ(app->CurrentPage, PageOfForm(0x12));
  EXPECT_EQ(PageHistoryCount, 1u);
  Press(SCAN_ESC, 0);
  EXPECT_EQ(app->CurrentPage, advanced);
  // The focus went to the sub-page's first control that takes it.
  // FindControlOnPage looks in the current page's main frame.
  BROWSER_CONTROL *cpu = Main()->Controls[0];
  EXPECT_EQ(FindControlOnPage(CONTROL_TYPE_REF, cpu->Control.HiiHandle, cpu->Control.QuestionId), cpu);
  EXPECT_EQ(FindControlOnPage(CONTROL_TYPE_ONE_OF, cpu->Control.HiiHandle, cpu->Control.QuestionId), nullptr);
  EXPECT_FALSE(PageControlOwnsInput(BrowserPageAt(app->CurrentPage)));
}

}  // namespace
}  // namespace browser_test
