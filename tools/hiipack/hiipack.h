// HII package encoders shared by the string compiler and the IFR builder:
// a little-endian byte writer, UTF-8 to UCS-2 conversion, string packages,
// generic packages and package lists; and a small decoder of the same formats
// for the tools' own tests.
//
// Host code: errors are thrown (std::invalid_argument for bad input to an
// encoder, hiipack::DecodeError for malformed bytes given to a decoder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "uefi/hii.h"

namespace hiipack {

using Bytes = std::vector<uint8_t>;

// Appends little-endian values to a byte vector.
class ByteWriter {
 public:
  ByteWriter &U8(uint8_t v);
  ByteWriter &U16(uint16_t v);
  ByteWriter &U24(uint32_t v);
  ByteWriter &U32(uint32_t v);
  ByteWriter &U64(uint64_t v);
  ByteWriter &Guid(const EFI_GUID &g);
  ByteWriter &Append(std::span<const uint8_t> bytes);
  // UCS-2 characters, and a NUL character when `terminate`.
  ByteWriter &Ucs2(std::u16string_view text, bool terminate = true);
  // ASCII bytes, and a NUL byte when `terminate`.
  ByteWriter &Ascii(std::string_view text, bool terminate = true);

  // Overwrite bytes written earlier; the offset must lie inside the vector.
  void PatchU8(size_t at, uint8_t v);
  void PatchU16(size_t at, uint16_t v);
  void PatchU24(size_t at, uint32_t v);
  void PatchU32(size_t at, uint32_t v);

  size_t Size() const { return bytes_.size(); }
  const Bytes &Data() const { return bytes_; }
  Bytes &Data() { return bytes_; }
  Bytes Take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

// Text conversions. Utf8ToUcs2 throws std::invalid_argument for malformed
// UTF-8 and for characters that UCS-2 cannot hold (above U+FFFF, surrogates).
std::u16string Utf8ToUcs2(std::string_view utf8);
std::string Ucs2ToUtf8(std::u16string_view ucs2);

std::string FormatGuid(const EFI_GUID &g);
// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"; throws std::invalid_argument.
EFI_GUID ParseGuid(std::string_view text);

// The strings of one language. Ids start at 1; an id missing from the map is
// absent from the package (encoded as a skip), so lookups fall back to
// another language.
struct StringPackage {
  std::string language;             // RFC 4646 code, ASCII
  EFI_STRING_ID languageName = 0;   // id of the language's own name, 0 for none
  std::map<EFI_STRING_ID, std::u16string> strings;
};

// Header, one SIBT_STRING_UCS2 block per string, SKIP1/SKIP2 blocks over
// absent ids, and the END block.
Bytes EncodeStringPackage(const StringPackage &package);

// A package: the 4-byte header (24-bit length, type) and the payload.
Bytes EncodePackage(uint8_t type, std::span<const uint8_t> payload);

// A package list: the list header with its GUID, the packages as given
// (each already encoded with its header) and the END package.
Bytes EncodePackageList(const EFI_GUID &guid, const std::vector<Bytes> &packages);

// Decoding, for tests of the tools. Every length is checked.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Package {
  uint8_t type = 0;
  Bytes bytes;  // the whole package, header included
};

struct PackageList {
  EFI_GUID guid{};
  std::vector<Package> packages;  // in order, without the END package
};

PackageList DecodePackageList(std::span<const uint8_t> bytes);

// Understands the blocks EncodeStringPackage writes (UCS2, SKIP1, SKIP2, END).
StringPackage DecodeStringPackage(std::span<const uint8_t> bytes);

}  // namespace hiipack
