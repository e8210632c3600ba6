// The board's on-screen keyboard (--hosted-keyboard): a click into the boot
// page's "Setup Prompt Timeout" box shows it in setup's framed window; keys
// clicked on it type into the box, and the value saved is in NVRAM.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/sim/boardsim_run.h"

namespace simtest {
namespace {

using HostedKeyboardRun = BoardsimTest;

// The keyboard's keys are 40 pixels square from (312, 568): Backspace and
// Enter end its last row.
constexpr const char *kTypeFifteen =
    "wait 500\npress F2\nwait 3000\nmove 305 93\nclick\nwait 1500\nmove 660 157\nclick\nwait 1000\n"
    "move 652 708\nclick\nwait 300\nmove 332 588\nclick\nwait 300\nmove 492 588\nclick\nwait 300\n"
    "screenshot typed.png\nmove 692 708\nclick\nwait 500\nsetup-save\nwait 300\n";

TEST_F(HostedKeyboardRun, KeysClickedOnTheKeyboardTypeIntoTheTimeoutBox) {
  SimRun r = Boardsim(kTypeFifteen, "--reset-nvram --hosted-keyboard");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> shot = ReadPng(dir / "typed.png", w, h);
  ASSERT_EQ(w, 1024u);
  ASSERT_EQ(h, 768u);
  // The window's orange title strip above the keys, and the light key faces.
  EXPECT_GT(CountPixels(shot, 320, 540, 700, 560, [](uint32_t c) { return c == 0xF08040; }), 5000u);
  EXPECT_GT(CountPixels(shot, 312, 568, 712, 728, [](uint32_t c) { return c == 0xE8E8E8; }), 30000u);
  // The box's value as saved: 15 seconds.
  EXPECT_EQ(NvramData("Timeout"), std::string("\x0f\x00", 2));
}

TEST_F(HostedKeyboardRun, WithoutTheOptionNoKeyboardIsShown) {
  SimRun r = Boardsim(kTypeFifteen, "--reset-nvram");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> shot = ReadPng(dir / "typed.png", w, h);
  ASSERT_EQ(w, 1024u);
  EXPECT_EQ(CountPixels(shot, 312, 568, 712, 728, [](uint32_t c) { return c == 0xE8E8E8; }), 0u);
}

}  // namespace
}  // namespace simtest
