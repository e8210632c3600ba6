// Conditions and defaults evaluated on a model that BuildPageModel built from
// form sets in the HII database: question values read across pages and across
// form sets through the package copies the model keeps.
#include <gtest/gtest.h>

#include "engine/forms/conditions.h"
#include "engine/forms/expression.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/page_tables.h"
#include "model_fixture.h"

namespace pmtest {
namespace {

class EvaluationTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    main = Add(FormSetList(kOther, [](ifr::Builder &b) {
      b.VarStore(kOther, 1, 8, "Setup");
      b.Form(1, b.Str(u"First"), [&] {
        b.Numeric({.id = 1, .varStore = 1, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1);
        b.Ref({.prompt = b.Str(u"Go")}, 2);
      });
      b.Form(2, b.Str(u"Second"), [&] {
        b.SuppressIf([&] {
          b.EqIdVal(1, 1);  // question 1 lives on the first page
          b.Text(b.Str(u"Hidden when one"));
        });
        b.GrayOutIf([&] {
          b.Uint16(0x50);  // question 0x50 lives in the other form set
          b.QuestionRef3(0, kThird);
          b.Uint8(2);
          b.Expr(EFI_IFR_EQUAL_OP);
          b.Numeric({.id = 2, .varStore = 1, .varOffset = 1}, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1);
        });
        b.Numeric({.id = 3, .varStore = 1, .varOffset = 2}, EFI_IFR_NUMERIC_SIZE_1, 0, 255, 1, [&] {
          b.Default(EFI_HII_DEFAULT_CLASS_STANDARD, EFI_IFR_TYPE_OTHER, [&] {
            b.ValueOf([&] {
              b.QuestionRef1(1);
              b.Uint8(5);
              b.Expr(EFI_IFR_ADD_OP);
            });
          });
        });
      });
    }));
    other = Add(FormSetList(kThird, [](ifr::Builder &b) {
      b.VarStore(kThird, 1, 4, "Setup");
      b.Form(1, b.Str(u"Other"), [&] { b.Numeric({.id = 0x50, .varStore = 1, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1); });
    }));
    Build();
  }
  void Build() {
    ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
    ASSERT_EQ(BuildVariableCache(nullptr, nullptr), EFI_SUCCESS);
    ASSERT_EQ(PagesOf(main).size(), 2u);
    ASSERT_EQ(PagesOf(other).size(), 1u);
  }
  CONTROL_RECORD *Control(EFI_HII_HANDLE h, size_t page, size_t i) { return ControlsOf(PagesOf(h)[page])[i]; }
  void Set(EFI_HII_HANDLE h, size_t page, size_t i, UINT8 v) {
    CONTROL_RECORD *c = Control(h, page, i);
    ASSERT_EQ(WriteCachedValue(c->VariableIndex, GetIfrVarOffset(Op(c)), 1, &v), EFI_SUCCESS);
  }
  EFI_HII_HANDLE main = nullptr, other = nullptr;
};

TEST_F(EvaluationTest, EveryKeptOpcodeLiesInAnIfrRegion) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (UINT32 i = 0; i < gPageTable->Count; ++i) {
      PAGE_RECORD *p = nullptr;
      ASSERT_EQ(GetPageRecord(i, &p), EFI_SUCCESS);
      for (CONTROL_RECORD *c : ControlsOf(p)) {
        if (c->Opcode != 0) {
          EXPECT_NE(IfrRegionEnd(Op(c)), nullptr) << "page " << i;
        }
        if (c->Condition != 0) {
          EXPECT_NE(IfrRegionEnd(reinterpret_cast<const UINT8 *>(static_cast<UINTN>(c->Condition))), nullptr) << "page " << i;
        }
      }
    }
    // A reset forgets the regions of the copies it frees; a rebuild registers
    // the new copies.
    ResetPageModel();
    FreeVariableCache();
    FreeNvramCopy();
    if (round == 0) Build();
  }
}

TEST_F(EvaluationTest, ConditionsReadQuestionsOnOtherPagesAndFormSets) {
  const struct Case {
    UINT8 q1, q50;
    UINT8 text, numeric;  // states of the suppressed text and the greyed numeric
  } cases[] = {{0, 0, COND_NONE, COND_NONE}, {1, 0, COND_SUPPRESS, COND_NONE}, {0, 2, COND_NONE, COND_GRAYOUT}, {1, 2, COND_SUPPRESS, COND_GRAYOUT}};
  for (int rebuilt = 0; rebuilt < 2; ++rebuilt) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << "q1 " << int(c.q1) << " q50 " << int(c.q50) << " rebuilt " << rebuilt);
      Set(main, 0, 0, c.q1);
      Set(other, 0, 0, c.q50);
      EXPECT_EQ(GetControlConditionState(Control(main, 1, 0)), c.text);
      EXPECT_EQ(GetControlConditionState(Control(main, 1, 1)), c.numeric);
      EXPECT_EQ(GetControlConditionState(Control(main, 1, 2)), COND_NONE);
    }
    ResetPageModel();
    FreeVariableCache();
    FreeNvramCopy();
    Build();
  }
}

TEST_F(EvaluationTest, DefaultByExpressionReadsTheOtherPage) {
  CONTROL_RECORD *withDefault = Control(main, 1, 2);
  ASSERT_NE(withDefault->Flags & CONTROL_FLAG_DEFAULT_BY_EXPRESSION, 0u);
  Set(main, 0, 0, 4);
  UINT8 value[22] = {};
  EXPECT_NE(EvaluateDefaultValue(withDefault, value), 0);
  EXPECT_EQ(value[0], 9);
  // The default store of the page writes it into the question's storage.
  EXPECT_EQ(ApplyDefaultStoreToPage(withDefault, EFI_HII_DEFAULT_CLASS_STANDARD), EFI_SUCCESS);
  UINT8 stored = 0;
  ASSERT_EQ(ReadCachedValue(withDefault->VariableIndex, GetIfrVarOffset(Op(withDefault)), 1, &stored, 0), EFI_SUCCESS);
  EXPECT_EQ(stored, 9);
}

}  // namespace
}  // namespace pmtest

namespace pmtest {
namespace {

// A question of a FORM_MAP form whose READ maps a byte of another variable
// store of its form set: the parser marks it, and the state query runs the
// READ and writes the mapped value into the question's storage.
TEST_F(ModelTest, StateQueryRunsTheFormMapReadOfAParsedQuestion) {
  EFI_HII_HANDLE h = Add(FormSetList(kOther, [](ifr::Builder &b) {
    b.VarStore(kOther, 1, 8, "Setup");
    b.VarStore(kOther, 2, 8, "Mapped");
    b.FormMap(1, {{b.Str(u"Std"), EFI_HII_STANDARD_FORM_GUID}}, [&] {
      b.Numeric({.prompt = b.Str(u"N"), .id = 0x10, .varStore = 1, .varOffset = 3}, EFI_IFR_NUMERIC_SIZE_1, 0, 255, 1, [&] {
        b.Read([&] {
          b.Get(2, 6, EFI_IFR_TYPE_NUM_SIZE_8);
          b.Map([&] {
            b.Uint8(1), b.Uint8(10);
            b.Uint8(2), b.Uint8(20);
          });
        });
      });
    });
  }));
  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  ASSERT_EQ(BuildVariableCache(nullptr, nullptr), EFI_SUCCESS);
  ASSERT_EQ(PagesOf(h).size(), 1u);
  CONTROL_RECORD *c = ControlsOf(PagesOf(h)[0])[0];
  ASSERT_NE(c->Flags & CONTROL_FLAG_FORM_MAP_CONDITIONS, 0u);
  UINT32 mapped = 0;
  ASSERT_EQ(FindVarStoreInFormSet(2, c, &mapped), EFI_SUCCESS);
  ASSERT_NE(mapped, c->VariableIndex);
  const UINTN at = GetIfrVarOffset(Op(c));
  ASSERT_EQ(at, 3u);

  const struct Case {
    UINT8 source, before, after;  // a source without a pair leaves the value alone
  } cases[] = {{2, 0, 20}, {1, 0, 10}, {5, 77, 77}, {2, 77, 20}};
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "source " << int(k.source) << " before " << int(k.before));
    ASSERT_EQ(WriteCachedValue(mapped, 6, 1, &k.source), EFI_SUCCESS);
    ASSERT_EQ(WriteCachedValue(c->VariableIndex, at, 1, &k.before), EFI_SUCCESS);
    EXPECT_EQ(GetControlConditionState(c), COND_NONE);
    UINT8 value = 0xEE;
    ASSERT_EQ(ReadCachedValue(c->VariableIndex, at, 1, &value, 0), EFI_SUCCESS);
    EXPECT_EQ(value, k.after);
    // The READ's source itself is only read.
    ASSERT_EQ(ReadCachedValue(mapped, 6, 1, &value, 0), EFI_SUCCESS);
    EXPECT_EQ(value, k.source);
  }
}

}  // namespace
}  // namespace pmtest
