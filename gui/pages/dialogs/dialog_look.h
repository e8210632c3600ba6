// The property block that the buttons of every dialog share: white text of
// size 14 centred in the button, and a frame and a fill whose colours follow
// the state (normal, focused, disabled, hover, hover and focused; a fill of
// 0x00000001 is see-through). Ends with the frame and fill switched on; the
// block's geometry and its end are the page's own.
#pragma once

#include "gui/framework/property_ids.h"
#include "gui/pages/page_tree.h"

#define DIALOG_BUTTON_LOOK(N)                                                                                       \
  PROPERTY(N, PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(N, PROP_FONT_SIZE, 14), PROPERTY(N, PROP_TEXT_ALIGN, 1), \
      PROPERTY(N, PROP_TEXT_VALIGN, 1), PROPERTY(N, PROP_FRAME_COLOR, 0xFFFFFFFF),                                  \
      PROPERTY(N, PROP_FOCUSED_FRAME_COLOR, 0xCC1CECFE), PROPERTY(N, PROP_DISABLED_FRAME_COLOR, 0xFF727271),        \
      PROPERTY(N, PROP_HOVER_FRAME_COLOR, 0xCC1CECFE), PROPERTY(N, PROP_HOVER_FOCUSED_FRAME_COLOR, 0xCC1CECFE),     \
      PROPERTY(N, PROP_FILL_COLOR, 0x00000001), PROPERTY(N, PROP_FOCUSED_FILL_COLOR, 0xCC1CECFE),                   \
      PROPERTY(N, PROP_DISABLED_FILL_COLOR, 0x00000001), PROPERTY(N, PROP_HOVER_FILL_COLOR, 0x00000001),            \
      PROPERTY(N, PROP_HOVER_FOCUSED_FILL_COLOR, 0xCC1CECFE), PROPERTY(N, PROP_FILL, 1), PROPERTY(N, PROP_FRAME, 1)
