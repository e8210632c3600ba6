/*
 * Turns a binary PPM into grey levels and looks for a text in it by drawing the text with FreeType
 * and sliding that drawing over the picture. Open must succeed before drawing can yield anything;
 * Find calls Draw once per pixel size and scores each position inside the clipped region, keeping
 * the best. Failures in drawing travel as an empty Grey, which Find passes over, so a search with
 * no usable size or place ends with the default Match and its score of -1.
 */
#include "tools/ovmfcheck/screen_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace screentext {

namespace {

// The next number of a PPM header after blanks and comments.
bool HeaderNumber(const std::vector<uint8_t> &f, size_t *at, long *value) {
  // Loops because a comment may be followed by more blanks or another comment.
  for (;;) {
    while (*at < f.size() && std::isspace(f[*at])) ++*at;
    if (*at < f.size() && f[*at] == '#') {
      while (*at < f.size() && f[*at] != '\n') ++*at;
      continue;
    }
    break;
  }
  long v = 0;
  size_t digits = 0;
  // Stops after nine digits so the value cannot overflow a 32-bit long. A ninth digit also makes
  // the return value false, so 99999999 is the largest number accepted.
  while (*at < f.size() && std::isdigit(f[*at]) && digits < 9) {
    v = v * 10 + (f[*at] - '0');
    ++*at;
    ++digits;
  }
  *value = v;
  return digits > 0 && digits < 9;
}

}  // namespace

std::optional<Grey> ReadPpm(const std::vector<uint8_t> &file, std::string *error) {
  if (file.size() < 2 || file[0] != 'P' || file[1] != '6') {
    *error = "not a binary PPM";
    return std::nullopt;
  }
  size_t at = 2;
  long w = 0, h = 0, maxval = 0;
  if (!HeaderNumber(file, &at, &w) || !HeaderNumber(file, &at, &h) || !HeaderNumber(file, &at, &maxval) || at >= file.size() ||
      !std::isspace(file[at])) {
    *error = "a malformed PPM header";
    return std::nullopt;
  }
  // Exactly one blank ends the header. Skipping more would eat pixels, since a sample byte may
  // itself have the value of a blank.
  ++at;
  if (maxval != 255 || w < 1 || h < 1 || w > 16384 || h > 16384) {
    *error = "a PPM of an unsupported size or depth";
    return std::nullopt;
  }
  // The 16384 limit keeps count * 3 at 805306368 or less, which fits even a 32-bit size_t. Bytes
  // after the last pixel are ignored.
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (file.size() - at < count * 3) {
    *error = "a PPM shorter than its pixels";
    return std::nullopt;
  }
  Grey g;
  g.width = static_cast<int>(w);
  g.height = static_cast<int>(h);
  g.pixels.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t *p = file.data() + at + 3 * i;
    // The weights add up to 1, so white gives 1.0 and pure green 0.587.
    g.pixels[i] = (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f;
  }
  return g;
}

bool Reader::Open(const std::string &font) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  if (FT_New_Face(library, font.c_str(), 0, &face) != 0) {
    FT_Done_FreeType(library);
    return false;
  }
  // The members are set only once both steps have worked, so after a failed first Open the face
  // stays null and Draw returns an empty picture.
  library_ = library;
  face_ = face;
  return true;
}

Reader::~Reader() {
  // The face goes first, because FT_Done_FreeType also frees the faces that belong to the library.
  if (face_ != nullptr) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

Grey Reader::Draw(const std::string &text, int size) const {
  Grey out;
  FT_Face face = static_cast<FT_Face>(face_);
  if (face == nullptr || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) return out;
  // Metrics are in 1/64 pixel, hence the shift by 6. The ascent is the row of the baseline; the
  // descender is normally negative, so subtracting it adds the part below.
  const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  const int height = static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6) + 1;
  // The pen advances in 26.6 units; each glyph lands on the whole pixel.
  long pen = 0;
  struct Placed {
    std::vector<uint8_t> bits;
    int left, top, w, h, pitch;
    long x;
  };
  std::vector<Placed> placed;
  for (unsigned char c : text) {
    // Each byte is taken as one character code, with no UTF-8 decoding. A glyph that fails to load
    // is left out and does not move the pen.
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) continue;
    const FT_Bitmap &b = face->glyph->bitmap;
    Placed p{{}, face->glyph->bitmap_left, face->glyph->bitmap_top, static_cast<int>(b.width), static_cast<int>(b.rows), b.pitch, pen};
    // The bits are copied because the next FT_Load_Char reuses the glyph slot.
    if (b.buffer != nullptr) p.bits.assign(b.buffer, b.buffer + static_cast<size_t>(std::abs(b.pitch)) * b.rows);
    placed.push_back(std::move(p));
    pen += face->glyph->advance.x;
  }
  // Rounds the pen up to whole pixels and adds two spare columns: a pen of 100 gives 163 >> 6 = 2,
  // so a width of 4.
  out.width = static_cast<int>((pen + 63) >> 6) + 2;
  out.height = height;
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0.0f);
  for (const Placed &p : placed) {
    // The pen is rounded to the nearest pixel: 100 gives 132 >> 6 = 2. With an ascent of 12, a
    // glyph whose top is 9 above the baseline starts at row 3.
    const int x0 = static_cast<int>((p.x + 32) >> 6) + p.left, y0 = ascent - p.top;
    for (int r = 0; r < p.h; ++r)
      for (int c = 0; c < p.w; ++c) {
        const int x = x0 + c, y = y0 + r;
        if (x < 0 || y < 0 || x >= out.width || y >= out.height) continue;
        float &px = out.pixels[static_cast<size_t>(y) * out.width + x];
        // Neighbouring glyphs may overlap, so coverage adds up and is capped at 1.
        px = std::min(1.0f, px + p.bits[static_cast<size_t>(r) * std::abs(p.pitch) + c] / 255.0f);
      }
  }
  return out;
}

Match Reader::Find(const Grey &picture, const std::string &text, int x0, int y0, int x1, int y1, int min_size, int max_size) const {
  Match best;
  // Clipping to the picture keeps the row pointers below in bounds. A region left empty fits no
  // drawing and yields no match.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, picture.width);
  y1 = std::min(y1, picture.height);
  for (int size = min_size; size <= max_size; ++size) {
    const Grey t = Draw(text, size);
    if (t.width == 0 || t.width > x1 - x0 || t.height > y1 - y0) continue;
    const size_t n = t.pixels.size();
    double mean = 0;
    for (float v : t.pixels) mean += v;
    mean /= static_cast<double>(n);
    std::vector<float> centred(n);
    double tvar = 0;
    for (size_t i = 0; i < n; ++i) {
      // With the mean taken out, the template sums to zero, so the picture's own mean drops out of
      // the cross sum and need not be subtracted there.
      centred[i] = static_cast<float>(t.pixels[i] - mean);
      tvar += static_cast<double>(centred[i]) * centred[i];
    }
    // A text without ink, such as spaces, has no variance to correlate with.
    if (tvar <= 0) continue;
    for (int y = y0; y + t.height <= y1; ++y)
      for (int x = x0; x + t.width <= x1; ++x) {
        double sum = 0, sum2 = 0, cross = 0;
        for (int r = 0; r < t.height; ++r) {
          const float *row = &picture.pixels[static_cast<size_t>(y + r) * picture.width + x];
          const float *trow = &centred[static_cast<size_t>(r) * t.width];
          for (int c = 0; c < t.width; ++c) {
            const float v = row[c];
            sum += v;
            sum2 += static_cast<double>(v) * v;
            cross += static_cast<double>(v) * trow[c];
          }
        }
        // The sum of squared deviations from the patch mean: four pixels 0, 0, 1, 1 give 2 - 2 * 2
        // / 4 = 1. A flat patch comes out near zero and is skipped, as it would divide by zero.
        const double pvar = sum2 - sum * sum / static_cast<double>(n);
        if (pvar <= 1e-9) continue;
        // Light text on a dark page and dark text on a light one alike.
        const double score = std::fabs(cross) / std::sqrt(pvar * tvar);
        // The strict comparison keeps the first of equal scores: the smaller size, then the higher
        // row, then the column further left.
        if (score > best.score) best = {score, x, y, size};
      }
  }
  return best;
}

}  // namespace screentext
