// Moving the focus highlight between two controls on a 1024 x 768 scene of
// 200 widgets (render and flush of the changed widgets, blitted by dirty
// rectangles) against one full-screen blit of the back buffer. The counters
// give the pixels each move sends to the display and its share of a full
// screen.
#include <benchmark/benchmark.h>

#include <vector>

#include "gfx/gfx_bitmap.h"
#include "gfx/gfx_text.h"
#include "gui/framework/animation.h"
#include "gui/framework/screen.h"
#include "gui/framework/timer.h"
#include "gui/framework/widget.h"
#include "platform/console/graphics_output.h"
#include "platform/platform.h"
#include "support/tables.h"

namespace {

constexpr UINT32 kNormal = 0xFF304860, kFocused = 0xFF6090C0;

struct Scene {
  host::Platform platform;
  host::GraphicsOutput gop;
  std::vector<CWidget *> controls;
  Scene() {
    SupportLibraryInit(platform.FirmwareImage(), platform.SystemTable());
    EFI_HANDLE handle = nullptr;
    gop.Install(platform.BootServices(), &handle);
    CDesktopElement *desktop = GetDesktop();
    desktop->Build(1024, 768);
    // The display protocol and row width must be in place before callbacks first run, since that
    // run blits to the display.
    GetScreenBuffer()->Gop = gop.Protocol();
    GetScreenBuffer()->RowWidth = 1024;
    GetScreen()->Attach(desktop->Root);
    CWidget *page = desktop->GetWidget();
    page->SetBackgroundColor(0xFF203040);
    // 20 panels of 9 controls each, and the panels themselves: 200 widgets.
    for (int p = 0; p < 20; ++p) {
      CWidget *panel = new CWidget(page);
      // Five panels to a row, four rows. Panel 19 starts at (820, 576) and ends at (1010, 752),
      // inside the screen.
      panel->SetX(12 + (p % 5) * 202);
      panel->SetY(12 + (p / 5) * 188);
      panel->SetWidth(190);
      panel->SetHeight(176);
      panel->SetBackgroundColor(0xFF283848);
      for (int c = 0; c < 9; ++c) {
        CWidget *control = new CWidget(panel);
        control->SetX(8);
        // Rows are 18 apart and 16 high; the ninth ends at 8 + 144 + 16 = 168, within the panel's
        // 176.
        control->SetY(8 + c * 18);
        control->SetWidth(174);
        control->SetHeight(16);
        control->SetBackgroundColor(kNormal);
        controls.push_back(control);
      }
    }
    // Draws the whole scene once, then drops those blits from the log so that later counts hold
    // just what changes afterwards.
    GetInputManager()->RunRequestedCallbacks();
    gop.ClearBltLog();
  }
  ~Scene() {
    FreeDesktop();
    FreeScreen();
    FreeScreenBuffer();
    FreeAnimationManager();
    FreeTimerManager();
    FreeDeferredCallList();
    FreeInputManager();
    GfxTextShutdown();
    // These globals refer to the platform member, which is destroyed after this body. Clearing
    // them leaves no stale pointers for the next Scene, as the benchmark library can call a
    // benchmark function several times.
    gSupportImageHandle = nullptr;
    gSupportST = nullptr;
    gSupportBS = nullptr;
    gSupportRT = nullptr;
    gFreeAndClearBS = nullptr;
  }
};

void FocusMove(benchmark::State &state) {
  Scene scene;
  // Controls are stored nine to a panel, so 40 and 41 are neighbouring rows (indexes 4 and 5) of
  // panel 4.
  CWidget *a = scene.controls[40], *b = scene.controls[41];
  bool on_a = true;
  // The starting highlight has to match on_a, and it is flushed and cleared from the log before
  // timing begins.
  a->SetBackgroundColor(kFocused);
  GetInputManager()->RunRequestedCallbacks();
  scene.gop.ClearBltLog();
  uint64_t moves = 0;
  for (auto _ : state) {
    (on_a ? a : b)->SetBackgroundColor(kNormal);
    (on_a ? b : a)->SetBackgroundColor(kFocused);
    on_a = !on_a;
    // Both colour changes are pending by now, so one run renders and flushes them together as a
    // single move.
    GetInputManager()->RunRequestedCallbacks();
    ++moves;
    // Keeps the blit log from growing without limit. The average is stored before the log is
    // cleared, and moves restarts with it, so that pixels and moves cover the same span.
    if (scene.gop.BltLog().size() > 30000) {
      state.PauseTiming();
      state.counters["pixels_per_move"] = double(scene.gop.BltPixelsWritten()) / moves;
      scene.gop.ClearBltLog();
      moves = 0;
      state.ResumeTiming();
    }
  }
  // With no moves since the last clear, the average stored in the loop stands and a division by
  // zero is avoided.
  if (moves > 0) state.counters["pixels_per_move"] = double(scene.gop.BltPixelsWritten()) / moves;
  // If a move sent just the two 174 x 16 controls, that would be 5568 pixels, about 0.7% of the
  // screen.
  state.counters["share_of_full_screen"] = state.counters["pixels_per_move"] / (1024.0 * 768.0);
}
BENCHMARK(FocusMove);

void FullScreenBlit(benchmark::State &state) {
  Scene scene;
  CScreen *screen = GetScreen();
  GfxRect all = screen->ScreenRect;
  for (auto _ : state) BlitDirtyRects(GetScreenBuffer(), 1, &all, screen->BackBuffer->Pixels());
  // A constant, not a measurement: each pass sends the one rectangle that covers the screen.
  state.counters["pixels_per_move"] = 1024.0 * 768.0;
}
BENCHMARK(FullScreenBlit);

}  // namespace
