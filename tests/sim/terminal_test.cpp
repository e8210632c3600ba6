// boardsim's terminal mode: the layout in terminals of every size, and a run
// in a pseudo-terminal of 80 x 24 that is ended with Ctrl+C.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "sim/simulator/terminal.h"
#include "tests/sim/boardsim_run.h"

namespace simtest {
namespace {

TEST(TerminalLayout, TheScreenAndTheEventsFitTheTerminal) {
  struct Case {
    size_t height, width, max_events;
    size_t screen_rows, screen_columns, event_rows;
  } cases[] = {
      {24, 80, 6, 23, 80, 1},  // the screen loses its last rows to the one status row
      {25, 80, 6, 24, 80, 1},
      {26, 80, 6, 25, 80, 1},
      {28, 100, 6, 25, 80, 3},
      {60, 132, 6, 25, 80, 6},
      {24, 60, 6, 23, 60, 1},  // narrow: the columns are cut, never wrapped
      {24, 80, 0, 24, 80, 0},  // the last screen of a run: no status row
      {1, 80, 6, 1, 80, 0},
  };
  for (const Case &c : cases) {
    boardsim::TerminalLayout l = boardsim::LayOut(25, 80, c.height, c.width, c.max_events);
    EXPECT_EQ(l.screen_rows, c.screen_rows) << c.height << "x" << c.width;
    EXPECT_EQ(l.screen_columns, c.screen_columns) << c.height << "x" << c.width;
    EXPECT_EQ(l.event_rows, c.event_rows) << c.height << "x" << c.width;
    EXPECT_LE(l.screen_rows + l.event_rows, c.height);
  }
}

TEST(TerminalLayout, TheStatusRowCutsTheEventAndSaysHowToQuit) {
  EXPECT_EQ(boardsim::StatusRow("@1.000 power-on 1", 40), "@1.000 power-on 1        [Ctrl+C quits]");
  std::string long_event(200, 'x');
  std::string row = boardsim::StatusRow(long_event, 80);
  EXPECT_EQ(row.size(), 79u);
  EXPECT_EQ(row.substr(row.size() - 16), "  [Ctrl+C quits]");
  EXPECT_EQ(boardsim::StatusRow("@1.000 power-on 1", 10), "@1.000 po");
}

// Runs boardsim --terminal in an 80 x 24 pseudo-terminal, presses Ctrl+C once
// `ready` shows, and returns everything the terminal received.
std::string RunInTerminal(const std::filesystem::path &dir, const std::string &ready, int *status) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    execl(BOARDSIM_PATH, BOARDSIM_PATH, "--terminal", "--nvram", "nvram.txt", "--drives", "drives", static_cast<char *>(nullptr));
    _exit(121);
  }
  std::string seen;
  bool sent = false;
  // A guard against a run that never ends; no test depends on how long it takes.
  for (int rounds = 0; rounds < 1200; ++rounds) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;  // the program has ended
      seen.append(buf, static_cast<size_t>(n));
    }
    if (!sent && seen.find(ready) != std::string::npos) {
      const char ctrl_c = 0x03;
      EXPECT_EQ(write(master, &ctrl_c, 1), 1);
      sent = true;
    }
  }
  int st = 0;
  if (waitpid(pid, &st, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
  }
  close(master);
  *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return seen;
}

TEST_F(BoardsimTest, CtrlCInTheTerminalEndsTheRunWithItsEndLine) {
  // A post wait without a time-out keeps the board waiting for the key.
  ASSERT_EQ(Boardsim("wait 1\n").status, 0);
  std::string nvram = Slurp(dir / "nvram.txt");
  size_t at = nvram.find("\"Timeout\" 0300");
  ASSERT_NE(at, std::string::npos);
  nvram.replace(at, 14, "\"Timeout\" FFFF");
  WriteFile("nvram.txt", nvram);

  int status = -1;
  std::string seen = RunInTerminal(dir, "[Ctrl+C quits]", &status);
  EXPECT_EQ(status, 0) << seen;
  EXPECT_NE(seen.find(" end 0 stopped with Ctrl+C"), std::string::npos) << seen;
  // While it runs, nothing scrolls: no line feed, and no row below the 24th.
  size_t running_end = seen.find("\x1b[?25h");
  ASSERT_NE(running_end, std::string::npos) << seen;
  std::string running = seen.substr(0, running_end);
  EXPECT_EQ(running.find('\n'), std::string::npos);
  std::regex row("\x1b\\[([0-9]+);1H");
  int deepest = 0;
  for (auto it = std::sregex_iterator(running.begin(), running.end(), row); it != std::sregex_iterator(); ++it)
    deepest = std::max(deepest, std::stoi((*it)[1]));
  EXPECT_EQ(deepest, 24);
}

}  // namespace
}  // namespace simtest
