// The property block that the buttons of every dialog share: white text of
// size 14 centred in the button, and a frame and a fill whose colours follow
// the state (normal, focused, disabled, hover, hover and focused; a fill of
// 0x00000001 is see-through). Ends with the frame and fill switched on; the
// block's geometry and its end are the page's own.
#pragma once

#include "gui/pages/page_tree.h"

#define DIALOG_BUTTON_LOOK(N)                                                                                                   \
  PROPERTY(N, 305, 0xFFFFFFFF), PROPERTY(N, 310, 14), PROPERTY(N, 312, 1), PROPERTY(N, 328, 1), PROPERTY(N, 1000, 0xFFFFFFFF), \
      PROPERTY(N, 1001, 0xCC1CECFE), PROPERTY(N, 1002, 0xFF727271), PROPERTY(N, 1003, 0xCC1CECFE), PROPERTY(N, 1004, 0xCC1CECFE), \
      PROPERTY(N, 1005, 0x00000001), PROPERTY(N, 1006, 0xCC1CECFE), PROPERTY(N, 1007, 0x00000001), PROPERTY(N, 1008, 0x00000001), \
      PROPERTY(N, 1009, 0xCC1CECFE), PROPERTY(N, 393, 1), PROPERTY(N, 394, 1)
