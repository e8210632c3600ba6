/*
 * Converts text between UTF-16 and UTF-8, and GUIDs and byte arrays to and from hex digits. The
 * two Unicode converters replace what they cannot represent with U+FFFD and carry on, so they do
 * not report failure, whereas ParseGuid and HexDecode reject the whole input at the first wrong
 * character. Both of those rest on HexValue, which gives -1 for a character that is not a hex
 * digit.
 */
#include "platform/runtime/text_codec.h"

#include <cstdio>

namespace host {

namespace {

// The lead byte carries the sequence length and the top bits, and the bytes after it carry six
// bits each: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string &out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[pos]; false when one is not a digit.
bool ReadHex(std::string_view text, size_t pos, size_t digits, uint64_t &value) {
  // The length is checked before any digit is read, so a short text fails instead of being read
  // past its end.
  if (pos + digits > text.size()) return false;
  value = 0;
  for (size_t i = 0; i < digits; ++i) {
    int v = HexValue(text[pos + i]);
    if (v < 0) return false;
    value = (value << 4) | static_cast<uint64_t>(v);
  }
  return true;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // A high surrogate counts only with a low one right behind it: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = U+1F600. The extra ++i steps over the second half, which would otherwise be
    // taken for a lone surrogate.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<uint8_t>(text[i]);
    uint32_t cp;
    size_t extra;
    if (b < 0x80) {
      cp = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      extra = 3;
    } else {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    // A sequence cut off by the end of the text fails here, before the loop could read past it.
    bool ok = i + extra < text.size();
    for (size_t k = 1; ok && k <= extra; ++k) {
      auto cb = static_cast<uint8_t>(text[i + k]);
      if ((cb & 0xC0) != 0x80) {
        ok = false;
      } else {
        cp = (cp << 6) | (cb & 0x3F);
      }
    }
    // Only the lead byte is skipped, so the bytes behind it are decoded anew: E2 41 gives U+FFFD
    // and then 'A'.
    if (!ok) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    i += extra + 1;
    // Characters from U+10000 up become one U+FFFD, not a surrogate pair, so a pair that
    // Utf16ToUtf8 combined does not survive the way back.
    out += (cp >= 0x10000 || (cp >= 0xD800 && cp <= 0xDFFF)) ? u'\uFFFD' : static_cast<char16_t>(cp);
  }
  return out;
}

std::u16string FromChar16(const CHAR16 *text) {
  std::u16string out;
  if (text == nullptr) return out;
  while (*text != 0) out += *text++;
  return out;
}

std::string GuidToString(const EFI_GUID &g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::optional<EFI_GUID> ParseGuid(std::string_view text) {
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  // The dashes are checked here because the reads below step over them without looking.
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
    return std::nullopt;
  EFI_GUID g{};
  uint64_t v;
  if (!ReadHex(text, 0, 8, v)) return std::nullopt;
  g.Data1 = static_cast<UINT32>(v);
  if (!ReadHex(text, 9, 4, v)) return std::nullopt;
  g.Data2 = static_cast<UINT16>(v);
  if (!ReadHex(text, 14, 4, v)) return std::nullopt;
  g.Data3 = static_cast<UINT16>(v);
  // Offsets of the digit pairs of Data4; the step from 21 to 24 passes the dash at 23.
  static const size_t pos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, pos[i], 2, v)) return std::nullopt;
    g.Data4[i] = static_cast<UINT8>(v);
  }
  return g;
}

std::string HexEncode(const uint8_t *data, size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 0xF];
  }
  return out;
}

std::optional<std::vector<uint8_t>> HexDecode(std::string_view text) {
  // Empty text has an even length and decodes to an empty vector, which differs from nullopt.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> out(text.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<uint8_t>((hi << 4) | lo);
  }
  return out;
}

}  // namespace host
