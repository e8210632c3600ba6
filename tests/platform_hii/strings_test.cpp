// HII String over real string packages: sizes, languages, new and changed
// strings and their effect on exports.
#include <cstring>

#include "hii_fixture.h"

namespace hiitest {
namespace {

// The two languages have different holes: English lacks id 3 and French lacks id 4. That lets the
// tests tell an id missing from one language from an id missing from the whole list, whose highest
// id is 4.
class StringsTest : public HiiTest {
 protected:
  void SetUp() override {
    h = Add(PackageList(kListGuid, {StringPackage("en-US", {{1, u"Main"}, {2, u"Advanced"}, {4, u"English only"}}),
                                    StringPackage("fr-FR", {{1, u"Principal"}, {2, u"Avanc\u00e9"}, {3, u"Fran\u00e7ais seul"}})}));
  }
  EFI_HII_HANDLE h = nullptr;
};

}  // namespace

TEST_F(StringsTest, SizesAndLanguageRules) {
  // Size protocol: bytes including the terminator.
  UINTN size = 0;
  EXPECT_EQ(strp->GetString(strp, "en-US", h, 2, nullptr, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 18u);  // "Advanced" + NUL
  CHAR16 buf[32];
  // One byte short of the 9 * 2 = 18 needed, so the call has to fail and report the full size
  // again.
  size = 17;
  EXPECT_EQ(strp->GetString(strp, "en-US", h, 2, buf, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 18u);
  size = 18;
  ASSERT_EQ(strp->GetString(strp, "en-US", h, 2, buf, &size, nullptr), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(buf), u"Advanced");
  EXPECT_EQ(Get(h, 2, "fr-FR"), u"Avanc\u00e9");
  EXPECT_EQ(Get(h, 2, "FR-fr"), u"Avanc\u00e9");  // language codes compare without case

  // The id is judged across all languages first. An id that some language has gives
  // EFI_INVALID_LANGUAGE when the asked language lacks it, while an id found nowhere gives
  // EFI_NOT_FOUND even for an unknown language, as with de-DE and 9.
  struct Case {
    const char *lang;
    EFI_STRING_ID id;
    EFI_STATUS expect;
  } cases[] = {
      {"fr-FR", 4, EFI_INVALID_LANGUAGE},  // exists, but only in English
      {"en-US", 3, EFI_INVALID_LANGUAGE},
      {"de-DE", 1, EFI_INVALID_LANGUAGE},  // no German package at all
      {"en-US", 5, EFI_NOT_FOUND},  // in no language
      {"de-DE", 9, EFI_NOT_FOUND},
      {"en-US", 0, EFI_NOT_FOUND},
      {"en", 1, EFI_INVALID_LANGUAGE},  // no prefix matching: that is the caller's choice
  };
  for (const auto &c : cases) {
    // GetString writes to size, so it is set anew for each case.
    size = sizeof(buf);
    EXPECT_EQ(strp->GetString(strp, c.lang, h, c.id, buf, &size, nullptr), c.expect) << c.lang << " " << c.id;
  }
  size = sizeof(buf);
  // 0x77 is a made-up handle that was not returned by Add.
  EXPECT_EQ(strp->GetString(strp, "en-US", reinterpret_cast<EFI_HII_HANDLE>(0x77), 1, buf, &size, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(strp->GetString(strp, nullptr, h, 1, buf, &size, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(strp->GetString(strp, "en-US", h, 1, buf, nullptr, nullptr), EFI_INVALID_PARAMETER);
  // A null buffer is accepted as a size query when size is 0, but with a nonzero size it claims
  // room that does not exist.
  size = 4;
  EXPECT_EQ(strp->GetString(strp, "en-US", h, 1, nullptr, &size, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(StringsTest, LanguageLists) {
  UINTN size = 0;
  EXPECT_EQ(strp->GetLanguages(strp, h, nullptr, &size), EFI_BUFFER_TOO_SMALL);
  // Language lists are 8-bit text: "en-US;fr-FR" has 11 characters, plus the terminator.
  EXPECT_EQ(size, 12u);
  char langs[12];
  size = 11;
  EXPECT_EQ(strp->GetLanguages(strp, h, langs, &size), EFI_BUFFER_TOO_SMALL);
  size = 12;
  ASSERT_EQ(strp->GetLanguages(strp, h, langs, &size), EFI_SUCCESS);
  EXPECT_STREQ(langs, "en-US;fr-FR");
  size = 4;
  EXPECT_EQ(strp->GetLanguages(strp, h, nullptr, &size), EFI_INVALID_PARAMETER);
  EXPECT_EQ(strp->GetLanguages(strp, h, langs, nullptr), EFI_INVALID_PARAMETER);
  size = 0;
  EXPECT_EQ(strp->GetLanguages(strp, reinterpret_cast<EFI_HII_HANDLE>(0x77), nullptr, &size), EFI_NOT_FOUND);

  // Secondary languages follow the primary one in a package's language field.
  Bytes p = StringPackage("en-US;en-GB;en-AU", {{1, u"x"}});
  EFI_HII_HANDLE h2 = Add(PackageList(kOtherGuid, {p}));
  size = 0;
  EXPECT_EQ(strp->GetSecondaryLanguages(strp, h2, "en-US", nullptr, &size), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 12u);
  char sec[16];
  size = sizeof(sec);
  ASSERT_EQ(strp->GetSecondaryLanguages(strp, h2, "en-US", sec, &size), EFI_SUCCESS);
  EXPECT_STREQ(sec, "en-GB;en-AU");
  // The list of languages names just the primary one of the package, so the two secondary codes
  // must not show up here.
  size = sizeof(langs);
  ASSERT_EQ(strp->GetLanguages(strp, h2, langs, &size), EFI_SUCCESS);
  EXPECT_STREQ(langs, "en-US");
  size = sizeof(sec);
  // A package with a single language has an empty secondary list, which is a success and not an
  // error.
  ASSERT_EQ(strp->GetSecondaryLanguages(strp, h, "fr-FR", sec, &size), EFI_SUCCESS);
  EXPECT_STREQ(sec, "");
  EXPECT_EQ(strp->GetSecondaryLanguages(strp, h, "de-DE", sec, &size), EFI_INVALID_LANGUAGE);
  EXPECT_EQ(strp->GetSecondaryLanguages(strp, h, nullptr, sec, &size), EFI_INVALID_PARAMETER);
}

TEST_F(StringsTest, SetStringChangesOneLanguageAndShowsInExport) {
  // Taken before any change, so that the comparison below proves the edits reach the exported
  // bytes.
  Bytes before = Export(h);
  EXPECT_EQ(strp->SetString(strp, h, 2, "fr-FR", u"Avanc\u00e9s", nullptr), EFI_SUCCESS);
  EXPECT_EQ(Get(h, 2, "fr-FR"), u"Avanc\u00e9s");
  EXPECT_EQ(Get(h, 2, "en-US"), u"Advanced");
  // An id the list knows but this language skipped can be given a text.
  EXPECT_EQ(strp->SetString(strp, h, 4, "fr-FR", u"Anglais", nullptr), EFI_SUCCESS);
  EXPECT_EQ(Get(h, 4, "fr-FR"), u"Anglais");

  Bytes after = Export(h);
  EXPECT_NE(after, before);
  // The exported list reads back the same in a fresh database; the untouched
  // English package is byte for byte what came in.
  host::HiiDatabase other(bs);
  // The second database shares the boot services but not the strings, so what it returns can come
  // from the exported bytes alone.
  host::HiiString other_str(other, bs);
  EFI_HII_HANDLE h2 = nullptr;
  ASSERT_EQ(other.NewPackageList(AsList(after), nullptr, &h2), EFI_SUCCESS);
  EXPECT_EQ(other_str.Text(h2, 2, "fr-FR"), u"Avanc\u00e9s");
  EXPECT_EQ(other_str.Text(h2, 4, "fr-FR"), u"Anglais");
  EXPECT_EQ(other_str.Text(h2, 3, "fr-FR"), u"Fran\u00e7ais seul");
  EXPECT_EQ(other_str.Text(h2, 1, "en-US"), u"Main");
  Bytes english = StringPackage("en-US", {{1, u"Main"}, {2, u"Advanced"}, {4, u"English only"}});
  // The first 20 bytes are the list's GUID and length. The English package was added first in
  // SetUp, so it starts right after them.
  EXPECT_EQ(Bytes(after.begin() + 20, after.begin() + 20 + english.size()), english);

  EXPECT_EQ(strp->SetString(strp, h, 5, "fr-FR", u"x", nullptr), EFI_NOT_FOUND);  // id the list never had
  EXPECT_EQ(strp->SetString(strp, h, 0, "fr-FR", u"x", nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(strp->SetString(strp, h, 1, "de-DE", u"x", nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(strp->SetString(strp, reinterpret_cast<EFI_HII_HANDLE>(0x77), 1, "fr-FR", u"x", nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(strp->SetString(strp, h, 1, "fr-FR", nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(strp->SetString(strp, h, 1, nullptr, u"x", nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(StringsTest, SetStringOfADuplicatedIdKeepsTheDuplicate) {
  // Built by hand because StringPackage has no way to write a duplicate block.
  Bytes p = StringHeader("en-US");
  p.push_back(EFI_HII_SIBT_STRING_UCS2);
  PutUcs2(p, u"shared");
  // The duplicate block takes id 2 and refers to id 1, stored as the 16-bit value 1, 0.
  p.insert(p.end(), {EFI_HII_SIBT_DUPLICATE, 1, 0, EFI_HII_SIBT_END});
  FinishPackage(p);
  EFI_HII_HANDLE d = Add(PackageList(kOtherGuid, {p}));
  EXPECT_EQ(Get(d, 2, "en-US"), u"shared");
  // Id 2 has no text of its own, so changing id 1 must first preserve the old text for it.
  ASSERT_EQ(strp->SetString(strp, d, 1, "en-US", u"changed", nullptr), EFI_SUCCESS);
  EXPECT_EQ(Get(d, 1, "en-US"), u"changed");
  EXPECT_EQ(Get(d, 2, "en-US"), u"shared");
}

TEST_F(StringsTest, NewStringReservesTheIdInEveryLanguage) {
  EFI_STRING_ID id = 0;
  ASSERT_EQ(strp->NewString(strp, h, &id, "fr-FR", nullptr, u"Nouveau", nullptr), EFI_SUCCESS);
  EXPECT_EQ(id, 5);  // after the highest id of any language
  EXPECT_EQ(Get(h, id, "fr-FR"), u"Nouveau");
  // English was given no text of its own, yet it answers with the French one until SetString
  // replaces it there.
  EXPECT_EQ(Get(h, id, "en-US"), u"Nouveau");
  ASSERT_EQ(strp->SetString(strp, h, id, "en-US", u"New", nullptr), EFI_SUCCESS);
  EXPECT_EQ(Get(h, id, "en-US"), u"New");
  EXPECT_EQ(Get(h, id, "fr-FR"), u"Nouveau");

  // A new language gets its own package with the language's printable name.
  EFI_STRING_ID de = 0;
  ASSERT_EQ(strp->NewString(strp, h, &de, "de-DE", u"Deutsch", u"Neu", nullptr), EFI_SUCCESS);
  EXPECT_EQ(de, 6);
  EXPECT_EQ(Get(h, de, "de-DE"), u"Neu");
  // The printable name takes the id after the new string, so this call uses up both 6 and 7.
  EXPECT_EQ(Get(h, de + 1, "de-DE"), u"Deutsch");
  char langs[32];
  UINTN size = sizeof(langs);
  ASSERT_EQ(strp->GetLanguages(strp, h, langs, &size), EFI_SUCCESS);
  EXPECT_STREQ(langs, "en-US;fr-FR;de-DE");
  // Ids keep growing past the name's id.
  EFI_STRING_ID next = 0;
  ASSERT_EQ(strp->NewString(strp, h, &next, "en-US", nullptr, u"Later", nullptr), EFI_SUCCESS);
  // 8 and not 7, because 7 already belongs to the name "Deutsch".
  EXPECT_EQ(next, 8);

  // A font given with the new string comes back with it, also after export.
  std::vector<uint8_t> raw(sizeof(EFI_FONT_INFO) + 16);
  auto *font = reinterpret_cast<EFI_FONT_INFO *>(raw.data());
  font->FontStyle = EFI_HII_FONT_STYLE_BOLD;
  font->FontSize = 19;
  memcpy(font->FontName, u"narrow", 14);
  EFI_STRING_ID bold = 0;
  ASSERT_EQ(strp->NewString(strp, h, &bold, "en-US", nullptr, u"Strong", font), EFI_SUCCESS);
  host::HiiDatabase other(bs);
  host::HiiString other_str(other, bs);
  EFI_HII_HANDLE h2 = nullptr;
  // The vector returned by Export lives until the end of this whole statement, so the pointer from
  // AsList stays valid during the call.
  ASSERT_EQ(other.NewPackageList(AsList(Export(h)), nullptr, &h2), EFI_SUCCESS);
  EFI_FONT_INFO *back = nullptr;
  CHAR16 buf[16];
  size = sizeof(buf);
  ASSERT_EQ(other_str.Protocol()->GetString(other_str.Protocol(), "en-US", h2, bold, buf, &size, &back), EFI_SUCCESS);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->FontStyle, EFI_HII_FONT_STYLE_BOLD);
  EXPECT_EQ(std::u16string(back->FontName), u"narrow");
  // The font info comes from the pool and belongs to the caller. Without this call TearDown would
  // report it as a leak.
  bs->FreePool(back);
  EXPECT_EQ(other_str.Text(h2, de, "de-DE"), u"Neu");

  // A missing id pointer, language or text is refused, while the null language name and font used
  // above are allowed.
  EXPECT_EQ(strp->NewString(strp, h, nullptr, "en-US", nullptr, u"x", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(strp->NewString(strp, h, &id, nullptr, nullptr, u"x", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(strp->NewString(strp, h, &id, "en-US", nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(strp->NewString(strp, reinterpret_cast<EFI_HII_HANDLE>(0x77), &id, "en-US", nullptr, u"x", nullptr), EFI_NOT_FOUND);
}

TEST_F(StringsTest, NewStringFailingForMemoryChangesNothing) {
  // A package list whose string ids are used up cannot take another.
  Bytes p = StringHeader("en-US");
  // The skip count is 0xFFFE, low byte first, so ids 1 to 0xFFFE are passed over and "z" lands on
  // 0xFFFF, the last value a 16-bit id can hold.
  p.insert(p.end(), {EFI_HII_SIBT_SKIP2, 0xFE, 0xFF, EFI_HII_SIBT_STRING_UCS2, 'z', 0, 0, 0, EFI_HII_SIBT_END});
  FinishPackage(p);
  EFI_HII_HANDLE full = Add(PackageList(kOtherGuid, {p}));
  Bytes before = Export(full);
  EFI_STRING_ID id = 0;
  // The failure comes from the lack of a free id, not from the pool. The export below must equal
  // the earlier one, which would expose a package left half changed.
  EXPECT_EQ(strp->NewString(strp, full, &id, "en-US", nullptr, u"one more", nullptr), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Export(full), before);
  EXPECT_EQ(Get(full, 0xFFFF, "en-US"), u"z");
}

}  // namespace hiitest
