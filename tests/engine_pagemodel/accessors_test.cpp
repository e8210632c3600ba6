// The opcode accessors, option lists and the lookups over single controls,
// on IFR written by the IFR builder.
#include <gtest/gtest.h>

#include "engine/forms/conditions.h"
#include "engine/forms/expr_value.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/option_lists.h"
#include "engine/forms/page_tables.h"
#include "engine/store/setup_data.h"
#include "model_fixture.h"

namespace pmtest {
namespace {

// IFR of one builder as an IFR region, with the position of each opcode.
class Ifr {
 public:
  // The region is registered by the address of bytes_, and At and Find return pointers into the
  // same buffer, so bytes_ must not be reassigned or resized after this. Anything added through
  // B() later does not reach it.
  explicit Ifr(const std::function<void(ifr::Builder &)> &write) {
    write(b_);
    bytes_ = b_.Ifr();
    EXPECT_EQ(RegisterIfrRegion(bytes_.data(), bytes_.size(), nullptr), EFI_SUCCESS);
  }
  // The destructor body runs while bytes_ is still alive, so the region goes before the memory it
  // names. Tests that end with ClearIfrRegions reach this with the region already cleared.
  ~Ifr() { UnregisterIfrRegion(bytes_.data()); }
  const UINT8 *At(size_t offset) const { return bytes_.data() + offset; }
  // The n-th opcode with this code.
  const UINT8 *Find(UINT8 code, int n = 0) const {
    // The low seven bits of an opcode's second byte are its length and the top bit opens a scope,
    // so 0x86 advances by 6. The bound keeps both header bytes inside the buffer.
    for (size_t at = 0; at + 2 <= bytes_.size(); at += bytes_[at + 1] & 0x7F) {
      // A length below 2 cannot cover the header itself, and a length of 0 would keep the loop on
      // the same opcode forever.
      if ((bytes_[at + 1] & 0x7F) < 2) break;
      // n counts down on a matching code alone, because && skips the decrement otherwise: with n =
      // 1 the first match is passed over and the second returned.
      if (bytes_[at] == code && n-- == 0) return bytes_.data() + at;
    }
    return nullptr;
  }
  ifr::Builder &B() { return b_; }

 private:
  ifr::Builder b_;
  hiipack::Bytes bytes_;
};

// Pool and boot services for the engine, and no IFR region left behind.
class IfrAccessors : public ::testing::Test {
 protected:
  // Runs after the test's locals, Ifr included, are destroyed. The count comes last, so that
  // region and stack memory the engine still holds is released first and what remains is a leak of
  // the test.
  void TearDown() override {
    ClearIfrRegions();
    FreeExpressionStacks();
    EXPECT_EQ(fw.LiveAllocations(), 0u);
  }
  testfw::Firmware fw;
};
using PageTables = IfrAccessors;

// Fields other than the two addresses stay zero; a test that depends on Type sets it itself.
// Without a condition argument Condition is 0, which the clone test relies on as "no condition".
CONTROL_RECORD ControlFor(const UINT8 *op, const UINT8 *condition = nullptr) {
  CONTROL_RECORD c = {};
  c.Opcode = reinterpret_cast<UINTN>(op);
  c.Condition = reinterpret_cast<UINTN>(condition);
  return c;
}

TEST_F(IfrAccessors, FieldsByOpcodeKind) {
  Ifr ifr([](ifr::Builder &b) {
    b.Text(21, 22, 23);
    b.Subtitle(31, 32);
    // Limits that fill all eight bytes expose a read that is too narrow: four bytes of the minimum
    // would give 0x11111111. Minimum, maximum and step differ, so a wrong offset shows as well.
    b.Numeric({.prompt = 41, .help = 42, .id = 1}, EFI_IFR_NUMERIC_SIZE_8, 0x1111111111111111ull, 0x2222222222222222ull, 0x33);
    // With two-byte limits the maximum and step lie closer to the minimum than in the 64-bit
    // opcode, so their offsets have to follow the size bits.
    b.Numeric({.prompt = 51, .help = 52, .id = 2}, EFI_IFR_NUMERIC_SIZE_2, 7, 900, 5);
    b.String({.id = 3}, 4, 20);
    b.Password({.id = 4}, 6, 0xFFFF);
    b.OrderedList({.id = 5}, 8, 0, [&] { b.Option(1, ifr::Value::U8(1)); });
  });
  const UINT8 *text = ifr.Find(EFI_IFR_TEXT_OP);
  // The prompt accessor answers 0 for a TEXT, although the help accessor does read its help. A
  // subtitle is the reverse case: its text comes from GetIfrTitle and its help reads as 0.
  EXPECT_EQ(GetIfrPrompt(text), 0);
  EXPECT_EQ(GetIfrHelp(text), 22);
  const UINT8 *subtitle = ifr.Find(EFI_IFR_SUBTITLE_OP);
  EXPECT_EQ(GetIfrTitle(subtitle), 31);
  EXPECT_EQ(GetIfrHelp(subtitle), 0);
  const UINT8 *n64 = ifr.Find(EFI_IFR_NUMERIC_OP, 0);
  EXPECT_EQ(GetIfrPrompt(n64), 41);
  EXPECT_EQ(GetIfrMinimum(n64), 0x1111111111111111ull);
  EXPECT_EQ(GetIfrMaximum(n64), 0x2222222222222222ull);
  EXPECT_EQ(GetIfrStep(n64), 0x33u);
  EXPECT_EQ(GetIfrStorageWidth(n64), 8);
  const UINT8 *n16 = ifr.Find(EFI_IFR_NUMERIC_OP, 1);
  EXPECT_EQ(GetIfrMinimum(n16), 7u);
  EXPECT_EQ(GetIfrMaximum(n16), 900u);
  EXPECT_EQ(GetIfrStep(n16), 5u);
  // Strings are stored as two-byte characters, so a maximum of 20 characters takes 40 bytes.
  EXPECT_EQ(GetIfrStorageWidth(ifr.Find(EFI_IFR_STRING_OP)), 40);
  EXPECT_EQ(GetIfrMaximum(ifr.Find(EFI_IFR_STRING_OP)), 20u);
  // Twice a maximum of 0xFFFF characters does not fit 16 bits: it saturates.
  EXPECT_EQ(GetIfrStorageWidth(ifr.Find(EFI_IFR_PASSWORD_OP)), 0xFFFF);
  // An ordered list has no width here; GetControlDataWidth is the call that reports its size, as
  // ControlDataWidthByType checks.
  EXPECT_EQ(GetIfrStorageWidth(ifr.Find(EFI_IFR_ORDERED_LIST_OP)), 0);
  EXPECT_EQ(GetIfrHelp(nullptr), 0);
  EXPECT_EQ(GetIfrStorageWidth(nullptr), 0);
}

TEST_F(IfrAccessors, StrayFlagBitsAndShortOpcodesReadNothingOutside) {
  // A NUMERIC whose flags carry more than the size bits, and one cut short.
  Ifr ifr([](ifr::Builder &b) {
    b.Numeric({.id = 1}, EFI_IFR_NUMERIC_SIZE_1, 1, 2, 1);
    // Twelve bytes reach through the variable offset at bytes 10 and 11 but stop before the
    // numeric flags at 13 and the limits after them. The prompt at byte 2 therefore still reads as
    // 9, while the maximum must come back as 0 and not from the bytes of whatever follows.
    b.Truncated(12, [&] { b.Numeric({.prompt = 9, .help = 8, .id = 2}, EFI_IFR_NUMERIC_SIZE_8, 1, 2, 1); });
  });
  const UINT8 *first = ifr.Find(EFI_IFR_NUMERIC_OP, 0);
  // Byte 13 is the numeric's own flags: 2 bytes of opcode header and 11 of question header precede
  // it. The write goes into the registered buffer itself, so the accessor sees it at once.
  const_cast<UINT8 *>(first)[13] = 0x7C;  // size bits 0 with every other bit set
  EXPECT_EQ(GetIfrStorageWidth(first), 1);
  const UINT8 *cut = ifr.Find(EFI_IFR_NUMERIC_OP, 1);
  EXPECT_EQ(GetIfrPrompt(cut), 9);
  EXPECT_EQ(GetIfrMaximum(cut), 0u);
  EXPECT_EQ(GetIfrVarOffset(cut), 0);
}

TEST_F(IfrAccessors, SuppressIfValue) {
  Ifr ifr([](ifr::Builder &b) {
    b.SuppressIf([&] {
      b.EqIdVal(0x10, 11);
      b.SuppressIf([&] {
        b.EqIdVal(0x11, 4);
        b.Text(1);
      });
      b.Action1({.id = 7});
    });
    b.GrayOutIf([&] {
      b.EqIdVal(0x10, 11);
      b.Action1({.id = 8});
    });
  });
  const UINT8 *outer = ifr.Find(EFI_IFR_SUPPRESS_IF_OP, 0);
  // Both conditions enclose the text, and the innermost one decides: 4 from the inner comparison,
  // not 11 from the outer.
  EXPECT_EQ(GetSuppressIfValue(outer, ifr.Find(EFI_IFR_TEXT_OP)), 4);
  // The inner condition has closed before the action: the outer one governs it.
  EXPECT_EQ(GetSuppressIfValue(outer, ifr.Find(EFI_IFR_ACTION_OP, 0)), 11);
  // The gray-out compares with 11 too, but it is not a suppress-if, so its value is not reported.
  EXPECT_EQ(GetSuppressIfValue(ifr.Find(EFI_IFR_GRAY_OUT_IF_OP), ifr.Find(EFI_IFR_ACTION_OP, 1)), NO_SUPPRESS_IF_VALUE);
  // A position after the whole condition is not inside it.
  EXPECT_EQ(GetSuppressIfValue(outer, ifr.Find(EFI_IFR_ACTION_OP, 1)), NO_SUPPRESS_IF_VALUE);
}

TEST_F(IfrAccessors, OptionLists) {
  Ifr ifr([](ifr::Builder &b) {
    b.OneOf({.id = 1, .flags = EFI_IFR_FLAG_CALLBACK}, EFI_IFR_NUMERIC_SIZE_2, [&] {
      b.Option(100, ifr::Value::U16(0x1234));
      b.SuppressIf([&] {
        b.Expr(EFI_IFR_TRUE_OP);
        b.Option(101, ifr::Value::U16(2));
      });
      b.SuppressIf([&] {
        b.Expr(EFI_IFR_FALSE_OP);
        b.Option(102, ifr::Value::U16(3));
      });
      // These bring the list to 14 entries: 100 and 102 at indices 0 and 1, then 200 to 211 at 2
      // to 13. Index 13 therefore holds token 211 with value 11.
      for (uint16_t i = 0; i < 12; ++i) b.Option(static_cast<EFI_STRING_ID>(200 + i), ifr::Value::U16(i));
      // Six bytes cover the header, string id, flags and type of an option; its value would start
      // at byte 6.
      b.Truncated(6, [&] { b.Option(300, ifr::Value::U32(9)); });  // no room for its value
    });
    b.CheckBox({.prompt = 5, .id = 2});
    b.OneOf({.id = 3}, EFI_IFR_NUMERIC_SIZE_1, [&] {
      b.SuppressIf([&] {
        b.Expr(EFI_IFR_ONE_OP);
        b.Option(1, ifr::Value::U8(1));
      });
      b.Option(2, ifr::Value::U64(5));
    });
  });
  CONTROL_RECORD oneOf = ControlFor(ifr.Find(EFI_IFR_ONE_OF_OP, 0));
  UINT16 *tokens = nullptr;
  UINT64 *values = nullptr;
  UINT16 count = 0;
  UINT8 callback = 0;
  UINT16 qid = 0;
  EFI_HII_HANDLE handle = nullptr;
  ASSERT_EQ(GetOptionList(&oneOf, &handle, &tokens, &values, &count, &callback, &qid), EFI_SUCCESS);
  ASSERT_EQ(count, 14);  // the suppressed option and the one too short for its value are left out
  EXPECT_EQ(tokens[0], 100);
  EXPECT_EQ(values[0], 0x1234u);
  EXPECT_EQ(tokens[1], 102);
  EXPECT_EQ(tokens[13], 211);
  EXPECT_EQ(values[13], 11u);
  EXPECT_EQ(callback, 1);
  EXPECT_EQ(qid, 1);
  EXPECT_EQ(handle, nullptr);

  CONTROL_RECORD checkbox = ControlFor(ifr.Find(EFI_IFR_CHECKBOX_OP));
  // The lists of the first call are passed in again without being freed here. TearDown expects no
  // live allocation, so GetOptionList has to release or reuse what the pointers hold. The last two
  // outputs are optional and may be null.
  ASSERT_EQ(GetOptionList(&checkbox, &handle, &tokens, &values, &count, nullptr, nullptr), EFI_SUCCESS);
  ASSERT_EQ(count, 2);
  // A checkbox has no option opcodes, so the list is made up from the engine's own strings, with
  // each value equal to its index. That is why the handle becomes EngineHiiHandle.
  EXPECT_EQ(tokens[0], STR_ENGINE_DISABLED);
  EXPECT_EQ(values[0], 0u);
  EXPECT_EQ(tokens[1], STR_ENGINE_ENABLED);
  EXPECT_EQ(values[1], 1u);
  EXPECT_EQ(handle, EngineHiiHandle);
  EXPECT_EQ(GetOptionList(&checkbox, &handle, nullptr, &values, &count, nullptr, nullptr), EFI_OUT_OF_RESOURCES);
  FreeAndClear(&tokens);
  FreeAndClear(&values);

  // 0xEE is none of the expected results, so an output left unwritten fails the checks.
  UINT8 type = 0xEE;
  UINT8 width = 0xEE;
  CONTROL_RECORD second = ControlFor(ifr.Find(EFI_IFR_ONE_OF_OP, 1));
  // The one-of is declared one byte wide and its first option is a U8, yet the answer is 64 bits:
  // the type comes from the first option that is not suppressed. The constant ONE counts as true
  // for the suppression.
  GetOptionValueType(&second, &type, &width);
  EXPECT_EQ(type, EFI_IFR_TYPE_NUM_SIZE_64);
  EXPECT_EQ(width, 8);
  ClearIfrRegions();
}

TEST_F(IfrAccessors, OptionListAllocationFailures) {
  Ifr ifr([](ifr::Builder &b) {
    b.OneOf({.id = 1}, EFI_IFR_NUMERIC_SIZE_1, [&] {
      for (uint8_t i = 0; i < 25; ++i) b.Option(static_cast<EFI_STRING_ID>(10 + i), ifr::Value::U8(i));
    });
  });
  CONTROL_RECORD oneOf = ControlFor(ifr.Find(EFI_IFR_ONE_OF_OP));
  // The round number picks which allocation fails. Once it exceeds the number the call makes,
  // nothing fails and the full list of 25 must come back, so either outcome is accepted in a
  // round.
  for (uint64_t nth = 1; nth <= 6; ++nth) {
    SCOPED_TRACE(nth);
    UINT16 *tokens = nullptr;
    UINT64 *values = nullptr;
    UINT16 count = 0;
    fw.FailAllocation(nth);
    EFI_STATUS status = GetOptionList(&oneOf, nullptr, &tokens, &values, &count, nullptr, nullptr);
    // Disarmed before the cleanup, so that a failure not yet used up cannot hit later allocations.
    fw.FailAllocation(0);
    if (status == EFI_SUCCESS) {
      EXPECT_EQ(count, 25);
    } else {
      EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
    }
    // After a failed call the pointers are either still null or own a block, so both are released
    // on either path.
    FreeAndClear(&tokens);
    FreeAndClear(&values);
  }
  // ifr is still in scope and its region still registered, so regions are cleared before counting.
  ClearIfrRegions();
  EXPECT_EQ(fw.LiveAllocations(), 0u);
}

TEST_F(PageTables, IsEfiVariableByFlagAndIndex) {
  VARIABLE_RECORD plain = {};
  VARIABLE_RECORD efi = {};
  efi.Flags = VARIABLE_FLAG_EFI_VARSTORE;
  const struct {
    UINT32 index;
    // The indices sit at the edges of the ranges: 1 and 15 are in while 0 and 16 are out, 22 and
    // 25 are in while 21 and 26 are out, and 54 is in while 55 is out. With the flag set, the
    // index no longer matters.
    BOOLEAN expected;
  } cases[] = {{0, FALSE}, {1, TRUE}, {15, TRUE}, {16, FALSE}, {21, FALSE}, {22, TRUE}, {25, TRUE}, {26, FALSE}, {47, TRUE}, {54, TRUE}, {55, FALSE}};
  for (const auto &c : cases) {
    EXPECT_EQ(IsEfiVariable(c.index, &plain), c.expected) << c.index;
    EXPECT_TRUE(IsEfiVariable(c.index, &efi)) << c.index;
  }
}

TEST_F(PageTables, CloneWithoutConditionCopiesTheOpcodeOnly) {
  Ifr ifr([](ifr::Builder &b) {
    // Keeps the one-of away from the start of the region, so a copy taken from the start would
    // fail the comparison.
    b.Text(1);
    b.OneOf({.id = 1}, EFI_IFR_NUMERIC_SIZE_1, [&] { b.Option(1, ifr::Value::U8(1)); });
  });
  const UINT8 *oneOf = ifr.Find(EFI_IFR_ONE_OF_OP);
  CONTROL_RECORD control = ControlFor(oneOf);
  // The clone also redirects the record: control.Opcode now points at the copy and no longer into
  // ifr.
  UINT8 *copy = CloneControlOpcodes(3, &control);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(control.Condition, 0u);
  EXPECT_EQ(reinterpret_cast<UINT8 *>(static_cast<UINTN>(control.Opcode)), copy);
  EXPECT_EQ(std::memcmp(copy, oneOf, IfrOpLength(oneOf)), 0);
  UINT8 *block = copy;
  ReleaseClonedOpcodes(&block);

  // With a condition, the condition's bytes come first.
  Ifr conditioned([](ifr::Builder &b) {
    b.SuppressIf([&] {
      b.EqIdVal(1, 2);
      b.CheckBox({.id = 3});
    });
  });
  const UINT8 *checkbox = conditioned.Find(EFI_IFR_CHECKBOX_OP);
  const UINT8 *suppress = conditioned.Find(EFI_IFR_SUPPRESS_IF_OP);
  control = ControlFor(checkbox, suppress);
  copy = CloneControlOpcodes(0, &control);
  ASSERT_NE(copy, nullptr);
  UINT8 *start = reinterpret_cast<UINT8 *>(static_cast<UINTN>(control.Condition));
  // The returned pointer is the opcode inside the block, not the block's start. A 2-byte
  // SUPPRESS_IF and a 6-byte EQ_ID_VAL put it 8 bytes in.
  EXPECT_EQ(copy - start, checkbox - suppress);
  EXPECT_EQ(std::memcmp(start, suppress, checkbox - suppress + IfrOpLength(checkbox)), 0);
  // Release takes the start of the block, which is the condition here; in the case above it was
  // the opcode copy itself.
  ReleaseClonedOpcodes(&start);
  ClearIfrRegions();
  EXPECT_EQ(fw.LiveAllocations(), 0u);
}

TEST_F(PageTables, ActionWithoutConfigStringRoutesNothing) {
  Ifr ifr([](ifr::Builder &b) {
    // This short form of the opcode has no config string field at all, while the next one has the
    // field with token 0. Both count as nothing to route and succeed; a null control is refused.
    b.Action1({.id = 1});
    b.Action({.id = 2}, 0);
  });
  CONTROL_RECORD short_ = ControlFor(ifr.Find(EFI_IFR_ACTION_OP, 0));
  CONTROL_RECORD noToken = ControlFor(ifr.Find(EFI_IFR_ACTION_OP, 1));
  EXPECT_EQ(RouteActionConfig(&short_), EFI_SUCCESS);
  EXPECT_EQ(RouteActionConfig(&noToken), EFI_SUCCESS);
  EXPECT_EQ(RouteActionConfig(nullptr), EFI_UNSUPPORTED);
  ClearIfrRegions();
}

TEST_F(PageTables, ControlDataWidthByType) {
  Ifr ifr([](ifr::Builder &b) {
    b.OrderedList({.id = 1}, 6, 0, [&] { b.Option(1, ifr::Value::U8(1)); });
    b.OneOf({.id = 2}, EFI_IFR_NUMERIC_SIZE_4, [&] { b.Option(1, ifr::Value::U32(1)); });
  });
  CONTROL_RECORD list = ControlFor(ifr.Find(EFI_IFR_ORDERED_LIST_OP));
  list.Type = CONTROL_TYPE_ORDERED_LIST;
  EXPECT_EQ(GetControlDataWidth(&list), 6);
  CONTROL_RECORD oneOf = ControlFor(ifr.Find(EFI_IFR_ONE_OF_OP));
  oneOf.Type = CONTROL_TYPE_ONE_OF;
  EXPECT_EQ(GetControlDataWidth(&oneOf), 4);
  // No opcode is set, so the width has to come from Type alone: a date is a two-byte year, a month
  // and a day, 4 bytes. A subtitle stores nothing and gives 0.
  CONTROL_RECORD date = {};
  date.Type = CONTROL_TYPE_DATE;
  EXPECT_EQ(GetControlDataWidth(&date), 4);
  date.Type = CONTROL_TYPE_SUBTITLE;
  EXPECT_EQ(GetControlDataWidth(&date), 0);
  ClearIfrRegions();
}

}  // namespace
}  // namespace pmtest
