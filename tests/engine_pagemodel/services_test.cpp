// Services of the page model: defaults from control records, default stores
// of a page, string widths and strings in every language,
// and the page-slot reuse of a form set parsed again.
#include <gtest/gtest.h>

#include <deque>

#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/page_tables.h"
#include "model_fixture.h"

namespace pmtest {
namespace {

constexpr UINT16 kNumericOffset = 2;

// One form set with a buffer varstore "Setup" (read as zeros here): a numeric with a
// standard, a manufacturing and a default-store-3 default, a checkbox with
// its standard bit, and a numeric whose default is computed from the first.
class DefaultsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    handle = Add(FormSetList(kOther, [](ifr::Builder &b) {
      b.VarStore(kOther, 1, 8, "Setup");
      b.Form(1, b.Str(u"Main"), [&] {
        b.Numeric({.id = 1, .varStore = 1, .varOffset = kNumericOffset}, EFI_IFR_NUMERIC_SIZE_2, 0, 1000, 1, [&] {
          b.Default(EFI_HII_DEFAULT_CLASS_STANDARD, ifr::Value::U16(0x0105));
          b.Default(0x0020, ifr::Value::U16(0x0207));
          b.Default(3, ifr::Value::U16(0x0309));
        });
        b.CheckBox({.id = 2, .varStore = 1, .varOffset = 5}, EFI_IFR_CHECKBOX_DEFAULT);
        b.Numeric({.id = 3, .varStore = 1, .varOffset = 6}, EFI_IFR_NUMERIC_SIZE_1, 0, 255, 1, [&] {
          b.Default(EFI_HII_DEFAULT_CLASS_STANDARD, EFI_IFR_TYPE_OTHER, [&] {
            b.ValueOf([&] {
              b.QuestionRef1(1);
              b.Uint8(1);
              b.Expr(EFI_IFR_ADD_OP);
            });
          });
        });
      });
    }));
    ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
    std::vector<PAGE_RECORD *> pages = PagesOf(handle);
    ASSERT_EQ(pages.size(), 1u);
    controls = ControlsOf(pages[0]);
    ASSERT_EQ(controls.size(), 3u);
    variable = controls[0]->VariableIndex;
    ASSERT_EQ(BuildVariableCache(nullptr, nullptr), EFI_SUCCESS);
  }
  std::vector<uint8_t> Slot(VARIABLE_CACHE_ENTRY *cache) {
    std::vector<uint8_t> bytes(8);
    EXPECT_EQ(AccessCacheSlot(CACHE_SLOT_READ, cache, variable, 0, 8, bytes.data()), EFI_SUCCESS);
    return bytes;
  }
  EFI_HII_HANDLE handle = nullptr;
  std::vector<CONTROL_RECORD *> controls;
  UINT32 variable = 0;
};

TEST_F(DefaultsTest, FillFromControlsWritesStandardOrManufacturingAtEachOffset) {
  const struct Case {
    UINT8 which;
    std::vector<uint8_t> expected;
  } cases[] = {
      {0x10, {0x00, 0x00, 0x05, 0x01, 0x00, 0x01, 0x00, 0x00}},
      {0x20, {0x00, 0x00, 0x07, 0x02, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.which);
    VARIABLE_CACHE_ENTRY *cache = nullptr;
    ASSERT_EQ(FillDefaultsFromControls(&cache, c.which), EFI_SUCCESS);
    EXPECT_EQ(Slot(cache), c.expected);
    FreeCache(&cache, GetVariableCount());
  }
}

TEST_F(DefaultsTest, FillFromControlsLeavesNvramVariablesAndOutsideIndices) {
  // A control whose variable is outside the table, and one on a plain NVRAM
  // variable: neither is written, nothing is read past the table.
  controls[0]->VariableIndex = GetVariableCount() + 5;
  controls[1]->VariableIndex = kSharedIndex;
  VARIABLE_CACHE_ENTRY *cache = nullptr;
  ASSERT_EQ(FillDefaultsFromControls(&cache, 0x10), EFI_SUCCESS);
  FreeCache(&cache, GetVariableCount());
  controls[1]->VariableIndex = variable;
  ASSERT_EQ(FillDefaultsFromControls(&cache, 0x10), EFI_SUCCESS);
  EXPECT_EQ(Slot(cache), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}));
  FreeCache(&cache, GetVariableCount());
}

TEST_F(DefaultsTest, DefaultStoreOfAPage) {
  // Store 3: the numeric that has such a DEFAULT, through the working cache,
  // then the default by expression (question 1 plus one) from that value.
  EXPECT_EQ(ApplyDefaultStoreToPage(controls[1], 3), EFI_SUCCESS);
  EXPECT_EQ(Slot(gVariableCache), (std::vector<uint8_t>{0x00, 0x00, 0x09, 0x03, 0x00, 0x00, 0x0A, 0x00}));
  // Store 1: no DEFAULT has it; the expression is computed again and, for
  // this store, also kept as the standard default.
  gDefaultsCacheCount = GetVariableCount();
  gStdDefaultsCache = nullptr;
  ASSERT_EQ(ReadAllVariables(&gStdDefaultsCache), EFI_SUCCESS);
  const UINT16 sixteen = 0x10;
  ASSERT_EQ(WriteCachedValue(variable, kNumericOffset, 2, &sixteen), EFI_SUCCESS);
  EXPECT_EQ(ApplyDefaultStoreToPage(controls[0], 1), EFI_SUCCESS);
  EXPECT_EQ(Slot(gVariableCache), (std::vector<uint8_t>{0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x11, 0x00}));
  EXPECT_EQ(Slot(gStdDefaultsCache)[6], 0x11);
  EXPECT_EQ(Slot(gStdDefaultsCache)[2], 0x00);
  // The store with the low byte of an id: 0x0103 is store 3 as well.
  EXPECT_EQ(ApplyDefaultStoreToPage(controls[2], 0x0103), EFI_SUCCESS);
}

TEST_F(DefaultsTest, DefaultStoreOfAPageWithoutHandleIsUnsupported) {
  PAGE_RECORD *top = nullptr;
  ASSERT_EQ(GetPageRecord(0, &top), EFI_SUCCESS);
  CONTROL_RECORD staticControl = *controls[0];
  staticControl.PageIndex = 0;
  top->HiiHandle = 0;
  EXPECT_EQ(ApplyDefaultStoreToPage(&staticControl, 3), EFI_UNSUPPORTED);
  EXPECT_EQ(ApplyDefaultStoreToPage(nullptr, 3), EFI_INVALID_PARAMETER);
}

// Strings: widths in cells (every glyph narrow without a font) and one token
// in every language.
class StringServices : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
    ifr::Builder b;
    b.Str(u"Four");
    b.Str(u"ab\r\nlongest line\r\nxyz");
    b.Str(u"");
    handle = Add(b.PackageList());
  }
  EFI_HII_HANDLE handle = nullptr;
};

TEST_F(StringServices, CellsAndWidestLine) {
  const struct Case {
    UINT16 token;
    UINTN cells, widest;
  } cases[] = {{1, 4, 4}, {2, 21, 12}, {3, 0, 0}, {0xFFFF, 0, 0}, {40, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(GetStringCells(handle, c.token), c.cells);
    EXPECT_EQ(GetWidestLineCells(handle, c.token), c.widest);
  }
}

TEST_F(StringServices, SetInEveryLanguageKeepsOneToken) {
  static CHAR8 en[] = "en-US";
  static CHAR16 enCode[] = u"en-US";
  static CHAR8 fr[] = "fr-FR";
  static CHAR16 frCode[] = u"fr-FR";
  LANGUAGE_ENTRY languages[2] = {{en, enCode, nullptr, 0}, {fr, frCode, nullptr, 0}};
  LANGUAGE_ENTRY *savedList = LanguageList;
  const UINTN savedCount = LanguageCount;
  LanguageList = languages;
  LanguageCount = 2;
  const UINT16 token = SetStringAllLanguages(handle, 0, u"Both");
  EXPECT_NE(token, 0);
  EXPECT_NE(token, INVALID_STRING_TOKEN);
  for (const CHAR16 *lang : {u"en-US", u"fr-FR"}) {
    SCOPED_TRACE(std::u16string(lang).size());
    CHAR16 *text = GetHiiString(handle, token, lang);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"Both");
    FreeAndClear(&text);
  }
  // An existing token is set in place.
  EXPECT_EQ(SetStringAllLanguages(handle, 1, u"Five!"), 1);
  EXPECT_EQ(GetStringCells(handle, 1), 5u);
  LanguageList = savedList;
  LanguageCount = savedCount;
}

// A form set parsed again into the builder tables after its pages were
// marked removed: its pages go back into their slots when their control
// counts match, and every index that points at them follows.
class ReparseTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
    FreeModelTables();
    ASSERT_EQ(EnsureTopPage(), EFI_SUCCESS);
  }
  void TearDown() override {
    ReparseActive = FALSE;
    for (FORMSET_ENTRY &e : entries_) FreeAndClear(&e.FormPackage);
    FreeModelTables();
    ModelTest::TearDown();
  }
  static hiipack::Bytes TwoForms(int textsOnSecond) {
    return FormSetList(kOther, [=](ifr::Builder &b) {
      b.Form(1, b.Str(u"Main"), [&] {
        b.Ref({.prompt = b.Str(u"Go")}, 2);
        b.Text(b.Str(u"T"));
      });
      b.Form(2, b.Str(u"Child"), [&] {
        for (int i = 0; i < textsOnSecond; ++i) b.Text(b.Str(u"U"));
      });
    });
  }
  FORMSET_ENTRY *Parse(EFI_HII_HANDLE h) {
    entries_.push_back({});
    FORMSET_ENTRY *e = &entries_.back();
    e->FormPackage = ExportFormPackage(h, nullptr, &e->PackageListSize);
    e->HiiHandle = h;
    EXPECT_NE(e->FormPackage, nullptr);
    EXPECT_EQ(ParseFormSet(e), EFI_SUCCESS);
    return e;
  }
  // What the removal of a form set leaves: its pages marked, its controls free.
  static void MarkRemoved(EFI_HII_HANDLE h) {
    const UINT64 handle = reinterpret_cast<UINTN>(h);
    for (UINT32 i = 1; i < BuilderPageCount(); ++i)
      if (BuilderPage(i)->HiiHandle == handle) BuilderPage(i)->HiiHandle = PAGE_HANDLE_REMOVED;
    const GROWABLE_TABLE &area = gModelTables.ControlArea;
    for (UINTN at = 0; at + sizeof(CONTROL_RECORD) <= area.Used; at += (ControlRecordSize(reinterpret_cast<CONTROL_RECORD *>(area.Buffer + at)) + 7) & ~7ul) {
      CONTROL_RECORD *c = reinterpret_cast<CONTROL_RECORD *>(area.Buffer + at);
      if (c->HiiHandle == handle) c->HiiHandle = 0;
    }
  }
  static std::vector<CONTROL_RECORD *> BuilderControls(UINT32 page) {
    std::vector<CONTROL_RECORD *> controls;
    PAGE_RECORD *p = BuilderPage(page);
    for (UINT32 i = 0; i < p->ControlCount; ++i) controls.push_back(BuilderControl(PageControlOffsets(p)[i]));
    return controls;
  }
  static CONTROL_RECORD *LastTab() {
    PAGE_RECORD *top = BuilderPage(0);
    return BuilderControl(PageControlOffsets(top)[top->ControlCount - 1]);
  }
  std::deque<FORMSET_ENTRY> entries_;
};

TEST_F(ReparseTest, PagesWithTheSameControlCountGoBackIntoTheirSlots) {
  EFI_HII_HANDLE a = Add(TwoForms(1));
  EFI_HII_HANDLE other = Add(FormSetList(kThird, [](ifr::Builder &b) { b.Form(1, b.Str(u"Other"), [&] { b.Text(b.Str(u"O")); }); }));
  Parse(a);
  Parse(other);
  ASSERT_EQ(BuilderPageCount(), 4u);
  MarkRemoved(a);

  ReparseActive = TRUE;
  Parse(a);
  EXPECT_EQ(BuilderPageCount(), 4u);  // nothing appended
  const UINT64 handle = reinterpret_cast<UINTN>(a);
  for (UINT16 i : {1, 2}) {
    SCOPED_TRACE(i);
    PAGE_RECORD *p = BuilderPage(i);
    EXPECT_EQ(p->HiiHandle, handle);
    EXPECT_EQ(p->FormId, i);
    EXPECT_EQ(p->PageIndex, i);
    for (CONTROL_RECORD *c : BuilderControls(i)) EXPECT_EQ(c->PageIndex, i);
  }
  EXPECT_EQ(BuilderPage(2)->ParentPageIndex, 1);
  EXPECT_EQ(BuilderControls(1)[0]->TargetPageIndex, 2);  // the REF follows its form
  EXPECT_EQ(LastTab()->HiiHandle, handle);
  EXPECT_EQ(LastTab()->TargetPageIndex, 1);
  EXPECT_EQ(BuilderPage(3)->HiiHandle, reinterpret_cast<UINTN>(other));
  EXPECT_EQ(BuilderPage(3)->PageIndex, 3);
}

TEST_F(ReparseTest, AChangedControlCountAppendsThePageAndRetargetsItsReferences) {
  EFI_HII_HANDLE a = Add(TwoForms(1));
  Parse(a);
  ASSERT_EQ(BuilderPageCount(), 3u);
  MarkRemoved(a);
  // The same package list grown by one text on its second form.
  hii.Database().RemovePackageList(a);
  added_.clear();
  EFI_HII_HANDLE grown = Add(TwoForms(2));
  const UINT64 old = reinterpret_cast<UINTN>(a);
  for (UINT32 i = 1; i < BuilderPageCount(); ++i) EXPECT_NE(BuilderPage(i)->HiiHandle, old);

  ReparseActive = TRUE;
  Parse(grown);
  ASSERT_EQ(BuilderPageCount(), 4u);
  EXPECT_EQ(BuilderPage(1)->HiiHandle, reinterpret_cast<UINTN>(grown));  // same count: reused
  EXPECT_EQ(BuilderPage(2)->HiiHandle, PAGE_HANDLE_REMOVED);             // left as it was
  EXPECT_EQ(BuilderPage(3)->FormId, 2);
  EXPECT_EQ(BuilderPage(3)->PageIndex, 3);
  EXPECT_EQ(BuilderPage(3)->ParentPageIndex, 1);
  EXPECT_EQ(BuilderControls(3).size(), 2u);
  EXPECT_EQ(BuilderControls(1)[0]->TargetPageIndex, 3);
}

TEST_F(ReparseTest, WithoutARemovedSlotPagesAreAppended) {
  EFI_HII_HANDLE a = Add(TwoForms(1));
  Parse(a);
  ReparseActive = TRUE;
  EFI_HII_HANDLE b = Add(FormSetList(kThird, [](ifr::Builder &f) { f.Form(1, f.Str(u"New"), [&] { f.Text(f.Str(u"N")); }); }));
  Parse(b);
  ASSERT_EQ(BuilderPageCount(), 4u);
  EXPECT_EQ(BuilderPage(3)->HiiHandle, reinterpret_cast<UINTN>(b));
  EXPECT_EQ(BuilderPage(1)->HiiHandle, reinterpret_cast<UINTN>(a));
}

}  // namespace
}  // namespace pmtest
