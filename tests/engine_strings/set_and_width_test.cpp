// Writing strings, clearing them, adding them in every language, display
// widths, Unicode Collation and the browser-data write.
#include "engine/screen.h"
#include "strings_fixture.h"

using namespace strings_test;

namespace {

class LanguageListTest : public StringsTest {
 protected:
  void SetUp() override {
    StringsTest::SetUp();
    for (const char16_t *code : {u"en-US", u"fr-FR", u"de-DE"}) {
      LANGUAGE_ENTRY e{};
      e.UnicodeCode = const_cast<CHAR16 *>(code);
      entries_.push_back(e);
    }
    LanguageList = entries_.data();
    LanguageCount = entries_.size();
  }
  void TearDown() override {
    LanguageList = nullptr;
    LanguageCount = 0;
    StringsTest::TearDown();
  }
  std::vector<LANGUAGE_ENTRY> entries_;
};

TEST_F(StringsTest, SetHiiStringAddsAndReplacesInTheBestLanguage) {
  AddPackage(kForms, {"en-US", "fr-FR"}, {});
  const UINT16 token = SetHiiString(kForms, 0, u"en-US", u"added");
  ASSERT_NE(token, INVALID_STRING_TOKEN);
  EXPECT_EQ(strings.At(kForms, "en-US", token), u"added");

  EXPECT_EQ(SetHiiString(kForms, token, u"fr-FR-1996", u"ajout\x00E9"), token);  // shortened to fr-FR
  EXPECT_EQ(strings.At(kForms, "fr-FR", token), u"ajout\x00E9");
  EXPECT_EQ(strings.At(kForms, "en-US", token), u"added");

  EXPECT_EQ(SetHiiString(kForms, token, u"EN-us", u"again"), token);  // codes compare without case
  EXPECT_EQ(strings.At(kForms, "en-US", token), u"again");

  // A primary language alone, as a platform's language codes give it
  // ("en;fr;en-US;fr-FR"), is a range: it writes the first package language
  // of that range.
  EXPECT_EQ(SetHiiString(kForms, token, u"fr", u"primaire"), token);
  EXPECT_EQ(strings.At(kForms, "fr-FR", token), u"primaire");
  const UINT16 added = SetHiiString(kForms, 0, u"en", u"new in en");
  ASSERT_NE(added, INVALID_STRING_TOKEN);
  EXPECT_EQ(strings.At(kForms, "en-US", added), u"new in en");
  EXPECT_EQ(SetHiiString(kForms, token, u"e", u"x"), INVALID_STRING_TOKEN);  // not a whole subtag

  EXPECT_EQ(SetHiiString(kForms, token, u"ja-JP", u"x"), INVALID_STRING_TOKEN);
  EXPECT_EQ(SetHiiString(kForms, token, u"ja", u"x"), INVALID_STRING_TOKEN);
  EXPECT_EQ(SetHiiString(kForms, token, u"en-US", nullptr), INVALID_STRING_TOKEN);
  EXPECT_EQ(SetHiiString(kForms, 77, u"en-US", u"no such token"), INVALID_STRING_TOKEN);
  AddPackage(kEngine, {}, {});
  EXPECT_EQ(SetHiiString(kEngine, 0, u"en-US", u"empty list"), INVALID_STRING_TOKEN);
}

TEST_F(LanguageListTest, ResetClearsTheTokenInEveryLanguage) {
  // A typed password held as a string of the form set's package, also in a
  // language the engine's list does not name.
  AddPackage(kForms, {"en-US", "fr-FR", "de-DE", "ko-KR"},
             {{"en-US", {{4, u"secret"}, {5, u"keep"}}}, {"fr-FR", {{4, u"secret"}}}, {"de-DE", {{4, u"secret"}}}, {"ko-KR", {{4, u"secret"}}}});
  ResetStringAllLanguages(kForms, 4);
  for (const char *lang : {"en-US", "fr-FR", "de-DE", "ko-KR"}) EXPECT_EQ(strings.At(kForms, lang, 4), u"") << lang;
  EXPECT_EQ(strings.At(kForms, "en-US", 5), u"keep");
}

TEST_F(LanguageListTest, NewStringAllLanguages) {
  AddPackage(kForms, {"en-US", "fr-FR", "de-DE"}, {});
  const UINT16 token = NewStringAllLanguages(kForms, u"everywhere");
  ASSERT_NE(token, INVALID_STRING_TOKEN);
  for (const char *lang : {"en-US", "fr-FR", "de-DE"}) EXPECT_EQ(strings.At(kForms, lang, token), u"everywhere") << lang;

  // A language that refuses the token gets the string as a new one; the new
  // token is then set in every other language.
  strings.refuseSet = {"fr-FR"};
  const UINT16 second = NewStringAllLanguages(kForms, u"again");
  ASSERT_NE(second, INVALID_STRING_TOKEN);
  EXPECT_EQ(strings.At(kForms, "fr-FR", second), u"again");
  // The token given up on the way keeps no copy of the text.
  int copies = 0;
  for (UINT16 t = 1; t < 64; ++t)
    for (const char *lang : {"en-US", "fr-FR", "de-DE"}) copies += strings.At(kForms, lang, t) == u"again" ? 1 : 0;
  EXPECT_EQ(copies, 3);
  strings.refuseSet.clear();

  // Setting fails everywhere while adding works: the restarts end.
  strings.refuseSet = {"fr-FR", "de-DE"};
  EXPECT_NE(NewStringAllLanguages(kForms, u"bounded"), INVALID_STRING_TOKEN);
  strings.refuseSet.clear();

  // Refused in a language both ways: the first token comes back.
  strings.refuseSet = {"de-DE"};
  strings.refuseNew = {"de-DE"};
  const UINT16 partial = NewStringAllLanguages(kForms, u"partial");
  EXPECT_EQ(strings.At(kForms, "en-US", partial), u"partial");
  strings.refuseNew = {"en-US"};
  EXPECT_EQ(NewStringAllLanguages(kForms, u"none"), INVALID_STRING_TOKEN);
}

TEST_F(StringsTest, DisplayWidthOfNarrowWideAndUnknownGlyphs) {
  EXPECT_EQ(GetStringDisplayWidth(u"ABC"), 57u);
  EXPECT_EQ(GetStringDisplayWidth(u"\x4E2D\x6587"), 76u);
  EXPECT_EQ(GetStringDisplayWidth(u"\x0001"), 19u);  // the replacement glyph of an unknown one
  EXPECT_EQ(GetStringDisplayWidth(nullptr), 0u);
  EXPECT_TRUE(IsWideChar(0x4E2D));
  EXPECT_FALSE(IsWideChar(u'A'));

  // Measured once, then taken from the cache.
  const size_t calls = font.calls.size();
  EXPECT_EQ(GetStringDisplayWidth(u"CBA\x4E2D"), 95u);
  EXPECT_EQ(font.calls.size(), calls);

  // No image: the blank's width stands in (and is cached for the blank).
  font.blankWidth = 16;
  EXPECT_EQ(GetStringDisplayWidth(u"\xE000"), 38u);
  EXPECT_EQ(GlyphWidthCache[u' '], 16);
  // A failing call ends the measurement with what was measured so far.
  EXPECT_EQ(GetStringDisplayWidth(u"AB\xE001" u"CD"), 38u);
}

TEST_F(StringsTest, UnicodeCollationPrefersTheSecondVersion) {
  EFI_UNICODE_COLLATION_PROTOCOL one{}, two{};
  EFI_UNICODE_COLLATION_PROTOCOL *found = nullptr;
  EXPECT_EQ(LocateUnicodeCollation(&found), EFI_NOT_FOUND);
  Install(EFI_UNICODE_COLLATION_PROTOCOL_GUID, &one);
  EXPECT_EQ(LocateUnicodeCollation(&found), EFI_SUCCESS);
  EXPECT_EQ(found, &one);
  Install(EFI_UNICODE_COLLATION_PROTOCOL2_GUID, &two);
  EXPECT_EQ(LocateUnicodeCollation(&found), EFI_SUCCESS);
  EXPECT_EQ(found, &two);
}

TEST_F(StringsTest, RemoveValueFields) {
  std::u16string config = u"GUID=1&NAME=2&OFFSET=0&WIDTH=4&VALUE=01020304&OFFSET=4&WIDTH=1&VALUE=ff";
  std::vector<CHAR16> buffer(config.begin(), config.end());
  buffer.push_back(0);
  RemoveValueFields(buffer.data(), buffer.size() * sizeof(CHAR16));
  EXPECT_EQ(Text(buffer.data()), u"GUID=1&NAME=2&OFFSET=0&WIDTH=4&OFFSET=4&WIDTH=1");

  // A string that is not terminated inside its buffer stays inside it.
  std::vector<CHAR16> full = {u'a', u'b', u'c', u'd'};
  RemoveValueFields(full.data(), full.size() * sizeof(CHAR16));
  EXPECT_EQ(full[3], 0);
  EXPECT_EQ(full[0], u'a');
}

// A form browser that holds one varstore's results and a routing protocol
// that records the request it was given.
struct BrowserData {
  std::u16string results = u"OFFSET=0&WIDTH=0004&VALUE=00000000";
  std::u16string request;
  std::vector<UINT8> block;
  std::u16string set;
  UINTN setSize = 0;
};
BrowserData *gData = nullptr;

EFI_STATUS EFIAPI Callback(const EFI_FORM_BROWSER2_PROTOCOL *, UINTN *size, EFI_STRING data, BOOLEAN retrieve, const EFI_GUID *, const CHAR16 *) {
  if (!retrieve) {
    gData->set = data;
    gData->setSize = *size;
    return EFI_SUCCESS;
  }
  const UINTN need = (gData->results.size() + 1) * sizeof(CHAR16);  // bytes
  if (*size < need) {
    *size = need;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(data, gData->results.c_str(), need);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BlockToConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL *, const CHAR16 *request, const UINT8 *block, UINTN size, EFI_STRING *config,
                                EFI_STRING *) {
  gData->request = request;
  gData->block.assign(block, block + size);
  const std::u16string response = std::u16string(request) + u"&VALUE=04030201";
  const UINTN bytes = (response.size() + 1) * sizeof(CHAR16);
  host::Platform::Current().BootServices()->AllocatePool(EfiBootServicesData, bytes, reinterpret_cast<VOID **>(config));
  std::memcpy(*config, response.c_str(), bytes);
  return EFI_SUCCESS;
}

TEST_F(StringsTest, SetBrowserDataCountsSizesInBytes) {
  BrowserData data;
  gData = &data;
  EFI_FORM_BROWSER2_PROTOCOL browser{};
  browser.BrowserCallback = Callback;
  const UINT8 bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(SetBrowserData(4, bytes, nullptr, u"Setup"), EFI_NOT_FOUND);  // no browser yet
  Install(EFI_FORM_BROWSER2_PROTOCOL_GUID, &browser);
  routing.BlockToConfig = BlockToConfig;

  EXPECT_EQ(SetBrowserData(4, bytes, nullptr, u"Setup"), EFI_SUCCESS);
  EXPECT_EQ(data.request, u"GUID=00000000000000000000000000000000&NAME=0000&PATH=00&OFFSET=0&WIDTH=0004");
  EXPECT_EQ(data.block, std::vector<UINT8>(bytes, bytes + 4));
  EXPECT_EQ(data.set, data.request + u"&VALUE=04030201");
  EXPECT_EQ(data.setSize, (data.set.size() + 1) * sizeof(CHAR16));
  gData = nullptr;
}

}  // namespace
