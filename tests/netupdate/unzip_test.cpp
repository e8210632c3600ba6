// The archive reader on archives made by `zip`: the first member unpacked
// and checked, every damaged size, offset and CRC refused, and the member's
// name cut to a base name. The copy to the USB drives is in http_test.cpp.
#include <gtest/gtest.h>

#include "netupdate/unzip.h"
#include "support/pool.h"
#include "tests/common/test_firmware.h"
#include "tests/netupdate/zip_fixture.h"

namespace {

using namespace ziptest;

class Unzip : public ::testing::Test {
 protected:
  fs::path Scratch() { return fs::path(::testing::TempDir()) / ("unzip_" + std::to_string(getpid())); }
  Bytes Zip(const std::vector<std::pair<std::string, Bytes>> &files, const std::string &options = "") {
    Bytes zip = MakeZip(Scratch(), files, options);
    EXPECT_FALSE(zip.empty()) << "zip is not installed or failed";
    return zip;
  }
  // The first member unpacked, or the failure.
  EFI_STATUS Extract(const Bytes &zip, Bytes *out, std::u16string *name = nullptr) {
    ZIP_MEMBER m{};
    EFI_STATUS status = ZipFirstMember(zip.data(), zip.size(), &m);
    if (EFI_ERROR(status)) return status;
    out->assign(m.UncompressedSize, 0);
    status = ZipExtract(&m, out->data());
    if (name != nullptr) {
      CHAR16 n[HTTP_FILE_NAME_CHARS];
      if (ZipMemberFileName(&m, n, HTTP_FILE_NAME_CHARS) == EFI_SUCCESS) *name = n;
    }
    return status;
  }
  testfw::Firmware fw_;
};

TEST_F(Unzip, TheFirstMemberIsUnpackedDeflatedOrStored) {
  Bytes image = ImageBytes(300000);
  for (const char *options : {"", "-0", "-9"}) {
    Bytes zip = Zip({{"BOARD.ROM", image}, {"readme.txt", Bytes(100, 'r')}}, options);
    Bytes out;
    std::u16string name;
    ASSERT_EQ(Extract(zip, &out, &name), EFI_SUCCESS) << options;
    EXPECT_TRUE(out == image) << options;
    EXPECT_EQ(name, u"BOARD.ROM");
  }
  // An empty member unpacks to nothing.
  Bytes out;
  EXPECT_EQ(Extract(Zip({{"EMPTY.ROM", {}}}), &out), EFI_SUCCESS);
  EXPECT_TRUE(out.empty());
}

TEST_F(Unzip, AWrongCrcIsACrcError) {
  Bytes zip = Zip({{"BOARD.ROM", ImageBytes(5000)}});
  SetCrc(zip, Read32(zip, 14) ^ 1);
  Bytes out;
  EXPECT_EQ(Extract(zip, &out), EFI_CRC_ERROR);
}

TEST_F(Unzip, EverySizeAndOffsetIsCheckedAgainstTheArchive) {
  const Bytes good = Zip({{"BOARD.ROM", ImageBytes(5000)}});
  ASSERT_FALSE(good.empty());
  const size_t central = CentralHeader(good), end = EndRecord(good);
  using Damage = void (*)(Bytes &, size_t central, size_t end);
  struct Case {
    const char *what;
    Damage damage;
    EFI_STATUS want;
  } cases[] = {
      {"compressed size past the archive", [](Bytes &z, size_t c, size_t) { Write32(z, 18, 0x7FFFFFF0), Write32(z, c + 20, 0x7FFFFFF0); },
       EFI_VOLUME_CORRUPTED},
      {"uncompressed size too small", [](Bytes &z, size_t c, size_t) { Write32(z, 22, 10), Write32(z, c + 24, 10); }, EFI_VOLUME_CORRUPTED},
      {"uncompressed size too large", [](Bytes &z, size_t c, size_t) { Write32(z, 22, 6000), Write32(z, c + 24, 6000); },
       EFI_VOLUME_CORRUPTED},
      {"local sizes unlike the central", [](Bytes &z, size_t, size_t) { Write32(z, 18, 10); }, EFI_VOLUME_CORRUPTED},
      {"name length past the local header", [](Bytes &z, size_t, size_t) { Write16(z, 26, 0xFFF0); }, EFI_VOLUME_CORRUPTED},
      {"extra length past the directory", [](Bytes &z, size_t, size_t) { Write16(z, 28, 0xFFF0); }, EFI_VOLUME_CORRUPTED},
      {"local offset past the directory", [](Bytes &z, size_t c, size_t) { Write32(z, c + 42, 0x10000000); }, EFI_VOLUME_CORRUPTED},
      {"central name past the directory", [](Bytes &z, size_t c, size_t) { Write16(z, c + 28, 0xFFFF); }, EFI_VOLUME_CORRUPTED},
      {"directory offset past the end record", [](Bytes &z, size_t, size_t e) { Write32(z, e + 16, 0x7FFFFFFF); }, EFI_VOLUME_CORRUPTED},
      {"directory size past the end record", [](Bytes &z, size_t, size_t e) { Write32(z, e + 12, 0x7FFFFFFF); }, EFI_VOLUME_CORRUPTED},
      {"a local signature", [](Bytes &z, size_t, size_t) { z[0] = 'X'; }, EFI_VOLUME_CORRUPTED},
      {"a central signature", [](Bytes &z, size_t c, size_t) { z[c] = 'X'; }, EFI_VOLUME_CORRUPTED},
      {"no end record", [](Bytes &z, size_t, size_t e) { z[e] = 'X'; }, EFI_VOLUME_CORRUPTED},
      {"no members", [](Bytes &z, size_t, size_t e) { Write16(z, e + 8, 0), Write16(z, e + 10, 0); }, EFI_NOT_FOUND},
      {"an empty name", [](Bytes &z, size_t c, size_t) { Write16(z, 26, 0), Write16(z, c + 28, 0); }, EFI_NOT_FOUND},
      {"method 12 (bzip2)", [](Bytes &z, size_t c, size_t) { Write16(z, 8, 12), Write16(z, c + 10, 12); }, EFI_UNSUPPORTED},
      {"method 14 (LZMA)", [](Bytes &z, size_t c, size_t) { Write16(z, 8, 14), Write16(z, c + 10, 14); }, EFI_UNSUPPORTED},
      {"encrypted", [](Bytes &z, size_t c, size_t) { Write16(z, 6, 1), Write16(z, c + 8, 1); }, EFI_UNSUPPORTED},
      {"the 64-bit format", [](Bytes &z, size_t c, size_t) { Write32(z, 22, 0xFFFFFFFF), Write32(z, c + 24, 0xFFFFFFFF); },
       EFI_UNSUPPORTED},
      {"damaged deflate data", [](Bytes &z, size_t, size_t) { z[30 + 9] = 0xFF, z[31 + 9] = 0xFF, z[32 + 9] = 0xFF; },
       EFI_VOLUME_CORRUPTED},
  };
  for (const Case &c : cases) {
    Bytes zip = good;
    c.damage(zip, central, end);
    Bytes out;
    EXPECT_EQ(Extract(zip, &out), c.want) << c.what;
  }
  // Every cut archive is refused.
  for (size_t cut = 0; cut < good.size(); cut += 97) {
    Bytes zip(good.begin(), good.begin() + static_cast<long>(cut));
    ZIP_MEMBER m{};
    EXPECT_NE(ZipFirstMember(zip.data(), zip.size(), &m), EFI_SUCCESS) << cut;
  }
}

TEST_F(Unzip, AMembersNameBecomesABaseNameOnly) {
  struct Case {
    const char *stored;
    std::u16string want;
    EFI_STATUS status;
  } cases[] = {
      {"BOARD.ROM", u"BOARD.ROM", EFI_SUCCESS},
      {"../../EFI/Boot/BOOTX64.EFI", u"BOOTX64.EFI", EFI_SUCCESS},
      {"dir\\sub\\A.ROM", u"A.ROM", EFI_SUCCESS},
      {"/abs/B.ROM", u"B.ROM", EFI_SUCCESS},
      {"a:b*c?.rom", u"a_b_c_.rom", EFI_SUCCESS},
      {"..", u"", EFI_INVALID_PARAMETER},
      {"dir/", u"", EFI_INVALID_PARAMETER},
      {"  .hidden", u"hidden", EFI_SUCCESS},
  };
  for (const Case &c : cases) {
    ZIP_MEMBER m{};
    m.Name = reinterpret_cast<const UINT8 *>(c.stored);
    m.NameLength = static_cast<UINT16>(std::strlen(c.stored));
    CHAR16 out[HTTP_FILE_NAME_CHARS] = {};
    EXPECT_EQ(ZipMemberFileName(&m, out, HTTP_FILE_NAME_CHARS), c.status) << c.stored;
    if (c.status == EFI_SUCCESS) {
      EXPECT_EQ(std::u16string(out), c.want) << c.stored;
    }
  }
  std::string longest(HTTP_FILE_NAME_CHARS - 1, 'n'), tooLong(HTTP_FILE_NAME_CHARS, 'n');
  ZIP_MEMBER m{};
  CHAR16 out[HTTP_FILE_NAME_CHARS];
  m.Name = reinterpret_cast<const UINT8 *>(longest.data());
  m.NameLength = static_cast<UINT16>(longest.size());
  EXPECT_EQ(ZipMemberFileName(&m, out, HTTP_FILE_NAME_CHARS), EFI_SUCCESS);
  m.Name = reinterpret_cast<const UINT8 *>(tooLong.data());
  m.NameLength = static_cast<UINT16>(tooLong.size());
  EXPECT_EQ(ZipMemberFileName(&m, out, HTTP_FILE_NAME_CHARS), EFI_BAD_BUFFER_SIZE);
}

TEST_F(Unzip, TheSessionKeepsTheImageAndTheNameOnlyAfterSuccess) {
  Bytes image = ImageBytes(40000);
  Bytes zip = Zip({{"fw/NEW.ROM", image}});
  HttpSession session{};
  session.zipRom = zip.data();
  session.zipRomSize = zip.size();
  ASSERT_EQ(UnzipRom(&session), EFI_SUCCESS);
  ASSERT_EQ(session.RomSize, image.size());
  EXPECT_EQ(std::memcmp(session.Rom, image.data(), image.size()), 0);
  EXPECT_EQ(std::u16string(session.outFileName), u"NEW.ROM");
  EXPECT_EQ(std::u16string(gDownloadFileName), u"\\NEW.ROM");
  VOID *kept = session.Rom;
  // A damaged archive afterwards leaves the image and the name as they were.
  SetCrc(zip, 0);
  EXPECT_EQ(UnzipRom(&session), EFI_CRC_ERROR);
  EXPECT_EQ(session.Rom, kept);
  EXPECT_EQ(std::u16string(gDownloadFileName), u"\\NEW.ROM");
  FreeAndClear(&session.Rom);
}

}  // namespace
