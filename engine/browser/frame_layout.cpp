#include "engine/browser/frame_layout.h"

#include "engine/screen.h"
#include "support/debug_trace.h"

// ---- Text layout ----

namespace {

constexpr FRAME_LAYOUT Frame(UINT32 Type, UINT8 Width, UINT8 Height, UINT8 Top, UINT8 Left, UINT8 Foreground, UINT8 Background) {
  return {Type, 1, 0, {0, 0}, Width, Height, Top, Left, Foreground, Background, {0, 0, 0, 0, 0, 0}};
}

}  // namespace

const FRAME_LAYOUT FrameLayout80[FRAME_LAYOUT_ROWS] = {
    Frame(FRAME_TITLE, 80, 1, 0, 0, 0x0F, 0x10),     Frame(FRAME_TAB_STRIP, 80, 1, 1, 0, 0x07, 0x10),
    Frame(FRAME_MAIN, 51, 20, 3, 1, 0x01, 0x70),     Frame(FRAME_HELP, 25, 9, 3, 54, 0x01, 0x70),
    Frame(FRAME_NAVIGATION, 25, 9, 13, 54, 0x01, 0x70), Frame(FRAME_BOTTOM, 80, 1, 23, 0, 0x07, 0x10),
};
const FRAME_LAYOUT FrameLayout100[FRAME_LAYOUT_ROWS] = {
    Frame(FRAME_TITLE, 100, 1, 0, 0, 0x0F, 0x10),      Frame(FRAME_TAB_STRIP, 100, 1, 1, 0, 0x07, 0x10),
    Frame(FRAME_MAIN, 64, 26, 3, 1, 0x01, 0x70),       Frame(FRAME_HELP, 32, 11, 3, 67, 0x01, 0x70),
    Frame(FRAME_NAVIGATION, 32, 13, 16, 67, 0x01, 0x70), Frame(FRAME_BOTTOM, 100, 1, 30, 0, 0x07, 0x10),
};
const FRAME_LAYOUT *ActiveFrameLayout = FrameLayout80;
TEXT_LAYOUT_METRICS TextLayoutMetrics = {2, 24, 2};

const FRAME_LAYOUT *SetTextLayoutMetrics() {
  // Without the mode the screen image becomes 80 x 24, which the columns
  // below then tell.
  TraceFailure("SelectTextMode", SelectTextMode());
  TextLayoutMetrics = {2, 24, 2};
  if (ScreenColumns == 100) {
    TextLayoutMetrics.PromptColumnWidth = 37;
    ActiveFrameLayout = FrameLayout100;
  }
  return ActiveFrameLayout;
}
