// F9 on the board: the search page opens over the advanced mode, and a
// typed word lists the questions whose prompt holds it as rows with their
// values, which the page did not show before the search.
#include <string>
#include <vector>

#include "tests/sim/boardsim_run.h"

namespace {

using simtest::BoardsimTest;
using simtest::SimRun;

class SearchRunTest : public BoardsimTest {};

TEST_F(SearchRunTest, F9AndATypedWordListTheMatchingQuestions) {
  SimRun r = Boardsim(
      "wait 500\npress F2\nwait 2000\npress F9\nwait 500\nscreenshot open.png\ntype lang\nwait 300\npress Enter\nwait 800\n"
      "screenshot found.png\n",
      "--reset-nvram --max-boots 1");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  png_uint_32 w = 0, h = 0;
  std::vector<uint32_t> open = ReadPng(dir / "open.png", w, h);
  ASSERT_EQ(w, kScreenWidth);
  std::vector<uint32_t> found = ReadPng(dir / "found.png", w, h);
  ASSERT_EQ(w, kScreenWidth);
  auto white = [](uint32_t c) { return Red(c) > 200 && Green(c) > 200 && Blue(c) > 200; };
  // The search page's band (grey, 0x2B2C2D) covers the advanced page.
  EXPECT_GT(CountPixels(open, 20, 400, 80, 600, [](uint32_t c) { return c == 0x2B2C2D; }), 10000u);
  // The first result row: "System Language" at the list's left and its
  // value box on the right; nothing there before the search.
  EXPECT_EQ(CountPixels(open, 95, 220, 400, 245, white), 0u);
  EXPECT_GT(CountPixels(found, 95, 220, 400, 245, white), 100u);
  EXPECT_GT(CountPixels(found, 600, 222, 890, 242, white), 50u);
}

}  // namespace
