// Stays in setup on the simulated board: the board's driver started over
// its defaults, the board pointer installed, and the front end's main loop
// run for a number of iterations, with a callback at each one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/engine_globals.h"
#include "gui/framework/input_manager.h"
#include "gui/pages/front_end_main.h"
#include "platform/devices/board_pointer/board_pointer.h"
#include "platform/machine.h"
#include "sim/board/board.h"

namespace staytest {

// What runs at each main-loop iteration (the pointer's loop member); the
// loop quits after the given number.
inline std::function<void(int)> gOnTick;
inline int gTicks = 0;
inline int gQuitAfter = 0;
inline EFI_STATUS EFIAPI CountTick(VOID *) {
  ++gTicks;
  if (gOnTick) gOnTick(gTicks);
  if (gTicks >= gQuitAfter) GetInputManager()->QuitMainLoop = 1;
  return EFI_SUCCESS;
}

class FrontEndStayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("front_end_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    machine_ = std::make_unique<host::Machine>();
    board_ = std::make_unique<sim::Board>(*machine_, sim::BoardOptions{dir_, RemovedDrives()});
    board_->Install();
  }
  void TearDown() override {
    gOnTick = nullptr;
    // The stays leave their pages, which live until the reset on a board.
    ReleaseFrontEnd();
    board_.reset();
    machine_.reset();
    std::filesystem::remove_all(dir_);
  }
  // The drives the board is started without (none).
  virtual std::set<std::string> RemovedDrives() const { return {}; }
  // The defaults (with the changes given), the driver and the pointer.
  void Start(const std::function<void(host::VariableStore &)> &change = {}) {
    host::VariableStore &store = machine_->runtime()->Variables();
    board_->WriteMissingDefaults(store);
    if (change) change(store);
    ASSERT_EQ(board_->StartDriver(), EFI_SUCCESS);
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(pointer_.Install(machine_->BootServices(), &handle), EFI_SUCCESS);
    pointer_.Protocol()->LoopTick = CountTick;
    gTicks = 0;
  }
  EFI_STATUS Stay(int iterations) {
    gQuitAfter = iterations;
    return FrontEndMain(gEngineImageHandle, gEngineST);
  }
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Pixel(UINT32 x, UINT32 y) { return machine_->graphics_output()->BltPixelAt(x, y); }

  std::filesystem::path dir_;
  std::unique_ptr<host::Machine> machine_;
  std::unique_ptr<sim::Board> board_;
  host::BoardPointer pointer_;
};

}  // namespace staytest
