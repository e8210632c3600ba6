// The IFR builder against the UEFI opcode layouts, its package lists, and its
// deliberately broken output.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/hiitools/bytes.h"
#include "tools/ifrbuilder/ifrbuilder.h"

using hiitest::Cat;
using hiitest::Hex;

namespace {

constexpr EFI_GUID kFormSetGuid = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
const std::vector<uint8_t> kFormSetGuidBytes = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 1, 2, 3, 4, 5, 6, 7, 8};
const std::vector<uint8_t> kPlatformSetupBytes = {0x71, 0x99, 0x03, 0x93, 0x45, 0x85, 0x04, 0x4B,
                                                  0xB4, 0x5E, 0x32, 0xEB, 0x83, 0x26, 0x04, 0x0E};

// Question {prompt 1, help 2, id 3, varstore 0, offset 0, flags 0}.
const ifr::Question kQ{1, 2, 3, 0, 0, 0};
const std::vector<uint8_t> kQBytes = {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Scope depth after walking every opcode, and whether every length was valid.
int FinalDepth(const std::vector<uint8_t> &ifr, size_t *walked = nullptr) {
  int depth = 0;
  auto ops = hiitest::Walk(ifr, &depth);
  size_t n = 0;
  for (const auto &op : ops) n += op.length;
  if (walked) *walked = n;
  return depth;
}

}  // namespace

TEST(IfrBuilder, FormSetWithOneOfAndTwoOptionsMatchesTheUefiLayout) {
  ifr::Builder b;
  const EFI_STRING_ID title = b.Str(u"Main"), help = b.Str(u"Help"), formTitle = b.Str(u"Form");
  const EFI_STRING_ID prompt = b.Str(u"Mode"), qhelp = b.Str(u"Mode help");
  const EFI_STRING_ID off = b.Str(u"Off"), on = b.Str(u"On");
  b.FormSet(kFormSetGuid, title, help, [&] {
    b.Form(1, formTitle, [&] {
      b.OneOf({prompt, qhelp, 0x1000, 1, 2, 0}, EFI_IFR_NUMERIC_SIZE_1, [&] {
        b.Option(off, ifr::Value::U8(0), EFI_IFR_OPTION_DEFAULT);
        b.Option(on, ifr::Value::U8(1));
      });
    });
  });

  const std::vector<uint8_t> golden = Cat({
      {0x0E, 0xA7}, kFormSetGuidBytes, {0x01, 0x00, 0x02, 0x00, 0x01}, kPlatformSetupBytes,  // FORM_SET, 39 bytes
      {0x01, 0x86, 0x01, 0x00, 0x03, 0x00},                                                 // FORM 1
      {0x05, 0x91, 0x04, 0x00, 0x05, 0x00, 0x00, 0x10, 0x01, 0x00, 0x02, 0x00, 0x00,        // ONE_OF, 17 bytes
       0x00, 0x00, 0x00, 0x00},
      {0x09, 0x07, 0x06, 0x00, 0x10, 0x00, 0x00},  // ONE_OF_OPTION "Off" = 0, default
      {0x09, 0x07, 0x07, 0x00, 0x00, 0x00, 0x01},  // ONE_OF_OPTION "On" = 1
      {0x29, 0x02},                                // END of ONE_OF
      {0x29, 0x02},                                // END of FORM
      {0x29, 0x02},                                // END of FORM_SET
  });
  EXPECT_EQ(Hex(b.Ifr()), Hex(golden));
  EXPECT_EQ(b.Depth(), 0u);

  // The package list: the form package, then en-US with the seven strings.
  const hiipack::PackageList list = hiipack::DecodePackageList(b.PackageList());
  EXPECT_TRUE(GuidEquals(list.guid, kFormSetGuid));
  ASSERT_EQ(list.packages.size(), 2u);
  EXPECT_EQ(Hex(list.packages[0].bytes), Hex(Cat({{uint8_t(golden.size() + 4), 0x00, 0x00, 0x02}, golden})));
  const hiipack::StringPackage strings = hiipack::DecodeStringPackage(list.packages[1].bytes);
  EXPECT_EQ(strings.language, "en-US");
  ASSERT_EQ(strings.strings.size(), 7u);
  EXPECT_EQ(strings.strings.at(on), u"On");
}

TEST(IfrBuilder, RefOfEachSize) {
  struct Case {
    const char *name;
    std::function<void(ifr::Builder &)> emit;
    std::vector<uint8_t> golden;
  } cases[] = {
      {"REF", [](ifr::Builder &b) { b.Ref(kQ, 5); }, Cat({{0x0F, 0x0F}, kQBytes, {0x05, 0x00}})},
      {"REF2", [](ifr::Builder &b) { b.Ref2(kQ, 5, 7); }, Cat({{0x0F, 0x11}, kQBytes, {0x05, 0x00, 0x07, 0x00}})},
      {"REF3", [](ifr::Builder &b) { b.Ref3(kQ, 5, 7, kFormSetGuid); },
       Cat({{0x0F, 0x21}, kQBytes, {0x05, 0x00, 0x07, 0x00}, kFormSetGuidBytes})},
      {"REF4", [](ifr::Builder &b) { b.Ref4(kQ, 5, 7, kFormSetGuid, 9); },
       Cat({{0x0F, 0x23}, kQBytes, {0x05, 0x00, 0x07, 0x00}, kFormSetGuidBytes, {0x09, 0x00}})},
      {"REF5", [](ifr::Builder &b) { b.Ref5(kQ); }, Cat({{0x0F, 0x0D}, kQBytes})},
  };
  for (const Case &c : cases) {
    ifr::Builder b;
    c.emit(b);
    EXPECT_EQ(Hex(b.Ifr()), Hex(c.golden)) << c.name;
  }
  EXPECT_EQ(sizeof(EFI_IFR_REF4), 35u);
}

TEST(IfrBuilder, ExpressionScopeOfACondition) {
  ifr::Builder b;
  b.SuppressIf([&] {
    b.EqIdVal(0x1000, 1);
    b.EqIdValList(0x1001, {2, 3});
    b.Expr(EFI_IFR_NOT_OP);
    b.Expr(EFI_IFR_OR_OP);
    b.Text(4, 5, 0);
  });
  EXPECT_EQ(Hex(b.Ifr()), Hex({
                              0x0A, 0x82,                                                        // SUPPRESS_IF
                              0x12, 0x06, 0x00, 0x10, 0x01, 0x00,                                // EQ_ID_VAL
                              0x14, 0x0A, 0x01, 0x10, 0x02, 0x00, 0x02, 0x00, 0x03, 0x00,        // EQ_ID_VAL_LIST
                              0x17, 0x02,                                                        // NOT
                              0x16, 0x02,                                                        // OR
                              0x03, 0x08, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00,                    // TEXT
                              0x29, 0x02,                                                        // END
                          }));
}

TEST(IfrBuilder, DefaultByExpressionAndExpressionOperands) {
  ifr::Builder b;
  b.Default(EFI_HII_DEFAULT_CLASS_STANDARD, EFI_IFR_TYPE_OTHER, [&] {
    b.ValueOf([&] {
      b.QuestionRef1(0x20);
      b.Uint16(0x1234);
      b.Expr(EFI_IFR_ADD_OP);
    });
  });
  b.Get(1, 0x10, EFI_IFR_TYPE_NUM_SIZE_32);
  b.Uint64(0x0102030405060708ull);
  b.QuestionRef3(7, kFormSetGuid);
  EXPECT_EQ(Hex(b.Ifr()), Hex(Cat({
                              {0x5B, 0x85, 0x00, 0x00, 0x08},  // DEFAULT, standard, type other, scope
                              {0x5A, 0x82},                    // VALUE
                              {0x40, 0x04, 0x20, 0x00},        // QUESTION_REF1
                              {0x43, 0x04, 0x34, 0x12},        // UINT16
                              {0x3A, 0x02},                    // ADD
                              {0x29, 0x02, 0x29, 0x02},        // END END
                              {0x2B, 0x07, 0x01, 0x00, 0x10, 0x00, 0x02},                      // GET
                              {0x45, 0x0A, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01},     // UINT64
                              {0x51, 0x14, 0x07, 0x00}, kFormSetGuidBytes,                     // QUESTION_REF3_3
                          })));
}

TEST(IfrBuilder, NumericRangesInEachSize) {
  // Offsets of maximum and step in the opcode, by size.
  struct Case {
    UINT8 flags;
    uint8_t length;
    size_t maxAt, stepAt;
    UINT64 max;
  } cases[] = {
      {EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_DEC, 17, 15, 16, 0xFE},
      {EFI_IFR_NUMERIC_SIZE_2 | EFI_IFR_DISPLAY_UINT_HEX, 20, 16, 18, 0xFEDC},
      {EFI_IFR_NUMERIC_SIZE_4, 26, 18, 22, 0xFEDCBA98},
      {EFI_IFR_NUMERIC_SIZE_8, 38, 22, 30, 0xFEDCBA9876543210ull},
  };
  for (const Case &c : cases) {
    ifr::Builder b;
    b.Numeric(kQ, c.flags, 1, c.max, 2);
    const auto &op = b.Ifr();
    ASSERT_EQ(op.size(), c.length);
    EXPECT_EQ(op[1], c.length);
    EXPECT_EQ(op[13], c.flags);
    EXPECT_EQ(op[14], 1);  // minimum, low byte
    const size_t width = c.stepAt - c.maxAt;
    UINT64 max = 0;
    for (size_t i = 0; i < width; ++i) max |= UINT64(op[c.maxAt + i]) << (8 * i);
    EXPECT_EQ(max, c.max);
    EXPECT_EQ(op[c.stepAt], 2);
    EXPECT_EQ(IfrNumericLength(c.flags), c.length);
  }
  ifr::Builder b;
  EXPECT_THROW(b.Numeric(kQ, EFI_IFR_NUMERIC_SIZE_1, 0, 0x100, 1), std::invalid_argument);
  EXPECT_THROW(b.Numeric(kQ, EFI_IFR_NUMERIC_SIZE_2, 0, 0x10000, 1), std::invalid_argument);
  // A signed minimum of -5 in one byte.
  EXPECT_NO_THROW(b.Numeric(kQ, EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_INT_DEC, UINT64(-5), 5, 1));
  EXPECT_EQ(b.Ifr()[14], 0xFB);
}

TEST(IfrBuilder, OptionAndDefaultValuesHaveTheWidthOfTheirType) {
  struct Case {
    ifr::Value value;
    uint8_t type;
    size_t width;
  } cases[] = {
      {ifr::Value::U8(1), EFI_IFR_TYPE_NUM_SIZE_8, 1},
      {ifr::Value::U16(1), EFI_IFR_TYPE_NUM_SIZE_16, 2},
      {ifr::Value::U32(1), EFI_IFR_TYPE_NUM_SIZE_32, 4},
      {ifr::Value::U64(1), EFI_IFR_TYPE_NUM_SIZE_64, 8},
      {ifr::Value::Bool(true), EFI_IFR_TYPE_BOOLEAN, 1},
      {ifr::Value::Time(23, 59, 58), EFI_IFR_TYPE_TIME, 3},
      {ifr::Value::Date(2024, 2, 29), EFI_IFR_TYPE_DATE, 4},
      {ifr::Value::String(9), EFI_IFR_TYPE_STRING, 2},
      {ifr::Value::Ref({1, 2, kFormSetGuid, 3}), EFI_IFR_TYPE_REF, 22},
      {ifr::Value::Buffer({1, 2, 3, 4, 5}), EFI_IFR_TYPE_BUFFER, 5},
      {ifr::Value::Other(), EFI_IFR_TYPE_OTHER, 0},
  };
  for (const Case &c : cases) {
    ifr::Builder b;
    b.Option(9, c.value, EFI_IFR_OPTION_DEFAULT_MFG);
    b.Default(EFI_HII_DEFAULT_CLASS_MANUFACTURING, c.value);
    const auto &ifr = b.Ifr();
    const size_t optionLength = 6 + c.width;
    ASSERT_EQ(ifr.size(), optionLength + 5 + c.width) << int(c.type);
    EXPECT_EQ(ifr[1], optionLength);
    EXPECT_EQ(ifr[4], EFI_IFR_OPTION_DEFAULT_MFG);
    EXPECT_EQ(ifr[5], c.type);
    EXPECT_EQ(ifr[optionLength], EFI_IFR_DEFAULT_OP);
    EXPECT_EQ(ifr[optionLength + 2], 0x01);  // default id 1
    EXPECT_EQ(ifr[optionLength + 4], c.type);
  }
  ifr::Builder b;
  b.Option(1, ifr::Value::Date(2024, 2, 29));
  EXPECT_EQ(Hex(b.Ifr()), Hex({0x09, 0x0A, 0x01, 0x00, 0x00, 0x06, 0xE8, 0x07, 0x02, 0x1D}));
}

TEST(IfrBuilder, StatementsQuestionsAndStorageHaveTheirUefiLengths) {
  struct Case {
    const char *name;
    std::function<void(ifr::Builder &)> emit;
    uint8_t opcode;
    uint8_t length;
  } cases[] = {
      {"DEFAULTSTORE", [](ifr::Builder &b) { b.DefaultStore(1, 0); }, EFI_IFR_DEFAULTSTORE_OP, 6},
      {"VARSTORE", [](ifr::Builder &b) { b.VarStore(kFormSetGuid, 1, 16, "Setup"); }, EFI_IFR_VARSTORE_OP, 22 + 6},
      {"VARSTORE_NAME_VALUE", [](ifr::Builder &b) { b.VarStoreNameValue(2, kFormSetGuid); },
       EFI_IFR_VARSTORE_NAME_VALUE_OP, 20},
      {"VARSTORE_EFI", [](ifr::Builder &b) { b.VarStoreEfi(3, kFormSetGuid, 7, 4, "Lang"); }, EFI_IFR_VARSTORE_EFI_OP,
       26 + 5},
      {"VARSTORE_DEVICE", [](ifr::Builder &b) { b.VarStoreDevice(4); }, EFI_IFR_VARSTORE_DEVICE_OP, 4},
      {"SUBTITLE", [](ifr::Builder &b) { b.Subtitle(1); }, EFI_IFR_SUBTITLE_OP, 7},
      {"TEXT", [](ifr::Builder &b) { b.Text(1, 2, 3); }, EFI_IFR_TEXT_OP, 8},
      {"IMAGE", [](ifr::Builder &b) { b.Image(1); }, EFI_IFR_IMAGE_OP, 4},
      {"RESET_BUTTON", [](ifr::Builder &b) { b.ResetButton(1, 2, 0); }, EFI_IFR_RESET_BUTTON_OP, 8},
      {"LOCKED", [](ifr::Builder &b) { b.Locked(); }, EFI_IFR_LOCKED_OP, 2},
      {"MODAL_TAG", [](ifr::Builder &b) { b.ModalTag(); }, EFI_IFR_MODAL_TAG_OP, 2},
      {"CHECKBOX", [](ifr::Builder &b) { b.CheckBox(kQ, EFI_IFR_CHECKBOX_DEFAULT); }, EFI_IFR_CHECKBOX_OP, 14},
      {"STRING", [](ifr::Builder &b) { b.String(kQ, 1, 20); }, EFI_IFR_STRING_OP, 16},
      {"PASSWORD", [](ifr::Builder &b) { b.Password(kQ, 6, 20); }, EFI_IFR_PASSWORD_OP, 17},
      {"DATE", [](ifr::Builder &b) { b.Date(kQ, QF_DATE_STORAGE_TIME); }, EFI_IFR_DATE_OP, 14},
      {"TIME", [](ifr::Builder &b) { b.Time(kQ, QF_TIME_STORAGE_TIME); }, EFI_IFR_TIME_OP, 14},
      {"ACTION", [](ifr::Builder &b) { b.Action(kQ, 9); }, EFI_IFR_ACTION_OP, 15},
      {"ACTION_1", [](ifr::Builder &b) { b.Action1(kQ); }, EFI_IFR_ACTION_OP, 13},
      {"REFRESH", [](ifr::Builder &b) { b.Refresh(2); }, EFI_IFR_REFRESH_OP, 3},
      {"REFRESH_ID", [](ifr::Builder &b) { b.RefreshId(kFormSetGuid); }, EFI_IFR_REFRESH_ID_OP, 18},
      {"SECURITY", [](ifr::Builder &b) { b.Security(kFormSetGuid); }, EFI_IFR_SECURITY_OP, 18},
      {"RULE_REF", [](ifr::Builder &b) { b.RuleRef(1); }, EFI_IFR_RULE_REF_OP, 3},
      {"STRING_REF1", [](ifr::Builder &b) { b.StringRef1(1); }, EFI_IFR_STRING_REF1_OP, 4},
      {"TO_STRING", [](ifr::Builder &b) { b.ToString(EFI_IFR_STRING_UPPERCASE_HEX); }, EFI_IFR_TO_STRING_OP, 3},
      {"FIND", [](ifr::Builder &b) { b.Find(EFI_IFR_FF_CASE_INSENSITIVE); }, EFI_IFR_FIND_OP, 3},
      {"SPAN", [](ifr::Builder &b) { b.Span(EFI_IFR_FLAGS_FIRST_NON_MATCHING); }, EFI_IFR_SPAN_OP, 3},
      {"EQ_ID_ID", [](ifr::Builder &b) { b.EqIdId(1, 2); }, EFI_IFR_EQ_ID_ID_OP, 6},
      {"UINT8", [](ifr::Builder &b) { b.Uint8(1); }, EFI_IFR_UINT8_OP, 3},
      {"UINT32", [](ifr::Builder &b) { b.Uint32(1); }, EFI_IFR_UINT32_OP, 6},
      {"QUESTION_REF3", [](ifr::Builder &b) { b.QuestionRef3(); }, EFI_IFR_QUESTION_REF3_OP, 2},
      {"QUESTION_REF3_2", [](ifr::Builder &b) { b.QuestionRef3(1); }, EFI_IFR_QUESTION_REF3_OP, 4},
      {"SET", [](ifr::Builder &b) { b.Set(1, 2, EFI_IFR_TYPE_NUM_SIZE_8); }, EFI_IFR_SET_OP, 7},
      {"MATCH2", [](ifr::Builder &b) { b.Match2(kFormSetGuid); }, EFI_IFR_MATCH2_OP, 18},
      {"LABEL", [](ifr::Builder &b) { b.Label(0x1000); }, EFI_IFR_GUID_OP, 21},
      {"BANNER", [](ifr::Builder &b) { b.Banner(1, 2, EFI_IFR_BANNER_ALIGN_CENTER); }, EFI_IFR_GUID_OP, 24},
      {"TIMEOUT", [](ifr::Builder &b) { b.Timeout(10); }, EFI_IFR_GUID_OP, 21},
      {"SUBCLASS", [](ifr::Builder &b) { b.SubClass(EFI_SETUP_APPLICATION_SUBCLASS); }, EFI_IFR_GUID_OP, 21},
  };
  for (const Case &c : cases) {
    ifr::Builder b;
    c.emit(b);
    ASSERT_GE(b.Ifr().size(), 2u) << c.name;
    EXPECT_EQ(b.Ifr()[0], c.opcode) << c.name;
    EXPECT_EQ(b.Ifr()[1], c.length) << c.name;
    EXPECT_EQ(b.Ifr().size(), c.length) << c.name;
  }
}

TEST(IfrBuilder, ClassExtensionCarriesItsOperationAndValue) {
  ifr::Builder b;
  b.Class(EFI_ON_BOARD_DEVICE_CLASS);
  const auto &op = b.Ifr();
  ASSERT_EQ(op.size(), sizeof(EFI_IFR_GUID_CLASS));
  EFI_GUID guid;  // packed members are unaligned: copy before comparing
  std::memcpy(&guid, op.data() + offsetof(EFI_IFR_GUID_CLASS, Guid), sizeof guid);
  EXPECT_TRUE(GuidEquals(guid, EFI_IFR_CLASS_EXTENSION_GUID));
  EXPECT_EQ(op[18], EFI_IFR_EXTEND_OP_CLASS);
  EXPECT_EQ(op[19] | (op[20] << 8), EFI_ON_BOARD_DEVICE_CLASS);
}

TEST(IfrBuilder, FormMapAndFormSetClassGuids) {
  ifr::Builder b;
  b.FormSet(kFormSetGuid, 1, 2, {EFI_HII_PLATFORM_SETUP_FORMSET_GUID, EFI_HII_DRIVER_HEALTH_FORMSET_GUID}, [&] {
    b.FormMap(0x10, {{3, EFI_HII_STANDARD_FORM_GUID}, {4, kFormSetGuid}}, [&] {});
  });
  const auto &ifr = b.Ifr();
  EXPECT_EQ(ifr[1], 0x80 | (23 + 32));
  EXPECT_EQ(ifr[22], 2);  // two class GUIDs
  const size_t map = 23 + 32;
  EXPECT_EQ(ifr[map], EFI_IFR_FORM_MAP_OP);
  EXPECT_EQ(ifr[map + 1], 0x80 | (4 + 2 * 18));
  EXPECT_EQ(ifr[map + 4], 3);  // first method's title
  EXPECT_EQ(FinalDepth(ifr), 0);
  EXPECT_THROW(b.FormSet(kFormSetGuid, 1, 2, std::vector<EFI_GUID>(4, kFormSetGuid), [] {}), std::invalid_argument);
}

TEST(IfrBuilder, StringsInSeveralLanguages) {
  ifr::Builder b;
  const EFI_STRING_ID yes = b.Str({{"en-US", u"Yes"}, {"fr-FR", u"Oui"}});
  const EFI_STRING_ID no = b.Str(u"No");
  b.SetStr(no, "de-DE", u"Nein");
  b.AddLanguage("ja-JP");
  b.FormSet(kFormSetGuid, yes, no, [] {});
  const auto packages = b.StringPackages();
  ASSERT_EQ(packages.size(), 4u);
  const char *order[] = {"en-US", "fr-FR", "de-DE", "ja-JP"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(hiipack::DecodeStringPackage(packages[i]).language, order[i]);
  EXPECT_EQ(hiipack::DecodeStringPackage(packages[0]).strings.size(), 2u);
  EXPECT_EQ(hiipack::DecodeStringPackage(packages[1]).strings.at(yes), u"Oui");
  EXPECT_EQ(hiipack::DecodeStringPackage(packages[1]).strings.count(no), 0u);
  EXPECT_TRUE(hiipack::DecodeStringPackage(packages[3]).strings.empty());
  EXPECT_THROW(b.SetStr(0, "en-US", u"x"), std::invalid_argument);
}

TEST(IfrBuilder, ArgumentsThatCannotBeEncodedAreRefused) {
  ifr::Builder b;
  EXPECT_THROW(b.End(), std::invalid_argument);
  EXPECT_THROW(b.EqIdValList(1, std::vector<UINT16>(70, 0)), std::invalid_argument);  // past 127 bytes
  EXPECT_THROW(b.VarStore(kFormSetGuid, 1, 1, std::string(110, 'x')), std::invalid_argument);
  EXPECT_THROW(b.String(kQ, 10, 5), std::invalid_argument);
  EXPECT_THROW(b.Form(1, 1, [&] { b.Open(EFI_IFR_SUPPRESS_IF_OP); }), std::invalid_argument);
}

TEST(IfrBuilder, BeginEndScopesAndEmptyScopes) {
  ifr::Builder b;
  b.Open(EFI_IFR_FORM_OP, std::vector<uint8_t>{1, 0, 2, 0});
  b.Subtitle(3, 0, 0, [] {});  // an empty scope
  EXPECT_EQ(b.Depth(), 1u);
  b.End();
  EXPECT_EQ(Hex(b.Ifr()), Hex({0x01, 0x86, 0x01, 0x00, 0x02, 0x00, 0x02, 0x87, 0x03, 0x00, 0x00, 0x00, 0x00, 0x29,
                               0x02, 0x29, 0x02}));
}

TEST(IfrBuilder, BrokenOpcodes) {
  {
    ifr::Builder b;  // lengths 0 and 1: only the two header bytes stay
    b.Truncated(0, [&] { b.CheckBox(kQ); });
    b.Truncated(1, [&] { b.Text(1, 2, 3); });
    EXPECT_EQ(Hex(b.Ifr()), Hex({0x06, 0x00, 0x03, 0x01}));
  }
  {
    ifr::Builder b;  // a NUMERIC cut inside its range fields, scope bit kept
    b.Truncated(15, [&] { b.Numeric(kQ, EFI_IFR_NUMERIC_SIZE_4, 0, 10, 1, [&] { b.Default(0, ifr::Value::U32(3)); }); });
    ASSERT_EQ(b.Ifr().size(), 15u);
    EXPECT_EQ(b.Ifr()[1], 0x80 | 15);
  }
  {
    ifr::Builder b;  // a missing END and a stray END
    b.Form(1, 2, [&] {
      b.Open(EFI_IFR_SUPPRESS_IF_OP);
      b.Expr(EFI_IFR_TRUE_OP);
      b.DropScope();
    });
    EXPECT_EQ(FinalDepth(b.Ifr()), 1);
    b.ExtraEnd();
    b.ExtraEnd();
    EXPECT_EQ(FinalDepth(b.Ifr()), -1);
  }
  {
    ifr::Builder b;  // a header written by hand, and a count far beyond the opcode
    b.RawOp(EFI_IFR_FORM_OP, 0xFF, std::vector<uint8_t>{1, 0});
    const size_t at = b.Mark();
    b.EqIdValList(1, {7});
    b.PatchU16(at + 4, 0xFFFF);
    EXPECT_EQ(Hex(b.Ifr()), Hex({0x01, 0xFF, 0x01, 0x00, 0x14, 0x08, 0x01, 0x00, 0xFF, 0xFF, 0x07, 0x00}));
  }
  ifr::Builder b;
  EXPECT_THROW(b.Truncated(20, [&] { b.CheckBox(kQ); }), std::invalid_argument);
  EXPECT_THROW(b.DropScope(), std::invalid_argument);
}

TEST(IfrBuilder, BrokenPackageLists) {
  ifr::Builder b;
  b.FormSet(kFormSetGuid, b.Str(u"T"), b.Str(u"H"), [] {});
  const hiipack::Bytes good = b.PackageList();
  ASSERT_NO_THROW(hiipack::DecodePackageList(good));

  hiipack::Bytes pastTheList = good;
  ifr::broken::SetPackageLength(pastTheList, 1, uint32_t(good.size()));
  EXPECT_THROW(hiipack::DecodePackageList(pastTheList), hiipack::DecodeError);

  hiipack::Bytes noEnd = good;
  ifr::broken::DropEndPackage(noEnd);
  EXPECT_EQ(noEnd.size(), good.size() - 4);
  EXPECT_THROW(hiipack::DecodePackageList(noEnd), hiipack::DecodeError);

  hiipack::Bytes longList = good;
  ifr::broken::SetListLength(longList, 0xFFFFFFF0u);
  EXPECT_THROW(hiipack::DecodePackageList(longList), hiipack::DecodeError);

  EXPECT_EQ(ifr::broken::PackageOffset(good, 0), 20u);
  EXPECT_THROW(ifr::broken::PackageOffset(good, 3), std::out_of_range);
}

// A form set with every kind of question stays well formed: every opcode has
// a valid length and every scope is closed.
TEST(IfrBuilder, LargeFormSetIsBalanced) {
  ifr::Builder b;
  b.FormSet(kFormSetGuid, b.Str(u"Board"), b.Str(u"Board help"), [&] {
    b.Class(EFI_NON_DEVICE_CLASS);
    b.SubClass(EFI_SETUP_APPLICATION_SUBCLASS);
    b.DefaultStore(b.Str(u"Standard"), EFI_HII_DEFAULT_CLASS_STANDARD);
    b.DefaultStore(b.Str(u"Manufacturing"), EFI_HII_DEFAULT_CLASS_MANUFACTURING);
    b.VarStore(kFormSetGuid, 1, 64, "Setup");
    b.VarStoreNameValue(2, kFormSetGuid);
    b.VarStoreEfi(3, kFormSetGuid, 7, 8, "Extra");
    b.Form(1, b.Str(u"Main"), [&] {
      b.Subtitle(b.Str(u"System"), 0, 0, [&] { b.Text(b.Str(u"Version"), 0, b.Str(u"1.0")); });
      b.GrayOutIf([&] {
        b.Expr(EFI_IFR_FALSE_OP);
        b.CheckBox({b.Str(u"Fast boot"), 0, 0x10, 1, 0, EFI_IFR_FLAG_RESET_REQUIRED}, EFI_IFR_CHECKBOX_DEFAULT);
      });
      b.Numeric({b.Str(u"Timeout"), 0, 0x11, 1, 2, 0}, EFI_IFR_NUMERIC_SIZE_2, 0, 0xFFFF, 1,
                [&] { b.Default(0, ifr::Value::U16(10)); });
      b.String({b.Str(u"Name"), 0, 0x12, 1, 4, 0}, 0, 10, 0, [&] {
        b.InconsistentIf(b.Str(u"Too short"), [&] {
          b.QuestionRef1(0x12);
          b.Expr(EFI_IFR_LENGTH_OP);
          b.Uint8(2);
          b.Expr(EFI_IFR_LESS_THAN_OP);
        });
        b.NoSubmitIf(b.Str(u"Empty"), [&] { b.Expr(EFI_IFR_FALSE_OP); });
        b.WarningIf(b.Str(u"Check"), 5, [&] { b.Expr(EFI_IFR_FALSE_OP); });
      });
      b.Password({b.Str(u"Password"), 0, 0x13, 1, 24, 0}, 6, 20);
      b.Date({b.Str(u"Date"), 0, 0x14, 0, 0, 0}, QF_DATE_STORAGE_TIME, [&] { b.Refresh(1); });
      b.Time({b.Str(u"Time"), 0, 0x15, 0, 0, 0}, QF_TIME_STORAGE_TIME, [&] { b.RefreshId(kFormSetGuid); });
      b.OrderedList({b.Str(u"Order"), 0, 0x16, 1, 48, 0}, 4, 0, [&] {
        for (uint8_t i = 1; i <= 4; ++i) b.Option(b.Str(u"Item"), ifr::Value::U8(i));
      });
      b.Ref({b.Str(u"Advanced"), 0, 0x17, 0, 0, 0}, 2);
      b.ResetButton(b.Str(u"Defaults"), 0, EFI_HII_DEFAULT_CLASS_STANDARD);
      b.Action({b.Str(u"Apply"), 0, 0x18, 0, 0, EFI_IFR_FLAG_CALLBACK}, 0);
      b.Label(0x1234);
    });
    b.Form(2, b.Str(u"Advanced"), [&] {
      b.DisableIf([&] {
        b.Expr(EFI_IFR_TRUE_OP);
        b.Locked();
      });
      b.Rule(1, [&] { b.EqIdVal(0x10, 1); });
    });
    b.FormMap(3, {{b.Str(u"Standard"), EFI_HII_STANDARD_FORM_GUID}}, [&] {
      b.Numeric({b.Str(u"Mapped"), 0, 0x19, 1, 8, 0}, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1, [&] {
        b.Read([&] {
          b.Get(1, 8, EFI_IFR_TYPE_NUM_SIZE_8);
          b.Map([&] {
            b.Uint8(0);
            b.Uint8(1);
          });
        });
        b.Write([&] {
          b.Expr(EFI_IFR_THIS_OP);
          b.Set(1, 8, EFI_IFR_TYPE_NUM_SIZE_8);
        });
      });
    });
  });
  size_t walked = 0;
  EXPECT_EQ(FinalDepth(b.Ifr(), &walked), 0);
  EXPECT_EQ(walked, b.Ifr().size());
  EXPECT_EQ(b.Depth(), 0u);
  const hiipack::PackageList list = hiipack::DecodePackageList(b.PackageList());
  ASSERT_EQ(list.packages.size(), 2u);
  EXPECT_EQ(list.packages[0].bytes.size(), b.Ifr().size() + 4);
}
