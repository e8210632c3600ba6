// The host board the framework's tests run on: the support library's tables
// point at the host platform (so the front end's heap is its pool), the
// time-stamp counter follows the virtual clock, and the screen blits to a
// 1024 x 768 host Graphics Output that logs every Blt. A test that leaves a
// pool block behind, once the singletons are gone, fails.
#pragma once

#include <gtest/gtest.h>

#include "gfx/gfx_text.h"
#include "gfx/port/gfx_file.h"
#include "gui/framework/animation.h"
#include "gui/framework/image_cache.h"
#include "gui/framework/input_manager.h"
#include "gui/framework/pointer_dispatcher.h"
#include "gui/framework/screen.h"
#include "gui/framework/timer.h"
#include "gui/framework/widget.h"
#include "platform/console/graphics_output.h"
#include "platform/devices/register_map.h"
#include "platform/platform.h"
#include "support/hardware.h"
#include "support/tables.h"

namespace fwtest {

class FrameworkTest : public ::testing::Test {
 protected:
  FrameworkTest() : hardware_(platform_.clock(), 1000000000ULL) {
    SupportLibraryInit(platform_.FirmwareImage(), platform_.SystemTable());
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(hardware_.Install(platform_.BootServices(), &handle), EFI_SUCCESS);
    EXPECT_EQ(HardwareAccessInit(platform_.SystemTable()), EFI_SUCCESS);
    EFI_HANDLE gop_handle = nullptr;
    EXPECT_EQ(gop_.Install(platform_.BootServices(), &gop_handle), EFI_SUCCESS);
    // The clock starts away from 0, which the animations read as "not paused".
    AdvanceMs(1000);
  }
  void TearDown() override {
    FreePointerDispatcher();
    FreeDesktop();
    FreeImageCache();
    GfxReleaseHandleLists();
    FreeScreen();
    FreeScreenBuffer();
    FreeAnimationManager();
    FreeTimerManager();
    FreeDeferredCallList();
    FreeInputManager();
    GfxTextShutdown();
    EXPECT_EQ(platform_.pool().Live().size(), 0u) << platform_.pool().LeakReport();
  }
  ~FrameworkTest() override {
    gSupportImageHandle = nullptr;
    gSupportST = nullptr;
    gSupportBS = nullptr;
    gSupportRT = nullptr;
    gFreeAndClearBS = nullptr;
  }

  void AdvanceMs(uint64_t ms) { platform_.clock().Advance(ms * 1000000ULL); }

  // The desktop at the GOP's size, the screen attached to its root and the
  // screen buffer on the GOP.
  CWidget *BuildScreen() {
    CDesktopElement *desktop = GetDesktop();
    EXPECT_TRUE(desktop->Build(gop_.Width(), gop_.Height()));
    CScreenBuffer *buffer = GetScreenBuffer();
    buffer->Gop = gop_.Protocol();
    buffer->RowWidth = gop_.Width();
    EXPECT_TRUE(GetScreen()->Attach(desktop->Root));
    return desktop->GetWidget();
  }
  // One loop iteration's requests (render, flush, animate).
  void RunFrame() { GetInputManager()->RunRequestedCallbacks(); }

  host::Platform platform_;
  host::SimulatedHardware hardware_;
  host::GraphicsOutput gop_;
};

}  // namespace fwtest
