// boardsim: the simulated desktop board running the driver. See
// `boardsim --help` and the README's "./dev run" section.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/simulator/script.h"
#include "sim/simulator/session.h"

namespace {

// A reset restarts the board as hardware reloads its firmware: the program
// runs itself again with the same NVRAM file, the next boot number and the
// script position where the reset left it.
[[noreturn]] void Restart(int argc, char **argv, const boardsim::Options &o, size_t resume_line, size_t lines_read) {
  std::vector<std::string> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--reset-nvram") continue;
    if (a == "--boot-number" || a == "--script-from" || a == "--script-lines-read") {
      ++i;
      continue;
    }
    args.push_back(a);
  }
  args.push_back("--boot-number");
  args.push_back(std::to_string(o.boot_number + 1));
  args.push_back("--script-from");
  args.push_back(std::to_string(resume_line));
  if (lines_read != 0) {
    // A pipe goes on where this run stopped reading it.
    args.push_back("--script-lines-read");
    args.push_back(std::to_string(lines_read));
  }
  std::vector<char *> cargv;
  for (std::string &a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  execv("/proc/self/exe", cargv.data());
  std::fprintf(stderr, "boardsim: cannot restart after the reset: %s\n", std::strerror(errno));
  std::exit(1);
}

}  // namespace

int main(int argc, char **argv) {
  boardsim::Options options;
  try {
    options = boardsim::ParseOptions(argc, argv);
  } catch (const std::invalid_argument &e) {
    // A bad option ends with its end line, as the other errors do.
    std::fprintf(stderr, "boardsim: %s\n%s", e.what(), boardsim::Usage().c_str());
    std::fprintf(stdout, "@0.000 end 2 %s\n", e.what());
    return 2;
  }
  boardsim::PowerOnResult r;
  // A run that cannot start still ends with its end line.
  auto fail = [](int status, const char *what) {
    std::fprintf(stderr, "boardsim: %s\n", what);
    std::fprintf(stdout, "@0.000 end %d %s\n", status, what);
    return status;
  };
  try {
    r = boardsim::PowerOn(options, options.mode);
  } catch (const boardsim::ScriptError &e) {
    return fail(2, e.what());
  } catch (const boardsim::BadInput &e) {
    return fail(2, e.what());
  } catch (const std::exception &e) {
    return fail(1, e.what());
  }
  if (r.kind == boardsim::PowerOnResult::kReset) Restart(argc, argv, options, r.resume_line, r.lines_read);
  return r.exit_status;
}
