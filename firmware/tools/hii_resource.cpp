// hii_resource: writes the driver's HII package list as a resource file
// (.res) that the linker turns into the image's resource section. The
// resource has the type named "HII", the name 1 and the neutral language, so
// the firmware's image loader finds it and installs the package list on the
// image handle.
//
//   hii_resource OUT.res
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "driver_hii_package_list.h"

namespace {

void Put16(std::vector<uint8_t> &out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t> &out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Align4(std::vector<uint8_t> &out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

// One entry. A type or name is either a UTF-16 string ending in a null, or
// 0xFFFF followed by a 16-bit id.
void Entry(std::vector<uint8_t> &out, const std::u16string &type, uint16_t typeId, uint16_t nameId,
           uint16_t memoryFlags, const std::vector<uint8_t> &data) {
  std::vector<uint8_t> header;
  if (type.empty()) {
    Put16(header, 0xFFFF);
    Put16(header, typeId);
  } else {
    for (char16_t c : type) Put16(header, c);
    Put16(header, 0);
  }
  Put16(header, 0xFFFF);
  Put16(header, nameId);
  Align4(header);
  Put32(header, 0);            // data version
  Put16(header, memoryFlags);
  Put16(header, 0);            // language: neutral
  Put32(header, 0);            // version
  Put32(header, 0);            // characteristics

  Put32(out, static_cast<uint32_t>(data.size()));
  Put32(out, static_cast<uint32_t>(header.size() + 8));
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), data.begin(), data.end());
  Align4(out);
}

// A file with one resource: type name "HII", name id 1, language neutral.
std::vector<uint8_t> HiiResourceFile(const std::vector<uint8_t> &data) {
  std::vector<uint8_t> out;
  Entry(out, u"", 0, 0, 0, {});
  constexpr uint16_t kMoveablePureDiscardable = 0x1030;
  Entry(out, u"HII", 0, 1, kMoveablePureDiscardable, data);
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: hii_resource OUT.res\n";
    return 2;
  }
  std::vector<uint8_t> data(DriverHiiPackageList, DriverHiiPackageList + DriverHiiPackageListSize);
  std::vector<uint8_t> res = HiiResourceFile(data);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(res.data()), static_cast<std::streamsize>(res.size()));
  out.close();
  if (!out) {
    std::cerr << "hii_resource: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
