/*
 * Translates between HII configuration strings and binary data. A string has an optional
 * GUID/NAME/PATH header followed by OFFSET/WIDTH elements, with a VALUE in responses.
 * RequestToConfig fills a request with values from a block, and ParseResponse turns a response
 * into blocks that WriteBlock can store. Both use SplitHeader and then ParseBlocks, and report as
 * progress how far the text was accepted. GUID and PATH bytes are written in memory order, whereas
 * numbers, values and NAME characters have their most significant digit first.
 */
#include "platform/hii/config_string.h"

#include <cstring>

namespace host::cfg {
namespace {

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

void AppendHexByte(std::u16string &s, uint8_t b) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  s.push_back(kDigits[b >> 4]);
  s.push_back(kDigits[b & 15]);
}

// substr shortens the count at the end of the text, so a cut-off key just compares unequal. pos
// itself must not exceed the text's size, or substr throws.
bool StartsWith(std::u16string_view text, size_t pos, std::u16string_view key) { return text.substr(pos, key.size()) == key; }

// The run of hex digits at pos.
size_t HexRun(std::u16string_view text, size_t pos) {
  size_t n = 0;
  while (pos + n < text.size() && HexDigit(text[pos + n]) >= 0) ++n;
  return n;
}

// A hex number of at most 16 significant digits.
bool ParseNumber(std::u16string_view digits, uint64_t *out) {
  if (digits.empty()) return false;
  uint64_t v = 0;
  for (char16_t c : digits) {
    // The top digit is already in use, so another shift would lose it. Leading zeros do not count
    // towards the limit.
    if (v >> 60) return false;  // would overflow
    v = (v << 4) | uint64_t(HexDigit(c));
  }
  *out = v;
  return true;
}

// "key" followed by a hex run at pos; sets the digits and the end.
bool Field(std::u16string_view text, size_t pos, std::u16string_view key, std::u16string_view *digits, size_t *end) {
  // On a mismatch the outputs stay untouched. An empty run of digits still succeeds, so callers
  // check the length themselves.
  if (!StartsWith(text, pos, key)) return false;
  size_t start = pos + key.size();
  size_t n = HexRun(text, start);
  *digits = text.substr(start, n);
  *end = start + n;
  return true;
}

// A field ends at the end of the text or at the next '&'.
bool AtBoundary(std::u16string_view text, size_t pos) { return pos == text.size() || text[pos] == u'&'; }

}  // namespace

// All three fields are checked before out is written, so a failed parse leaves it unchanged. An
// empty name or path is accepted.
bool ParseHeader(std::u16string_view text, size_t pos, Header *out, size_t *end) {
  std::u16string_view guid, name, path;
  size_t p;
  if (!Field(text, pos, u"GUID=", &guid, &p) || guid.size() != 32) return false;
  if (!Field(text, p, u"&NAME=", &name, &p) || name.size() % 4 != 0) return false;
  if (!Field(text, p, u"&PATH=", &path, &p) || path.size() % 2 != 0 || !AtBoundary(text, p)) return false;
  uint8_t g[16];
  // Two digits per byte, in the order the bytes lie in memory, so the text differs from the usual
  // printed form of a GUID.
  for (size_t i = 0; i < 16; ++i) g[i] = uint8_t(HexDigit(guid[2 * i]) << 4 | HexDigit(guid[2 * i + 1]));
  memcpy(&out->guid, g, 16);
  out->name.clear();
  for (size_t i = 0; i < name.size(); i += 4) {
    char16_t c = 0;
    // Four digits make one UTF-16 unit, high digit first: "0041" is 'A'.
    for (size_t k = 0; k < 4; ++k) c = char16_t(c << 4 | HexDigit(name[i + k]));
    out->name.push_back(c);
  }
  out->path.clear();
  for (size_t i = 0; i < path.size(); i += 2) out->path.push_back(uint8_t(HexDigit(path[i]) << 4 | HexDigit(path[i + 1])));
  *end = p;
  return true;
}

std::u16string FormatHeader(const EFI_GUID &guid, std::u16string_view name, const uint8_t *path, size_t path_size) {
  std::u16string s = u"GUID=";
  uint8_t g[16];
  memcpy(g, &guid, 16);
  for (uint8_t b : g) AppendHexByte(s, b);
  s += u"&NAME=";
  for (char16_t c : name) {
    AppendHexByte(s, uint8_t(c >> 8));
    AppendHexByte(s, uint8_t(c));
  }
  s += u"&PATH=";
  for (size_t i = 0; i < path_size; ++i) AppendHexByte(s, path[i]);
  return s;
}

std::u16string HexNumber(uint64_t value) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string s;
  // The loop runs at least once, so 0 gives "0"; other values have no leading zeros.
  do {
    s.insert(s.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  return s;
}

std::u16string EncodeValue(const uint8_t *bytes, size_t width) {
  std::u16string s;
  // Starts from the highest byte, so the little-endian bytes 34 12 become "1234".
  for (size_t i = width; i-- > 0;) AppendHexByte(s, bytes[i]);
  return s;
}

// Accepts fewer digits than the width holds, even an odd number: "234" with width 2 gives the
// bytes 34 02.
bool DecodeValue(std::u16string_view digits, size_t width, uint8_t *out) {
  if (digits.empty() || digits.size() > 2 * width) return false;
  memset(out, 0, width);
  // The last digit is the low nibble of byte 0.
  for (size_t k = 0; k < digits.size(); ++k) {
    int d = HexDigit(digits[digits.size() - 1 - k]);
    if (d < 0) return false;
    out[k / 2] |= uint8_t(d << (4 * (k % 2)));
  }
  return true;
}

std::vector<size_t> ConfigStarts(std::u16string_view text) {
  // The start of the text always counts as a config. The others start at the 'G' after the '&', so
  // ConfigEnd, searching from there, finds the next config and not the same one.
  std::vector<size_t> starts = {0};
  for (size_t p = text.find(u"&GUID="); p != std::u16string_view::npos; p = text.find(u"&GUID=", p + 1)) starts.push_back(p + 1);
  return starts;
}

size_t ConfigEnd(std::u16string_view text, size_t start) {
  size_t p = text.find(u"&GUID=", start);
  return p == std::u16string_view::npos ? text.size() : p;
}

void WriteBlock(const Block &b, uint8_t *dest) {
  memcpy(dest, b.bytes.data(), b.bytes.size());
  // The stored bytes may be shorter than the width, and the rest is zeroed. dest needs room for
  // the full width.
  memset(dest + b.bytes.size(), 0, size_t(b.width) - b.bytes.size());
}

// Reads elements until the text ends or the next config begins, and *stop tells where. On failure
// *error is the start of the element that was refused, while blocks keeps those before it.
bool ParseBlocks(std::u16string_view text, size_t pos, bool with_values, uint64_t limit, std::vector<Block> *blocks, size_t *stop,
                 size_t *error) {
  blocks->clear();
  bool first_bare = pos == 0;  // a bare element list begins with "OFFSET=" without '&'
  while (pos < text.size()) {
    if (StartsWith(text, pos, u"&GUID=")) break;
    Block b;
    b.at = pos;
    *error = pos;
    size_t p = pos;
    if (first_bare) {
      if (!StartsWith(text, p, u"OFFSET=")) return false;
    } else {
      if (text[p] != u'&') return false;
      ++p;
    }
    first_bare = false;
    std::u16string_view off, wid, val;
    if (!Field(text, p, u"OFFSET=", &off, &p) || !AtBoundary(text, p) || !ParseNumber(off, &b.offset)) return false;
    if (!Field(text, p, u"&WIDTH=", &wid, &p) || !AtBoundary(text, p) || !ParseNumber(wid, &b.width) || b.width == 0) return false;
    // The width comes from outside: it must fit where the block goes before
    // anything is sized by it.
    if (b.width > limit || b.offset > limit - b.width) return false;
    if (with_values) {
      if (!Field(text, p, u"&VALUE=", &val, &p) || !AtBoundary(text, p)) return false;
      // Fewer digits than the width holds leave the high bytes zero.
      if (val.empty() || val.size() > 2 * b.width) return false;
      // Sized by the digits present and not by the width, so a short value with a large width
      // takes little memory. Three digits need 2 bytes.
      b.bytes.resize((val.size() + 1) / 2);
      if (!DecodeValue(val, b.bytes.size(), b.bytes.data())) return false;
    }
    b.end = p;
    blocks->push_back(std::move(b));
    pos = p;
  }
  *stop = pos;
  return true;
}

namespace {

// The header (or none) of one config; *body is where its elements begin.
bool SplitHeader(std::u16string_view text, size_t *body) {
  if (!StartsWith(text, 0, u"GUID=")) {
    *body = 0;
    return true;
  }
  Header h;
  return ParseHeader(text, 0, &h, body);
}

}  // namespace

EFI_STATUS RequestToConfig(std::u16string_view request, const uint8_t *block, size_t block_size, std::u16string *out, size_t *progress) {
  size_t body;
  *progress = 0;
  if (!SplitHeader(request, &body)) return EFI_INVALID_PARAMETER;
  std::vector<Block> blocks;
  size_t stop, error;
  // A request is checked against the block below, with its own status.
  if (!ParseBlocks(request, body, false, UINT64_MAX, &blocks, &stop, &error)) {
    *progress = error;
    return EFI_INVALID_PARAMETER;
  }
  if (stop != request.size()) {  // a second config does not belong in one request
    *progress = stop;
    return EFI_INVALID_PARAMETER;
  }
  std::u16string s(request.substr(0, body));
  for (const Block &b : blocks) {
    // Written as a subtraction so that it cannot overflow. With a 16-byte block, offset 12 and
    // width 4 fits, but offset 13 does not.
    if (b.width > block_size || b.offset > block_size - b.width) {
      *progress = b.at;
      return EFI_DEVICE_ERROR;
    }
    // The element is copied as the caller spelled it, so its offset and width digits come back
    // unchanged.
    s += request.substr(b.at, b.end - b.at);
    s += u"&VALUE=";
    s += EncodeValue(block + b.offset, size_t(b.width));
  }
  *out = std::move(s);
  *progress = request.size();
  return EFI_SUCCESS;
}

EFI_STATUS ParseResponse(std::u16string_view response, uint64_t limit, std::vector<Block> *blocks, uint64_t *needed, size_t *progress) {
  size_t body;
  *progress = 0;
  if (!SplitHeader(response, &body)) return EFI_INVALID_PARAMETER;
  size_t stop, error;
  if (!ParseBlocks(response, body, true, limit, blocks, &stop, &error)) {
    *progress = error;
    return EFI_INVALID_PARAMETER;
  }
  *needed = 0;
  for (const Block &b : *blocks)
    if (b.offset + b.width > *needed) *needed = b.offset + b.width;
  *progress = stop;
  return EFI_SUCCESS;
}

std::optional<uint16_t> AltCfgAt(std::u16string_view text, size_t pos, size_t *end) {
  std::u16string_view digits;
  size_t p;
  if (!Field(text, pos, u"&ALTCFG=", &digits, &p) || digits.size() != 4 || !AtBoundary(text, p)) return std::nullopt;
  uint64_t v;
  // Cannot fail, because Field found exactly four hex digits, which also fit in 16 bits.
  ParseNumber(digits, &v);
  *end = p;
  return uint16_t(v);
}

}  // namespace host::cfg
