// The host platform's HII Font: the system font in 8 x 19 narrow and 16 x 19
// wide cells, taken from the simple-font packages of the HII database and a
// host console font (8 x 16 glyphs placed in the 19-row cell). Glyphs and
// strings come out as BLT images.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/hii/console_font.h"
#include "platform/hii/hii_database.h"
#include "platform/hii/hii_string.h"
#include "uefi/protocols/hii_font.h"

namespace host {

class HiiFont {
 public:
  static constexpr unsigned kCellHeight = EFI_GLYPH_HEIGHT;  // 19
  static constexpr unsigned kNarrow = 8, kWide = 16;
  static constexpr unsigned kTopPad = 1;  // rows above a console glyph in the cell
  static constexpr unsigned kBaseline = 6;  // pixels from the cell's bottom to the baseline
  static constexpr const char16_t *kFontName = u"sysdefault";

  // One glyph in a cell: up to 16 pixels per row, the leftmost in bit 15.
  struct Glyph {
    unsigned width = kNarrow;
    uint16_t rows[EFI_GLYPH_HEIGHT] = {};
    bool known = true;  // false: the replacement for a character the font lacks
  };

  HiiFont(HiiDatabase &database, HiiString &strings, EFI_BOOT_SERVICES *bs, const std::string &font_path = ConsoleFont::kDefaultPath);
  HiiFont(const HiiFont &) = delete;
  HiiFont &operator=(const HiiFont &) = delete;

  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);
  EFI_HII_FONT_PROTOCOL *Protocol() { return &binding_.protocol; }
  bool ConsoleFontLoaded() const { return console_.has_value(); }

  // The glyph of a character (the replacement glyph when none exists).
  Glyph GlyphOf(char16_t c) const;
  static bool IsWide(char16_t c);

  EFI_STATUS StringToImage(EFI_HII_OUT_FLAGS flags, const CHAR16 *text, const EFI_FONT_DISPLAY_INFO *info, EFI_IMAGE_OUTPUT **blt, UINTN x,
                           UINTN y, EFI_HII_ROW_INFO **rows, UINTN *row_count, UINTN *columns);
  EFI_STATUS StringIdToImage(EFI_HII_OUT_FLAGS flags, EFI_HII_HANDLE list, EFI_STRING_ID id, const CHAR8 *language,
                             const EFI_FONT_DISPLAY_INFO *info, EFI_IMAGE_OUTPUT **blt, UINTN x, UINTN y, EFI_HII_ROW_INFO **rows,
                             UINTN *row_count, UINTN *columns);
  EFI_STATUS GetGlyph(CHAR16 c, const EFI_FONT_DISPLAY_INFO *info, EFI_IMAGE_OUTPUT **blt, UINTN *baseline);
  EFI_STATUS GetFontInfo(EFI_FONT_HANDLE *handle, const EFI_FONT_DISPLAY_INFO *in, EFI_FONT_DISPLAY_INFO **out, const CHAR16 *text);

  // Colours used when the caller gives none.
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL foreground{0xAA, 0xAA, 0xAA, 0};
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL background{0x00, 0x00, 0x00, 0};

 private:
  struct Binding {
    EFI_HII_FONT_PROTOCOL protocol;
    HiiFont *self;
  };
  static HiiFont *Self(const EFI_HII_FONT_PROTOCOL *This);
  std::optional<Glyph> FromPackages(char16_t c) const;
  std::optional<Glyph> FromConsole(char16_t c) const;
  void Colours(const EFI_FONT_DISPLAY_INFO *info, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *fg, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *bg) const;

  HiiDatabase &db_;
  HiiString &strings_;
  EFI_BOOT_SERVICES *bs_;
  std::optional<ConsoleFont> console_;
  Binding binding_;
  int font_token_ = 0;  // the address is the one font handle
};

}  // namespace host
