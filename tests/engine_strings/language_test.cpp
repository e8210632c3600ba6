// Language choice and string lookup with fallbacks.
#include "strings_fixture.h"

using namespace strings_test;

namespace {

std::string Pick(const char *supported, std::vector<const char *> candidates) {
  candidates.resize(4, nullptr);
  CHAR8 *r = PickBestLanguage(supported, candidates[0], candidates[1], candidates[2], candidates[3], nullptr);
  std::string s = r ? r : "<null>";
  FreeAndClear(&r);
  return s;
}

TEST_F(StringsTest, PickBestLanguage) {
  struct Case {
    const char *supported;
    std::vector<const char *> candidates;
    const char *expected;
  };
  const Case cases[] = {
      {"en-US;en", {"en"}, "en-US"},                    // the first entry the candidate is a prefix of
      {"en-US", {"en-GB"}, "en-US"},                    // the same primary language
      {"fr-FR;en-US", {"de-DE", "en-US"}, "en-US"},     // the next candidate
      {"en;en-GB;en-AU", {"en-US"}, "en-AU"},           // a later shared-language entry replaces
      {"en-GB;en-US;fr-FR", {"en-US"}, "en-US"},        // an exact match ends the walk
      {"fr-FR;de-DE", {"ja-JP", "zh-cht"}, "<null>"},
      {"fr-FR;de-DE", {"xx", "fr-FR;de-DE"}, "fr-FR"},  // the list itself as the last candidate
      {"", {"en-US"}, "<null>"},
      {"de-DE", {""}, "<null>"},
  };
  for (const Case &c : cases) EXPECT_EQ(Pick(c.supported, c.candidates), c.expected) << c.supported << " / " << c.candidates[0];
  EXPECT_EQ(PickBestLanguage(nullptr, "en-US", nullptr), nullptr);
}

TEST_F(StringsTest, TryEachLanguageWalksTheListWhileTheLanguageIsWrong) {
  AddPackage(kForms, {"en-US", "fr-FR", "de-DE"}, {{"de-DE", {{5, u"nur deutsch"}}}});
  char list[] = "en-US;fr-FR;de-DE";
  CHAR16 buffer[32];
  UINTN size = sizeof(buffer);
  EXPECT_EQ(TryEachLanguage(list, nullptr, kForms, 5, &size, buffer), EFI_SUCCESS);
  EXPECT_EQ(Text(buffer), u"nur deutsch");
  EXPECT_EQ(strings.getCalls, (std::vector<std::string>{"en-US", "fr-FR", "de-DE"}));

  char empty[] = "";
  strings.getCalls.clear();
  EXPECT_EQ(TryEachLanguage(empty, nullptr, kForms, 5, &size, buffer), EFI_INVALID_LANGUAGE);
  EXPECT_TRUE(strings.getCalls.empty());
}

TEST_F(StringsTest, FallbackFromThePlatformLanguageToEnglish) {
  SetVar(u"PlatformLang", "de-DE");
  AddPackage(kForms, {"fr-FR", "en-US"}, {{"fr-FR", {{3, u"bonjour"}}}, {"en-US", {{3, u"hello"}}}});
  CHAR16 buffer[16];
  UINTN size = sizeof(buffer);
  EXPECT_EQ(GetHiiStringFallback(kForms, 3, &size, buffer), EFI_SUCCESS);
  EXPECT_EQ(Text(buffer), u"hello");

  // en-GB finds en-US through the shared primary language.
  SetVar(u"PlatformLang", "en-GB");
  AddPackage(kForms, {"en-US"}, {{"en-US", {{3, u"colour"}}}});
  size = sizeof(buffer);
  EXPECT_EQ(GetHiiStringFallback(kForms, 3, &size, buffer), EFI_SUCCESS);
  EXPECT_EQ(Text(buffer), u"colour");

  // A given language comes first.
  AddPackage(kForms, {"fr-FR", "en-US"}, {{"fr-FR", {{3, u"bonjour"}}}, {"en-US", {{3, u"hello"}}}});
  size = sizeof(buffer);
  EXPECT_EQ(GetHiiStringInLanguage(kForms, 3, "fr", &size, buffer), EFI_SUCCESS);
  EXPECT_EQ(Text(buffer), u"bonjour");

  // The size protocol of GetString comes through.
  size = 2;
  EXPECT_EQ(GetHiiStringFallback(kForms, 3, &size, buffer), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 12u);
}

TEST_F(StringsTest, AStringOnlyInTheLastLanguageIsFound) {
  SetVar(u"PlatformLang", "en-US");
  AddPackage(kForms, {"en-US", "fr-FR", "ja-JP"}, {{"ja-JP", {{9, u"\x65E5\x672C"}}}});
  CHAR16 buffer[16];
  UINTN size = sizeof(buffer);
  EXPECT_EQ(GetHiiStringFallback(kForms, 9, &size, buffer), EFI_SUCCESS);
  EXPECT_EQ(Text(buffer), u"\x65E5\x672C");

  CHAR16 *copy = GetHiiString(kForms, 9, nullptr);
  EXPECT_EQ(Take(copy), u"\x65E5\x672C");
}

TEST_F(StringsTest, MissingProtocolOrPackage) {
  CHAR16 buffer[4];
  UINTN size = sizeof(buffer);
  EXPECT_EQ(GetHiiStringFallback(kForms, 1, &size, buffer), EFI_NOT_FOUND);  // no such package
  EXPECT_EQ(GetPackageLanguages(nullptr), nullptr);
}

TEST_F(StringsTest, PlatformLanguageIsTerminatedWithinItsSize) {
  // Stored without a terminator, as some setters do.
  SetVar(u"PlatformLang", "fr-FR");
  EXPECT_STREQ(GetPlatformLanguage(TRUE), "fr-FR");
  EraseVar(u"PlatformLang");
  EXPECT_STREQ(GetPlatformLanguage(FALSE), "fr-FR");  // cached
  EXPECT_STREQ(GetPlatformLanguage(TRUE), "en-US");   // re-read, missing
  SetVar(u"PlatformLang", "");  // an empty value names no language
  EXPECT_STREQ(GetPlatformLanguage(TRUE), "en-US");
}

TEST_F(StringsTest, EngineLookupFallsBackToEnglish) {
  SetVar(u"PlatformLang", "de-DE");  // no terminator
  AddPackage(kEngine, {"en-US", "de-DE"}, {{"en-US", {{7, u"Exit"}}}});
  EXPECT_EQ(Take(GetHiiString(ENGINE_STRING_HANDLE, 7, nullptr)), u"Exit");
  EXPECT_STREQ(PlatformLangCache, "de-DE");

  AddPackage(kEngine, {"en-US", "de-DE"}, {{"en-US", {{7, u"Exit"}}}, {"de-DE", {{7, u"Beenden"}}}});
  EXPECT_EQ(Take(GetHiiString(ENGINE_STRING_HANDLE, 7, nullptr)), u"Beenden");
  EXPECT_EQ(Take(GetHiiString(ENGINE_STRING_HANDLE, 7, u"en-US")), u"Exit");
}

TEST_F(StringsTest, APlatformLanguageTooLongForTheCacheIsStillUsed) {
  const std::string longCode = "de-DE-" + std::string(50, 'x');
  SetVar(u"PlatformLang", longCode);
  AddPackage(kEngine, {"en-US", "de-DE"}, {{"en-US", {{7, u"Exit"}}}, {"de-DE", {{7, u"Beenden"}}}});
  EXPECT_EQ(Take(GetHiiString(ENGINE_STRING_HANDLE, 7, nullptr)), u"Beenden");
  EXPECT_EQ(PlatformLangCache[0], 0);
}

TEST_F(StringsTest, AMissingTokenGivesAnEmptyStringOrNull) {
  SetVar(u"PlatformLang", "en-US");
  AddPackage(kEngine, {"en-US"}, {{"en-US", {{1, u"one"}}}});
  EXPECT_EQ(GetHiiString(ENGINE_STRING_HANDLE, 99, nullptr), nullptr);
  strings.rejectNullBuffer = true;  // the protocol insists on a buffer
  EXPECT_EQ(Take(GetHiiString(ENGINE_STRING_HANDLE, 99, nullptr)), u"");
  EXPECT_EQ(Take(GetHiiString(ENGINE_STRING_HANDLE, 1, nullptr)), u"one");

  EraseVar(u"PlatformLang");
  PlatformLangCache[0] = 0;
  EXPECT_EQ(GetHiiString(ENGINE_STRING_HANDLE, 1, nullptr), nullptr);  // no language at all
}

TEST_F(StringsTest, GrowingBuffer) {
  SetVar(u"PlatformLang", "en-US");
  AddPackage(kForms, {"en-US"}, {{"en-US", {{2, u"a longer text than before"}}}});
  UINTN size = 0;
  CHAR16 *buffer = nullptr;
  EXPECT_EQ(GetHiiStringGrow(kForms, 2, &size, &buffer), EFI_SUCCESS);
  EXPECT_EQ(Text(buffer), u"a longer text than before");
  EXPECT_EQ(size, 52u);
  EXPECT_EQ(GetHiiStringGrow(kForms, 2, &size, &buffer), EFI_SUCCESS);  // reused
  FreeAndClear(&buffer);

  // Every allocation that can fail fails cleanly: an error and nothing kept.
  for (uint64_t n = 1;; ++n) {
    ASSERT_LT(n, 20u);
    size = 0;
    platform.pool().FailNth(n);
    const EFI_STATUS status = GetHiiStringGrow(kForms, 2, &size, &buffer);
    platform.pool().ClearFailures();
    if (status == EFI_SUCCESS) break;
    EXPECT_TRUE(EFI_ERROR(status)) << n;
    FreeAndClear(&buffer);
  }
  FreeAndClear(&buffer);
}

}  // namespace
