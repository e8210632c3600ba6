// The HII package encoders against the UEFI layouts, and the decoder's checks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/hiitools/bytes.h"
#include "tools/hiipack/hiipack.h"

using hiitest::Cat;
using hiitest::Hex;
using hiitest::Zeros;

namespace {

constexpr EFI_GUID kListGuid = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
const std::vector<uint8_t> kListGuidBytes = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 1, 2, 3, 4, 5, 6, 7, 8};

// en-US with string 1 "Hi", id 2 absent and string 3 "Yo".
const std::vector<uint8_t> kTwoStringsGolden = Cat({
    {0x45, 0x00, 0x00, 0x04},          // length 69, type strings
    {0x34, 0x00, 0x00, 0x00},          // HdrSize 52
    {0x34, 0x00, 0x00, 0x00},          // StringInfoOffset 52
    Zeros(32),                          // LanguageWindow
    {0x00, 0x00},                       // LanguageName
    {'e', 'n', '-', 'U', 'S', 0x00},   // Language
    {0x14, 'H', 0, 'i', 0, 0, 0},      // SIBT_STRING_UCS2 "Hi" (id 1)
    {0x22, 0x01},                       // SIBT_SKIP1 over id 2
    {0x14, 'Y', 0, 'o', 0, 0, 0},      // SIBT_STRING_UCS2 "Yo" (id 3)
    {0x00},                             // SIBT_END
});

hiipack::StringPackage TwoStrings() {
  hiipack::StringPackage p;
  p.language = "en-US";
  p.strings = {{1, u"Hi"}, {3, u"Yo"}};
  return p;
}

}  // namespace

TEST(StringPackage, TwoStringsWithASkippedIdMatchTheUefiLayout) {
  EXPECT_EQ(Hex(hiipack::EncodeStringPackage(TwoStrings())), Hex(kTwoStringsGolden));
}

TEST(StringPackage, GapsChooseSkip1OrSkip2AndDecodeBackToTheSameIds) {
  struct Case {
    EFI_STRING_ID first, second;
    uint8_t skipBlock;
  } cases[] = {
      {2, 3, EFI_HII_SIBT_SKIP1},      // leading gap of one id
      {1, 257, EFI_HII_SIBT_SKIP1},    // 255 ids: the largest SKIP1
      {1, 258, EFI_HII_SIBT_SKIP2},    // 256 ids
      {1, 0xFFFE, EFI_HII_SIBT_SKIP2},
  };
  for (const Case &c : cases) {
    hiipack::StringPackage p;
    p.language = "fr-FR";
    p.strings = {{c.first, u"a"}, {c.second, u"\u00e9t\u00e9"}};
    const hiipack::Bytes bytes = hiipack::EncodeStringPackage(p);
    const size_t blocks = 46 + 6;
    const size_t skipAt = c.first == 1 ? blocks + 5 : blocks;  // after "a" or first
    EXPECT_EQ(bytes[skipAt], c.skipBlock) << c.first << "," << c.second;
    hiipack::StringPackage back = hiipack::DecodeStringPackage(bytes);
    EXPECT_EQ(back.language, "fr-FR");
    EXPECT_EQ(back.strings, p.strings) << c.first << "," << c.second;
  }
}

TEST(StringPackage, RejectsWhatThePackageCannotHold) {
  hiipack::StringPackage nul = TwoStrings();
  nul.strings[4] = std::u16string(u"a\0b", 3);
  EXPECT_THROW(hiipack::EncodeStringPackage(nul), std::invalid_argument);
  hiipack::StringPackage zero = TwoStrings();
  zero.strings[0] = u"x";
  EXPECT_THROW(hiipack::EncodeStringPackage(zero), std::invalid_argument);
  hiipack::StringPackage noLanguage = TwoStrings();
  noLanguage.language.clear();
  EXPECT_THROW(hiipack::EncodeStringPackage(noLanguage), std::invalid_argument);
}

TEST(PackageList, HeaderPackagesAndEndMatchTheUefiLayout) {
  const hiipack::Bytes form = hiipack::EncodePackage(EFI_HII_PACKAGE_FORMS, std::vector<uint8_t>{0x29, 0x02});
  EXPECT_EQ(Hex(form), Hex({0x06, 0x00, 0x00, 0x02, 0x29, 0x02}));

  const hiipack::Bytes list = hiipack::EncodePackageList(kListGuid, {form, kTwoStringsGolden});
  const uint32_t total = 20 + 6 + 69 + 4;
  EXPECT_EQ(Hex(list), Hex(Cat({kListGuidBytes,
                                {uint8_t(total), 0x00, 0x00, 0x00},
                                form,
                                kTwoStringsGolden,
                                {0x04, 0x00, 0x00, 0xDF}})));

  hiipack::PackageList back = hiipack::DecodePackageList(list);
  EXPECT_TRUE(GuidEquals(back.guid, kListGuid));
  ASSERT_EQ(back.packages.size(), 2u);
  EXPECT_EQ(back.packages[0].type, EFI_HII_PACKAGE_FORMS);
  EXPECT_EQ(back.packages[1].bytes, kTwoStringsGolden);
}

TEST(PackageList, EncoderRefusesAPackageWhoseHeaderDisagreesWithItsSize) {
  hiipack::Bytes bad = hiipack::EncodePackage(EFI_HII_PACKAGE_FORMS, std::vector<uint8_t>{0x29, 0x02});
  bad.push_back(0);
  EXPECT_THROW(hiipack::EncodePackageList(kListGuid, {bad}), std::invalid_argument);
}

TEST(PackageList, DecoderRefusesMalformedLists) {
  const hiipack::Bytes good = hiipack::EncodePackageList(
      kListGuid, {hiipack::EncodePackage(EFI_HII_PACKAGE_FORMS, std::vector<uint8_t>{0x29, 0x02})});
  struct Case {
    const char *name;
    std::function<void(hiipack::Bytes &)> spoil;
  } cases[] = {
      {"shorter than the list header", [](hiipack::Bytes &b) { b.resize(19); }},
      {"list length past the bytes", [](hiipack::Bytes &b) { b[16] = uint8_t(b.size() + 1); }},
      {"list length below its header", [](hiipack::Bytes &b) { b[16] = 19; }},
      {"package length below 4", [](hiipack::Bytes &b) { b[20] = 3; }},
      {"package runs past the list", [](hiipack::Bytes &b) { b[20] = 40; }},
      {"missing END", [](hiipack::Bytes &b) { b.resize(b.size() - 4), b[16] = uint8_t(b.size()); }},
      {"bytes after END", [](hiipack::Bytes &b) { b.push_back(0), b[16] = uint8_t(b.size()); }},
      {"END with a payload", [](hiipack::Bytes &b) { b.push_back(0), b[b.size() - 5] = 5, b[16] = uint8_t(b.size()); }},
  };
  EXPECT_NO_THROW(hiipack::DecodePackageList(good));
  for (const Case &c : cases) {
    hiipack::Bytes b = good;
    c.spoil(b);
    EXPECT_THROW(hiipack::DecodePackageList(b), hiipack::DecodeError) << c.name;
  }
}

TEST(StringPackage, DecoderRefusesBlocksPastThePackage) {
  struct Case {
    const char *name;
    std::function<void(hiipack::Bytes &)> spoil;
  } cases[] = {
      {"no END block", [](hiipack::Bytes &b) { b.pop_back(), b[0] = uint8_t(b.size()); }},
      {"unterminated string", [](hiipack::Bytes &b) { b.resize(52 + 5), b[0] = uint8_t(b.size()); }},
      {"header size past the package", [](hiipack::Bytes &b) { b[4] = 0x70; }},
      {"info offset before the header end", [](hiipack::Bytes &b) { b[8] = 0x20; }},
      {"unknown block type", [](hiipack::Bytes &b) { b[52] = 0x77; }},
      {"not a string package", [](hiipack::Bytes &b) { b[3] = EFI_HII_PACKAGE_FORMS; }},
  };
  for (const Case &c : cases) {
    hiipack::Bytes b = kTwoStringsGolden;
    c.spoil(b);
    EXPECT_THROW(hiipack::DecodeStringPackage(b), hiipack::DecodeError) << c.name;
  }
}

TEST(TextConversion, Utf8ToUcs2AcceptsTheBmpAndRejectsTheRest) {
  EXPECT_EQ(hiipack::Utf8ToUcs2("Abc"), u"Abc");
  EXPECT_EQ(hiipack::Utf8ToUcs2("\xC3\xA9t\xC3\xA9"), u"\u00e9t\u00e9");
  EXPECT_EQ(hiipack::Utf8ToUcs2("\xE5\x95\x9F\xE7\x94\xA8"), u"\u555f\u7528");
  EXPECT_EQ(hiipack::Ucs2ToUtf8(u"\u00e9\u555f"), "\xC3\xA9\xE5\x95\x9F");
  const char *bad[] = {
      "\xFF",              // no such lead byte
      "\xC3",              // truncated
      "\xE5\x95",          // truncated
      "\xC3\x28",          // bad continuation
      "\xC0\xAF",          // overlong '/'
      "\xED\xA0\x80",      // a surrogate
      "\xF0\x9F\x98\x80",  // outside UCS-2
  };
  for (const char *s : bad) EXPECT_THROW(hiipack::Utf8ToUcs2(s), std::invalid_argument) << Hex({s, s + strlen(s)});
}

TEST(Guid, FormatAndParseRoundTrip) {
  EXPECT_EQ(hiipack::FormatGuid(kListGuid), "12345678-9ABC-DEF0-0102-030405060708");
  EXPECT_TRUE(GuidEquals(hiipack::ParseGuid("12345678-9abc-def0-0102-030405060708"), kListGuid));
  for (const char *bad : {"12345678-9ABC-DEF0-0102-03040506070", "12345678-9ABC-DEF0-0102+030405060708",
                          "1234567G-9ABC-DEF0-0102-030405060708"})
    EXPECT_THROW(hiipack::ParseGuid(bad), std::invalid_argument) << bad;
}
