// Device paths to text and back for each node type, and Unicode Collation.
#include <cstring>

#include "hii_fixture.h"
#include "platform/boot/device_path_builder.h"
#include "platform/hii/device_path_text.h"
#include "platform/hii/unicode_collation.h"

namespace hiitest {
namespace {

// Narrows each unit to one byte, which is exact for ASCII only. Results with other characters are
// compared as UTF-16 instead.
std::string Utf8(const std::u16string &s) { return std::string(s.begin(), s.end()); }

// Just a cast, with no copy: the bytes must outlive the returned pointer.
const EFI_DEVICE_PATH_PROTOCOL *Dp(const Bytes &b) { return reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(b.data()); }

}  // namespace

// Each text is already in the form the converter prints, such as hexadecimal numbers with capital
// digits, because the result is compared letter by letter. The table also covers a comma between
// two path instances and the empty path.
TEST(DevicePathText, EveryNodeTypeReadsBackToTheSameText) {
  const char16_t *cases[] = {
      u"PciRoot(0x0)/Pci(0x1F,0x2)",
      u"PcieRoot(0x1)/Pci(0x0,0x0)/Pci(0x3,0x7)",
      u"Acpi(PNP0501,0x0)",
      u"Acpi(0x12345678,0x1)",
      u"AcpiAdr(0x80010100)",
      u"AcpiAdr(0x1,0x2)",
      u"PcCard(0x1)",
      u"MemoryMapped(0xB,0x1000,0x1FFF)",
      u"Ctrl(0x0)",
      u"VenHw(7FDE1BF0-D936-4E50-AEF6-56A16D461CB6)",
      u"VenHw(7FDE1BF0-D936-4E50-AEF6-56A16D461CB6,0102AB)",
      u"PciRoot(0x0)/Pci(0x1,0x1)/Ata(Primary,Master,0x0)",
      u"Ata(Secondary,Slave,0x1)",
      u"Scsi(0x1,0x0)",
      u"PciRoot(0x0)/Pci(0x11,0x0)/Sata(0x0,0xFFFF,0x0)",
      u"NVMe(0x1,00-11-22-33-44-55-66-77)",
      u"PciRoot(0x0)/Pci(0x14,0x0)/USB(0x1,0x0)/USB(0x3,0x0)",
      u"UsbClass(0x1234,0x5678,0xFF,0x1,0x2)",
      u"UsbMassStorage(0x1234,0x5678,0x6,0x50)",
      u"UsbHID(0x46D,0xC52B,0x1,0x2)",
      u"UsbDeviceFirmwareUpdate(0x1,0x2,0x3)",
      u"UsbWwid(0x1234,0x5678,0x0,\"SN123\")",
      u"Unit(0x2)",
      u"MAC(001122334455,0x1)",
      u"MAC(5254AAAAAA34,0x0)",
      u"MAC(000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F,0x6)",
      u"VenMsg(E0C14753-F9BE-11D2-9A0C-0090273FC14D)",
      u"Uri(http://update.example/index.txt)",
      u"HD(1,GPT,5B0A4A13-9B1C-4A5E-8E4B-2C6F3D1E0A99,0x800,0x100000)",
      u"HD(2,MBR,0x12345678,0x800,0x1000)",
      u"CDROM(0x0,0x10,0x20)",
      u"VenMedia(5B0A4A13-9B1C-4A5E-8E4B-2C6F3D1E0A99,01)",
      u"HD(1,GPT,5B0A4A13-9B1C-4A5E-8E4B-2C6F3D1E0A99,0x800,0x100000)/\\EFI\\BOOT\\BOOTX64.EFI",
      u"Media(5B0A4A13-9B1C-4A5E-8E4B-2C6F3D1E0A99)",
      u"Fv(5B0A4A13-9B1C-4A5E-8E4B-2C6F3D1E0A99)/FvFile(7FDE1BF0-D936-4E50-AEF6-56A16D461CB6)",
      u"Offset(0x0,0x1000)",
      u"BBS(HD,\"SATA0 Disk\",0x0)",
      u"BBS(0x80,\"Net\",0x1)",
      u"Path(3,99,ABCD)",
      u"Path(5,2)",
      u"PciRoot(0x0)/Pci(0x2,0x0),PciRoot(0x0)/Pci(0x3,0x0)",
      u"",
  };
  for (const char16_t *text : cases) {
    auto path = host::DevicePathOfText(text);
    ASSERT_TRUE(path.has_value()) << Utf8(text);
    auto back = host::TextOfDevicePath(Dp(*path));
    ASSERT_TRUE(back.has_value()) << Utf8(text);
    EXPECT_EQ(Utf8(*back), Utf8(text));
  }
}

TEST(DevicePathText, NodesHaveTheirUefiLayouts) {
  auto pci = host::DevicePathOfText(u"PciRoot(0)/Pci(31,2)");  // decimal reads too
  ASSERT_TRUE(pci);
  // 31 is 0x1F, so decimal text must give the same bytes as the builder; converting back prints
  // hexadecimal.
  EXPECT_EQ(*pci, host::DevicePath().Acpi(EFI_PNP_ID(0x0A03), 0).Pci(0x1F, 2).bytes());
  EXPECT_EQ(Utf8(*host::TextOfDevicePath(Dp(*pci))), "PciRoot(0x0)/Pci(0x1F,0x2)");

  // Dereferences the result unchecked, so it is only for texts that must parse.
  auto node = [](const char16_t *t) { return *host::DeviceNodeOfText(t); };
  // A node starts with type, subtype and a 16-bit length that includes these 4 bytes: here 4 + 3 *
  // 2 = 10.
  EXPECT_EQ(node(u"Sata(0x1,0xFFFF,0x2)"), (Bytes{3, 0x12, 10, 0, 1, 0, 0xFF, 0xFF, 2, 0}));
  EXPECT_EQ(node(u"USB(0x3,0x1)"), (Bytes{3, 5, 6, 0, 3, 1}));
  // The 8 does not appear in the text; it is the mass storage class, implied by the node's name.
  EXPECT_EQ(node(u"UsbMassStorage(0x1234,0x5678,0x6,0x50)"), (Bytes{3, 0x0F, 11, 0, 0x34, 0x12, 0x78, 0x56, 8, 6, 0x50}));
  Bytes mac = node(u"MAC(001122334455,0x1)");
  // 4 header bytes, a 32-byte address field and 1 type byte. The six address bytes fill offsets 4
  // to 9, the rest of the field is zero, and the type sits at 36.
  ASSERT_EQ(mac.size(), 37u);
  EXPECT_EQ(mac[4], 0x00);
  EXPECT_EQ(mac[9], 0x55);
  EXPECT_EQ(mac[10], 0);
  EXPECT_EQ(mac[36], 1);
  Bytes hd = node(u"HD(2,MBR,0x12345678,0x800,0x1000)");
  ASSERT_EQ(hd.size(), 42u);
  HARDDRIVE_DEVICE_PATH h;
  // Copied out so that the fields are read from a properly typed object rather than through a cast
  // of the byte vector.
  memcpy(&h, hd.data(), sizeof(h));
  EXPECT_EQ(h.PartitionNumber, 2u);
  EXPECT_EQ(h.PartitionStart, 0x800u);
  EXPECT_EQ(h.PartitionSize, 0x1000u);
  EXPECT_EQ(h.Signature[0], 0x78);
  EXPECT_EQ(h.MBRType, MBR_TYPE_PCAT);
  EXPECT_EQ(h.SignatureType, SIGNATURE_TYPE_MBR);
  Bytes gpt = node(u"HD(1,GPT,5B0A4A13-9B1C-4A5E-8E4B-2C6F3D1E0A99,0x800,0x100000)");
  // The signature starts at offset 24, after the header, partition number, start and size (4 + 4 +
  // 8 + 8). Data1 and Data2 are stored low byte first, so 9B1C puts 0x1C at 28, but the last eight
  // bytes keep the order of the text, with 0x8E at 32.
  EXPECT_EQ(gpt[24], 0x13);  // the GUID in memory order: Data1 little-endian
  EXPECT_EQ(gpt[28], 0x1C);
  EXPECT_EQ(gpt[32], 0x8E);
  Bytes file = host::DevicePath().File(u"\\EFI\\A.EFI").bytes();
  file.resize(file.size() - 4);  // the node without the end node
  EXPECT_EQ(node(u"\\EFI\\A.EFI"), file);
  // The description is stored as 8-bit text with a terminator, so "X" takes two bytes.
  EXPECT_EQ(node(u"BBS(CDROM,\"X\",0x2)"), (Bytes{5, 1, 10, 0, 3, 0, 2, 0, 'X', 0}));
  // The interface number is stored first although the text names it third. The serial number is
  // 16-bit text without a terminator: 4 + 6 + 4 = 14 bytes.
  EXPECT_EQ(node(u"UsbWwid(0x1,0x2,0x3,\"AB\")"), (Bytes{3, 0x10, 14, 0, 3, 0, 1, 0, 2, 0, 'A', 0, 'B', 0}));
  EXPECT_EQ(node(u"NVMe(0x5,01-02-03-04-05-06-07-08)"), (Bytes{3, 0x17, 16, 0, 5, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
  // Four reserved bytes follow the header, so the start offset begins at byte 8 and the end at
  // byte 16.
  EXPECT_EQ(node(u"Offset(0x10,0x20)"), (Bytes{4, 8, 24, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0}));

  // Nodes the text cannot express exactly come out in the generic form.
  Bytes odd = {3, 5, 7, 0, 1, 2, 3};  // a USB node one byte too long
  EXPECT_EQ(Utf8(*host::TextOfDeviceNode(Dp(odd))), "Path(3,5,010203)");
  Bytes long_mac = node(u"MAC(001122334455,0x1)");
  // The MAC form for this type has room for six bytes and would drop the seventh, so the generic
  // form must be chosen.
  long_mac[4 + 6] = 0x66;  // an Ethernet address with a seventh byte
  // Only the first 17 characters are compared, up to the start of the hex dump; 11 is the subtype
  // in decimal.
  EXPECT_EQ(Utf8(*host::TextOfDeviceNode(Dp(long_mac))).substr(0, 17), "Path(3,11,0011223");
  Bytes wide_file = {4, 4, 8, 0, 0x2D, 0x4E, 0, 0};  // a file name with an ideograph
  // 0x2D, 0x4E is U+4E2D, low byte first. Compared without Utf8, which would cut it to one byte.
  EXPECT_EQ(*host::TextOfDeviceNode(Dp(wide_file)), u"\u4e2d");
}

TEST(DevicePathText, BadTextAndBadPathsGiveNothing) {
  // The texts fail for different reasons: too few arguments, values too large for their byte
  // (0x100, 300), digits that are not hexadecimal, or an address whose length does not fit its
  // type. For example, types 0 and 1 take six bytes, while type 6 takes the full 32.
  for (const char16_t *bad : {u"Pci(0x1F)", u"Pci(0x100,0x0)", u"Pci(0x1F,zz)", u"HD(1,GPT,zz,0x0,0x0)", u"Sata(1,2)", u"MAC(0011223,0x1)",
                              u"MAC(5254AAAAAA3456,0x0)", u"MAC(0011223344,0x1)", u"MAC(001122334455,0x6)",
                              u"Acpi(PNPXYZW,0x0)", u"NVMe(0x1,00-11)", u"Path(300,1)", u"UsbClass(1,2,3)", u"PciRoot(0x0)/Pci(0x1)",
                              // An end node inside the text would cut the path where it stands;
                              // type 0 is no node type.
                              u"PciRoot(0x0)/Path(127,255)/Pci(0x1,0x0)", u"Path(127,1)", u"Path(255,255)", u"Path(0,0)",
                              u"PciRoot(0x0)/Path(0,1,00)"})
    EXPECT_FALSE(host::DevicePathOfText(bad).has_value()) << Utf8(bad);
  // The length field says 2, less than the 4-byte header it must cover.
  Bytes short_node = {1, 1, 2, 0, 0x7F, 0xFF, 4, 0};
  EXPECT_FALSE(host::TextOfDevicePath(Dp(short_node)).has_value());
  // With a length of 0 a walk over the nodes would never move forward, so it has to be refused.
  Bytes zero_length = {1, 1, 0, 0, 0x7F, 0xFF, 4, 0};
  EXPECT_FALSE(host::TextOfDevicePath(Dp(zero_length)).has_value());
}

// Uses the fixture for its leak check: every string and path returned here is a pool buffer the
// test must free.
TEST_F(HiiTest, DevicePathProtocolsReturnPoolResults) {
  host::DevicePathToText to_text(bs);
  host::DevicePathFromText from_text(bs);
  EFI_HANDLE h = nullptr;
  ASSERT_EQ(to_text.Install(bs, &h), EFI_SUCCESS);
  // h is no longer null after the first Install, so the second protocol joins the same handle.
  ASSERT_EQ(from_text.Install(bs, &h), EFI_SUCCESS);
  VOID *iface = nullptr;
  ASSERT_EQ(bs->LocateProtocol(&EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL_GUID, nullptr, &iface), EFI_SUCCESS);
  auto *ft = static_cast<EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL *>(iface);
  ASSERT_EQ(bs->LocateProtocol(&EFI_DEVICE_PATH_TO_TEXT_PROTOCOL_GUID, nullptr, &iface), EFI_SUCCESS);
  auto *tt = static_cast<EFI_DEVICE_PATH_TO_TEXT_PROTOCOL *>(iface);

  EFI_DEVICE_PATH_PROTOCOL *path = ft->ConvertTextToDevicePath(u"PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)");
  ASSERT_NE(path, nullptr);
  CHAR16 *text = tt->ConvertDevicePathToText(path, FALSE, FALSE);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)");
  bs->FreePool(text);
  // Given a whole path, the node conversion reads its first node and ignores the rest.
  CHAR16 *node_text = tt->ConvertDeviceNodeToText(path, FALSE, FALSE);
  EXPECT_EQ(std::u16string(node_text), u"PciRoot(0x0)");
  bs->FreePool(node_text);
  bs->FreePool(path);
  EFI_DEVICE_PATH_PROTOCOL *node = ft->ConvertTextToDeviceNode(u"Pci(0x2,0x0)");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Type, HARDWARE_DEVICE_PATH);
  bs->FreePool(node);
  // Bad or null input gives a null pointer, so there is nothing to free.
  EXPECT_EQ(ft->ConvertTextToDevicePath(u"Pci(1)"), nullptr);
  EXPECT_EQ(ft->ConvertTextToDevicePath(nullptr), nullptr);
  EXPECT_EQ(tt->ConvertDevicePathToText(nullptr, FALSE, FALSE), nullptr);
}

// A pattern has to cover the whole string without regard to case: "Boot0001X" fails on its extra
// last character. "*" also matches nothing at all, "?" needs exactly one character, a dash at the
// start of a set is an ordinary character, and a set that is never closed matches nothing.
TEST(UnicodeCollation, MetaiMatchTable) {
  struct Case {
    const char16_t *string, *pattern;
    bool match;
  } cases[] = {
      {u"BOOT000A", u"Boot[0-9A-F][0-9A-F][0-9A-F][0-9A-F]", true},
      {u"Boot00G1", u"Boot[0-9A-F][0-9A-F][0-9A-F][0-9A-F]", false},
      {u"Boot0001X", u"Boot[0-9A-F][0-9A-F][0-9A-F][0-9A-F]", false},
      {u"Boot00a1", u"boot[0-9a-f][0-9a-f][0-9a-f][0-9a-f]", true},
      {u"BOOT00A1", u"boot[0-9a-f][0-9a-f][0-9a-f][0-9a-f]", true},
      {u"Boot001", u"Boot[0-9A-F][0-9A-F][0-9A-F][0-9A-F]", false},
      {u"Driver0010", u"Driver[0-9a-f][0-9a-f][0-9a-f][0-9a-f]", true},
      {u"Key0003", u"Key[0-9A-F][0-9A-F][0-9A-F][0-9A-F]", true},
      {u"anything", u"*", true},
      {u"", u"*", true},
      {u"", u"?", false},
      {u"abc", u"a*c", true},
      {u"abbbc", u"a*b*c", true},
      {u"abd", u"a*c", false},
      {u"ab", u"a?", true},
      {u"ab", u"a??", false},
      {u"x.efi", u"*.EFI", true},
      {u"b", u"[abc]", true},
      {u"d", u"[abc]", false},
      {u"m", u"[a-fk-p]", true},
      {u"-", u"[-x]", true},
      {u"a", u"[a", false},
  };
  for (const auto &c : cases) EXPECT_EQ(host::UnicodeCollation::MetaiMatch(c.string, c.pattern), c.match) << Utf8(c.string) << " vs " << Utf8(c.pattern);
}

TEST_F(HiiTest, UnicodeCollationProtocol) {
  host::UnicodeCollation uc;
  EFI_HANDLE h = nullptr;
  ASSERT_EQ(uc.Install(bs, &h), EFI_SUCCESS);
  VOID *iface = nullptr;
  ASSERT_EQ(bs->LocateProtocol(&EFI_UNICODE_COLLATION_PROTOCOL2_GUID, nullptr, &iface), EFI_SUCCESS);
  auto *p = static_cast<EFI_UNICODE_COLLATION_PROTOCOL *>(iface);
  EXPECT_STREQ(p->SupportedLanguages, "en");
  // Only the sign of the result matters. Case is ignored, so "abc" sorts before "ABD" by its last
  // letter, and a longer string sorts after its own prefix.
  EXPECT_EQ(p->StriColl(p, u"Hello", u"hELLO"), 0);
  EXPECT_LT(p->StriColl(p, u"abc", u"ABD"), 0);
  EXPECT_GT(p->StriColl(p, u"abcd", u"ABC"), 0);
  EXPECT_EQ(p->StriColl(p, u"\u00e9t\u00e9", u"\u00c9T\u00c9"), 0);
  EXPECT_TRUE(p->MetaiMatch(p, u"BOOT000A", u"Boot[0-9A-F][0-9A-F][0-9A-F][0-9A-F]"));
  // An array and not a pointer to a literal, because the case conversions write in place.
  CHAR16 s[] = u"MiXeD \u00c4\u0416\u0101";
  p->StrUpr(p, s);
  EXPECT_EQ(std::u16string(s), u"MIXED \u00c4\u0416\u0100");
  p->StrLwr(p, s);
  EXPECT_EQ(std::u16string(s), u"mixed \u00e4\u0436\u0101");
  CHAR16 out[16];
  // Takes the first 8 of the 11 characters and keeps the two padding spaces; the function adds the
  // terminator.
  p->FatToStr(p, 8, "README  TXT", out);
  EXPECT_EQ(std::u16string(out), u"README  ");
  char fat[12] = {};
  // Space and dot are dropped without counting as replacements, hence FALSE.
  EXPECT_FALSE(p->StrToFat(p, u"read me.txt", 11, fat));
  EXPECT_STREQ(fat, "READMETXT");
  // Cleared so that the bytes after the new name are zero and the comparison does not see the
  // previous result.
  memset(fat, 0, sizeof(fat));
  // TRUE reports that some character had to be replaced: both the plus sign and the ideograph
  // become "_".
  EXPECT_TRUE(p->StrToFat(p, u"a+b\u4e2d", 11, fat));
  EXPECT_STREQ(fat, "A_B_");
  memset(fat, 0, sizeof(fat));
  // The limit of 4 cuts the name, but shortening alone is not reported as a replacement.
  EXPECT_FALSE(p->StrToFat(p, u"longername", 4, fat));
  EXPECT_STREQ(fat, "LONG");
}

}  // namespace hiitest

#include "platform/hii/hii_services.h"

namespace hiitest {

TEST(HiiServices, InstallPutsEveryProtocolOnOneHandle) {
  host::Platform platform;
  EFI_BOOT_SERVICES *bs = platform.BootServices();
  // Declared after platform, so it is destroyed while the boot services still exist.
  host::HiiServices hii(bs);
  EFI_HANDLE h = nullptr;
  ASSERT_EQ(hii.Install(bs, &h), EFI_SUCCESS);
  for (const EFI_GUID *g : {&EFI_HII_DATABASE_PROTOCOL_GUID, &EFI_HII_STRING_PROTOCOL_GUID, &EFI_HII_FONT_PROTOCOL_GUID,
                            &EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID, &EFI_DEVICE_PATH_TO_TEXT_PROTOCOL_GUID, &EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL_GUID,
                            &EFI_UNICODE_COLLATION_PROTOCOL2_GUID}) {
    // Reset on each pass, so a pointer from the previous protocol cannot satisfy the null check.
    VOID *iface = nullptr;
    EXPECT_EQ(bs->HandleProtocol(h, g, &iface), EFI_SUCCESS);
    EXPECT_NE(iface, nullptr);
  }
}

}  // namespace hiitest
