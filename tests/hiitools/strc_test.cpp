// The string compiler: its source format, its errors and what it generates.
#include <gtest/gtest.h>

#include "tools/strc/strc.h"

namespace {

strc::Source Parse(const std::string &text) { return strc::Parse(text, "t.strings"); }

const strc::Entry &Find(const strc::Source &s, const std::string &name) {
  for (const strc::Entry &e : s.entries)
    if (e.name == name) return e;
  throw std::runtime_error("no entry " + name);
}

}  // namespace

TEST(StringSource, IdsTextsQuotesAndEscapes) {
  const strc::Source s = Parse(
      "# The first entry gets id 1.\n"
      "STR_ONE\n"
      "  en-US: One\n"
      "  de-DE:   Eins   \n"
      "\n"
      "STR_FIVE = 5\n"
      "  en-US: \"  padded  \"\n"
      "\tfr-FR: Cinq \\u00e9 \xC3\xA9\n"
      "STR_SIX\n"
      "  en-US: a\\r\\nb\\t\\\"q\\\" \\\\ # not a comment\n"
      "STR_HEX = 0x20\r\n"
      "  en-US: \"\"\r\n");
  ASSERT_EQ(s.entries.size(), 4u);
  EXPECT_EQ(Find(s, "STR_ONE").id, 1);
  EXPECT_EQ(Find(s, "STR_ONE").texts.at("de-DE"), u"Eins");
  EXPECT_EQ(Find(s, "STR_FIVE").id, 5);
  EXPECT_EQ(Find(s, "STR_FIVE").texts.at("en-US"), u"  padded  ");
  EXPECT_EQ(Find(s, "STR_FIVE").texts.at("fr-FR"), u"Cinq \u00e9 \u00e9");
  EXPECT_EQ(Find(s, "STR_SIX").id, 6);
  EXPECT_EQ(Find(s, "STR_SIX").texts.at("en-US"), u"a\r\nb\t\"q\" \\ # not a comment");
  EXPECT_EQ(Find(s, "STR_HEX").id, 0x20);
  EXPECT_EQ(Find(s, "STR_HEX").texts.at("en-US"), u"");
  EXPECT_EQ(Find(s, "STR_HEX").line, 11);
}

TEST(StringSource, BadInputIsRejectedWithFileAndLine) {
  struct Case {
    const char *source;
    const char *message;
  } cases[] = {
      {"STR_A\n  en-US: a\n  xx-YY: b\n", "t.strings:3: unknown language 'xx-YY'"},
      {"STR_A\n  en-us: a\n", "t.strings:2: unknown language 'en-us'"},
      {"STR_A\n  en-US: a\nSTR_A\n  en-US: b\n", "t.strings:3: duplicate string name STR_A (first defined at line 1)"},
      {"STR_A = 5\n  en-US: a\nSTR_B = 5\n  en-US: b\n", "t.strings:3: duplicate id 5: STR_B and STR_A"},
      {"STR_A = 2\n  en-US: a\nSTR_B = 1\n  en-US: b\nSTR_C\n  en-US: c\n",
       "t.strings:5: duplicate id 2: STR_C and STR_A"},
      {"STR_A\n  fr-FR: a\n", "t.strings:1: STR_A has no en-US text"},
      {"STR_A\n  fr-FR: a\nSTR_B\n  en-US: b\n", "t.strings:1: STR_A has no en-US text"},
      {"STR_A\n", "t.strings:1: STR_A has no en-US text"},
      {"STR_A\n  en-US: a\n  en-US: b\n", "t.strings:3: second en-US text for STR_A"},
      {"  en-US: a\n", "t.strings:1: text line before the first string name"},
      {"STR_A\n  en-US a\n", "t.strings:2: expected 'language: text'"},
      {"1ABC\n", "t.strings:1: expected a string name, got '1ABC'"},
      {"STR A\n", "t.strings:1: expected a string name, got 'STR A'"},
      {"STR_A = 0\n", "t.strings:1: id 0 of STR_A is outside 1 to 65534"},
      {"STR_A = 0xFFFF\n", "t.strings:1: id 65535 of STR_A is outside 1 to 65534"},
      {"STR_A = 0xFFFE\n  en-US: a\nSTR_B\n  en-US: b\n", "t.strings:3: id 65535 of STR_B is outside 1 to 65534"},
      {"STR_A = 12z\n", "t.strings:1: malformed id number '12z'"},
      {"STR_A\n  en-US: a\\q\n", "t.strings:2: unknown escape \\q"},
      {"STR_A\n  en-US: a\\\n", "t.strings:2: backslash at the end of the text"},
      {"STR_A\n  en-US: \\u12\n", "t.strings:2: \\u needs four hexadecimal digits"},
      {"STR_A\n  en-US: \\uD800\n", "t.strings:2: \\uD800 is not a character"},
      {"STR_A\n  en-US: \\u0000\n", "t.strings:2: \\u0000 is not a character"},
      {"STR_A\n  en-US: \"abc\n", "t.strings:2: missing closing quote"},
      {"STR_A\n  en-US: \"a\" b\n", "t.strings:2: text after the closing quote"},
      {"STR_A\n  en-US: \xFF\n", "t.strings:2: invalid UTF-8 lead byte at byte 0"},
      {"STR_A\n  en-US: \xF0\x9F\x98\x80\n", "t.strings:2: character outside UCS-2 at byte 0"},
  };
  for (const Case &c : cases) {
    try {
      Parse(c.source);
      ADD_FAILURE() << "accepted: " << c.source;
    } catch (const strc::SourceError &e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.source;
    }
  }
}

TEST(StringSource, PackagesFollowTheLanguageOrderAndLeaveUntranslatedIdsOut) {
  const strc::Source s = Parse("STR_A\n  en-US: A\n  ko-KR: \xEA\xB0\x80\nSTR_B\n  en-US: B\n");
  const auto packages = strc::StringPackages(s);
  ASSERT_EQ(packages.size(), strc::kLanguages.size());
  for (size_t i = 0; i < packages.size(); ++i) EXPECT_EQ(packages[i].language, strc::kLanguages[i]);
  EXPECT_EQ(packages[0].strings, (std::map<EFI_STRING_ID, std::u16string>{{1, u"A"}, {2, u"B"}}));
  EXPECT_EQ(packages[8].strings, (std::map<EFI_STRING_ID, std::u16string>{{1, u"\uac00"}}));
  EXPECT_TRUE(packages[1].strings.empty());
}

TEST(StringSource, GeneratedFiles) {
  const strc::Source s = Parse("STR_B = 7\n  en-US: B\nSTR_A = 3\n  en-US: A\n");
  strc::OutputNames names{"x/t.strings", "engine_str", "TestList", "gen/test_list.h"};

  const std::string ids = strc::IdsHeader(s, names);
  EXPECT_NE(ids.find("#include \"uefi/hii.h\""), std::string::npos);
  EXPECT_NE(ids.find("namespace engine_str {"), std::string::npos);
  // Sorted by id.
  const size_t a = ids.find("constexpr EFI_STRING_ID STR_A = 3;");
  const size_t b = ids.find("constexpr EFI_STRING_ID STR_B = 7;");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(a, b);
  names.idsNamespace.clear();
  EXPECT_EQ(strc::IdsHeader(s, names).find("namespace"), std::string::npos);

  EXPECT_NE(strc::ListHeader(names).find("extern const unsigned char TestList[];"), std::string::npos);
  EXPECT_NE(strc::ListHeader(names).find("extern const unsigned int TestListSize;"), std::string::npos);
  const std::string cpp = strc::ListSource({0xAB, 0x01}, names);
  EXPECT_NE(cpp.find("#include \"gen/test_list.h\""), std::string::npos);
  EXPECT_NE(cpp.find("TestList[] = {\n    0xab, 0x01,\n};"), std::string::npos) << cpp;
  EXPECT_NE(cpp.find("TestListSize = sizeof(TestList);"), std::string::npos);
}
