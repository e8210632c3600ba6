#include "sim/board/board_pictures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "interfaces/board/front_end_pictures.h"

namespace sim {
namespace {

// ARGB colours.
constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kAccent = 0xFF1CA6C8;
constexpr uint32_t kOrange = 0xFFF08040;
constexpr uint32_t kSlate = 0xFF2A3A4C;
constexpr uint32_t kSlateHover = 0xFF3C5570;
constexpr uint32_t kGrey = 0xFF7D8894;

uint32_t Mix(uint32_t a, uint32_t b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    const double ca = (a >> s) & 0xFF, cb = (b >> s) & 0xFF;
    out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << s;
  }
  return out;
}

// A picture of ARGB pixels with the few drawing steps the set needs; every
// step blends over what is there by the colour's alpha times a coverage.
struct Picture {
  int w, h;
  std::vector<uint32_t> px;
  Picture(int W, int H, uint32_t Fill = kClear) : w(W), h(H), px(size_t(W) * H, Fill) {}

  void Blend(int x, int y, uint32_t c, double cover = 1.0) {
    if (x < 0 || y < 0 || x >= w || y >= h || cover <= 0) return;
    uint32_t &d = px[size_t(y) * w + x];
    const double a = ((c >> 24) / 255.0) * std::min(cover, 1.0);
    const double da = (d >> 24) / 255.0;
    const double oa = a + da * (1 - a);
    if (oa <= 0) return;
    uint32_t out = static_cast<uint32_t>(std::lround(oa * 255)) << 24;
    for (int s = 0; s < 24; s += 8) {
      const double cs = (c >> s) & 0xFF, ds = (d >> s) & 0xFF;
      out |= static_cast<uint32_t>(std::lround((cs * a + ds * da * (1 - a)) / oa)) << s;
    }
    d = out;
  }
  void VerticalGradient(uint32_t top, uint32_t bottom, int from = 0, int to = -1) {
    if (to < 0) to = h;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = Mix(top, bottom, double(y - from) / std::max(1, to - from - 1));
  }
  // A shape given by its signed distance (negative inside), anti-aliased
  // over one pixel.
  void Shape(const std::function<double(double, double)> &distance, uint32_t c) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Blend(x, y, c, 0.5 - distance(x + 0.5, y + 0.5));
  }
  void RoundRect(double x0, double y0, double x1, double y1, double r, uint32_t c) {
    Shape([=](double x, double y) { return RoundRectDistance(x, y, x0, y0, x1, y1, r); }, c);
  }
  void RoundFrame(double x0, double y0, double x1, double y1, double r, double width, uint32_t c) {
    Shape([=](double x, double y) { return std::fabs(RoundRectDistance(x, y, x0, y0, x1, y1, r) + width / 2) - width / 2; }, c);
  }
  static double RoundRectDistance(double x, double y, double x0, double y0, double x1, double y1, double r) {
    const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return std::hypot(x - cx, y - cy) - r;
  }
};

double Circle(double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) - r; }
double Box(double x, double y, double x0, double y0, double x1, double y1) {
  return std::max({x0 - x, x - x1, y0 - y, y - y1});
}
double Ring(double x, double y, double cx, double cy, double r, double width) {
  return std::fabs(Circle(x, y, cx, cy, r)) - width / 2;
}

// The board's bold face for labels; without it the pictures have no text.
class Labeller {
 public:
  Labeller() {
#ifdef BOARD_FONT_FOLDER
    const std::filesystem::path path = std::filesystem::path(BOARD_FONT_FOLDER) / "DejaVuSans-Bold.ttf";
    if (FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) face_ = nullptr;
#endif
  }
  ~Labeller() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  Labeller(const Labeller &) = delete;
  Labeller &operator=(const Labeller &) = delete;

  // Text of the given pixel size centred on (cx, baseline y).
  void Text(Picture &p, const std::u32string &text, int size, uint32_t colour, double cx, int baseline) {
    if (face_ == nullptr || FT_Set_Pixel_Sizes(face_, 0, size) != 0) return;
    long width = 0;
    for (char32_t ch : text)
      if (FT_Load_Char(face_, ch, FT_LOAD_DEFAULT) == 0) width += face_->glyph->advance.x >> 6;
    long pen = std::lround(cx - width / 2.0);
    for (char32_t ch : text) {
      if (FT_Load_Char(face_, ch, FT_LOAD_RENDER) != 0) continue;
      const FT_Bitmap &b = face_->glyph->bitmap;
      for (unsigned row = 0; row < b.rows; ++row)
        for (unsigned col = 0; col < b.width; ++col)
          p.Blend(int(pen + face_->glyph->bitmap_left + col), int(baseline - face_->glyph->bitmap_top + row), colour,
                  b.buffer[row * b.pitch + col] / 255.0);
      pen += face_->glyph->advance.x >> 6;
    }
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

using Pictogram = std::function<void(Picture &, double cx, double cy, uint32_t colour)>;

// The front page's pictograms, about 48 pixels across.
void Gear(Picture &p, double cx, double cy, uint32_t c) {
  p.Shape(
      [=](double x, double y) {
        const double r = std::hypot(x - cx, y - cy), a = std::atan2(y - cy, x - cx);
        const double tooth = std::cos(8 * a) > 0.3 ? 22.0 : 17.0;
        return std::max(r - tooth, 8 - r);
      },
      c);
}
void Leave(Picture &p, double cx, double cy, uint32_t c) {
  p.RoundFrame(cx - 22, cy - 20, cx + 4, cy + 20, 3, 4, c);
  p.Shape([=](double x, double y) { return Box(x, y, cx - 8, cy - 3, cx + 14, cy + 3); }, c);
  p.Shape([=](double x, double y) { return std::max(std::fabs(y - cy) - (cx + 24 - x) * 0.9, (cx + 12) - x); }, c);
}
void Prompt(Picture &p, double cx, double cy, uint32_t c) {
  p.RoundFrame(cx - 24, cy - 18, cx + 24, cy + 18, 4, 3, c);
  p.Shape([=](double x, double y) { return std::fabs(std::fabs(y - cy + 2) - (x - (cx - 14))) - 2.2 + (x > cx - 4 ? 10 : 0); }, c);
  p.Shape([=](double x, double y) { return Box(x, y, cx - 2, cy + 7, cx + 14, cy + 10); }, c);
}
void Priority(Picture &p, double cx, double cy, uint32_t c) {
  for (int i = 0; i < 3; ++i) {
    const double y = cy - 16 + i * 14, right = cx + 22 - i * 10;
    p.RoundRect(cx - 22, y, right, y + 8, 3, c);
  }
}
void MenuList(Picture &p, double cx, double cy, uint32_t c) {
  for (int i = 0; i < 3; ++i) {
    const double y = cy - 14 + i * 14;
    p.Shape([=](double x, double yy) { return Circle(x, yy, cx - 19, y, 3.5); }, c);
    p.RoundRect(cx - 10, y - 3, cx + 22, y + 3, 2, c);
  }
}

// The boot devices' icons, about 32 pixels across.
void HardDisk(Picture &p, double cx, double cy, uint32_t c) {
  p.RoundFrame(cx - 16, cy - 11, cx + 16, cy + 11, 3, 3, c);
  p.Shape([=](double x, double y) { return Circle(x, y, cx + 9, cy + 4, 2.5); }, c);
  p.Shape([=](double x, double y) { return Box(x, y, cx - 11, cy + 3, cx + 2, cy + 5); }, c);
}
void Usb(Picture &p, double cx, double cy, uint32_t c) {
  p.RoundFrame(cx - 8, cy - 4, cx + 8, cy + 16, 2, 3, c);
  p.Shape([=](double x, double y) { return Box(x, y, cx - 5, cy - 15, cx + 5, cy - 4); }, c);
}
void Network(Picture &p, double cx, double cy, uint32_t c) {
  p.Shape([=](double x, double y) { return Ring(x, y, cx, cy, 14, 2.5); }, c);
  p.Shape([=](double x, double y) { return std::fabs(std::hypot((x - cx) * 2.2, y - cy) - 14 * 1.0) - 2.5; }, c);
  p.Shape([=](double x, double y) { return std::max(std::fabs(y - cy) - 1.2, std::fabs(x - cx) - 14); }, c);
}
void Disc(Picture &p, double cx, double cy, uint32_t c) {
  p.Shape([=](double x, double y) { return std::max(Circle(x, y, cx, cy, 15), 4.5 - std::hypot(x - cx, y - cy)); }, c);
  p.Shape([=](double x, double y) { return Ring(x, y, cx, cy, 9, 1.2); }, 0x60FFFFFF);
}
void Floppy(Picture &p, double cx, double cy, uint32_t c) {
  p.RoundRect(cx - 14, cy - 14, cx + 14, cy + 14, 2, c);
  p.Shape([=](double x, double y) { return Box(x, y, cx - 8, cy - 14, cx + 6, cy - 5); }, 0xFFFFFFFF);
  p.Shape([=](double x, double y) { return Box(x, y, cx - 9, cy + 1, cx + 9, cy + 14); }, 0xFFFFFFFF);
}

// A front page button set: a tile with a pictogram over its label.
void AddButtonSet(host::ImageResource &r, Labeller &label, UINT16 first, const Pictogram &draw, const std::u32string &text) {
  struct Look {
    uint32_t fill, frame;
  };
  const Look looks[PICTURE_SET_SIZE] = {{kSlate, 0x50FFFFFF}, {kSlateHover, 0xA0FFFFFF}, {kAccent, kWhite}};
  for (UINT16 i = 0; i < PICTURE_SET_SIZE; ++i) {
    Picture p(195, 122);
    p.RoundRect(2, 2, 193, 120, 10, looks[i].fill);
    p.RoundFrame(2, 2, 193, 120, 10, i == PICTURE_SET_FOCUSED ? 3 : 1.5, looks[i].frame);
    draw(p, 97.5, 48, kWhite);
    label.Text(p, text, 17, kWhite, 97.5, 103);
    r.AddImage(FRONT_END_PICTURE_PACKAGE, UINT16(first + i), host::MakeBmp32(p.w, p.h, p.px));
  }
}

// A boot page row or tab set: light, hovered and focused (orange) tiles, an
// icon in the first 110 pixels when given (the row's text stands after it).
void AddRowSet(host::ImageResource &r, UINT16 first, int w, int h, const Pictogram *icon) {
  const uint32_t fills[PICTURE_SET_SIZE] = {0xFFFFFFFF, 0xFFDCE4EC, kOrange};
  for (UINT16 i = 0; i < PICTURE_SET_SIZE; ++i) {
    Picture p(w, h);
    p.RoundRect(1, 1, w - 1, h - 1, 6, fills[i]);
    p.RoundFrame(1, 1, w - 1, h - 1, 6, 1, i == PICTURE_SET_FOCUSED ? 0xFFC05010 : 0xFFC8D0D8);
    if (icon != nullptr) (*icon)(p, 55, h / 2.0, i == PICTURE_SET_FOCUSED ? kWhite : kGrey);
    r.AddImage(FRONT_END_PICTURE_PACKAGE, UINT16(first + i), host::MakeBmp32(p.w, p.h, p.px));
  }
}

void AddFramePictures(host::ImageResource &r, Labeller &label) {
  const EFI_GUID &pkg = FRONT_END_PICTURE_PACKAGE;
  Picture background(1024, 768);
  background.VerticalGradient(0xFF0E1722, 0xFF1B2C40);
  r.AddImage(pkg, PICTURE_FRAME_BACKGROUND, host::MakeBmp32(1024, 768, background.px));
  // The overlay: clear, with a thin accent line under the top bar.
  Picture overlay(1024, 768);
  for (int x = 0; x < 1024; ++x) overlay.Blend(x, 76, Mix(0x00000000, kAccent, 1.0 - std::fabs(x - 512) / 512.0));
  r.AddImage(pkg, PICTURE_FRAME_OVERLAY, host::MakeBmp32(1024, 768, overlay.px));
  Picture page(837, 466);
  page.RoundRect(0, 0, 837, 466, 8, 0x40000000);
  page.RoundFrame(0, 0, 837, 466, 8, 1, 0x30FFFFFF);
  r.AddImage(pkg, PICTURE_FRAME_PAGE, host::MakeBmp32(837, 466, page.px));
  Picture logo(67, 14);
  label.Text(logo, U"SETUP", 12, kAccent, 33.5, 12);
  r.AddImage(pkg, PICTURE_FRAME_LOGO, host::MakeBmp32(67, 14, logo.px));
  Picture title(360, 19);
  label.Text(title, U"Setup Utility \u2013 Advanced Mode", 14, 0xFFE0E6EC, 180, 15);
  r.AddImage(pkg, PICTURE_FRAME_TITLE, host::MakeBmp32(360, 19, title.px));
  Picture help(32, 32);
  help.Shape([](double x, double y) { return Circle(x, y, 16, 16, 14); }, kAccent);
  label.Text(help, U"?", 20, kWhite, 16, 23);
  r.AddImage(pkg, PICTURE_FRAME_HELP_ICON, host::MakeBmp32(32, 32, help.px));
  Picture separator(2, 26, 0xFF9FA0A0);
  r.AddImage(pkg, PICTURE_FRAME_SEPARATOR, host::MakeBmp32(2, 26, separator.px));
  Picture chip(24, 24);
  chip.RoundFrame(4, 4, 20, 20, 2, 2, kAccent);
  chip.RoundRect(9, 9, 15, 15, 1, kAccent);
  r.AddImage(pkg, PICTURE_FRAME_HARDWARE_ICON, host::MakeBmp32(24, 24, chip.px));
  Picture mark(24, 24);
  mark.Shape([](double x, double y) { return Ring(x, y, 12, 12, 9, 2.5); }, kAccent);
  r.AddImage(pkg, PICTURE_FRAME_TOP_MARK, host::MakeBmp32(24, 24, mark.px));
}

void AddFrontPagePictures(host::ImageResource &r, Labeller &label) {
  // Dark behind the white title, light behind the dark notice at the bottom.
  Picture background(1024, 768);
  background.VerticalGradient(0xFF13202E, 0xFF2C4258, 0, 420);
  background.VerticalGradient(0xFF2C4258, 0xFFE4E9EE, 420, 768);
  r.AddImage(FRONT_END_PICTURE_PACKAGE, PICTURE_FRONT_PAGE_BACKGROUND, host::MakeBmp32(1024, 768, background.px));
  const Pictogram draws[PICTURE_FRONT_PAGE_BUTTON_COUNT] = {Gear, Leave, Prompt, Priority, MenuList};
  const std::u32string texts[PICTURE_FRONT_PAGE_BUTTON_COUNT] = {U"Setup", U"Exit", U"Shell", U"Boot Priority", U"Boot Menu"};
  for (UINT16 i = 0; i < PICTURE_FRONT_PAGE_BUTTON_COUNT; ++i)
    AddButtonSet(r, label, UINT16(PICTURE_FRONT_PAGE_BUTTONS + i * PICTURE_SET_SIZE), draws[i], texts[i]);
}

void AddBootPagePictures(host::ImageResource &r) {
  Picture background(1024, 768);
  background.VerticalGradient(0xFFF3F5F7, 0xFFD9DFE5);
  for (int y = 140; y < 708; ++y)
    for (int x = 0; x < 320; ++x) background.Blend(x, y, 0x14000000);
  r.AddImage(FRONT_END_PICTURE_PACKAGE, PICTURE_BOOT_PAGE_BACKGROUND, host::MakeBmp32(1024, 768, background.px));
  const uint32_t exits[PICTURE_SET_SIZE] = {kGrey, 0xFF56616D, kOrange};
  for (UINT16 i = 0; i < PICTURE_SET_SIZE; ++i) {
    Picture p(48, 48);
    p.Shape([](double x, double y) { return Circle(x, y, 24, 24, 22); }, exits[i]);
    // A left arrow: a shaft and a head.
    p.Shape([](double x, double y) { return Box(x, y, 17, 21.5, 34, 26.5); }, kWhite);
    p.Shape([](double x, double y) { return std::max(std::fabs(y - 24) - (x - 11), x - 23); }, kWhite);
    r.AddImage(FRONT_END_PICTURE_PACKAGE, UINT16(PICTURE_BOOT_PAGE_EXIT + i), host::MakeBmp32(48, 48, p.px));
  }
  AddRowSet(r, PICTURE_BOOT_ORDER_TAB, 320, 40, nullptr);
  const Pictogram icons[PICTURE_BOOT_DEVICE_ROW_COUNT] = {HardDisk, Usb, Network, Disc, Floppy};
  for (UINT16 i = 0; i < PICTURE_BOOT_DEVICE_ROW_COUNT; ++i)
    AddRowSet(r, UINT16(PICTURE_BOOT_DEVICE_ROWS + i * PICTURE_SET_SIZE), 530, 50, &icons[i]);
}

// The rows' switch: a dark track whose half of the shown value is filled, so
// that "On" and "Off" over it tell which is set; the focused pair has a
// bright frame, the disabled pair a grey fill.
void AddSwitchPictures(host::ImageResource &r) {
  const int w = PICTURE_SWITCH_WIDTH, h = PICTURE_SWITCH_HEIGHT;
  struct Look {
    UINT16 id;
    bool on;
    uint32_t fill, frame;
    double frameWidth;
  };
  const Look looks[] = {
      {PICTURE_SWITCH_NORMAL_ON, true, 0xFFB85A1C, 0xFF56616D, 1},
      {PICTURE_SWITCH_NORMAL_OFF, false, 0xFF56616D, 0xFF56616D, 1},
      {PICTURE_SWITCH_FOCUSED_ON, true, 0xFF8C3F0E, 0xFF1CECFE, 2},
      {PICTURE_SWITCH_FOCUSED_OFF, false, 0xFF46505C, 0xFF1CECFE, 2},
      {PICTURE_SWITCH_DISABLED_ON, true, 0xFF3A424C, 0xFF3A424C, 1},
      {PICTURE_SWITCH_DISABLED_OFF, false, 0xFF3A424C, 0xFF3A424C, 1},
  };
  for (const Look &look : looks) {
    Picture p(w, h);
    p.RoundRect(0.5, 0.5, w - 0.5, h - 0.5, 5, 0xFF1A2430);
    const double x0 = look.on ? 2 : w / 2.0, x1 = look.on ? w / 2.0 : w - 2;
    p.RoundRect(x0, 2, x1, h - 2, 4, look.fill);
    p.RoundFrame(0.5, 0.5, w - 0.5, h - 0.5, 5, look.frameWidth, look.frame);
    r.AddImage(FRONT_END_PICTURE_PACKAGE, look.id, host::MakeBmp32(p.w, p.h, p.px));
  }
}


// The fan tuning page: the chart panel (bright while the chart is worked
// on, dim while the fan list is), the profile slider's track, one set per
// profile button, the curve's point, the fan stop check and the KIV
// preview's background.
void AddFanPictures(host::ImageResource &r) {
  const EFI_GUID &pkg = FRONT_END_PICTURE_PACKAGE;
  const uint32_t panels[2] = {0xFF1E2A36, 0xFF23272B};
  for (UINT16 i = 0; i < 2; ++i) {
    Picture panel(546, 289);
    panel.RoundRect(0, 0, 546, 289, 8, panels[i]);
    panel.RoundFrame(0.5, 0.5, 545.5, 288.5, 8, 1, i == 0 ? 0xFF3C5570 : 0xFF3A3D40);
    // The grid behind the graph (515 x 266 at 21, 11; the graph 10 inside).
    const uint32_t grid = i == 0 ? 0xFF2E3E4E : 0xFF303438;
    for (int k = 0; k <= 10; ++k) {
      const int x = 31 + k * 495 / 10, y = 21 + k * 246 / 10;
      for (int t = 21; t < 267; ++t) panel.Blend(x, t, grid);
      if (k % 2 == 0)
        for (int t = 31; t < 527; ++t) panel.Blend(t, y, grid);
    }
    r.AddImage(pkg, UINT16(1031 + i), host::MakeBmp32(546, 289, panel.px));
  }
  Picture track(341, 15);
  track.RoundRect(0, 5, 341, 10, 2.5, 0xFF56616D);
  r.AddImage(pkg, 1033, host::MakeBmp32(341, 15, track.px));
  const uint32_t fills[PICTURE_SET_SIZE] = {0xFF2C3640, 0xFF3C5570, kOrange};
  for (UINT16 i = 0; i < PICTURE_SET_SIZE; ++i) {
    Picture button(80, 47);
    button.RoundRect(1, 1, 79, 46, 6, fills[i]);
    r.AddImage(pkg, UINT16(1034 + i), host::MakeBmp32(80, 47, button.px));
    Picture point(21, 21);
    point.Shape([](double x, double y) { return Circle(x, y, 10.5, 10.5, 8); }, i == PICTURE_SET_NORMAL ? kWhite : kOrange);
    point.Shape([](double x, double y) { return Circle(x, y, 10.5, 10.5, 4); }, 0xFFFF0000);
    r.AddImage(pkg, UINT16(1027 + i), host::MakeBmp32(21, 21, point.px));
  }
  // The check: ticked (its hover and ticked look), disabled, normal, focused.
  const uint32_t checks[4] = {0xFF1CECFE, 0xFF56616D, 0xFFFFFFFF, 0xFF1CECFE};
  for (UINT16 i = 0; i < 4; ++i) {
    Picture check(18, 18);
    check.RoundFrame(1, 1, 17, 17, 2, i == 3 ? 2 : 1.2, checks[i]);
    if (i == 0) check.RoundRect(5, 5, 13, 13, 1.5, checks[i]);
    r.AddImage(pkg, UINT16(273 + i), host::MakeBmp32(18, 18, check.px));
  }
  Picture preview(200, 100);
  preview.VerticalGradient(0xFF1CECFE, 0xFF0C3A4A);
  r.AddImage(pkg, 1838, host::MakeBmp32(200, 100, preview.px));
}
}  // namespace

void AddBoardPictures(host::ImageResource &resource) {
  Labeller label;
  AddFramePictures(resource, label);
  AddFrontPagePictures(resource, label);
  AddBootPagePictures(resource);
  AddSwitchPictures(resource);
  AddFanPictures(resource);
}

}  // namespace sim
