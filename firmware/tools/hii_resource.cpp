// The driver's HII package list as a resource file (.res), which the linker
// turns into the image's resource section. The file is a run of entries, each
// a header followed by its data, both padded to four bytes; the first entry
// is an empty one that marks the file as 32-bit.
#include <string>

#include "driver_hii_package_list.h"
#include "firmware/tools/image_parts.h"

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

}  // namespace

std::vector<uint8_t> HiiResourceFile() {
  const std::vector<uint8_t> data(DriverHiiPackageList, DriverHiiPackageList + DriverHiiPackageListSize);
  std::vector<uint8_t> out;
  Entry(out, u"", 0, 0, 0, {});
  constexpr uint16_t kMoveablePureDiscardable = 0x1030;
  Entry(out, u"HII", 0, 1, kMoveablePureDiscardable, data);
  return out;
}
