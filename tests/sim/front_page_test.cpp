// The front page on the simulated board: Esc on the advanced mode's first
// page and Ok leave the advanced mode for the front page; the front end
// keeps running (nothing boots) until the user leaves it.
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

}  // namespace
}  // namespace simtest
