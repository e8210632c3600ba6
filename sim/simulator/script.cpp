/*
 * Turns script text into timed commands, either all at once through ParseScript or one at a time
 * from a file or pipe through ScriptReader. Both feed ScriptParser::Line, which carries the line
 * count, the script time and the earliest time of the next key from one line to the next, so lines
 * must arrive in order. Nothing is executed here: a command only records what to do and at which
 * millisecond. Bad input ends in a ScriptError.
 */
#include "sim/simulator/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace boardsim {

namespace {

constexpr uint64_t kKeyGapMs = 50;

struct NamedKey {
  const char *name;
  UINT16 scan;
  CHAR16 ch;
};

// Space needs a name because ParseKeyName takes single characters only above 0x20.
const NamedKey kKeys[] = {
    {"F1", SCAN_F1, 0},       {"F2", SCAN_F2, 0},       {"F3", SCAN_F3, 0},
    {"F4", SCAN_F4, 0},       {"F5", SCAN_F5, 0},       {"F6", SCAN_F6, 0},
    {"F7", SCAN_F7, 0},       {"F8", SCAN_F8, 0},       {"F9", SCAN_F9, 0},
    {"F10", SCAN_F10, 0},     {"F11", SCAN_F11, 0},     {"F12", SCAN_F12, 0},
    {"Delete", SCAN_DELETE, 0}, {"Escape", SCAN_ESC, 0}, {"Esc", SCAN_ESC, 0},
    {"Up", SCAN_UP, 0},       {"Down", SCAN_DOWN, 0},   {"Left", SCAN_LEFT, 0},
    {"Right", SCAN_RIGHT, 0}, {"Home", SCAN_HOME, 0},   {"End", SCAN_END, 0},
    {"Insert", SCAN_INSERT, 0}, {"PageUp", SCAN_PAGE_UP, 0}, {"PageDown", SCAN_PAGE_DOWN, 0},
    {"Enter", SCAN_NULL, CHAR_CARRIAGE_RETURN}, {"Tab", SCAN_NULL, CHAR_TAB},
    {"Backspace", SCAN_NULL, CHAR_BACKSPACE},   {"Space", SCAN_NULL, u' '},
};

// Compares whole names without regard to case: "esc" matches "Esc", "Es" fails inside the loop and
// "Escx" at the final length check. The casts matter because tolower is undefined for negative
// char values.
bool SameName(const std::string &a, const char *b) {
  size_t n = 0;
  for (; b[n] != 0; ++n)
    if (n >= a.size() || std::tolower(static_cast<unsigned char>(a[n])) != std::tolower(static_cast<unsigned char>(b[n])))
      return false;
  return n == a.size();
}

// The shift bits count only together with EFI_SHIFT_STATE_VALID, so it is added whenever a
// modifier is given; a plain key reports state 0.
EFI_KEY_DATA MakeKey(UINT16 scan, CHAR16 ch, UINT32 shift) {
  EFI_KEY_DATA k{};
  k.Key.ScanCode = scan;
  k.Key.UnicodeChar = ch;
  k.KeyState.KeyShiftState = shift == 0 ? 0 : (EFI_SHIFT_STATE_VALID | shift);
  return k;
}

// Carriage returns are stripped too, so scripts with CRLF line ends parse alike.
std::string Trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// The whole string must be a number: for "12x" stoll stops after 2 of 3 characters, so the result
// is false. Out-of-range values throw inside and also give false. The output may already have
// changed on failure.
bool ParseInt(const std::string &s, int64_t &out) {
  if (s.empty()) return false;
  size_t used = 0;
  try {
    out = std::stoll(s, &used, 10);
  } catch (...) {
    return false;
  }
  return used == s.size();
}

}  // namespace

std::optional<EFI_KEY_DATA> ParseKeyName(const std::string &full) {
  std::string name = full;
  UINT32 shift = 0;
  while (true) {
    size_t plus = name.find('+');
    // A plus sign separates only with text on both sides, so the plus key itself can be named:
    // "Ctrl++" gives Ctrl and then "+".
    if (plus == std::string::npos || plus == 0 || plus + 1 >= name.size()) break;
    std::string mod = name.substr(0, plus);
    if (SameName(mod, "Shift"))
      shift |= EFI_LEFT_SHIFT_PRESSED;
    else if (SameName(mod, "Ctrl") || SameName(mod, "Control"))
      shift |= EFI_LEFT_CONTROL_PRESSED;
    else if (SameName(mod, "Alt"))
      shift |= EFI_LEFT_ALT_PRESSED;
    else
      return std::nullopt;
    name = name.substr(plus + 1);
  }
  for (const NamedKey &k : kKeys)
    if (SameName(name, k.name)) return MakeKey(k.scan, k.ch, shift);
  if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) {
    char c = name[0];
    // Shift raises letters only: "Shift+a" sends 'A', while "Shift+1" sends '1' with the shift
    // state set.
    if ((shift & EFI_LEFT_SHIFT_PRESSED) != 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return MakeKey(SCAN_NULL, static_cast<CHAR16>(c), shift);
  }
  return std::nullopt;
}

void ScriptParser::Line(const std::string &raw, std::vector<ScriptCommand> &out) {
  // Blank and comment lines count as well, so that error messages point at the right line.
  const size_t line = ++line_;
  uint64_t &now = now_;
  uint64_t &next_key = next_key_;
  auto fail = [&](const std::string &what) -> void {
    throw ScriptError(file_name_ + ":" + std::to_string(line) + ": " + what);
  };
  // Keys are spaced without moving the script time. With now at 1000, "type abc" gives 1000, 1050
  // and 1100; after "wait 20" now is 1020, but the next key still comes at 1150.
  auto key_at = [&]() {
    uint64_t at = now > next_key ? now : next_key;
    // Checking against the limit less one gap leaves room for the addition below.
    if (at > kMaxScriptMs - kKeyGapMs) fail("the key comes later than the board's clock can count");
    next_key = at + kKeyGapMs;
    return at;
  };
  // The body runs once; "continue" leaves it and skips the shared push at the end. Blank lines use
  // this, as do press and type, which push commands with their own key times.
  do {
    std::string s = Trim(raw);
    if (s.empty() || s[0] == '#') continue;
    size_t space = s.find_first_of(" \t");
    std::string cmd = s.substr(0, space);
    std::string arg = space == std::string::npos ? std::string() : Trim(s.substr(space));
    ScriptCommand c;
    c.line = line;
    if (cmd == "wait") {
      int64_t ms = 0;
      if (!ParseInt(arg, ms) || ms < 0) fail("wait needs a number of milliseconds, got \"" + arg + "\"");
      // Compares with the time left instead of adding first, so a huge wait cannot overflow the
      // sum.
      if (static_cast<uint64_t>(ms) > kMaxScriptMs - now)
        fail("wait " + arg + " takes the script past the " + std::to_string(kMaxScriptMs) + " ms the board's clock can count");
      now += static_cast<uint64_t>(ms);
      // The end of the wait is a step of its own: a script of waits alone
      // still moves the run on as it is read.
      c.kind = ScriptCommand::kWait;
    } else if (cmd == "press") {
      if (arg.empty()) fail("press needs a key name");
      std::optional<EFI_KEY_DATA> key = ParseKeyName(arg);
      if (!key) fail("unknown key name \"" + arg + "\"");
      c.kind = ScriptCommand::kKey;
      c.key = *key;
      c.at_ms = key_at();
      out.push_back(c);
      continue;
    } else if (cmd == "type") {
      if (arg.empty()) fail("type needs a text");
      // Spaces within the text are typed, but those around it were trimmed. Capitals are sent as
      // characters without a shift state.
      for (char ch : arg) {
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F)
          fail("type takes printable ASCII text");
        ScriptCommand k = c;
        k.kind = ScriptCommand::kKey;
        k.key = MakeKey(SCAN_NULL, static_cast<CHAR16>(ch), 0);
        k.at_ms = key_at();
        out.push_back(k);
      }
      continue;
    } else if (cmd == "move") {
      // Missing words stay empty, which ParseInt rejects, and a surplus word lands in extra.
      std::istringstream a(arg);
      std::string xs, ys, extra;
      a >> xs >> ys >> extra;
      int64_t x = 0, y = 0;
      if (!ParseInt(xs, x) || !ParseInt(ys, y) || !extra.empty() || x < 0 || y < 0 || x > INT32_MAX || y > INT32_MAX)
        fail("move needs two pixel coordinates X Y");
      c.kind = ScriptCommand::kMove;
      c.x = static_cast<int32_t>(x);
      c.y = static_cast<int32_t>(y);
    } else if (cmd == "click") {
      c.kind = ScriptCommand::kClick;
      if (arg.empty() || arg == "left")
        c.x = 0;
      else if (arg == "right")
        c.x = 1;
      else
        fail("click takes left or right, got \"" + arg + "\"");
    } else if (cmd == "hold" || cmd == "release") {
      // A button held down and let go, for drags: hold, move ..., release.
      c.kind = ScriptCommand::kButton;
      c.y = cmd == "hold" ? 1 : 0;
      if (arg.empty() || arg == "left")
        c.x = 0;
      else if (arg == "right")
        c.x = 1;
      else
        fail(cmd + " takes left or right, got \"" + arg + "\"");
    } else if (cmd == "wheel") {
      int64_t n = 0;
      if (!ParseInt(arg, n)) fail("wheel needs a number of notches");
      // The range is checked on the 64-bit value, before it is narrowed for the command.
      if (n < -kMaxWheelNotches || n > kMaxWheelNotches)
        fail("wheel takes " + std::to_string(-kMaxWheelNotches) + " to " + std::to_string(kMaxWheelNotches) + " notches, got " + arg);
      c.kind = ScriptCommand::kWheel;
      c.x = static_cast<int32_t>(n);
    } else if (cmd == "screenshot" || cmd == "screentext") {
      if (arg.empty()) fail(cmd + " needs a file name");
      c.kind = cmd == "screenshot" ? ScriptCommand::kScreenshot : ScriptCommand::kScreenText;
      c.text = arg;
    } else if (cmd == "expect") {
      // Quotes keep the spaces that trimming would remove: " OK " in quotes is expected with both
      // of its spaces.
      if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') arg = arg.substr(1, arg.size() - 2);
      if (arg.empty()) fail("expect needs a text");
      c.kind = ScriptCommand::kExpect;
      c.text = arg;
    } else if (cmd == "setup-write") {
      std::istringstream a(arg);
      std::string vs, os, hex, extra;
      a >> vs >> os >> hex >> extra;
      int64_t v = 0, o = 0;
      if (!ParseInt(vs, v) || !ParseInt(os, o) || v < 0 || v > UINT32_MAX || o < 0 || o > 0xFFFF || hex.empty() ||
          hex.size() % 2 != 0 || !extra.empty())
        fail("setup-write needs a variable index, an offset and hex bytes");
      for (size_t i = 0; i < hex.size(); i += 2) {
        int64_t byte = 0;
        const std::string digits = hex.substr(i, 2);
        // Checked before stoi, which would accept a sign or stop early: "1g" would pass as 1.
        if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) fail("setup-write takes hex bytes, got \"" + hex + "\"");
        byte = std::stoi(digits, nullptr, 16);
        c.bytes.push_back(static_cast<uint8_t>(byte));
      }
      c.kind = ScriptCommand::kSetupWrite;
      // An index above INT32_MAX becomes negative here: 4294967295 is stored as -1, and a cast
      // back to uint32_t restores it.
      c.x = static_cast<int32_t>(v);
      c.y = static_cast<int32_t>(o);
    } else if (cmd == "setup-defaults") {
      if (arg != "standard" && arg != "manufacturing") fail("setup-defaults takes standard or manufacturing, got \"" + arg + "\"");
      c.kind = ScriptCommand::kSetupDefaults;
      c.x = arg == "manufacturing" ? 1 : 0;
    } else if (cmd == "hwm-temperature" || cmd == "hwm-voltage") {
      const bool temperature = cmd == "hwm-temperature";
      std::istringstream a(arg);
      std::string is, vs, extra;
      a >> is >> vs >> extra;
      int64_t i = 0, v = 0;
      const int64_t low = temperature ? -128 : 0, high = temperature ? 127 : 65535;
      if (!ParseInt(is, i) || !ParseInt(vs, v) || !extra.empty() || i < 0 || i > 7 || v < low || v > high)
        fail(temperature ? "hwm-temperature needs a sensor 0-7 and degrees -128 to 127"
                         : "hwm-voltage needs an input 0-7 and millivolts 0 to 65535");
      c.kind = temperature ? ScriptCommand::kHwmTemperature : ScriptCommand::kHwmVoltage;
      c.x = static_cast<int32_t>(i);
      c.y = static_cast<int32_t>(v);
    } else if (cmd == "hwm-registers") {
      if (arg.empty()) fail("hwm-registers needs a file name");
      c.kind = ScriptCommand::kHwmRegisters;
      c.text = arg;
    } else if (cmd == "setup-save") {
      if (!arg.empty()) fail("setup-save takes no argument");
      c.kind = ScriptCommand::kSetupSave;
    } else {
      fail("unknown command \"" + cmd + "\"");
    }
    c.at_ms = now;
    out.push_back(c);
  } while (false);
}

// The whole text is parsed before anything is returned, so an error on the last line yields no
// commands. ScriptReader meets such an error only on reaching that line.
std::vector<ScriptCommand> ParseScript(const std::string &text, const std::string &file_name) {
  std::vector<ScriptCommand> out;
  ScriptParser parser(file_name);
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) parser.Line(raw, out);
  return out;
}

ScriptReader::ScriptReader(const std::string &path, size_t first_line, std::function<void()> on_interrupt)
    : parser_(path, first_line), on_interrupt_(std::move(on_interrupt)) {
  // O_NONBLOCK only for the open: a FIFO nobody writes does not hold it up
  // (its read then sees the end at once).
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw ScriptError("cannot read the script " + path + ": " + std::strerror(errno));
  // Back to blocking mode, so that a read on an open but empty pipe waits for the writer instead
  // of failing with EAGAIN.
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  struct stat st {};
  // Anything but a regular file, or a failed fstat, counts as a pipe and is read bytewise.
  seekable_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

ScriptReader::~ScriptReader() {
  if (fd_ >= 0) ::close(fd_);
}

// Gives the line without its newline, and false at the end. A last line that lacks a newline is
// still returned once; ended_ then stops further reads.
bool ScriptReader::ReadLine(std::string &line) {
  line.clear();
  while (true) {
    if (at_ < filled_) {
      const char c = buffer_[at_++];
      if (c == '\n') return true;
      line += c;
      continue;
    }
    if (ended_) return !line.empty();
    // A pipe is read a byte at a time, so that what the board has not read
    // stays in it (for the run after a reset).
    const ssize_t n = ::read(fd_, buffer_, seekable_ ? sizeof buffer_ : 1);
    // A signal cut the read short: the callback runs, then the read is tried again with the
    // partial line kept.
    if (n < 0 && errno == EINTR) {
      if (on_interrupt_) on_interrupt_();
      continue;
    }
    if (n < 0) throw ScriptError("cannot read the script " + parser_.FileName() + ": " + std::strerror(errno));
    if (n == 0) {
      ended_ = true;
      continue;
    }
    filled_ = static_cast<size_t>(n);
    at_ = 0;
  }
}

// One line may give no command (a comment) or several (type), so lines are read until something is
// pending. The rest waits in pending_, and no further input is read until it is used up.
std::optional<ScriptCommand> ScriptReader::Next() {
  std::string raw;
  while (pending_.empty()) {
    if (!ReadLine(raw)) return std::nullopt;
    parser_.Line(raw, pending_);
  }
  ScriptCommand c = pending_.front();
  pending_.erase(pending_.begin());
  return c;
}

}  // namespace boardsim
