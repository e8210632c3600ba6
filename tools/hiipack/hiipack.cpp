/*
 * Serialises HII packages to little-endian bytes and reads them back, with text and GUID
 * conversions beside them. The encoders append through one ByteWriter, leave length fields as
 * placeholders, patch them once the final size is known and move the buffer out with Take.
 * EncodePackageList joins finished packages and closes them with an END package; DecodePackageList
 * splits such a list again, and DecodeStringPackage turns one string package back into a map of
 * ids. The decoders compare each length with the bytes that remain before they read, since the Get
 * helpers index without a check.
 */
#include "tools/hiipack/hiipack.h"

#include <cstdio>

namespace hiipack {

namespace {

constexpr uint32_t kMaxPackageLength = 0xFFFFFF;  // the 24-bit length field
// Bytes ahead of the variable-length language code: 4 + 4 + 4 for the package header, header size
// and string offset, 32 for the language window and 2 for the language name id, 46 in all.
constexpr size_t kStringHeaderFixed = offsetof(EFI_HII_STRING_PACKAGE_HDR, Language);

// Being noreturn, it lets the decoders go on after a failed check as if the condition held.
[[noreturn]] void Malformed(const std::string &what) { throw DecodeError(what); }

// The caller must have checked that at + 1 is inside the span. The bytes 34 12 give 0x1234.
uint16_t Get16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

uint32_t Get32(std::span<const uint8_t> b, size_t at) {
  // Each byte is widened before its shift; a plain uint8_t would promote to int, and a top byte of
  // 0x80 or more would reach the sign bit.
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

// The first three fields are little-endian numbers, Data4 is eight bytes in order: the mirror of
// ByteWriter::Guid. Needs 16 readable bytes.
EFI_GUID GetGuid(std::span<const uint8_t> b, size_t at) {
  EFI_GUID g{};
  g.Data1 = Get32(b, at);
  g.Data2 = Get16(b, at + 4);
  g.Data3 = Get16(b, at + 6);
  for (int i = 0; i < 8; ++i) g.Data4[i] = b[at + 8 + i];
  return g;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The wider writers all end up here, low half first, so the output does not depend on the byte
// order of the host.
ByteWriter &ByteWriter::U8(uint8_t v) {
  bytes_.push_back(v);
  return *this;
}

ByteWriter &ByteWriter::U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }

// Bits 24 to 31 of v are dropped, so the encoders check lengths against kMaxPackageLength.
// 0x123456 becomes 56 34 12.
ByteWriter &ByteWriter::U24(uint32_t v) { return U16(uint16_t(v)).U8(uint8_t(v >> 16)); }

ByteWriter &ByteWriter::U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }

ByteWriter &ByteWriter::U64(uint64_t v) { return U32(uint32_t(v)).U32(uint32_t(v >> 32)); }

ByteWriter &ByteWriter::Guid(const EFI_GUID &g) {
  U32(g.Data1).U16(g.Data2).U16(g.Data3);
  for (uint8_t b : g.Data4) U8(b);
  return *this;
}

// The span must not view this writer's own buffer: vector::insert does not accept iterators into
// the vector it grows.
ByteWriter &ByteWriter::Append(std::span<const uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

ByteWriter &ByteWriter::Ucs2(std::u16string_view text, bool terminate) {
  for (char16_t c : text) U16(uint16_t(c));
  if (terminate) U16(0);
  return *this;
}

ByteWriter &ByteWriter::Ascii(std::string_view text, bool terminate) {
  for (char c : text) U8(uint8_t(c));
  if (terminate) U8(0);
  return *this;
}

// at() throws std::out_of_range for an offset beyond what has been written; a patch does not
// extend the buffer.
void ByteWriter::PatchU8(size_t at, uint8_t v) { bytes_.at(at) = v; }

void ByteWriter::PatchU16(size_t at, uint16_t v) {
  PatchU8(at, uint8_t(v));
  PatchU8(at + 1, uint8_t(v >> 8));
}

// Touches three bytes only, so the package type that shares the 32-bit word at offset 3 keeps its
// value.
void ByteWriter::PatchU24(size_t at, uint32_t v) {
  PatchU16(at, uint16_t(v));
  PatchU8(at + 2, uint8_t(v >> 16));
}

void ByteWriter::PatchU32(size_t at, uint32_t v) {
  PatchU16(at, uint16_t(v));
  PatchU16(at + 2, uint16_t(v >> 16));
}

std::u16string Utf8ToUcs2(std::string_view utf8) {
  std::u16string out;
  size_t i = 0;
  // i moves on only after a whole character, so the reported offset is the start of the faulty
  // sequence.
  auto fail = [&](const char *what) {
    throw std::invalid_argument(std::string(what) + " at byte " + std::to_string(i));
  };
  while (i < utf8.size()) {
    uint8_t lead = uint8_t(utf8[i]);
    uint32_t cp = 0;
    size_t extra = 0;
    if (lead < 0x80) {
      cp = lead;
      extra = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F;
      extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07;
      extra = 3;
    } else {
      fail("invalid UTF-8 lead byte");
    }
    // One lead byte plus `extra` bytes must remain. A lone C3 at the end has 1 byte left and extra
    // 1, so it fails here, before the loop below could read past the text.
    if (utf8.size() - i <= extra) fail("truncated UTF-8 sequence");
    for (size_t k = 1; k <= extra; ++k) {
      uint8_t c = uint8_t(utf8[i + k]);
      if ((c & 0xC0) != 0x80) fail("invalid UTF-8 continuation byte");
      // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes 0x03 << 6 | 0x29 =
      // 0xE9.
      cp = (cp << 6) | (c & 0x3F);
    }
    // Smallest code point that needs each sequence length, indexed by `extra`. C0 80 decodes to 0,
    // below 0x80, and is refused, so every character has one spelling.
    static constexpr uint32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinForLength[extra]) fail("overlong UTF-8 sequence");
    if (cp >= 0xD800 && cp <= 0xDFFF) fail("UTF-8 encodes a surrogate");
    // Four-byte sequences are decoded first so that a valid character such as U+1F600 gets this
    // message and not the one for a bad lead byte.
    if (cp > 0xFFFF) fail("character outside UCS-2");
    out.push_back(char16_t(cp));
    i += extra + 1;
  }
  return out;
}

// Converts each 16-bit unit by itself, so three bytes are the longest output per unit: 0x20AC
// becomes E2 82 AC.
std::string Ucs2ToUtf8(std::u16string_view ucs2) {
  std::string out;
  for (char16_t c : ucs2) {
    uint32_t cp = c;
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::string FormatGuid(const EFI_GUID &g) {
  // The text takes 36 characters and a NUL.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

EFI_GUID ParseGuid(std::string_view text) {
  // Hex digit groups of 8-4-4-4-12 characters.
  static constexpr size_t kDashes[] = {8, 13, 18, 23};
  // The fixed length also bounds the loop below, which reads two characters at a time.
  if (text.size() != 36) throw std::invalid_argument("GUID must have 36 characters: " + std::string(text));
  uint8_t raw[16];
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    bool dash = false;
    for (size_t d : kDashes) dash |= (i == d);
    if (dash) {
      if (text[i] != '-') throw std::invalid_argument("malformed GUID: " + std::string(text));
      ++i;
      continue;
    }
    // The digit groups have even lengths, so a pair starting at i neither crosses a dash position
    // nor runs past the end; the last pair is at 34 and 35.
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) throw std::invalid_argument("malformed GUID: " + std::string(text));
    raw[n++] = uint8_t(hi << 4 | lo);
    i += 2;
  }
  EFI_GUID g{};
  // Text order is most significant digit first, unlike the little-endian bytes GetGuid reads, so
  // the fields are assembled high byte first.
  g.Data1 = uint32_t(raw[0]) << 24 | uint32_t(raw[1]) << 16 | uint32_t(raw[2]) << 8 | raw[3];
  g.Data2 = uint16_t(raw[4] << 8 | raw[5]);
  g.Data3 = uint16_t(raw[6] << 8 | raw[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = raw[8 + i];
  return g;
}

Bytes EncodeStringPackage(const StringPackage &package) {
  // 0x21 to 0x7E also excludes the space and NUL; a NUL would end the code early for
  // DecodeStringPackage.
  for (char c : package.language)
    if (uint8_t(c) < 0x21 || uint8_t(c) > 0x7E)
      throw std::invalid_argument("language code must be printable ASCII: " + package.language);
  if (package.language.empty()) throw std::invalid_argument("string package without a language");

  ByteWriter w;
  // The code's terminating NUL counts: "en-US" gives 46 + 5 + 1 = 52.
  const uint32_t hdrSize = uint32_t(kStringHeaderFixed + package.language.size() + 1);
  w.U32(0);  // package header, patched below
  w.U32(hdrSize);
  w.U32(hdrSize);  // the string blocks follow the header directly
  for (int i = 0; i < 16; ++i) w.U16(0);  // LanguageWindow
  w.U16(package.languageName);
  w.Ascii(package.language);

  uint32_t next = 1;  // the id the next block describes
  for (const auto &[id, text] : package.strings) {
    // Must come before the gap is computed: 0 - 1 would wrap to a huge unsigned gap.
    if (id == 0) throw std::invalid_argument("string id 0 is not valid");
    // A NUL would end the string block early and the rest of the text would be read as block
    // types.
    if (text.find(u'\0') != std::u16string::npos)
      throw std::invalid_argument("string " + std::to_string(id) + " contains a NUL character");
    // The map yields ids in ascending order, so the gap is not negative. With ids 1, 2 and 5, next
    // is 3 when 5 comes up, and SKIP1 with count 2 is written.
    uint32_t gap = id - next;
    if (gap > 0xFF) {
      w.U8(EFI_HII_SIBT_SKIP2).U16(uint16_t(gap));
    } else if (gap > 0) {
      w.U8(EFI_HII_SIBT_SKIP1).U8(uint8_t(gap));
    }
    w.U8(EFI_HII_SIBT_STRING_UCS2).Ucs2(text);
    // 32 bits wide, so id 0xFFFF leaves 0x10000 here instead of wrapping to 0.
    next = uint32_t(id) + 1;
  }
  w.U8(EFI_HII_SIBT_END);

  if (w.Size() > kMaxPackageLength) throw std::invalid_argument("string package longer than 16 MiB");
  // Length and type replace the four placeholder bytes in two steps, since they share one 32-bit
  // word.
  w.PatchU24(0, uint32_t(w.Size()));
  w.PatchU8(3, EFI_HII_PACKAGE_STRINGS);
  return w.Take();
}

Bytes EncodePackage(uint8_t type, std::span<const uint8_t> payload) {
  // The length includes the 4-byte header; an empty payload gives a package of length 4.
  if (payload.size() + 4 > kMaxPackageLength) throw std::invalid_argument("package longer than 16 MiB");
  ByteWriter w;
  w.U24(uint32_t(payload.size() + 4)).U8(type).Append(payload);
  return w.Take();
}

Bytes EncodePackageList(const EFI_GUID &guid, const std::vector<Bytes> &packages) {
  ByteWriter w;
  w.Guid(guid).U32(0);
  for (const Bytes &p : packages) {
    // A reader steps from package to package by the header length, so a mismatch would misplace
    // everything after it.
    if (p.size() < 4 || HiiPackageLength(p.data()) != p.size())
      throw std::invalid_argument("package whose header length does not match its size");
    w.Append(p);
  }
  w.U24(4).U8(EFI_HII_PACKAGE_END);
  if (w.Size() > 0xFFFFFFFFu) throw std::invalid_argument("package list too long");
  // The list length sits right after the 16-byte GUID and covers header, packages and END package.
  w.PatchU32(16, uint32_t(w.Size()));
  return w.Take();
}

PackageList DecodePackageList(std::span<const uint8_t> bytes) {
  constexpr size_t kListHeader = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  if (bytes.size() < kListHeader) Malformed("package list shorter than its header");
  PackageList list;
  list.guid = GetGuid(bytes, 0);
  const uint32_t listLength = Get32(bytes, 16);
  // Bytes beyond listLength are tolerated and not looked at.
  if (listLength < kListHeader || listLength > bytes.size()) Malformed("package list length out of range");

  size_t at = kListHeader;
  for (;;) {
    // `at` stays at or below listLength, so this subtraction cannot wrap.
    if (listLength - at < 4) Malformed("package list ends without an END package");
    const uint32_t length = HiiPackageLength(bytes.data() + at);
    const uint8_t type = HiiPackageType(bytes.data() + at);
    // A length of 0 would otherwise keep the loop at the same offset for good.
    if (length < 4) Malformed("package length below its header at offset " + std::to_string(at));
    if (length > listLength - at) Malformed("package runs past the list at offset " + std::to_string(at));
    if (type == EFI_HII_PACKAGE_END) {
      if (length != 4) Malformed("END package with a payload");
      if (at + 4 != listLength) Malformed("bytes after the END package");
      return list;
    }
    list.packages.push_back({type, Bytes(bytes.begin() + at, bytes.begin() + at + length)});
    at += length;
  }
}

StringPackage DecodeStringPackage(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4) Malformed("string package shorter than a package header");
  const uint32_t length = HiiPackageLength(bytes.data());
  if (HiiPackageType(bytes.data()) != EFI_HII_PACKAGE_STRINGS) Malformed("not a string package");
  if (length > bytes.size() || length < kStringHeaderFixed + 1) Malformed("string package length out of range");
  const uint32_t hdrSize = Get32(bytes, 4);
  const uint32_t infoOffset = Get32(bytes, 8);
  // With hdrSize at most length, the language loop below stays inside the span.
  if (hdrSize < kStringHeaderFixed + 1 || hdrSize > length) Malformed("string package header size out of range");
  if (infoOffset < hdrSize || infoOffset > length) Malformed("string information offset out of range");

  StringPackage package;
  package.languageName = Get16(bytes, kStringHeaderFixed - 2);
  size_t at = kStringHeaderFixed;
  while (at < hdrSize && bytes[at] != 0) package.language.push_back(char(bytes[at++]));
  if (at >= hdrSize) Malformed("language code not terminated inside the header");

  uint32_t id = 1;
  at = infoOffset;
  // Captures `at` by reference, so each call checks the current position against the package
  // length, not the span's size.
  auto need = [&](size_t n) {
    if (length - at < n) Malformed("string block runs past the package at offset " + std::to_string(at));
  };
  for (;;) {
    need(1);
    const uint8_t block = bytes[at++];
    switch (block) {
      case EFI_HII_SIBT_END:
        return package;
      case EFI_HII_SIBT_SKIP1:
        need(1);
        id += bytes[at++];
        break;
      case EFI_HII_SIBT_SKIP2:
        need(2);
        id += Get16(bytes, at);
        at += 2;
        break;
      case EFI_HII_SIBT_STRING_UCS2: {
        // Text has no length prefix; each unit is checked before it is read, so an unterminated
        // string ends in DecodeError.
        std::u16string text;
        for (;;) {
          need(2);
          char16_t c = char16_t(Get16(bytes, at));
          at += 2;
          if (c == 0) break;
          text.push_back(c);
        }
        if (id > 0xFFFF) Malformed("string id above 0xFFFF");
        package.strings[EFI_STRING_ID(id)] = std::move(text);
        // A string block uses up one id, as the encoder's `next` does.
        ++id;
        break;
      }
      default:
        Malformed("unsupported string block type " + std::to_string(block));
    }
  }
}

}  // namespace hiipack
