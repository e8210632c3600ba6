// The driver's own package list as the build generates it from
// engine/strings/engine.strings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "driver_hii_package_list.h"
#include "engine/strings/engine_strings.h"
#include "tools/hiipack/hiipack.h"
#include "tools/strc/strc.h"

namespace {

hiipack::PackageList Decode() {
  return hiipack::DecodePackageList({DriverHiiPackageList, DriverHiiPackageListSize});
}

std::vector<hiipack::StringPackage> StringPackages() {
  std::vector<hiipack::StringPackage> out;
  for (const hiipack::Package &p : Decode().packages) out.push_back(hiipack::DecodeStringPackage(p.bytes));
  return out;
}

}  // namespace

TEST(DriverPackageList, NineStringPackagesInTheEngineLanguageOrder) {
  const hiipack::PackageList list = Decode();
  uint32_t declared;
  std::memcpy(&declared, DriverHiiPackageList + 16, 4);
  EXPECT_EQ(declared, DriverHiiPackageListSize);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(DriverHiiPackageList) % 8, 0u);

  const char *expected[] = {"en-US", "fr-FR", "zh-cht", "chs", "ja-JP", "de-DE", "es-ES", "ru-RU", "ko-KR"};
  ASSERT_EQ(list.packages.size(), 9u);
  const auto packages = StringPackages();
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(list.packages[i].type, EFI_HII_PACKAGE_STRINGS);
    EXPECT_EQ(packages[i].language, expected[i]);
    EXPECT_FALSE(packages[i].strings.empty()) << expected[i] << " has nothing to show";
  }
}

TEST(DriverPackageList, FixedIdsHoldTheirTexts) {
  EXPECT_EQ(STR_ENABLED, 5);
  EXPECT_EQ(STR_DISABLED, 6);
  EXPECT_EQ(STR_NO_BOOT_OPTION, 18);
  EXPECT_EQ(STR_ENTERING_BOOT_MENU, 23);
  const auto english = StringPackages()[0].strings;
  EXPECT_EQ(english.at(STR_ENABLED), u"Enabled");
  EXPECT_EQ(english.at(STR_DISABLED), u"Disabled");
  EXPECT_EQ(english.at(STR_NO_BOOT_OPTION), u"No option to boot to.\r\n\r\n\r");
  EXPECT_EQ(english.at(STR_ENTERING_BOOT_MENU), u"Entering Boot Menu...");
}

TEST(DriverPackageList, AnEnglishOnlyTextIsAbsentFromOtherLanguages) {
  const auto packages = StringPackages();
  const auto &french = packages[1].strings;
  EXPECT_EQ(french.count(STR_NO_BOOT_OPTION), 0u);
  EXPECT_EQ(french.at(STR_ENABLED), u"Activ\u00e9");
  for (const auto &p : packages)
    for (const auto &[id, text] : p.strings) EXPECT_TRUE(packages[0].strings.count(id)) << p.language << " " << id;
}

// The version line is formatted with the version and year, then patched at
// fixed character positions; its layout must keep those positions.
TEST(DriverPackageList, VersionLineKeepsItsDigitPositions) {
  const std::string format = hiipack::Ucs2ToUtf8(StringPackages()[0].strings.at(STR_VERSION_LINE));
  char line[200];
  std::snprintf(line, sizeof line, format.c_str(), 2, 0x17, 0x1246, 0x2018);
  const std::string s = line;
  ASSERT_GE(s.size(), 37u) << s;
  EXPECT_EQ(s.substr(0, 8), "Version ");
  EXPECT_EQ(s.substr(8, 1), "2");
  EXPECT_EQ(s.substr(10, 2), "17");
  EXPECT_EQ(s.substr(13, 4), "1246");
  EXPECT_EQ(s.substr(33, 4), "2018");
}
