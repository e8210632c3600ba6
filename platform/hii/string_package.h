// One string package of the HII database as a model: the header as it came,
// the strings by id (with their fonts and duplicates) and the extended blocks.
// Parse checks every length; Encode writes the package back in the UEFI block
// format after a change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct HiiFontRecord {
  uint16_t size = 0;
  uint32_t style = 0;
  std::u16string name;
  bool operator==(const HiiFontRecord &) const = default;
};

class StringPackage {
 public:
  enum class Kind : uint8_t { Absent, Text, Duplicate };
  struct Entry {
    Kind kind = Kind::Absent;
    std::u16string text;
    bool has_font = false;
    uint8_t font_id = 0;
    uint16_t duplicate_of = 0;
  };

  // Parses a whole string package, header included; size is the package's own
  // length. nullopt for a malformed package.
  static std::optional<StringPackage> Parse(const uint8_t *data, size_t size);
  // A package for one language with no strings.
  static StringPackage Create(const std::string &language, uint16_t language_name_id);

  // The whole package in the UEFI format; nullopt when it no longer fits the
  // 24-bit package length.
  std::optional<std::vector<uint8_t>> Encode() const;

  // The Language field: the primary language, then secondary ones after ';'.
  const std::string &Language() const { return language_; }
  std::string PrimaryLanguage() const;
  std::string SecondaryLanguages() const;

  // The highest id the package accounts for (present or skipped).
  uint16_t LastId() const { return static_cast<uint16_t>(entries_.size()); }
  // The entry with its text, duplicates resolved; null when absent.
  const Entry *Find(uint16_t id) const;
  // Gives the id a text (growing the package with skipped ids as needed).
  void Set(uint16_t id, std::u16string text, const HiiFontRecord *font);
  // Makes the id known to this package without a text.
  void Reserve(uint16_t id);
  const HiiFontRecord *Font(uint8_t font_id) const;

 private:
  uint8_t FontIdFor(const HiiFontRecord &font);

  std::vector<uint8_t> header_;  // bytes before the first string block
  std::string language_;
  std::vector<Entry> entries_;  // index id - 1
  std::vector<std::vector<uint8_t>> ext_blocks_;  // extended blocks as they came (font blocks among them)
  std::map<uint8_t, HiiFontRecord> fonts_;
};

// Decodes one NUL-terminated SCSU string of at most avail bytes. Returns the
// bytes consumed (terminator included) or 0 when the string is malformed or
// not terminated.
size_t DecodeScsu(const uint8_t *data, size_t avail, std::u16string *out);

// Case-insensitive equality of two ASCII language codes.
bool SameLanguage(const std::string &a, const std::string &b);

}  // namespace host
