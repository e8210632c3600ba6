#include "sim/simulator/terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine.h"

namespace boardsim {

namespace {

termios g_saved{};
bool g_raw = false;

void RestoreTerminal() {
  if (!g_raw) return;
  tcsetattr(0, TCSANOW, &g_saved);
  std::fputs("\x1b[0m\x1b[?25h\n", stdout);
  std::fflush(stdout);
  g_raw = false;
}

void OnSignal(int sig) {
  RestoreTerminal();
  signal(sig, SIG_DFL);
  raise(sig);
}

EFI_KEY_DATA Key(UINT16 scan, CHAR16 ch) {
  EFI_KEY_DATA k{};
  k.Key.ScanCode = scan;
  k.Key.UnicodeChar = ch;
  return k;
}

// EFI text colours (0-15) as the terminal's 16-colour palette indices.
int AnsiColour(int efi) {
  static const int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return map[efi & 7] + (efi & 8);
}

}  // namespace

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
    used = 1;
    return Key(SCAN_ESC, 0);
  }
  size_t end = 2;
  while (end < b.size() && (std::isdigit(static_cast<unsigned char>(b[end])) || b[end] == ';')) ++end;
  if (end >= b.size()) return std::nullopt;  // incomplete
  used = end + 1;
  char final = b[end];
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
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSANOW, &raw) == 0) {
      g_raw = true;
      std::atexit(RestoreTerminal);
      signal(SIGINT, OnSignal);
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
  while (events_.size() > 6) events_.pop_front();
  last_frame_.clear();  // redraw at the next chance
}

void Terminal::Draw(host::Machine &machine) {
  host::TextOutput *out = machine.text_output();
  if (out == nullptr) return;
  std::string frame = "\x1b[H";
  int attr = -1;
  for (UINTN row = 0; row < out->Rows(); ++row) {
    for (UINTN col = 0; col < out->Columns(); ++col) {
      const host::TextCell &cell = out->Cell(col, row);
      if (cell.kind == host::TextCell::kWideTail) continue;
      if (cell.attribute != attr) {
        attr = cell.attribute;
        frame += "\x1b[38;5;" + std::to_string(AnsiColour(attr & 0x0F)) + ";48;5;" + std::to_string(AnsiColour((attr >> 4) & 0x07)) + "m";
      }
      char16_t ch = cell.ch < 0x20 ? u' ' : cell.ch;
      if (ch < 0x80) {
        frame += static_cast<char>(ch);
      } else if (ch < 0x800) {
        frame += static_cast<char>(0xC0 | (ch >> 6));
        frame += static_cast<char>(0x80 | (ch & 0x3F));
      } else {
        frame += static_cast<char>(0xE0 | (ch >> 12));
        frame += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        frame += static_cast<char>(0x80 | (ch & 0x3F));
      }
    }
    frame += "\x1b[0m\x1b[K\r\n";
    attr = -1;
  }
  for (const std::string &e : events_) frame += "\x1b[0m" + e + "\x1b[K\r\n";
  frame += "\x1b[0m\x1b[J";
  if (frame == last_frame_) return;
  last_frame_ = frame;
  std::fwrite(frame.data(), 1, frame.size(), stdout);
  std::fflush(stdout);
}

void Terminal::Pump(host::Machine &machine) {
  host::VirtualClock &clock = machine.platform().clock();
  char buf[64];
  ssize_t n = read(0, buf, sizeof buf);
  if (n > 0) pending_.append(buf, static_cast<size_t>(n));
  while (!pending_.empty()) {
    size_t used = 0;
    std::optional<EFI_KEY_DATA> key = DecodeTerminalKey(pending_, used);
    if (used == 0) {
      if (pending_.size() > 8) pending_.clear();  // a sequence that never completes
      break;
    }
    pending_.erase(0, used);
    if (key && machine.text_input() != nullptr) machine.text_input()->PushKey(*key, clock.Now());
  }
  auto now = std::chrono::steady_clock::now();
  if (now - last_draw_ > std::chrono::milliseconds(30)) {
    Draw(machine);
    last_draw_ = now;
  }
}

void Terminal::Final(host::Machine &machine) {
  last_frame_.clear();
  Draw(machine);
  RestoreTerminal();
  restored_ = true;
}

}  // namespace boardsim
