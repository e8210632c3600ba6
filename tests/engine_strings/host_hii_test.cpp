// The engine's strings on the host HII with the driver's own package list.
#include <gtest/gtest.h>

#include "driver_hii_package_list.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/screen.h"
#include "platform/machine.h"
#include "strings_fixture.h"
#include "support/hii_lang.h"
#include "support/pool.h"
#include "support/tables.h"

namespace {

constexpr UINT16 kTitleLine = 3;  // en-US only
constexpr UINT16 kEnabled = 5;    // all nine languages

class HostHiiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    strings_test::UseTables(machine.SystemTable());
    const auto *list = reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(DriverHiiPackageList);
    ASSERT_EQ(machine.hii_database()->NewPackageList(list, nullptr, &EngineHiiHandle), EFI_SUCCESS);
    ASSERT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
    SetPlatformLang("de-DE");
  }

  void TearDown() override {
    machine.runtime()->Variables().RemoveRaw(u"PlatformLang", EFI_GLOBAL_VARIABLE);
    GetPlatformLanguage(TRUE);
    FreeGlyphWidthCache();
  }

  void SetPlatformLang(const std::string &code) {
    machine.runtime()->Variables().SetRaw(u"PlatformLang", EFI_GLOBAL_VARIABLE,
                                          EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                                          std::vector<uint8_t>(code.begin(), code.end()));
  }

  std::u16string Take(CHAR16 *s) {
    std::u16string r = s ? s : u"<null>";
    FreeAndClear(&s);
    return r;
  }

  host::Machine machine;
};

TEST_F(HostHiiTest, GermanFallsBackToEnglishWhereTheDriverHasNoGermanText) {
  EXPECT_EQ(Take(GetHiiString(ENGINE_STRING_HANDLE, kEnabled, nullptr)), u"Aktiviert");
  const std::u16string title = Take(GetHiiString(ENGINE_STRING_HANDLE, kTitleLine, nullptr));
  EXPECT_EQ(title.rfind(u"Setup Utility", 0), 0u);
  EXPECT_EQ(Take(GetHiiString(ENGINE_STRING_HANDLE, kEnabled, u"fr-FR")), u"Activ\x00E9");

  CHAR16 *buffer = nullptr;
  UINTN size = 0;
  EXPECT_EQ(GetHiiStringGrow(ENGINE_STRING_HANDLE, kEnabled, &size, &buffer), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(buffer), u"Aktiviert");
  FreeAndClear(&buffer);
}

TEST_F(HostHiiTest, SetResetAndAddInEveryLanguage) {
  const UINT16 token = SetHiiString(ENGINE_STRING_HANDLE, 0, u"en-US", u"typed secret");
  ASSERT_NE(token, INVALID_STRING_TOKEN);
  EXPECT_EQ(SetHiiString(ENGINE_STRING_HANDLE, token, u"ko-KR", u"secret too"), token);
  EXPECT_EQ(machine.hii_string()->Text(EngineHiiHandle, token, "ko-KR"), u"secret too");
  EXPECT_EQ(machine.hii_string()->Text(EngineHiiHandle, token, "en-US"), u"typed secret");

  ResetStringAllLanguages(ENGINE_STRING_HANDLE, token);
  for (const char *lang : {"en-US", "fr-FR", "zh-cht", "chs", "ja-JP", "de-DE", "es-ES", "ru-RU", "ko-KR"}) {
    const auto text = machine.hii_string()->Text(EngineHiiHandle, token, lang);
    EXPECT_TRUE(!text.has_value() || text->empty()) << lang;
  }

  LANGUAGE_ENTRY entries[3] = {};
  entries[0].UnicodeCode = const_cast<CHAR16 *>(u"en-US");
  entries[1].UnicodeCode = const_cast<CHAR16 *>(u"ja-JP");
  entries[2].UnicodeCode = const_cast<CHAR16 *>(u"de-DE");
  LanguageList = entries;
  LanguageCount = 3;
  const UINT16 added = NewStringAllLanguages(EngineHiiHandle, u"Name");
  LanguageList = nullptr;
  LanguageCount = 0;
  ASSERT_NE(added, INVALID_STRING_TOKEN);
  for (const char *lang : {"en-US", "ja-JP", "de-DE"}) EXPECT_EQ(machine.hii_string()->Text(EngineHiiHandle, added, lang), u"Name") << lang;
}

TEST_F(HostHiiTest, TheMachineFontMeasuresNarrowAndWideCharacters) {
  EXPECT_EQ(GetStringDisplayWidth(u"ABC"), 3 * DISPLAY_WIDTH_UNIT);
  EXPECT_TRUE(IsWideChar(0x4E2D));
  EXPECT_FALSE(IsWideChar(u'A'));
}

}  // namespace
