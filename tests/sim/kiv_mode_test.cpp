// The KIV mode on the simulated board: with "Setup" byte 440 set, F2 opens
// the KIV page; a row of its boot list dragged, the performance profile
// stepped, F10 and Ok: after the reset the new BootOrder, the profile and
// the overclocking settings it stands for are in NVRAM. F7 switches from the
// advanced page to the KIV page and back.
#include "sim/board/board_layout.h"
#include "tests/sim/boardsim_run.h"

namespace simtest {
namespace {

class KivModeRun : public BoardsimTest {
 protected:
  uint8_t SetupByte(uint16_t offset) {
    const std::string setup = NvramData("Setup");
    return offset < setup.size() ? static_cast<uint8_t>(setup[offset]) : 0xEE;
  }
  // The first run asks for the KIV page at the next entry into setup.
  void OpenOnKiv() {
    SimRun first = Boardsim("wait 500\npress F2\nwait 1500\nsetup-write 0 440 01\nsetup-save\n", "--reset-nvram --max-boots 1");
    ASSERT_EQ(first.status, 0) << first.err << first.out;
    ASSERT_EQ(SetupByte(sim::setup::kOpenOnKiv), 1);
  }
  // The part of the pixels of two pictures that differ in a rectangle.
  static double Differing(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, size_t x0, size_t y0, size_t x1, size_t y1) {
    size_t n = 0;
    for (size_t y = y0; y < y1; ++y)
      for (size_t x = x0; x < x1; ++x) n += a[y * 1024 + x] != b[y * 1024 + x];
    return static_cast<double>(n) / static_cast<double>((x1 - x0) * (y1 - y0));
  }
  // The KIV page's areas have their own background: the information area
  // at the top left.
  static size_t AreaPixels(const std::vector<uint32_t> &p) {
    return CountPixels(p, 20, 180, 250, 200, [](uint32_t c) { return (c & 0xFFFFFF) == 0x1B2B3D; });
  }
};

TEST_F(KivModeRun, ABootOrderDraggedAndAProfileChosenAreSavedFromTheKivPage) {
  OpenOnKiv();
  // Row 1 (NVMe) dragged below row 2 (SATA); the profile's name button steps
  // "Normal" to "ZORV Optimal".
  SimRun r = Boardsim(
      "wait 500\npress F2\nwait 2500\nscreenshot kiv.png\nmove 875 361\nwait 100\nhold left\nwait 100\nmove 875 390\nwait 100\n"
      "move 875 420\nwait 100\nmove 875 440\nwait 100\nrelease left\nwait 300\nmove 812 212\nwait 100\nclick left\nwait 500\n"
      "screenshot chosen.png\npress F10\nwait 800\npress Enter\nwait 3000\n",
      "--max-boots 2");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_TRUE(r.HasEvent("reset cold")) << r.out;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> kiv = ReadPng(dir / "kiv.png", w, h);
  ASSERT_EQ(kiv.size(), 1024u * 768u);
  EXPECT_GT(AreaPixels(kiv), 4000u) << "the KIV page is shown";
  // The chosen profile's name is drawn in its red.
  std::vector<uint32_t> chosen = ReadPng(dir / "chosen.png", w, h);
  ASSERT_EQ(chosen.size(), kiv.size());
  EXPECT_GT(CountPixels(chosen, 760, 195, 960, 230, [](uint32_t c) { return Red(c) > 0xC0 && Blue(c) < 0x80; }), 100u);
  EXPECT_EQ(NvramData("BootOrder"), std::string("\x02\x00\x01\x00\x03\x00\x04\x00\x05\x00\x06\x00\x07\x00", 14));
  EXPECT_EQ(SetupByte(sim::setup::kOcPreset), 2);
  const std::string oc = NvramData("VARSTORE_OCMR_SETTINGS_NAME");
  ASSERT_EQ(oc.size(), sim::kOcSettingsSize);
  EXPECT_EQ(oc[13], 0);
  EXPECT_EQ(oc[8], 1);
}

// Without a change nothing of the KIV page reaches NVRAM, and the board's
// readings stand on the page.
TEST_F(KivModeRun, TheKivPageShowsTheBoardsReadings) {
  OpenOnKiv();
  SimRun r = Boardsim("board-value cpu-fan 999\nwait 500\npress F2\nwait 2500\nscreenshot kiv.png\n", "--max-boots 1");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_TRUE(r.HasEvent("board cpu-fan 999")) << r.out;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> kiv = ReadPng(dir / "kiv.png", w, h);
  ASSERT_EQ(kiv.size(), 1024u * 768u);
  // Text in the DRAM lines of the two modules (white on the area).
  auto white = [](uint32_t c) { return Red(c) > 0xC0 && Blue(c) > 0xC0; };
  EXPECT_GT(CountPixels(kiv, 80, 250, 320, 262, white), 50u) << "DIMM_A2";
  EXPECT_GT(CountPixels(kiv, 80, 290, 320, 302, white), 50u) << "DIMM_B2";
  EXPECT_EQ(CountPixels(kiv, 110, 230, 320, 242, white), 0u) << "DIMM_A1 is empty: its N/A is short";
  EXPECT_EQ(NvramData("BootOrder"), std::string("\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00\x06\x00\x07\x00", 14));
  SimRun bad = Boardsim("board-value no-such-value 1\n", "--max-boots 1");
  EXPECT_NE(bad.status, 0);
}

TEST_F(KivModeRun, F7SwitchesToTheKivPageAndBack) {
  SimRun r = Boardsim("wait 500\npress F2\nwait 2000\nmove 1000 700\nwait 100\nscreenshot advanced.png\npress F7\nwait 800\n"
                      "screenshot kiv.png\npress F7\nwait 800\nscreenshot back.png\n",
                      "--reset-nvram --max-boots 1");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> advanced = ReadPng(dir / "advanced.png", w, h), kiv = ReadPng(dir / "kiv.png", w, h),
                        back = ReadPng(dir / "back.png", w, h);
  ASSERT_EQ(advanced.size(), 1024u * 768u);
  ASSERT_EQ(kiv.size(), advanced.size());
  ASSERT_EQ(back.size(), advanced.size());
  EXPECT_EQ(AreaPixels(advanced), 0u);
  EXPECT_GT(AreaPixels(kiv), 4000u);
  EXPECT_EQ(AreaPixels(back), 0u);
  // Back on the advanced page's rows (the panel's values may have moved on).
  EXPECT_LT(Differing(advanced, back, 0, 110, 830, 700), 0.01);
  EXPECT_GT(Differing(advanced, kiv, 0, 110, 830, 700), 0.3);
}

// The shortcut buttons' balloons: "Search on FAQ" shows its note over the
// bottom right corner; "Hot Keys" at the bottom edge puts its
// balloon 125 pixels from the right edge; the KIV page's LED button puts its
// own 300 pixels left of the button and below it; leaving the button hides it.
TEST_F(KivModeRun, TheShortcutButtonsShowTheirBalloons) {
  SimRun r = Boardsim("wait 500\npress F2\nwait 1500\nmove 500 718\nwait 500\nscreenshot faq.png\nmove 330 718\nwait 500\nscreenshot help.png\n"
                      "press F7\nwait 800\n"
                      "move 800 17\nwait 500\nscreenshot led.png\nmove 500 500\nwait 500\nscreenshot none.png\n",
                      "--reset-nvram --max-boots 1");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> help = ReadPng(dir / "help.png", w, h), led = ReadPng(dir / "led.png", w, h), none = ReadPng(dir / "none.png", w, h);
  ASSERT_EQ(help.size(), 1024u * 768u);
  ASSERT_EQ(led.size(), help.size());
  ASSERT_EQ(none.size(), help.size());
  auto white = [](uint32_t c) { return (c & 0xFFFFFF) == 0xFFFFFF; };
  EXPECT_GT(CountPixels(help, 900, 752, 1020, 766, white), 500u) << "the help balloon at the right edge";
  std::vector<uint32_t> faq = ReadPng(dir / "faq.png", w, h);
  ASSERT_EQ(faq.size(), help.size());
  EXPECT_GT(CountPixels(faq, 700, 610, 1000, 614, white), 500u) << "the FAQ note over the bottom right corner";
  EXPECT_GT(CountPixels(led, 470, 40, 750, 46, white), 1000u) << "the LED balloon left of its button";
  EXPECT_LT(CountPixels(none, 470, 40, 750, 46, white), 10u) << "hidden when the pointer left";
}

}  // namespace
}  // namespace simtest
