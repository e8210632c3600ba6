// The submenu and the tab strip: which page each reports, and the strip's
// pages of titles.
#include "controls_fixture.h"

namespace ctltest {
namespace {

// Each test calls Tabs() first, because Strip() copies records[0] and PageOf() looks pages up
// through handles. Strips are kept in strips_, apart from the controls that Make() creates and the
// base class destroys.
class NavTest : public ControlsTest {
 protected:
  // Form sets whose top forms are titled "Tab 00" .. "Tab 11" (6 cells, 8
  // with their blanks); the first holds a REF to a child form.
  void Tabs(size_t count, std::u16string longTitle = u"") {
    for (size_t i = 0; i < count; ++i) {
      std::u16string title = u"Tab ";
      title += char16_t(u'0' + i / 10);
      title += char16_t(u'0' + i % 10);
      // The long title replaces that of form set 1 alone, so it takes effect only when count is at
      // least 2.
      if (i == 1 && !longTitle.empty()) title = longTitle;
      EFI_GUID guid = kOther;
      // The last GUID byte tells the form sets apart: 0x40 for the first, 0x4B for the twelfth.
      // The tab order test builds its rows from the same rule.
      guid.Data4[7] = static_cast<UINT8>(0x40 + i);
      ifr::Builder b;
      b.FormSet(guid, b.Str(title), b.Str(u"Help"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] {
        b.Form(1, b.Str(u"Form"), [&] {
          if (i == 0) b.Ref({.prompt = b.Str(u"Advanced settings"), .id = 50}, 100);
          else b.Text(b.Str(u"x"));
        });
        if (i == 0) b.Form(100, b.Str(u"Child"), [&] { b.Text(b.Str(u"y")); });
      });
      // Changed only after FormSet() has used the GUID, so the package list gets a GUID that
      // differs from that of the form set inside it.
      guid.Data1 ^= 0xFFFF;
      b.SetPackageListGuid(guid);
      handles.push_back(Add(b.PackageList()));
    }
    h = handles[0];
    ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
    // The form sets' top pages listed as the setup data's own are.
    for (size_t i = 0; i < count; ++i) {
      PAGE_RECORD *top = nullptr;
      ASSERT_EQ(GetPageRecord(PageOf(i), &top), EFI_SUCCESS);
      // This has to come after the model is built and before any strip is made. The child page is
      // not touched, so it still counts as a sub-page.
      top->Flags &= ~PAGE_FLAG_NOT_LISTED;
      top->ParentPageIndex = 0;
    }
    ASSERT_EQ(BuildVariableCache(nullptr, nullptr), EFI_SUCCESS);
    ASSERT_GE(PagesOf(h).size(), 1u);
    records = ControlsOf(PagesOf(h)[0]);
  }
  std::vector<EFI_HII_HANDLE> handles;
  // The page-table index of the n-th form set's top page (n = 100: the child).
  UINT16 PageOf(size_t n) {
    // Every form set here has a form 1, so the form id alone is ambiguous and the handle must
    // match too. Since 100 is taken for the child, Tabs() must not be given more than 100 form
    // sets.
    EFI_HII_HANDLE list = n == 100 ? handles[0] : handles[n];
    const EFI_FORM_ID form = n == 100 ? 100 : 1;
    for (UINT32 i = 0; i < gPageTable->Count; ++i) {
      PAGE_RECORD *p = nullptr;
      if (GetPageRecord(i, &p) == EFI_SUCCESS && p->HiiHandle == reinterpret_cast<UINTN>(list) && p->FormId == form) return UINT16(i);
    }
    // On a miss the failure message lists each page as index:form/handle/parent. The 0 returned
    // afterwards is only a filler, as the test has already failed.
    std::string all;
    for (UINT32 i = 0; i < gPageTable->Count; ++i) {
      PAGE_RECORD *p = nullptr;
      if (GetPageRecord(i, &p) == EFI_SUCCESS) all += std::to_string(i) + ":" + std::to_string(p->FormId) + "/" + std::to_string(p->HiiHandle) + "/" + std::to_string(p->ParentPageIndex) + " ";
    }
    ADD_FAILURE() << "no page of form set " << n << " in " << all << " h " << reinterpret_cast<UINTN>(h);
    return 0;
  }
  TAB_STRIP_CONTROL *Strip(size_t form, UINT16 frameWidth) {
    // A copy is changed, so the model's own record keeps its page index. The page set here decides
    // which tab the strip takes as current.
    CONTROL_RECORD record = *records[0];
    record.PageIndex = PageOf(form);
    VOID *object = nullptr;
    EXPECT_EQ(TabStripControlMethods.Create(&object), EFI_SUCCESS);
    strips_.push_back(object);
    EXPECT_EQ(TabStripControlMethods.Initialize(object, &record), EFI_SUCCESS);
    TabStripControlMethods.SetPosition(object, 0, 1);
    TabStripControlMethods.SetDimensions(object, frameWidth, 1);
    TabStripControlMethods.SetCallback(object, this, &ControlsTest::OnValue, nullptr);
    return static_cast<TAB_STRIP_CONTROL *>(object);
  }
  void TearDown() override {
    // The strips go first, while the screen buffers and the page model that the base class frees
    // still exist.
    for (VOID *s : strips_) TabStripControlMethods.Destroy(s, TRUE);
    ControlsTest::TearDown();
  }
  std::vector<VOID *> strips_;
};

TEST_F(NavTest, TheStripShowsThePageOfTitlesThatHoldsTheCurrentTab) {
  Tabs(12);
  // A 62-column frame: a 60-cell strip, 58 cells for titles of 8 each.
  const struct Case {
    // 58 / 8 gives 7 whole titles to a page: tabs 0 to 6 fill the first and 7 to 11 the second.
    // Form 3 therefore shows the first page with more to the right, form 8 the second with more to
    // the left.
    size_t form;
    const char *first;
    const char *last;
    const char *hidden;
    bool leftMark, rightMark;
  } cases[] = {
      {3, "Tab 00", "Tab 06", "Tab 07", false, true},
      {8, "Tab 07", "Tab 11", "Tab 06", true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.form);
    // Both strips draw on row 1, so titles left from the case before would upset the searches
    // below.
    ClearScreenBuffer();
    TAB_STRIP_CONTROL *t = Strip(c.form, 62);
    EXPECT_EQ(t->Count, 12u);
    EXPECT_EQ(TabStripControlMethods.Draw(t), EFI_SUCCESS);
    const std::string row = Row(1);
    EXPECT_NE(row.find(c.first), std::string::npos) << row;
    EXPECT_NE(row.find(c.last), std::string::npos) << row;
    EXPECT_EQ(row.find(c.hidden), std::string::npos) << row;
    // Both marks are looked for at the edges of the screen's row 1, columns 0 and 99, not at the
    // edges of the 62-column frame. Comparing with the flag also checks that a mark is absent
    // where none is due.
    EXPECT_EQ(ActiveScreenBuffer->Characters[ScreenColumns + 0] == 0x25C4, c.leftMark);
    EXPECT_EQ(ActiveScreenBuffer->Characters[ScreenColumns + ScreenColumns - 1] == 0x25BA, c.rightMark);
  }
}

TEST_F(NavTest, LeftAndRightWrapRoundTheTabs) {
  Tabs(3);
  TAB_STRIP_CONTROL *first = Strip(0, 62);
  EXPECT_EQ(Press(first, SCAN_LEFT, 0), EFI_SUCCESS);
  TAB_STRIP_CONTROL *last = Strip(2, 62);
  EXPECT_EQ(Press(last, SCAN_RIGHT, 0), EFI_SUCCESS);
  // Left from tab 0 reported tab 2, then Right from tab 2 reported tab 0.
  EXPECT_EQ(pages, (std::vector<UINT16>{PageOf(2), PageOf(0)}));
  EXPECT_EQ(Press(last, 0, u'+'), EFI_UNSUPPORTED);
  // On a sub-page the strip shows its top page and moves nowhere.
  TAB_STRIP_CONTROL *child = Strip(100, 62);
  EXPECT_EQ(child->SubPage, 1u);
  EXPECT_EQ(child->Items[child->Current].PageIndex, PageOf(0));
  EXPECT_EQ(Press(child, SCAN_RIGHT, 0), EFI_SUCCESS);
  // The key was accepted, yet the count is still the two reports from above.
  EXPECT_EQ(pages.size(), 2u);
  ASSERT_EQ(TabStripControlMethods.Draw(child), EFI_SUCCESS);
  EXPECT_NE(Row(1).find("Tab 00"), std::string::npos);
  EXPECT_EQ(Row(1).find("Tab 01"), std::string::npos);
}

TEST_F(NavTest, ATitleWiderThanTheStripIsCut) {
  Tabs(2, u"A title that is a good deal longer than the whole strip can show");
  ClearScreenBuffer();
  TAB_STRIP_CONTROL *t = Strip(1, 32);
  ASSERT_EQ(TabStripControlMethods.Draw(t), EFI_SUCCESS);
  const std::string row = Row(1);
  EXPECT_NE(row.find("A title that"), std::string::npos) << row;
  EXPECT_NE(row.find("..."), std::string::npos) << row;
  // A 32-column frame leaves 30 cells, while the title has 64 characters. Row() drops trailing
  // blanks, so the size is where the drawn text ends.
  EXPECT_LE(row.size(), 30u);
}

TEST_F(NavTest, TheTabsStayWithinTheirArrayWhenATabOrderNamesAPageTwice) {
  Tabs(2);
  TAB_ORDER_ROW rows[3] = {};
  for (TAB_ORDER_ROW &r : rows) {
    r.FormSetGuid = kOther;
    r.FormSetGuid.Data4[7] = 0x40;
    r.FormId = 1;
  }
  TAB_ORDER_LIST list = {rows, 3, 1};
  TabOrderList = &list;
  // Twice as many rows for form 1 as there are pages: each adds the page.
  std::vector<TAB_ORDER_ROW> many(2 * gPageTable->Count, rows[0]);
  // The list is switched to the longer array before the strip is made, so the three rows above are
  // never what the strip sees.
  list.Rows = many.data();
  list.Count = static_cast<UINT16>(many.size());
  TAB_STRIP_CONTROL *t = Strip(0, 62);
  // The global points at a local list, so it is cleared before that list goes out of scope.
  TabOrderList = nullptr;
  // The repeated rows outnumber the pages two to one, so filling has to stop exactly at the
  // capacity.
  EXPECT_EQ(t->Count, t->Capacity);
  EXPECT_EQ(t->Items[0].PageIndex, PageOf(0));
}

TEST_F(NavTest, ASubmenuOpensItsTargetPage) {
  Tabs(1);
  ASSERT_EQ(records[0]->Type, CONTROL_TYPE_REF);
  auto *s = Make<SUBMENU_CONTROL>(0);
  ASSERT_EQ(MethodsOf(s)->Draw(s), EFI_SUCCESS);
  EXPECT_NE(Row(2).find("Advanced settings"), std::string::npos) << Row(2);
  // Make() puts record 0 at column 2 of row 2 and focuses it; the mark stands two columns to the
  // left of that position.
  EXPECT_EQ(ActiveScreenBuffer->Characters[2 * ScreenColumns + 0], 0x25BA);
  EXPECT_EQ(Press(s, 0, u'+'), EFI_UNSUPPORTED);
  EXPECT_EQ(Press(s, 0, 0x0D), EFI_SUCCESS);
  EXPECT_EQ(lastKind, CALLBACK_SUBMENU);
  EXPECT_EQ(pages, std::vector<UINT16>{PageOf(100)});
  UINT16 height = 0;
  ASSERT_EQ(MethodsOf(s)->GetHeight(s, nullptr, &height), EFI_SUCCESS);
  EXPECT_EQ(height, 1u);
  // Without the focus Enter is the page's.
  MethodsOf(s)->SetFocus(s, FocusArgument(FALSE));
  EXPECT_EQ(Press(s, 0, 0x0D), EFI_UNSUPPORTED);
}

}  // namespace
}  // namespace ctltest
