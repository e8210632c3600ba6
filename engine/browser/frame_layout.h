// The text layout of the browser's pages: the frames of the 80- and
// 100-column screens and the metrics that place a page's controls.
#pragma once

#include "engine/browser/browser_object.h"

#include "uefi/base.h"

// One frame of a text browser page (its FRAME_TYPE in the object model).
struct FRAME_LAYOUT {
  UINT32 Type;
  UINT8 Active;
  UINT8 Border;  // 1 insets the contents by one cell
  UINT8 Reserved[2];
  UINT8 Width;
  UINT8 Height;
  UINT8 Top;
  UINT8 Left;
  UINT8 Foreground;
  UINT8 Background;
  UINT8 FillAttributes[6];  // three pairs, set when the frame is filled
};
static_assert(sizeof(FRAME_LAYOUT) == 20);
constexpr UINTN FRAME_LAYOUT_ROWS = 6;
extern const FRAME_LAYOUT FrameLayout80[FRAME_LAYOUT_ROWS];
extern const FRAME_LAYOUT FrameLayout100[FRAME_LAYOUT_ROWS];
// The 80-column table from load; SetTextLayoutMetrics may switch it to the
// 100-column one, never back.
extern const FRAME_LAYOUT *ActiveFrameLayout;

struct TEXT_LAYOUT_METRICS {
  UINT32 ControlIndent;      // columns between a frame's left edge and its controls
  UINT32 PromptColumnWidth;  // the value column starts behind it
  UINT32 ValueIndent;        // kept free in front of a value when its height is computed
};
extern TEXT_LAYOUT_METRICS TextLayoutMetrics;

// Selects the text mode of the screen image and the layout that goes with it;
// returns the active frame table.
const FRAME_LAYOUT *SetTextLayoutMetrics();
