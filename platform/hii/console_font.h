// A bitmap console font read from a PSF file (version 1 or 2, optionally
// gzip-compressed) as the host's console fonts come, with its Unicode table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {

class ConsoleFont {
 public:
  // The font the host platform uses unless told otherwise.
  static constexpr const char *kDefaultPath = "/usr/share/consolefonts/Uni2-VGA16.psf.gz";

  // nullopt when the file is missing or malformed.
  static std::optional<ConsoleFont> Load(const std::string &path);
  // From the bytes of an uncompressed PSF file.
  static std::optional<ConsoleFont> Parse(const std::vector<uint8_t> &psf);

  unsigned Width() const { return width_; }
  unsigned Height() const { return height_; }
  // The rows of a character's glyph, leftmost pixel in the top bit of the
  // first byte of each row; null when the font has no glyph for it.
  const uint8_t *Glyph(char16_t c) const;
  unsigned BytesPerRow() const { return (width_ + 7) / 8; }

 private:
  unsigned width_ = 0, height_ = 0, glyph_bytes_ = 0, count_ = 0;
  std::vector<uint8_t> bitmaps_;
  std::unordered_map<char16_t, unsigned> index_;  // character -> glyph
};

}  // namespace host
