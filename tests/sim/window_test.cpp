// boardsim's window mode on SDL's display-less video driver: it starts, shows
// the board's screen in the framebuffer and ends cleanly.
#include <algorithm>
#include <cstdlib>

#include "tests/sim/boardsim_run.h"

namespace simtest {
namespace {

class WindowRun : public BoardsimTest {
 protected:
  // Runs boardsim in window mode with `args`.
  SimRun Window(const std::string &args) {
    return RunShell("cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy '" BOARDSIM_PATH "' --window --nvram nvram.txt --drives drives " +
                    args + " 2>err.txt </dev/null");
  }
};

// F2 opens the graphical setup on the advanced mode's first page: the frame,
// the tabs and the board's questions as rows, as in the reference picture
// (a few pixels may differ: the pointer, the font's rounding); the pointer's
// arrow stands where the script moved it.
TEST_F(WindowRun, TheSetupKeyShowsTheAdvancedModesFirstPage) {
  SimRun r = Boardsim("wait 500\npress F2\nwait 1500\nscreenshot first.png\nmove 300 400\nwait 200\nscreenshot shot.png\n", "--max-boots 1");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  png_uint_32 w = 0, h = 0, rw = 0, rh = 0;
  std::vector<uint32_t> pixels = ReadPng(dir / "first.png", w, h);
  std::vector<uint32_t> reference = ReadPng(TEST_DATA_DIR "/advanced_first_page.png", rw, rh);
  ASSERT_EQ(w, 1024u);
  ASSERT_EQ(h, 768u);
  ASSERT_EQ(rw, w);
  ASSERT_EQ(rh, h);
  size_t differing = 0;
  for (size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != reference[i];
  EXPECT_LT(differing, pixels.size() / 200) << "more than half a percent of the picture differs";
  std::vector<uint32_t> moved = ReadPng(dir / "shot.png", w, h);
  size_t arrow = 0;
  for (size_t y = 400; y < 420; ++y)
    for (size_t x = 300; x < 312; ++x) arrow += moved[y * w + x] != pixels[y * w + x];
  EXPECT_GT(arrow, 20u) << "the arrow at the pointer";
}

// Choosing the Advanced tab, Down, Enter opens the second sub-page with its
// breadcrumb; Esc goes back to the tab's page, its first row focused.
TEST_F(WindowRun, EnterOpensASubPageAndEscGoesBack) {
  SimRun r = Boardsim(
      "wait 500\npress F2\nwait 1500\nmove 208 93\nclick left\nwait 800\nmove 900 650\nwait 100\nscreenshot tab.png\n"
      "press Down\nwait 300\nscreenshot down.png\npress Enter\nwait 800\nscreenshot sub.png\npress Esc\nwait 800\nscreenshot back.png\n",
      "--max-boots 1");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> tab = ReadPng(dir / "tab.png", w, h), down = ReadPng(dir / "down.png", w, h);
  std::vector<uint32_t> sub = ReadPng(dir / "sub.png", w, h), back = ReadPng(dir / "back.png", w, h);
  ASSERT_EQ(w, 1024u);
  auto differs = [&](const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, size_t y0, size_t y1) {
    size_t n = 0;
    for (size_t y = y0; y < y1; ++y)
      for (size_t x = 0; x < 830; ++x) n += a[y * w + x] != b[y * w + x];
    return n;
  };
  EXPECT_GT(differs(tab, down, 120, 170), 50u) << "the focus moved from the first row to the second";
  EXPECT_GT(differs(down, sub, 120, 250), 500u) << "the sub-page's rows";
  // The breadcrumb in the focus colour on the sub-page's first line.
  size_t crumb = 0;
  for (size_t y = 122; y < 140; ++y)
    for (size_t x = 10; x < 300; ++x) crumb += sub[y * w + x] == 0x1CECFE;
  EXPECT_GT(crumb, 50u);
  EXPECT_EQ(differs(tab, back, 120, 500), 0u) << "back on the tab's page, its first row focused";
}

// A switch row shows which of its two states is set: the half under "On" or
// "Off" is filled with the value's colour. Enter on "HD Audio Controller"
// (on by default) turns it off, and the fill moves to the right half at
// once; Onboard LAN, not focused, stays on.
TEST_F(WindowRun, ASwitchShowsItsValueAndFollowsAToggle) {
  SimRun r = Boardsim(
      "wait 500\npress F2\nwait 1500\nmove 207 93\nclick left\nwait 500\npress Down\nwait 200\npress Enter\nwait 800\n"
      "press Down\nwait 200\nmove 900 650\nwait 100\nscreenshot on.png\npress Enter\nwait 500\nscreenshot off.png\n",
      "--reset-nvram --max-boots 1");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> on = ReadPng(dir / "on.png", w, h), off = ReadPng(dir / "off.png", w, h);
  ASSERT_EQ(w, 1024u);
  ASSERT_EQ(on.size(), off.size());
  // Filled pixels (orange for on, grey for off, both far brighter than the
  // dark track; the few text pixels stay well below the bounds) in one half
  // of a switch whose row starts at y = top.
  auto fill = [](const std::vector<uint32_t> &p, size_t top, bool left) {
    return CountPixels(p, left ? 515 : 665, top + 3, left ? 655 : 805, top + 20,
                       [](uint32_t c) { return Red(c) > 0x38 && Green(c) > 0x38; });
  };
  EXPECT_GT(fill(on, 147, true), 1000u) << "HD Audio shows On";
  EXPECT_LT(fill(on, 147, false), 400u);
  EXPECT_GT(fill(off, 147, false), 1000u) << "after Enter the Off half is the one marked";
  EXPECT_LT(fill(off, 147, true), 400u) << "the On half no longer filled";
  EXPECT_GT(fill(off, 172, true), 1000u) << "Onboard LAN still shows On";
}

// A number typed into an entry box is drawn inside the box: clear of its
// frame on the left and centred on its height (it stood at the box's top
// left corner over the frame). "Setup Prompt Timeout" on the Boot tab takes
// a 7 after its 3; Down moves the focus on, so the text is plain white.
TEST_F(WindowRun, AnEntryBoxDrawsItsTextInsideTheBox) {
  SimRun r = Boardsim(
      "wait 500\npress F2\nwait 1500\nmove 304 93\nclick left\nwait 500\nmove 900 650\npress Enter\nwait 300\n"
      "press 7\nwait 200\npress Enter\nwait 500\npress Down\nwait 300\nscreenshot box.png\n",
      "--reset-nvram --max-boots 1");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> p = ReadPng(dir / "box.png", w, h);
  ASSERT_EQ(w, 1024u);
  // The box's frame: rows 148-149 and 167-168, columns from 512.
  size_t bright = 0, outside = 0, ySum = 0;
  for (size_t y = 140; y < 175; ++y)
    for (size_t x = 500; x < 600; ++x) {
      const bool frame = y == 148 || y == 149 || y == 167 || y == 168 || x == 512 || x == 513;
      const uint32_t c = p[y * w + x];
      if (frame || std::min({(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF}) <= 0xA0) continue;
      ++bright;
      ySum += y;
      outside += y < 151 || y > 165 || x < 516;
    }
  ASSERT_GT(bright, 20u) << "the digits are drawn";
  EXPECT_EQ(outside, 0u) << "every pixel of the digits inside the box";
  const double centre = double(ySum) / double(bright);
  EXPECT_NEAR(centre, 158.0, 3.0) << "the digits centred on the box's height";
}

// An open drop-down list shows which row the arrows are on: the chosen
// option's row carries the bar as the list opens, and Down moves the bar to
// the next row, leaving the first one plain. "Serial Port" on the Onboard
// Devices page opens on "Disabled" with "Enabled" below it.
TEST_F(WindowRun, ADropDownListMarksTheRowTheArrowsAreOn) {
  SimRun r = Boardsim(
      "wait 500\npress F2\nwait 1500\nmove 207 93\nclick left\nwait 500\npress Down\nwait 200\npress Enter\nwait 800\n"
      "press Down\nwait 200\npress Down\nwait 200\npress Down\nwait 200\nmove 900 650\npress Enter\nwait 500\n"
      "screenshot open.png\npress Down\nwait 300\nscreenshot down.png\n",
      "--reset-nvram --max-boots 1");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> open = ReadPng(dir / "open.png", w, h), down = ReadPng(dir / "down.png", w, h);
  ASSERT_EQ(w, 1024u);
  ASSERT_EQ(open.size(), down.size());
  // Pixels of the bar's colour in the list's first or second row.
  auto bar = [](const std::vector<uint32_t> &p, size_t row) {
    return CountPixels(p, 515, 228 + row * 22, 800, 244 + row * 22, [](uint32_t c) { return c == 0x1C6E8C; });
  };
  EXPECT_GT(bar(open, 0), 1000u) << "the chosen row is marked as the list opens";
  EXPECT_LT(bar(open, 1), 100u);
  EXPECT_LT(bar(down, 0), 100u) << "the row left behind is plain again";
  EXPECT_GT(bar(down, 1), 1000u) << "Down marks the next row";
}

// Esc answers a question box as Cancel: F5's question (load the optimized
// defaults?) goes and the page is as it was, the focus back on the row the
// user left ("System Language", two rows down).
TEST_F(WindowRun, EscClosesAQuestionBox) {
  SimRun r = Boardsim(
      "wait 500\npress F2\nwait 1500\nmove 900 650\nwait 100\npress Down\nwait 200\npress Down\nwait 200\n"
      "screenshot before.png\npress F5\nwait 500\n"
      "screenshot asked.png\npress Esc\nwait 500\nscreenshot after.png\n",
      "--max-boots 1");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> before = ReadPng(dir / "before.png", w, h), asked = ReadPng(dir / "asked.png", w, h);
  std::vector<uint32_t> after = ReadPng(dir / "after.png", w, h);
  ASSERT_EQ(w, 1024u);
  ASSERT_EQ(before.size(), after.size());
  ASSERT_EQ(before.size(), asked.size());
  size_t shown = 0, left = 0;
  for (size_t y = 240; y < 560; ++y)
    for (size_t x = 0; x < 830; ++x) {
      shown += before[y * w + x] != asked[y * w + x];
      left += before[y * w + x] != after[y * w + x];
    }
  EXPECT_GT(shown, 10000u) << "F5 shows its question";
  EXPECT_EQ(left, 0u) << "Esc closed it, the focus where it was";
  EXPECT_FALSE(r.HasEvent("reset")) << r.out;
}

// F1's general help shows all its lines, the last ("F12: Print Screen")
// whole above the buttons: its row of text reaches down past where the cut
// text box ended (y 519) and stops above the buttons (y 534).
TEST_F(WindowRun, TheGeneralHelpShowsItsLastLine) {
  SimRun r = Boardsim("wait 500\npress F2\nwait 1500\nmove 900 650\npress F1\nwait 500\nscreenshot help.png\n", "--max-boots 1");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> p = ReadPng(dir / "help.png", w, h);
  ASSERT_EQ(w, 1024u);
  size_t low = 0;
  for (size_t y = 521; y < 532; ++y)
    for (size_t x = 225; x < 400; ++x) low += std::min({(p[y * w + x] >> 16) & 0xFF, (p[y * w + x] >> 8) & 0xFF, p[y * w + x] & 0xFF}) > 0xC0;
  EXPECT_GT(low, 30u) << "the last line's lower half is drawn";
}

// Settings that cannot be stored (the NVRAM file's folder is read-only):
// F10 and Ok show the error box over the page the exit page came from, so
// the exit page's own Ok and Cancel (below the box's band) do not show
// beside the box's buttons; Esc closes the box and nothing resets. The
// folder is made read-only with a read-only bind mount (root, as CI runs).
TEST_F(WindowRun, TheSaveErrorBoxHidesTheExitPage) {
  const std::filesystem::path ro = dir / "ro";
  std::filesystem::create_directories(ro);
  SimRun first = Boardsim("wait 500\n", "--max-boots 1 --run-for 600");
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  std::filesystem::copy_file(dir / "nvram.txt", ro / "nvram.txt");
  if (std::system(("mount -o bind,ro '" + ro.string() + "' '" + ro.string() + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "a read-only bind mount needs root";
  WriteFile("script.txt",
            "wait 500\npress F2\nwait 1500\nmove 207 93\nclick left\nwait 500\npress Down\nwait 200\npress Enter\nwait 800\n"
            "press Down\nwait 200\npress Enter\nwait 500\nmove 900 650\npress F10\nwait 800\nscreenshot exit.png\npress Enter\n"
            "wait 1000\nscreenshot error.png\npress Esc\nwait 800\nscreenshot after.png\n");
  SimRun r = RunShell("cd '" + dir.string() + "' && '" BOARDSIM_PATH "' --script script.txt --nvram ro/nvram.txt --drives drives --max-boots 1 2>err.txt");
  const int unmounted = std::system(("umount '" + ro.string() + "'").c_str());
  ASSERT_EQ(unmounted, 0);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(r.HasEvent("reset")) << r.out;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> exit = ReadPng(dir / "exit.png", w, h), error = ReadPng(dir / "error.png", w, h);
  std::vector<uint32_t> after = ReadPng(dir / "after.png", w, h);
  ASSERT_EQ(w, 1024u);
  ASSERT_EQ(exit.size(), error.size());
  ASSERT_EQ(exit.size(), after.size());
  // Pixels lighter than the dimmed page around them: buttons' frames and
  // texts (the exit page's, under the box's backdrop, are about 0x4E grey).
  auto bright = [](const std::vector<uint32_t> &p, size_t y0, size_t y1) {
    return CountPixels(p, 495, y0, 770, y1, [](uint32_t c) { return std::min({Red(c), Green(c), Blue(c)}) > 0x40; });
  };
  EXPECT_GT(bright(exit, 595, 628), 100u) << "the exit page's buttons";
  EXPECT_GT(bright(error, 534, 570), 100u) << "the error box's buttons";
  EXPECT_LT(bright(error, 595, 628), 20u) << "no exit page buttons beside them";
  EXPECT_LT(bright(after, 534, 570), 20u) << "Esc closed the box";
}

// The tab whose page is shown is marked while the focus is in the page:
// its title in the mark's orange, the others white. A click opens Boot;
// Right opens Security, which takes the mark from Boot.
TEST_F(WindowRun, TheShownTabIsMarked) {
  SimRun r = Boardsim(
      "wait 500\npress F2\nwait 1500\nmove 304 93\nclick left\nwait 500\nmove 900 650\nwait 100\nscreenshot boot.png\n"
      "press Right\nwait 800\nscreenshot security.png\n",
      "--max-boots 1");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> boot = ReadPng(dir / "boot.png", w, h), security = ReadPng(dir / "security.png", w, h);
  ASSERT_EQ(w, 1024u);
  ASSERT_EQ(boot.size(), security.size());
  // Orange pixels (red well above blue) in a tab's title, by its x range.
  auto orange = [](const std::vector<uint32_t> &p, size_t x0, size_t x1) {
    return CountPixels(p, x0, 84, x1, 104, [](uint32_t c) { return Red(c) > Blue(c) + 0x60; });
  };
  EXPECT_GT(orange(boot, 284, 330), 40u) << "Boot marked";
  EXPECT_EQ(orange(boot, 44, 90), 0u) << "Main plain";
  EXPECT_EQ(orange(boot, 404, 480), 0u) << "Security plain";
  EXPECT_GT(orange(security, 404, 480), 40u) << "Security marked after Right";
  EXPECT_EQ(orange(security, 284, 330), 0u) << "Boot plain again";
}

// The Main page's date and time rows show the board's clock; Enter on the
// date (the first row that takes input) opens its picker in the row, Up steps the day and Enter sets it: the
// clock is written, so the row and the top bar's date show the new day.
TEST_F(WindowRun, TheMainPagesDateAndTimeRowsShowAndSetTheClock) {
  SimRun r = Boardsim(
      "wait 500\npress F2\nwait 1500\nmove 900 650\nwait 100\nscreenshot rows.png\npress Enter\nwait 300\n"
      "screenshot open.png\npress Up\nwait 100\npress Enter\nwait 500\nscreenshot set.png\n",
      "--max-boots 1");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> rows = ReadPng(dir / "rows.png", w, h), open = ReadPng(dir / "open.png", w, h);
  std::vector<uint32_t> set = ReadPng(dir / "set.png", w, h);
  ASSERT_EQ(w, 1024u);
  ASSERT_EQ(rows.size(), set.size());
  ASSERT_EQ(rows.size(), open.size());
  // Bright text pixels in the value column of a row (y is the row's top).
  auto text = [&](const std::vector<uint32_t> &p, size_t top) {
    size_t n = 0;
    for (size_t y = top; y < top + 20; ++y)
      for (size_t x = 505; x < 700; ++x) n += (p[y * w + x] & 0xFF) > 0xA0;
    return n;
  };
  auto differs = [&](const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, size_t x0, size_t y0, size_t x1, size_t y1) {
    size_t n = 0;
    for (size_t y = y0; y < y1; ++y)
      for (size_t x = x0; x < x1; ++x) n += a[y * w + x] != b[y * w + x];
    return n;
  };
  EXPECT_GT(text(rows, 245), 30u) << "the date row shows a value";
  EXPECT_GT(text(rows, 270), 30u) << "the time row shows a value";
  EXPECT_GT(differs(rows, open, 505, 245, 700, 268), 30u) << "the date picker opened in its row";
  EXPECT_GT(differs(rows, set, 505, 245, 700, 268), 10u) << "the date row shows the new day";
  EXPECT_GT(differs(rows, set, 15, 45, 90, 80), 10u) << "the top bar's date follows the clock";
}

TEST_F(WindowRun, AScriptFreeRunStartsTheBoardAndEndsAfterItsTime) {
  SimRun r = Window("--run-for 300");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(r.HasEvent("power-on 1")) << r.out;
  EXPECT_TRUE(r.HasEvent("entry EFI_SUCCESS")) << r.out;
  EXPECT_NE(r.out.find("@0.300 end 0 --run-for 300 ms reached"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(WindowRun, TheFramebufferShowsTheTextScreenInTheConsoleFont) {
  // The post manager's own message box of a board tool at the first boot
  // loader (the boot menu is the front end's pop-up, not text).
  WriteFile("script.txt", "wait 5000\nscreenshot shot.png\nscreentext screen.txt\npress Enter\n");
  SimRun r = Window("--run-for 6000 --box-tool message --script script.txt");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(r.HasEvent("screenshot shot.png")) << r.out;

  // Where the text screen has a character the framebuffer has a lit glyph
  // (the 100 x 31 cells of 8 x 19 pixels in the middle of 1024 x 768); a
  // blank cell shows only its background.
  std::string screen = Slurp(dir / "screen.txt");
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> pixels = ReadPng(dir / "shot.png", w, h);
  ASSERT_EQ(w, 1024u);
  ASSERT_EQ(h, 768u);
  size_t line_start = screen.find("The board tool");
  ASSERT_NE(line_start, std::string::npos) << screen;
  size_t row = std::count(screen.begin(), screen.begin() + static_cast<std::ptrdiff_t>(line_start), '\n');
  size_t from = screen.rfind('\n', line_start) == std::string::npos ? 0 : screen.rfind('\n', line_start) + 1;
  // Columns count characters (the frame's are several UTF-8 bytes).
  size_t col = 0;
  for (size_t i = from; i < line_start; ++i) col += (static_cast<unsigned char>(screen[i]) & 0xC0) != 0x80;
  // Glyph pixels are light in every channel; the box's blue is not.
  auto light = [](uint32_t p) { return ((p >> 16) & 0xFF) > 0x80 && ((p >> 8) & 0xFF) > 0x80 && (p & 0xFF) > 0x80; };
  auto lit = [&](size_t c, size_t r_) {
    int n = 0;
    for (size_t y = 0; y < 19; ++y)
      for (size_t x = 0; x < 8; ++x) n += light(pixels[(89 + r_ * 19 + y) * w + 112 + c * 8 + x]);
    return n;
  };
  EXPECT_GT(lit(col, row), 10);      // T
  EXPECT_GT(lit(col + 4, row), 10);  // b
  EXPECT_EQ(lit(col + 3, row), 0);   // the space between the words
  EXPECT_EQ(lit(99, 30), 0);
  EXPECT_EQ(pixels[0], 0u);
}

TEST_F(WindowRun, QuietBootShowsTheBoardLogoAndThePrompt) {
  WriteFile("nvram.txt", "C811FA38-42C8-4579-A9BB-60E94EDDFB34 00000007 \"KELLUMSetup\" " + std::string(160, '0') + "01\n");
  WriteFile("script.txt", "wait 500\nscreenshot logo.png\n");
  SimRun r = Window("--run-for 1000 --script script.txt");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> pixels = ReadPng(dir / "logo.png", w, h);
  ASSERT_EQ(w, 1024u);
  ASSERT_EQ(h, 768u);
  // The 400 x 300 JPEG logo sits above the middle (left 312, top 143): its
  // chip's orange core in the centre, the bar of three colours below it.
  auto near = [](uint32_t p, uint32_t want) {
    for (int shift : {0, 8, 16})
      if (std::abs(int(p >> shift & 0xFF) - int(want >> shift & 0xFF)) > 12) return false;
    return true;
  };
  EXPECT_TRUE(near(pixels[size_t(268) * w + 512], 0xE6A028)) << std::hex << pixels[size_t(268) * w + 512];
  EXPECT_TRUE(near(pixels[size_t(403) * w + 440], 0xD23232)) << std::hex << pixels[size_t(403) * w + 440];
  EXPECT_TRUE(near(pixels[size_t(403) * w + 580], 0x325AD2)) << std::hex << pixels[size_t(403) * w + 580];
  EXPECT_EQ(pixels[size_t(100) * w + 512], 0u);
  // The prompt in grey, centred 60 pixels above the bottom.
  int grey = 0;
  for (size_t y = 689; y < 708; ++y)
    for (size_t x = 0; x < w; ++x) grey += pixels[y * w + x] == 0x989898u;
  EXPECT_GT(grey, 100);
}

TEST_F(WindowRun, BadRunForValuesAreRefused) {
  SimRun r = Window("--run-for soon");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--run-for needs a number"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace simtest
