/*
 * Turns characters and strings into pixels for EFI_HII_FONT_PROTOCOL. Glyph lookups go through
 * GlyphOf, which tries the simple font packages in the database, then the console font, then a
 * substitute shape. StringIdToImage fetches a text and hands it to StringToImage, which looks up
 * the glyphs, splits them into rows and draws them into a new image, the caller's bitmap or the
 * screen. Results are allocated from pool through bs_, which Install fills in if the constructor
 * got null, and belong to the caller on success.
 */
#include "platform/hii/hii_font.h"

#include <cstring>
#include <vector>

#include "platform/hii/hii_pool.h"
#include "uefi/protocols/simple_text_out.h"

namespace host {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// U+2028 and U+2029 are the Unicode line and paragraph separators. A CR LF pair matches twice
// here; StringToImage joins the two into one break.
bool IsLineBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029; }
// Console width controls: they select a cell width on text consoles and draw nothing.
bool IsWidthControl(char16_t c) { return c == WIDE_CHAR || c == NARROW_CHAR; }

// The line break or blank that ended a row belongs to no row, so the next start may lie beyond
// end. The width is in pixels.
struct Row {
  size_t start, end;  // characters [start, end)
  unsigned width;
};

// Pool image of width x height with its own pool bitmap.
EFI_IMAGE_OUTPUT *NewImage(EFI_BOOT_SERVICES *bs, unsigned width, unsigned height) {
  // Makes two allocations, and the caller has to free the bitmap as well as the image. Width and
  // height are stored in 16 bits, so larger values must be refused before the call.
  auto *img = static_cast<EFI_IMAGE_OUTPUT *>(PoolAllocate(bs, sizeof(EFI_IMAGE_OUTPUT)));
  if (img == nullptr) return nullptr;
  size_t pixels = size_t(width) * height;
  // An empty text gives a width of 0. One pixel is allocated even then, so a null result means
  // failure.
  img->Image.Bitmap = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(PoolAllocate(bs, (pixels == 0 ? 1 : pixels) * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL)));
  if (img->Image.Bitmap == nullptr) {
    PoolFree(bs, img);
    return nullptr;
  }
  img->Width = UINT16(width);
  img->Height = UINT16(height);
  memset(img->Image.Bitmap, 0, (pixels == 0 ? 1 : pixels) * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
  return img;
}

}  // namespace

HiiFont *HiiFont::Self(const EFI_HII_FONT_PROTOCOL *This) { return This == nullptr ? nullptr : reinterpret_cast<const Binding *>(This)->self; }

HiiFont::HiiFont(HiiDatabase &database, HiiString &strings, EFI_BOOT_SERVICES *bs, const std::string &font_path)
    : db_(database), strings_(strings), bs_(bs), console_(ConsoleFont::Load(font_path)) {
  binding_.self = this;
  EFI_HII_FONT_PROTOCOL &p = binding_.protocol;
  p.StringToImage = [](const EFI_HII_FONT_PROTOCOL *This, EFI_HII_OUT_FLAGS flags, const CHAR16 *text, const EFI_FONT_DISPLAY_INFO *info,
                       EFI_IMAGE_OUTPUT **blt, UINTN x, UINTN y, EFI_HII_ROW_INFO **rows, UINTN *row_count, UINTN *columns) EFIAPI -> EFI_STATUS {
    HiiFont *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->StringToImage(flags, text, info, blt, x, y, rows, row_count, columns);
  };
  p.StringIdToImage = [](const EFI_HII_FONT_PROTOCOL *This, EFI_HII_OUT_FLAGS flags, EFI_HII_HANDLE list, EFI_STRING_ID id, const CHAR8 *language,
                         const EFI_FONT_DISPLAY_INFO *info, EFI_IMAGE_OUTPUT **blt, UINTN x, UINTN y, EFI_HII_ROW_INFO **rows, UINTN *row_count,
                         UINTN *columns) EFIAPI -> EFI_STATUS {
    HiiFont *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->StringIdToImage(flags, list, id, language, info, blt, x, y, rows, row_count, columns);
  };
  p.GetGlyph = [](const EFI_HII_FONT_PROTOCOL *This, CHAR16 c, const EFI_FONT_DISPLAY_INFO *info, EFI_IMAGE_OUTPUT **blt,
                  UINTN *baseline) EFIAPI -> EFI_STATUS {
    HiiFont *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->GetGlyph(c, info, blt, baseline);
  };
  p.GetFontInfo = [](const EFI_HII_FONT_PROTOCOL *This, EFI_FONT_HANDLE *handle, const EFI_FONT_DISPLAY_INFO *in, EFI_FONT_DISPLAY_INFO **out,
                     const CHAR16 *text) EFIAPI -> EFI_STATUS {
    HiiFont *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->GetFontInfo(handle, in, out, text);
  };
}

EFI_STATUS HiiFont::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  if (bs_ == nullptr) bs_ = bs;
  return InstallOne(bs, handle, EFI_HII_FONT_PROTOCOL_GUID, Protocol());
}

// Covers mostly East Asian blocks: U+4E00 is wide, the halfwidth U+FF61 is not. GlyphOf uses this
// to shape a substitute; a glyph found in a package takes its width from the table it was in.
bool HiiFont::IsWide(char16_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

// The first match wins: lists in database order, and within a package narrow glyphs before wide
// ones.
std::optional<HiiFont::Glyph> HiiFont::FromPackages(char16_t c) const {
  for (const auto &list : db_.Lists()) {
    for (const auto &pkg : list->packages) {
      if (pkg->type != EFI_HII_PACKAGE_SIMPLE_FONTS) continue;
      const uint8_t *p = pkg->bytes.data();
      size_t narrow = p[4] | (p[5] << 8), wide = p[6] | (p[7] << 8);  // checked against the length when added
      const uint8_t *n = p + sizeof(EFI_HII_SIMPLE_FONT_PACKAGE_HDR);
      for (size_t i = 0; i < narrow; ++i) {
        EFI_NARROW_GLYPH g;
        // Copied out because the glyph array may start at an odd address inside the package.
        memcpy(&g, n + i * sizeof(g), sizeof(g));
        if (g.UnicodeWeight != c) continue;
        Glyph out;
        // Bit 15 is the leftmost pixel in both widths, so a narrow row goes into the high byte:
        // 0x3C becomes 0x3C00.
        for (unsigned r = 0; r < EFI_GLYPH_HEIGHT; ++r) out.rows[r] = uint16_t(g.GlyphCol1[r] << 8);
        return out;
      }
      const uint8_t *w = n + narrow * sizeof(EFI_NARROW_GLYPH);
      for (size_t i = 0; i < wide; ++i) {
        EFI_WIDE_GLYPH g;
        memcpy(&g, w + i * sizeof(g), sizeof(g));
        if (g.UnicodeWeight != c) continue;
        Glyph out;
        out.width = kWide;
        for (unsigned r = 0; r < EFI_GLYPH_HEIGHT; ++r) out.rows[r] = uint16_t(g.GlyphCol1[r] << 8 | g.GlyphCol2[r]);
        return out;
      }
    }
  }
  return std::nullopt;
}

std::optional<HiiFont::Glyph> HiiFont::FromConsole(char16_t c) const {
  if (!console_) return std::nullopt;
  const uint8_t *bits = console_->Glyph(c);
  if (bits == nullptr) return std::nullopt;
  Glyph out;
  unsigned rows = console_->Height() < kCellHeight - kTopPad ? console_->Height() : kCellHeight - kTopPad;
  // Takes the first byte of a font row, which is its leftmost 8 pixels. Rows that do not fit below
  // the top padding are cut off.
  for (unsigned r = 0; r < rows; ++r) out.rows[kTopPad + r] = uint16_t(bits[r * console_->BytesPerRow()] << 8);
  return out;
}

// Gives back a drawable glyph for whatever character it gets, so callers need no failure path.
HiiFont::Glyph HiiFont::GlyphOf(char16_t c) const {
  if (auto g = FromPackages(c)) return *g;
  if (auto g = FromConsole(c)) return *g;
  std::optional<Glyph> repl = FromConsole(kReplacement);
  if (!repl) repl = FromConsole(u'?');
  if (!repl) {
    // No font at all: an empty box.
    Glyph box;
    // 0x7E00 sets columns 1 to 6 for the top and bottom edges, 0x4200 sets columns 1 and 6 for the
    // sides.
    for (unsigned r = 3; r < 16; ++r) box.rows[r] = (r == 3 || r == 15) ? 0x7E00 : 0x4200;
    repl = box;
  }
  if (IsWide(c)) {
    // Ideographs the console font lacks: the replacement doubled to a wide cell.
    Glyph wide;
    wide.width = kWide;
    for (unsigned r = 0; r < EFI_GLYPH_HEIGHT; ++r) {
      uint16_t v = 0;
      // Pixel b of the narrow row becomes pixels 2b and 2b + 1. The row 0x4200 has pixels 1 and 6
      // set, which turn into 0x3000 and 0x000C, together 0x300C.
      for (unsigned b = 0; b < 8; ++b)
        if (repl->rows[r] & (0x8000 >> b)) v |= uint16_t(0xC000 >> (2 * b));
      wide.rows[r] = v;
    }
    return wide;
  }
  // Lets GetGlyph return its warning and StringToImage drop the character when asked to ignore
  // missing glyphs.
  repl->known = false;
  return *repl;
}

// A set SYS bit means the system colour, so a mask of 0 takes both colours from info.
void HiiFont::Colours(const EFI_FONT_DISPLAY_INFO *info, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *fg, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *bg) const {
  *fg = foreground;
  *bg = background;
  if (info == nullptr) return;
  if ((info->FontInfoMask & EFI_FONT_INFO_SYS_FORE_COLOR) == 0) *fg = info->ForegroundColor;
  if ((info->FontInfoMask & EFI_FONT_INFO_SYS_BACK_COLOR) == 0) *bg = info->BackgroundColor;
}

// *blt must be null, because this call makes a new image and does not draw into an existing one.
// The image is handed over with the warning status too, so the caller must free it then as well.
EFI_STATUS HiiFont::GetGlyph(CHAR16 c, const EFI_FONT_DISPLAY_INFO *info, EFI_IMAGE_OUTPUT **blt, UINTN *baseline) {
  if (blt == nullptr || *blt != nullptr) return EFI_INVALID_PARAMETER;
  Glyph g = GlyphOf(c);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL fg, bg;
  Colours(info, &fg, &bg);
  EFI_IMAGE_OUTPUT *img = NewImage(bs_, g.width, kCellHeight);
  if (img == nullptr) return EFI_OUT_OF_RESOURCES;
  for (unsigned r = 0; r < kCellHeight; ++r)
    for (unsigned x = 0; x < g.width; ++x) img->Image.Bitmap[r * g.width + x] = (g.rows[r] & (0x8000 >> x)) ? fg : bg;
  *blt = img;
  if (baseline != nullptr) *baseline = kBaseline;
  return g.known ? EFI_SUCCESS : EFI_WARN_UNKNOWN_GLYPH;
}

// Runs in three passes: look up the glyphs, split the text into rows, then draw. The size of a new
// image is known only after the second pass. *blt is set at the very end, so a failed call leaves
// a null *blt null.
EFI_STATUS HiiFont::StringToImage(EFI_HII_OUT_FLAGS flags, const CHAR16 *text, const EFI_FONT_DISPLAY_INFO *info, EFI_IMAGE_OUTPUT **blt, UINTN bx,
                                  UINTN by, EFI_HII_ROW_INFO **row_info, UINTN *row_count, UINTN *columns) {
  if (text == nullptr || blt == nullptr) return EFI_INVALID_PARAMETER;
  bool given = *blt != nullptr;
  bool direct = (flags & EFI_HII_DIRECT_TO_SCREEN) != 0;
  // Clean clipping needs clipping; transparency and the screen need an image to draw on.
  if (!given && (flags & (EFI_HII_OUT_FLAG_CLIP_CLEAN_X | EFI_HII_OUT_FLAG_CLIP_CLEAN_Y)) && !(flags & EFI_HII_OUT_FLAG_CLIP))
    return EFI_INVALID_PARAMETER;
  if (!given && (flags & (EFI_HII_OUT_FLAG_TRANSPARENT | EFI_HII_DIRECT_TO_SCREEN))) return EFI_INVALID_PARAMETER;
  if (direct && (*blt)->Image.Screen == nullptr) return EFI_INVALID_PARAMETER;
  bool clip = given || (flags & EFI_HII_OUT_FLAG_CLIP);
  bool ignore_missing = (flags & EFI_HII_IGNORE_IF_NO_GLYPH) != 0;
  bool breaks = (flags & EFI_HII_IGNORE_LINE_BREAK) == 0;

  std::u16string s(text);
  size_t n = s.size();
  std::vector<Glyph> glyphs(n);
  std::vector<bool> drawn(n, true);
  for (size_t i = 0; i < n; ++i) {
    char16_t c = s[i];
    // With EFI_HII_IGNORE_LINE_BREAK set, break characters go on to GlyphOf like other characters.
    if (IsWidthControl(c) || (breaks && IsLineBreak(c))) {
      glyphs[i].width = 0;
      drawn[i] = false;
      continue;
    }
    glyphs[i] = GlyphOf(c);
    if (!glyphs[i].known && ignore_missing) {
      glyphs[i].width = 0;
      drawn[i] = false;
    }
  }

  // Rows: explicit line breaks always; with WRAP, at the last blank that fits
  // (or the last character that fits) when the row runs past the image.
  unsigned limit = 0;
  // A start position beyond the right edge gives 0, where a plain subtraction would wrap around.
  if (given) limit = bx < (*blt)->Width ? unsigned((*blt)->Width - bx) : 0;
  bool wrap = (flags & EFI_HII_OUT_FLAG_WRAP) && given;
  std::vector<Row> rows;
  size_t start = 0;
  while (true) {
    unsigned x = 0, x_at_blank = 0;
    size_t i = start, blank = SIZE_MAX;
    bool ended = false;
    while (i < n) {
      char16_t c = s[i];
      if (breaks && IsLineBreak(c)) {
        rows.push_back({start, i, x});
        start = i + 1;
        // "a\r\nb" gives the rows [0, 1) and [3, 4), with no empty row between them.
        if (c == u'\r' && start < n && s[start] == u'\n') ++start;
        ended = true;
        break;
      }
      unsigned w = glyphs[i].width;
      // With limit 40 and glyphs 8 wide, "ab cdef" overflows at 'e': the row ends at the blank as
      // [0, 2) with width 16, and the next starts at 'c'. "abcdef" has no blank, so it splits into
      // [0, 5) and the rest. The test i > start puts at least one character in a row; without it a
      // limit of 0 would loop forever.
      if (wrap && x + w > limit && i > start) {
        if (blank != SIZE_MAX) {
          rows.push_back({start, blank, x_at_blank});
          start = blank + 1;
        } else {
          rows.push_back({start, i, x});
          start = i;
        }
        ended = true;
        break;
      }
      if (c == u' ') {
        blank = i;
        x_at_blank = x;
      }
      x += w;
      ++i;
    }
    if (!ended) {
      rows.push_back({start, n, x});
      break;
    }
    if (start >= n) break;  // a break at the very end adds no empty row
  }

  EFI_GRAPHICS_OUTPUT_BLT_PIXEL fg, bg;
  Colours(info, &fg, &bg);
  EFI_IMAGE_OUTPUT *img = *blt;
  if (!given) {
    unsigned width = 0;
    for (const Row &r : rows) width = r.width > width ? r.width : width;
    size_t height = rows.size() * kCellHeight;
    // Checked here because NewImage narrows both values to 16 bits.
    if (width > 0xFFFF || height > 0xFFFF) return EFI_OUT_OF_RESOURCES;
    img = NewImage(bs_, width, unsigned(height));
    if (img == nullptr) return EFI_OUT_OF_RESOURCES;
    // A new image is the text's box: what no glyph covers is background.
    for (size_t i = 0; i < size_t(width) * height; ++i) img->Image.Bitmap[i] = bg;
    bx = by = 0;
  }
  unsigned img_w = img->Width, img_h = img->Height;

  // Where the pixels go: the image's bitmap, or for the screen a copy of the
  // screen area read back first (so that transparency keeps what is there).
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> screen;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *target = direct ? nullptr : img->Image.Bitmap;
  if (direct) {
    screen.assign(size_t(img_w) * img_h, EFI_GRAPHICS_OUTPUT_BLT_PIXEL{});
    EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = img->Image.Screen;
    if ((flags & EFI_HII_OUT_FLAG_TRANSPARENT) && img_w && img_h)
      gop->Blt(gop, screen.data(), EfiBltVideoToBltBuffer, 0, 0, 0, 0, img_w, img_h, 0);
    target = screen.data();
  }
  // The caller's array needs one entry per character of the text. Entries left at all ones were
  // not drawn: breaks, ignored glyphs and cleanly clipped ones. The others hold the offset from
  // bx.
  if (columns != nullptr)
    for (size_t i = 0; i < n; ++i) columns[i] = ~UINTN(0);
  bool transparent = (flags & EFI_HII_OUT_FLAG_TRANSPARENT) != 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    UINTN top = by + r * kCellHeight;
    // Drops a row that would be cut at the bottom. Without the flag its upper part is drawn and
    // the py test below stops at the edge.
    if (clip && (flags & EFI_HII_OUT_FLAG_CLIP_CLEAN_Y) && top + kCellHeight > img_h) continue;
    UINTN x = bx;
    for (size_t i = rows[r].start; i < rows[r].end; ++i) {
      const Glyph &g = glyphs[i];
      if (!drawn[i]) continue;
      bool fits = x + g.width <= img_w;
      if (!(clip && (flags & EFI_HII_OUT_FLAG_CLIP_CLEAN_X) && !fits)) {
        if (columns != nullptr) columns[i] = x - bx;
        for (unsigned gy = 0; gy < kCellHeight; ++gy) {
          UINTN py = top + gy;
          if (py >= img_h) break;
          for (unsigned gx = 0; gx < g.width; ++gx) {
            UINTN px = x + gx;
            if (px >= img_w) break;
            bool on = (g.rows[gy] & (0x8000 >> gx)) != 0;
            if (!on && transparent) continue;
            target[py * img_w + px] = on ? fg : bg;
          }
        }
      }
      // Advances past a clipped glyph too, so later characters do not slide into its place.
      x += g.width;
    }
  }
  if (direct && img_w && img_h) {
    EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = img->Image.Screen;
    gop->Blt(gop, screen.data(), EfiBltBufferToVideo, 0, 0, 0, 0, img_w, img_h, 0);
  }

  if (row_info != nullptr) {
    *row_info = static_cast<EFI_HII_ROW_INFO *>(PoolAllocate(bs_, rows.size() * sizeof(EFI_HII_ROW_INFO)));
    if (*row_info == nullptr) {
      // A new image has not reached *blt yet, so it must be freed here. A given image stays the
      // caller's and keeps what was drawn.
      if (!given) {
        PoolFree(bs_, img->Image.Bitmap);
        PoolFree(bs_, img);
      }
      return EFI_OUT_OF_RESOURCES;
    }
    for (size_t r = 0; r < rows.size(); ++r) {
      EFI_HII_ROW_INFO &ri = (*row_info)[r];
      ri.StartIndex = rows[r].start;
      // EndIndex is inclusive: [0, 2) is reported as 0 to 1. An empty row reports its start for
      // both, so it looks like a row of one character, with LineWidth 0.
      ri.EndIndex = rows[r].end > rows[r].start ? rows[r].end - 1 : rows[r].start;
      ri.LineHeight = kCellHeight;
      ri.LineWidth = rows[r].width;
      ri.BaselineOffset = kBaseline;
    }
  }
  if (row_count != nullptr) *row_count = rows.size();
  if (!given) *blt = img;
  return EFI_SUCCESS;
}

EFI_STATUS HiiFont::StringIdToImage(EFI_HII_OUT_FLAGS flags, EFI_HII_HANDLE list, EFI_STRING_ID id, const CHAR8 *language,
                                    const EFI_FONT_DISPLAY_INFO *info, EFI_IMAGE_OUTPUT **blt, UINTN x, UINTN y, EFI_HII_ROW_INFO **rows,
                                    UINTN *row_count, UINTN *columns) {
  if (blt == nullptr) return EFI_INVALID_PARAMETER;
  // Without a language the list's first one is used.
  std::string lang = language != nullptr ? std::string(language) : strings_.FirstLanguage(list);
  std::optional<std::u16string> text = strings_.Text(list, id, lang);
  if (!text) return EFI_NOT_FOUND;
  return StringToImage(flags, text->c_str(), info, blt, x, y, rows, row_count, columns);
}

// Works as an enumeration: a null *handle yields the one font, and passing the returned handle
// back ends the search with null and EFI_NOT_FOUND.
EFI_STATUS HiiFont::GetFontInfo(EFI_FONT_HANDLE *handle, const EFI_FONT_DISPLAY_INFO *in, EFI_FONT_DISPLAY_INFO **out, const CHAR16 *text) {
  if (handle == nullptr) return EFI_INVALID_PARAMETER;
  // One font: the system font. A handle already on it means there is no next one.
  if (*handle != nullptr) {
    *handle = nullptr;
    return EFI_NOT_FOUND;
  }
  // Name, size and style must each pass, by a mask bit that waives the test, by an empty or zero
  // field, or by an exact match.
  if (in != nullptr) {
    EFI_FONT_INFO_MASK m = in->FontInfoMask;
    bool name_ok = (m & (EFI_FONT_INFO_SYS_FONT | EFI_FONT_INFO_ANY_FONT)) || in->FontInfo.FontName[0] == 0 ||
                   std::u16string(in->FontInfo.FontName) == kFontName;
    bool size_ok = (m & (EFI_FONT_INFO_SYS_SIZE | EFI_FONT_INFO_ANY_SIZE | EFI_FONT_INFO_RESIZE)) || in->FontInfo.FontSize == 0 ||
                   in->FontInfo.FontSize == kCellHeight;
    bool style_ok = (m & (EFI_FONT_INFO_SYS_STYLE | EFI_FONT_INFO_ANY_STYLE | EFI_FONT_INFO_RESTYLE)) || in->FontInfo.FontStyle == EFI_HII_FONT_STYLE_NORMAL;
    if (!name_ok || !size_ok || !style_ok) return EFI_NOT_FOUND;
  }
  if (text != nullptr)
    for (const CHAR16 *c = text; *c; ++c)
      if (!GlyphOf(*c).known) return EFI_NOT_FOUND;
  if (out != nullptr) {
    std::u16string name(kFontName);
    // FontName runs past the declared end of the structure, so the size is counted from its offset
    // plus the name and its terminator.
    size_t bytes = offsetof(EFI_FONT_DISPLAY_INFO, FontInfo) + offsetof(EFI_FONT_INFO, FontName) + (name.size() + 1) * sizeof(CHAR16);
    auto *info = static_cast<EFI_FONT_DISPLAY_INFO *>(PoolAllocate(bs_, bytes < sizeof(EFI_FONT_DISPLAY_INFO) ? sizeof(EFI_FONT_DISPLAY_INFO) : bytes));
    if (info == nullptr) return EFI_OUT_OF_RESOURCES;
    Colours(in, &info->ForegroundColor, &info->BackgroundColor);
    // With mask 0, passing this result back to Colours gives the same two colours.
    info->FontInfoMask = 0;
    info->FontInfo.FontStyle = EFI_HII_FONT_STYLE_NORMAL;
    info->FontInfo.FontSize = kCellHeight;
    memcpy(info->FontInfo.FontName, name.c_str(), (name.size() + 1) * sizeof(CHAR16));
    *out = info;
  }
  *handle = &font_token_;
  return EFI_SUCCESS;
}

}  // namespace host
