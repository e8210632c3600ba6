// The page model built on the host platform from form sets written with the
// IFR builder, merged with a small stored setup data.
#include <gtest/gtest.h>

#include "engine/forms/config_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/page_tables.h"
#include "model_fixture.h"

namespace pmtest {
namespace {

// Checks the page tables that BuildPageModel makes from IFR form sets, and the count of form sets
// it had to parse itself. A test adds package lists to the HII database, in some cases after
// mapping stored setup data, builds, and then reads pages and controls back through PagesOf,
// ControlsOf and the global tables. Tests that build once per table row remove their lists between
// rows, because a build covers whatever the database holds. The helper here reads the stored count
// and gives all ones when the variable is absent or not eight bytes long, so a missing variable
// cannot pass for a count of 0.
UINT64 StoredDynamicPageCount(testfw::Firmware &fw) {
  const host::Variable *v = fw.FindVariable(u"DynamicPageCount", DYNAMIC_PAGE_COUNT_GUID);
  if (v == nullptr || v->data.size() != 8) return ~0ull;
  UINT64 n = 0;
  std::memcpy(&n, v->data.data(), 8);
  return n;
}

// The controls of the first page of a form set made of one form with Body.
class OneForm : public ModelTest {
 protected:
  // Wraps body in form 1 of a kOther form set that has a standard default store and a 64-byte
  // variable store with id 1, which is why the questions below use varStore = 1. Without a page
  // the result is empty and *page stays as it was, so callers must check for emptiness before they
  // index.
  std::vector<CONTROL_RECORD *> Build(const Forms &body, PAGE_RECORD **page = nullptr) {
    EFI_HII_HANDLE h = Add(FormSetList(kOther, [&](ifr::Builder &b) {
      b.DefaultStore(b.Str(u"Standard"), EFI_HII_DEFAULT_CLASS_STANDARD);
      b.VarStore(kOther, 1, 64, "Setup");
      b.Form(1, b.Str(u"Form"), [&] { body(b); });
    }));
    EXPECT_EQ(BuildPageModel(), EFI_SUCCESS);
    std::vector<PAGE_RECORD *> pages = PagesOf(h);
    EXPECT_EQ(pages.size(), 1u);
    if (pages.empty()) return {};
    if (page != nullptr) *page = pages[0];
    return ControlsOf(pages[0]);
  }
};

// Each row builds a form of its own and looks at control 0 alone, so the opcode under test has to
// produce the first control of the page.
TEST_F(OneForm, OpcodeToControlTypeAndFlags) {
  const struct Case {
    const char *name;
    Forms body;
    UINT16 type;
    UINT32 flags;  // compared under the mask below
  } cases[] = {
      {"text", [](ifr::Builder &b) { b.Text(b.Str(u"T")); }, CONTROL_TYPE_TEXT, CONTROL_FLAG_PARSED},
      {"subtitle", [](ifr::Builder &b) { b.Subtitle(b.Str(u"S")); }, CONTROL_TYPE_SUBTITLE, CONTROL_FLAG_PARSED},
      {"one-of read-only", [](ifr::Builder &b) {
         b.OneOf({.id = 1, .varStore = 1, .flags = EFI_IFR_FLAG_READ_ONLY}, EFI_IFR_NUMERIC_SIZE_1, [&] { b.Option(1, ifr::Value::U8(0)); });
       }, CONTROL_TYPE_ONE_OF, CONTROL_FLAG_PARSED | CONTROL_FLAG_READ_ONLY},
      {"checkbox with callback", [](ifr::Builder &b) { b.CheckBox({.id = 2, .varStore = 1, .flags = EFI_IFR_FLAG_CALLBACK}); },
       CONTROL_TYPE_CHECKBOX, CONTROL_FLAG_PARSED | CONTROL_FLAG_CALLBACK},
      {"checkbox with the guided-type GUID", [](ifr::Builder &b) {
         // The GUID opcode sits inside the checkbox's scope. It gives no separate first control
         // but turns the checkbox into the guided type.
         b.CheckBox({.id = 2, .varStore = 1}, 0, [&] { b.GuidOp(CHECKBOX_GUIDED_TYPE_GUID); });
       }, CONTROL_TYPE_CHECKBOX_GUIDED, CONTROL_FLAG_PARSED},
      {"numeric reset-required", [](ifr::Builder &b) {
         b.Numeric({.id = 3, .varStore = 1, .flags = EFI_IFR_FLAG_RESET_REQUIRED}, EFI_IFR_NUMERIC_SIZE_2, 0, 10, 1);
       }, CONTROL_TYPE_NUMERIC, CONTROL_FLAG_PARSED | CONTROL_FLAG_RESET_REQUIRED},
      {"numeric locked", [](ifr::Builder &b) {
         // A lock inside the question's scope makes the question itself read-only. At form level
         // the lock is a control of its own, as in the "locked marker" row.
         b.Numeric({.id = 3, .varStore = 1}, EFI_IFR_NUMERIC_SIZE_1, 0, 10, 1, [&] { b.Locked(); });
       }, CONTROL_TYPE_NUMERIC, CONTROL_FLAG_PARSED | CONTROL_FLAG_READ_ONLY},
      {"password", [](ifr::Builder &b) { b.Password({.id = 4, .varStore = 1}, 1, 8); }, CONTROL_TYPE_PASSWORD, CONTROL_FLAG_PARSED},
      {"string refreshed every 3 s", [](ifr::Builder &b) { b.String({.id = 5, .varStore = 1}, 1, 8, 0, [&] { b.Refresh(3); }); },
       CONTROL_TYPE_STRING, CONTROL_FLAG_PARSED | (15u << 8)},
      {"refresh interval capped", [](ifr::Builder &b) { b.String({.id = 5, .varStore = 1}, 1, 8, 0, [&] { b.Refresh(60); }); },
       CONTROL_TYPE_STRING, CONTROL_FLAG_PARSED | (255u << 8)},
      {"time kept in the clock", [](ifr::Builder &b) { b.Time({.id = 6, .varStore = 1}, QF_TIME_STORAGE_TIME); }, CONTROL_TYPE_TIME,
       CONTROL_FLAG_PARSED | (5u << 8)},
      {"date", [](ifr::Builder &b) { b.Date({.id = 7, .varStore = 1}); }, CONTROL_TYPE_DATE, CONTROL_FLAG_PARSED},
      {"action under SUPPRESS_IF value 11", [](ifr::Builder &b) {
         // The action is expected as control 0, so the condition around it puts no control in
         // front. Comparing with the value 11 is what sets the refresh field to 1; the form has no
         // question 0x99.
         b.SuppressIf([&] {
           b.EqIdVal(0x99, 11);
           b.Action1({.id = 8});
         });
       }, CONTROL_TYPE_ACTION, CONTROL_FLAG_PARSED | (1u << 8)},
      {"ordered list", [](ifr::Builder &b) {
         b.OrderedList({.id = 9, .varStore = 1}, 4, 0, [&] { b.Option(1, ifr::Value::U8(1)); });
       }, CONTROL_TYPE_ORDERED_LIST, CONTROL_FLAG_PARSED},
      {"reset button", [](ifr::Builder &b) { b.ResetButton(b.Str(u"R"), 0, 0); }, CONTROL_TYPE_RESET_BUTTON, CONTROL_FLAG_PARSED},
      {"refresh group", [](ifr::Builder &b) {
         // A refresh group sets its own flag and leaves the interval field at zero, unlike
         // Refresh(), which fills the interval.
         b.Numeric({.id = 10, .varStore = 1}, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1, [&] { b.RefreshId(kThird); });
       }, CONTROL_TYPE_NUMERIC, CONTROL_FLAG_PARSED | CONTROL_FLAG_REFRESH_GROUP},
      {"locked marker", [](ifr::Builder &b) { b.Locked(); }, CONTROL_TYPE_NONE, CONTROL_FLAG_PARSED | CONTROL_FLAG_READ_ONLY},
  };
  // The refresh interval starts at bit 8 and is part of the mask, so a row without refresh also
  // proves that the field is zero. An interval of 3 s is expected as 15, five units a second; 60 s
  // would give 300 and is held at 255, the largest value expected here.
  const UINT32 mask = CONTROL_FLAG_PARSED | CONTROL_FLAG_RESET_REQUIRED | CONTROL_FLAG_READ_ONLY | CONTROL_FLAG_CALLBACK |
                      CONTROL_FLAG_REFRESH_MASK | CONTROL_FLAG_REFRESH_GROUP;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CONTROL_RECORD *> controls = Build(c.body);
    ASSERT_FALSE(controls.empty());
    EXPECT_EQ(controls[0]->Type, c.type);
    EXPECT_EQ(controls[0]->Flags & mask, c.flags);
    // The next row reuses the same form set GUID, so this row's list has to leave the database
    // first. Clearing added_ then keeps the next pass from removing the same handles twice.
    for (EFI_HII_HANDLE h : added_) hii.Database().RemovePackageList(h);
    added_.clear();
  }
}

TEST_F(OneForm, LockedAtFormLevelMakesLaterControlsReadOnly) {
  std::vector<CONTROL_RECORD *> c = Build([](ifr::Builder &b) {
    b.Text(b.Str(u"Before"));
    b.Locked();
    b.Text(b.Str(u"After"));
  });
  // The lock takes record 1, which puts "After" in record 2. The lock works forwards only: record
  // 0 was parsed before it and stays writable.
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0]->Flags & CONTROL_FLAG_READ_ONLY, 0u);
  EXPECT_NE(c[2]->Flags & CONTROL_FLAG_READ_ONLY, 0u);
}

// Shows which opcodes fill the two default values kept with a control. Flags on options and
// checkboxes, DEFAULT opcodes and VALUE expressions each take a different route to the same
// fields.
TEST_F(OneForm, DefaultsOfQuestions) {
  const struct Case {
    const char *name;
    Forms body;
    // Width in bytes of each of the two defaults. It is 0 when neither was found, and then both
    // vectors are empty too.
    UINT16 dataSize;
    std::vector<uint8_t> mfg, std;
    // Counts the DEFAULT opcodes of the question, including the one for the standard class.
    // Defaults given by option or checkbox flags do not add to it.
    UINT8 extra;
    bool byExpression;
  } cases[] = {
      {"option default flags", [](ifr::Builder &b) {
         b.OneOf({.id = 1, .varStore = 1}, EFI_IFR_NUMERIC_SIZE_2, [&] {
           // Defaults are kept as little-endian bytes at the question's width, so 0x0102 is
           // expected as 02 01.
           b.Option(1, ifr::Value::U16(0x0102), EFI_IFR_OPTION_DEFAULT);
           b.Option(2, ifr::Value::U16(0x0304), EFI_IFR_OPTION_DEFAULT_MFG);
         });
       }, 2, {0x04, 0x03}, {0x02, 0x01}, 0, false},
      {"checkbox bits", [](ifr::Builder &b) { b.CheckBox({.id = 2, .varStore = 1}, EFI_IFR_CHECKBOX_DEFAULT_MFG); }, 1, {1}, {0}, 0, false},
      {"checkbox without defaults", [](ifr::Builder &b) { b.CheckBox({.id = 2, .varStore = 1}); }, 0, {}, {}, 0, false},
      {"DEFAULT ids", [](ifr::Builder &b) {
         b.Numeric({.id = 3, .varStore = 1}, EFI_IFR_NUMERIC_SIZE_2, 0, 100, 1, [&] {
           // The constant has one byte but the numeric has two, so 7 is widened to 07 00 in the
           // standard default.
           b.Default(EFI_HII_DEFAULT_CLASS_STANDARD, ifr::Value::U8(7));
           // The manufacturing default comes from id 0x0020, not from
           // EFI_HII_DEFAULT_CLASS_MANUFACTURING: the expected bytes are 09 00, and the 5 given
           // below shows up only in the count of three.
           b.Default(0x0020, ifr::Value::U8(9));
           b.Default(EFI_HII_DEFAULT_CLASS_MANUFACTURING, ifr::Value::U8(5));
         });
       }, 2, {9, 0}, {7, 0}, 3, false},
      {"default id 1 only", [](ifr::Builder &b) {
         // With the manufacturing class alone no default bytes are kept, so the size stays 0
         // although the DEFAULT opcode is counted.
         b.Numeric({.id = 3, .varStore = 1}, EFI_IFR_NUMERIC_SIZE_1, 0, 100, 1,
                   [&] { b.Default(EFI_HII_DEFAULT_CLASS_MANUFACTURING, ifr::Value::U8(5)); });
       }, 0, {}, {}, 1, false},
      {"VALUE constant", [](ifr::Builder &b) {
         // A VALUE that holds just a constant is resolved while parsing: 42 is widened to four
         // bytes and the expression flag stays clear. The manufacturing side has no source and is
         // zero-filled to the same width.
         b.Numeric({.id = 4, .varStore = 1}, EFI_IFR_NUMERIC_SIZE_4, 0, 100, 1,
                   [&] { b.Default(EFI_HII_DEFAULT_CLASS_STANDARD, EFI_IFR_TYPE_OTHER, [&] { b.ValueOf([&] { b.Uint8(42); }); }); });
       }, 4, {0, 0, 0, 0}, {42, 0, 0, 0}, 1, false},
      {"VALUE expression", [](ifr::Builder &b) {
         b.Numeric({.id = 4, .varStore = 1}, EFI_IFR_NUMERIC_SIZE_2, 0, 100, 1, [&] {
           b.Default(EFI_HII_DEFAULT_CLASS_STANDARD, EFI_IFR_TYPE_OTHER, [&] {
             b.ValueOf([&] {
               // Reading another question makes the value depend on run time, so it cannot be
               // stored. The record then has zero bytes of the right width and
               // CONTROL_FLAG_DEFAULT_BY_EXPRESSION instead.
               b.QuestionRef1(3);
               b.Uint8(1);
               b.Expr(EFI_IFR_ADD_OP);
             });
           });
         });
       }, 2, {0, 0}, {0, 0}, 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CONTROL_RECORD *> controls = Build(c.body);
    ASSERT_FALSE(controls.empty());
    CONTROL_RECORD *r = controls[0];
    EXPECT_EQ(r->DataSize, c.dataSize);
    EXPECT_EQ(r->DataSizeCopy, c.dataSize);
    EXPECT_EQ(r->ExtraDefaultCount, c.extra);
    EXPECT_EQ((r->Flags & CONTROL_FLAG_DEFAULT_BY_EXPRESSION) != 0, c.byExpression);
    // The comparison takes exactly DataSize bytes from each default. With a size of 0 begin and
    // end are equal, which gives the empty vector that the rows without defaults expect.
    EXPECT_EQ(std::vector<uint8_t>(ControlMfgDefault(r), ControlMfgDefault(r) + r->DataSize), c.mfg);
    EXPECT_EQ(std::vector<uint8_t>(ControlStdDefault(r), ControlStdDefault(r) + r->DataSize), c.std);
    for (EFI_HII_HANDLE h : added_) hii.Database().RemovePackageList(h);
    added_.clear();
  }
}

TEST_F(OneForm, ChecksOfAQuestionGetTwoExtraPasses) {
  std::vector<CONTROL_RECORD *> c = Build([](ifr::Builder &b) {
    b.Numeric({.id = 1, .varStore = 1}, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1, [&] {
      b.InconsistentIf(b.Str(u"Bad"), [&] { b.Expr(EFI_IFR_FALSE_OP); });
      b.NoSubmitIf(b.Str(u"No"), [&] { b.Expr(EFI_IFR_FALSE_OP); });
    });
    b.Text(b.Str(u"After"));
  });
  // One numeric, two checks listed twice, and the text make 1 + 2 * 2 + 1 = 6 records.
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[0]->Type, CONTROL_TYPE_NUMERIC);
  // The passes repeat the whole group in order, so the second INCONSISTENT_IF comes after the
  // first NO_SUBMIT_IF and not right behind its twin.
  const UINT16 expected[] = {CONTROL_TYPE_INCONSISTENT_IF, CONTROL_TYPE_NO_SUBMIT_IF, CONTROL_TYPE_INCONSISTENT_IF, CONTROL_TYPE_NO_SUBMIT_IF};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c[1 + i]->Type, expected[i]);
    // A check's record has no opcode of its own. What has to be evaluated is reached through
    // Condition, which therefore must not be zero.
    EXPECT_EQ(c[1 + i]->Opcode, 0u);
    EXPECT_NE(c[1 + i]->Condition, 0u);
  }
  EXPECT_EQ(c[5]->Type, CONTROL_TYPE_TEXT);
}

TEST_F(ModelTest, UnknownFormSetIsParsedAndCounted) {
  EFI_HII_HANDLE h = Add(FormSetList(kOther, [](ifr::Builder &b) {
    b.VarStore(kOther, 1, 8, "Setup");
    b.Form(1, b.Str(u"Main"), [&] { b.CheckBox({.id = 1, .varStore = 1, .varOffset = 3}); });
    // No reference leads to form 2, yet it still has to find a parent: the first form of its form
    // set.
    b.Form(2, b.Str(u"Child"), [&] { b.Text(b.Str(u"T")); });
  }));
  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  std::vector<PAGE_RECORD *> pages = PagesOf(h);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0]->Flags & (PAGE_FLAG_RUNTIME_TOP | PAGE_FLAG_NOT_LISTED), PAGE_FLAG_RUNTIME_TOP | PAGE_FLAG_NOT_LISTED);
  EXPECT_EQ(pages[1]->ParentPageIndex, pages[0]->PageIndex);
  // Form sets are counted, not pages: two pages came from one form set, so the count is 1. The
  // stored variable must agree with the global.
  EXPECT_EQ(DynamicPageCount, 1u);
  EXPECT_EQ(StoredDynamicPageCount(fw), 1u);
  // The form set's tab on page 0.
  PAGE_RECORD *top = nullptr;
  ASSERT_EQ(GetPageRecord(0, &top), EFI_SUCCESS);
  ASSERT_GE(top->ControlCount, 2u);
  // The tab was appended behind the controls page 0 already had, so it is the last one. The page
  // holds byte offsets into gControlArea, not indexes, hence the addition before the cast.
  CONTROL_RECORD *tab = reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(top)[top->ControlCount - 1]);
  EXPECT_EQ(tab->Type, CONTROL_TYPE_REF);
  EXPECT_EQ(tab->TargetPageIndex, pages[0]->PageIndex);
  // The question's variable is the form set's "Setup".
  CONTROL_RECORD *checkbox = ControlsOf(pages[0])[0];
  const VARIABLE_RECORD *v = GetVariableRecord(checkbox->VariableIndex);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::u16string(v->Name), u"Setup");
  EXPECT_EQ(v->HiiHandle, reinterpret_cast<UINTN>(h));
  // The offset is read from the opcode the control points to, which shows that the control still
  // leads to its own IFR.
  EXPECT_EQ(GetIfrVarOffset(Op(checkbox)), 3);
}

TEST_F(ModelTest, OutdatedStoredPagesAreDroppedAndParsedOnceWithoutCounting) {
  MapStatic(StaticData(true));
  EFI_HII_HANDLE h = Add(FormSetList(kKnown, [](ifr::Builder &b) {
    b.Form(1, b.Str(u"Main"), [&] { b.Ref({.prompt = b.Str(u"Go")}, 2); });
    b.Form(2, b.Str(u"Child"), [&] { b.Text(b.Str(u"T")); });
  }));
  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  std::vector<PAGE_RECORD *> pages = PagesOf(h);
  ASSERT_EQ(pages.size(), 2u);  // the two parsed forms, not the stored copies
  EXPECT_EQ(ControlsOf(pages[0])[0]->Type, CONTROL_TYPE_REF);
  EXPECT_EQ(pages[0]->FormId, 1);
  EXPECT_EQ(pages[1]->FormId, 2);
  // This form set is known to the stored data, so parsing it again does not count as a dynamic
  // page.
  EXPECT_EQ(DynamicPageCount, 0u);
  // Zero has to be written out as a value. If the variable were missing, the helper would return
  // all ones and this would fail.
  EXPECT_EQ(StoredDynamicPageCount(fw), 0u);
}

// Stored pages of a form set whose package is unchanged are kept; their
// controls' conditions are stored relative to the opcode (or, without an
// opcode, as package offsets) and come back as pointers into the package.
TEST_F(ModelTest, StoredConditionsPointIntoTheFormPackage) {
  size_t condition = 0, question = 0;
  ifr::Builder b;
  b.FormSet(kKnown, b.Str(u"Known"), b.Str(u"Help"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] {
    b.VarStore(kKnown, 1, 4, "Setup");
    b.Form(1, b.Str(u"Main"), [&] {
      // Marks count from the start of the opcodes, while stored offsets count from the start of
      // the package. The 4-byte package header lies between them, which is why 4 is added to each
      // mark in the table below.
      condition = b.Mark();
      b.SuppressIf([&] {
        b.Expr(EFI_IFR_TRUE_OP);
        question = b.Mark();
        b.CheckBox({.id = 1, .varStore = 1});
      });
      b.Text(b.Str(u"T"));
    });
  });
  const hiipack::Bytes formPackage = b.FormPackage();
  setupdata::SetupDataDesc spec = StaticData(false);
  // The stored form set carries the real length of the package that is added later. Both come from
  // the same builder, so the marks taken above stay valid for the live package.
  spec.FormSets.push_back({kKnown, 0, 0, static_cast<uint32_t>(formPackage.size())});
  setupdata::PageDesc main;
  main.FormSetIndex = 1;
  main.FormId = 1;
  const struct Case {
    const char *name;
    uint64_t opcode, condition;
    size_t expected;  // package offset of the condition, 0 for none
  } cases[] = {
      {"a condition before its opcode", 4 + question, 4 + condition, 4 + condition},
      {"no condition", 4 + question, 0, 0},
      {"a condition without an opcode", 0, 4 + condition, 4 + condition},
      {"a condition past the package", 4 + question, formPackage.size() + 8, 0},
  };
  // Adds one stored control per row in table order, so that controls[i] can be matched with
  // cases[i] later.
  for (const Case &c : cases) {
    setupdata::ControlDesc control;
    control.Type = CONTROL_TYPE_TEXT;
    control.OpcodeOffset = c.opcode;
    control.ConditionOffset = c.condition;
    main.Controls.push_back(control);
  }
  spec.Pages.push_back(main);
  MapStatic(spec);
  EFI_HII_HANDLE h = Add(b.PackageList());

  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  std::vector<PAGE_RECORD *> pages = PagesOf(h);
  ASSERT_EQ(pages.size(), 1u);
  std::vector<CONTROL_RECORD *> controls = ControlsOf(pages[0]);
  // Four controls can only come from the stored page, since the form itself holds just a checkbox
  // and a text under one condition.
  ASSERT_EQ(controls.size(), std::size(cases));
  const UINT8 *package = FormSetEntries[0].FormPackage;
  for (size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Zero stands for two different rows: one stores no condition at all, the other stores an
    // offset 8 bytes past the end of the package, which must be dropped and not turned into a
    // pointer.
    if (cases[i].expected == 0) {
      EXPECT_EQ(controls[i]->Condition, 0u);
      continue;
    }
    ASSERT_EQ(controls[i]->Condition, reinterpret_cast<UINTN>(package + cases[i].expected));
    // Reading the opcode behind the pointer shows that the offset was applied to the right base.
    // An error of the header's 4 bytes would land on some other byte.
    EXPECT_EQ(*reinterpret_cast<const UINT8 *>(static_cast<UINTN>(controls[i]->Condition)), EFI_IFR_SUPPRESS_IF_OP);
  }
}

TEST_F(ModelTest, NoFormSetsKeepsTheStoredPagesWithoutHandle) {
  MapStatic(StaticData(true));
  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  ASSERT_EQ(gPageTable->Count, 3u);
  for (UINT32 i = 0; i < 3; ++i) {
    PAGE_RECORD *p = nullptr;
    ASSERT_EQ(GetPageRecord(i, &p), EFI_SUCCESS);
    // The pages come from stored data alone. With no package list in the database there is no
    // handle to attach to them.
    EXPECT_EQ(p->HiiHandle, 0u);
  }
  EXPECT_EQ(FormSetEntryCount, 1u);
  EXPECT_EQ(StoredDynamicPageCount(fw), 0u);
  // A second build starts from the stored tables again.
  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  // Still 3 and not 6: the second build replaces the result of the first and does not append to
  // it.
  EXPECT_EQ(gPageTable->Count, 3u);
}

TEST_F(ModelTest, ForeignClassGuidGivesNoPages) {
  EFI_HII_HANDLE h = Add(FormSetList(kOther, [](ifr::Builder &b) { b.Form(1, b.Str(u"Main"), [&] { b.Text(b.Str(u"T")); }); },
                                     {EFI_HII_REST_STYLE_FORMSET_GUID}));
  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  EXPECT_TRUE(PagesOf(h).empty());
  EXPECT_EQ(DynamicPageCount, 0u);
}

TEST_F(ModelTest, EveryFormPackageOfAListIsParsed) {
  // One list with three form packages: two setup form sets and one of a
  // foreign class between them, which stays out.
  auto forms = [](ifr::Builder &b) {
    // The three form sets use the same form ids, so their pages can be told apart only by the form
    // set each page points to.
    b.Form(1, b.Str(u"Main"), [&] { b.Text(b.Str(u"T")); });
    b.Form(2, b.Str(u"Child"), [&] { b.Text(b.Str(u"U")); });
  };
  ifr::Builder first;
  first.FormSet(kOther, first.Str(u"First"), first.Str(u"Help"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] { forms(first); });
  ifr::Builder foreign;
  foreign.FormSet(kShared, foreign.Str(u"Foreign"), foreign.Str(u"Help"), {EFI_HII_REST_STYLE_FORMSET_GUID}, [&] { forms(foreign); });
  ifr::Builder second;
  second.FormSet(kThird, second.Str(u"Second"), second.Str(u"Help"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] { forms(second); });
  // The decoded list supplies the GUID and the packages of the first builder. From the other two
  // only the form packages are added, with the foreign one in the middle, so that a walk stopping
  // there would miss the second setup form set.
  hiipack::PackageList decoded = hiipack::DecodePackageList(first.PackageList());
  std::vector<hiipack::Bytes> packages;
  for (const hiipack::Package &p : decoded.packages) packages.push_back(p.bytes);
  packages.push_back(foreign.FormPackage());
  packages.push_back(second.FormPackage());
  EFI_HII_HANDLE h = Add(hiipack::EncodePackageList(decoded.guid, packages));

  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  std::vector<PAGE_RECORD *> pages = PagesOf(h);
  // Two setup form sets with two forms each give four pages under one handle; the foreign form set
  // adds none.
  ASSERT_EQ(pages.size(), 4u);
  std::vector<EFI_GUID> guids;
  for (PAGE_RECORD *p : pages) {
    ASSERT_NE(gFormSetHandleRecords, nullptr);
    // The index is checked against the table's count because the next line uses it to address the
    // record array directly.
    ASSERT_LT(p->FormSetIndex, gFormSetHandleTable->Count);
    const FORMSET_HANDLE_RECORD *r = &gFormSetHandleRecords[p->FormSetIndex];
    EFI_GUID g;
    std::memcpy(&g, &r->FormSetGuid, sizeof(g));
    guids.push_back(g);
  }
  EXPECT_EQ(std::memcmp(&guids[0], &kOther, sizeof(EFI_GUID)), 0);
  EXPECT_EQ(std::memcmp(&guids[1], &kOther, sizeof(EFI_GUID)), 0);
  EXPECT_EQ(std::memcmp(&guids[2], &kThird, sizeof(EFI_GUID)), 0);
  EXPECT_EQ(std::memcmp(&guids[3], &kThird, sizeof(EFI_GUID)), 0);
  // The child hangs under the first form of its own form set. Both sets share a handle and the
  // form id 1, so a search by those alone would find pages[0].
  EXPECT_EQ(pages[3]->ParentPageIndex, pages[2]->PageIndex);
  // Counting goes by form set, so one package list can add 2.
  EXPECT_EQ(DynamicPageCount, 2u);
}

TEST_F(ModelTest, ReferenceTargets) {
  EFI_HII_HANDLE h = Add(FormSetList(kOther, [](ifr::Builder &b) {
    b.Form(1, b.Str(u"Main"), [&] {
      b.Ref({.prompt = 1, .id = 0x10}, 2);
      b.Ref2({.prompt = 1, .id = 0x11}, 3, 0x33);
      // Question 0x22 does not exist in form 2. The id is kept as given and the target page is
      // still found.
      b.Ref3({.prompt = 1, .id = 0x12}, 2, 0x22, kOther);
      // The form id 3 given here is not what decides the target, as the expectation further down
      // shows; the last argument, 0, is the missing device path string.
      b.Ref4({.prompt = 1, .id = 0x13}, 3, 0x44, kOther, 0);
      b.Ref({.prompt = 1, .id = 0x14}, 0x77);  // a form the form set lacks
      b.Ref5({.prompt = 1, .id = 0x15});
    });
    b.Form(2, b.Str(u"Two"), [&] { b.Text(1); });
    b.Form(3, b.Str(u"Three"), [&] { b.Numeric({.id = 0x33}, EFI_IFR_NUMERIC_SIZE_1, 0, 1, 1); });
  }));
  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  std::vector<PAGE_RECORD *> pages = PagesOf(h);
  ASSERT_EQ(pages.size(), 3u);
  std::vector<CONTROL_RECORD *> c = ControlsOf(pages[0]);
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[0]->TargetPageIndex, pages[1]->PageIndex);
  EXPECT_EQ(c[0]->RefQuestionId, 0);
  EXPECT_EQ(c[1]->TargetPageIndex, pages[2]->PageIndex);
  EXPECT_EQ(c[1]->RefQuestionId, 0x33);
  EXPECT_EQ(c[2]->TargetPageIndex, pages[1]->PageIndex);
  EXPECT_EQ(c[2]->RefQuestionId, 0x22);
  // REF4 without a device path string goes to its own page.
  EXPECT_EQ(c[3]->TargetPageIndex, pages[0]->PageIndex);
  EXPECT_EQ(c[3]->RefQuestionId, 0x44);
  // An unknown form is no error for the build. The reference stays on the page as a control, with
  // target 0.
  EXPECT_EQ(c[4]->TargetPageIndex, 0);
  // REF5 holds no form id and no target.
  EXPECT_EQ(c[5]->TargetPageIndex, 0);
  EXPECT_EQ(c[5]->RefQuestionId, 0);
}

TEST_F(ModelTest, ReferenceCycleHangsUnderTheFirstForm) {
  EFI_HII_HANDLE h = Add(FormSetList(kOther, [](ifr::Builder &b) {
    b.Form(1, b.Str(u"One"), [&] { b.Ref({.prompt = 1}, 2); });
    b.Form(2, b.Str(u"Two"), [&] { b.Ref({.prompt = 1}, 3); });
    b.Form(3, b.Str(u"Three"), [&] { b.Ref({.prompt = 1}, 2); });
  }));
  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  std::vector<PAGE_RECORD *> pages = PagesOf(h);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[1]->ParentPageIndex, pages[0]->PageIndex);
  // Form 3 refers back to form 2, but form 2 already has its parent. If that reference moved it,
  // pages 1 and 2 would be each other's parent and a walk up the parents would never end.
  EXPECT_EQ(pages[2]->ParentPageIndex, pages[1]->PageIndex);
}

TEST_F(ModelTest, SameVarStoreInTwoFormSetsIsOneVariable) {
  // Both form sets declare the store with the same GUID, name and size, so it has to resolve to
  // the stored variable and not to an entry per form set.
  auto withShared = [](const EFI_GUID &guid) {
    return FormSetList(guid, [](ifr::Builder &b) {
      b.VarStore(kShared, 5, 4, "Shared");
      b.Form(1, b.Str(u"Main"), [&] { b.CheckBox({.id = 1, .varStore = 5, .varOffset = 1}); });
    });
  };
  EFI_HII_HANDLE a = Add(withShared(kOther));
  EFI_HII_HANDLE b = Add(withShared(kThird));
  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  CONTROL_RECORD *ca = ControlsOf(PagesOf(a).at(0))[0];
  CONTROL_RECORD *cb = ControlsOf(PagesOf(b).at(0))[0];
  EXPECT_EQ(ca->VariableIndex, kSharedIndex);
  EXPECT_EQ(cb->VariableIndex, kSharedIndex);
  // The stored variables, then one "Setup" per form set.
  EXPECT_EQ(GetVariableCount(), 22u);
}

TEST_F(ModelTest, NameValueQuestionsGetVariablesOfTheirOwn) {
  EFI_HII_HANDLE h = Add(FormSetList(kOther, [](ifr::Builder &b) {
    b.VarStoreNameValue(6, kOther);
    b.Form(1, b.Str(u"Main"), [&] {
      // In a name/value store the offset field of a question holds the string id of its name, so
      // each question gets a variable named by that string.
      b.Numeric({.id = 1, .varStore = 6, .varOffset = b.Str(u"Alpha")}, EFI_IFR_NUMERIC_SIZE_2, 0, 9, 1);
      b.Numeric({.id = 2, .varStore = 6, .varOffset = b.Str(u"Beta")}, EFI_IFR_NUMERIC_SIZE_4, 0, 9, 1);
      b.CheckBox({.id = 3, .varStore = 6, .varOffset = b.Str(u"Gamma")});
    });
  }));
  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  std::vector<CONTROL_RECORD *> c = ControlsOf(PagesOf(h).at(0));
  ASSERT_EQ(c.size(), 3u);
  const char16_t *names[] = {u"Alpha", u"Beta", u"Gamma"};
  const UINT16 sizes[] = {2, 4, 1};
  for (int i = 0; i < 3; ++i) {
    const VARIABLE_RECORD *v = GetVariableRecord(c[i]->VariableIndex);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::u16string(v->Name), names[i]);
    EXPECT_EQ(v->Size, sizes[i]);
    // The string id must not survive as an offset. The value fills its variable from the first
    // byte, so the offset has to read 0 after the build.
    EXPECT_EQ(GetIfrVarOffset(Op(c[i])), 0);
  }
  EXPECT_NE(c[0]->VariableIndex, c[1]->VariableIndex);
}

TEST_F(ModelTest, ResetClosesRefreshEventsAndFreesEverything) {
  // Taken before the list is added and the model is built, so whatever the build allocates has to
  // be gone again for the last comparison to hold.
  const size_t live = fw.LiveAllocations();
  Add(FormSetList(kOther, [](ifr::Builder &b) {
    b.Form(1, b.Str(u"Main"), [&] {
      b.Numeric({.id = 1}, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1, [&] { b.RefreshId(kThird); });
    });
  }));
  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  EXPECT_EQ(RefreshEventCount, 1u);
  EXPECT_EQ(fw.Platform().events().OpenCount(), openEvents_ + 1);
  ResetPageModel();
  EXPECT_EQ(RefreshEventCount, 0u);
  EXPECT_EQ(fw.Platform().events().OpenCount(), openEvents_);
  // Signals the group after its event was closed. A callback still registered would run here on a
  // model that has been freed.
  fw.Platform().SignalEventGroup(kThird);
  // The variable cache and the NVRAM copy have free functions of their own and are released before
  // allocations are compared.
  FreeVariableCache();
  FreeNvramCopy();
  EXPECT_EQ(fw.LiveAllocations(), live);
  EXPECT_EQ(gPageTable, gStoredPageTable);
}

// Broken IFR next to a good form set: the good one is modelled whole, the
// walk never leaves the bad one's package.
TEST_F(ModelTest, BrokenFormSetsDoNotSpoilTheGoodOnes) {
  const struct Case {
    const char *name;
    Forms body;
  } cases[] = {
      {"zero-length opcode", [](ifr::Builder &b) { b.Form(1, 1, [&] { b.RawOp(EFI_IFR_TEXT_OP, 0); }); }},
      {"one-byte opcode", [](ifr::Builder &b) { b.Form(1, 1, [&] { b.RawOp(EFI_IFR_TEXT_OP, 1); }); }},
      {"short question", [](ifr::Builder &b) {
         b.Form(1, 1, [&] { b.Truncated(5, [&] { b.OneOf({.id = 1}, EFI_IFR_NUMERIC_SIZE_8, [&] { b.Option(1, ifr::Value::U8(1)); }); }); });
       }},
      {"short REF", [](ifr::Builder &b) { b.Form(1, 1, [&] { b.Truncated(14, [&] { b.Ref({.id = 1}, 2); }); }); }},
      {"short FORM_MAP", [](ifr::Builder &b) { b.Truncated(6, [&] { b.FormMap(1, {{1, EFI_HII_STANDARD_FORM_GUID}}, [&] {}); }); }},
      {"short default", [](ifr::Builder &b) {
         b.Form(1, 1, [&] {
           b.Numeric({.id = 1}, EFI_IFR_NUMERIC_SIZE_8, 0, 1, 1, [&] { b.Truncated(6, [&] { b.Default(0, ifr::Value::U64(1)); }); });
         });
       }},
      {"unbalanced scopes", [](ifr::Builder &b) {
         // Form id 1 and title string 1, both as little-endian 16-bit values. The form and the
         // SUPPRESS_IF opened next are left without their ENDs.
         const uint8_t form[] = {1, 0, 1, 0};
         b.Open(EFI_IFR_FORM_OP, form);
         b.Open(EFI_IFR_SUPPRESS_IF_OP);
         b.Expr(EFI_IFR_TRUE_OP);
         b.Text(1);
       }},
      {"extra ENDs", [](ifr::Builder &b) {
         b.Form(1, 1, [&] {
           b.ExtraEnd();
           b.ExtraEnd();
         });
         b.ExtraEnd();
       }},
      {"length past the package", [](ifr::Builder &b) { b.Form(1, 1, [&] { b.RawOp(EFI_IFR_TEXT_OP, 0x7F); }); }},
      {"scope that never closes", [](ifr::Builder &b) { b.Form(1, 1, [&] { b.RawOp(EFI_IFR_NUMERIC_OP, 0x80 | 17, std::vector<uint8_t>(15, 0xFF)); }); }},
      {"huge counts", [](ifr::Builder &b) {
         // The opcodes are well formed here; the sizes and counts they claim are at or near the
         // limits of their fields.
         b.Form(1, 1, [&] {
           b.Password({.id = 1}, 0xFFFF, 0xFFFF);
           b.String({.id = 2}, 0xFF, 0xFF);
           b.OrderedList({.id = 3}, 0xFF, 0, [&] { b.Option(1, ifr::Value::U8(1)); });
         });
       }},
      {"long varstore name", [](ifr::Builder &b) {
         b.VarStore(kOther, 1, 4, std::string(90, 'N'));
         b.Form(1, 1, [&] { b.CheckBox({.id = 1, .varStore = 1}); });
       }},
      {"equality list claiming a huge count", [](ifr::Builder &b) {
         b.Form(1, 1, [&] {
           b.SuppressIf([&] {
             // The opcode is 6 bytes long: 2 of header, 2 for question id 1 and 2 for a list
             // length of 0xFFFF. No list entry fits inside it, so trusting the count would read
             // far past the opcode.
             b.RawOp(EFI_IFR_EQ_ID_VAL_LIST_OP, 6, std::vector<uint8_t>{1, 0, 0xFF, 0xFF});
             b.Text(1);
           });
         });
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The good form set is added first and again in every round, so each kind of damage is tried
    // against a fresh neighbour in the same build.
    EFI_HII_HANDLE good = Add(FormSetList(kThird, [](ifr::Builder &b) {
      b.VarStore(kThird, 1, 8, "Setup");
      b.Form(1, b.Str(u"Good"), [&] {
        b.CheckBox({.id = 1, .varStore = 1}, EFI_IFR_CHECKBOX_DEFAULT);
        b.Text(b.Str(u"T"));
      });
    }));
    // The bad form set's package ends exactly where its bytes end.
    ifr::Builder bad;
    bad.Open(EFI_IFR_FORM_SET_OP, [] {
      // The operands are the form set GUID, title, help, flags and one class GUID. The flags byte
      // is at 16 + 2 + 2 = 20 and holds the number of class GUIDs, so the class GUID starts at 21.
      std::vector<uint8_t> operands(16 + 2 + 2 + 1 + 16);
      std::memcpy(operands.data(), &kOther, 16);
      operands[20] = 1;
      std::memcpy(operands.data() + 21, &EFI_HII_PLATFORM_SETUP_FORMSET_GUID, 16);
      return operands;
    }());
    c.body(bad);
    while (bad.Depth() > 0) bad.DropScope();
    EFI_HII_HANDLE broken = Add(bad.PackageList());
    // Broken IFR must not fail the build as a whole; the call still reports success and just
    // leaves the form set out.
    ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
    // The broken form set leaves nothing: no page, control, variable, tab
    // or form-set record, and it is not counted.
    EXPECT_TRUE(PagesOf(broken).empty());
    const UINT64 brokenHandle = reinterpret_cast<UINTN>(broken);
    // Records vary in size and start on 8-byte boundaries, so each step is the record's size
    // rounded up: 50 bytes would move the walk on by 56. The area is walked directly because a
    // leftover control need not belong to a page.
    for (UINTN at = 0; at + sizeof(CONTROL_RECORD) <= gModelTables.ControlArea.Used; at += (ControlRecordSize(reinterpret_cast<CONTROL_RECORD *>(gControlArea + at)) + 7) & ~7ul)
      EXPECT_NE(reinterpret_cast<CONTROL_RECORD *>(gControlArea + at)->HiiHandle, brokenHandle) << "control at " << at;
    for (UINT32 i = 0; i < GetVariableCount(); ++i) EXPECT_NE(GetVariableRecord(i)->HiiHandle, brokenHandle) << "variable " << i;
    for (UINT32 i = 0; i < gFormSetHandleTable->Count; ++i)
      EXPECT_NE(std::memcmp(&gFormSetHandleRecords[i].FormSetGuid, &kOther, sizeof(EFI_GUID)), 0) << "form-set record " << i;
    EXPECT_EQ(TopPageTabCount, 1u);
    EXPECT_EQ(DynamicPageCount, 1u);
    std::vector<PAGE_RECORD *> pages = PagesOf(good);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<CONTROL_RECORD *> controls = ControlsOf(pages[0]);
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0]->Type, CONTROL_TYPE_CHECKBOX);
    // The stored default shows that the good form set was parsed down to its question flags, not
    // merely listed.
    EXPECT_EQ(ControlStdDefault(controls[0])[0], 1);
    EXPECT_EQ(controls[1]->Type, CONTROL_TYPE_TEXT);
    // The model has to go before the lists do, since its controls hold pointers into the form
    // packages.
    ResetPageModel();
    for (EFI_HII_HANDLE h : added_) hii.Database().RemovePackageList(h);
    added_.clear();
  }
}

}  // namespace
}  // namespace pmtest
