// The engine's language list as the driver builds it at the post-screen start:
// from PlatformLangCodes, PlatformLang or the default, with each language's
// name from the engine's own strings.
#include <ostream>
#include <string>
#include <vector>

#include "engine/hii_strings.h"
#include "engine/store/variable_cache.h"
#include "post/language_list.h"
#include "tests/post_keys/post_fixture.h"

namespace post_test {
namespace {

struct LanguageCase {
  const char *name;
  const char *codes;  // PlatformLangCodes, or null for none
  const char *lang;   // PlatformLang, or null for none
  std::vector<std::string> ascii;
  std::vector<std::u16string> names;
};
void PrintTo(const LanguageCase &c, std::ostream *os) { *os << c.name; }

const LanguageCase kLanguages[] = {
    {"ThreeCodes", "en-US;fr-FR;zh-cht", "fr-FR", {"en-US", "fr-FR", "zh-cht"}, {u"English", u"Français", u"繁體中文"}},
    {"EmptyCodesAreSkipped", ";de-DE;;ja-JP;", nullptr, {"de-DE", "ja-JP"}, {u"Deutsch", u"日本語"}},
    {"NoCodesTakesThePlatformLanguage", nullptr, "ru-RU", {"ru-RU"}, {u"Русский"}},
    {"EmptyCodesTakeThePlatformLanguage", "", "ko-KR", {"ko-KR"}, {u"한국어"}},
    {"NeitherGivesEnglish", nullptr, nullptr, {"en-US"}, {u"English"}},
};

std::vector<uint8_t> Ascii(const char *text) { return std::vector<uint8_t>(text, text + std::strlen(text) + 1); }

class LanguageListBuild : public PostTest, public ::testing::WithParamInterface<LanguageCase> {
 protected:
  void SetUp() override {
    Build();
    const LanguageCase &c = GetParam();
    if (c.codes != nullptr) store().SetRaw(u"PlatformLangCodes", EFI_GLOBAL_VARIABLE, 7, Ascii(c.codes));
    if (c.lang != nullptr) store().SetRaw(u"PlatformLang", EFI_GLOBAL_VARIABLE, 7, Ascii(c.lang));
    // The driver's start shows the post screen, which builds the list.
    ASSERT_EQ(Start(), EFI_SUCCESS);
  }
};

TEST_P(LanguageListBuild, EntriesNamesAndTokensComeFromTheVariables) {
  const LanguageCase &c = GetParam();
  ASSERT_NE(LanguageList, nullptr);
  ASSERT_EQ(LanguageCount, c.ascii.size());
  for (UINTN i = 0; i < LanguageCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::string(LanguageList[i].AsciiCode), c.ascii[i]);
    EXPECT_EQ(std::u16string(LanguageList[i].UnicodeCode), std::u16string(c.ascii[i].begin(), c.ascii[i].end()));
    ASSERT_NE(LanguageList[i].Name, nullptr);
    EXPECT_EQ(std::u16string(LanguageList[i].Name), c.names[i]);
    // The name is in the engine's package in every language of the list.
    ASSERT_NE(LanguageList[i].NameToken, INVALID_STRING_TOKEN);
    for (UINTN k = 0; k < LanguageCount; ++k) {
      CHAR16 *text = GetHiiString(ENGINE_STRING_HANDLE, LanguageList[i].NameToken, LanguageList[k].UnicodeCode);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::u16string(text), c.names[i]);
      FreeAndClear(&text);
    }
  }
}

TEST_P(LanguageListBuild, StringsCanBeMadeAndTheLanguageQuestionWorks) {
  const LanguageCase &c = GetParam();
  EXPECT_NE(NewStringAllLanguages(ENGINE_STRING_HANDLE, u"made"), INVALID_STRING_TOKEN);
  // The language question writes a position; the variable gets its code.
  const UINT16 last = static_cast<UINT16>(c.ascii.size() - 1);
  UINTN offset = 0, size = sizeof(last);
  VOID *code = nullptr;
  ASSERT_EQ(ConvertControlValue(VAR_INDEX_LANGUAGE, &offset, &size, &last, &code), EFI_SUCCESS);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(std::string(static_cast<const char *>(code)), c.ascii.back());
  EXPECT_EQ(size, c.ascii.back().size() + 1);
  FreeAndClear(&code);
}

INSTANTIATE_TEST_SUITE_P(Post, LanguageListBuild, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LanguageCase> &p) { return std::string(p.param.name); });

TEST_F(PostTest, ARebuildReplacesTheList) {
  ASSERT_EQ(LanguageCount, 1u);
  Plant(u"PlatformLangCodes", EFI_GLOBAL_VARIABLE, 7, Ascii("en-US;es-ES"));
  BuildLanguageList();
  ASSERT_EQ(LanguageCount, 2u);
  EXPECT_EQ(std::u16string(LanguageList[1].Name), u"Español");
  FreeLanguageList();
  EXPECT_EQ(LanguageList, nullptr);
  EXPECT_EQ(LanguageCount, 0u);
}

// The boot flow builds the list again: from the same codes the list in use
// stays (no names added to the strings again); other codes replace it.
TEST_F(PostTest, ABuildFromTheSameCodesKeepsTheList) {
  Plant(u"PlatformLangCodes", EFI_GLOBAL_VARIABLE, 7, Ascii("en-US;es-ES"));
  BuildLanguageList();
  ASSERT_EQ(LanguageCount, 2u);
  LANGUAGE_ENTRY *built = LanguageList;
  const UINT16 token = LanguageList[1].NameToken;
  BuildLanguageList();
  EXPECT_EQ(LanguageList, built);
  EXPECT_EQ(LanguageList[1].NameToken, token) << "no new string";
  Plant(u"PlatformLangCodes", EFI_GLOBAL_VARIABLE, 7, Ascii("en-US;fr-FR"));
  BuildLanguageList();
  ASSERT_EQ(LanguageCount, 2u);
  EXPECT_EQ(std::u16string(LanguageList[1].Name), u"Français");
}

}  // namespace
}  // namespace post_test
