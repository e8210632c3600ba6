// One run of boardsim: the options, the event lines, and one power-on of the
// board from the driver's entry to its end (a boot, a reset, the end of the
// script or an error).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace boardsim {

enum class Mode { kAuto, kHeadless, kTerminal, kWindow };

struct Options {
  Mode mode = Mode::kAuto;
  bool window_asked = false;        // --window given (no fallback when it cannot open)
  std::string script;               // empty: none
  size_t script_from_line = 0;      // after a reset: the first line still to run
  size_t script_lines_read = 0;     // after a reset: the lines of a pipe read before it
  std::filesystem::path nvram;
  bool nvram_given = false;         // --nvram named it (its folder must exist)
  bool reset_nvram = false;
  std::filesystem::path drives;     // folder of the drives' contents
  bool drives_given = false;        // --drives named it (it must exist)
  std::set<std::string> removed_drives;
  std::set<std::string> refused_loaders;
  std::map<std::string, std::string> locked_drives;  // --lock-drive: drive -> user password
  uint64_t max_boots = 0;           // 0: no limit
  uint64_t boot_number = 1;         // this power-on's number
  uint64_t run_for_ms = 0;          // 0: no limit; else the run ends after this much virtual time
  std::vector<std::string> box_tools;  // --box-tool: boxes shown when the first boot loader starts
  bool hosted_keyboard = false;        // --hosted-keyboard: the on-screen keyboard client is installed
};

// A path, file or setting the run cannot use: the run ends with exit status 2.
struct BadInput : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses the command line; throws std::invalid_argument with a message.
Options ParseOptions(int argc, char **argv);
std::string Usage();

// How a power-on ended.
struct PowerOnResult {
  enum Kind { kEnded, kReset } kind = kEnded;
  int exit_status = 0;
  size_t resume_line = 0;  // kReset: the first script line not yet run (0: none)
  size_t lines_read = 0;   // kReset: the lines of a script pipe read so far
};

PowerOnResult PowerOn(const Options &options, Mode mode);

}  // namespace boardsim
