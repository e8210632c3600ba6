// Small builders of HII packages and package lists for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "uefi/hii.h"

namespace hiitest {

using Bytes = std::vector<uint8_t>;

struct Str {
  uint16_t id;
  std::u16string text;
};

void Put16(Bytes &b, uint16_t v);
void Put32(Bytes &b, uint32_t v);
void PutUcs2(Bytes &b, const std::u16string &s);

// A package of the type with the given body after its 4-byte header.
Bytes Package(uint8_t type, const Bytes &body);
// The header of a string package for the language; string blocks follow.
Bytes StringHeader(const std::string &language, uint16_t language_name = 0);
// A string package: SKIP1 blocks for missing ids, UCS-2 strings, END.
Bytes StringPackage(const std::string &language, const std::vector<Str> &strings);
// Sets the 24-bit length of a package built by hand.
void FinishPackage(Bytes &package);
// A package list: GUID, length, the packages and the END package.
Bytes PackageList(const EFI_GUID &guid, const std::vector<Bytes> &packages);
inline const EFI_HII_PACKAGE_LIST_HEADER *AsList(const Bytes &b) { return reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(b.data()); }

constexpr EFI_GUID kListGuid = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr EFI_GUID kOtherGuid = {0xaaaaaaaa, 0xbbbb, 0xcccc, {0xdd, 0xdd, 0xee, 0xee, 0xee, 0xee, 0xee, 0x01}};

}  // namespace hiitest
