// The firmware images as a UEFI image loader sees them: PE32+ for x86-64 with
// the right subsystem, relocatable, importing nothing, and (for the driver)
// carrying the driver's package list as the HII resource.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driver_hii_package_list.h"

namespace {

constexpr uint16_t kMachineAmd64 = 0x8664;
constexpr uint16_t kPe32Plus = 0x20B;
constexpr uint16_t kRelocsStripped = 0x0001;
constexpr uint16_t kSubsystemApplication = 10;
constexpr uint16_t kSubsystemBootServiceDriver = 11;
constexpr uint32_t kSectionExecute = 0x20000000;
constexpr unsigned kDirImport = 1, kDirResource = 2;

struct Section {
  uint32_t virtualAddress, virtualSize, rawPointer, rawSize, characteristics;
};

// A parsed image; every read is bounds-checked, a failed read marks it bad.
struct PeImage {
  std::vector<uint8_t> bytes;
  bool ok = true;
  uint16_t machine = 0, characteristics = 0, magic = 0, subsystem = 0;
  uint32_t entry = 0, sizeOfImage = 0;
  std::vector<std::pair<uint32_t, uint32_t>> directories;  // rva, size
  std::vector<Section> sections;

  template <typename T>
  T At(uint64_t offset) {
    T v{};
    if (offset + sizeof(T) > bytes.size()) {
      ok = false;
      return v;
    }
    std::memcpy(&v, bytes.data() + offset, sizeof(T));
    return v;
  }

  // The file offset of an RVA, when a section's raw data holds it.
  std::optional<uint64_t> Offset(uint32_t rva) const {
    for (const Section &s : sections)
      if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize) return uint64_t{s.rawPointer} + (rva - s.virtualAddress);
    return std::nullopt;
  }
};

PeImage Load(const std::string &path) {
  PeImage img;
  std::ifstream in(path, std::ios::binary);
  img.bytes.assign(std::istreambuf_iterator<char>(in), {});
  if (img.bytes.size() < 0x40 || img.bytes[0] != 'M' || img.bytes[1] != 'Z') {
    img.ok = false;
    return img;
  }
  const uint32_t pe = img.At<uint32_t>(0x3C);
  if (img.At<uint32_t>(pe) != 0x00004550) img.ok = false;
  const uint64_t coff = pe + 4;
  img.machine = img.At<uint16_t>(coff);
  const uint16_t sectionCount = img.At<uint16_t>(coff + 2);
  const uint16_t optionalSize = img.At<uint16_t>(coff + 16);
  img.characteristics = img.At<uint16_t>(coff + 18);
  const uint64_t opt = coff + 20;
  img.magic = img.At<uint16_t>(opt);
  img.entry = img.At<uint32_t>(opt + 16);
  img.sizeOfImage = img.At<uint32_t>(opt + 56);
  img.subsystem = img.At<uint16_t>(opt + 68);
  const uint32_t dirCount = img.At<uint32_t>(opt + 108);
  for (uint32_t i = 0; i < dirCount && i < 16; ++i)
    img.directories.emplace_back(img.At<uint32_t>(opt + 112 + 8 * i), img.At<uint32_t>(opt + 116 + 8 * i));
  const uint64_t table = opt + optionalSize;
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const uint64_t s = table + 40ull * i;
    img.sections.push_back({img.At<uint32_t>(s + 12), img.At<uint32_t>(s + 8), img.At<uint32_t>(s + 20), img.At<uint32_t>(s + 16),
                            img.At<uint32_t>(s + 36)});
  }
  return img;
}

std::pair<uint32_t, uint32_t> Directory(const PeImage &img, unsigned index) {
  return index < img.directories.size() ? img.directories[index] : std::pair<uint32_t, uint32_t>{0, 0};
}

// The HII resource the way the firmware's loader finds it: in the resource
// directory, the entry named "HII", then the first entry of each level below
// it down to a data entry. Empty when there is none.
std::vector<uint8_t> HiiResource(PeImage &img) {
  const auto [rva, size] = Directory(img, kDirResource);
  if (size == 0) return {};
  const std::optional<uint64_t> base = img.Offset(rva);
  if (!base) return {};
  const uint16_t named = img.At<uint16_t>(*base + 12);
  for (uint16_t i = 0; i < named; ++i) {
    const uint64_t entry = *base + 16 + 8ull * i;
    const uint32_t name = img.At<uint32_t>(entry);
    uint32_t target = img.At<uint32_t>(entry + 4);
    if ((name & 0x80000000u) == 0) continue;
    const uint64_t str = *base + (name & 0x7FFFFFFFu);
    if (img.At<uint16_t>(str) != 3 || img.At<uint16_t>(str + 2) != 'H' || img.At<uint16_t>(str + 4) != 'I' ||
        img.At<uint16_t>(str + 6) != 'I')
      continue;
    for (int level = 0; level < 2; ++level) {
      if ((target & 0x80000000u) == 0) return {};
      const uint64_t dir = *base + (target & 0x7FFFFFFFu);
      if (img.At<uint16_t>(dir + 12) + img.At<uint16_t>(dir + 14) == 0) return {};
      target = img.At<uint32_t>(dir + 16 + 4);
    }
    if ((target & 0x80000000u) != 0) return {};
    const uint64_t data = *base + target;
    const std::optional<uint64_t> at = img.Offset(img.At<uint32_t>(data));
    const uint32_t length = img.At<uint32_t>(data + 4);
    if (!at || *at + length > img.bytes.size()) return {};
    return std::vector<uint8_t>(img.bytes.begin() + static_cast<long>(*at), img.bytes.begin() + static_cast<long>(*at + length));
  }
  return {};
}

struct ImageCase {
  const char *name;
  const char *path;
  uint16_t subsystem;
  bool carriesPackageList;
};

void PrintTo(const ImageCase &c, std::ostream *os) { *os << c.name; }

class FirmwareImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(FirmwareImage, LoadsAsRelocatablePe32PlusForX64) {
  PeImage img = Load(GetParam().path);
  ASSERT_TRUE(img.ok) << GetParam().path;
  EXPECT_EQ(img.machine, kMachineAmd64);
  EXPECT_EQ(img.magic, kPe32Plus);
  EXPECT_EQ(img.subsystem, GetParam().subsystem);
  // The firmware places the image at an address of its choosing: the
  // relocations stay (an image without absolute addresses has none).
  EXPECT_EQ(img.characteristics & kRelocsStripped, 0);
  // Nothing links a UEFI image to a library at load time.
  EXPECT_EQ(Directory(img, kDirImport).second, 0u);

  bool entryInCode = false;
  for (const Section &s : img.sections) {
    EXPECT_LE(uint64_t{s.rawPointer} + s.rawSize, img.bytes.size());
    EXPECT_LE(uint64_t{s.virtualAddress} + s.virtualSize, img.sizeOfImage);
    if ((s.characteristics & kSectionExecute) && img.entry >= s.virtualAddress && img.entry - s.virtualAddress < s.virtualSize)
      entryInCode = true;
  }
  EXPECT_TRUE(entryInCode);
  EXPECT_TRUE(img.ok);
}

TEST_P(FirmwareImage, CarriesTheDriversPackageListAsItsHiiResource) {
  PeImage img = Load(GetParam().path);
  ASSERT_TRUE(img.ok);
  const std::vector<uint8_t> hii = HiiResource(img);
  if (!GetParam().carriesPackageList) {
    EXPECT_TRUE(hii.empty());
    return;
  }
  const std::vector<uint8_t> expected(DriverHiiPackageList, DriverHiiPackageList + DriverHiiPackageListSize);
  EXPECT_EQ(hii, expected);
  // The list's own length covers exactly the resource.
  uint32_t packageLength = 0;
  ASSERT_GE(hii.size(), 20u);
  std::memcpy(&packageLength, hii.data() + 16, sizeof packageLength);
  EXPECT_EQ(packageLength, hii.size());
}

INSTANTIATE_TEST_SUITE_P(Images, FirmwareImage,
                         ::testing::Values(ImageCase{"driver", FW_DRIVER_IMAGE, kSubsystemBootServiceDriver, true},
                                           ImageCase{"handover", FW_HANDOVER_IMAGE, kSubsystemApplication, false},
                                           ImageCase{"target", FW_TARGET_IMAGE, kSubsystemApplication, false},
                                           ImageCase{"selftest", FW_SELFTEST_IMAGE, kSubsystemApplication, false}),
                         [](const ::testing::TestParamInfo<ImageCase> &param) { return param.param.name; });

}  // namespace
