// F12 on the board with its USB stick: the capture page lists the stick,
// a click on its row writes the BMP, and the file, decoded by Pillow, is
// the screen as it was when F12 was pressed.
#include <filesystem>
#include <string>

#include "tests/sim/boardsim_run.h"

namespace {

using simtest::BoardsimTest;
using simtest::SimRun;

class ScreenCaptureRunTest : public BoardsimTest {};

TEST_F(ScreenCaptureRunTest, F12WritesAFileThatDecodesToTheScreen) {
  SimRun r = Boardsim(
      "wait 500\npress F2\nwait 2000\nscreenshot before.png\npress F12\nwait 500\n"
      "move 400 295\nwait 100\nclick left\nwait 500\npress Enter\nwait 500\n",
      "--reset-nvram --max-boots 1");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::filesystem::path bmp;
  for (const auto &e : std::filesystem::directory_iterator(dir / "drives" / "usb"))
    if (e.path().extension() == ".BMP") bmp = e.path();
  ASSERT_FALSE(bmp.empty()) << "a capture on the stick";
  EXPECT_EQ(bmp.filename().string().size(), 16u) << bmp;
  // Pillow reads the file and compares it with the screenshot taken just
  // before F12: the same size and no pixel apart.
  const std::string check =
      "from PIL import Image, ImageChops\n"
      "import sys\n"
      "b = Image.open(sys.argv[1])\n"
      "p = Image.open(sys.argv[2]).convert('RGB')\n"
      "assert b.format == 'BMP', b.format\n"
      "assert b.size == p.size, (b.size, p.size)\n"
      "d = ImageChops.difference(b.convert('RGB'), p)\n"
      "print('differ', sum(1 for px in d.getdata() if max(px) > 0))\n";
  WriteFile("check.py", check);
  SimRun c = RunShell("cd '" + dir.string() + "' && '" SYSTEM_PYTHON3 "' check.py '" + bmp.string() + "' before.png 2>err.txt");
  EXPECT_EQ(c.status, 0) << c.out << c.err;
  EXPECT_EQ(c.out, "differ 0\n") << c.err;
  // Setup goes on after the message.
  EXPECT_NE(r.LastLine().find("setup waits for the user"), std::string::npos) << r.out;
}

}  // namespace
