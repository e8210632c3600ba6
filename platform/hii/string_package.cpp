#include "platform/hii/string_package.h"

#include <cstring>

#include "uefi/hii.h"

namespace host {
namespace {

constexpr size_t kFixedHeader = offsetof(EFI_HII_STRING_PACKAGE_HDR, Language);  // 46

uint16_t Rd16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Rd32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void Put16(std::vector<uint8_t> &v, uint16_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t> &v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void PutUcs2(std::vector<uint8_t> &v, const std::u16string &s) {
  for (char16_t c : s) Put16(v, c);
  Put16(v, 0);
}

// Reads a NUL-terminated UCS-2 string; returns the bytes consumed or 0.
size_t ReadUcs2(const uint8_t *p, size_t avail, std::u16string *out) {
  out->clear();
  for (size_t i = 0; i + 1 < avail; i += 2) {
    char16_t c = Rd16(p + i);
    if (c == 0) return i + 2;
    out->push_back(c);
  }
  return 0;
}

}  // namespace

bool SameLanguage(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

size_t DecodeScsu(const uint8_t *p, size_t avail, std::u16string *out) {
  static constexpr uint32_t kStatic[8] = {0x0000, 0x0080, 0x0100, 0x0300, 0x2000, 0x2080, 0x2100, 0x3000};
  uint32_t dynamic[8] = {0x0080, 0x00C0, 0x0400, 0x0600, 0x0900, 0x3040, 0x30A0, 0xFF00};
  int active = 0;
  bool unicode_mode = false;
  out->clear();
  // A quoted U+0000 would end the string once it is written back as UCS-2:
  // such a string is malformed.
  bool embedded_nul = false;
  auto emit = [&](uint32_t cp) {
    if (cp == 0) embedded_nul = true;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out->push_back(char16_t(0xD800 + (cp >> 10)));
      out->push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out->push_back(char16_t(cp));
    }
  };
  // Window offsets that SDn/UDn define from one byte; 0 for reserved values.
  auto window_offset = [](uint8_t x) -> uint32_t {
    if (x >= 0x01 && x <= 0x67) return uint32_t(x) * 0x80;
    if (x >= 0x68 && x <= 0xA7) return uint32_t(x) * 0x80 + 0xAC00;
    switch (x) {
      case 0xF9: return 0x00C0;
      case 0xFA: return 0x0250;
      case 0xFB: return 0x0370;
      case 0xFC: return 0x0530;
      case 0xFD: return 0x3040;
      case 0xFE: return 0x30A0;
      case 0xFF: return 0xFF60;
      default: return 0;
    }
  };
  size_t i = 0;
  auto need = [&](size_t n) { return i + n <= avail; };
  while (i < avail) {
    if (embedded_nul) return 0;
    uint8_t b = p[i];
    if (!unicode_mode) {
      if (b == 0) return i + 1;
      ++i;
      if (b >= 0x80) {
        emit(dynamic[active] + (b - 0x80));
      } else if (b >= 0x20 || b == 0x09 || b == 0x0A || b == 0x0D) {
        emit(b);
      } else if (b >= 0x01 && b <= 0x08) {  // SQn: quote one character from window n
        if (!need(1)) return 0;
        uint8_t c = p[i++];
        emit(c < 0x80 ? kStatic[b - 1] + c : dynamic[b - 1] + (c - 0x80));
      } else if (b == 0x0B) {  // SDX: define an extended window and select it
        if (!need(2)) return 0;
        uint8_t hi = p[i], lo = p[i + 1];
        i += 2;
        active = hi >> 5;
        dynamic[active] = 0x10000 + ((uint32_t(hi & 0x1F) << 8 | lo) << 7);
      } else if (b == 0x0E) {  // SQU: one UTF-16 unit quoted
        if (!need(2)) return 0;
        emit(uint32_t(p[i] << 8 | p[i + 1]));
        i += 2;
      } else if (b == 0x0F) {  // SCU: switch to Unicode mode
        unicode_mode = true;
      } else if (b >= 0x10 && b <= 0x17) {  // SCn: select window n
        active = b - 0x10;
      } else if (b >= 0x18 && b <= 0x1F) {  // SDn: define window n and select it
        if (!need(1)) return 0;
        uint32_t off = window_offset(p[i++]);
        if (off == 0) return 0;
        active = b - 0x18;
        dynamic[active] = off;
      } else {
        return 0;  // reserved tag
      }
    } else {
      if (b >= 0xE0 && b <= 0xE7) {  // UCn: select window n, back to single-byte mode
        active = b - 0xE0;
        unicode_mode = false;
        ++i;
      } else if (b >= 0xE8 && b <= 0xEF) {  // UDn
        if (!need(2)) return 0;
        uint32_t off = window_offset(p[i + 1]);
        if (off == 0) return 0;
        active = b - 0xE8;
        dynamic[active] = off;
        unicode_mode = false;
        i += 2;
      } else if (b == 0xF0) {  // UQU: quote the next unit
        if (!need(3)) return 0;
        emit(uint32_t(p[i + 1] << 8 | p[i + 2]));
        i += 3;
      } else if (b == 0xF1) {  // UDX
        if (!need(3)) return 0;
        uint8_t hi = p[i + 1], lo = p[i + 2];
        active = hi >> 5;
        dynamic[active] = 0x10000 + ((uint32_t(hi & 0x1F) << 8 | lo) << 7);
        unicode_mode = false;
        i += 3;
      } else if (b == 0xF2) {
        return 0;
      } else {
        if (!need(2)) return 0;
        char16_t c = char16_t((b << 8) | p[i + 1]);
        i += 2;
        if (c == 0) return i;
        out->push_back(c);
      }
    }
  }
  return 0;
}

std::optional<StringPackage> StringPackage::Parse(const uint8_t *data, size_t size) {
  if (size < kFixedHeader + 1) return std::nullopt;
  uint32_t hdr_size = Rd32(data + 4);
  uint32_t info_offset = Rd32(data + 8);
  if (hdr_size < kFixedHeader + 1 || hdr_size > size || info_offset < hdr_size || info_offset > size) return std::nullopt;
  const uint8_t *lang = data + kFixedHeader;
  const void *nul = memchr(lang, 0, hdr_size - kFixedHeader);
  if (nul == nullptr || nul == lang) return std::nullopt;

  StringPackage pkg;
  pkg.language_.assign(reinterpret_cast<const char *>(lang), static_cast<const uint8_t *>(nul) - lang);
  pkg.header_.assign(data, data + info_offset);

  size_t pos = info_offset;
  uint32_t next_id = 1;
  auto add = [&](Entry e) {
    if (next_id > 0xFFFF) return false;
    pkg.entries_.push_back(std::move(e));
    ++next_id;
    return true;
  };
  auto skip = [&](uint32_t count) {
    if (next_id + count > 0x10000) return false;
    pkg.entries_.resize(pkg.entries_.size() + count);
    next_id += count;
    return true;
  };
  // One or more strings of one encoding starting at data + pos.
  auto strings = [&](bool scsu, uint32_t count, bool has_font, uint8_t font_id) {
    for (uint32_t k = 0; k < count; ++k) {
      Entry e;
      e.kind = Kind::Text;
      e.has_font = has_font;
      e.font_id = font_id;
      size_t used = scsu ? DecodeScsu(data + pos, size - pos, &e.text) : ReadUcs2(data + pos, size - pos, &e.text);
      if (used == 0 || !add(std::move(e))) return false;
      pos += used;
    }
    return true;
  };

  while (true) {
    if (pos >= size) return std::nullopt;  // no END block
    uint8_t type = data[pos];
    size_t left = size - pos;
    bool ok = true;
    switch (type) {
      case EFI_HII_SIBT_END:
        return pkg;
      case EFI_HII_SIBT_STRING_UCS2:
      case EFI_HII_SIBT_STRING_SCSU:
        pos += 1;
        ok = strings(type == EFI_HII_SIBT_STRING_SCSU, 1, false, 0);
        break;
      case EFI_HII_SIBT_STRING_UCS2_FONT:
      case EFI_HII_SIBT_STRING_SCSU_FONT: {
        if (left < 2) return std::nullopt;
        uint8_t font = data[pos + 1];
        pos += 2;
        ok = strings(type == EFI_HII_SIBT_STRING_SCSU_FONT, 1, true, font);
        break;
      }
      case EFI_HII_SIBT_STRINGS_UCS2:
      case EFI_HII_SIBT_STRINGS_SCSU: {
        if (left < 3) return std::nullopt;
        uint16_t count = Rd16(data + pos + 1);
        pos += 3;
        ok = strings(type == EFI_HII_SIBT_STRINGS_SCSU, count, false, 0);
        break;
      }
      case EFI_HII_SIBT_STRINGS_UCS2_FONT:
      case EFI_HII_SIBT_STRINGS_SCSU_FONT: {
        if (left < 4) return std::nullopt;
        uint8_t font = data[pos + 1];
        uint16_t count = Rd16(data + pos + 2);
        pos += 4;
        ok = strings(type == EFI_HII_SIBT_STRINGS_SCSU_FONT, count, true, font);
        break;
      }
      case EFI_HII_SIBT_DUPLICATE: {
        if (left < 3) return std::nullopt;
        uint16_t ref = Rd16(data + pos + 1);
        // Only a string defined before this block can be duplicated.
        if (ref == 0 || ref >= next_id || pkg.entries_[ref - 1].kind == Kind::Absent) return std::nullopt;
        Entry e;
        e.kind = Kind::Duplicate;
        e.duplicate_of = ref;
        ok = add(std::move(e));
        pos += 3;
        break;
      }
      case EFI_HII_SIBT_SKIP1:
        if (left < 2) return std::nullopt;
        ok = skip(data[pos + 1]);
        pos += 2;
        break;
      case EFI_HII_SIBT_SKIP2:
        if (left < 3) return std::nullopt;
        ok = skip(Rd16(data + pos + 1));
        pos += 3;
        break;
      case EFI_HII_SIBT_EXT1:
      case EFI_HII_SIBT_EXT2:
      case EFI_HII_SIBT_EXT4: {
        size_t hdr = type == EFI_HII_SIBT_EXT1 ? 3 : type == EFI_HII_SIBT_EXT2 ? 4 : 6;
        if (left < hdr) return std::nullopt;
        size_t len = type == EFI_HII_SIBT_EXT1 ? data[pos + 2] : type == EFI_HII_SIBT_EXT2 ? Rd16(data + pos + 2) : Rd32(data + pos + 2);
        if (len < hdr || len > left) return std::nullopt;
        if (type == EFI_HII_SIBT_EXT2 && data[pos + 1] == EFI_HII_SIBT_FONT) {
          constexpr size_t name_at = offsetof(EFI_HII_SIBT_FONT_BLOCK, FontName);
          HiiFontRecord font;
          if (len < name_at + 2) return std::nullopt;
          font.size = Rd16(data + pos + 5);
          font.style = Rd32(data + pos + 7);
          if (ReadUcs2(data + pos + name_at, len - name_at, &font.name) == 0) return std::nullopt;
          pkg.fonts_[data[pos + 4]] = font;
        }
        pkg.ext_blocks_.emplace_back(data + pos, data + pos + len);
        pos += len;
        break;
      }
      default:
        return std::nullopt;
    }
    if (!ok) return std::nullopt;
  }
}

StringPackage StringPackage::Create(const std::string &language, uint16_t language_name_id) {
  StringPackage pkg;
  pkg.language_ = language;
  std::vector<uint8_t> &h = pkg.header_;
  uint32_t hdr_size = uint32_t(kFixedHeader + language.size() + 1);
  Put32(h, uint32_t(EFI_HII_PACKAGE_STRINGS) << 24);
  Put32(h, hdr_size);
  Put32(h, hdr_size);
  h.resize(h.size() + 32, 0);  // LanguageWindow
  Put16(h, language_name_id);
  h.insert(h.end(), language.begin(), language.end());
  h.push_back(0);
  return pkg;
}

std::optional<std::vector<uint8_t>> StringPackage::Encode() const {
  std::vector<uint8_t> out = header_;
  for (const auto &b : ext_blocks_) out.insert(out.end(), b.begin(), b.end());
  size_t i = 0;
  while (i < entries_.size()) {
    const Entry &e = entries_[i];
    if (e.kind == Kind::Absent) {
      size_t run = 0;
      while (i + run < entries_.size() && entries_[i + run].kind == Kind::Absent && run < 0xFFFF) ++run;
      if (run <= 0xFF) {
        out.push_back(EFI_HII_SIBT_SKIP1);
        out.push_back(uint8_t(run));
      } else {
        out.push_back(EFI_HII_SIBT_SKIP2);
        Put16(out, uint16_t(run));
      }
      i += run;
      continue;
    }
    if (e.kind == Kind::Duplicate) {
      out.push_back(EFI_HII_SIBT_DUPLICATE);
      Put16(out, e.duplicate_of);
    } else if (e.has_font) {
      out.push_back(EFI_HII_SIBT_STRING_UCS2_FONT);
      out.push_back(e.font_id);
      PutUcs2(out, e.text);
    } else {
      out.push_back(EFI_HII_SIBT_STRING_UCS2);
      PutUcs2(out, e.text);
    }
    ++i;
  }
  out.push_back(EFI_HII_SIBT_END);
  if (out.size() > 0xFFFFFF) return std::nullopt;
  out[0] = uint8_t(out.size());
  out[1] = uint8_t(out.size() >> 8);
  out[2] = uint8_t(out.size() >> 16);
  return out;
}

std::string StringPackage::PrimaryLanguage() const { return language_.substr(0, language_.find(';')); }

std::string StringPackage::SecondaryLanguages() const {
  size_t semi = language_.find(';');
  return semi == std::string::npos ? std::string() : language_.substr(semi + 1);
}

const StringPackage::Entry *StringPackage::Find(uint16_t id) const {
  if (id == 0 || id > entries_.size()) return nullptr;
  const Entry *e = &entries_[id - 1];
  // Duplicates always name an earlier id, so this walk ends.
  while (e->kind == Kind::Duplicate) e = &entries_[e->duplicate_of - 1];
  return e->kind == Kind::Text ? e : nullptr;
}

void StringPackage::Reserve(uint16_t id) {
  if (id > entries_.size()) entries_.resize(id);
}

void StringPackage::Set(uint16_t id, std::u16string text, const HiiFontRecord *font) {
  Reserve(id);
  Entry &e = entries_[id - 1];
  // Other ids that duplicated this one keep the text they had.
  for (size_t k = id; k < entries_.size(); ++k) {
    if (entries_[k].kind == Kind::Duplicate && entries_[k].duplicate_of == id) {
      const Entry *was = Find(id);
      if (was != nullptr) {
        Entry copy = *was;
        entries_[k] = copy;
      }
    }
  }
  e.kind = Kind::Text;
  e.text = std::move(text);
  e.duplicate_of = 0;
  e.has_font = font != nullptr;
  e.font_id = font != nullptr ? FontIdFor(*font) : 0;
}

const HiiFontRecord *StringPackage::Font(uint8_t font_id) const {
  auto it = fonts_.find(font_id);
  return it == fonts_.end() ? nullptr : &it->second;
}

uint8_t StringPackage::FontIdFor(const HiiFontRecord &font) {
  for (const auto &[id, f] : fonts_)
    if (f == font) return id;
  uint8_t id = 0;
  while (fonts_.count(id) != 0 && id < 0xFF) ++id;
  fonts_[id] = font;
  std::vector<uint8_t> b;
  b.push_back(EFI_HII_SIBT_EXT2);
  b.push_back(EFI_HII_SIBT_FONT);
  Put16(b, 0);  // length, set below
  b.push_back(id);
  Put16(b, font.size);
  Put32(b, font.style);
  PutUcs2(b, font.name);
  b[2] = uint8_t(b.size());
  b[3] = uint8_t(b.size() >> 8);
  ext_blocks_.push_back(std::move(b));
  return id;
}

}  // namespace host
