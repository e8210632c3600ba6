// The firmware image search over images made by the capsule maker, well
// formed and damaged. Each image lies in a buffer of exactly its size, so a
// read past it is caught by the address sanitizer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gui/pages/features/image_search.h"
#include "platform/fv/decompress.h"
#include "platform/platform.h"
#include "platform/runtime/runtime_services.h"
#include "support/tables.h"
#include "tools/capsule/capsule_image.h"
#include "uefi/hob.h"
#include "uefi/system_table.h"

namespace {

using capsule::Bytes;

constexpr EFI_GUID kOther = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr uint8_t kDriverType = 0x07;
const Bytes kDriver = {'M', 'Z', 'd', 'r', 'v'};

void Put32(Bytes &b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void Put64(Bytes &b, size_t at, uint64_t v) { std::memcpy(b.data() + at, &v, 8); }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes DriverFile(const Bytes &sections) { return capsule::File(FLASH_DRIVER_FILE_GUID, kDriverType, sections); }
Bytes Pe32() { return capsule::Section(SECTION_PE32, kDriver); }
Bytes FvImageFile(const Bytes &sections) { return capsule::File(kOther, FFS_TYPE_FIRMWARE_VOLUME_IMAGE, sections); }
// The flash driver nested `depth` times in plain compression sections.
Bytes Nested(int depth) {
  Bytes s = Pe32();
  for (int i = 0; i < depth; ++i) s = capsule::CompressionSection(s, false);
  return s;
}

// Offsets in a one-file volume made by capsule::Volume.
constexpr size_t kFile = 72;
constexpr size_t kSection = kFile + 24;

class ImageSearch : public ::testing::Test {
 protected:
  ImageSearch() {
    platform_.SetRuntimeServices(runtime_.Table());
    SupportLibraryInit(platform_.FirmwareImage(), platform_.SystemTable());
  }
  void InstallDecompress() { ASSERT_EQ(decompress_.Install(platform_.BootServices()), EFI_SUCCESS); }
  // The driver's PE32 section in the image; its data, or "" when not found.
  std::string Find(const Bytes &image, EFI_STATUS *status = nullptr) {
    std::vector<uint8_t> exact(image);  // exactly the image's bytes
    const VOID *section = nullptr;
    UINT32 size = 0;
    EFI_STATUS s = FindFileInImage(exact.data(), exact.size(), &FLASH_DRIVER_FILE_GUID, SECTION_PE32, &section, &size);
    if (status != nullptr) *status = s;
    if (EFI_ERROR(s)) return "";
    const char *data = static_cast<const char *>(section) + 4;
    return std::string(data, size - 4);
  }
  host::Platform platform_;
  host::RuntimeServices runtime_{platform_.clock()};
  host::UefiDecompress decompress_;
};

TEST_F(ImageSearch, WellFormedImagesGiveTheFlashDriver) {
  InstallDecompress();
  struct Case {
    const char *name;
    Bytes image;
  } cases[] = {
      {"a board image", capsule::BoardImage({.driver = kDriver})},
      {"an LZMA board image", capsule::BoardImage({.driver = kDriver, .lzma = true})},
      {"three levels: a volume image in an LZMA section of the main volume",
       capsule::Volume({FvImageFile(capsule::CompressionSection(capsule::Section(SECTION_FIRMWARE_VOLUME_IMAGE, capsule::Volume({DriverFile(Pe32())})),
                                                                true))})},
      {"a volume 0x1000 bytes in", Cat({Bytes(0x1000, 0), capsule::Volume({DriverFile(Pe32())})})},
      {"a second volume after the first", Cat({capsule::Volume({FvImageFile({})}), capsule::Volume({DriverFile(Pe32())})})},
      {"nested four deep", capsule::Volume({DriverFile(Nested(4))})},
      {"after a short LZMA section", capsule::Volume({DriverFile(Cat({capsule::Section(SECTION_COMPRESSION, {0, 0, 0, 0, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), Pe32()}))})},
  };
  for (const Case &c : cases) EXPECT_EQ(Find(c.image), "MZdrv") << c.name;
  // The driver's bytes are found in place in an uncompressed image.
  Bytes plain = capsule::BoardImage({});
  const VOID *file = nullptr;
  ASSERT_EQ(SearchFirmwareVolume(plain.data(), plain.size(), &FLASH_DRIVER_FILE_GUID, &file), EFI_SUCCESS);
  EXPECT_GT(static_cast<const uint8_t *>(file), plain.data());
  EXPECT_LT(static_cast<const uint8_t *>(file), plain.data() + plain.size());
}

TEST_F(ImageSearch, ImagesWithoutAReachableDriver) {
  InstallDecompress();
  Bytes erased = capsule::Volume({capsule::File(kOther, FFS_TYPE_RAW, {1, 2, 3}), DriverFile(Pe32())});
  erased[kFile + 23] = 0xFF;  // the first file's state: erased space
  struct Case {
    const char *name;
    Bytes image;
  } cases[] = {
      {"a volume 0x800 bytes in", Cat({Bytes(0x800, 0), capsule::Volume({DriverFile(Pe32())})})},
      {"a walk ended by erased space", erased},
      {"the driver as a raw file", capsule::Volume({capsule::File(FLASH_DRIVER_FILE_GUID, FFS_TYPE_RAW, Pe32())})},
      {"nested past the bound", capsule::Volume({DriverFile(Nested(IMAGE_SEARCH_MAX_DEPTH + 2))})},
      {"nothing", Bytes(4096, 0)},
  };
  for (const Case &c : cases) EXPECT_EQ(Find(c.image), "") << c.name;
}

TEST_F(ImageSearch, WithoutTheDecompressProtocolNoCompressedSectionIsSearched) {
  EXPECT_EQ(Find(capsule::BoardImage({.lzma = true})), "");
  EXPECT_EQ(Find(capsule::Volume({DriverFile(Nested(1))})), "");
  EXPECT_EQ(Find(capsule::BoardImage({.driver = kDriver})), "MZdrv");
}

TEST_F(ImageSearch, ALargeSectionIsSteppedOverByItsOwnExtendedSize) {
  Bytes big = capsule::Section(0x19, Bytes(0xFFFFFF + 1, 0x5A));  // a raw section too big for 24 bits
  ASSERT_EQ(big[0], 0xFF);
  Bytes image = capsule::Volume({DriverFile(Cat({big, Pe32()}))});
  ASSERT_EQ(image[kFile + 19] & 1, 1);  // a large file too
  EXPECT_EQ(Find(image), "MZdrv");
}

// Each size of the image's structures made to lie.
TEST_F(ImageSearch, SizesThatLieEndTheWalkWithoutReadingPastTheirSpan) {
  InstallDecompress();
  const Bytes good = capsule::Volume({DriverFile(Pe32())});
  ASSERT_EQ(Find(good), "MZdrv");
  struct Case {
    const char *name;
    std::function<void(Bytes &)> damage;
  } cases[] = {
      {"volume length past the region", [](Bytes &b) { Put64(b, 32, b.size() + 4096); }},
      {"volume length 0", [](Bytes &b) { Put64(b, 32, 0); }},
      {"volume length below its header", [](Bytes &b) { Put64(b, 32, 40); }},
      {"header length past the volume", [](Bytes &b) { b[48] = 0xFF; b[49] = 0xFF; }},
      {"header length below its fixed part", [](Bytes &b) { b[48] = 8; b[49] = 0; }},
      {"extended header past the volume", [](Bytes &b) { b[52] = 0xF8; b[53] = 0x0F; }},
      {"extended header size past the volume", [](Bytes &b) { b[52] = 72; Put32(b, 72 + 16, 0x7FFFFFFF); }},
      {"file size past the volume", [](Bytes &b) { b[kFile + 20] = 0xFF; b[kFile + 21] = 0xFF; b[kFile + 22] = 0x7F; }},
      {"file size 0", [](Bytes &b) { b[kFile + 20] = b[kFile + 21] = b[kFile + 22] = 0; }},
      {"large file size past the volume", [](Bytes &b) { b[kFile + 19] |= 1; Put64(b, kFile + 24, 0x7FFFFFFF); }},
      {"large file size below its header", [](Bytes &b) { b[kFile + 19] |= 1; Put64(b, kFile + 24, 30); }},
      {"large file size past 32 bits", [](Bytes &b) { b[kFile + 19] |= 1; Put64(b, kFile + 24, 0x100000040ull); }},
      {"section size past the file", [](Bytes &b) { b[kSection] = 0xF0; b[kSection + 1] = 0xFF; b[kSection + 2] = 0x00; }},
      {"section size 0", [](Bytes &b) { b[kSection] = b[kSection + 1] = b[kSection + 2] = 0; }},
      {"section extended size past the file", [](Bytes &b) { b[kSection] = b[kSection + 1] = b[kSection + 2] = 0xFF; Put32(b, kSection + 4, 0x7FFFFFF0); }},
      {"section extended size below its header", [](Bytes &b) { b[kSection] = b[kSection + 1] = b[kSection + 2] = 0xFF; Put32(b, kSection + 4, 2); }},
  };
  for (const Case &c : cases) {
    Bytes image = good;
    c.damage(image);
    EXPECT_EQ(Find(image), "") << c.name;
  }
}

TEST_F(ImageSearch, CompressedSizesThatLieAreRefusedBeforeAnythingIsAllocated) {
  InstallDecompress();
  // An LZMA bomb: a small stream of zeros that states a size past the cap.
  Bytes zeros(IMAGE_SEARCH_MAX_DECODED + 1, 0);
  Bytes bomb = capsule::CompressionSection(zeros, true);
  ASSERT_LT(bomb.size(), 64u * 1024);
  EXPECT_EQ(Find(capsule::Volume({DriverFile(Cat({bomb, Pe32()}))})), "MZdrv");  // refused, and the walk goes on
  const VOID *found = nullptr;
  UINT32 size = 0;
  EXPECT_EQ(SearchCompressedSection(bomb.data(), bomb.size(), SECTION_PE32, &found, &size), EFI_BAD_BUFFER_SIZE);
  // A stream that states less than it holds, and one that states more.
  Bytes body = Cat({Pe32(), Bytes(1000, 7)});
  for (int64_t delta : {-100, +100}) {
    Bytes s = capsule::CompressionSection(body, true);
    Put64(s, 4 + 5 + 5, body.size() + delta);
    EXPECT_EQ(SearchCompressedSection(s.data(), s.size(), SECTION_PE32, &found, &size), EFI_VOLUME_CORRUPTED) << delta;
  }
  // A compression section too short for its own fields.
  Bytes stub = capsule::Section(SECTION_COMPRESSION, {1, 2});
  EXPECT_EQ(SearchCompressedSection(stub.data(), stub.size(), SECTION_PE32, &found, &size), EFI_VOLUME_CORRUPTED);
  // LZMA data of 13 bytes or fewer.
  Bytes shortLzma = capsule::Section(SECTION_COMPRESSION, {0, 0, 0, 0, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  EXPECT_EQ(SearchCompressedSection(shortLzma.data(), shortLzma.size(), SECTION_PE32, &found, &size), EFI_INVALID_PARAMETER);
}

// A hand-made stream of the UEFI compression format: one literal block, then
// a block of one match that repeats it.
Bytes UefiCompressed(uint8_t literal, uint32_t repeat) {
  std::vector<bool> bits;
  auto put = [&](uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bits.push_back((v >> i) & 1);
  };
  // Block 1: one code; every code set has a single symbol of length 0.
  put(1, 16);
  put(0, 5), put(0, 5);        // length codes: constant
  put(0, 9), put(literal, 9);  // characters: the literal
  put(0, 4), put(0, 4);        // positions: constant 0
  // Block 2: one match of `repeat` bytes at distance 1.
  put(1, 16);
  put(0, 5), put(0, 5);
  put(0, 9), put(253 + repeat, 9);
  put(0, 4), put(0, 4);
  Bytes stream((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) stream[i / 8] |= 0x80 >> (i % 8);
  Bytes out(8, 0);
  Put32(out, 0, static_cast<uint32_t>(stream.size()));
  Put32(out, 4, 1 + repeat);
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

TEST_F(ImageSearch, TheHostDecodesTheUefiCompressionFormatAndRefusesDamage) {
  Bytes data = UefiCompressed('A', 10);
  Bytes out(11, 0);
  ASSERT_EQ(host::UefiDecompress::Decode(data.data(), data.size(), out.data(), out.size()), EFI_SUCCESS);
  EXPECT_EQ(std::string(out.begin(), out.end()), std::string(11, 'A'));
  Bytes small(5, 0);
  EXPECT_EQ(host::UefiDecompress::Decode(data.data(), data.size(), small.data(), small.size()), EFI_INVALID_PARAMETER);
  Bytes lying = data;
  Put32(lying, 0, 1000);  // compressed size past the source
  EXPECT_EQ(host::UefiDecompress::Decode(lying.data(), lying.size(), out.data(), out.size()), EFI_INVALID_PARAMETER);
  Bytes longer = data;
  Put32(longer, 4, 50);  // a match that reaches past the output
  Bytes out50(50, 0);
  EXPECT_EQ(host::UefiDecompress::Decode(longer.data(), longer.size(), out50.data(), out50.size()), EFI_INVALID_PARAMETER);
}

TEST_F(ImageSearch, AUefiCompressedSectionIsSearchedThroughTheProtocol) {
  InstallDecompress();
  // The section's decoded data is 11 bytes of 'A': a run of sections that
  // holds none of the wanted type, so the walk ends there.
  Bytes fields(5, 0);
  Put32(fields, 0, 11);
  fields[4] = 1;
  Bytes s = capsule::Section(SECTION_COMPRESSION, Cat({fields, UefiCompressed('A', 10)}));
  const VOID *found = nullptr;
  UINT32 size = 0;
  EXPECT_EQ(SearchCompressedSection(s.data(), s.size(), 0x41, &found, &size), EFI_NOT_FOUND);
  EXPECT_EQ(decompress_.DecompressCalls(), 1u);
}

// The HOB list of a flash-update boot: the hand-off HOB, the capsule HOBs, the end.
struct HobList {
  std::vector<uint64_t> words;
  void Add(uint16_t type, std::vector<uint64_t> body) {
    words.push_back(type | (uint64_t(8 * (body.size() + 1)) << 16));
    words.insert(words.end(), body.begin(), body.end());
  }
};

TEST_F(ImageSearch, TheUpdateCapsuleIsFoundAmongTheCapsuleHobs) {
  Bytes inner = capsule::WrapInCapsule(capsule::BoardImage({}));
  // Wrapped in the default outer GUID (header of 28 bytes, padded to 32).
  Bytes outer(32, 0);
  std::memcpy(outer.data(), &DEFAULT_OUTER_CAPSULE_GUID, 16);
  Put32(outer, 16, 32);
  Put32(outer, 24, static_cast<uint32_t>(inner.size() + 32));
  outer = Cat({outer, inner});
  Bytes foreign = outer;
  std::memcpy(foreign.data(), &kOther, 16);
  Bytes lyingHeader = outer;
  Put32(lyingHeader, 16, static_cast<uint32_t>(outer.size() + 10));
  struct Case {
    const char *name;
    const Bytes *capsule;
    bool found;
    size_t skipped;
    bool override = false;  // FwUpdCapGuid names the foreign outer GUID
  } cases[] = {
      {"a capsule in the default outer GUID", &outer, true, 32},
      {"a bare update capsule", &inner, true, 0},
      {"another outer GUID", &foreign, false, 0},
      {"an outer header size past the capsule", &lyingHeader, false, 0},
      {"another outer GUID that FwUpdCapGuid names", &foreign, true, 32, true},
      {"the default outer GUID when FwUpdCapGuid names another", &outer, false, 0, true},
  };
  for (const Case &c : cases) {
    if (c.override)
      runtime_.Variables().SetRaw(u"FwUpdCapGuid", FW_UPD_CAP_GUID_VENDOR, 3, Bytes(reinterpret_cast<const uint8_t *>(&kOther), reinterpret_cast<const uint8_t *>(&kOther) + 16));
    HobList hobs;
    hobs.Add(EFI_HOB_TYPE_HANDOFF, std::vector<uint64_t>(6, 0));
    hobs.Add(EFI_HOB_TYPE_UEFI_CAPSULE, {reinterpret_cast<uint64_t>(c.capsule->data()), c.capsule->size()});
    hobs.Add(EFI_HOB_TYPE_END_OF_HOB_LIST, {});
    ASSERT_EQ(platform_.AddConfigurationTable(EFI_HOB_LIST_GUID, hobs.words.data()), EFI_SUCCESS);
    UINT64 address = 0, length = 0;
    FindUpdateCapsule(&address, &length);
    if (c.found) {
      EXPECT_EQ(address, reinterpret_cast<uint64_t>(c.capsule->data()) + c.skipped) << c.name;
      EXPECT_EQ(length, c.capsule->size() - c.skipped) << c.name;
    } else {
      EXPECT_EQ(address, 0u) << c.name;
      EXPECT_EQ(length, 0u) << c.name;
    }
  }
}

TEST_F(ImageSearch, TheCapsuleHeaderIsUnwrappedOnlyWhenItsOffsetsHold) {
  Bytes image = capsule::BoardImage({});
  Bytes wrapped = capsule::WrapInCapsule(image);
  Bytes pastEnd = wrapped;
  pastEnd[28] = 0xFF;
  pastEnd[29] = 0xFF;
  Bytes otherSize = wrapped;
  Put32(otherSize, 24, 12);
  struct Case {
    const char *name;
    Bytes data;
    size_t offset;
  } cases[] = {
      {"a capsule", wrapped, 32},
      {"an image offset past the end", pastEnd, 0},
      {"an image size that is not the buffer's", otherSize, 0},
      {"30 bytes only", Bytes(wrapped.begin(), wrapped.begin() + 30), 0},
      {"a bare image", image, 0},
  };
  for (const Case &c : cases) {
    const VOID *out = nullptr;
    UINTN size = 0;
    UnwrapUpdateCapsule(c.data.data(), c.data.size(), &out, &size);
    EXPECT_EQ(static_cast<const uint8_t *>(out), c.data.data() + c.offset) << c.name;
    EXPECT_EQ(size, c.data.size() - c.offset) << c.name;
  }
}

}  // namespace
