// The HII font: glyph cells from the host console font and from simple-font
// packages, and strings rendered into new and given images.
#include <array>
#include <cstring>

#include "hii_fixture.h"
#include "platform/hii/hii_font.h"

namespace hiitest {
namespace {

// Renders glyphs and strings through the HII font protocol and checks the resulting pixels. Images
// that the protocol allocates are collected in the fixture and freed in TearDown, while images
// that a test supplies live in the fixture's canvas and must never be put in that collection.
// Pixels are judged by three colours: foreground, background and a paint colour that fills
// supplied images beforehand, so untouched pixels can be told from drawn background. Expected
// cells come from the console font, a hand-made font package or a glyph fetched separately.
constexpr EFI_GRAPHICS_OUTPUT_BLT_PIXEL kFg = {0x10, 0x20, 0x30, 0};
constexpr EFI_GRAPHICS_OUTPUT_BLT_PIXEL kBg = {0xF0, 0xE0, 0xD0, 0};
constexpr EFI_GRAPHICS_OUTPUT_BLT_PIXEL kPaint = {1, 2, 3, 0};

// Leaves out the reserved fourth byte, so what drawing code stores there does not matter.
bool Same(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &a, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &b) {
  return a.Blue == b.Blue && a.Green == b.Green && a.Red == b.Red;
}

// Holds the font under test and the images it produces. Member order matters: font is built from
// the base fixture's database, string and boot services objects, and fp is taken from font, so
// font has to be declared first.
class FontTest : public HiiTest {
 protected:
  FontTest() {
    info.ForegroundColor = kFg;
    info.BackgroundColor = kBg;
    info.FontInfoMask = 0;
  }
  void TearDown() override {
    // An allocated image is two pool buffers. The bitmap goes first because its pointer is stored
    // in the other one, and both go before the base TearDown.
    for (EFI_IMAGE_OUTPUT *img : images) {
      bs->FreePool(img->Image.Bitmap);
      bs->FreePool(img);
    }
    HiiTest::TearDown();
  }
  EFI_IMAGE_OUTPUT *Glyph(char16_t c, EFI_STATUS expect = EFI_SUCCESS) {
    // GetGlyph refuses an output pointer that is not null, so each call starts with a fresh one.
    EFI_IMAGE_OUTPUT *img = nullptr;
    EXPECT_EQ(fp->GetGlyph(fp, c, &info, &img, nullptr), expect);
    // Kept on any status that delivered an image, since a warning for an unknown glyph also comes
    // with one.
    if (img != nullptr) images.push_back(img);
    return img;
  }
  // The image's pixels as text: '#' for the foreground, '.' for the background, '?' else.
  static std::string Art(const EFI_IMAGE_OUTPUT *img, unsigned x0, unsigned y0, unsigned w, unsigned h, unsigned stride) {
    std::string s;
    for (unsigned y = y0; y < y0 + h; ++y) {
      for (unsigned x = x0; x < x0 + w; ++x) {
        // The stride is the full image width in pixels, which lets a single cell be read out of a
        // wider image.
        const auto &p = img->Image.Bitmap[y * stride + x];
        s += Same(p, kFg) ? '#' : Same(p, kBg) ? '.' : '?';
      }
      s += '\n';
    }
    return s;
  }
  // Start index, end index and width of each row; frees the row array.
  std::vector<std::array<UINTN, 3>> Rows(EFI_HII_ROW_INFO *rows, UINTN count) {
    std::vector<std::array<UINTN, 3>> out;
    for (UINTN i = 0; i < count; ++i) {
      EXPECT_EQ(rows[i].LineHeight, 19u);
      out.push_back({rows[i].StartIndex, rows[i].EndIndex, rows[i].LineWidth});
    }
    // The values were copied out above; the caller's pointer must not be used again until another
    // call fills it.
    bs->FreePool(rows);
    return out;
  }
  // Sets up a supplied image filled with paint. The returned pointer always refers to the same
  // canvas, so a second call replaces the first image and its pixels.
  EFI_IMAGE_OUTPUT *Given(unsigned w, unsigned h) {
    pixels.assign(size_t(w) * h, kPaint);
    canvas.Width = UINT16(w);
    canvas.Height = UINT16(h);
    canvas.Image.Bitmap = pixels.data();
    return &canvas;
  }

  host::HiiFont font{db, str, bs};
  EFI_HII_FONT_PROTOCOL *fp = font.Protocol();
  EFI_FONT_DISPLAY_INFO info{};
  std::vector<EFI_IMAGE_OUTPUT *> images;
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> pixels;
  EFI_IMAGE_OUTPUT canvas{};
};

}  // namespace

TEST_F(FontTest, NarrowGlyphsComeFromTheConsoleFontInA19RowCell) {
  ASSERT_TRUE(font.ConsoleFontLoaded()) << "console font " << host::ConsoleFont::kDefaultPath;
  // Loaded a second time and read directly, so the expected bits do not pass through the code
  // under test.
  auto console = host::ConsoleFont::Load(host::ConsoleFont::kDefaultPath);
  ASSERT_TRUE(console.has_value());
  for (char16_t c : {u'A', u'g', u'0', u'\u00e9', u'\u0416'}) {
    EFI_IMAGE_OUTPUT *img = Glyph(c);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->Width, 8);
    EXPECT_EQ(img->Height, 19);
    const uint8_t *bits = console->Glyph(c);
    ASSERT_NE(bits, nullptr);
    int lit = 0;
    for (unsigned y = 0; y < 19; ++y) {
      for (unsigned x = 0; x < 8; ++x) {
        // The 16 font rows sit in cell rows 1 to 16; rows 0, 17 and 18 are background. The highest
        // bit is the leftmost pixel, so 0x80 >> 0 belongs to x = 0.
        bool on = y >= 1 && y < 17 && (bits[y - 1] & (0x80 >> x));
        lit += on;
        EXPECT_TRUE(Same(img->Image.Bitmap[y * 8 + x], on ? kFg : kBg)) << char(c) << " at " << x << "," << y;
      }
    }
    // Without this a blank font glyph and a blank image would agree and prove nothing.
    EXPECT_GT(lit, 5);
  }
  UINTN baseline = 0;
  EFI_IMAGE_OUTPUT *img = nullptr;
  ASSERT_EQ(fp->GetGlyph(fp, u'x', nullptr, &img, &baseline), EFI_SUCCESS);
  images.push_back(img);
  EXPECT_EQ(baseline, host::HiiFont::kBaseline);
  // img still points to the glyph from the call before, which is what makes the request invalid.
  // That image is already in the collection, so it is freed just once.
  EXPECT_EQ(fp->GetGlyph(fp, u'x', nullptr, &img, nullptr), EFI_INVALID_PARAMETER);  // *Blt must be null
  EXPECT_EQ(fp->GetGlyph(fp, u'x', nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(FontTest, UnknownCharactersGetTheReplacementAndIdeographsAWideCell) {
  EFI_IMAGE_OUTPUT *repl = Glyph(0xFFFD);
  // A character without a glyph gives a warning, not an error: the image is still there and shows
  // the same cell as U+FFFD.
  EFI_IMAGE_OUTPUT *unknown = Glyph(0xE123, EFI_WARN_UNKNOWN_GLYPH);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->Width, 8);  // the glyph width in pixels
  EXPECT_EQ(Art(unknown, 0, 0, 8, 19, 8), Art(repl, 0, 0, 8, 19, 8));
  for (char16_t c : {u'\u4e2d', u'\uac00', u'\u3042', u'\uff21'}) {
    EFI_IMAGE_OUTPUT *wide = Glyph(c);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->Width, 16);
    EXPECT_EQ(wide->Height, 19);
  }
  EXPECT_FALSE(host::HiiFont::IsWide(u'A'));
  // U+303F lies among the CJK symbols but is a half-width character, so a plain range test would
  // get it wrong.
  EXPECT_FALSE(host::HiiFont::IsWide(0x303F));
}

TEST_F(FontTest, SimpleFontPackagesOfTheDatabaseComeFirst) {
  Bytes body;
  Put16(body, 1);  // one narrow glyph
  Put16(body, 1);  // one wide glyph
  Put16(body, u'A');
  // After the attribute byte come 19 row bytes, 22 bytes per narrow glyph. Row 5 is solid and the
  // others are 0x81, so rows 4 to 6 read as edge, bar, edge.
  body.push_back(0);
  for (int r = 0; r < 19; ++r) body.push_back(r == 5 ? 0xFF : 0x81);
  Put16(body, 0x4E00);
  body.push_back(EFI_GLYPH_WIDE);
  // A wide glyph stores its whole left half, then its whole right half, then three bytes of
  // padding: 2 + 1 + 19 + 19 + 3 = 44. Each row joins 0x80 and 0x01 into one pixel at either edge.
  for (int r = 0; r < 19; ++r) body.push_back(0x80);
  for (int r = 0; r < 19; ++r) body.push_back(0x01);
  body.insert(body.end(), {0, 0, 0});
  Add(PackageList(kListGuid, {Package(EFI_HII_PACKAGE_SIMPLE_FONTS, body)}));
  EFI_IMAGE_OUTPUT *a = Glyph(u'A');
  EXPECT_EQ(Art(a, 0, 4, 8, 3, 8), "#......#\n########\n#......#\n");
  EFI_IMAGE_OUTPUT *wide = Glyph(0x4E00);
  ASSERT_EQ(wide->Width, 16);
  EXPECT_EQ(Art(wide, 0, 0, 16, 1, 16), "#..............#\n");
}

TEST_F(FontTest, StringToANewImageHasARowPerLine) {
  EFI_IMAGE_OUTPUT *img = nullptr;
  EFI_HII_ROW_INFO *rows = nullptr;
  UINTN count = 0;
  // One entry per character of the string, with CR and LF counted: A0 B1 CR2 LF3 C4 D5 E6.
  UINTN columns[7];
  ASSERT_EQ(fp->StringToImage(fp, EFI_HII_OUT_FLAG_WRAP, u"AB\r\nCDE", &info, &img, 0, 0, &rows, &count, columns), EFI_SUCCESS);
  images.push_back(img);
  EXPECT_EQ(img->Width, 24);
  EXPECT_EQ(img->Height, 38);
  // End indexes are inclusive and the line break belongs to neither row. The longest row sets the
  // image width, 3 * 8 = 24, and two rows give 2 * 19 = 38.
  EXPECT_EQ(Rows(rows, count), (std::vector<std::array<UINTN, 3>>{{0, 1, 16}, {4, 6, 24}}));
  EXPECT_EQ(columns[0], 0u);
  EXPECT_EQ(columns[1], 8u);
  EXPECT_EQ(columns[2], ~UINTN(0));  // the line break draws nothing
  EXPECT_EQ(columns[5], 8u);
  // Each cell is the character's glyph; the free space of the short row is background.
  EXPECT_EQ(Art(img, 8, 19, 8, 19, 24), Art(Glyph(u'D'), 0, 0, 8, 19, 8));
  EXPECT_EQ(Art(img, 0, 0, 8, 19, 24), Art(Glyph(u'A'), 0, 0, 8, 19, 8));
  std::string blank;
  for (int i = 0; i < 19; ++i) blank += "........\n";
  EXPECT_EQ(Art(img, 16, 0, 8, 19, 24), blank);

  // Wide characters take two cells.
  EFI_IMAGE_OUTPUT *mixed = nullptr;
  ASSERT_EQ(fp->StringToImage(fp, 0, u"a\u4e2db", nullptr, &mixed, 0, 0, nullptr, nullptr, nullptr), EFI_SUCCESS);
  images.push_back(mixed);
  // 8 + 16 + 8 pixels.
  EXPECT_EQ(mixed->Width, 32);
  EXPECT_EQ(mixed->Height, 19);
  // An empty string is one empty row.
  EFI_IMAGE_OUTPUT *empty = nullptr;
  ASSERT_EQ(fp->StringToImage(fp, 0, u"", nullptr, &empty, 0, 0, nullptr, &count, nullptr), EFI_SUCCESS);
  images.push_back(empty);
  EXPECT_EQ(empty->Width, 0);
  EXPECT_EQ(count, 1u);
}

TEST_F(FontTest, WrapBreaksAtBlanksThatFit) {
  Given(48, 19 * 4);
  EFI_IMAGE_OUTPUT *img = &canvas;
  EFI_HII_ROW_INFO *rows = nullptr;
  UINTN count = 0;
  // Six cells fit in 48 pixels. "Hello" ends before the blank at index 5; "big wo" would fill the
  // next row but breaks a word, so it goes back to the blank at 9. "world!" is exactly 48 wide and
  // still fits. The blanks at the breaks are in no row.
  ASSERT_EQ(fp->StringToImage(fp, EFI_HII_OUT_FLAG_WRAP, u"Hello big world!", &info, &img, 0, 0, &rows, &count, nullptr), EFI_SUCCESS);
  // "Hello" "big" "world!" in rows of six cells.
  EXPECT_EQ(Rows(rows, count), (std::vector<std::array<UINTN, 3>>{{0, 4, 40}, {6, 8, 24}, {10, 15, 48}}));
  EXPECT_EQ(Art(img, 0, 19, 8, 19, 48), Art(Glyph(u'b'), 0, 0, 8, 19, 8));
  EXPECT_TRUE(Same(pixels[19 * 3 * 48], kPaint));  // the fourth row is untouched

  // A word longer than the row breaks at the last character that fits.
  Given(24, 19 * 2);
  img = &canvas;
  ASSERT_EQ(fp->StringToImage(fp, EFI_HII_OUT_FLAG_WRAP, u"ABCDE", &info, &img, 0, 0, &rows, &count, nullptr), EFI_SUCCESS);
  // Three cells fit and there is no blank to go back to, so the break falls after C.
  EXPECT_EQ(Rows(rows, count), (std::vector<std::array<UINTN, 3>>{{0, 2, 24}, {3, 4, 16}}));
}

TEST_F(FontTest, ClippingAndTransparency) {
  // 20 pixels wide: two whole cells and half a third.
  Given(20, 19);
  EFI_IMAGE_OUTPUT *img = &canvas;
  UINTN columns[3];
  // The third cell would cover x = 16 to 23, past the edge at 20. CLEAN_X drops it whole, and its
  // column is reported as not drawn.
  ASSERT_EQ(fp->StringToImage(fp, EFI_HII_OUT_FLAG_CLIP | EFI_HII_OUT_FLAG_CLIP_CLEAN_X, u"MMM", &info, &img, 0, 0, nullptr, nullptr, columns),
            EFI_SUCCESS);
  EXPECT_EQ(columns[1], 8u);
  EXPECT_EQ(columns[2], ~UINTN(0));
  for (unsigned y = 0; y < 19; ++y)
    for (unsigned x = 16; x < 20; ++x) EXPECT_TRUE(Same(pixels[y * 20 + x], kPaint));
  // Without clean clipping the third glyph is cut at the edge.
  ASSERT_EQ(fp->StringToImage(fp, EFI_HII_OUT_FLAG_CLIP, u"MMM", &info, &img, 0, 0, nullptr, nullptr, columns), EFI_SUCCESS);
  // The same canvas is used again, and this pixel was still paint after the first call. Row 0 of a
  // cell is above the glyph, so the cut cell shows background here.
  EXPECT_TRUE(Same(pixels[0 * 20 + 16], kBg));
  // Placed lower, a row that does not fit whole is left out under CLEAN_Y.
  Given(16, 30);
  img = &canvas;
  ASSERT_EQ(fp->StringToImage(fp, EFI_HII_OUT_FLAG_CLIP | EFI_HII_OUT_FLAG_CLIP_CLEAN_Y, u"A", &info, &img, 0, 15, nullptr, nullptr, nullptr),
            EFI_SUCCESS);
  for (const auto &p : pixels) EXPECT_TRUE(Same(p, kPaint));
  // Transparent: only the glyph's own pixels change.
  Given(8, 19);
  img = &canvas;
  ASSERT_EQ(fp->StringToImage(fp, EFI_HII_OUT_FLAG_TRANSPARENT, u"o", &info, &img, 0, 0, nullptr, nullptr, nullptr), EFI_SUCCESS);
  std::string art = Art(img, 0, 0, 8, 19, 8);
  EXPECT_EQ(art.find('.'), std::string::npos);
  EXPECT_NE(art.find('#'), std::string::npos);
  EXPECT_NE(art.find('?'), std::string::npos);  // the paint shows through
  // Missing glyphs can be left out entirely.
  EFI_IMAGE_OUTPUT *fresh = nullptr;
  // The private-use character has no glyph and is dropped, leaving two cells of 8. Because fresh
  // is null, a new image is allocated and has to be freed.
  ASSERT_EQ(fp->StringToImage(fp, EFI_HII_IGNORE_IF_NO_GLYPH, u"a\ue000b", &info, &fresh, 0, 0, nullptr, nullptr, nullptr), EFI_SUCCESS);
  images.push_back(fresh);
  EXPECT_EQ(fresh->Width, 16);
}

TEST_F(FontTest, InvalidRequestsAreRefused) {
  EFI_IMAGE_OUTPUT *img = nullptr;
  EXPECT_EQ(fp->StringToImage(fp, 0, nullptr, nullptr, &img, 0, 0, nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(fp->StringToImage(fp, 0, u"x", nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(fp->StringToImage(fp, EFI_HII_OUT_FLAG_CLIP_CLEAN_X, u"x", nullptr, &img, 0, 0, nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
  // The same flags are accepted elsewhere with a supplied image; here the image pointer is null,
  // so there is nothing to draw over and no screen to draw to.
  EXPECT_EQ(fp->StringToImage(fp, EFI_HII_OUT_FLAG_TRANSPARENT, u"x", nullptr, &img, 0, 0, nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(fp->StringToImage(fp, EFI_HII_DIRECT_TO_SCREEN, u"x", nullptr, &img, 0, 0, nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(img, nullptr);
}

namespace {

// A graphics output over a small framebuffer, enough for direct drawing.
struct FakeScreen {
  static constexpr unsigned kW = 32, kH = 24;
  EFI_GRAPHICS_OUTPUT_PROTOCOL gop{};
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> fb = std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL>(kW * kH, kPaint);
  static inline FakeScreen *self;
  FakeScreen() {
    self = this;
    gop.Blt = [](EFI_GRAPHICS_OUTPUT_PROTOCOL *, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buf, EFI_GRAPHICS_OUTPUT_BLT_OPERATION op, UINTN sx, UINTN sy, UINTN dx,
                 UINTN dy, UINTN w, UINTN h, UINTN) EFIAPI -> EFI_STATUS {
      for (UINTN y = 0; y < h; ++y)
        for (UINTN x = 0; x < w; ++x) {
          // Copies in both directions, with buffer rows taken to be exactly w pixels wide; the
          // last argument is ignored. Other operations return success and change nothing.
          if (op == EfiBltBufferToVideo) self->fb[(dy + y) * kW + dx + x] = buf[(sy + y) * w + sx + x];
          if (op == EfiBltVideoToBltBuffer) buf[(dy + y) * w + dx + x] = self->fb[(sy + y) * kW + sx + x];
        }
      return EFI_SUCCESS;
    };
  }
};

}  // namespace

TEST_F(FontTest, DirectToScreenDrawsThroughGraphicsOutput) {
  FakeScreen screen;
  EFI_IMAGE_OUTPUT target{FakeScreen::kW, FakeScreen::kH, {}};
  // The image holds either a bitmap or a screen pointer, chosen by EFI_HII_DIRECT_TO_SCREEN. The
  // target is a local, so it must not be put in the collection that TearDown frees.
  target.Image.Screen = &screen.gop;
  EFI_IMAGE_OUTPUT *img = &target;
  ASSERT_EQ(fp->StringToImage(fp, EFI_HII_DIRECT_TO_SCREEN | EFI_HII_OUT_FLAG_TRANSPARENT, u"H", &info, &img, 8, 2, nullptr, nullptr, nullptr),
            EFI_SUCCESS);
  EFI_IMAGE_OUTPUT *h = Glyph(u'H');
  for (unsigned y = 0; y < 19; ++y)
    for (unsigned x = 0; x < 8; ++x) {
      bool on = Same(h->Image.Bitmap[y * 8 + x], kFg);
      // The text was placed at 8, 2, so cell pixel x, y is at 8 + x, 2 + y on the screen. Where
      // the glyph is not set, the paint must still be there.
      EXPECT_TRUE(Same(screen.fb[(2 + y) * FakeScreen::kW + 8 + x], on ? kFg : kPaint));
    }
  EXPECT_TRUE(Same(screen.fb[0], kPaint));
}

TEST_F(FontTest, StringIdsAndFontInfo) {
  EFI_HII_HANDLE h = Add(PackageList(kListGuid, {StringPackage("en-US", {{1, u"OK"}}), StringPackage("de-DE", {{1, u"Gut!"}})}));
  EFI_IMAGE_OUTPUT *img = nullptr;
  ASSERT_EQ(fp->StringIdToImage(fp, 0, h, 1, "de-DE", &info, &img, 0, 0, nullptr, nullptr, nullptr), EFI_SUCCESS);
  images.push_back(img);
  EXPECT_EQ(img->Width, 32);
  // Reset so that the next call allocates a new image instead of drawing into the last one.
  img = nullptr;
  ASSERT_EQ(fp->StringIdToImage(fp, 0, h, 1, nullptr, &info, &img, 0, 0, nullptr, nullptr, nullptr), EFI_SUCCESS);
  images.push_back(img);
  EXPECT_EQ(img->Width, 16);  // the list's first language
  img = nullptr;
  EXPECT_EQ(fp->StringIdToImage(fp, 0, h, 2, "en-US", &info, &img, 0, 0, nullptr, nullptr, nullptr), EFI_NOT_FOUND);

  EFI_FONT_HANDLE fh = nullptr;
  EFI_FONT_DISPLAY_INFO *out = nullptr;
  // A null handle starts the search at the first font. Passing the returned handle back continues
  // after it, and running out of fonts sets the handle to null again.
  ASSERT_EQ(fp->GetFontInfo(fp, &fh, nullptr, &out, u"Hello"), EFI_SUCCESS);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->FontInfo.FontSize, 19);
  EXPECT_EQ(std::u16string(out->FontInfo.FontName), host::HiiFont::kFontName);
  bs->FreePool(out);
  EXPECT_NE(fh, nullptr);
  EXPECT_EQ(fp->GetFontInfo(fp, &fh, nullptr, nullptr, nullptr), EFI_NOT_FOUND);  // only one font
  EXPECT_EQ(fh, nullptr);
  EXPECT_EQ(fp->GetFontInfo(fp, &fh, nullptr, nullptr, u"a\ue000"), EFI_NOT_FOUND);  // a character it lacks
  // The font name is a variable-length tail of the structure, so the buffer is given 32 bytes
  // beyond the fixed part.
  std::vector<uint8_t> raw(sizeof(EFI_FONT_DISPLAY_INFO) + 32);
  auto *want = reinterpret_cast<EFI_FONT_DISPLAY_INFO *>(raw.data());
  // The only font has size 19, so asking for 24 finds nothing until the mask says that any size
  // will do.
  want->FontInfo.FontSize = 24;
  EXPECT_EQ(fp->GetFontInfo(fp, &fh, want, nullptr, nullptr), EFI_NOT_FOUND);
  want->FontInfoMask = EFI_FONT_INFO_ANY_SIZE;
  EXPECT_EQ(fp->GetFontInfo(fp, &fh, want, nullptr, nullptr), EFI_SUCCESS);
}

}  // namespace hiitest
