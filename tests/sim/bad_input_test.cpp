// boardsim fed what a user mistypes: bad paths, NVRAM files that are not
// NVRAM files, numbers out of range, a window without a display, and a run
// that could only wait for ever. Each ends with a clear message, its exit
// status and an end line.
#include <cstdio>

#include "tests/sim/boardsim_run.h"

namespace simtest {
namespace {

// Runs that are refused before the board powers on.
void ExpectRefused(const SimRun &r, const std::string &message, const std::string &what) {
  // Status 2 marks a refusal. The message has to be in the error output and again in the end line,
  // so that someone who reads only one of them still learns the reason.
  EXPECT_EQ(r.status, 2) << what << "\n" << r.out << r.err;
  EXPECT_NE(r.err.find(message), std::string::npos) << what << "\n" << r.err;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // time 0.000 shows that the board's clock never moved.
  EXPECT_EQ(r.LastLine().rfind("@0.000 end 2 ", 0), 0u) << what << "\n" << r.out;
  EXPECT_NE(r.LastLine().find(message), std::string::npos) << what << "\n" << r.out;
  EXPECT_FALSE(r.HasEvent("power-on")) << what << "\n" << r.out;
}

TEST_F(BoardsimTest, BadPathsAreNamedAndNothingRuns) {
  std::filesystem::create_directories(dir / "folder");
  WriteFile("plain.txt", "just some text\n");
  // The script itself is valid in each run, so the path in the arguments is the one thing that can
  // be refused.
  struct Case {
    const char *args;
    const char *message;
  } cases[] = {
      {"--script folder", "the script folder is a folder, not a file"},
      {"--script missing.txt", "the script missing.txt does not exist"},
      {"--drives plain.txt", "the drives folder plain.txt is not a folder"},
      {"--drives drievs", "the drives folder drievs does not exist"},
      {"--nvram nvarm/nvram.txt", "the folder of the NVRAM file nvarm/nvram.txt does not exist"},
      {"--nvram folder", "the NVRAM file folder is a folder"},
  };
  for (const Case &c : cases) ExpectRefused(Boardsim("wait 1\n", c.args), c.message, c.args);
  // Nothing was made on the way.
  EXPECT_FALSE(std::filesystem::exists(dir / "drievs"));
  // A mistyped folder must not be created for the user, or the typing error would pass for an
  // empty but valid folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "nvarm"));
  EXPECT_EQ(Slurp(dir / "plain.txt"), "just some text\n");
}

TEST_F(BoardsimTest, ResetNvramReplacesOnlyNvramFiles) {
  WriteFile("notes.txt", "my notes\n");
  ExpectRefused(Boardsim("wait 1\n", "--nvram notes.txt --reset-nvram"), "--reset-nvram: notes.txt is not an NVRAM file (line 1", "notes");
  EXPECT_EQ(Slurp(dir / "notes.txt"), "my notes\n");

  // A damaged file the platform wrote is still an NVRAM file: the reset is what mends it.
  SimRun first = Boardsim("wait 1\n");
  // This run has to succeed, as it creates the NVRAM file that is damaged next.
  ASSERT_EQ(first.status, 0) << first.err;
  std::string good = Slurp(dir / "nvram.txt");
  // The good content stays in front of the bad line, so the file can still be recognised as the
  // platform's own.
  WriteFile("nvram.txt", good + "this line is damaged\n");
  SimRun reset = Boardsim("wait 1\n", "--reset-nvram");
  EXPECT_EQ(reset.status, 0) << reset.err;
  EXPECT_TRUE(reset.HasEvent("nvram-defaults")) << reset.out;
  // The reset must not complain about the damage it is there to repair, and the file must be
  // written anew without the bad line.
  EXPECT_EQ(reset.err.find("corrupt"), std::string::npos) << reset.err;
  EXPECT_EQ(Slurp(dir / "nvram.txt").find("damaged"), std::string::npos);
}

TEST_F(BoardsimTest, ANvramFileThatCannotBeWrittenEndsTheRunAndKeepsTheOldFile) {
  // A folder where the new file is written first makes every write fail, even for root.
  std::filesystem::create_directories(dir / "nvram.txt.tmp");
  SimRun fresh = Boardsim("wait 1\n");
  EXPECT_EQ(fresh.status, 2) << fresh.out << fresh.err;
  EXPECT_NE(fresh.err.find("cannot write the variable file nvram.txt"), std::string::npos) << fresh.err;
  EXPECT_TRUE(fresh.HasEvent("end 2 cannot write the NVRAM file nvram.txt")) << fresh.out;
  // The write is tried before the driver is entered, so a run whose settings could not be kept
  // does not start.
  EXPECT_FALSE(fresh.HasEvent("entry")) << fresh.out;

  // With the obstacle gone a normal run creates a good file; the folder is then put back, so the
  // reset fails with something to lose.
  std::filesystem::remove(dir / "nvram.txt.tmp");
  ASSERT_EQ(Boardsim("wait 1\n").status, 0);
  std::string before = Slurp(dir / "nvram.txt");
  std::filesystem::create_directories(dir / "nvram.txt.tmp");
  SimRun reset = Boardsim("wait 1\n", "--reset-nvram");
  EXPECT_EQ(reset.status, 2) << reset.out << reset.err;
  EXPECT_TRUE(reset.HasEvent("end 2 cannot write the NVRAM file nvram.txt")) << reset.out;
  // The space after "boot" keeps events such as "boot-menu entered" from matching.
  EXPECT_FALSE(reset.HasEvent("boot ")) << reset.out;
  // Because the new content goes to the temporary name first, a failed write leaves the old file
  // unchanged to the byte.
  EXPECT_EQ(Slurp(dir / "nvram.txt"), before);
}

TEST_F(BoardsimTest, NumbersOutOfRangeAreRefused) {
  // The largest 64-bit number and -1 have the same bits, so both kinds of input guard against a
  // conversion that wraps. "2s" must not be read as 2. The upper limit is left out of the expected
  // text.
  struct Option {
    const char *args;
    const char *message;
  } options[] = {
      {"--run-for 0", "--run-for needs a number from 1 to"},
      {"--run-for -5", "--run-for needs a number from 1 to"},
      {"--run-for 18446744073709551615", "--run-for needs a number from 1 to"},  // past the nanosecond clock
      {"--run-for 2s", "--run-for needs a number"},
      {"--max-boots 0", "--max-boots needs a number of at least 1, got \"0\""},
      {"--max-boots -1", "--max-boots needs a number of at least 1, got \"-1\""},
      {"--max-boots 99999999999999999999", "--max-boots needs a number"},
  };
  for (const Option &o : options) {
    SimRun r = Boardsim("wait 1\n", o.args);
    EXPECT_EQ(r.status, 2) << o.args;
    EXPECT_NE(r.err.find(o.message), std::string::npos) << o.args << "\n" << r.err;
    EXPECT_FALSE(r.HasEvent("power-on")) << o.args;
  }
  struct Line {
    const char *script;
    const char *message;
  } lines[] = {
      {"wait 9223372036854775807\n", "script.txt:1: wait 9223372036854775807 takes the script past"},
      {"wait 5000000000000\nwait 5000000000000\n", "script.txt:2: wait 5000000000000 takes the script past"},
      {"wait 99999999999999999999\n", "script.txt:1: wait needs a number of milliseconds"},
      {"wait 9223372036800\npress F2\npress F2\n", "script.txt:3: the key comes later than the board's clock can count"},
      {"wheel 4294967297\n", "script.txt:1: wheel takes -1000 to 1000 notches, got 4294967297"},
      {"wheel -1001\n", "script.txt:1: wheel takes -1000 to 1000 notches"},
      {"move 4294967296 10\n", "script.txt:1: move needs two pixel coordinates"},
  };
  for (const Line &l : lines) {
    SimRun r = Boardsim(l.script);
    EXPECT_EQ(r.status, 2) << l.script;
    EXPECT_NE(r.err.find(l.message), std::string::npos) << l.script << "\n" << r.err;
    // The script's name and line number appear in the end line too, not just in the error output.
    EXPECT_TRUE(r.HasEvent("end 2 " + std::string(l.message))) << r.out;
    EXPECT_FALSE(r.HasEvent("power-on")) << l.script;
  }
  // The bounds themselves are taken.
  SimRun r = Boardsim("wheel -1000\nwheel 1000\nwait 10\n", "--run-for 1 --max-boots 1");
  // Wheel turns of -1000 and 1000 and the value 1 for both options are the edges of what is
  // accepted, so none of them may be refused.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.HasEvent("pointer wheel -1000")) << r.out;
}

TEST_F(BoardsimTest, AWindowWithoutADisplayIsRefused) {
  // Written as its own shell command because the display variables must be removed from the
  // environment, or the result would depend on the machine. SDL_VIDEODRIVER goes as well, since it
  // can name a driver that needs no display.
  SimRun r = RunShell("cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" BOARDSIM_PATH
                      "' --window --nvram nvram.txt --drives drives 2>err.txt </dev/null");
  ExpectRefused(r, "--window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set", "--window");
}

TEST_F(BoardsimTest, AnEndlessPostWaitEndsOnceTheScriptHasEnded) {
  // Makes the NVRAM file with its default settings, which the lines below then edit.
  ASSERT_EQ(Boardsim("wait 1\n").status, 0);
  std::string nvram = Slurp(dir / "nvram.txt");
  // The value is stored as bytes, low byte first, so 0300 is 3. The replacement has the same 14
  // characters, and the rest of the file is untouched.
  size_t at = nvram.find("\"Timeout\" 0300");
  ASSERT_NE(at, std::string::npos) << nvram;
  nvram.replace(at, 14, "\"Timeout\" FFFF");
  WriteFile("nvram.txt", nvram);

  SimRun r = Boardsim("wait 5000\nscreentext screen.txt\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(r.HasEvent("screentext screen.txt")) << r.out;  // the script runs to its end first
  EXPECT_NE(r.LastLine().find(" end 0 the script has ended and the post wait has no time-out (0xFFFF): nothing more can happen"),
            std::string::npos)
      << r.out;
  // The last line starts with "@" and the time in seconds; skipping one character lets the number
  // be read up to the next space. The script waits 5000 ms, so an earlier end would have cut it
  // short.
  EXPECT_GE(std::stod(r.LastLine().substr(1)), 5.0) << r.out;
  EXPECT_FALSE(r.HasEvent("boot ")) << r.out;

  // A key the script presses still reaches the endless wait.
  SimRun keyed = Boardsim("wait 1000\npress F8\nwait 100\n", "--max-boots 1");
  EXPECT_TRUE(keyed.HasEvent("boot-menu entered")) << keyed.out << keyed.err;
  EXPECT_NE(keyed.LastLine().find(" end 0 the script has ended and the boot menu waits for a choice: nothing more can happen"),
            std::string::npos)
      << keyed.out;
}

}  // namespace
}  // namespace simtest
