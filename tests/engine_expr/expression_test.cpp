/*
 * Runs expressions through EvaluateExpression and compares status, result type, value and bytes
 * consumed, then tests value comparison and the evaluator's stacks directly. Small factories
 * return closures that write opcodes; a table row combines them, and Evaluate runs the row inside
 * a VALUE scope of a new form set with known question values. Operands are pushed in written order
 * and the operator follows them. The stacks, the variable cache and the package registry are
 * engine globals, so ResetModel has to run between rows.
 */
#include <gtest/gtest.h>

#include <optional>

#include "tests/engine_expr/expr_fixture.h"

namespace expr_test {
namespace {

using Expr = std::function<void(ifr::Builder &)>;

// A row that expects a failure gives just the status, and the remaining fields are then not
// compared. For a string result, text is set and value is ignored, because the number in the
// result is a token that depends on how many strings were made before.
struct Case {
  const char *name;
  Expr expr;
  EFI_STATUS status = EFI_SUCCESS;
  UINT8 type = EFI_IFR_TYPE_NUM_SIZE_64;
  UINT64 value = 0;
  std::optional<std::u16string> text = std::nullopt;  // for STRING results
};

// The list is copied into a vector because the array behind an initializer_list is gone by the
// time the returned closure runs.
Expr Ops(std::initializer_list<UINT8> ops) {
  std::vector<UINT8> list(ops);
  return [list](ifr::Builder &b) {
    for (UINT8 op : list) b.Expr(op);
  };
}
// Both parts are captured by value, so the combined closure can outlive the temporaries it was
// built from. It mostly joins operands to an opcode that needs arguments of its own, such as FIND
// with its format.
Expr Then(Expr a, Expr z) {
  return [a, z](ifr::Builder &b) {
    a(b);
    z(b);
  };
}
Expr U8(uint8_t v) { return [v](ifr::Builder &b) { b.Uint8(v); }; }
Expr U16(uint16_t v) { return [v](ifr::Builder &b) { b.Uint16(v); }; }
Expr U32(uint32_t v) { return [v](ifr::Builder &b) { b.Uint32(v); }; }
Expr U64(uint64_t v) { return [v](ifr::Builder &b) { b.Uint64(v); }; }
// The string is added when the closure runs and not when the table is built, since a token has
// meaning just within the builder that Load creates for that row.
Expr S(std::u16string t) { return [t](ifr::Builder &b) { b.StringRef1(b.Str(t)); }; }
Expr Op(UINT8 op) { return [op](ifr::Builder &b) { b.Expr(op); }; }
// Writes its parts from left to right, which is stack order: Seq(U8(17), U8(5),
// Op(EFI_IFR_DIVIDE_OP)) pushes 17, then 5, and divides 17 by 5.
template <class... E>
Expr Seq(E... e) {
  std::vector<Expr> list{e...};
  return [list](ifr::Builder &b) {
    for (auto &x : list) x(b);
  };
}

// Serves as the value of the ONES opcode, as FIND's answer when nothing is found, and as the base
// for wrapped results: 5 - 7 gives kOnes - 1.
constexpr UINT64 kOnes = ~UINT64(0);

class ExpressionTableTest : public ExprTest {
 protected:
  // Form 1 holds questions 0x10 (u8 at 0), 0x11 (u16 at 2), 0x12 (string at
  // 8), rules 5 (ONE ADD ONE) and 6 (calls itself) and the expression; form 2
  // holds 0x20 (u8 at 4) and 0x30 (u8 at 5), which the model puts on a page
  // of another form set.
  void Evaluate(const Case &c) {
    // Offsets are collected while the form is written and turned into addresses after Load, when
    // the package copy exists.
    size_t at = 0, rule5 = 0, rule6 = 0;
    Load([&](ifr::Builder &b) {
      b.Form(1, b.Str(u"One"), [&] {
        b.Numeric({.prompt = b.Str(u"A"), .id = 0x10, .varStore = 1, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_1, 0, 255, 1);
        b.Numeric({.prompt = b.Str(u"B"), .id = 0x11, .varStore = 1, .varOffset = 2}, EFI_IFR_NUMERIC_SIZE_2, 0, 0xFFFF, 1);
        b.String({.prompt = b.Str(u"C"), .id = 0x12, .varStore = 1, .varOffset = 8}, 0, 5);
        rule5 = b.Mark();
        b.Rule(5, [&] { b.Expr(EFI_IFR_ONE_OP), b.Expr(EFI_IFR_ONE_OP), b.Expr(EFI_IFR_ADD_OP); });
        rule6 = b.Mark();
        // The rule's whole expression is a reference to itself, so evaluation ends just because
        // the evaluator cuts the recursion; the table expects EFI_ABORTED for it.
        b.Rule(6, [&] { b.RuleRef(6); });
        at = b.Mark();
        // The VALUE scope gives the expression a start and an END, so the evaluator can tell where
        // a row stops, even an empty one.
        b.ValueOf([&] { c.expr(b); });
      });
      b.Form(2, b.Str(u"Two"), [&] {
        b.Numeric({.prompt = b.Str(u"D"), .id = 0x20, .varStore = 1, .varOffset = 4}, EFI_IFR_NUMERIC_SIZE_1, 0, 255, 1);
        b.Numeric({.prompt = b.Str(u"E"), .id = 0x30, .varStore = 1, .varOffset = 5}, EFI_IFR_NUMERIC_SIZE_1, 0, 255, 1);
      });
    });
    CONTROL_RECORD r5{}, r6{};
    r5.Type = r6.Type = CONTROL_TYPE_RULE;
    r5.HiiHandle = r6.HiiHandle = Hii();
    r5.PageIndex = r6.PageIndex = 1;
    r5.QuestionId = 5;
    r6.QuestionId = 6;
    // Skips the RULE opcode, a two-byte header and a one-byte rule id, so that Condition points at
    // the first opcode of the rule's expression.
    r5.Condition = reinterpret_cast<UINTN>(At(rule5) + 3);
    r6.Condition = reinterpret_cast<UINTN>(At(rule6) + 3);
    // The third page has a different HII handle and form-set record 2, so question 0x30 is reached
    // by a reference that names the other form set. The rule records are appended to page 1 after
    // its three questions.
    Model({{0, 1, {0x10, 0x11, 0x12}}, {0, 1, {0x20}}, {0x5151, 2, {0x30}}}, {r5, r6});
    Var(1)[0] = 7;
    // Little-endian bytes of 0x1234, the value that the rows on question 0x11 expect.
    Var(1)[2] = 0x34;
    Var(1)[3] = 0x12;
    Var(1)[4] = 9;
    Var(1)[5] = 42;
    // Copies three 16-bit characters without their terminator; the cache buffer was allocated
    // zeroed, so the string still ends after them.
    std::memcpy(Var(1) + 8, u"hey", 6);

    // This record is not part of the page model. It supplies the context of the evaluation: page 1
    // is the own page, and question 0x10 is what THIS reads, so THIS gives 7.
    CONTROL_RECORD control{};
    control.HiiHandle = Hii();
    control.PageIndex = 1;
    control.QuestionId = 0x10;
    control.Condition = reinterpret_cast<UINTN>(At(at));
    EXPRESSION_VALUE result;
    UINTN consumed = 0;
    EXPECT_EQ(EvaluateExpression(&control, &result, &consumed), c.status);
    if (c.status != EFI_SUCCESS) {
      // A failed evaluation must not leave a half-made value behind, so the type has to be
      // cleared; nothing more is compared for such a row.
      EXPECT_EQ(result.Type, EXPR_TYPE_NONE);
      return;
    }
    EXPECT_EQ(result.Type, c.type);
    if (c.text) {
      // The low 16 bits of a string result are a token in the form set's package, so the text is
      // read back through HII before it is compared.
      EXPECT_EQ(Text(ExprU16(&result)), *c.text);
    } else {
      EXPECT_EQ(ExprU64(&result), c.value);
    }
    // VALUE, its expression and its END.
    EXPECT_EQ(consumed, IfrScopeLength(At(at), FindIfrLimit(At(at)), TRUE));
  }
};

// Errors keep apart what went wrong: a wrong operand type for ADD is an invalid parameter, while a
// missing operand gives EFI_ACCESS_DENIED, the status of a pop from an empty stack. Two values
// left at the end fail as well, because an expression has to leave exactly one. An unknown
// question read by QUESTION_REF1 succeeds with 0, but an unknown rule is EFI_NOT_FOUND.
TEST_F(ExpressionTableTest, EveryOpcodeFamily) {
  const UINT8 B = EFI_IFR_TYPE_BOOLEAN, Q = EFI_IFR_TYPE_NUM_SIZE_64, STR = EFI_IFR_TYPE_STRING;
  // Several rows pin down number widths. MULTIPLY takes the low 32 bits of its second operand, so
  // 3 times 0x100000002 is 6, and MODULO by 0x100000000 fails because that low half is zero. Shift
  // counts are reduced modulo 64, so 1 shifted left by 65 is 2. MID clips to the text: from index
  // 2 with length 10, "abcdef" gives "cdef". A rule runs above the caller's values: 1 + (1 + 1)
  // gives 3.
  const Case cases[] = {
      // arithmetic and bits
      {"add", Seq(U8(7), U8(5), Op(EFI_IFR_ADD_OP)), EFI_SUCCESS, Q, 12},
      {"subtract wraps", Seq(U8(5), U8(7), Op(EFI_IFR_SUBTRACT_OP)), EFI_SUCCESS, Q, kOnes - 1},
      {"multiply by the low half", Seq(U64(3), U64(0x100000002ull), Op(EFI_IFR_MULTIPLY_OP)), EFI_SUCCESS, Q, 6},
      {"divide", Seq(U8(17), U8(5), Op(EFI_IFR_DIVIDE_OP)), EFI_SUCCESS, Q, 3},
      {"modulo", Seq(U8(17), U8(5), Op(EFI_IFR_MODULO_OP)), EFI_SUCCESS, Q, 2},
      {"divide by zero fails", Seq(U8(17), U8(0), Op(EFI_IFR_DIVIDE_OP)), EFI_INVALID_PARAMETER},
      {"modulo by a zero low half fails", Seq(U8(17), U64(0x100000000ull), Op(EFI_IFR_MODULO_OP)), EFI_INVALID_PARAMETER},
      {"bitwise and", Seq(U8(0xF0), U8(0x3C), Op(EFI_IFR_BITWISE_AND_OP)), EFI_SUCCESS, Q, 0x30},
      {"bitwise or", Seq(U8(0xF0), U8(0x0C), Op(EFI_IFR_BITWISE_OR_OP)), EFI_SUCCESS, Q, 0xFC},
      {"bitwise not", Seq(U8(0), Op(EFI_IFR_BITWISE_NOT_OP)), EFI_SUCCESS, Q, kOnes},
      {"shift counts modulo 64", Seq(U8(1), U8(65), Op(EFI_IFR_SHIFT_LEFT_OP)), EFI_SUCCESS, Q, 2},
      {"shift right unsigned", Seq(Op(EFI_IFR_ONES_OP), U8(60), Op(EFI_IFR_SHIFT_RIGHT_OP)), EFI_SUCCESS, Q, 0xF},
      {"arithmetic on a string", Seq(S(u"x"), U8(1), Op(EFI_IFR_ADD_OP)), EFI_INVALID_PARAMETER},
      // logic
      {"and", Ops({EFI_IFR_TRUE_OP, EFI_IFR_FALSE_OP, EFI_IFR_AND_OP}), EFI_SUCCESS, B, 0},
      {"or", Ops({EFI_IFR_TRUE_OP, EFI_IFR_FALSE_OP, EFI_IFR_OR_OP}), EFI_SUCCESS, B, 1},
      {"not", Ops({EFI_IFR_FALSE_OP, EFI_IFR_NOT_OP}), EFI_SUCCESS, B, 1},
      {"and of a number", Ops({EFI_IFR_TRUE_OP, EFI_IFR_ONE_OP, EFI_IFR_AND_OP}), EFI_INVALID_PARAMETER},
      {"not of a number", Ops({EFI_IFR_ONE_OP, EFI_IFR_NOT_OP}), EFI_INVALID_PARAMETER},
      // comparisons across types
      {"far apart values", Seq(U64(0), Op(EFI_IFR_ONES_OP), Op(EFI_IFR_LESS_THAN_OP)), EFI_SUCCESS, B, 1},
      {"far apart values, other way", Seq(Op(EFI_IFR_ONES_OP), U64(1), Op(EFI_IFR_GREATER_THAN_OP)), EFI_SUCCESS, B, 1},
      {"u8 equals u64", Seq(U8(3), U64(3), Op(EFI_IFR_EQUAL_OP)), EFI_SUCCESS, B, 1},
      {"not equal", Seq(U8(3), U16(4), Op(EFI_IFR_NOT_EQUAL_OP)), EFI_SUCCESS, B, 1},
      {"less equal", Seq(U8(4), U16(4), Op(EFI_IFR_LESS_EQUAL_OP)), EFI_SUCCESS, B, 1},
      {"greater equal", Seq(U8(3), U16(4), Op(EFI_IFR_GREATER_EQUAL_OP)), EFI_SUCCESS, B, 0},
      {"strings", Seq(S(u"abc"), S(u"abd"), Op(EFI_IFR_LESS_THAN_OP)), EFI_SUCCESS, B, 1},
      {"equal strings", Seq(S(u"abc"), S(u"abc"), Op(EFI_IFR_EQUAL_OP)), EFI_SUCCESS, B, 1},
      {"string against number", Seq(S(u"1"), U8(1), Op(EFI_IFR_EQUAL_OP)), EFI_INVALID_PARAMETER},
      {"no value is no less", Seq(Op(EFI_IFR_UNDEFINED_OP), U8(1), Op(EFI_IFR_LESS_THAN_OP)), EFI_INVALID_PARAMETER},
      // questions
      {"eq id val", [](ifr::Builder &b) { b.EqIdVal(0x10, 7); }, EFI_SUCCESS, B, 1},
      {"eq id val on another page", [](ifr::Builder &b) { b.EqIdVal(0x20, 9); }, EFI_SUCCESS, B, 1},
      {"eq id id", [](ifr::Builder &b) { b.EqIdId(0x10, 0x11); }, EFI_SUCCESS, B, 0},
      {"eq id val list", [](ifr::Builder &b) { b.EqIdValList(0x11, {1, 0x1234}); }, EFI_SUCCESS, B, 1},
      {"empty list", [](ifr::Builder &b) { b.EqIdValList(0x11, {}); }, EFI_SUCCESS, B, 0},
      {"question ref1", [](ifr::Builder &b) { b.QuestionRef1(0x11); }, EFI_SUCCESS, Q, 0x1234},
      {"question ref2", Seq(U16(0x20), Op(EFI_IFR_QUESTION_REF2_OP)), EFI_SUCCESS, Q, 9},
      {"question ref2 too large", Seq(U32(0x10000), Op(EFI_IFR_QUESTION_REF2_OP)), EFI_NOT_FOUND},
      {"question ref3 in another form set", Then(U16(0x30), [](ifr::Builder &b) { b.QuestionRef3(0, kOtherFormSet); }), EFI_SUCCESS, Q, 42},
      {"question ref3 of a device path no page has", Then(U16(0x10), [](ifr::Builder &b) { b.QuestionRef3(b.Str(u"PciRoot(0x7)")); }),
       EFI_NOT_FOUND},
      {"question ref3 of a missing device path string", Then(U16(0x10), [](ifr::Builder &b) { b.QuestionRef3(0x7777); }), EFI_NOT_FOUND},
      {"question ref3 on the own page", Then(U16(0x10), [](ifr::Builder &b) { b.QuestionRef3(); }), EFI_SUCCESS, Q, 7},
      {"an unknown question", [](ifr::Builder &b) { b.QuestionRef1(0x99); }, EFI_SUCCESS, Q, 0},
      {"this", Op(EFI_IFR_THIS_OP), EFI_SUCCESS, Q, 7},
      // strings
      {"mid", Seq(S(u"abcdef"), U8(2), U8(10), Op(EFI_IFR_MID_OP)), EFI_SUCCESS, STR, 0, u"cdef"},
      {"mid past the end", Seq(S(u"abc"), U64(kOnes), U8(1), Op(EFI_IFR_MID_OP)), EFI_SUCCESS, STR, 0, u""},
      {"mid of a huge length", Seq(S(u"abc"), U8(1), Op(EFI_IFR_ONES_OP), Op(EFI_IFR_MID_OP)), EFI_SUCCESS, STR, 0, u"bc"},
      {"find after the start", Then(Seq(S(u"abcdef"), S(u"cd"), U8(3)), [](ifr::Builder &b) { b.Find(0); }), EFI_SUCCESS, Q, kOnes},
      {"find", Then(Seq(S(u"abcdef"), S(u"cd"), U8(0)), [](ifr::Builder &b) { b.Find(0); }), EFI_SUCCESS, Q, 2},
      {"find ignoring case", Then(Seq(S(u"abCDef"), S(u"cd"), U8(0)), [](ifr::Builder &b) { b.Find(1); }), EFI_SUCCESS, Q, 2},
      {"find with a bad format", Then(Seq(S(u"a"), S(u"a"), U8(0)), [](ifr::Builder &b) { b.Find(2); }), EFI_UNSUPPORTED},
      {"token", Seq(S(u"a,b,c"), S(u","), U8(1), Op(EFI_IFR_TOKEN_OP)), EFI_SUCCESS, STR, 0, u"b"},
      {"token past the pieces", Seq(S(u"a,b,c"), S(u","), U8(5), Op(EFI_IFR_TOKEN_OP)), EFI_SUCCESS, STR, 0, u""},
      {"span", Then(Seq(S(u"ab12"), S(u"09"), U8(0)), [](ifr::Builder &b) { b.Span(0); }), EFI_SUCCESS, Q, 2},
      {"span outside", Then(Seq(S(u"12ab"), S(u"09"), U8(0)), [](ifr::Builder &b) { b.Span(1); }), EFI_SUCCESS, Q, 2},
      {"span with an odd range string", Then(Seq(S(u"ab12"), S(u"09a"), U8(0)), [](ifr::Builder &b) { b.Span(0); }), EFI_SUCCESS, Q, 2},
      {"span from past the end", Then(Seq(S(u"ab"), S(u"09"), U8(2)), [](ifr::Builder &b) { b.Span(0); }), EFI_UNSUPPORTED},
      {"catenate", Seq(S(u"ab"), S(u"cd"), Op(EFI_IFR_CATENATE_OP)), EFI_SUCCESS, STR, 0, u"abcd"},
      {"catenate a number", Seq(S(u"ab"), U8(1), Op(EFI_IFR_CATENATE_OP)), EFI_UNSUPPORTED},
      {"to string hex", Then(U8(255), [](ifr::Builder &b) { b.ToString(2); }), EFI_SUCCESS, STR, 0, u"ff"},
      {"to string upper hex", Then(U8(255), [](ifr::Builder &b) { b.ToString(3); }), EFI_SUCCESS, STR, 0, u"FF"},
      {"to string decimal", Then(U8(255), [](ifr::Builder &b) { b.ToString(0); }), EFI_SUCCESS, STR, 0, u"255"},
      {"to string decimal is signed", Then(Op(EFI_IFR_ONES_OP), [](ifr::Builder &b) { b.ToString(0); }), EFI_SUCCESS, STR, 0, u"-1"},
      {"to string signed decimal", Then(U64(0x8000000000000000ull), [](ifr::Builder &b) { b.ToString(1); }), EFI_SUCCESS, STR, 0,
       u"-9223372036854775808"},
      {"to string boolean", Then(Op(EFI_IFR_TRUE_OP), [](ifr::Builder &b) { b.ToString(0); }), EFI_SUCCESS, STR, 0, u"True"},
      {"to string bad format", Then(U8(1), [](ifr::Builder &b) { b.ToString(4); }), EFI_UNSUPPORTED},
      {"to boolean TRUE", Seq(S(u"TRUE"), Op(EFI_IFR_TO_BOOLEAN_OP)), EFI_SUCCESS, EXPR_TYPE_NONE, 0},
      {"to boolean true", Seq(S(u"true"), Op(EFI_IFR_TO_BOOLEAN_OP)), EFI_SUCCESS, B, 1},
      {"to boolean of zero", Seq(U8(0), Op(EFI_IFR_TO_BOOLEAN_OP)), EFI_SUCCESS, B, 0},
      {"length", Seq(S(u"abcdef"), Op(EFI_IFR_LENGTH_OP)), EFI_SUCCESS, Q, 6},
      {"length of a number", Seq(U8(1), Op(EFI_IFR_LENGTH_OP)), EFI_INVALID_PARAMETER},
      {"to upper", Seq(S(u"abc"), Op(EFI_IFR_TO_UPPER_OP)), EFI_SUCCESS, STR, 0, u"ABC"},
      {"to lower", Seq(S(u"ABC"), Op(EFI_IFR_TO_LOWER_OP)), EFI_SUCCESS, STR, 0, u"abc"},
      {"match", Seq(S(u"a*f"), S(u"abcdef"), Op(EFI_IFR_MATCH_OP)), EFI_SUCCESS, B, 1},
      {"to uint of hex text", Seq(S(u"0x1f"), Op(EFI_IFR_TO_UINT_OP)), EFI_SUCCESS, Q, 31},
      {"to uint of a number", Seq(U8(5), Op(EFI_IFR_TO_UINT_OP)), EFI_SUCCESS, Q, 5},
      {"string ref2 too large", Seq(U32(0x10000), Op(EFI_IFR_STRING_REF2_OP)), EFI_NOT_FOUND},
      // the rest
      {"conditional true", Seq(Op(EFI_IFR_TRUE_OP), U8(1), U8(2), Op(EFI_IFR_CONDITIONAL_OP)), EFI_SUCCESS, EFI_IFR_TYPE_NUM_SIZE_8, 1},
      {"conditional false", Seq(Op(EFI_IFR_FALSE_OP), U8(1), U8(2), Op(EFI_IFR_CONDITIONAL_OP)), EFI_SUCCESS, EFI_IFR_TYPE_NUM_SIZE_8, 2},
      {"conditional on a number", Seq(U8(1), U8(1), U8(2), Op(EFI_IFR_CONDITIONAL_OP)), EFI_INVALID_PARAMETER},
      {"version", Op(EFI_IFR_VERSION_OP), EFI_SUCCESS, EFI_IFR_TYPE_NUM_SIZE_16, 0x0231},
      {"dup", Seq(U8(3), Op(EFI_IFR_DUP_OP), Op(EFI_IFR_ADD_OP)), EFI_SUCCESS, Q, 6},
      {"two values left", Seq(U8(1), U8(2)), EFI_INVALID_PARAMETER},
      {"nothing left", [](ifr::Builder &) {}, EFI_ACCESS_DENIED},
      {"an operand missing", Seq(U8(1), Op(EFI_IFR_ADD_OP)), EFI_ACCESS_DENIED},
      {"rule", [](ifr::Builder &b) { b.RuleRef(5); }, EFI_SUCCESS, Q, 2},
      {"rule keeps the caller's values", Then(U8(1), [](ifr::Builder &b) { b.RuleRef(5), b.Expr(EFI_IFR_ADD_OP); }), EFI_SUCCESS, Q, 3},
      {"rule recursion is cut", [](ifr::Builder &b) { b.RuleRef(6); }, EFI_ABORTED},
      {"an unknown rule", [](ifr::Builder &b) { b.RuleRef(9); }, EFI_NOT_FOUND},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Evaluate(c);
    // Has to follow each row, since the next Load overwrites the package bytes that are still
    // registered and Model allocates another variable cache.
    ResetModel();
  }
}

// Expressions that claim more than their bytes hold end with an error.
TEST_F(ExprTest, MalformedExpressionsFailInsideTheirBytes) {
  // Offsets of three VALUE scopes in one form; the control below is reused and just its Condition
  // moves from one to the next.
  size_t truncated = 0, list = 0, open = 0;
  Load([&](ifr::Builder &b) {
    b.Form(1, b.Str(u"One"), [&] {
      b.Numeric({.prompt = b.Str(u"A"), .id = 0x10, .varStore = 1, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_1, 0, 255, 1);
      truncated = b.Mark();
      b.ValueOf([&] { b.Truncated(1, [&] { b.Uint8(1); }); });
      list = b.Mark();
      // A count of 0xFFFF with one value behind it.
      b.ValueOf([&] { b.RawOp(EFI_IFR_EQ_ID_VAL_LIST_OP, 8, std::vector<uint8_t>{0x10, 0, 0xFF, 0xFF, 7, 0}); });
      open = b.Mark();
      b.ValueOf([&] { b.Uint8(1), b.Uint8(2), b.Expr(EFI_IFR_ADD_OP); });
    });
  });
  Model({{0, 1, {0x10}}});
  // Equal to the one value the list really holds, so the comparison can succeed before the false
  // count leads past the opcode.
  Var(1)[0] = 7;
  CONTROL_RECORD control{};
  control.HiiHandle = Hii();
  control.PageIndex = 1;
  control.QuestionId = 0x10;
  EXPRESSION_VALUE result;
  UINTN consumed = 0;

  control.Condition = reinterpret_cast<UINTN>(At(truncated));
  EXPECT_EQ(EvaluateExpression(&control, &result, &consumed), EFI_INVALID_PARAMETER);

  control.Condition = reinterpret_cast<UINTN>(At(list));
  // The match on the first entry counts, so the huge count is no error here and the result is
  // TRUE.
  EXPECT_EQ(EvaluateExpression(&control, &result, &consumed), EFI_SUCCESS);
  EXPECT_EQ(result.Value[0], 1);

  // The same expression in a package copy that ends inside it.
  const size_t cut = 4 + open + 2 + 3 + 1;  // VALUE, UINT8 1, one byte of UINT8 2
  std::vector<uint8_t> shortCopy(package.begin(), package.begin() + cut);
  // The first three bytes of a package header are its length, low byte first. Without the new
  // length the registered range would reach past the end of the shortened copy.
  shortCopy[0] = static_cast<uint8_t>(cut);
  shortCopy[1] = static_cast<uint8_t>(cut >> 8);
  shortCopy[2] = static_cast<uint8_t>(cut >> 16);
  // The evaluator takes its limit from the registered package that holds the address, so the
  // shortened copy must be registered before it can act as a boundary.
  ASSERT_EQ(RegisterIfrPackage(shortCopy.data()), EFI_SUCCESS);
  control.Condition = reinterpret_cast<UINTN>(shortCopy.data() + 4 + open);
  EXPECT_EQ(EvaluateExpression(&control, &result, &consumed), EFI_INVALID_PARAMETER);
  // The vector is destroyed when the test ends, before TearDown clears the registry, so its entry
  // is removed here.
  UnregisterIfrPackage(shortCopy.data());

  // Opcodes in no registered package are not read at all.
  std::vector<uint8_t> stray(package.begin() + 4 + open, package.end());
  control.Condition = reinterpret_cast<UINTN>(stray.data());
  EXPECT_EQ(EvaluateExpression(&control, &result, &consumed), EFI_INVALID_PARAMETER);
  EXPECT_EQ(GetConditionHeaderLength(stray.data()), 0u);
}

// Zero is also the answer for equal values, so a caller must look at the status before the result:
// a value without a type against a number fails with result 0, while 5 against 5 succeeds with
// result 0.
TEST_F(ExprTest, CompareValuesKeepsStatusApartFromResult) {
  // An empty form is enough; the load supplies the HII handle in which string tokens are looked
  // up.
  Load([&](ifr::Builder &b) { b.Form(1, b.Str(u"One"), [&] {}); });
  Model({});
  // The first row compares 0 with 0x9000000000000000. Their difference wraps to
  // 0x7000000000000000, a positive signed number, so a comparison by subtraction would call 0 the
  // greater one instead of giving -1. The width does not matter, as a one-byte 5 equals a 64-bit
  // 5, but a string does not compare with a number.
  struct {
    const char *name;
    EXPRESSION_VALUE a, b;
    EFI_STATUS status;
    INTN result;
  } cases[] = {
      {"2^63 apart", {EFI_IFR_TYPE_NUM_SIZE_64, {}}, {EFI_IFR_TYPE_NUM_SIZE_64, {0, 0, 0, 0, 0, 0, 0, 0x90}}, EFI_SUCCESS, -1},
      {"equal", {EFI_IFR_TYPE_NUM_SIZE_8, {5}}, {EFI_IFR_TYPE_NUM_SIZE_64, {5}}, EFI_SUCCESS, 0},
      {"greater", {EFI_IFR_TYPE_DATE, {9}}, {EFI_IFR_TYPE_NUM_SIZE_8, {5}}, EFI_SUCCESS, 1},
      {"no value", {EXPR_TYPE_NONE, {}}, {EFI_IFR_TYPE_NUM_SIZE_8, {5}}, EFI_INVALID_PARAMETER, 0},
      {"string and number", {EFI_IFR_TYPE_STRING, {1}}, {EFI_IFR_TYPE_NUM_SIZE_8, {5}}, EFI_INVALID_PARAMETER, 0},
      {"zero token", {EFI_IFR_TYPE_STRING, {0}}, {EFI_IFR_TYPE_STRING, {1}}, EFI_INVALID_PARAMETER, 0},
      {"same token", {EFI_IFR_TYPE_STRING, {1}}, {EFI_IFR_TYPE_STRING, {1}}, EFI_SUCCESS, 0},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    // No row expects 7, so the failing rows also prove that the result is set to 0 and not left as
    // it was.
    INTN r = 7;
    EXPECT_EQ(CompareValues(&c.a, &c.b, hii, &r), c.status);
    EXPECT_EQ(r, c.result);
  }
}

TEST_F(ExprTest, StacksGrowByAHundredAndKeepTheirEntries) {
  // One more than the first block of 100 entries holds, so the last push forces a growth to 200.
  for (UINT8 i = 0; i < 101; ++i) {
    EXPRESSION_VALUE v;
    ExprSetU64(&v, EFI_IFR_TYPE_NUM_SIZE_8, i);
    ASSERT_EQ(PushExpressionValue(&v), EFI_SUCCESS);
  }
  EXPECT_EQ(gValueStack.End - gValueStack.Base, 200);
  // Popping in reverse order down to 0 checks that the entries made before the growth were carried
  // over.
  for (int i = 100; i >= 0; --i) {
    EXPRESSION_VALUE v;
    ASSERT_EQ(PopExpressionValue(&v), EFI_SUCCESS);
    EXPECT_EQ(ExprU64(&v), static_cast<UINT64>(i));
  }
  // The stack is empty by now; the marker 77 shows that a failed pop leaves the caller's value
  // alone.
  EXPRESSION_VALUE untouched;
  ExprSetU64(&untouched, 3, 77);
  EXPECT_EQ(PopExpressionValue(&untouched), EFI_ACCESS_DENIED);
  EXPECT_EQ(ExprU64(&untouched), 77u);
  // The scope stack differs from the value stack here: its failed pop clears the output, so the 9
  // must become 0.
  UINT8 op = 9;
  EXPECT_EQ(PopScope(&op), EFI_ACCESS_DENIED);
  EXPECT_EQ(op, 0);
  ASSERT_EQ(PushScope(EFI_IFR_SUPPRESS_IF_OP), EFI_SUCCESS);
  EXPECT_EQ(PopScope(&op), EFI_SUCCESS);
  EXPECT_EQ(op, EFI_IFR_SUPPRESS_IF_OP);
  // A failed growth keeps the stack.
  while (gValueStack.Top != gValueStack.End) {
    EXPRESSION_VALUE v{};
    ASSERT_EQ(PushExpressionValue(&v), EFI_SUCCESS);
  }
  EXPRESSION_VALUE *base = gValueStack.Base;
  // Makes the next pool allocation fail, which is the one the growth needs.
  machine->platform().pool().FailNth(1);
  EXPRESSION_VALUE v{};
  EXPECT_EQ(PushExpressionValue(&v), EFI_OUT_OF_RESOURCES);
  // The old block must stay in use after the failure, and Top must not move, or the entries
  // already pushed would be lost or a slot past the end counted.
  EXPECT_EQ(gValueStack.Base, base);
  EXPECT_EQ(gValueStack.Top, gValueStack.End);
}

}  // namespace
}  // namespace expr_test
