/*
 * Shows the machine's text screen and the newest event lines with escape sequences, and turns
 * typed bytes into EFI keys. The constructor switches standard input to raw mode, each Pump takes
 * the waiting bytes and redraws when due, and Final draws the screen once more and gives the
 * terminal back. The saved settings and flags are file-wide so that the signal handlers and the
 * exit hook can reach them without the object.
 */
#include "sim/simulator/terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine.h"

namespace boardsim {

namespace {

// Holds the user's settings; meaningful for restoring only while g_raw is true.
termios g_saved{};
bool g_raw = false;
volatile sig_atomic_t g_interrupted = 0;

// Reached from the exit hook, the signal handlers, the destructor and Final; clearing g_raw makes
// every call after the first do nothing.
void RestoreTerminal() {
  if (!g_raw) return;
  tcsetattr(0, TCSANOW, &g_saved);
  std::fputs("\x1b[0m\x1b[?25h\n", stdout);
  std::fflush(stdout);
  g_raw = false;
}

void OnSignal(int sig) {
  RestoreTerminal();
  // With the default action back in place, the raised signal ends the process as that signal
  // would, so a parent sees the true cause.
  signal(sig, SIG_DFL);
  raise(sig);
}

// The first Ctrl+C ends the run at the board's next step; a second one, if
// the board takes no step, ends the program at once.
void OnInterrupt(int sig) {
  if (g_interrupted != 0) OnSignal(sig);
  g_interrupted = 1;
}

// The terminal's rows and columns (80 x 24 when it cannot tell).
std::pair<size_t, size_t> TerminalSize() {
  winsize ws{};
  if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) return {ws.ws_row, ws.ws_col};
  return {24, 80};
}

constexpr char kQuitHint[] = "[Ctrl+C quits]";

EFI_KEY_DATA Key(UINT16 scan, CHAR16 ch) {
  EFI_KEY_DATA k{};
  k.Key.ScanCode = scan;
  k.Key.UnicodeChar = ch;
  return k;
}

// EFI text colours (0-15) as the terminal's 16-colour palette indices.
int AnsiColour(int efi) {
  // The two palettes swap the red and blue bits, while green and the brightness bit keep their
  // places: EFI 12 (light red) gives map[4] + 8 = 9.
  static const int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return map[efi & 7] + (efi & 8);
}

}  // namespace

// Keeps one row for events when the terminal has more than one. A 25-row screen on 24 rows shows
// 23 and leaves 1 for events; on 40 rows it shows all 25 and leaves up to 15. The screen never
// gets more than height, so the subtraction cannot wrap.
TerminalLayout LayOut(size_t screen_rows, size_t screen_columns, size_t height, size_t width, size_t max_events) {
  TerminalLayout l;
  l.screen_rows = std::min(screen_rows, max_events > 0 && height > 1 ? height - 1 : height);
  l.screen_columns = std::min(screen_columns, width);
  l.event_rows = std::min(max_events, height - l.screen_rows);
  return l;
}

std::string StatusRow(const std::string &event, size_t width) {
  // One column stays free: a full last row would make some terminals scroll.
  size_t room = width > 0 ? width - 1 : 0;
  const std::string hint = kQuitHint;
  if (room < hint.size()) return event.substr(0, room);
  // Two columns separate event and hint. At width 80 the room is 79: the event is cut to 63,
  // padded to 65, and the 14-character hint fills the rest.
  std::string row = event.substr(0, room >= hint.size() + 2 ? room - hint.size() - 2 : 0);
  row.resize(room - hint.size(), ' ');
  return row + hint;
}

// The caller reads two results: used == 0 means wait for more bytes, while used > 0 without a key
// means drop those bytes.
std::optional<EFI_KEY_DATA> DecodeTerminalKey(const std::string &b, size_t &used) {
  used = 0;
  if (b.empty()) return std::nullopt;
  unsigned char c = static_cast<unsigned char>(b[0]);
  if (c != 0x1b) {
    used = 1;
    if (c == '\r' || c == '\n') return Key(SCAN_NULL, CHAR_CARRIAGE_RETURN);
    if (c == 0x7f || c == 0x08) return Key(SCAN_NULL, CHAR_BACKSPACE);
    if (c == '\t') return Key(SCAN_NULL, CHAR_TAB);
    if (c >= 0x20 && c < 0x7f) return Key(SCAN_NULL, c);
    return std::nullopt;  // other control bytes are dropped
  }
  // Nothing follows the escape byte in the buffer, so it counts as the Esc key at once instead of
  // waiting for a sequence.
  if (b.size() == 1) {
    used = 1;
    return Key(SCAN_ESC, 0);
  }
  if (b[1] == 'O' && b.size() >= 3) {
    used = 3;
    switch (b[2]) {
      case 'P': return Key(SCAN_F1, 0);
      case 'Q': return Key(SCAN_F2, 0);
      case 'R': return Key(SCAN_F3, 0);
      case 'S': return Key(SCAN_F4, 0);
      case 'H': return Key(SCAN_HOME, 0);
      case 'F': return Key(SCAN_END, 0);
      default: return std::nullopt;
    }
  }
  if (b[1] != '[') {
    // Only the escape byte is taken; what follows is decoded as a key of its own on the next call.
    used = 1;
    return Key(SCAN_ESC, 0);
  }
  size_t end = 2;
  while (end < b.size() && (std::isdigit(static_cast<unsigned char>(b[end])) || b[end] == ';')) ++end;
  if (end >= b.size()) return std::nullopt;  // incomplete
  // The whole sequence is consumed even when its key is unknown, so its digits are not typed as
  // text.
  used = end + 1;
  char final = b[end];
  // Stops at a semicolon, so modifiers are ignored: "21~" gives 21 (F10) and "5;2~" gives 5 (Page
  // Up).
  int n = std::atoi(b.substr(2, end - 2).c_str());
  switch (final) {
    case 'A': return Key(SCAN_UP, 0);
    case 'B': return Key(SCAN_DOWN, 0);
    case 'C': return Key(SCAN_RIGHT, 0);
    case 'D': return Key(SCAN_LEFT, 0);
    case 'H': return Key(SCAN_HOME, 0);
    case 'F': return Key(SCAN_END, 0);
    case '~':
      switch (n) {
        case 1: return Key(SCAN_HOME, 0);
        case 2: return Key(SCAN_INSERT, 0);
        case 3: return Key(SCAN_DELETE, 0);
        case 4: return Key(SCAN_END, 0);
        case 5: return Key(SCAN_PAGE_UP, 0);
        case 6: return Key(SCAN_PAGE_DOWN, 0);
        case 11: return Key(SCAN_F1, 0);
        case 12: return Key(SCAN_F2, 0);
        case 13: return Key(SCAN_F3, 0);
        case 14: return Key(SCAN_F4, 0);
        case 15: return Key(SCAN_F5, 0);
        case 17: return Key(SCAN_F6, 0);
        case 18: return Key(SCAN_F7, 0);
        case 19: return Key(SCAN_F8, 0);
        case 20: return Key(SCAN_F9, 0);
        case 21: return Key(SCAN_F10, 0);
        case 23: return Key(SCAN_F11, 0);
        case 24: return Key(SCAN_F12, 0);
        default: return std::nullopt;
      }
    default: return std::nullopt;
  }
}

Terminal::Terminal() {
  if (isatty(0) && tcgetattr(0, &g_saved) == 0) {
    termios raw = g_saved;
    // Bytes arrive without waiting for Enter and are not echoed over the drawn screen. ISIG stays
    // set, so Ctrl+C still raises SIGINT.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
    // Both zero make read return at once when no key waits, so Pump does not stall the machine.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSANOW, &raw) == 0) {
      g_raw = true;
      // Covers a program end through exit, which does not destroy local objects.
      std::atexit(RestoreTerminal);
      g_interrupted = 0;
      signal(SIGINT, OnInterrupt);
      signal(SIGTERM, OnSignal);
    }
  }
  std::fputs("\x1b[?25l\x1b[2J", stdout);
  std::fflush(stdout);
}

Terminal::~Terminal() {
  if (!restored_) RestoreTerminal();
}

void Terminal::AddEvent(const std::string &line) {
  events_.push_back(line);
  while (events_.size() > kEventsKept) events_.pop_front();
  last_frame_.clear();  // redraw at the next chance
}

void Terminal::Draw(host::Machine &machine) {
  host::TextOutput *out = machine.text_output();
  if (out == nullptr) return;
  // Every row is placed by the cursor and none ends in a line feed, so the
  // terminal never scrolls the screen away.
  const auto [height, width] = TerminalSize();
  const TerminalLayout layout = LayOut(out->Rows(), out->Columns(), height, width, restored_ ? 0 : kEventsKept);
  std::string frame;
  int attr = -1;
  for (UINTN row = 0; row < layout.screen_rows; ++row) {
    frame += "\x1b[" + std::to_string(row + 1) + ";1H";
    for (UINTN col = 0; col < layout.screen_columns; ++col) {
      const host::TextCell &cell = out->Cell(col, row);
      // The wide character before it already covers this column.
      if (cell.kind == host::TextCell::kWideTail) continue;
      // Half of a wide character cannot be shown at the right edge.
      if (cell.kind == host::TextCell::kWide && col + 1 >= layout.screen_columns) break;
      if (cell.attribute != attr) {
        attr = cell.attribute;
        // The low four bits are the foreground, the next three the background: 0x1F gives colours
        // 15 and 4.
        frame += "\x1b[38;5;" + std::to_string(AnsiColour(attr & 0x0F)) + ";48;5;" + std::to_string(AnsiColour((attr >> 4) & 0x07)) + "m";
      }
      // A control code sent as it is could move the cursor or start an escape sequence.
      char16_t ch = cell.ch < 0x20 ? u' ' : cell.ch;
      if (ch < 0x80) {
        frame += static_cast<char>(ch);
      } else if (ch < 0x800) {
        frame += static_cast<char>(0xC0 | (ch >> 6));
        frame += static_cast<char>(0x80 | (ch & 0x3F));
      } else {
        // UTF-8 in three bytes: U+2500 becomes E2 94 80.
        frame += static_cast<char>(0xE0 | (ch >> 12));
        frame += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        frame += static_cast<char>(0x80 | (ch & 0x3F));
      }
    }
    frame += "\x1b[0m";
    // Skipped at full width, where the cursor still rests on the last column and erasing would
    // remove its character.
    if (layout.screen_columns < width) frame += "\x1b[K";
    // The reset above dropped the colours, so the next row must set them again; -1 matches no
    // attribute.
    attr = -1;
  }
  // The newest events that fit, oldest first, each cut to the terminal's
  // width; the last row also says how to quit.
  size_t first = events_.size() > layout.event_rows ? events_.size() - layout.event_rows : 0;
  for (size_t i = 0; i < layout.event_rows; ++i) {
    frame += "\x1b[" + std::to_string(layout.screen_rows + i + 1) + ";1H\x1b[0m";
    std::string event = first + i < events_.size() ? events_[first + i] : std::string();
    frame += i + 1 == layout.event_rows ? StatusRow(event, width) : event.substr(0, width > 0 ? width - 1 : 0);
    frame += "\x1b[K";
  }
  frame += "\x1b[0m";
  if (frame == last_frame_) return;
  last_frame_ = frame;
  std::fwrite(frame.data(), 1, frame.size(), stdout);
  std::fflush(stdout);
}

void Terminal::Pump(host::Machine &machine) {
  // The handler only sets a flag; throwing here, in ordinary code, lets the stack unwind.
  if (g_interrupted != 0) throw Interrupted{};
  host::VirtualClock &clock = machine.platform().clock();
  char buf[64];
  ssize_t n = read(0, buf, sizeof buf);
  if (n > 0) pending_.append(buf, static_cast<size_t>(n));
  while (!pending_.empty()) {
    size_t used = 0;
    std::optional<EFI_KEY_DATA> key = DecodeTerminalKey(pending_, used);
    if (used == 0) {
      // Shorter leftovers stay in pending_ for the next Pump, which may bring the rest.
      if (pending_.size() > 8) pending_.clear();  // a sequence that never completes
      break;
    }
    pending_.erase(0, used);
    // Keys carry the machine's virtual time, while the redraw limit below uses real time.
    if (key && machine.text_input() != nullptr) machine.text_input()->PushKey(*key, clock.Now());
  }
  auto now = std::chrono::steady_clock::now();
  if (now - last_draw_ > std::chrono::milliseconds(30)) {
    Draw(machine);
    last_draw_ = now;
  }
}

void Terminal::Final(host::Machine &machine) {
  // Forces the write even if the frame equals the last one.
  last_frame_.clear();
  // Also makes Draw ask for no event rows, giving the screen the full height, and keeps the
  // destructor from restoring again.
  restored_ = true;  // the last frame is the screen alone
  Draw(machine);
  // Below it, in the terminal's own scrolling, the last events (the end line
  // among them) stay readable after the program has ended.
  const bool raw = g_raw;
  RestoreTerminal();  // ends the screen's last row
  // RestoreTerminal printed nothing if raw mode was never entered, so the same closing sequence is
  // sent here.
  if (!raw) std::fputs("\x1b[0m\x1b[?25h\n", stdout);
  // Erasing to the end of each line clears remains of the drawn frame.
  for (const std::string &e : events_) std::fprintf(stdout, "%s\x1b[K\n", e.c_str());
  std::fflush(stdout);
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

}  // namespace boardsim
