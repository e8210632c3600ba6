// Item values that do not come from a question: texts of text pairs and
// board labels, and the breadcrumb of an engine page.
#include <gtest/gtest.h>

#include "engine/session/enter_setup.h"
#include "pages_fixture.h"
#include "support/pool.h"

namespace pagestest {
namespace {

class ValuesTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    Build([](ifr::Builder &b) {
      for (UINT16 id = 1; id <= 4; ++id) {
        const char16_t *titles[] = {u"Root", u"Main", u"Power", u"Fans"};
        b.Form(id, b.Str(titles[id - 1]), [&] { b.Text(b.Str(u"x")); });
      }
    });
    for (UINT16 index : PagesOfFormSet()) {
      PAGE_RECORD *p = nullptr;
      ASSERT_EQ(GetPageRecord(index, &p), EFI_SUCCESS);
      pages.push_back(p);
    }
    ASSERT_EQ(pages.size(), 4u);
    pages[1]->ParentPageIndex = 0;
    pages[2]->ParentPageIndex = pages[1]->PageIndex;
    pages[3]->ParentPageIndex = pages[2]->PageIndex;
  }
  std::u16string Breadcrumb(PAGE_RECORD *page) {
    BreadcrumbDepth = 0;
    CHAR16 *text = FormatBreadcrumb(page->PageIndex);
    std::u16string out = text != nullptr ? std::u16string(reinterpret_cast<char16_t *>(text)) : u"<none>";
    FreeAndClear(&text);
    return out;
  }
  std::vector<PAGE_RECORD *> pages;
};

TEST_F(ValuesTest, BreadcrumbOfAThirdLevelPage) {
  ASSERT_GE(pages[1]->PageIndex, 2);
  EXPECT_EQ(Breadcrumb(pages[3]), u"Main\\Power\\Fans");
  EXPECT_EQ(Breadcrumb(pages[1]), u"Main");
  EXPECT_EQ(FormatBreadcrumb(0), nullptr);
  // With the depth kept at one level, the levels between are cut.
  AdvancedMode.PageDepthTracking = 1;
  AdvancedMode.PageDepth = 1;
  EXPECT_EQ(Breadcrumb(pages[3]), u"Main\\Fans");
  AdvancedMode.PageDepthTracking = 0;
  // Parent links that loop end the path instead of the stack.
  pages[2]->ParentPageIndex = pages[3]->PageIndex;
  EXPECT_NE(Breadcrumb(pages[3]), u"");
}

TEST_F(ValuesTest, TextPairsAndBoardLabels) {
  // A text pair with both ids set shows the second (the engine's strings
  // are "One", "Two" ...).
  UINT16 ids[9] = {};
  ids[1] = 1;
  ids[8] = 2;
  NodeItem pair{};
  pair.Class = ITEM_CLASS_TEXT_PAIR;
  pair.Payload = ids;
  EXPECT_EQ(TextOf(&pair), u"Two");
  ids[8] = 0;
  EXPECT_EQ(TextOf(&pair), u"One");
  ids[1] = 0xFFFF;
  EXPECT_TRUE(DataOf(&pair).empty());
  // A board label of kind 3 shows string 3 of the engine's package.
  BoardItemData payload{};
  NodeItem label{};
  label.Class = ITEM_CLASS_BOARD;
  label.Kind = 3;
  label.Payload = &payload;
  EXPECT_EQ(TextOf(&label), u"Three");
  label.Kind = 65664;
  EXPECT_EQ(TextOf(&label), u"Setup");
  // A one-byte board item gives its payload's first byte.
  payload.StringId = 0x0107;
  label.Kind = ITEM_KIND_BOARD_BYTE;
  EXPECT_EQ(DataOf(&label), (std::vector<uint8_t>{0x07}));
}

// The engine's request to leave a form: on a top form the front end asks
// "Exit Without Saving" (code 16); on a sub-form it goes to the parent.
TEST_F(ValuesTest, LeavingAFormOnTheEnginesRequest) {
  EXPECT_EQ(ActionExitWithoutSaving(), EFI_UNSUPPORTED);  // no form shown
  WidgetNode *f = NewForm();
  f->Item->Payload = pages[1];
  AdvancedMode.CurrentAdvancedPage = f;
  EXPECT_EQ(ActionExitWithoutSaving(), EFI_SUCCESS);
  EXPECT_EQ(LastConfirmCode, 16);
  LastConfirmCode = 0;
  f->Item->Payload = pages[3];
  EXPECT_EQ(ActionExitWithoutSaving(), EFI_UNSUPPORTED);
  EXPECT_EQ(LastConfirmCode, 0);
}

TEST_F(ValuesTest, OpeningASubPageMakesItTheReturnPage) {
  WidgetNode *f = NewForm();
  f->Item->Payload = pages[2];
  Session.ReturnPage = nullptr;
  OpenSubPageOfControl(f, pages[2]);
  EXPECT_EQ(Session.ReturnPage, f);
  EXPECT_EQ(Session.ReturnItem, f->Item);
  EXPECT_EQ(CurrentEnginePage, pages[2]->PageIndex);
}

}  // namespace
}  // namespace pagestest
