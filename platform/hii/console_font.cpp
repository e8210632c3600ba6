/*
 * Turns a PSF console font, compressed or not, into glyph bitmaps and a map from character to
 * glyph number. Load unpacks the file into memory and passes the bytes to Parse, which reads
 * either header version into the same fields, copies the bitmaps and fills the map. Glyph then
 * looks up what Parse stored.
 */
#include "platform/hii/console_font.h"

#include <zlib.h>

namespace host {
namespace {

uint32_t Rd32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// Decodes one UTF-8 sequence of a PSF2 table; 0 bytes used on a bad one.
size_t Utf8(const uint8_t *p, size_t avail, uint32_t *cp) {
  if (avail == 0) return 0;
  uint8_t b = p[0];
  // The lead byte fixes the sequence length. E2 94 80 gives n = 3 and v = 2, and the two later
  // bytes bring v to 0x94 and then 0x2500.
  size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || n > avail) return 0;
  uint32_t v = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (p[i] & 0x3F);
  }
  *cp = v;
  return n;
}

}  // namespace

std::optional<ConsoleFont> ConsoleFont::Load(const std::string &path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  std::vector<uint8_t> data;
  uint8_t buf[16384];
  int n;
  while ((n = gzread(f, buf, sizeof(buf))) > 0) {
    data.insert(data.end(), buf, buf + n);
    if (data.size() > (64u << 20)) break;  // no console font is this large
  }
  // gzread returns 0 at the end of the data and -1 on an error. Leaving the loop through the size
  // limit keeps n above 0, so an oversized font is refused too.
  bool ok = n == 0;
  gzclose(f);
  if (!ok) return std::nullopt;
  return Parse(data);
}

std::optional<ConsoleFont> ConsoleFont::Parse(const std::vector<uint8_t> &d) {
  ConsoleFont font;
  size_t table = 0;
  bool has_table = false, psf2 = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    uint8_t mode = d[2];
    font.width_ = 8;
    font.height_ = d[3];
    font.glyph_bytes_ = d[3];
    font.count_ = (mode & 0x01) ? 512 : 256;
    has_table = (mode & 0x06) != 0;
    table = 4 + size_t(font.count_) * font.glyph_bytes_;
    if (font.height_ == 0 || table > d.size()) return std::nullopt;
    font.bitmaps_.assign(d.begin() + 4, d.begin() + table);
  } else if (d.size() >= 32 && Rd32(d.data()) == 0x864AB572) {
    psf2 = true;
    uint32_t header = Rd32(d.data() + 8), flags = Rd32(d.data() + 12);
    font.count_ = Rd32(d.data() + 16);
    font.glyph_bytes_ = Rd32(d.data() + 20);
    font.height_ = Rd32(d.data() + 24);
    font.width_ = Rd32(d.data() + 28);
    has_table = (flags & 1) != 0;
    // BytesPerRow() uses width_, so the width must be set by now. A 12x24 font needs 2 * 24 = 48
    // bytes per glyph; larger glyphs are accepted, smaller ones would let rows run into the next
    // glyph.
    if (font.width_ == 0 || font.height_ == 0 || font.width_ > 64 || font.height_ > 64 || font.count_ == 0 || font.count_ > 65536 ||
        font.glyph_bytes_ < font.BytesPerRow() * font.height_ || header < 32 || header > d.size())
      return std::nullopt;
    table = header + size_t(font.count_) * font.glyph_bytes_;
    if (table > d.size()) return std::nullopt;
    font.bitmaps_.assign(d.begin() + header, d.begin() + table);
  } else {
    return std::nullopt;
  }
  if (!has_table) {
    for (unsigned i = 0; i < font.count_ && i < 0x10000; ++i) font.index_.emplace(char16_t(i), i);
    return font;
  }
  // The table: per glyph, its characters, then sequences (ignored), then a
  // terminator.
  size_t p = table;
  for (unsigned g = 0; g < font.count_ && p < d.size(); ++g) {
    bool in_sequence = false;
    while (p < d.size()) {
      uint32_t cp;
      if (!psf2) {
        if (p + 2 > d.size()) return std::nullopt;
        cp = d[p] | (d[p + 1] << 8);
        p += 2;
        if (cp == 0xFFFF) break;
        if (cp == 0xFFFE) {
          in_sequence = true;
          continue;
        }
      } else {
        // 0xFF and 0xFE cannot begin a UTF-8 sequence, so they are tested before decoding; Utf8
        // would reject them.
        if (d[p] == 0xFF) {
          ++p;
          break;
        }
        if (d[p] == 0xFE) {
          in_sequence = true;
          ++p;
          continue;
        }
        size_t used = Utf8(&d[p], d.size() - p, &cp);
        if (used == 0) return std::nullopt;
        p += used;
      }
      // emplace keeps the first entry, so a character listed for two glyphs stays with the lower
      // one. Code points above 0xFFFF do not fit the char16_t key.
      if (!in_sequence && cp < 0x10000) font.index_.emplace(char16_t(cp), g);
    }
  }
  return font;
}

const uint8_t *ConsoleFont::Glyph(char16_t c) const {
  auto it = index_.find(c);
  if (it == index_.end()) return nullptr;
  // The pointer leads into bitmaps_, so it must not outlive the font.
  return bitmaps_.data() + size_t(it->second) * glyph_bytes_;
}

}  // namespace host
