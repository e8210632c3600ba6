// The front page on the simulated board: Esc on the advanced mode's first
// page and Ok leave the advanced mode for the front page; the front end
// keeps running (nothing boots) until the user leaves it; on the boot
// priority page a row dragged to a new place and confirmed is in NVRAM.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/sim/boardsim_run.h"

namespace simtest {
namespace {

using FrontPageRun = BoardsimTest;

// The confirm box's Ok button (design coordinates of its 130 x 35 button at
// x 520, y 534).
constexpr const char *kEscAndOk = "wait 500\npress F2\nwait 2000\npress Escape\nwait 300\nmove 584 551\nwait 100\nclick left\nwait 500\n";

TEST_F(FrontPageRun, EscAndOkShowTheFrontPage) {
  SimRun r = Boardsim(std::string(kEscAndOk) + "screenshot front.png\n", "--reset-nvram --max-boots 1");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_TRUE(r.HasEvent("screenshot")) << r.out;
  EXPECT_FALSE(r.HasEvent("boot ")) << r.out;
  EXPECT_NE(r.LastLine().find("setup waits for the user"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir / "front.png"));
}

// The front page's "Boot Priority" button; the first row dragged down past
// the second and third with the left button held; the exit button and Ok:
// the new BootOrder is in the NVRAM file, the rest of it as it was.
TEST_F(FrontPageRun, ABootOrderDraggedAndConfirmedIsInNvram) {
  SimRun r = Boardsim(std::string(kEscAndOk) +
                          "move 772 615\nwait 100\nclick left\nwait 500\nmove 600 165\nwait 100\nhold left\nwait 100\n"
                          "move 600 200\nwait 100\nmove 600 240\nwait 100\nmove 600 290\nwait 100\nrelease left\nwait 300\n"
                          "screenshot priority.png\nmove 64 104\nwait 100\nclick left\nwait 300\nmove 584 551\nwait 100\nclick left\nwait 500\n",
                      "--reset-nvram --max-boots 1");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_TRUE(r.HasEvent("pointer hold left")) << r.out;
  EXPECT_TRUE(r.HasEvent("pointer release left")) << r.out;
  EXPECT_FALSE(r.HasEvent("boot ")) << r.out;
  EXPECT_EQ(NvramData("BootOrder"), std::string("\x02\x00\x03\x00\x01\x00\x04\x00\x05\x00\x06\x00\x07\x00", 14));
}

// The boot priority page shows where the focus is: it opens with its first
// control (the exit arrow) focused, and the keys move the focus through the
// tab into the list, whose focused row takes its orange picture.
TEST_F(FrontPageRun, TheBootPriorityPageShowsItsFocus) {
  SimRun r = Boardsim(std::string(kEscAndOk) +
                          "move 772 615\nwait 100\nclick left\nwait 800\nmove 990 700\nwait 100\nscreenshot open.png\n"
                          "press Down\nwait 300\npress Right\nwait 300\npress Down\nwait 300\nscreenshot row.png\n",
                      "--reset-nvram --max-boots 1");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> open = ReadPng(dir / "open.png", w, h), row = ReadPng(dir / "row.png", w, h);
  ASSERT_EQ(open.size(), 1024u * 768u);
  ASSERT_EQ(row.size(), open.size());
  auto orange = [](const std::vector<uint32_t> &p, size_t x0, size_t y0, size_t x1, size_t y1) {
    return CountPixels(p, x0, y0, x1, y1, [](uint32_t c) { return Red(c) > Blue(c) + 0x80; });
  };
  EXPECT_GT(orange(open, 42, 82, 86, 126), 500u) << "the exit arrow focused as the page opens";
  EXPECT_GT(orange(row, 345, 206, 865, 244), 5000u) << "the second row focused";
  EXPECT_LT(orange(row, 345, 146, 865, 184), 500u) << "the first row not";
}

}  // namespace
}  // namespace simtest
