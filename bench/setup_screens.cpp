// The setup screens on the simulated board, where a user waits: F2 to the
// first frame of setup (the front end's entry to its first flush), a tab
// change on the advanced page (Right, until its slide has ended), a full
// repaint of the first page against a 1024 x 768 x 4 copy, and one focus
// move (Down) against that full repaint. The counters are the ratios; one
// stay per run, since the driver keeps its state in globals.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_globals.h"
#include "gui/framework/input_manager.h"
#include "gui/framework/screen.h"
#include "gui/pages/front_end_main.h"
#include "gui/pages/front_end_state.h"
#include "platform/devices/board_pointer/board_pointer.h"
#include "platform/machine.h"
#include "sim/board/board.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

std::function<void(int)> gTick;
int gTicks = 0;
EFI_STATUS EFIAPI LoopTick(VOID *) {
  ++gTicks;
  if (gTick) gTick(gTicks);
  return EFI_SUCCESS;
}

// The seconds of one 1024 x 768 x 4 copy (the best of many).
double FrameCopySeconds() {
  std::vector<uint32_t> a(1024 * 768, 1), b(1024 * 768, 2);
  double best = 1e9;
  for (int i = 0; i < 200; ++i) {
    const Clock::time_point t0 = Clock::now();
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
    best = std::min(best, Seconds(t0, Clock::now()));
  }
  return best;
}

void SetupScreens(benchmark::State &state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bench-setup-" + std::to_string(::getpid()));
  double firstFrame = 0, tabChange = 0, repaint = 0, focusMove = 0;
  bool tabChanged = false;
  size_t tabBlts = 0;
  uint64_t tabPixels = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
      host::Machine machine;
      sim::Board board(machine, sim::BoardOptions{dir, {}});
      board.Install();
      board.WriteMissingDefaults(machine.runtime()->Variables());
      if (board.StartDriver() != EFI_SUCCESS) {
        state.SkipWithError("no driver");
        break;
      }
      host::BoardPointer pointer;
      EFI_HANDLE handle = nullptr;
      if (pointer.Install(machine.BootServices(), &handle) != EFI_SUCCESS) {
        state.SkipWithError("no pointer");
        break;
      }
      pointer.Protocol()->LoopTick = LoopTick;
      host::TextInput &keys = board.Keyboard();
      auto now = [&] { return machine.platform().clock().Now(); };
      // The virtual time of the slide's end: the key's time and a slide and a half.
      uint64_t tabEnd = 0;
      UINT16 firstForm = 0;
      Clock::time_point start = Clock::now(), tabStart;
      gTicks = 0;
      gTick = [&](int tick) {
        if (tick == 1) {
          firstFrame = Seconds(start, Clock::now());
          firstForm = AdvancedMode.CurrentFormId;
          keys.PushKey(SCAN_RIGHT, 0, now());
          tabEnd = now() + 600'000'000ull;
          tabStart = Clock::now();
          machine.graphics_output()->ClearBltLog();
        } else if (tabEnd != 0 && now() >= tabEnd) {
          tabChange = Seconds(tabStart, Clock::now());
          tabEnd = 0;
          tabChanged = AdvancedMode.CurrentFormId != firstForm;
          tabBlts = machine.graphics_output()->BltLog().size();
          tabPixels = machine.graphics_output()->BltPixelsWritten();
          // The full repaint, the best of a few.
          CScreen *screen = GetScreen();
          repaint = 1e9;
          for (int i = 0; i < 8; ++i) {
            const Clock::time_point t0 = Clock::now();
            AddDirtyRectangle(screen, screen->ScreenRect);
            screen->OnScreenPeriodic(PERIODIC_FLUSH, 1);
            repaint = std::min(repaint, Seconds(t0, Clock::now()));
          }
          keys.PushKey(SCAN_DOWN, 0, now());
          start = Clock::now();
        } else if (start != Clock::time_point{} && focusMove == 0 && tabEnd == 0 && tabChange != 0) {
          // The iteration that took the key: its render and flush.
          focusMove = Seconds(start, Clock::now());
          GetInputManager()->QuitMainLoop = 1;
        }
      };
      start = Clock::now();
      if (FrontEndMain(gEngineImageHandle, gEngineST) != EFI_SUCCESS) state.SkipWithError("the stay failed");
      gTick = nullptr;
      ReleaseFrontEnd();
    }
    std::filesystem::remove_all(dir);
  }
  if (!tabChanged) state.SkipWithError("Right did not change the tab");
  const double copy = FrameCopySeconds();
  state.counters["first_frame_ms"] = firstFrame * 1e3;
  state.counters["tab_change_ms"] = tabChange * 1e3;
  state.counters["tab_change_blts"] = static_cast<double>(tabBlts);
  state.counters["tab_change_screens_sent"] = static_cast<double>(tabPixels) / (1024.0 * 768.0);
  state.counters["repaint_x_memcpy"] = repaint / copy;
  state.counters["focus_move_share_of_repaint"] = focusMove / repaint;
}
BENCHMARK(SetupScreens)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
