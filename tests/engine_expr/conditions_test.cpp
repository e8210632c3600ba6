/*
 * Checks the state GetControlConditionState derives from IFR scopes, access classes and
 * expressions, and the page and submit checks that may raise a message box. A test writes opcodes
 * inside Load, keeps offsets from Mark, has Model lay out pages and controls over that package,
 * and points Condition into the package copy through At. Load comes first, because At and Model
 * use the package bytes and HII handle it creates. Tests steer results through shared state such
 * as AccessLevel, LanguageList and the variable cache, and loops call ResetModel before loading
 * another form set.
 */
#include <gtest/gtest.h>

#include "engine/screen.h"
#include "tests/engine_expr/expr_fixture.h"

namespace expr_test {
namespace {

using Body = std::function<void()>;

class ConditionTest : public ExprTest {
 public:
  // A condition around the body: kind 'S' SUPPRESS_IF, 'G' GRAY_OUT_IF, 'D'
  // DISABLE_IF, with a TRUE or FALSE expression.
  void Cond(char kind, bool truth, const Body &body) {
    // The expression has to be the first thing inside the scope, since the condition takes its
    // truth from it; the body's questions follow in the same scope.
    auto inner = [&] {
      b->Expr(truth ? EFI_IFR_TRUE_OP : EFI_IFR_FALSE_OP);
      body();
    };
    // The three tests exclude one another, so one scope is written; a kind other than these
    // letters writes nothing, not even the body.
    if (kind == 'S') b->SuppressIf(inner);
    if (kind == 'G') b->GrayOutIf(inner);
    if (kind == 'D') b->DisableIf(inner);
  }
  // The low four bits of the id become the storage offset, so 0x10 lands on byte 0 and 0x11 on
  // byte 1 and sibling questions do not share a value.
  void Q(UINT16 id) { b->CheckBox({.prompt = b->Str(u"Q"), .id = id, .varStore = 1, .varOffset = static_cast<UINT16>(id & 0xF)}); }

  using ExprTest::b;

 protected:
  // Question 0x10 (the control) under `nest`, which starts at the returned
  // record's condition.
  CONTROL_RECORD *Build(const std::function<void()> &nest) {
    size_t cond = 0;
    Load([&](ifr::Builder &bb) {
      bb.Form(1, bb.Str(u"One"), [&] {
        // Taken before the nest writes anything, so the offset is that of the outermost condition
        // opcode, not of the question inside it.
        cond = bb.Mark();
        nest();
      });
    });
    Model({{0, 1, {0x10}}});
    CONTROL_RECORD *c = Control(1, 0);
    // At turns the builder offset into an address in the fixture's package copy, which is the copy
    // registered with the engine. Model leaves Condition at zero, so it is set afterwards.
    c->Condition = reinterpret_cast<UINTN>(At(cond));
    return c;
  }
};

TEST_F(ConditionTest, NestingsGiveTheirStates) {
  // Suppression outranks graying out in either nesting order: G(true) around S(true) and S(true)
  // around G(true) both expect COND_SUPPRESS. A true DISABLE_IF is reported as COND_SUPPRESS too,
  // so there is no separate state for it.
  struct Case {
    const char *name;
    std::function<void(ConditionTest &)> nest;
    UINT8 state;
  } cases[] = {
      {"suppress true", [](ConditionTest &t) { t.Cond('S', true, [&] { t.Q(0x10); }); }, COND_SUPPRESS},
      {"suppress false", [](ConditionTest &t) { t.Cond('S', false, [&] { t.Q(0x10); }); }, COND_NONE},
      {"disable true", [](ConditionTest &t) { t.Cond('D', true, [&] { t.Q(0x10); }); }, COND_SUPPRESS},
      {"gray out true", [](ConditionTest &t) { t.Cond('G', true, [&] { t.Q(0x10); }); }, COND_GRAYOUT},
      {"suppress true inside gray out false",
       [](ConditionTest &t) { t.Cond('G', false, [&] { t.Cond('S', true, [&] { t.Q(0x10); }); }); }, COND_SUPPRESS},
      {"gray out true inside suppress false",
       [](ConditionTest &t) { t.Cond('S', false, [&] { t.Cond('G', true, [&] { t.Q(0x10); }); }); }, COND_GRAYOUT},
      {"gray out true inside suppress true",
       [](ConditionTest &t) { t.Cond('S', true, [&] { t.Cond('G', true, [&] { t.Q(0x10); }); }); }, COND_SUPPRESS},
      {"inner suppress true inside gray out true",
       [](ConditionTest &t) { t.Cond('G', true, [&] { t.Cond('S', true, [&] { t.Q(0x10); }); }); }, COND_SUPPRESS},
      {"after a sibling in the same scope",
       [](ConditionTest &t) { t.Cond('S', true, [&] { t.Q(0x11), t.Q(0x10); }); }, COND_SUPPRESS},
      {"after a closed inner condition",
       [](ConditionTest &t) {
         // The true inner scope ends before question 0x10 is written, so just the outer false one
         // holds it. An evaluator that ignored END opcodes would report COND_SUPPRESS here.
         t.Cond('S', false, [&] {
           t.Cond('S', true, [&] { t.Q(0x11); });
           t.Q(0x10);
         });
       },
       COND_NONE},
      {"a failing expression counts as false",
       [](ConditionTest &t) {
         // Divides 1 by 0, which makes the evaluation fail with an invalid parameter. The expected
         // state is COND_NONE, unlike a failure to create a string, which keeps the control hidden
         // or locked.
         t.b->SuppressIf([&] {
           t.b->Uint8(1), t.b->Uint8(0), t.b->Expr(EFI_IFR_DIVIDE_OP);
           t.Q(0x10);
         });
       },
       COND_NONE},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Build runs the nest before it returns, so capturing the loop variable by reference is fine.
    CONTROL_RECORD *control = Build([&] { c.nest(*this); });
    EXPECT_EQ(GetControlConditionState(control), c.state);
    // The next Build replaces the package bytes and allocates a new variable cache, so the old
    // registration and cache must go first.
    ResetModel();
  }
}

TEST_F(ConditionTest, NoConditionIsNoneWhateverElseTheFormHolds) {
  CONTROL_RECORD *c = Build([&] {
    Cond('S', true, [&] { Q(0x11); });
    Q(0x10);
  });
  // Build pointed Condition at the suppressing scope ahead of the question; zero means the control
  // has no condition to walk from.
  c->Condition = 0;
  EXPECT_EQ(GetControlConditionState(c), COND_NONE);
}

// Class 0 leaves the decision to the IFR condition, so {0, 2, true} is suppressed. The other
// classes decide by themselves: class 3 at level 1 is suppressed although its SUPPRESS_IF is
// false, and class 1 at level 1 shows although its SUPPRESS_IF is true.
TEST_F(ConditionTest, AccessClassAgainstAccessLevel) {
  struct {
    UINT32 access;
    UINT8 level;
    bool suppressed;
    UINT8 state;
  } cases[] = {
      {3, 1, false, COND_SUPPRESS}, {2, 1, false, COND_GRAYOUT}, {1, 1, true, COND_NONE},
      {2, 2, true, COND_NONE},      {0, 2, true, COND_SUPPRESS}, {3, 0, true, COND_NONE},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.access << " level " << int(c.level));
    CONTROL_RECORD *control = Build([&] { Cond('S', c.suppressed, [&] { Q(0x10); }); });
    // The access class sits in the flags from bit 1 upwards, so class 3 sets the bits 0x6. Model
    // builds new records in each round, so no bits remain from the previous class.
    control->Flags |= c.access << 1;
    AccessLevel = c.level;
    EXPECT_EQ(GetControlConditionState(control), c.state);
    ResetModel();
  }
}

// Inconsistent-if and no-submit records, and the boxes of the checks.
class CheckTest : public ConditionTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first: it creates the machine and sets gEngineBS, which the
    // installation below calls.
    ConditionTest::SetUp();
    post.ShowPostMessageBox = RecordBox;
    EFI_HANDLE h = nullptr;
    ASSERT_EQ(gEngineBS->InstallProtocolInterface(&h, &POST_MANAGER_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &post), EFI_SUCCESS);
  }
  // Two pages, each with question 0x10 (value at offset 0) holding an
  // INCONSISTENT_IF and a NO_SUBMIT_IF that test THIS against 3.
  void BuildChecks() {
    // Indexed by form and then by check: 0 for the inconsistency, 1 for the no-submit. Pages count
    // from 1, so page 2 reads marks[1].
    size_t marks[2][2] = {};
    Load([&](ifr::Builder &bb) {
      for (int form = 0; form < 2; ++form) {
        bb.Form(static_cast<EFI_FORM_ID>(form + 1), bb.Str(u"F"), [&] {
          bb.Numeric({.prompt = bb.Str(u"N"), .id = 0x10, .varStore = 1, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1, [&] {
            marks[form][0] = bb.Mark();
            bb.InconsistentIf(bb.Str(form == 0 ? u"Bad one" : u"Bad two"), [&] {
              bb.Expr(EFI_IFR_THIS_OP), bb.Uint8(3), bb.Expr(EFI_IFR_EQUAL_OP);
            });
            marks[form][1] = bb.Mark();
            bb.NoSubmitIf(bb.Str(form == 0 ? u"No one" : u"No two"), [&] {
              bb.Expr(EFI_IFR_THIS_OP), bb.Uint8(3), bb.Expr(EFI_IFR_EQUAL_OP);
            });
          });
        });
      }
    });
    std::vector<CONTROL_RECORD> checks;
    for (UINT16 page = 1; page <= 2; ++page) {
      for (int k = 0; k < 2; ++k) {
        CONTROL_RECORD c{};
        c.HiiHandle = Hii();
        c.PageIndex = page;
        c.Type = k == 0 ? CONTROL_TYPE_INCONSISTENT_IF : CONTROL_TYPE_NO_SUBMIT_IF;
        c.Condition = reinterpret_cast<UINTN>(At(marks[page - 1][k]));
        checks.push_back(c);
      }
    }
    // Model appends the extra records after the questions, so on each page control 0 is the
    // numeric, 1 the inconsistency check and 2 the no-submit check. Both questions use the same
    // byte, so a single write changes the outcome of all four checks.
    Model({{0, 1, {0x10}}, {0, 1, {0x10}}}, checks);
  }
  POST_MANAGER_PROTOCOL post{};
};

TEST_F(CheckTest, RecordsFollowTheirOwnersValue) {
  BuildChecks();
  Var(1)[0] = 3;
  EXPECT_EQ(GetControlConditionState(Control(1, 1)), COND_INCONSISTENT);
  EXPECT_EQ(GetControlConditionState(Control(1, 2)), COND_NO_SUBMIT);
  // With 4 stored, THIS no longer equals 3. The same records must now report nothing, which shows
  // that the state follows the current cache and not an earlier answer.
  Var(1)[0] = 4;
  EXPECT_EQ(GetControlConditionState(Control(1, 1)), COND_NONE);
  EXPECT_EQ(GetControlConditionState(Control(1, 2)), COND_NONE);
  EXPECT_FALSE(CheckPageInconsistency(1));
  EXPECT_FALSE(CheckNoSubmitConditions());
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(CheckTest, OneBoxForTheFirstTrueCheck) {
  BuildChecks();
  Var(1)[0] = 3;
  // The value 3 makes the no-submit checks of both pages true, yet one box is expected, with the
  // text of page 1: the search stops at the first hit.
  EXPECT_TRUE(CheckNoSubmitConditions());
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].title, u"Submit error");
  EXPECT_EQ(gBoxes[0].message, u"No one");
  gBoxes.clear();
  // Page 2 is asked for by number, so its own message appears although page 1 holds a true
  // inconsistency as well.
  EXPECT_TRUE(CheckPageInconsistency(2));
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].title, u"Inconsistency error");
  EXPECT_EQ(gBoxes[0].message, u"Bad two");
}

// Derives from ConditionTest and not CheckTest, so no post manager protocol is installed. The
// record itself still evaluates to COND_NO_SUBMIT, but with no way to show a box the check answers
// false and does not block the caller.
TEST_F(ConditionTest, WithoutThePostManagerTheCheckGoesOn) {
  size_t mark = 0;
  Load([&](ifr::Builder &bb) {
    bb.Form(1, bb.Str(u"F"), [&] {
      bb.Numeric({.prompt = bb.Str(u"N"), .id = 0x10, .varStore = 1}, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1, [&] {
        mark = bb.Mark();
        bb.NoSubmitIf(bb.Str(u"No"), [&] { bb.Expr(EFI_IFR_TRUE_OP); });
      });
    });
  });
  CONTROL_RECORD check{};
  check.HiiHandle = Hii();
  check.PageIndex = 1;
  check.Type = CONTROL_TYPE_NO_SUBMIT_IF;
  check.Condition = reinterpret_cast<UINTN>(At(mark));
  Model({{0, 1, {0x10}}}, {check});
  EXPECT_EQ(GetControlConditionState(Control(1, 1)), COND_NO_SUBMIT);
  EXPECT_FALSE(CheckNoSubmitConditions());
}

// A form-map question: asking its state runs READ, which copies the mapped
// storage into the question's value.
TEST_F(ConditionTest, StateQueryRunsReadAndChangesTheCachedValue) {
  Load([&](ifr::Builder &bb) {
    bb.FormMap(1, {{bb.Str(u"Std"), EFI_HII_STANDARD_FORM_GUID}}, [&] {
      bb.Numeric({.prompt = bb.Str(u"N"), .id = 0x10, .varStore = 1, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_1, 0, 255, 1, [&] {
        bb.Read([&] {
          bb.Get(2, 6, EFI_IFR_TYPE_NUM_SIZE_8);
          bb.Map([&] {
            bb.Uint8(1), bb.Uint8(10);
            bb.Uint8(2), bb.Uint8(20);
          });
        });
      });
    });
  });
  Model({{0, 1, {0x10}}});
  CONTROL_RECORD *c = Control(1, 0);
  // Marks the control as one whose state query has to run the form-map opcodes; its Condition
  // stays zero, so the state itself is COND_NONE.
  c->Flags |= CONTROL_FLAG_FORM_MAP_CONDITIONS;
  // GET reads byte 6 of varstore 2, and MAP looks the 2 up in the pairs (1, 10) and (2, 20), so 20
  // is written to the question's byte in varstore 1.
  Var(2)[6] = 2;
  EXPECT_EQ(GetControlConditionState(c), COND_NONE);
  EXPECT_EQ(Var(1)[0], 20);
  // A value without a pair maps to nothing and leaves the question alone.
  Var(2)[6] = 5;
  // A marker that is in neither pair, so an unwanted write of 0, 5 or a mapped value would show.
  Var(1)[0] = 77;
  EXPECT_EQ(GetControlConditionState(c), COND_NONE);
  EXPECT_EQ(Var(1)[0], 77);
}

TEST_F(ConditionTest, DefaultByExpression) {
  Load([&](ifr::Builder &bb) {
    bb.Form(1, bb.Str(u"F"), [&] {
      bb.Numeric({.prompt = bb.Str(u"N"), .id = 0x10, .varStore = 1, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_2, 0, 999, 1, [&] {
        bb.Default(0, EFI_IFR_TYPE_OTHER, [&] { bb.ValueOf([&] { bb.Uint16(300), bb.QuestionRef1(0x11), bb.Expr(EFI_IFR_ADD_OP); }); });
      });
      bb.Numeric({.prompt = bb.Str(u"M"), .id = 0x11, .varStore = 1, .varOffset = 4}, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1);
      bb.Numeric({.prompt = bb.Str(u"K"), .id = 0x12, .varStore = 1, .varOffset = 6}, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1);
    });
  });
  Model({{0, 1, {0x10, 0x11, 0x12}}});
  Var(1)[4] = 5;
  UINT8 out[22] = {};
  // The sum is 300 + 5 = 305, or bytes 0x31 and 0x01. The returned size is 8, not the question's
  // own 2 bytes, because ADD yields a 64-bit number.
  EXPECT_EQ(EvaluateDefaultValue(Control(1, 0), out), 8);
  EXPECT_EQ(out[0] | (out[1] << 8), 305);
  // No DEFAULT in the question's scope: nothing, even with one further on.
  EXPECT_EQ(EvaluateDefaultValue(Control(1, 2), out), 0);
}

// A SUPPRESS_IF that makes strings (TO_UPPER, CATENATE) and compares them:
// asked for its state over and over, it keeps its answer and the package
// does not fill with the strings of earlier evaluations.
TEST_F(ConditionTest, StringsOfAnEvaluationDoNotAccumulate) {
  CONTROL_RECORD *control = Build([&] {
    b->SuppressIf([&] {
      b->StringRef1(b->Str(u"ab"));
      b->StringRef1(b->Str(u"c"));
      b->Expr(EFI_IFR_CATENATE_OP);
      b->Expr(EFI_IFR_TO_UPPER_OP);
      b->StringRef1(b->Str(u"ABC"));
      b->Expr(EFI_IFR_EQUAL_OP);
      Q(0x10);
    });
  });
  // Adding a string reveals the next free token, which serves as a counter of strings made. It
  // uses EXPECT because a gtest ASSERT cannot return from a lambda that yields a value.
  auto nextToken = [&] {
    const UINT16 token = NewStringAllLanguages(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(Hii())), u"probe");
    EXPECT_NE(token, INVALID_STRING_TOKEN);
    return token;
  };
  ASSERT_EQ(GetControlConditionState(control), COND_SUPPRESS);
  // Taken after a first evaluation, so strings that are made once and kept do not count as growth.
  const UINT16 before = nextToken();
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(GetControlConditionState(control), COND_SUPPRESS) << i;
  // Only the probe itself was added since.
  EXPECT_EQ(nextToken(), before + 1);
}

// A string that cannot be made fails the evaluation; the conditions that
// hide or lock a control then keep it hidden or locked.
TEST_F(ConditionTest, AStringThatCannotBeMadeNeverShowsAControl) {
  const struct Case {
    char kind;
    UINT8 state;
  } cases[] = {{'S', COND_SUPPRESS}, {'D', COND_SUPPRESS}, {'G', COND_GRAYOUT}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    CONTROL_RECORD *control = Build([&] {
      auto body = [&] {
        // Upper-casing gives "ABC", which differs from "XYZ", so a working evaluation shows the
        // control and a changed state can come from the failure alone.
        b->StringRef1(b->Str(u"abc"));
        b->Expr(EFI_IFR_TO_UPPER_OP);
        b->StringRef1(b->Str(u"XYZ"));
        b->Expr(EFI_IFR_EQUAL_OP);
        Q(0x10);
      };
      if (c.kind == 'S') b->SuppressIf(body);
      if (c.kind == 'D') b->DisableIf(body);
      if (c.kind == 'G') b->GrayOutIf(body);
    });
    // With strings the comparison is false and the control shows.
    EXPECT_EQ(GetControlConditionState(control), COND_NONE);
    // Without a language no string can be made.
    LanguageList = nullptr;
    LanguageCount = 0;
    EXPECT_EQ(GetControlConditionState(control), c.state);
    // ResetModel does not touch the language list, so it is put back here for the next case.
    LanguageList = &language;
    LanguageCount = 1;
    ResetModel();
  }
}

// Controls that share one outer condition, with conditions of their own
// among them: each gets the state of the scopes that hold it, whatever its
// earlier siblings hold.
TEST_F(ConditionTest, ControlsUnderASharedConditionTakeTheirOwnScopes) {
  for (bool outer : {true, false}) {
    SCOPED_TRACE(outer);
    size_t cond = 0;
    Load([&](ifr::Builder &bb) {
      bb.Form(1, bb.Str(u"One"), [&] {
        cond = bb.Mark();
        // Cond and Q write through the fixture's builder b, which is the same object as bb,
        // because Load stores the new builder there before it calls back.
        Cond('G', outer, [&] {
          Cond('S', true, [&] { Q(0x11); });
          Q(0x12);
          Cond('S', false, [&] { Q(0x13); });
          Cond('S', false, [&] { Cond('G', true, [&] { Q(0x14); }); });
          Q(0x10);
        });
      });
    });
    Model({{0, 1, {0x11, 0x12, 0x13, 0x14, 0x10}}});
    const UINT8 g = outer ? COND_GRAYOUT : COND_NONE;
    // In the order of the ids given to Model. The state g belongs to controls that just the outer
    // scope affects; 0x11 and 0x14 have a true condition of their own and keep their state
    // whichever way the outer one goes.
    const UINT8 expected[] = {COND_SUPPRESS, g, g, COND_GRAYOUT, g};
    // Twice: the second round uses what the first one indexed.
    for (int round = 0; round < 2; ++round)
      for (size_t i = 0; i < std::size(expected); ++i) {
        CONTROL_RECORD *c = Control(1, i);
        // Every control starts at the shared outer condition, not at its own inner one, so the
        // evaluator has to work out which scopes between there and the question are still open.
        c->Condition = reinterpret_cast<UINTN>(At(cond));
        EXPECT_EQ(GetControlConditionState(c), expected[i]) << "control " << i << " round " << round;
      }
    ResetModel();
  }
}

}  // namespace
}  // namespace expr_test
