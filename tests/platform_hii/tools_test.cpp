// Package lists made by the project's tools go through the database intact:
// the driver's own nine string packages and a form set of the IFR builder.
#include <cstring>

#include "driver_hii_package_list.h"
#include "hii_fixture.h"
#include "tools/ifrbuilder/ifrbuilder.h"

namespace hiitest {

TEST_F(HiiTest, TheDriversPackageListReadsWithItsNineLanguages) {
  Bytes list(DriverHiiPackageList, DriverHiiPackageList + DriverHiiPackageListSize);
  EFI_HII_HANDLE h = Add(list);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Export(h), list);
  char langs[128];
  UINTN size = sizeof(langs);
  ASSERT_EQ(strp->GetLanguages(strp, h, langs, &size), EFI_SUCCESS);
  EXPECT_STREQ(langs, "en-US;fr-FR;zh-cht;chs;ja-JP;de-DE;es-ES;ru-RU;ko-KR");
  // Every id has its English text; languages without a translation answer
  // "not in this language", so a lookup falls back.
  int english = 0, untranslated = 0;
  for (EFI_STRING_ID id = 1; id < 2000; ++id) {
    CHAR16 buf[512];
    size = sizeof(buf);
    EFI_STATUS en = strp->GetString(strp, "en-US", h, id, buf, &size, nullptr);
    if (en == EFI_NOT_FOUND) continue;  // ids the list leaves out
    ASSERT_EQ(en, EFI_SUCCESS) << id;
    ++english;
    size = sizeof(buf);
    EFI_STATUS fr = strp->GetString(strp, "fr-FR", h, id, buf, &size, nullptr);
    EXPECT_TRUE(fr == EFI_SUCCESS || fr == EFI_INVALID_LANGUAGE) << id;
    untranslated += fr == EFI_INVALID_LANGUAGE;
  }
  EXPECT_GE(english, 4);
  EXPECT_GT(untranslated, 0);
}

TEST_F(HiiTest, AFormSetOfTheIfrBuilderIsAnnouncedAndExportedIntact) {
  constexpr EFI_GUID kFormSet = {0x7b59104a, 0xc00d, 0x4158, {0x87, 0xff, 0xf0, 0x4d, 0x63, 0x96, 0xa9, 0x15}};
  ifr::Builder b;
  EFI_STRING_ID title = b.Str({{"en-US", u"Advanced"}, {"fr-FR", u"Avanc\u00e9"}});
  EFI_STRING_ID form = b.Str(u"CPU");
  b.FormSet(kFormSet, title, 0, [&] { b.Form(1, form, [&] { b.Subtitle(form); }); });
  Bytes list = b.PackageList();

  static std::vector<EFI_HII_HANDLE> announced;
  announced.clear();
  EFI_HANDLE n;
  ASSERT_EQ(dbp->RegisterPackageNotify(dbp, EFI_HII_PACKAGE_FORMS, nullptr,
                                       [](UINT8, const EFI_GUID *, const EFI_HII_PACKAGE_HEADER *pkg, EFI_HII_HANDLE h,
                                          EFI_HII_DATABASE_NOTIFY_TYPE) EFIAPI -> EFI_STATUS {
                                         // The package begins with the FORM_SET opcode.
                                         if (reinterpret_cast<const uint8_t *>(pkg)[4] == EFI_IFR_FORM_SET_OP) announced.push_back(h);
                                         return EFI_SUCCESS;
                                       },
                                       EFI_HII_DATABASE_NOTIFY_NEW_PACK, &n),
            EFI_SUCCESS);
  EFI_HII_HANDLE h = Add(list);
  EXPECT_EQ(announced, std::vector<EFI_HII_HANDLE>{h});
  EXPECT_EQ(Export(h), list);
  EXPECT_EQ(Get(h, title, "fr-FR"), u"Avanc\u00e9");
  EXPECT_EQ(Get(h, form, "en-US"), u"CPU");

  // The builder's corruptions are refused.
  Bytes past = list;
  ifr::broken::SetPackageLength(past, 0, uint32_t(list.size()));
  Bytes no_end = list;
  ifr::broken::DropEndPackage(no_end);
  Bytes short_list = list;
  ifr::broken::SetListLength(short_list, 22);
  for (const Bytes *bad : {&past, &no_end, &short_list}) {
    EFI_HII_HANDLE x = nullptr;
    EXPECT_EQ(dbp->NewPackageList(dbp, AsList(*bad), nullptr, &x), EFI_INVALID_PARAMETER);
  }
  EXPECT_EQ(announced.size(), 1u);
}

}  // namespace hiitest
