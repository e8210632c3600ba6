#include "tests/sim/boardsim_run.h"

namespace simtest {
namespace {

TEST_F(BoardsimTest, PowerOnWithNoKeyBootsTheFirstBootOrderOptionAfterTheTimeout) {
  SimRun r = Boardsim("wait 10\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(r.HasEvent("power-on 1")) << r.out;
  EXPECT_TRUE(r.HasEvent("entry EFI_SUCCESS")) << r.out;
  // The board's time-out is 3 seconds; BootOrder starts with the NVMe disk.
  EXPECT_NE(r.out.find("@3.002 boot 0001 \"UEFI OS (NVMe SSD)\""), std::string::npos) << r.out;
  EXPECT_TRUE(r.HasEvent("end 0 operating system started from Boot0001")) << r.out;
}

TEST_F(BoardsimTest, FreshNvramGetsTheBoardDefaultsOnceAndKeepsThem) {
  SimRun first = Boardsim("wait 1\n");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(first.HasEvent("nvram-defaults")) << first.out;
  std::string nvram = Slurp(dir / "nvram.txt");
  // "Setup" with its 444 bytes, the boot options and their order.
  EXPECT_NE(nvram.find("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 00000007 \"Setup\" "), std::string::npos) << nvram;
  EXPECT_NE(nvram.find("\"BootOrder\" 010002000300"), std::string::npos) << nvram;
  for (const char *name : {"\"Boot0001\"", "\"Boot0002\"", "\"Boot0003\"", "\"KELLUMSetup\"", "\"Timeout\" 0300"})
    EXPECT_NE(nvram.find(name), std::string::npos) << name;

  SimRun second = Boardsim("wait 1\n");
  EXPECT_EQ(second.status, 0);
  EXPECT_FALSE(second.HasEvent("nvram-defaults")) << second.out;

  SimRun reset = Boardsim("wait 1\n", "--reset-nvram");
  EXPECT_TRUE(reset.HasEvent("nvram-defaults")) << reset.out;
}

TEST_F(BoardsimTest, VariablesTheDriverWritesAreEvents) {
  SimRun r = Boardsim("wait 1\n");
  EXPECT_TRUE(r.HasEvent("variable \"OsIndicationsSupported\" 8BE4DF61-93CA-11D2-AA0D-00E098032B8C 8")) << r.out;
}

TEST_F(BoardsimTest, BadScriptLinesAreNamedAndNothingRuns) {
  struct Case {
    const char *script;
    const char *message;
  } cases[] = {
      {"wait 10\npress F13\n", "script.txt:2: unknown key name \"F13\""},
      {"# comment\n\njump 3\n", "script.txt:3: unknown command \"jump\""},
      {"wait soon\n", "script.txt:1: wait needs a number of milliseconds"},
      {"press Hyper+F1\n", "script.txt:1: unknown key name \"Hyper+F1\""},
      {"move 10\n", "script.txt:1: move needs two pixel coordinates"},
      {"click middle\n", "script.txt:1: click takes left or right"},
      {"expect\n", "script.txt:1: expect needs a text"},
      {"setup-write 0 50\n", "script.txt:1: setup-write needs a variable index, an offset and hex bytes"},
      {"setup-write 0 50 0G\n", "script.txt:1: setup-write takes hex bytes"},
      {"setup-defaults optimal\n", "script.txt:1: setup-defaults takes standard or manufacturing"},
      {"setup-save now\n", "script.txt:1: setup-save takes no argument"},
      {"hwm-temperature 8 40\n", "script.txt:1: hwm-temperature needs a sensor 0-7 and degrees -128 to 127"},
      {"hwm-temperature 0 130\n", "script.txt:1: hwm-temperature needs a sensor 0-7 and degrees -128 to 127"},
      {"hwm-voltage 0 70000\n", "script.txt:1: hwm-voltage needs an input 0-7 and millivolts 0 to 65535"},
      {"hwm-registers\n", "script.txt:1: hwm-registers needs a file name"},
  };
  for (const Case &c : cases) {
    SimRun r = Boardsim(c.script);
    EXPECT_EQ(r.status, 2) << c.script;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(r.HasEvent("power-on")) << c.script;
  }
}

TEST_F(BoardsimTest, ValidKeyNamesAndCommandsAreAccepted) {
  SimRun r = Boardsim(
      "press F1\npress f12\npress Delete\npress Escape\npress Enter\npress Up\npress PageDown\npress Tab\npress a\n"
      "press Shift+Tab\npress Ctrl+Alt+Delete\ntype hello world\nmove 100 200\nclick\nclick right\nwheel -3\nwait 500\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.HasEvent("pointer move 100 200")) << r.out;
  EXPECT_TRUE(r.HasEvent("pointer wheel -3")) << r.out;
}

TEST_F(BoardsimTest, AnExpectationThatFailsEndsTheRunWithTheLineAndTheScreen) {
  SimRun r = Boardsim("wait 20\nexpect Nothing like this\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("script line 2: expected \"Nothing like this\" on the screen"), std::string::npos) << r.err;
  EXPECT_TRUE(r.HasEvent("end 1 script failed")) << r.out;
}

TEST_F(BoardsimTest, ScreenshotAndScreenTextAreSaved) {
  SimRun r = Boardsim("wait 20\nscreenshot shot.png\nscreentext screen.txt\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string png = Slurp(dir / "shot.png");
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_TRUE(std::filesystem::exists(dir / "screen.txt"));
}

TEST_F(BoardsimTest, ACorruptNvramFileIsReportedAndLeftAsItIs) {
  WriteFile("nvram.txt", "this is not an NVRAM file\n");
  SimRun r = Boardsim("wait 10\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("nvram.txt is corrupt (line 1"), std::string::npos) << r.err;
  EXPECT_TRUE(r.HasEvent("nvram-defaults")) << r.out;
  EXPECT_EQ(Slurp(dir / "nvram.txt"), "this is not an NVRAM file\n");
}

// Settings saved over a corrupt NVRAM file outlive the run: the damaged file
// is kept beside it and a sound file takes its place.
TEST_F(BoardsimTest, ASaveOverACorruptNvramFileKeepsItAsideAndWritesASoundOne) {
  WriteFile("nvram.txt", "this is not an NVRAM file\n");
  SimRun r = Boardsim("wait 10\nsetup-save\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.HasEvent("nvram-replaced")) << r.out;
  EXPECT_EQ(Slurp(dir / "nvram.txt.corrupt"), "this is not an NVRAM file\n");
  EXPECT_NE(Slurp(dir / "nvram.txt").find("\"BootOrder\""), std::string::npos);
  SimRun again = Boardsim("wait 10\n");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err.find("corrupt"), std::string::npos) << again.err;
  EXPECT_FALSE(again.HasEvent("nvram-defaults")) << again.out;
}

// The script is read as the run goes: a pipe without end runs (and costs no
// memory) until the run ends, and a FIFO that nobody writes is a script that
// has ended at once.
TEST_F(BoardsimTest, AScriptIsReadAsTheRunGoes) {
  const std::string run = "cd '" + dir.string() + "' && ";
  const std::string board = " timeout 60 '" BOARDSIM_PATH "' --nvram nvram.txt --drives drives ";
  SimRun endless = RunShell(run + "yes 'wait 1' |" + board + "--script /dev/stdin --run-for 3000 2>err.txt");
  EXPECT_EQ(endless.status, 0) << endless.err;
  EXPECT_NE(endless.LastLine().find("end 0 --run-for 3000 ms reached"), std::string::npos) << endless.out;
  SimRun fifo = RunShell(run + "mkfifo script.fifo &&" + board + "--script script.fifo 2>err.txt");
  EXPECT_EQ(fifo.status, 0) << fifo.err;
  EXPECT_NE(fifo.LastLine().find(" end "), std::string::npos) << fifo.out;
}

// A signal ends a headless run with its end line, also while the board
// waits for the next line of its script.
TEST_F(BoardsimTest, ASignalEndsAHeadlessRunWithItsEndLine) {
  for (const char *sig : {"TERM", "HUP"}) {
    SCOPED_TRACE(sig);
    // The script is a FIFO that the shell holds open for writing and never writes.
    SimRun r = RunShell("cd '" + dir.string() + "' && rm -f script.fifo && mkfifo script.fifo && (exec 3<>script.fifo; '" BOARDSIM_PATH
                        "' --script script.fifo --nvram nvram.txt --drives drives > out.txt 2>err.txt & pid=$!; "
                        "sleep 3; "
                        "kill -" + sig + " $pid; wait $pid; echo status $?; cat out.txt)");
    const std::string expected = std::string("stopped by SIG") + sig;
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("status 1"), std::string::npos) << r.out;
  }
}

// A read-only NVRAM file refuses the save and stays as it was, read-only.
TEST_F(BoardsimTest, AReadOnlyNvramFileRefusesTheSave) {
  ASSERT_EQ(Boardsim("wait 10\n").status, 0);
  const std::string before = Slurp(dir / "nvram.txt");
  std::filesystem::permissions(dir / "nvram.txt", std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
  SimRun r = Boardsim("wait 10\nsetup-write 0 0 55\nsetup-save\n");
  EXPECT_TRUE(r.HasEvent("setup save EFI_DEVICE_ERROR")) << r.out;
  EXPECT_EQ(Slurp(dir / "nvram.txt"), before);
  EXPECT_EQ(std::filesystem::status(dir / "nvram.txt").permissions() & std::filesystem::perms::owner_write, std::filesystem::perms::none);
  std::filesystem::permissions(dir / "nvram.txt", std::filesystem::perms::owner_all);
}

TEST_F(BoardsimTest, BadOptionsAreRefused) {
  SimRun r = Boardsim("wait 1\n", "--remove-drive floppy");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown drive \"floppy\""), std::string::npos) << r.err;
  EXPECT_NE(r.LastLine().find("@0.000 end 2 unknown drive"), std::string::npos) << r.out;
  // --terminal needs a terminal: here standard input and output are pipes.
  r = Boardsim("wait 1\n", "--terminal < /dev/null");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.LastLine().find("end 2 --terminal needs a terminal"), std::string::npos) << r.out;
  r = Boardsim("wait 1\n", "--max-boots many");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--max-boots needs a number"), std::string::npos) << r.err;
}

TEST_F(BoardsimTest, TheDrivesHoldTheirBootLoaders) {
  SimRun r = Boardsim("wait 1\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "drives/nvme-esp/EFI/BOOT/BOOTX64.EFI"));
  EXPECT_TRUE(std::filesystem::exists(dir / "drives/sata-esp/EFI/BOOT/BOOTX64.EFI"));
  EXPECT_TRUE(std::filesystem::exists(dir / "drives/usb/EFI/BOOT/BOOTX64.EFI"));
}

}  // namespace
}  // namespace simtest
