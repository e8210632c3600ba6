#include "sim/simulator/session.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <deque>
#include <fstream>
#include <optional>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/devices/board_pointer/board_pointer.h"
#include "platform/devices/hosted_keyboard/hosted_keyboard.h"
#include "platform/devices/image_resource/image_resource.h"
#include "platform/console/graphics_console.h"
#include "platform/machine.h"
#include "platform/run_end.h"
#include "platform/runtime/nvram_file.h"
#include "platform/runtime/text_codec.h"
#include "engine/forms/save_changes.h"
#include "gui/pages/front_end_main.h"
#include "post/boot/boot_flow.h"
#include "post/services/post_keys.h"
#include "post/services/post_manager.h"
#include "sim/board/board.h"
#include "sim/board/board_pictures.h"
#include "sim/simulator/box_tool.h"
#include "sim/simulator/script.h"
#include "sim/simulator/setup_actions.h"
#include "sim/simulator/terminal.h"
#include "sim/simulator/window.h"

namespace boardsim {

namespace {

// What a reset hands over in a file beside the NVRAM file: the CMOS bank
// and the hardware monitor's control registers. A missing file gives
// nothing; a file of another size is reported and gives nothing.
std::optional<std::vector<uint8_t>> LoadKeptBytes(const std::filesystem::path &path, size_t size, const char *what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() != size) {
    std::fprintf(stderr, "boardsim: the %s file %s is not %zu bytes; it starts as at power-on\n", what, path.c_str(), size);
    return std::nullopt;
  }
  return bytes;
}

void SaveKeptBytes(const std::filesystem::path &path, const std::vector<uint8_t> &bytes, const char *what) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::fprintf(stderr, "boardsim: the %s could not be written to %s\n", what, path.c_str());
}

void LoadCmosFile(const std::filesystem::path &path, host::SimulatedHardware &hardware) {
  if (auto bank = LoadKeptBytes(path, 256, "CMOS")) hardware.LoadCmosBank(*bank);
}

void SaveCmosFile(const std::filesystem::path &path, const host::SimulatedHardware &hardware) {
  SaveKeptBytes(path, hardware.CmosBank(), "CMOS bank");
}

constexpr uint64_t kNsPerMs = 1'000'000;

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : self.parent_path();
}

std::string StatusText(EFI_STATUS s) {
  struct Name {
    EFI_STATUS status;
    const char *name;
  };
  static const Name names[] = {
      {EFI_SUCCESS, "EFI_SUCCESS"},           {EFI_LOAD_ERROR, "EFI_LOAD_ERROR"},
      {EFI_INVALID_PARAMETER, "EFI_INVALID_PARAMETER"}, {EFI_UNSUPPORTED, "EFI_UNSUPPORTED"},
      {EFI_BUFFER_TOO_SMALL, "EFI_BUFFER_TOO_SMALL"}, {EFI_NOT_READY, "EFI_NOT_READY"},
      {EFI_DEVICE_ERROR, "EFI_DEVICE_ERROR"},  {EFI_OUT_OF_RESOURCES, "EFI_OUT_OF_RESOURCES"},
      {EFI_NOT_FOUND, "EFI_NOT_FOUND"},        {EFI_ABORTED, "EFI_ABORTED"},
      {EFI_SECURITY_VIOLATION, "EFI_SECURITY_VIOLATION"},
  };
  for (const Name &n : names)
    if (n.status == s) return n.name;
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(s));
  return buf;
}

const char *ResetName(EFI_RESET_TYPE t) {
  switch (t) {
    case EfiResetCold: return "cold";
    case EfiResetWarm: return "warm";
    case EfiResetShutdown: return "shutdown";
    default: return "platform-specific";
  }
}

std::string Quote(std::u16string_view text) { return "\"" + host::Utf16ToUtf8(text) + "\""; }

// Thrown out of the driver's frames when an expectation of the script fails.
struct ScriptFailed {
  std::string message;
};

// Thrown out of the driver's frames when the time of --run-for is up.
struct RunTimeUp {};
// The boot flow went from setup to the boot path and back many times without
// any virtual time passing: with no setup screen to wait for the user and
// nothing that boots for good, it would do so for ever.
struct BootLoop {};
// A run without a person watching, whose script has ended, while the post
// wait waits for a key without a time-out, or while the graphical setup
// waits for the user.
struct WaitsForEver {
  const char *what;
};

bool HaveDisplay() {
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char *v = std::getenv(name);
    if (v != nullptr && *v != 0) return true;
  }
  return false;
}

// The event lines: "@SECONDS KIND DETAILS", on standard output.
class EventLog {
 public:
  EventLog(host::VirtualClock &clock, Terminal *terminal) : clock_(clock), terminal_(terminal) {}
  void Emit(const std::string &kind, const std::string &details = {}) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "@%.3f ", static_cast<double>(clock_.Now()) / 1e9);
    std::string line = stamp + kind + (details.empty() ? "" : " " + details);
    if (terminal_ != nullptr)
      terminal_->AddEvent(line);
    else {
      std::fprintf(stdout, "%s\n", line.c_str());
      std::fflush(stdout);
    }
  }

 private:
  host::VirtualClock &clock_;
  Terminal *terminal_;
};

// The script on the virtual clock, read as the run goes: keys go to the
// keyboard's own schedule as they are read, every other command runs when the
// clock reaches it.
class ScriptRunner {
 public:
  using Source = std::function<std::optional<ScriptCommand>()>;
  ScriptRunner(Source next, std::function<size_t()> lines_read, host::Machine &machine, host::BoardPointer &pointer, EventLog &log,
               host::SimulatedHwmChip *hwm)
      : next_command_(std::move(next)), lines_read_(std::move(lines_read)), machine_(machine), pointer_(pointer), log_(log), hwm_(hwm) {}

  uint64_t NextDue() {
    Fill();
    return ahead_.empty() ? UINT64_MAX : ahead_.front().at_ms * kNsPerMs;
  }
  bool Done() {
    Fill();
    return ahead_.empty();
  }

  // Runs every command that is due.
  void RunDue(uint64_t now) {
    if (running_) return;
    running_ = true;
    Fill();
    while (!ahead_.empty() && ahead_.front().at_ms * kNsPerMs <= now) {
      const ScriptCommand c = ahead_.front();
      ahead_.pop_front();
      Run(c);
      Fill();
    }
    running_ = false;
  }

  // For the boot services' idle handler: moves the clock to the next command
  // when nothing else is due before it.
  bool AdvanceIdle(uint64_t not_after) {
    if (running_) return false;  // a command is running (the driver waits inside it)
    uint64_t due = NextDue();
    if (due == UINT64_MAX || due > not_after) return false;
    host::VirtualClock &clock = machine_.platform().clock();
    clock.Advance(due > clock.Now() ? due - clock.Now() : 0);
    RunDue(clock.Now());
    return true;
  }

  // After the driver is done: the rest of the script, in virtual time.
  void Finish() {
    host::VirtualClock &clock = machine_.platform().clock();
    while (!Done()) {
      uint64_t due = NextDue();
      clock.Advance(due > clock.Now() ? due - clock.Now() : 0);
      RunDue(clock.Now());
    }
  }

  // The first line that has not taken effect by `now` (0 when none is left).
  size_t ResumeLine(uint64_t now) {
    size_t first = 0;
    auto consider = [&](size_t line, uint64_t at_ms) {
      if (at_ms * kNsPerMs > now && (first == 0 || line < first)) first = line;
    };
    for (const auto &[line, at_ms] : keys_) consider(line, at_ms);
    for (const ScriptCommand &c : ahead_) consider(c.line, c.at_ms);
    if (first == 0 && !ended_) first = lines_read_() + 1;  // nothing read is left: the next line
    return first;
  }

 private:
  // Reads up to the next command that is not a key (or the end).
  void Fill() {
    while (ahead_.empty() && !ended_) {
      std::optional<ScriptCommand> c = next_command_();
      if (!c) {
        ended_ = true;
        break;
      }
      if (c->kind != ScriptCommand::kKey) {
        ahead_.push_back(*c);
        break;
      }
      machine_.text_input()->PushKey(c->key, c->at_ms * kNsPerMs);
      // Only the keys still to come are kept (for the resume line).
      const uint64_t now = machine_.platform().clock().Now();
      std::erase_if(keys_, [&](const std::pair<size_t, uint64_t> &k) { return k.second * kNsPerMs <= now; });
      keys_.emplace_back(c->line, c->at_ms);
    }
  }

  void Run(const ScriptCommand &c) {
    switch (c.kind) {
      case ScriptCommand::kKey:
      case ScriptCommand::kWait: break;
      case ScriptCommand::kMove:
        pointer_.MoveTo(c.x, c.y);
        log_.Emit("pointer", "move " + std::to_string(c.x) + " " + std::to_string(c.y));
        break;
      case ScriptCommand::kClick:
        pointer_.Click(c.x == 0 ? host::BoardPointer::kLeft : host::BoardPointer::kRight);
        log_.Emit("pointer", std::string("click ") + (c.x == 0 ? "left" : "right"));
        break;
      case ScriptCommand::kButton:
        pointer_.SetButton(c.x == 0 ? host::BoardPointer::kLeft : host::BoardPointer::kRight, c.y == 1);
        log_.Emit("pointer", std::string(c.y == 1 ? "hold " : "release ") + (c.x == 0 ? "left" : "right"));
        break;
      case ScriptCommand::kWheel:
        pointer_.Wheel(c.x);
        log_.Emit("pointer", "wheel " + std::to_string(c.x));
        break;
      case ScriptCommand::kScreenshot:
        if (machine_.graphics_output() == nullptr) throw ScriptFailed{Where(c) + "no framebuffer to save"};
        try {
          machine_.graphics_output()->WritePng(c.text);
        } catch (const std::exception &e) {
          throw ScriptFailed{Where(c) + "cannot save the screenshot " + c.text + ": " + e.what()};
        }
        log_.Emit("screenshot", c.text);
        break;
      case ScriptCommand::kScreenText: {
        std::ofstream out(c.text, std::ios::binary);
        out << machine_.text_output()->ScreenText();
        if (!out) throw ScriptFailed{Where(c) + "cannot write the text screen to " + c.text};
        log_.Emit("screentext", c.text);
        break;
      }
      case ScriptCommand::kSetupWrite:
        log_.Emit("setup", "write " + std::to_string(c.x) + " " + std::to_string(c.y) + " " +
                               StatusText(SetupWrite(static_cast<uint32_t>(c.x), static_cast<uint16_t>(c.y), c.bytes)));
        break;
      case ScriptCommand::kSetupDefaults:
        log_.Emit("setup", std::string("defaults ") + (c.x != 0 ? "manufacturing " : "standard ") + StatusText(SetupLoadDefaults(c.x != 0)));
        break;
      case ScriptCommand::kSetupSave:
        log_.Emit("setup", "save " + StatusText(SetupSave()));
        break;
      case ScriptCommand::kBoardValue: {
        sim::Board *board = sim::InstalledBoard();
        if (board == nullptr || board->BoardInformation() == nullptr || !board->BoardInformation()->SetNamedValue(c.text, c.x))
          throw ScriptFailed{Where(c) + "the board has no value \"" + c.text + "\""};
        log_.Emit("board", c.text + " " + std::to_string(c.x));
        break;
      }
      case ScriptCommand::kHwmTemperature:
      case ScriptCommand::kHwmVoltage:
      case ScriptCommand::kHwmRegisters: RunHardwareMonitor(c); break;
      case ScriptCommand::kExpect: {
        std::string screen = machine_.text_output()->ScreenText();
        if (screen.find(c.text) == std::string::npos)
          throw ScriptFailed{Where(c) + "expected \"" + c.text + "\" on the screen; the screen shows:\n" + screen};
        log_.Emit("expect", "\"" + c.text + "\" found");
        break;
      }
    }
  }

  void RunHardwareMonitor(const ScriptCommand &c) {
    if (hwm_ == nullptr) throw ScriptFailed{Where(c) + "the board has no hardware monitor"};
    if (c.kind == ScriptCommand::kHwmTemperature) {
      hwm_->SetTemperature(static_cast<uint8_t>(c.x), static_cast<int8_t>(c.y));
      log_.Emit("hwm", "temperature " + std::to_string(c.x) + " " + std::to_string(c.y));
    } else if (c.kind == ScriptCommand::kHwmVoltage) {
      hwm_->SetVoltage(static_cast<uint8_t>(c.x), static_cast<uint16_t>(c.y));
      log_.Emit("hwm", "voltage " + std::to_string(c.x) + " " + std::to_string(c.y));
    } else {
      // One line a register: bank, register and value in hexadecimal.
      std::ofstream out(c.text, std::ios::binary);
      char line[16];
      for (uint8_t bank = 0; bank < host::SimulatedHwmChip::kBanks; ++bank)
        for (int reg = 0; reg < 256; ++reg) {
          std::snprintf(line, sizeof line, "%u %02X %02X\n", bank, reg, hwm_->Read(bank, static_cast<uint8_t>(reg)));
          out << line;
        }
      if (!out) throw ScriptFailed{Where(c) + "cannot write the hardware monitor's registers to " + c.text};
      log_.Emit("hwm", "registers " + c.text);
    }
  }

  std::string Where(const ScriptCommand &c) const { return "script line " + std::to_string(c.line) + ": "; }

  Source next_command_;
  std::function<size_t()> lines_read_;
  std::deque<ScriptCommand> ahead_;
  std::vector<std::pair<size_t, uint64_t>> keys_;  // line and time of the keys pushed
  bool ended_ = false;
  host::Machine &machine_;
  host::BoardPointer &pointer_;
  EventLog &log_;
  host::SimulatedHwmChip *hwm_;
  bool running_ = false;
};

// Turns what the platform records into event lines: variables written and
// the start of setup (or of the boot menu).
class Watcher {
 public:
  Watcher(host::Machine &machine, EventLog &log)
      : store_(machine.runtime()->Variables()), clock_(machine.platform().clock()), log_(log) {
    seen_ = store_.Calls().size();
    // A stay in setup that shows nothing and takes no virtual time is seen
    // only by the notification the boot flow gives when the stay is over.
    EFI_BOOT_SERVICES *bs = machine.BootServices();
    EFI_GUID returned = SETUP_RETURNED_EVENT_GUID;
    VOID *registration = nullptr;
    if (bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &Watcher::OnSetupReturned, this, &setup_returned_) != EFI_SUCCESS ||
        bs->RegisterProtocolNotify(&returned, setup_returned_, &registration) != EFI_SUCCESS)
      throw std::runtime_error("cannot watch for the end of a stay in setup");
    EFI_GUID wait_start = POST_WAIT_START_EVENT_GUID, wait_end = POST_WAIT_END_EVENT_GUID;
    if (bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &Watcher::OnPostWaitStart, this, &post_wait_start_) != EFI_SUCCESS ||
        bs->RegisterProtocolNotify(&wait_start, post_wait_start_, &registration) != EFI_SUCCESS ||
        bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &Watcher::OnPostWaitEnd, this, &post_wait_end_) != EFI_SUCCESS ||
        bs->RegisterProtocolNotify(&wait_end, post_wait_end_, &registration) != EFI_SUCCESS)
      throw std::runtime_error("cannot watch the post wait");
    EFI_GUID saved = AFTER_SAVE_EVENT_GUID;
    if (bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &Watcher::OnSaved, this, &saved_) != EFI_SUCCESS ||
        bs->RegisterProtocolNotify(&saved, saved_, &registration) != EFI_SUCCESS)
      throw std::runtime_error("cannot watch the saves of setup");
  }
  // The post wait is on and has no time-out (the post manager arms none for 0xFFFF).
  bool InEndlessPostWait() const { return in_post_wait_ && PostTimeoutEvent == nullptr; }
  // The graphical setup runs: it waits for keys and the pointer until the
  // user leaves it.
  bool InFrontEnd() const { return PostStatus == POST_STATUS_FRONT_END; }
  // The boot menu waits for a choice.
  bool InBootMenu() const { return PostStatus == POST_STATUS_BOOT_MENU; }
  void Poll() {
    const auto &calls = store_.Calls();
    for (; seen_ < calls.size(); ++seen_) {
      const host::VariableCall &c = calls[seen_];
      if (c.op != host::VariableCall::kSet || c.status != EFI_SUCCESS) continue;
      log_.Emit(c.size == 0 ? "variable-deleted" : "variable",
                Quote(c.name) + " " + host::GuidToString(c.guid) + " " + std::to_string(c.size));
    }
    bool in_setup = PostStatus == POST_STATUS_SETUP || PostStatus == POST_STATUS_FRONT_END;
    if (in_setup && !in_setup_) log_.Emit("setup", "entered");
    in_setup_ = in_setup;
    // The boot menu waits for keys: it is seen while it is shown.
    if (PostStatus == POST_STATUS_BOOT_MENU && !in_menu_) log_.Emit("boot-menu", "entered");
    in_menu_ = in_menu_ || PostStatus == POST_STATUS_BOOT_MENU;
  }

 private:
  static VOID EFIAPI OnSetupReturned(EFI_EVENT, VOID *context) {
    auto *self = static_cast<Watcher *>(context);
    self->Poll();
    // Count the stays that end at the same virtual moment.
    const uint64_t now = self->clock_.Now();
    self->stays_at_now_ = now == self->last_stay_ns_ ? self->stays_at_now_ + 1 : 1;
    self->last_stay_ns_ = now;
    if (self->stays_at_now_ > kMaxStaysAtOneMoment) throw BootLoop{};
    if (PostStatus == POST_STATUS_BOOT_MENU) {
      if (!self->in_menu_) self->log_.Emit("boot-menu", "entered");
    } else if (!self->in_setup_) {
      self->log_.Emit("setup", "entered");
    }
    self->in_setup_ = false;
    self->in_menu_ = false;
  }

  // Settings saved over a corrupt NVRAM file: the damaged file is kept
  // beside it and a sound one holds what the board has now, so that the
  // settings outlive the reset.
  static VOID EFIAPI OnSaved(EFI_EVENT, VOID *context) {
    auto *self = static_cast<Watcher *>(context);
    if (!self->store_.FileCorrupt()) return;
    const std::string file = self->store_.FilePath();
    std::string kept;
    if (self->store_.SetAsideCorruptFile(&kept)) {
      std::fprintf(stderr, "boardsim: settings saved: the corrupt NVRAM file is kept as %s and %s is written anew\n", kept.c_str(),
                   file.c_str());
      self->log_.Emit("nvram-replaced", kept);
    } else {
      std::fprintf(stderr, "boardsim: settings saved, but the corrupt NVRAM file %s cannot be set aside or written: they last until the run ends\n",
                   file.c_str());
    }
  }

  static VOID EFIAPI OnPostWaitStart(EFI_EVENT, VOID *context) { static_cast<Watcher *>(context)->in_post_wait_ = true; }
  static VOID EFIAPI OnPostWaitEnd(EFI_EVENT, VOID *context) { static_cast<Watcher *>(context)->in_post_wait_ = false; }

  static constexpr int kMaxStaysAtOneMoment = 20;

  host::VariableStore &store_;
  host::VirtualClock &clock_;
  EventLog &log_;
  size_t seen_ = 0;
  bool in_setup_ = false;
  bool in_menu_ = false;
  uint64_t last_stay_ns_ = UINT64_MAX;
  int stays_at_now_ = 0;
  EFI_EVENT setup_returned_ = nullptr;
  EFI_EVENT post_wait_start_ = nullptr;
  EFI_EVENT post_wait_end_ = nullptr;
  EFI_EVENT saved_ = nullptr;
  bool in_post_wait_ = false;
};

void CheckScript(const std::string &path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw BadInput("the script " + path + " is a folder, not a file");
  if (!std::filesystem::exists(path, ec)) throw BadInput("the script " + path + " does not exist");
}

// SIGINT, SIGTERM and SIGHUP end a run without a terminal at the board's next
// step, with its end line; a second one ends the program at once.
volatile sig_atomic_t g_stop_signal = 0;
struct Stopped {
  int signal;
};
void OnStopSignal(int sig) {
  if (g_stop_signal != 0) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  g_stop_signal = sig;
}
void ThrowIfStopped() {
  if (g_stop_signal != 0) throw Stopped{g_stop_signal};
}
struct StopSignals {
  explicit StopSignals(bool on) : on_(on) {
    if (!on_) return;
    g_stop_signal = 0;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // a blocked read of the script returns, so the run can end
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  }
  ~StopSignals() {
    if (!on_) return;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
  }
  bool on_;
};
const char *SignalName(int sig) { return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : sig == SIGHUP ? "SIGHUP" : "a signal"; }

// A whole decimal number from min to max (digits only: no sign, no blanks).
uint64_t ParseCount(const std::string &opt, const char *value, uint64_t min = 0, uint64_t max = UINT64_MAX) {
  std::string v = value;
  bool digits = !v.empty() && v.size() <= 20;
  for (char c : v) digits &= c >= '0' && c <= '9';
  unsigned long long n = 0;
  try {
    if (digits) n = std::stoull(v);
  } catch (...) {
    digits = false;  // out of range
  }
  if (!digits || n < min || n > max) {
    std::string range = max == UINT64_MAX ? "of at least " + std::to_string(min) : "from " + std::to_string(min) + " to " + std::to_string(max);
    throw std::invalid_argument(opt + " needs a number " + range + ", got \"" + v + "\"");
  }
  return n;
}

// The folders and files the run is to use, before anything is written.
void CheckPaths(const Options &o) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::file_status nvram = fs::status(o.nvram, ec);
  if (fs::is_directory(nvram)) throw BadInput("the NVRAM file " + o.nvram.string() + " is a folder");
  if (fs::exists(nvram) && !fs::is_regular_file(nvram)) throw BadInput("the NVRAM file " + o.nvram.string() + " is not a regular file");
  fs::path folder = o.nvram.parent_path();
  if (!folder.empty() && !fs::is_directory(folder, ec)) {
    if (o.nvram_given) throw BadInput("the folder of the NVRAM file " + o.nvram.string() + " does not exist");
    if (!fs::create_directories(folder, ec) && ec) throw BadInput("cannot make the folder " + folder.string() + ": " + ec.message());
  }
  fs::file_status drives = fs::status(o.drives, ec);
  if (fs::exists(drives) && !fs::is_directory(drives)) throw BadInput("the drives folder " + o.drives.string() + " is not a folder");
  if (!fs::exists(drives) && o.drives_given)
    throw BadInput("the drives folder " + o.drives.string() + " does not exist (make it to start with fresh drives)");
}

// --reset-nvram replaces an NVRAM file only: one that reads as one, or a
// damaged one that still begins with the heading the platform writes.
void CheckResettable(const std::filesystem::path &path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) throw BadInput("--reset-nvram: cannot read " + path.string());
  std::vector<host::Variable> variables;
  host::NvramLoadResult loaded = host::ParseNvramFile(text.str(), variables);
  if (loaded.ok) return;
  std::string_view heading(host::kNvramFileHeader);
  heading = heading.substr(0, heading.find('\n') + 1);
  if (text.str().compare(0, heading.size(), heading) == 0) return;
  throw BadInput("--reset-nvram: " + path.string() + " is not an NVRAM file (" + loaded.ToString() + "); it is left as it is");
}

bool VideoDriverChosen() {
  const char *v = std::getenv("SDL_VIDEODRIVER");
  return v != nullptr && *v != 0;
}

}  // namespace

std::string Usage() {
  return "usage: boardsim [OPTIONS]\n"
         "  --script FILE      run headless, driven by the script FILE\n"
         "  --headless         run without a screen (the default with --script)\n"
         "  --terminal         draw the text screen in this terminal and read keys from it\n"
         "  --window           show the screen in a window (the default with a display)\n"
         "  --nvram FILE       keep the NVRAM in FILE (default: boardsim-nvram.txt beside the program)\n"
         "  --reset-nvram      start from the board's default NVRAM\n"
         "  --drives DIR       folder of the drives' contents (default: boardsim-drives beside the program)\n"
         "  --remove-drive D   power on without drive D (nvme, sata or usb); may repeat\n"
         "  --refuse-loader D  the boot loader on drive D fails its image verification\n"
         "                     (LoadImage answers EFI_SECURITY_VIOLATION); may repeat\n"
         "  --lock-drive sata:PASSWORD\n"
         "                     the SATA drive's security is on with the user password PASSWORD\n"
         "                     (1 to 32 characters): locked at power-on until the post prompt unlocks it\n"
         "  --max-boots N      end the run instead of restarting after the Nth power-on (N >= 1)\n"
         "  --run-for MS       end the run after MS virtual milliseconds of a power-on (MS >= 1)\n"
         "  --box-tool LIST    when the first boot loader starts, show these post-manager boxes in turn\n"
         "                     (comma-separated: message, yesno, messageex, info, progress, popup, entry)\n"
         "  --hosted-keyboard  the board offers an on-screen keyboard that setup shows while a text\n"
         "                     entry takes input; a click on a key types it\n"
         "  --help             show this text\n"
         "In a terminal, Ctrl+C ends the run; in a window, close the window.\n";
}

Options ParseOptions(int argc, char **argv) {
  Options o;
  o.nvram = ProgramFolder() / "boardsim-nvram.txt";
  o.drives = ProgramFolder() / "boardsim-drives";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char * {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    if (a == "--script") {
      o.script = value();
      if (o.mode == Mode::kAuto) o.mode = Mode::kHeadless;
    } else if (a == "--headless") {
      o.mode = Mode::kHeadless;
    } else if (a == "--terminal") {
      o.mode = Mode::kTerminal;
    } else if (a == "--window") {
      o.mode = Mode::kWindow;
      o.window_asked = true;
    } else if (a == "--run-for") {
      o.run_for_ms = ParseCount(a, value(), 1, UINT64_MAX / kNsPerMs);
    } else if (a == "--nvram") {
      o.nvram = value();
      o.nvram_given = true;
    } else if (a == "--reset-nvram") {
      o.reset_nvram = true;
    } else if (a == "--drives") {
      o.drives = value();
      o.drives_given = true;
    } else if (a == "--remove-drive") {
      std::string d = value();
      bool known = false;
      for (const char *n : sim::kDriveNames) known |= d == n;
      if (!known) throw std::invalid_argument("unknown drive \"" + d + "\" (nvme, sata or usb)");
      o.removed_drives.insert(d);
    } else if (a == "--refuse-loader") {
      std::string d = value();
      bool known = false;
      for (const char *n : sim::kDriveNames) known |= d == n;
      if (!known) throw std::invalid_argument("unknown drive \"" + d + "\" (nvme, sata or usb)");
      o.refused_loaders.insert(d);
    } else if (a == "--lock-drive") {
      std::string v = value();
      size_t colon = v.find(':');
      std::string d = v.substr(0, colon);
      if (d != "sata") throw std::invalid_argument("only the SATA drive has ATA security: --lock-drive sata:PASSWORD");
      std::string password = colon == std::string::npos ? "" : v.substr(colon + 1);
      if (password.empty() || password.size() > 32) throw std::invalid_argument("a drive password has 1 to 32 characters");
      for (char c : password)
        if (c < 0x21 || c > 0x7E) throw std::invalid_argument("a drive password is printable ASCII without blanks");
      o.locked_drives[d] = password;
    } else if (a == "--max-boots") {
      o.max_boots = ParseCount(a, value(), 1);
    } else if (a == "--boot-number") {
      o.boot_number = ParseCount(a, value(), 1);
    } else if (a == "--script-from") {
      o.script_from_line = ParseCount(a, value());
    } else if (a == "--script-lines-read") {
      o.script_lines_read = ParseCount(a, value());
    } else if (a == "--box-tool") {
      o.box_tools = ParseBoxTools(value());
    } else if (a == "--hosted-keyboard") {
      o.hosted_keyboard = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(Usage().c_str(), stdout);
      std::exit(0);
    } else {
      throw std::invalid_argument("unknown option " + a);
    }
  }
  if (o.mode == Mode::kAuto) o.mode = HaveDisplay() ? Mode::kWindow : isatty(0) && isatty(1) ? Mode::kTerminal : Mode::kHeadless;
  return o;
}

PowerOnResult PowerOn(const Options &options, Mode mode) {
  // A run without a terminal ends at a signal with its end line.
  StopSignals stop_signals(mode != Mode::kTerminal);
  // The script is read as the run goes. A script file is checked whole
  // before the board powers on (reading it costs no memory); a pipe is
  // checked line by line as it comes.
  std::unique_ptr<ScriptReader> reader;
  if (!options.script.empty()) {
    CheckScript(options.script);
    reader = std::make_unique<ScriptReader>(options.script, options.script_lines_read, ThrowIfStopped);
    if (reader->Seekable()) {
      ScriptReader check(options.script);
      while (check.Next()) {
      }
    }
  }
  // After a reset the rest of the script runs from the new power-on; a
  // script that had ended before the reset has nothing left.
  const bool script_over = options.boot_number > 1 && options.script_from_line == 0;
  uint64_t base_ms = UINT64_MAX;
  auto next_command = [&]() -> std::optional<ScriptCommand> {
    while (reader != nullptr && !script_over) {
      std::optional<ScriptCommand> c = reader->Next();
      if (!c) return std::nullopt;
      if (c->line < options.script_from_line) continue;
      if (base_ms == UINT64_MAX) base_ms = options.script_from_line != 0 ? c->at_ms : 0;
      c->at_ms -= base_ms;
      return c;
    }
    return std::nullopt;
  };

  CheckPaths(options);
  const bool reset_nvram = options.reset_nvram && options.boot_number == 1;
  if (reset_nvram) CheckResettable(options.nvram);
  // Without a display SDL would quietly draw off screen.
  if (mode == Mode::kWindow && options.window_asked && !HaveDisplay() && !VideoDriverChosen())
    throw BadInput("--window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set (SDL_VIDEODRIVER chooses a video driver on purpose)");

  if (options.mode == Mode::kTerminal && !(isatty(0) && isatty(1)))
    throw BadInput("--terminal needs a terminal, and standard input or output is none");

  std::unique_ptr<Window> window;
  if (mode == Mode::kWindow) {
    try {
      window = std::make_unique<Window>();
    } catch (const std::runtime_error &e) {
      if (options.window_asked) throw;  // --window without a display
      std::fprintf(stderr, "boardsim: %s; running without a window\n", e.what());
      mode = isatty(0) && isatty(1) ? Mode::kTerminal : Mode::kHeadless;
    }
  }
  std::unique_ptr<Terminal> terminal;
  if (mode == Mode::kTerminal) terminal = std::make_unique<Terminal>();

  host::Machine machine;
  // The on-screen keyboard client (--hosted-keyboard); the front end's
  // release below still calls it.
  std::unique_ptr<host::HostedKeyboard> hosted_keyboard;
  // The board's power goes off with the machine: what the front end keeps
  // until a reset goes first, while the machine's services still stand.
  struct PowerOff {
    ~PowerOff() { ReleaseFrontEnd(); }
  } power_off;
  EventLog log(machine.platform().clock(), terminal.get());
  host::VariableStore &store = machine.runtime()->Variables();
  // A reset starts from an empty store; the file is replaced when the
  // defaults are written, and stays as it was if that fails.
  host::NvramLoadResult loaded = store.AttachFile(options.nvram.string(), !reset_nvram);
  log.Emit("power-on", std::to_string(options.boot_number));
  if (!loaded.ok) {
    std::fprintf(stderr,
                 "boardsim: the NVRAM file %s is corrupt (%s); the board starts from its defaults and the file is left as it is\n",
                 options.nvram.c_str(), loaded.ToString().c_str());
    log.Emit("nvram-corrupt", options.nvram.string());
  }

  // The extended CMOS bank is battery-backed: it is kept in a file beside
  // the NVRAM file, read at power-on and written at a reset.
  const std::filesystem::path cmos_file = options.nvram.string() + ".cmos";
  if (machine.hardware() != nullptr) LoadCmosFile(cmos_file, *machine.hardware());

  sim::Board board(machine, {options.drives, options.removed_drives, options.refused_loaders, options.locked_drives});
  board.Install();
  // The hardware monitor's control registers stay powered across a reset.
  const std::filesystem::path hwm_file = options.nvram.string() + ".hwm";
  if (board.HardwareMonitor() != nullptr) {
    if (auto registers = LoadKeptBytes(hwm_file, 512, "hardware monitor")) board.HardwareMonitor()->LoadControlRegisters(*registers);
  }
  // The console's call log is for tests; a board that runs for hours keeps
  // only the newest calls.
  if (machine.text_output() != nullptr) machine.text_output()->SetCallLogLimit(4096);
  // Text output shows in the framebuffer as well, as on a board with a graphics console.
  std::unique_ptr<host::GraphicsConsole> graphics_console;
  if (machine.text_output() != nullptr && machine.graphics_output() != nullptr && machine.hii_font() != nullptr)
    graphics_console = std::make_unique<host::GraphicsConsole>(*machine.text_output(), *machine.graphics_output(), *machine.hii_font(),
                                                               machine.console_control());
  if (store.All().empty()) {
    size_t n = 0;
    try {
      n = board.WriteMissingDefaults(store);
    } catch (const std::runtime_error &e) {
      std::fprintf(stderr, "boardsim: %s; nothing was started\n", e.what());
      log.Emit("end", "2 cannot write the NVRAM file " + options.nvram.string());
      if (terminal) terminal->Final(machine);
      return PowerOnResult{PowerOnResult::kEnded, 2, 0};
    }
    log.Emit("nvram-defaults", std::to_string(n) + " variables");
  }

  // The board's pointer device, for the script and the window's mouse.
  host::BoardPointer pointer;
  EFI_HANDLE pointer_handle = nullptr;
  if (pointer.Install(machine.BootServices(), &pointer_handle) != EFI_SUCCESS) throw std::runtime_error("cannot install the board pointer");
  if (window)
    window->SetMouseInput({[&](int32_t x, int32_t y) { pointer.MoveTo(x, y); },
                           [&](int button, bool down) { pointer.SetButton(static_cast<host::BoardPointer::Button>(button), down); },
                           [&](int32_t notches) { pointer.Wheel(notches); }});

  // The on-screen keyboard client, below the middle of setup's 1024 x 768 screen.
  if (options.hosted_keyboard) {
    hosted_keyboard = std::make_unique<host::HostedKeyboard>(*machine.text_input(), (1024 - host::HostedKeyboard::kWidth) / 2,
                                                             768 - host::HostedKeyboard::kHeight - 40);
    EFI_HANDLE hosted_handle = nullptr;
    if (hosted_keyboard->Install(machine.BootServices(), &hosted_handle) != EFI_SUCCESS)
      throw std::runtime_error("cannot install the on-screen keyboard");
  }

  // The platform's pictures for the front end: its cursor pair and the
  // board's picture set.
  host::ImageResource images;
  host::AddCursorPictures(images);
  sim::AddBoardPictures(images);
  EFI_HANDLE images_handle = nullptr;
  if (images.Install(machine.BootServices(), &images_handle) != EFI_SUCCESS) throw std::runtime_error("cannot install the image resources");

  Watcher watcher(machine, log);
  ScriptRunner script(next_command, [&] { return reader != nullptr ? reader->LinesRead() : 0; }, machine, pointer, log,
                      board.HardwareMonitor());
  host::Platform &platform = machine.platform();
  host::VirtualClock &clock = platform.clock();
  clock.AddDueSource([&] { return script.NextDue(); });
  host::TextInput &keyboard = *machine.text_input();
  // With nobody at the keyboard, an endless post wait after the script's end
  // would run the clock for ever. The last key read may still be taking
  // effect (the post keys act at their next poll): the wait must last a
  // while with nothing left to come.
  constexpr uint64_t kSettleNs = 1'000 * kNsPerMs;
  uint64_t endless_since = UINT64_MAX;
  auto check_endless = [&] {
    bool idle = !window && !terminal && script.Done() && keyboard.Scheduled() == 0 && keyboard.Buffered() == 0 &&
                pointer.PendingCodes().empty();
    const char *what = !idle                        ? nullptr
                       : watcher.InFrontEnd()       ? "setup waits for the user"
                       : watcher.InBootMenu()       ? "the boot menu waits for a choice"
                       : watcher.InEndlessPostWait() ? "the post wait has no time-out (0xFFFF)"
                                                    : nullptr;
    if (what == nullptr) {
      endless_since = UINT64_MAX;
      return;
    }
    uint64_t now = machine.platform().clock().Now();
    if (endless_since == UINT64_MAX) endless_since = now;
    if (now - endless_since >= kSettleNs) throw WaitsForEver{what};
  };
  clock.AddListener([&](uint64_t now) {
    ThrowIfStopped();
    watcher.Poll();
    script.RunDue(now);
    check_endless();
  });
  // A person watches these modes: the board runs at real time.
  if (window) clock.AddListener([&](uint64_t now) { window->Pace(machine, now); });
  if (terminal) clock.AddListener([&](uint64_t now) { terminal->Pace(machine, now); });
  const uint64_t run_end = options.run_for_ms == 0 ? UINT64_MAX : options.run_for_ms * kNsPerMs;
  if (run_end != UINT64_MAX) {
    clock.AddDueSource([&] { return clock.Now() < run_end ? run_end : UINT64_MAX; });
    clock.AddListener([&](uint64_t now) {
      if (now >= run_end) throw RunTimeUp{};
    });
  }
  platform.events().AddIdleHandler([&] {
    ThrowIfStopped();
    watcher.Poll();
    check_endless();
    uint64_t timer = platform.events().NextTimerDue();
    if (terminal) return terminal->Idle(machine, timer);
    if (window) return window->Idle(machine, timer);
    // A key that has arrived and is not read yet holds the script where it
    // is: the driver reads it before any later command runs.
    uint64_t key = keyboard.Buffered() != 0 ? clock.Now() : keyboard.NextArrival();
    if (script.AdvanceIdle(std::min(timer, key))) return true;
    return keyboard.AdvanceToNextKey(timer);
  });
  bool boxes_shown = false;
  board.SetBootListener([&](const sim::BootEvent &e) {
    char number[8];
    std::snprintf(number, sizeof number, "%04X", e.option);
    log.Emit(e.legacy ? "legacy-boot" : "boot", std::string(number) + " " + Quote(e.description) + " " + host::Utf16ToUtf8(e.device_path));
    if (e.legacy) return;
    if (!options.box_tools.empty() && !boxes_shown) {
      boxes_shown = true;
      POST_MANAGER_PROTOCOL *pm = nullptr;
      EFI_GUID guid = POST_MANAGER_PROTOCOL_GUID;
      if (!EFI_ERROR(machine.BootServices()->LocateProtocol(&guid, nullptr, reinterpret_cast<VOID **>(&pm))) && pm != nullptr)
        RunBoxTools(*pm, options.box_tools, [&](const std::string &kind, const std::string &details) { log.Emit(kind, details); });
    }
  });

  PowerOnResult result;
  auto finish = [&](int status, std::string why, bool hold_window = true) {
    watcher.Poll();
    // A fault of the host platform (a broken rule of the boot services, a
    // wait that can never end) fails the run, however it ended.
    if (status == 0 && !platform.faults().Empty()) {
      status = 1;
      why += " (after a host platform fault: " + platform.faults().Text().substr(0, platform.faults().Text().find('\n')) + ")";
    }
    log.Emit("end", std::to_string(status) + " " + why);
    if (terminal) terminal->Final(machine);
    if (window) window->Final(machine, why, hold_window && run_end == UINT64_MAX);
    result.kind = PowerOnResult::kEnded;
    result.exit_status = status;
  };
  try {
    try {
      EFI_STATUS s = board.StartDriver();
      watcher.Poll();
      log.Emit("entry", StatusText(s));
      if (EFI_ERROR(s)) {
        finish(1, "the driver's entry failed with " + StatusText(s));
        return result;
      }
      POST_MANAGER_PROTOCOL *pm = nullptr;
      EFI_GUID guid = POST_MANAGER_PROTOCOL_GUID;
      s = machine.BootServices()->LocateProtocol(&guid, nullptr, reinterpret_cast<VOID **>(&pm));
      if (EFI_ERROR(s) || pm == nullptr) {
        finish(1, "the driver installed no post manager");
        return result;
      }
      s = pm->RunBootFlow();
      watcher.Poll();
      log.Emit("boot-flow", "returned " + StatusText(s));
      script.Finish();
      finish(0, "boot flow returned");
    } catch (const sim::OsStarted &os) {
      script.Finish();
      char number[8];
      std::snprintf(number, sizeof number, "%04X", os.option);
      finish(0, std::string("operating system started from Boot") + number);
    } catch (const host::RunStuck &stuck) {
      script.Finish();
      finish(0, "the board waits for input: " + stuck.reason);
    }
  } catch (const host::RunEnded &reset) {
    watcher.Poll();
    log.Emit("reset", std::string(ResetName(reset.type)) + " " + StatusText(reset.status));
    if (reset.type == EfiResetShutdown) {
      finish(0, "shut down");
    } else if (options.max_boots != 0 && options.boot_number >= options.max_boots) {
      finish(0, "--max-boots " + std::to_string(options.max_boots) + " reached");
    } else {
      if (terminal) terminal->Final(machine);
      if (machine.hardware() != nullptr) SaveCmosFile(cmos_file, *machine.hardware());
      if (board.HardwareMonitor() != nullptr) SaveKeptBytes(hwm_file, board.HardwareMonitor()->ControlRegisters(), "hardware monitor");
      result.kind = PowerOnResult::kReset;
      result.resume_line = script.ResumeLine(clock.Now());
      if (reader != nullptr && !reader->Seekable()) result.lines_read = reader->LinesRead();
      if (!options.script.empty() && result.resume_line == 0) result.resume_line = SIZE_MAX;
    }
  } catch (const ScriptFailed &f) {
    std::fprintf(stderr, "boardsim: %s\n", f.message.c_str());
    finish(1, "script failed");
  } catch (const RunTimeUp &) {
    finish(0, "--run-for " + std::to_string(options.run_for_ms) + " ms reached");
  } catch (const WindowClosed &) {
    finish(0, "the window was closed", false);
  } catch (const Interrupted &) {
    finish(0, "stopped with Ctrl+C", false);
  } catch (const Stopped &s) {
    finish(s.signal == SIGINT ? 0 : 1, std::string("stopped by ") + SignalName(s.signal), false);
  } catch (const WaitsForEver &w) {
    finish(0, std::string(options.script.empty() ? "there is no script" : "the script has ended") +
                  " and " + w.what + ": nothing more can happen");
  } catch (const BootLoop &) {
    finish(1, "the boot flow goes between setup and booting without end: nothing boots and no setup screen waits for the user");
  }
  return result;
}

}  // namespace boardsim
