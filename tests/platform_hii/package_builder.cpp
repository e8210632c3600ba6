/*
 * Builds HII packages and lists as plain byte vectors, least significant byte first. A string
 * package starts from StringHeader, gets its blocks appended and is closed by FinishPackage;
 * PackageList then joins finished packages.
 */
#include "package_builder.h"

#include <cstring>

namespace hiitest {

void Put16(Bytes &b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

void Put32(Bytes &b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

void PutUcs2(Bytes &b, const std::u16string &s) {
  for (char16_t c : s) Put16(b, c);
  Put16(b, 0);
}

// Must run after the last append. It leaves the type in p[3] alone.
void FinishPackage(Bytes &p) {
  uint32_t n = uint32_t(p.size());
  p[0] = uint8_t(n);
  p[1] = uint8_t(n >> 8);
  p[2] = uint8_t(n >> 16);
}

Bytes Package(uint8_t type, const Bytes &body) {
  Bytes p = {0, 0, 0, type};
  p.insert(p.end(), body.begin(), body.end());
  FinishPackage(p);
  return p;
}

Bytes StringHeader(const std::string &language, uint16_t language_name) {
  Bytes p = {0, 0, 0, EFI_HII_PACKAGE_STRINGS};
  // 46 is 4 header bytes, two 4-byte offsets, 32 zero bytes and the 2-byte name id; "en-US" gives
  // 46 + 5 + 1 = 52.
  uint32_t hdr = uint32_t(46 + language.size() + 1);
  Put32(p, hdr);
  Put32(p, hdr);
  p.resize(p.size() + 32, 0);
  Put16(p, language_name);
  p.insert(p.end(), language.begin(), language.end());
  p.push_back(0);
  return p;
}

Bytes StringPackage(const std::string &language, const std::vector<Str> &strings) {
  Bytes p = StringHeader(language);
  uint16_t next = 1;
  for (const auto &s : strings) {
    // Ids must ascend, since a block's id is implied by position. A gap of 300 becomes skips of
    // 255 and 45.
    while (next < s.id) {
      uint16_t gap = uint16_t(s.id - next);
      uint8_t n = gap > 255 ? 255 : uint8_t(gap);
      p.push_back(EFI_HII_SIBT_SKIP1);
      p.push_back(n);
      next = uint16_t(next + n);
    }
    p.push_back(EFI_HII_SIBT_STRING_UCS2);
    PutUcs2(p, s.text);
    ++next;
  }
  p.push_back(EFI_HII_SIBT_END);
  FinishPackage(p);
  return p;
}

Bytes PackageList(const EFI_GUID &guid, const std::vector<Bytes> &packages) {
  Bytes l(20);
  memcpy(l.data(), &guid, 16);
  for (const auto &p : packages) l.insert(l.end(), p.begin(), p.end());
  l.insert(l.end(), {4, 0, 0, EFI_HII_PACKAGE_END});
  uint32_t n = uint32_t(l.size());
  memcpy(l.data() + 16, &n, 4);
  return l;
}

}  // namespace hiitest
