// boardsim's scripts: one command a line, run on the board's virtual clock.
//
//   wait MS               let MS virtual milliseconds pass
//   press KEY             one key: F1..F12, Delete, Escape, Enter, Tab,
//                         Backspace, Space, Up, Down, Left, Right, Home, End,
//                         Insert, PageUp, PageDown or one character; prefixes
//                         Shift+, Ctrl+ and Alt+ add modifiers (Ctrl+Alt+Delete)
//   type TEXT             one key per character of the rest of the line
//   move X Y              move the pointer to pixel X, Y
//   click [left|right]    press and release a pointer button (left when omitted)
//   wheel N               turn the wheel N notches (negative: towards the user),
//                         at most kMaxWheelNotches either way
//   screenshot FILE       save the framebuffer as a PNG file
//   screentext FILE       save the text screen as a text file
//   expect TEXT           fail the run unless TEXT is on the text screen
//   setup-write VAR OFFSET HEX
//                         write the bytes HEX (two digits each) at OFFSET into
//                         the working cache of engine variable VAR, as a
//                         setup control does
//   setup-defaults standard|manufacturing
//                         load those defaults into the working cache
//   setup-save            save the working cache to NVRAM, as F10 does
//   hwm-temperature SENSOR DEGREES
//                         set a temperature sensor of the hardware monitor
//                         (0-7; -128 to 127 degrees Celsius)
//   hwm-voltage INPUT MILLIVOLTS
//                         set a voltage input of the hardware monitor (0-7;
//                         0 to 65535 mV)
//   hwm-registers FILE    save the hardware monitor's registers as text, one
//                         line a register: bank, register and value in hex
//
// Blank lines and lines starting with # are ignored (a # later in a line is
// part of the command). Keys pressed in a row arrive 50 ms apart, so that the
// driver sees each one. The script's times stay within kMaxScriptMs, which
// the board's nanosecond clock can count.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "uefi/protocols/simple_text_in.h"

namespace boardsim {

inline constexpr uint64_t kMaxScriptMs = UINT64_MAX / 1'000'000 / 2;
inline constexpr int32_t kMaxWheelNotches = 1000;

struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ScriptCommand {
  enum Kind { kWait, kKey, kMove, kClick, kButton, kWheel, kScreenshot, kScreenText, kExpect, kSetupWrite, kSetupDefaults, kSetupSave, kHwmTemperature, kHwmVoltage, kHwmRegisters } kind = kWait;
  size_t line = 0;
  uint64_t at_ms = 0;        // virtual time at which the command takes effect
  EFI_KEY_DATA key{};        // kKey
  int32_t x = 0, y = 0;      // kMove; kWheel uses x; kClick, kButton: x = 0 left, 1 right; kButton: y = 1 down, 0 up;
                             // kHwmTemperature, kHwmVoltage: x = sensor or input, y = value
  std::string text;          // file or expected text
  std::vector<uint8_t> bytes;  // kSetupWrite: x = variable, y = offset; kSetupDefaults: x = 1 manufacturing
};

// A key by its script name (see above); nullopt when the name is unknown.
std::optional<EFI_KEY_DATA> ParseKeyName(const std::string &name);

// Parses a script a line at a time: each line gives its commands (none for
// a wait, a blank or a comment line; a key per character for type); a bad
// line throws ScriptError naming the file and the line.
class ScriptParser {
 public:
  explicit ScriptParser(std::string file_name, size_t lines_before = 0) : file_name_(std::move(file_name)), line_(lines_before) {}
  void Line(const std::string &raw, std::vector<ScriptCommand> &out);
  size_t LinesRead() const { return line_; }
  const std::string &FileName() const { return file_name_; }

 private:
  std::string file_name_;
  size_t line_ = 0;
  uint64_t now_ = 0;
  uint64_t next_key_ = 0;  // keys in a row keep their gap
};

// Parses a whole script.
std::vector<ScriptCommand> ParseScript(const std::string &text, const std::string &file_name);

// A script file read as the run goes, one line when the next command is
// wanted: a pipe or a FIFO without end costs no memory, and a FIFO nobody
// writes is a script that has ended. Lines are numbered from first_line + 1
// (a pipe after a reset goes on where the run before it stopped reading). A
// read interrupted by a signal calls on_interrupt, which may throw.
class ScriptReader {
 public:
  ScriptReader(const std::string &path, size_t first_line = 0, std::function<void()> on_interrupt = {});
  ~ScriptReader();
  ScriptReader(const ScriptReader &) = delete;
  ScriptReader &operator=(const ScriptReader &) = delete;
  // The next command; nullopt at the script's end.
  std::optional<ScriptCommand> Next();
  size_t LinesRead() const { return parser_.LinesRead(); }
  // A regular file (read again from its start after a reset).
  bool Seekable() const { return seekable_; }

 private:
  bool ReadLine(std::string &line);

  ScriptParser parser_;
  std::function<void()> on_interrupt_;
  int fd_ = -1;
  bool seekable_ = false;
  bool ended_ = false;
  char buffer_[4096];
  size_t filled_ = 0, at_ = 0;
  std::vector<ScriptCommand> pending_;
};

}  // namespace boardsim
