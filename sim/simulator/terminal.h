// boardsim's terminal mode: the board's text screen drawn in the terminal
// with its colours, the newest events in the rows the terminal has below it,
// keys read from the terminal and fed to the board's keyboard, and the
// virtual clock kept at real time. Ctrl+C ends the run (Interrupted); the
// events are printed once more below the last screen when the run ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "sim/simulator/real_time.h"
#include "uefi/protocols/simple_text_in.h"

namespace host {
class Machine;
}

namespace boardsim {

// A key from the bytes a terminal sends for it; `used` receives how many
// bytes it took (0 when the bytes are an incomplete sequence).
std::optional<EFI_KEY_DATA> DecodeTerminalKey(const std::string &bytes, size_t &used);

// Thrown out of the driver's frames when Ctrl+C was pressed in the terminal.
struct Interrupted {};

// What a terminal of height x width shows of the board's screen: its first
// rows and columns (all of them when they fit) and, when events are wanted,
// at least one row below them for the newest events and how to quit; at most
// `max_events` such rows.
struct TerminalLayout {
  size_t screen_rows = 0;
  size_t screen_columns = 0;
  size_t event_rows = 0;
};
TerminalLayout LayOut(size_t screen_rows, size_t screen_columns, size_t height, size_t width, size_t max_events);
// The last row of the events: the event, cut where needed, and the quit hint
// at the right, in width - 1 columns.
std::string StatusRow(const std::string &event, size_t width);

class Terminal : public WatchedScreen {
 public:
  Terminal();
  ~Terminal() override;
  Terminal(const Terminal &) = delete;
  Terminal &operator=(const Terminal &) = delete;

  void AddEvent(const std::string &line);
  // Draws the last screen and leaves the terminal as it was.
  void Final(host::Machine &machine);

 private:
  void Draw(host::Machine &machine);
  // Reads the keys that came and redraws when a frame is due.
  void Pump(host::Machine &machine) override;

  std::chrono::steady_clock::time_point last_draw_{};
  std::deque<std::string> events_;
  std::string pending_;  // bytes of an incomplete key sequence
  std::string last_frame_;
  bool restored_ = false;
  static constexpr size_t kEventsKept = 6;
};

}  // namespace boardsim
