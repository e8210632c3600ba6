#include "tools/nvarimage/nvar_image.h"

#include <cstring>
#include <stdexcept>

namespace nvarimage {

namespace {

constexpr uint8_t kValid = 0x80;
constexpr uint8_t kTrailer = 0x10;
constexpr uint8_t kDataOnly = 0x08;
constexpr uint8_t kOwnGuid = 0x04;
constexpr uint8_t kAsciiName = 0x02;
constexpr uint32_t kNoNext = 0xFFFFFF;
// Trailer: checksum flag, checksum byte, then the trailer's own size.
constexpr size_t kTrailerSize = 4;

void PutU16(std::vector<uint8_t> &b, size_t at, size_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutU24(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
  b[at + 2] = static_cast<uint8_t>(v >> 16);
}

size_t GuidIndex(std::vector<EFI_GUID> &table, const EFI_GUID &guid) {
  for (size_t i = 0; i < table.size(); ++i)
    if (std::memcmp(&table[i], &guid, sizeof guid) == 0) return i;
  if (table.size() == 256) throw std::invalid_argument("more than 256 GUIDs in an NVAR GUID table");
  table.push_back(guid);
  return table.size() - 1;
}

std::vector<uint8_t> Record(uint8_t flags, const std::vector<uint8_t> &body, bool checksum) {
  std::vector<uint8_t> r(10, 0);
  r.insert(r.end(), body.begin(), body.end());
  if (checksum) {
    flags |= kTrailer;
    r.push_back(0x01);
    r.push_back(0);
    r.push_back(static_cast<uint8_t>(kTrailerSize));
    r.push_back(0);
  }
  if (r.size() > 0xFFFE) throw std::invalid_argument("NVAR record larger than 64 KiB");
  std::memcpy(r.data(), "NVAR", 4);
  PutU16(r, 4, r.size());
  PutU24(r, 6, kNoNext);
  r[9] = flags;
  return r;
}

}  // namespace

void ResealRecord(std::vector<uint8_t> &image, size_t offset) {
  const size_t size = image[offset + 4] | (image[offset + 5] << 8);
  uint8_t *r = image.data() + offset;
  r[size - 3] = 0;
  uint8_t sum = static_cast<uint8_t>(r[9] + r[4] + r[5]);
  for (size_t i = 10; i < size; ++i) sum = static_cast<uint8_t>(sum + r[i]);
  r[size - 3] = static_cast<uint8_t>(0x100 - sum);
}

Image BuildImage(const std::vector<Variable> &variables, size_t free_space) {
  Image image;
  std::vector<EFI_GUID> table;
  std::vector<uint8_t> &out = image.bytes;
  // First records in order, then every update, so that each link points forward.
  struct Pending {
    size_t variable;
    size_t from;  // offset of the record that links to it
  };
  std::vector<Pending> updates;
  image.records.resize(variables.size());
  for (size_t v = 0; v < variables.size(); ++v) {
    const Variable &var = variables[v];
    std::vector<uint8_t> body;
    uint8_t flags = var.deleted ? 0 : kValid;
    if (var.own_guid) {
      flags |= kOwnGuid;
      const uint8_t *g = reinterpret_cast<const uint8_t *>(&var.guid);
      body.insert(body.end(), g, g + sizeof(EFI_GUID));
    } else {
      body.push_back(static_cast<uint8_t>(GuidIndex(table, var.guid)));
    }
    if (var.ascii_name) {
      flags |= kAsciiName;
      for (char16_t c : var.name) {
        if (c == 0 || c > 0x7F) throw std::invalid_argument("an ASCII NVAR name with a character beyond ASCII");
        body.push_back(static_cast<uint8_t>(c));
      }
      body.push_back(0);
    } else {
      for (char16_t c : var.name) {
        body.push_back(static_cast<uint8_t>(c));
        body.push_back(static_cast<uint8_t>(c >> 8));
      }
      body.push_back(0);
      body.push_back(0);
    }
    body.insert(body.end(), var.data.begin(), var.data.end());
    std::vector<uint8_t> r = Record(flags, body, var.checksum);
    image.records[v].push_back(out.size());
    out.insert(out.end(), r.begin(), r.end());
  }
  for (size_t v = 0; v < variables.size(); ++v) {
    size_t from = image.records[v][0];
    for (const std::vector<uint8_t> &data : variables[v].updates) {
      std::vector<uint8_t> r = Record(kValid | kDataOnly, data, variables[v].checksum);
      const size_t at = out.size();
      if (at - from >= kNoNext) throw std::invalid_argument("NVAR update too far from its previous version");
      PutU24(out, from + 6, static_cast<uint32_t>(at - from));
      if (variables[v].checksum) ResealRecord(out, from);
      out.insert(out.end(), r.begin(), r.end());
      image.records[v].push_back(at);
      from = at;
    }
  }
  for (const std::vector<size_t> &records : image.records)
    for (size_t at : records)
      if ((out[at + 9] & kTrailer) != 0) ResealRecord(out, at);
  out.insert(out.end(), free_space, 0xFF);
  // GUID index i ends 16 x i bytes before the image's end.
  for (size_t i = table.size(); i-- > 0;) {
    const uint8_t *g = reinterpret_cast<const uint8_t *>(&table[i]);
    out.insert(out.end(), g, g + sizeof(EFI_GUID));
  }
  return image;
}

}  // namespace nvarimage
