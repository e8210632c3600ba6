// The HII database: exact round trips, handles, listing, malformed lists and
// package notifications.
#include <cstring>
#include <functional>

#include "hii_fixture.h"
#include "platform/hii/device_path_util.h"

namespace hiitest {
namespace {

// Builds HII package lists byte by byte, feeds them to the database protocols through the HiiTest
// fixture, and compares what comes back. The helpers here make single packages, the fixture wraps
// them into lists, and a test then adds, exports, lists, updates or removes them by the handle
// that Add returned. Malformed input is made by damaging one field of a good list, so that a
// single rule is at stake in a case. Notification tests share the static members of NotifyLog,
// because protocol callbacks carry no context pointer; a test must therefore reset them before it
// registers a listener.
Bytes FormPackage() { return Package(EFI_HII_PACKAGE_FORMS, {0x0E, 0xA7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 0x29, 0x02}); }

// The body of a GUID package starts with the 16 raw bytes of the GUID, so the shortest one is 4 +
// 16 = 20 bytes. The extra bytes follow it as opaque data.
Bytes GuidPackage(const EFI_GUID &g, Bytes extra = {}) {
  Bytes body(16);
  memcpy(body.data(), &g, 16);
  body.insert(body.end(), extra.begin(), extra.end());
  return Package(EFI_HII_PACKAGE_TYPE_GUID, body);
}

// A string package with every block kind the parser knows.
Bytes RichStringPackage() {
  // String ids are not stored anywhere; they follow from the order of the blocks, starting at 1.
  // Inserting or removing a block here shifts the later ids that
  // EveryBlockKindOfAStringPackageReads asks for.
  Bytes p = StringHeader("en-US;en-GB", 1);
  Bytes font = {EFI_HII_SIBT_EXT2, EFI_HII_SIBT_FONT, 0, 0, 3};  // font id 3
  Put16(font, 19);
  Put32(font, 1);
  PutUcs2(font, u"sys");
  // The length covers the whole block: 5 bytes up to the font id, 2 for the size, 4 for the style
  // and 8 for "sys" with its terminator, 19 in all. Writing only the low byte is enough while the
  // block stays below 256 bytes.
  font[2] = uint8_t(font.size());
  p.insert(p.end(), font.begin(), font.end());
  p.push_back(EFI_HII_SIBT_STRING_UCS2);  // 1
  PutUcs2(p, u"English");
  // Font id 3 names the font block defined above, and the count is little-endian, so 2, 0 means
  // two strings.
  p.insert(p.end(), {EFI_HII_SIBT_STRINGS_UCS2_FONT, 3, 2, 0});  // 2, 3
  PutUcs2(p, u"Bold one");
  PutUcs2(p, u"Bold two");
  p.insert(p.end(), {EFI_HII_SIBT_DUPLICATE, 2, 0});  // 4 = 2
  // The length byte 5 counts the block's own three header bytes plus 0xAA and 0xBB. An extension
  // uses up no string id, so the next id is still 5.
  p.insert(p.end(), {EFI_HII_SIBT_EXT1, 0x77, 5, 0xAA, 0xBB});  // unknown extension, skipped
  p.insert(p.end(), {EFI_HII_SIBT_SKIP2, 3, 0});  // 5..7 absent
  p.push_back(EFI_HII_SIBT_STRING_SCSU);  // 8
  // SCSU starts in single-byte mode, where ASCII stands for itself and 0xE9 maps to U+00E9 through
  // the default window.
  p.insert(p.end(), {'C', 'a', 'f', 0xE9, 0});
  // 0x0F switches SCSU to Unicode mode, where characters are big-endian pairs: 0x4E, 0x2D is
  // U+4E2D. The terminator is then a pair of zero bytes too, while "A" in single-byte mode ends
  // with one.
  p.insert(p.end(), {EFI_HII_SIBT_STRINGS_SCSU, 2, 0, 'A', 0, 0x0F, 0x4E, 0x2D, 0x00, 0x00});  // 9 "A", 10 U+4E2D
  // An EXT4 block has a four-byte length; 6 is exactly its own header, so this is the smallest one
  // that can be skipped.
  p.insert(p.end(), {EFI_HII_SIBT_EXT4, 0x10, 6, 0, 0, 0});
  p.push_back(EFI_HII_SIBT_END);
  FinishPackage(p);
  return p;
}

}  // namespace

// Compares whole byte strings rather than parsed content, so package order, block encoding and the
// END package must all survive storage unchanged. The fr-FR strings leave a hole at id 2, which
// has to come back as a hole.
TEST_F(HiiTest, ExportGivesBackExactlyWhatWasAdded) {
  Bytes list = PackageList(kListGuid, {GuidPackage(kOtherGuid, {9, 8, 7}), FormPackage(), RichStringPackage(),
                                       StringPackage("fr-FR", {{1, u"Anglais"}, {3, u"trois"}})});
  EFI_HII_HANDLE h = Add(list);
  EXPECT_EQ(Export(h), list);

  // All lists together: each list in the order it was added.
  Bytes second = PackageList(kOtherGuid, {StringPackage("de-DE", {{1, u"Eins"}})});
  EFI_HII_HANDLE h2 = Add(second);
  Bytes both = list;
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(Export(nullptr), both);
  EXPECT_EQ(Export(h2), second);

  // The size protocol: one byte short is too small and reports the size.
  UINTN size = list.size() - 1;
  // The buffer is really large enough; only the size passed in is one short. The refusal thus
  // rests on the stated size alone.
  Bytes buf(list.size());
  EXPECT_EQ(dbp->ExportPackageLists(dbp, h, &size, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(buf.data())), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, list.size());
  // A null buffer is accepted only with size 0, as a question for the size. With a nonzero size it
  // promises room that is not there.
  size = 4;
  EXPECT_EQ(dbp->ExportPackageLists(dbp, h, &size, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(dbp->ExportPackageLists(dbp, h, nullptr, nullptr), EFI_INVALID_PARAMETER);
  // Size 0 makes the null buffer legitimate, so the unknown handle is the one thing left to
  // refuse.
  size = 0;
  EXPECT_EQ(dbp->ExportPackageLists(dbp, reinterpret_cast<EFI_HII_HANDLE>(0x1234), &size, nullptr), EFI_NOT_FOUND);
}

// Reads strings behind each block kind, which also proves the skipping: ids 8 to 10 are right only
// if the font block, the unknown extension and the three absent ids were stepped over correctly.
TEST_F(HiiTest, EveryBlockKindOfAStringPackageReads) {
  EFI_HII_HANDLE h = Add(PackageList(kListGuid, {RichStringPackage()}));
  EXPECT_EQ(Get(h, 1, "en-US"), u"English");
  EXPECT_EQ(Get(h, 3, "en-US"), u"Bold two");
  EXPECT_EQ(Get(h, 4, "en-US"), u"Bold one");  // duplicate of 2
  EXPECT_EQ(Get(h, 8, "en-US"), u"Caf\u00e9");
  EXPECT_EQ(Get(h, 9, "en-US"), u"A");
  EXPECT_EQ(Get(h, 10, "en-US"), u"\u4e2d");
  CHAR16 buf[16];
  // The size is both input and output, in bytes, so it is set again before the calls that must
  // succeed below.
  UINTN size = sizeof(buf);
  EXPECT_EQ(strp->GetString(strp, "en-US", h, 6, buf, &size, nullptr), EFI_NOT_FOUND);  // skipped
  EXPECT_EQ(strp->GetString(strp, "en-US", h, 11, buf, &size, nullptr), EFI_NOT_FOUND);  // past the end

  // A string with a font reports the font's description in a pool buffer.
  EFI_FONT_INFO *font = nullptr;
  size = sizeof(buf);
  ASSERT_EQ(strp->GetString(strp, "en-US", h, 2, buf, &size, &font), EFI_SUCCESS);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->FontSize, 19);
  EXPECT_EQ(font->FontStyle, 1u);
  EXPECT_EQ(std::u16string(font->FontName), u"sys");
  // The caller owns the font description and must return it to the pool.
  bs->FreePool(font);
  size = sizeof(buf);
  // The variable still holds the old, freed pointer here, so the null check after this call shows
  // that GetString writes null for a string without a font instead of leaving the output alone.
  ASSERT_EQ(strp->GetString(strp, "en-US", h, 1, buf, &size, &font), EFI_SUCCESS);
  EXPECT_EQ(font, nullptr);
}

// Adds 40 lists whose contents differ by index, so the expected result of each filter can be
// worked out from the loop below.
TEST_F(HiiTest, HandlesAreNeverTheMarkerValuesAndListsAreFoundByContent) {
  std::vector<EFI_HII_HANDLE> handles;
  for (int i = 0; i < 40; ++i) {
    EFI_GUID g = kListGuid;
    // A different first GUID field gives each list its own identity.
    g.Data1 = uint32_t(i);
    std::vector<Bytes> pk = {StringPackage("en-US", {{1, u"x"}})};
    // Even indexes 0, 2, ... 38 get forms, which makes 20 lists; the fourth of them, forms[3], is
    // therefore handles[6].
    if (i % 2 == 0) pk.push_back(FormPackage());
    if (i == 7) pk.push_back(GuidPackage(kOtherGuid));
    handles.push_back(Add(PackageList(g, pk)));
  }
  for (size_t i = 0; i < handles.size(); ++i) {
    uintptr_t v = reinterpret_cast<uintptr_t>(handles[i]);
    EXPECT_NE(v, 0u);
    EXPECT_NE(v, 0xFFFFu);
    // Zero, 0xFFFF and all ones are ruled out as handle values, and the inner loop checks each
    // handle against those given out before it.
    EXPECT_NE(v, ~uintptr_t(0));
    for (size_t j = 0; j < i; ++j) EXPECT_NE(handles[i], handles[j]);
  }
  // Asks twice, first for the size and then for the handles. If the first call has nothing to
  // size, its status is the result to check; otherwise the second call's status is. A filter that
  // wrongly matches still fails, since the second call would return success instead of the
  // expected error.
  auto list = [&](UINT8 type, const EFI_GUID *g, EFI_STATUS expect) {
    UINTN len = 0;
    EFI_STATUS s = dbp->ListPackageLists(dbp, type, g, &len, nullptr);
    if (s != EFI_BUFFER_TOO_SMALL) {
      EXPECT_EQ(s, expect);
      return std::vector<EFI_HII_HANDLE>();
    }
    // The length is in bytes, not in handles.
    std::vector<EFI_HII_HANDLE> out(len / sizeof(EFI_HII_HANDLE));
    EXPECT_EQ(dbp->ListPackageLists(dbp, type, g, &len, out.data()), expect);
    return out;
  };
  // Vector equality also fixes the order: handles are listed in the order their lists were added.
  EXPECT_EQ(list(EFI_HII_PACKAGE_TYPE_ALL, nullptr, EFI_SUCCESS), handles);
  auto forms = list(EFI_HII_PACKAGE_FORMS, nullptr, EFI_SUCCESS);
  ASSERT_EQ(forms.size(), 20u);
  EXPECT_EQ(forms[3], handles[6]);
  EXPECT_EQ(list(EFI_HII_PACKAGE_TYPE_GUID, &kOtherGuid, EFI_SUCCESS), std::vector<EFI_HII_HANDLE>{handles[7]});
  // The GUID filter looks at the GUID inside GUID packages, not at the one in the list header, and
  // kOtherGuid is the only one stored in a package here.
  list(EFI_HII_PACKAGE_TYPE_GUID, &kListGuid, EFI_NOT_FOUND);
  list(EFI_HII_PACKAGE_FONTS, nullptr, EFI_NOT_FOUND);
  // A GUID must be given with the GUID type and must be absent with other types; both mismatches
  // are errors rather than empty results.
  list(EFI_HII_PACKAGE_TYPE_GUID, nullptr, EFI_INVALID_PARAMETER);
  list(EFI_HII_PACKAGE_FORMS, &kOtherGuid, EFI_INVALID_PARAMETER);
  UINTN len = 8;
  EXPECT_EQ(dbp->ListPackageLists(dbp, 0, nullptr, &len, nullptr), EFI_INVALID_PARAMETER);
  len = 8;
  EFI_HII_HANDLE one;
  // One slot is offered and 40 are needed, so nothing fits and the length comes back as 40 * 8 =
  // 320 bytes.
  EXPECT_EQ(dbp->ListPackageLists(dbp, 0, nullptr, &len, &one), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(len, handles.size() * 8);
}

// A list added with a driver handle gains a device path package taken from that handle, so its
// export is longer than what was passed in.
TEST_F(HiiTest, DriverHandleGivesTheListItsDevicePath) {
  // A driver handle with a device path: PciRoot(0)/Pci(2,0)/End.
  Bytes path = {ACPI_DEVICE_PATH, ACPI_DP, 12, 0, 0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0, HARDWARE_DEVICE_PATH, HW_PCI_DP, 6, 0, 0, 2,
                END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0};
  EFI_HANDLE driver = nullptr;
  // The protocol interface is the pointer itself, not a copy, so path must not be resized or
  // destroyed while the driver handle is in use.
  ASSERT_EQ(bs->InstallMultipleProtocolInterfaces(&driver, &EFI_DEVICE_PATH_PROTOCOL_GUID, path.data(), nullptr), EFI_SUCCESS);
  Bytes list = PackageList(kListGuid, {FormPackage()});
  EFI_HII_HANDLE h = Add(list, driver);
  EFI_HANDLE back = nullptr;
  EXPECT_EQ(dbp->GetPackageListHandle(dbp, h, &back), EFI_SUCCESS);
  EXPECT_EQ(back, driver);
  // The added package stands after the list's own packages and before END. It is 4 + 22 = 26
  // bytes: nodes of 12, 6 and 4 bytes behind the package header.
  Bytes expect = PackageList(kListGuid, {FormPackage(), Package(EFI_HII_PACKAGE_DEVICE_PATH, path)});
  EXPECT_EQ(Export(h), expect);
  // The same list again from the same driver is refused; from another driver it is fine.
  EFI_HII_HANDLE again = nullptr;
  // The list passed in has no device path package while the stored one does, yet the two still
  // count as the same list.
  EXPECT_EQ(db.NewPackageList(AsList(list), driver, &again), EFI_INVALID_PARAMETER);
  EXPECT_NE(Add(list), nullptr);
  EXPECT_EQ(dbp->GetPackageListHandle(dbp, h, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(dbp->GetPackageListHandle(dbp, reinterpret_cast<EFI_HII_HANDLE>(0x10), &back), EFI_NOT_FOUND);
}

// The three layout calls answer NOT_FOUND, as a database without any layouts would, even for a
// null buffer with length 0.
TEST_F(HiiTest, KeyboardLayoutsAreNotCarried) {
  UINT16 len = 0;
  EXPECT_EQ(dbp->FindKeyboardLayouts(dbp, &len, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(dbp->GetKeyboardLayout(dbp, &kListGuid, &len, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(dbp->SetKeyboardLayout(dbp, &kListGuid), EFI_NOT_FOUND);
}

// Every malformed list is refused and leaves the database as it was.
TEST_F(HiiTest, MalformedListsAreRefusedWithoutSideEffects) {
  using Mutate = std::function<void(Bytes &)>;
  auto list_of = [](Bytes pkg) { return PackageList(kListGuid, {pkg}); };
  // A package header packs a 24-bit length and an 8-bit type into four bytes. Only three are
  // written, so the type at offset 3 stays as it was.
  auto set_len = [](Bytes &b, size_t at, uint32_t len) {
    b[at] = uint8_t(len);
    b[at + 1] = uint8_t(len >> 8);
    b[at + 2] = uint8_t(len >> 16);
  };
  // Offsets used below, counted from the list start: 16 is the list length, 20 the first package
  // header, 24 HdrSize and 28 StringInfoOffset.
  auto set32 = [](Bytes &b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); };
  Bytes good_strings = StringPackage("en-US", {{1, u"ok"}});
  struct Case {
    const char *name;
    Bytes list;
  };
  std::vector<Case> cases;
  // The list is taken by value, so each mutation works on its own copy. base stays well formed for
  // the next case and for the last check of the test.
  auto add = [&](const char *name, Bytes base, Mutate m) {
    m(base);
    cases.push_back({name, base});
  };
  Bytes base = list_of(good_strings);
  // The smallest list is a 20-byte header plus a 4-byte END package, so 20 is just too small.
  add("list length below header and END", base, [&](Bytes &b) { set32(b, 16, 20); });
  // The buffer grows together with the stated length, so the extra eight bytes really exist.
  add("list length past the packages", base, [&](Bytes &b) { set32(b, 16, uint32_t(b.size() + 8)); b.resize(b.size() + 8, 0); });
  add("package runs past the list", base, [&](Bytes &b) { set_len(b, 20, uint32_t(b.size())); });
  // A length of 0 would never move a walk over the packages forward; 3 is below the four-byte
  // package header.
  add("package length 0", base, [&](Bytes &b) { set_len(b, 20, 0); });
  add("package length 3", base, [&](Bytes &b) { set_len(b, 20, 3); });
  // The list length is corrected after the cut, so the missing END is the only thing wrong. The
  // next case does the same for surplus bytes.
  add("missing END", base, [&](Bytes &b) { b.resize(b.size() - 4); set32(b, 16, uint32_t(b.size())); });
  add("bytes after END", base, [&](Bytes &b) { b.insert(b.end(), {0, 0, 0, 0}); set32(b, 16, uint32_t(b.size())); });
  add("package of type 0", list_of(Package(0, {1, 2})), [](Bytes &) {});
  add("GUID package too short", list_of(Package(EFI_HII_PACKAGE_TYPE_GUID, {1, 2, 3})), [](Bytes &) {});
  // 4 + 20 = 24 bytes is less than the 46 bytes that a string package has before its language
  // name.
  add("string header too short", list_of(Package(EFI_HII_PACKAGE_STRINGS, Bytes(20, 0))), [](Bytes &) {});
  add("HdrSize past the package", base, [&](Bytes &b) { set32(b, 24, 400); });
  add("HdrSize below the fixed header", base, [&](Bytes &b) { set32(b, 24, 40); });
  add("StringInfoOffset before the header end", base, [&](Bytes &b) { set32(b, 28, 30); });
  add("StringInfoOffset past the package", base, [&](Bytes &b) { set32(b, 28, 4000); });
  Bytes unterminated = StringHeader("en-US");
  unterminated.push_back(EFI_HII_SIBT_END);
  FinishPackage(unterminated);
  // Offset 20 skips the list header and 46 the fixed string header; 5 more characters lead to the
  // terminator of "en-US". The END block right after it is a zero byte, so a scan that did not
  // stop at the header's end would find a false terminator there.
  add("language not terminated", list_of(unterminated), [&](Bytes &b) { b[20 + 46 + 5] = 'X'; });
  add("empty language", list_of(StringPackage("", {{1, u"x"}})), [](Bytes &) {});
  // Puts raw blocks behind a valid en-US header and sets the lengths, so the blocks are the only
  // fault. No END block is added; a case that wants one must supply it.
  auto strings_with = [&](Bytes blocks) {
    Bytes p = StringHeader("en-US");
    p.insert(p.end(), blocks.begin(), blocks.end());
    FinishPackage(p);
    return list_of(p);
  };
  add("string without terminator", strings_with({EFI_HII_SIBT_STRING_UCS2, 'a', 0, 'b', 0}), [](Bytes &) {});
  add("no END block", strings_with({EFI_HII_SIBT_STRING_UCS2, 'a', 0, 0, 0}), [](Bytes &) {});
  add("unknown block type", strings_with({0x55, EFI_HII_SIBT_END}), [](Bytes &) {});
  // The duplicate would itself be id 1, and a duplicate may refer only to an id already defined
  // before it. In the next case id 1 exists as a number but was skipped, so there is no text to
  // repeat.
  add("duplicate of a later id", strings_with({EFI_HII_SIBT_DUPLICATE, 5, 0, EFI_HII_SIBT_END}), [](Bytes &) {});
  add("duplicate of a skipped id", strings_with({EFI_HII_SIBT_SKIP1, 1, EFI_HII_SIBT_DUPLICATE, 1, 0, EFI_HII_SIBT_END}), [](Bytes &) {});
  // An EXT2 header takes four bytes. Advancing by a length of 2 would land inside the block's own
  // header.
  add("EXT2 length below its header", strings_with({EFI_HII_SIBT_EXT2, 1, 2, 0, EFI_HII_SIBT_END}), [](Bytes &) {});
  add("EXT4 length past the package", strings_with({EFI_HII_SIBT_EXT4, 1, 0xFF, 0, 0, 0, EFI_HII_SIBT_END}), [](Bytes &) {});
  // Length 13 is 11 bytes up to the name plus one character, which leaves no room for the
  // terminator. The byte after the block must not be taken for it.
  add("font block name not terminated", strings_with({EFI_HII_SIBT_EXT2, EFI_HII_SIBT_FONT, 13, 0, 0, 19, 0, 0, 0, 0, 0, 'a', 0, EFI_HII_SIBT_END}),
      [](Bytes &) {});
  add("string count past the package", strings_with({EFI_HII_SIBT_STRINGS_UCS2, 9, 0, 'a', 0, 0, 0, EFI_HII_SIBT_END}), [](Bytes &) {});
  // The skip uses up ids 1 to 0xFFFF, so the string after it would be 0x10000, which no longer
  // fits a 16-bit id.
  add("ids beyond 0xFFFF", strings_with({EFI_HII_SIBT_SKIP2, 0xFF, 0xFF, EFI_HII_SIBT_STRING_UCS2, 'a', 0, 0, 0, EFI_HII_SIBT_END}), [](Bytes &) {});
  add("SCSU string not terminated", strings_with({EFI_HII_SIBT_STRING_SCSU, 'a', 'b'}), [](Bytes &) {});
  // A quoted U+0000 inside a string would end it when written back as UCS-2.
  add("SCSU SQ0 quoting U+0000", strings_with({EFI_HII_SIBT_STRING_SCSU, 'a', 0x01, 0x00, 'b', 0, EFI_HII_SIBT_END}), [](Bytes &) {});
  add("SCSU SQU quoting U+0000", strings_with({EFI_HII_SIBT_STRING_SCSU, 'a', 0x0E, 0, 0, 'b', 0, EFI_HII_SIBT_END}), [](Bytes &) {});
  // Traced: 0x0F enters Unicode mode, 00 41 is "A", 0xF0 quotes the pair after it, which is
  // U+0000, and the last pair is the real terminator.
  add("SCSU UQU quoting U+0000", strings_with({EFI_HII_SIBT_STRING_SCSU, 0x0F, 0x00, 0x41, 0xF0, 0, 0, 0, 0, EFI_HII_SIBT_END}),
      [](Bytes &) {});
  add("SCSU U+0000 as the last character", strings_with({EFI_HII_SIBT_STRING_SCSU, 'a', 0x01, 0x00, 0, EFI_HII_SIBT_END}), [](Bytes &) {});
  // The node needs 6 bytes but claims 9 of the 10, so the walk lands on the last byte, too little
  // for another four-byte node header.
  add("device path node past the package", list_of(Package(EFI_HII_PACKAGE_DEVICE_PATH, {1, 1, 9, 0, 0, 0, 0x7F, 0xFF, 4, 0})), [](Bytes &) {});
  add("device path without end node", list_of(Package(EFI_HII_PACKAGE_DEVICE_PATH, {1, 1, 6, 0, 0, 0})), [](Bytes &) {});
  // Each package is valid alone; a list may hold only one of them.
  add("two device path packages",
      PackageList(kListGuid, {Package(EFI_HII_PACKAGE_DEVICE_PATH, {0x7F, 0xFF, 4, 0}), Package(EFI_HII_PACKAGE_DEVICE_PATH, {0x7F, 0xFF, 4, 0})}),
      [](Bytes &) {});
  // Two narrow glyphs need 2 * 22 = 44 bytes, and nothing follows the counts.
  add("simple font counts past the package", list_of(Package(EFI_HII_PACKAGE_SIMPLE_FONTS, {2, 0, 0, 0})), [](Bytes &) {});

  // The database holds one good list, watched by a listener of every kind.
  EFI_HII_HANDLE keep = Add(PackageList(kOtherGuid, {good_strings, FormPackage()}));
  Bytes before = Export(nullptr);
  // Static because a lambda must capture nothing to become a plain callback pointer. It is cleared
  // separately, since it would keep its value if the test ran again in the same process.
  static int calls;
  calls = 0;
  EFI_HANDLE nh;
  ASSERT_EQ(dbp->RegisterPackageNotify(dbp, EFI_HII_PACKAGE_TYPE_ALL, nullptr,
                                       [](UINT8, const EFI_GUID *, const EFI_HII_PACKAGE_HEADER *, EFI_HII_HANDLE, EFI_HII_DATABASE_NOTIFY_TYPE)
                                           EFIAPI -> EFI_STATUS {
                                             ++calls;
                                             return EFI_SUCCESS;
                                           },
                                       0xF, &nh),
            EFI_SUCCESS);
  for (const auto &c : cases) {
    EFI_HII_HANDLE h = nullptr;
    // Each case is tried as a new list and as an update of a valid handle. The null handle
    // afterwards shows that a refused call does not write its output.
    EXPECT_EQ(dbp->NewPackageList(dbp, AsList(c.list), nullptr, &h), EFI_INVALID_PARAMETER) << c.name;
    EXPECT_EQ(h, nullptr) << c.name;
    EXPECT_EQ(dbp->UpdatePackageList(dbp, keep, AsList(c.list)), EFI_INVALID_PARAMETER) << c.name;
  }
  EXPECT_EQ(Export(nullptr), before);
  EXPECT_EQ(db.Lists().size(), 1u);
  EXPECT_EQ(calls, 0);
  EFI_HII_HANDLE h;
  EXPECT_EQ(dbp->NewPackageList(dbp, nullptr, nullptr, &h), EFI_INVALID_PARAMETER);
  // base was never changed, so the missing output pointer is the only reason to refuse it.
  EXPECT_EQ(dbp->NewPackageList(dbp, AsList(base), nullptr, nullptr), EFI_INVALID_PARAMETER);
}

// Records every notification; a callback may export the list it is told about.
struct NotifyLog {
  struct Entry {
    UINT8 type;
    EFI_HII_HANDLE handle;
    EFI_HII_DATABASE_NOTIFY_TYPE kind;
    size_t export_size;  // what an export of the list gave inside the callback
    // True if the announced package occurs byte for byte in the exported list.
    bool package_in_export;
  };
  static inline std::vector<Entry> entries;
  static inline EFI_HII_DATABASE_PROTOCOL *db;
  // Runs after the entry is recorded, so a hook can tell from entries.size() which notification it
  // is in.
  static inline std::function<void()> hook;

  static EFI_STATUS EFIAPI Callback(UINT8 type, const EFI_GUID *, const EFI_HII_PACKAGE_HEADER *pkg, EFI_HII_HANDLE handle,
                                    EFI_HII_DATABASE_NOTIFY_TYPE kind) {
    Entry e{type, handle, kind, 0, false};
    UINTN size = 0;
    // If the list is already gone, this call does not ask for a larger buffer, and the entry keeps
    // export size 0 and false.
    if (db->ExportPackageLists(db, handle, &size, nullptr) == EFI_BUFFER_TOO_SMALL) {
      Bytes buf(size);
      if (db->ExportPackageLists(db, handle, &size, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(buf.data())) == EFI_SUCCESS) {
        e.export_size = size;
        size_t len = HiiPackageLength(reinterpret_cast<const uint8_t *>(pkg));
        // Packages start at 20, behind the list header. Stopping at at + len keeps the comparison
        // inside the buffer.
        for (size_t at = 20; at + len <= buf.size(); at += HiiPackageLength(buf.data() + at)) {
          if (memcmp(buf.data() + at, pkg, len) == 0) e.package_in_export = true;
          // A length below the header size would stall the loop, so it ends here.
          if (HiiPackageLength(buf.data() + at) < 4) break;
        }
      }
    }
    entries.push_back(e);
    if (hook) hook();
    return EFI_SUCCESS;
  }
};

TEST_F(HiiTest, NotificationsArriveInOrderAndMayExport) {
  NotifyLog::entries.clear();
  NotifyLog::db = dbp;
  NotifyLog::hook = nullptr;
  // As the setup engine registers: forms with new, remove and add, one each.
  EFI_HANDLE n1, n2, n3, n4;
  ASSERT_EQ(dbp->RegisterPackageNotify(dbp, EFI_HII_PACKAGE_FORMS, nullptr, NotifyLog::Callback, EFI_HII_DATABASE_NOTIFY_NEW_PACK, &n1), EFI_SUCCESS);
  ASSERT_EQ(dbp->RegisterPackageNotify(dbp, EFI_HII_PACKAGE_FORMS, nullptr, NotifyLog::Callback, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK, &n2), EFI_SUCCESS);
  ASSERT_EQ(dbp->RegisterPackageNotify(dbp, EFI_HII_PACKAGE_FORMS, nullptr, NotifyLog::Callback, EFI_HII_DATABASE_NOTIFY_ADD_PACK, &n3), EFI_SUCCESS);
  ASSERT_EQ(dbp->RegisterPackageNotify(dbp, EFI_HII_PACKAGE_STRINGS, nullptr, NotifyLog::Callback,
                                       EFI_HII_DATABASE_NOTIFY_NEW_PACK | EFI_HII_DATABASE_NOTIFY_REMOVE_PACK, &n4),
            EFI_SUCCESS);
  EXPECT_NE(n1, n2);

  Bytes list = PackageList(kListGuid, {StringPackage("en-US", {{1, u"a"}}), FormPackage(), StringPackage("fr-FR", {{1, u"b"}})});
  EFI_HII_HANDLE h = Add(list);
  // The add listener stays silent: packages of a brand-new list are announced as NEW_PACK, not
  // ADD_PACK.
  ASSERT_EQ(NotifyLog::entries.size(), 3u);
  EXPECT_EQ(NotifyLog::entries[0].type, EFI_HII_PACKAGE_STRINGS);
  EXPECT_EQ(NotifyLog::entries[1].type, EFI_HII_PACKAGE_FORMS);
  EXPECT_EQ(NotifyLog::entries[2].type, EFI_HII_PACKAGE_STRINGS);
  for (const auto &e : NotifyLog::entries) {
    EXPECT_EQ(e.kind, EFI_HII_DATABASE_NOTIFY_NEW_PACK);
    EXPECT_EQ(e.handle, h);
    EXPECT_EQ(e.export_size, list.size());  // the whole list is in place
    EXPECT_TRUE(e.package_in_export);
  }

  // An update replaces the forms: remove the old one (still exported), add the new.
  NotifyLog::entries.clear();
  Bytes new_forms = Package(EFI_HII_PACKAGE_FORMS, {0x0E, 0x02, 0x29, 0x02});
  // The update carries only forms, so both string packages stay untouched and unannounced. The new
  // forms go to the end of the list, as the export below shows.
  ASSERT_EQ(dbp->UpdatePackageList(dbp, h, AsList(PackageList(kListGuid, {new_forms}))), EFI_SUCCESS);
  ASSERT_EQ(NotifyLog::entries.size(), 2u);
  EXPECT_EQ(NotifyLog::entries[0].kind, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK);
  EXPECT_TRUE(NotifyLog::entries[0].package_in_export);
  EXPECT_EQ(NotifyLog::entries[1].kind, EFI_HII_DATABASE_NOTIFY_ADD_PACK);
  EXPECT_TRUE(NotifyLog::entries[1].package_in_export);
  EXPECT_EQ(Export(h), PackageList(kListGuid, {StringPackage("en-US", {{1, u"a"}}), StringPackage("fr-FR", {{1, u"b"}}), new_forms}));

  // Removal: each package before it goes; a listener that unregisters another
  // one on the way stops that one at once.
  NotifyLog::entries.clear();
  // The packages now stand as en-US, fr-FR, forms. The first removal call takes n2 away, so by the
  // time the forms are reached nobody is listening for them.
  NotifyLog::hook = [&] {
    if (NotifyLog::entries.size() == 1) {
      EXPECT_EQ(dbp->UnregisterPackageNotify(dbp, n2), EFI_SUCCESS);
    }
  };
  EXPECT_EQ(dbp->RemovePackageList(dbp, h), EFI_SUCCESS);
  ASSERT_EQ(NotifyLog::entries.size(), 2u);  // two strings; the forms listener was gone
  for (const auto &e : NotifyLog::entries) {
    EXPECT_EQ(e.kind, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK);
    EXPECT_EQ(e.type, EFI_HII_PACKAGE_STRINGS);
    EXPECT_TRUE(e.package_in_export);
  }
  EXPECT_EQ(dbp->RemovePackageList(dbp, h), EFI_NOT_FOUND);
  EXPECT_EQ(dbp->UnregisterPackageNotify(dbp, n2), EFI_NOT_FOUND);
  // The hook holds references to locals of this test and must be dropped before they go out of
  // scope.
  NotifyLog::hook = nullptr;
  for (EFI_HANDLE n : {n1, n3, n4}) EXPECT_EQ(dbp->UnregisterPackageNotify(dbp, n), EFI_SUCCESS);
  EXPECT_EQ(db.NotifyCount(), 0u);
}

TEST_F(HiiTest, ListenerMayRemoveTheListItIsToldAbout) {
  NotifyLog::entries.clear();
  NotifyLog::db = dbp;
  EFI_HII_HANDLE h = nullptr;
  // The hook captures h by reference and reads it only when called. The first Add triggers
  // nothing, because the listener wants ADD_PACK, so h is set by the time the update fires it.
  NotifyLog::hook = [&] {
    if (NotifyLog::entries.size() == 1) {
      EXPECT_EQ(dbp->RemovePackageList(dbp, h), EFI_SUCCESS);
    }
  };
  EFI_HANDLE n;
  ASSERT_EQ(dbp->RegisterPackageNotify(dbp, EFI_HII_PACKAGE_FORMS, nullptr, NotifyLog::Callback, EFI_HII_DATABASE_NOTIFY_ADD_PACK, &n), EFI_SUCCESS);
  h = Add(PackageList(kListGuid, {FormPackage()}));
  // The first added package is announced and the hook removes the list in the middle of the
  // update. The update must still announce the second one and return success.
  EXPECT_EQ(dbp->UpdatePackageList(dbp, h, AsList(PackageList(kListGuid, {FormPackage(), FormPackage()}))), EFI_SUCCESS);
  NotifyLog::hook = nullptr;
  EXPECT_EQ(NotifyLog::entries.size(), 2u);  // both added packages were announced
  EXPECT_EQ(NotifyLog::entries[1].export_size, 0u);  // by then the list was gone
  EXPECT_TRUE(db.Lists().empty());
}

TEST_F(HiiTest, GuidListenersHearOnlyTheirGuid) {
  NotifyLog::entries.clear();
  NotifyLog::db = dbp;
  NotifyLog::hook = nullptr;
  EFI_HANDLE n;
  ASSERT_EQ(dbp->RegisterPackageNotify(dbp, EFI_HII_PACKAGE_TYPE_GUID, &kOtherGuid, NotifyLog::Callback, EFI_HII_DATABASE_NOTIFY_NEW_PACK, &n),
            EFI_SUCCESS);
  // Three packages are new, but the first has another GUID and the third another type, so one
  // notification is left.
  Add(PackageList(kListGuid, {GuidPackage(kListGuid), GuidPackage(kOtherGuid), FormPackage()}));
  ASSERT_EQ(NotifyLog::entries.size(), 1u);
  EXPECT_EQ(NotifyLog::entries[0].type, EFI_HII_PACKAGE_TYPE_GUID);
  // The same pairing rule as for listing: the GUID type needs a GUID and other types refuse one.
  // The last of these calls lacks the callback.
  EXPECT_EQ(dbp->RegisterPackageNotify(dbp, EFI_HII_PACKAGE_TYPE_GUID, nullptr, NotifyLog::Callback, 1, &n), EFI_INVALID_PARAMETER);
  EXPECT_EQ(dbp->RegisterPackageNotify(dbp, EFI_HII_PACKAGE_FORMS, &kOtherGuid, NotifyLog::Callback, 1, &n), EFI_INVALID_PARAMETER);
  EXPECT_EQ(dbp->RegisterPackageNotify(dbp, EFI_HII_PACKAGE_FORMS, nullptr, nullptr, 1, &n), EFI_INVALID_PARAMETER);
}

}  // namespace hiitest
