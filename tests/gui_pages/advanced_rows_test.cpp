// The rows of the advanced mode's engine pages over a small form set: the
// row kinds and their node ids, the separator line, the sub-page header
// and the pages that are never built.
#include <gtest/gtest.h>

#include "gui/framework/controls/layout_ids.h"
#include "gui/pages/modes/advanced_mode.h"
#include "pages_fixture.h"

namespace pagestest {
namespace {

class AdvancedRowsTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    Build([](ifr::Builder &b) {
      b.Form(1, b.Str(u"Top"), [&] {
        b.Subtitle(b.Str(u"Section"), 0);
        b.Text(b.Str(u"Line"), 0, b.Str(u":--:"));
        b.Text(b.Str(u"Version"), 0, b.Str(u"1.0"));
        b.Ref(ifr::Question{.prompt = b.Str(u"Deeper"), .help = b.Str(u"Go down"), .id = 0x50}, 2);
      });
      b.Form(2, b.Str(u"Deeper"), [&] { b.Text(b.Str(u"Inside"), 0, b.Str(u"x")); });
      b.Form(10005, b.Str(u"Never"), [&] { b.Text(b.Str(u"Hidden"), 0, b.Str(u"x")); });
      // The page with the special look, and the page whose lists follow
      // the pointer.
      b.Form(10075, b.Str(u"Look"), [&] {
        b.Subtitle(b.Str(u"Heading"), 0);
        b.Text(b.Str(u"Line"), 0, b.Str(u":--:"));
        b.Text(b.Str(u"Speed"), 0, b.Str(u"fast"));
      });
      b.Form(10013, b.Str(u"Follow"), [&] {
        b.OneOf({.prompt = b.Str(u"Called"), .id = 0x60, .varStore = cfgtest::kBufferStoreId, .varOffset = 0, .flags = EFI_IFR_FLAG_CALLBACK},
                EFI_IFR_NUMERIC_SIZE_1, [&] { b.Option(b.Str(u"A"), ifr::Value::U8(0)); });
        b.OneOf({.prompt = b.Str(u"Plain"), .id = 0x61, .varStore = cfgtest::kBufferStoreId, .varOffset = 1}, EFI_IFR_NUMERIC_SIZE_1,
                [&] { b.Option(b.Str(u"A"), ifr::Value::U8(0)); });
      });
    });
    pages = PagesOfFormSet();
    ASSERT_EQ(pages.size(), 5u);
    PAGE_RECORD *deeper = nullptr;
    ASSERT_EQ(GetPageRecord(pages[1], &deeper), EFI_SUCCESS);
    deeper->ParentPageIndex = pages[0];
    BuildAdvancedFrame();
    ASSERT_NE(AdvancedMode.AdvancedRoot, nullptr);
  }
  void TearDown() override {
    ReleaseAdvancedMode();
    PagesTest::TearDown();
  }
  static std::vector<WidgetNode *> Rows(WidgetNode *page) {
    std::vector<WidgetNode *> out;
    for (WidgetNode *r = FindFormNode(page)->FirstChild; r != nullptr; r = r->Next) out.push_back(r);
    return out;
  }
  std::vector<UINT16> pages;
};

TEST_F(AdvancedRowsTest, RowKindsTheSeparatorAndTheHeader) {
  BuildAdvancedPage(pages[0], pages[2] + 1);
  WidgetNode *top = FindOpenAdvancedPage(pages[0]);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(FindAdvancedPage(1), top);
  EXPECT_EQ(FindOpenAdvancedPage(pages[2]), nullptr) << "form 10005 is never shown";
  EXPECT_EQ(ItemOf(top)->Kind, ITEM_KIND_PAGE_ITEM);
  EXPECT_EQ(top->NodeId, FRAME_NODE_PAGE);
  EXPECT_EQ(FindFormNode(top)->NodeId, FRAME_NODE_ROW_LIST);

  std::vector<WidgetNode *> rows = Rows(top);
  ASSERT_EQ(rows.size(), 4u) << "a top page has no header";
  EXPECT_EQ(rows[0]->NodeId, ROW_NODE_SUBTITLE_ROW);
  EXPECT_EQ(rows[0]->FirstChild->Next, nullptr) << "a subtitle has no value";
  // ":--:" shows a line in place of the prompt and no value.
  EXPECT_EQ(rows[1]->FirstChild->LayoutTypeId, LAYOUT_SEPARATOR);
  EXPECT_EQ(rows[1]->FirstChild->NodeId, FRAME_NODE_SEPARATOR_ROW);
  EXPECT_EQ(rows[1]->FirstChild->Next, nullptr);
  EXPECT_EQ(rows[2]->FirstChild->LayoutTypeId, LAYOUT_TEXT);
  ASSERT_NE(rows[2]->FirstChild->Next, nullptr) << "a text pair keeps its value";
  EXPECT_EQ(rows[3]->NodeId, ROW_NODE_REF_ROW);
  EXPECT_EQ(rows[3]->FirstChild->LayoutTypeId, LAYOUT_BUTTON);
  EXPECT_EQ(rows[3]->FirstChild->Next->NodeId, ROW_NODE_REF_MARK) << "a reference gets its mark, no value";
  for (WidgetNode *row : rows) EXPECT_EQ(ItemOf(row)->Handler, ShowRowHelp);

  // The deeper page starts with its header: the back button shows the path.
  WidgetNode *deeper = FindOpenAdvancedPage(pages[1]);
  ASSERT_NE(deeper, nullptr);
  rows = Rows(deeper);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->NodeId, ROW_NODE_FORM_HEADER);
  NodeItem *back = ItemOf(rows[0]->FirstChild);
  EXPECT_EQ(back->Kind, ITEM_KIND_BREADCRUMB);
  EXPECT_EQ(back->Handler, OnAdvancedPageBack);
  // (page index 1 is the engine's main page, which the path leaves out)
  ASSERT_EQ(pages[0], 1);
  EXPECT_EQ(TextOf(back), u"Deeper");

  // Built once: a second build of the range adds nothing.
  BuildAdvancedPage(pages[0], pages[2] + 1);
  EXPECT_EQ(FindOpenAdvancedPage(pages[0]), top);
  EXPECT_EQ(AdvancedFormNode(2), nullptr);
}

// The page with the special look gives its subtitles, text prompts and
// their values node ids of their own (the line stays a line); on the page
// whose lists follow the pointer a one-of with a callback is read every
// three ticks.
TEST_F(AdvancedRowsTest, TheSpecialLookAndThePointerPageRows) {
  BuildAdvancedPage(pages[3], pages[4] + 1);
  WidgetNode *look = FindOpenAdvancedPage(pages[3]);
  ASSERT_NE(look, nullptr);
  std::vector<WidgetNode *> rows = Rows(look);
  // (a page that is not a tab's starts with its header)
  if (!rows.empty() && rows[0]->NodeId == ROW_NODE_FORM_HEADER) rows.erase(rows.begin());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]->NodeId, ROW_NODE_SUBTITLE_ROW);
  EXPECT_EQ(rows[0]->FirstChild->NodeId, ROW_NODE_SPECIAL_SUBTITLE);
  EXPECT_EQ(rows[1]->FirstChild->NodeId, FRAME_NODE_SEPARATOR_ROW);
  EXPECT_EQ(rows[2]->FirstChild->NodeId, ROW_NODE_SPECIAL_TEXT_PROMPT);
  ASSERT_NE(rows[2]->FirstChild->Next, nullptr);
  EXPECT_EQ(rows[2]->FirstChild->Next->NodeId, ROW_NODE_SPECIAL_TEXT_VALUE);

  WidgetNode *follow = FindOpenAdvancedPage(pages[4]);
  ASSERT_NE(follow, nullptr);
  rows = Rows(follow);
  if (!rows.empty() && rows[0]->NodeId == ROW_NODE_FORM_HEADER) rows.erase(rows.begin());
  ASSERT_EQ(rows.size(), 2u);
  NodeItem *called = ItemOf(rows[0]->FirstChild->Next);
  NodeItem *plain = ItemOf(rows[1]->FirstChild->Next);
  ASSERT_NE(called, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(called->RefreshCountdown, 3);
  EXPECT_EQ(called->RefreshInterval, 3);
  EXPECT_EQ(plain->RefreshCountdown, 0) << "no callback: not read again";
}

// A removed form set's pages are skipped until they are built anew.
TEST_F(AdvancedRowsTest, ARemovedPageIsSkippedAndBuiltAnew) {
  BuildAdvancedPage(pages[0], pages[0] + 1);
  WidgetNode *top = FindOpenAdvancedPage(pages[0]);
  ASSERT_NE(top, nullptr);
  PAGE_RECORD *page = nullptr;
  ASSERT_EQ(GetPageRecord(pages[0], &page), EFI_SUCCESS);
  ForgetRemovedAdvancedPage(pages[0], page->FormId, page->HiiHandle + 1);
  EXPECT_EQ(FindOpenAdvancedPage(pages[0]), top) << "another form set's page of that index";
  ForgetRemovedAdvancedPage(pages[0], page->FormId, page->HiiHandle);
  EXPECT_EQ(FindOpenAdvancedPage(pages[0]), nullptr);
  EXPECT_EQ(AdvancedFormNode(0), nullptr);
  BuildAdvancedPage(pages[0], pages[0] + 1);
  WidgetNode *again = FindOpenAdvancedPage(pages[0]);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, top);
}

}  // namespace
}  // namespace pagestest
