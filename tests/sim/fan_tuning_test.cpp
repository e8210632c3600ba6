// The fan tuning page on the simulated board: F6 on the advanced page opens
// it; Manual, the CPU fan's middle point dragged right past the upper point
// (it stops 5 degrees short of it) and up, Apply, back with Esc, F10 and Ok:
// after the reset "Wirl" holds the new curve and so do the hardware
// monitor's registers, whose fan speed follows the curve at the
// temperature the script sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sim/boardsim_run.h"

namespace simtest {
namespace {

using FanTuningRun = BoardsimTest;

// Screen positions: the Manual button, the CPU fan's middle point (35/50/70
// degrees at 40/60/100 percent by default: the middle point's centre), a
// drag to the right past the upper point and up, the Apply button.
constexpr const char *kOpenManualAndDrag =
    "wait 500\npress F2\nwait 2000\npress F6\nwait 1500\n"
    "move 666 591\nwait 100\nclick left\nwait 500\n"
    "move 582 353\nwait 100\nhold left\nwait 100\nmove 600 330\nwait 100\nmove 650 300\nwait 100\nmove 700 280\nwait 100\n"
    "screenshot drag.png\nrelease left\nwait 300\n";
constexpr const char *kApply = "move 692 676\nwait 100\nclick left\nwait 500\nscreenshot applied.png\n";

// bank, register -> value from an hwm-registers file.
std::map<std::pair<int, int>, int> ReadRegisters(const std::filesystem::path &path) {
  std::map<std::pair<int, int>, int> out;
  std::istringstream in(Slurp(path));
  unsigned bank = 0, reg = 0, value = 0;
  std::string line;
  while (std::getline(in, line))
    if (std::sscanf(line.c_str(), "%u %x %x", &bank, &reg, &value) == 3) out[{int(bank), int(reg)}] = int(value);
  return out;
}

int At(const std::map<std::pair<int, int>, int> &Registers, int Bank, int Reg) {
  auto it = Registers.find({Bank, Reg});
  return it == Registers.end() ? -1 : it->second;
}

TEST_F(FanTuningRun, ADraggedCurveIsAppliedSavedAndProgrammedAfterTheReset) {
  SimRun r = Boardsim(std::string(kOpenManualAndDrag) + kApply +
                          "press Escape\nwait 500\npress F10\nwait 1000\nscreenshot exit.png\npress Enter\nwait 2000\n"
                          "hwm-registers after.txt\nhwm-temperature 0 80\nhwm-registers hot.txt\n",
                      "--reset-nvram --max-boots 2");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_TRUE(r.HasEvent("reset")) << r.out;
  EXPECT_TRUE(r.HasEvent("power-on 2")) << r.out;

  // The page while the point is dragged: the stored curve in grey, the
  // dragged one in red over the chart.
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> drag = ReadPng(dir / "drag.png", w, h);
  ASSERT_EQ(drag.size(), 1024u * 768u);
  const size_t red = CountPixels(drag, 335, 254, 830, 500, [](uint32_t c) { return Red(c) > 0xC0 && Green(c) < 0x40 && Blue(c) < 0x40; });
  const size_t grey = CountPixels(drag, 335, 254, 830, 500, [](uint32_t c) { return Red(c) > 0xA0 && Red(c) == Green(c) && Green(c) == Blue(c); });
  EXPECT_GT(red, 300u);
  EXPECT_GT(grey, 100u);

  // Slot 0 of "Wirl": PWM control, Manual; lower point 35 degrees at 40
  // percent, the middle point stopped at 65 degrees (5 short of the upper
  // point) at 89 percent, the upper point 70 degrees at 100 percent.
  const std::string wirl = NvramData("Wirl");
  ASSERT_EQ(wirl.size(), 90u);
  EXPECT_EQ(int(uint8_t(wirl[0])), 3);
  EXPECT_EQ(int(uint8_t(wirl[1])), 3);
  EXPECT_EQ(int(uint8_t(wirl[11])), 35);
  EXPECT_EQ(int(uint8_t(wirl[13])), 40);
  EXPECT_EQ(int(uint8_t(wirl[7])), 65);
  EXPECT_EQ(int(uint8_t(wirl[9])), 89);
  EXPECT_EQ(int(uint8_t(wirl[5])), 70);
  EXPECT_EQ(int(uint8_t(wirl[6])), 100);
  for (size_t slot = 1; slot < 5; ++slot) {
    EXPECT_EQ(int(uint8_t(wirl[18 * slot])), 1) << "fan slot " << slot << " keeps automatic control";
    EXPECT_EQ(int(uint8_t(wirl[18 * slot + 1])), 0) << "fan slot " << slot << " keeps the Standard profile";
  }

  // The exit page listed the fan settings among the changes it logged.
  std::u16string log;
  const std::string raw = NvramData("BiosEventLog");
  for (size_t i = 0; i + 1 < raw.size(); i += 2) log += char16_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8);
  EXPECT_NE(log.find(u"CPU Fan Profile [Standard]->[Manual]"), std::u16string::npos);
  EXPECT_NE(log.find(u"CPU Fan Middle Temperature [50]->[65]"), std::u16string::npos);

  // Hardware fan 1 after the reset: start at 35 degrees with duty 102, a
  // rise of 0x21 eighths per degree, 0x0B more from 65 degrees, full at 70.
  auto after = ReadRegisters(dir / "after.txt");
  EXPECT_EQ(At(after, 0, 0x60), 0x80);
  EXPECT_EQ(At(after, 0, 0x61), 35);
  EXPECT_EQ(At(after, 0, 0x62), 70);
  EXPECT_EQ(At(after, 0, 0x63), 102);
  EXPECT_EQ(At(after, 0, 0x64), 0x21);
  EXPECT_EQ(At(after, 2, 0x10), 65);
  EXPECT_EQ(At(after, 2, 0x11), 0x8B);
  // At the power-on temperature of 40 degrees the fan runs at duty 122, at
  // 80 degrees at full speed.
  EXPECT_EQ(At(after, 1, 0x08), 122);
  EXPECT_EQ((At(after, 1, 0x00) << 8) | At(after, 1, 0x01), 122 * 2400 / 255);
  auto hot = ReadRegisters(dir / "hot.txt");
  EXPECT_EQ(At(hot, 1, 0x08), 255);
  EXPECT_EQ((At(hot, 1, 0x00) << 8) | At(hot, 1, 0x01), 2400);
}

// Undo and Apply wait for a change: a point pressed and released where it
// was leaves them disabled (grey), a point moved enables them (white).
TEST_F(FanTuningRun, UndoAndApplyWaitForAMovedPoint) {
  SimRun r = Boardsim("wait 500\npress F2\nwait 2000\npress F6\nwait 1500\nmove 666 591\nwait 100\nclick left\nwait 500\n"
                      "move 582 353\nwait 100\nhold left\nwait 100\nrelease left\nwait 300\nmove 990 740\nwait 100\nscreenshot still.png\n"
                      "move 582 353\nwait 100\nhold left\nwait 100\nmove 582 320\nwait 100\nrelease left\nwait 300\nmove 990 740\nwait 100\n"
                      "screenshot moved.png\n",
                      "--reset-nvram --max-boots 1");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> still = ReadPng(dir / "still.png", w, h), moved = ReadPng(dir / "moved.png", w, h);
  ASSERT_EQ(still.size(), 1024u * 768u);
  ASSERT_EQ(moved.size(), still.size());
  auto white = [](const std::vector<uint32_t> &p, size_t x0) {
    return CountPixels(p, x0, 659, x0 + 130, 694, [](uint32_t c) { return Red(c) > 0xC0 && Green(c) > 0xC0 && Blue(c) > 0xC0; });
  };
  // Undo at x 303, Apply at x 627 (the lower panel at 285, 555).
  EXPECT_LT(white(still, 303), 10u) << white(still, 303);
  EXPECT_LT(white(still, 627), 10u) << white(still, 627);
  EXPECT_GT(white(moved, 303), 50u) << white(moved, 303);
  EXPECT_GT(white(moved, 627), 50u) << white(moved, 627);
}

// A chassis fan on its DC set can stop below its first Manual point: the
// check stops it there; switching back to PWM clears the fan stop and hides
// the check with its "Fan off".
TEST_F(FanTuningRun, TheDcFanStopAndTheSwitchBackToPwm) {
  SimRun r = Boardsim("wait 500\npress F2\nwait 2000\npress F6\nwait 1500\n"
                      "move 197 327\nwait 100\nclick left\nwait 300\n"    // CHA1 FAN
                      "move 775 216\nwait 100\nclick left\nwait 300\n"    // DC
                      "move 666 591\nwait 100\nclick left\nwait 300\n"    // Manual
                      "move 774 604\nwait 100\nclick left\nwait 300\n"    // the fan stop check
                      "move 692 676\nwait 100\nclick left\nwait 300\n"    // Apply
                      "move 990 740\nwait 100\nscreenshot dc.png\nhwm-registers dc.txt\n"
                      "move 681 216\nwait 100\nclick left\nwait 300\n"    // PWM
                      "move 990 740\nwait 100\nscreenshot pwm.png\nhwm-registers pwm.txt\n",
                      "--reset-nvram --max-boots 1");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  auto dc = ReadRegisters(dir / "dc.txt"), pwm = ReadRegisters(dir / "pwm.txt");
  EXPECT_EQ(At(dc, 0, 0x68), 35) << "hardware fan 2 stops below 35 degrees";
  EXPECT_EQ(At(dc, 0, 0x69), 35);
  EXPECT_EQ(At(pwm, 0, 0x68), 0x80) << "no fan stop on the PWM set";
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> dcShot = ReadPng(dir / "dc.png", w, h), pwmShot = ReadPng(dir / "pwm.png", w, h);
  ASSERT_EQ(dcShot.size(), 1024u * 768u);
  ASSERT_EQ(pwmShot.size(), dcShot.size());
  auto bright = [](const std::vector<uint32_t> &p) {
    return CountPixels(p, 762, 590, 900, 616, [](uint32_t c) { return Red(c) > 0xC0 && Green(c) > 0xC0 && Blue(c) > 0xC0; });
  };
  EXPECT_GT(bright(dcShot), 30u);
  EXPECT_EQ(bright(pwmShot), 0u);
}

// The script sets the chip's sensors and voltage inputs; its readings bank
// shows them (degrees as signed bytes, millivolts high byte first) and the
// fans at full duty until a curve is programmed.
TEST_F(FanTuningRun, TheScriptSetsTemperaturesAndVoltages) {
  SimRun r = Boardsim("hwm-temperature 1 -5\nhwm-voltage 5 11950\nhwm-registers r.txt\n", "--reset-nvram --max-boots 1");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_TRUE(r.HasEvent("hwm temperature 1 -5")) << r.out;
  auto regs = ReadRegisters(dir / "r.txt");
  EXPECT_EQ(At(regs, 1, 0x11), 0xFB);
  EXPECT_EQ((At(regs, 1, 0x2A) << 8) | At(regs, 1, 0x2B), 11950);
  EXPECT_EQ(At(regs, 1, 0x10), 40) << "the CPU sensor's power-on value";
  for (int fan = 0; fan < 4; ++fan) EXPECT_EQ(At(regs, 1, 0x08 + fan), 255) << fan;
  EXPECT_EQ((At(regs, 1, 0x02) << 8) | At(regs, 1, 0x03), 1800);
}

// F6 opens the page only from the advanced page: on the front page (Esc and
// Ok on the advanced mode's top page) it changes nothing on the screen.
TEST_F(FanTuningRun, FSixElsewhereDoesNothing) {
  SimRun r = Boardsim("wait 500\npress F2\nwait 2000\npress Escape\nwait 300\nmove 584 551\nwait 100\nclick left\nwait 500\n"
                      "screenshot before.png\npress F6\nwait 1500\nscreenshot after.png\n",
                      "--reset-nvram --max-boots 1");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> before = ReadPng(dir / "before.png", w, h), after = ReadPng(dir / "after.png", w, h);
  ASSERT_EQ(before.size(), 1024u * 768u);
  EXPECT_EQ(before, after);
}

}  // namespace
}  // namespace simtest
