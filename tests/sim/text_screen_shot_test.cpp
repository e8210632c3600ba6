// A headless run's screenshot shows the text screen, as a firmware's
// graphics console draws it: the text-mode box that a board tool shows is in
// the framebuffer, each row of the text screen that holds text has glyph
// pixels in its band of the picture, and the empty rows stay black.
#include <sstream>

#include "tests/sim/boardsim_run.h"

namespace simtest {
namespace {

TEST_F(BoardsimTest, AHeadlessScreenshotShowsTheTextScreen) {
  SimRun r = Boardsim("wait 3500\nexpect \"The board tool has finished its checks.\"\nscreenshot box.png\nscreentext box.txt\npress Enter\nwait 300\n",
                      "--box-tool message --max-boots 1");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  png_uint_32 w = 0, h = 0;
  const std::vector<uint32_t> shot = ReadPng(dir / "box.png", w, h);
  ASSERT_FALSE(shot.empty());
  std::vector<std::string> rows;
  std::istringstream text(Slurp(dir / "box.txt"));
  for (std::string line; std::getline(text, line);) rows.push_back(line);
  // The grid of 8 x 19 cells stands in the middle of the screen.
  constexpr png_uint_32 kCellHeight = 19;
  ASSERT_GE(h, rows.size() * kCellHeight);
  const png_uint_32 top = (h - static_cast<png_uint_32>(rows.size()) * kCellHeight) / 2;
  size_t textRows = 0, blue = 0;
  for (size_t row = 0; row < rows.size(); ++row) {
    const bool hasText = rows[row].find_first_not_of(' ') != std::string::npos;
    size_t lit = 0;
    for (png_uint_32 y = top + static_cast<png_uint_32>(row) * kCellHeight; y < top + (row + 1) * kCellHeight; ++y)
      for (png_uint_32 x = 0; x < w; ++x) {
        const uint32_t p = shot[static_cast<size_t>(y) * w + x];
        lit += p != 0;
        blue += p == 0x0000AA;  // the box's background, an EFI colour
      }
    if (hasText) {
      ++textRows;
      EXPECT_GT(lit, 0u) << "row " << row << " holds \"" << rows[row] << "\" but its band of the screenshot is black";
    } else {
      EXPECT_EQ(lit, 0u) << "row " << row << " is empty but its band of the screenshot is not black";
    }
  }
  EXPECT_GE(textRows, 5u);
  EXPECT_GT(blue, 1000u);
  // The message's own cells: its glyphs in white (or light grey) pixels.
  const std::string message = "The board tool has finished its checks.";
  size_t messageRow = rows.size();
  for (size_t row = 0; row < rows.size(); ++row)
    if (rows[row].find(message) != std::string::npos) messageRow = row;
  ASSERT_LT(messageRow, rows.size());
  size_t glyph = 0;
  for (png_uint_32 y = top + static_cast<png_uint_32>(messageRow) * kCellHeight; y < top + (messageRow + 1) * kCellHeight; ++y)
    for (png_uint_32 x = 0; x < w; ++x) {
      const uint32_t p = shot[static_cast<size_t>(y) * w + x];
      glyph += p == 0xFFFFFF || p == 0xAAAAAA;
    }
  EXPECT_GT(glyph, message.size() * 8) << "too few glyph pixels in the message's row";
}

}  // namespace
}  // namespace simtest
