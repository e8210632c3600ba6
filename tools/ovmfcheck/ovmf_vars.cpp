#include "tools/ovmfcheck/ovmf_vars.h"

#include <cstring>

namespace ovmfvars {

namespace {

// The firmware volume header's fields this reader uses.
constexpr size_t kFvSignatureAt = 40;
constexpr size_t kFvHeaderLengthAt = 48;
constexpr size_t kFvFixedHeader = 56;
// The variable store header: signature GUID, size, format, state, reserved.
constexpr size_t kStoreHeader = 28;
constexpr uint8_t kStoreFormatted = 0x5A;
constexpr uint8_t kStoreHealthy = 0xFE;
constexpr EFI_GUID kAuthenticatedStore = {0xaaf32c78, 0x947b, 0x439a, {0xa1, 0x80, 0x2e, 0x14, 0x4e, 0xc3, 0x77, 0x92}};
constexpr EFI_GUID kPlainStore = {0xddcf3616, 0x3275, 0x4164, {0x98, 0xb6, 0xfe, 0x85, 0x70, 0x7f, 0xfe, 0x7d}};
// A record: start id, state, reserved, attributes, then (authenticated)
// monotonic count, time stamp and public key index, then name size, data
// size and vendor GUID; the name and the data follow, the next record
// starts at a four-byte boundary.
constexpr uint16_t kStartId = 0x55AA;
constexpr size_t kAuthHeader = 60;
constexpr size_t kPlainHeader = 32;
constexpr uint8_t kAdded = 0x3F;
constexpr uint8_t kAddedInDeletion = 0x3E;  // added, on its way to deletion

uint16_t U16(const std::vector<uint8_t> &b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t U32(const std::vector<uint8_t> &b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}
EFI_GUID Guid(const std::vector<uint8_t> &b, size_t at) {
  EFI_GUID g;
  std::memcpy(&g, b.data() + at, sizeof g);
  return g;
}
bool SameGuid(const EFI_GUID &a, const EFI_GUID &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Found {
  Variable variable;
  uint8_t state;
};

}  // namespace

ParseResult ParseVarsFile(const std::vector<uint8_t> &file) {
  ParseResult result;
  if (file.size() < kFvFixedHeader || std::memcmp(file.data() + kFvSignatureAt, "_FVH", 4) != 0) {
    result.error = "no firmware volume header";
    return result;
  }
  const size_t store = U16(file, kFvHeaderLengthAt);
  if (store < kFvFixedHeader || store > file.size() || file.size() - store < kStoreHeader) {
    result.error = "the volume header's length is out of the file";
    return result;
  }
  const EFI_GUID signature = Guid(file, store);
  const bool authenticated = SameGuid(signature, kAuthenticatedStore);
  if (!authenticated && !SameGuid(signature, kPlainStore)) {
    result.error = "no variable store in the volume";
    return result;
  }
  const uint32_t storeSize = U32(file, store + 16);
  if (file[store + 20] != kStoreFormatted || file[store + 21] != kStoreHealthy) {
    result.error = "the variable store is not formatted and healthy";
    return result;
  }
  if (storeSize < kStoreHeader || storeSize > file.size() - store) {
    result.error = "the variable store's size is out of the file";
    return result;
  }
  const size_t end = store + storeSize;
  const size_t header = authenticated ? kAuthHeader : kPlainHeader;
  const size_t sizesAt = authenticated ? 36 : 8;
  std::vector<Found> found;
  size_t at = store + kStoreHeader;
  while (at + header <= end && U16(file, at) == kStartId) {
    const uint8_t state = file[at + 2];
    const uint32_t nameSize = U32(file, at + sizesAt);
    const uint32_t dataSize = U32(file, at + sizesAt + 4);
    if (nameSize > end - at - header || dataSize > end - at - header - nameSize) {
      result.error = "a variable record does not fit the store";
      break;
    }
    if ((state == kAdded || state == kAddedInDeletion) && nameSize >= 2 && nameSize % 2 == 0) {
      Found f{{}, state};
      f.variable.attributes = U32(file, at + 4);
      f.variable.guid = Guid(file, at + sizesAt + 8);
      for (size_t i = 0; i + 1 < nameSize; i += 2) {
        const char16_t c = U16(file, at + header + i);
        if (c == 0) break;
        f.variable.name += c;
      }
      const uint8_t *data = file.data() + at + header + nameSize;
      f.variable.data.assign(data, data + dataSize);
      found.push_back(std::move(f));
    }
    at += header + nameSize + dataSize;
    at = (at + 3) & ~size_t{3};
  }
  // A copy on its way to deletion counts only while no added copy of the
  // same variable follows it (the firmware writes the new one first).
  for (size_t i = 0; i < found.size(); ++i) {
    bool replaced = false;
    for (size_t j = 0; j < found.size() && !replaced; ++j)
      replaced = j != i && found[i].state == kAddedInDeletion && found[j].state == kAdded && found[j].variable.name == found[i].variable.name &&
                 SameGuid(found[j].variable.guid, found[i].variable.guid);
    if (!replaced) result.variables.push_back(std::move(found[i].variable));
  }
  return result;
}

std::optional<Variable> FindVariable(const ParseResult &parsed, const std::u16string &name, const EFI_GUID &guid) {
  for (const Variable &v : parsed.variables)
    if (v.name == name && SameGuid(v.guid, guid)) return v;
  return std::nullopt;
}

std::vector<uint8_t> BuildVarsFile(const std::vector<Variable> &variables, uint32_t store_size) {
  std::vector<uint8_t> file(kFvFixedHeader + 16, 0);
  std::memcpy(file.data() + kFvSignatureAt, "_FVH", 4);
  file[kFvHeaderLengthAt] = static_cast<uint8_t>(file.size());
  auto put = [&](const void *bytes, size_t size) {
    const uint8_t *b = static_cast<const uint8_t *>(bytes);
    file.insert(file.end(), b, b + size);
  };
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const size_t store = file.size();
  put(&kAuthenticatedStore, sizeof(EFI_GUID));
  put32(store_size);
  file.push_back(kStoreFormatted);
  file.push_back(kStoreHealthy);
  file.resize(store + kStoreHeader, 0);
  for (const Variable &v : variables) {
    const size_t at = file.size();
    file.resize(at + kAuthHeader, 0);
    file[at] = 0xAA;
    file[at + 1] = 0x55;
    file[at + 2] = kAdded;
    for (int i = 0; i < 4; ++i) file[at + 4 + i] = static_cast<uint8_t>(v.attributes >> (8 * i));
    const uint32_t nameSize = static_cast<uint32_t>((v.name.size() + 1) * 2), dataSize = static_cast<uint32_t>(v.data.size());
    for (int i = 0; i < 4; ++i) file[at + 36 + i] = static_cast<uint8_t>(nameSize >> (8 * i));
    for (int i = 0; i < 4; ++i) file[at + 40 + i] = static_cast<uint8_t>(dataSize >> (8 * i));
    std::memcpy(file.data() + at + 44, &v.guid, sizeof(EFI_GUID));
    for (char16_t c : v.name) {
      file.push_back(static_cast<uint8_t>(c));
      file.push_back(static_cast<uint8_t>(c >> 8));
    }
    file.push_back(0);
    file.push_back(0);
    put(v.data.data(), v.data.size());
    while (file.size() % 4 != 0) file.push_back(0xFF);
  }
  // The rest of the store is erased flash.
  if (file.size() < store + store_size) file.resize(store + store_size, 0xFF);
  return file;
}

std::optional<EFI_GUID> ParseGuid(const std::string &text) {
  static const size_t groups[] = {8, 4, 4, 4, 12};
  if (text.size() != 36) return std::nullopt;
  std::vector<uint8_t> bytes;
  size_t at = 0;
  for (size_t g = 0; g < 5; ++g) {
    if (g != 0 && text[at++] != '-') return std::nullopt;
    for (size_t i = 0; i < groups[g]; i += 2, at += 2) {
      unsigned v = 0;
      for (size_t k = 0; k < 2; ++k) {
        const char c = text[at + k];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return std::nullopt;
        v = v << 4 | static_cast<unsigned>(d);
      }
      bytes.push_back(static_cast<uint8_t>(v));
    }
  }
  EFI_GUID g{};
  g.Data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 | static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  g.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  g.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  return g;
}

}  // namespace ovmfvars
