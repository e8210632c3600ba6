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

}  // namespace
}  // namespace simtest
