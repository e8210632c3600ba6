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

// The property blocks of a list page over the screen (the capture page's
// volumes, the boot device popup's items): a see-through root, a backdrop of
// black at alpha 70, the grey band, a flow of a title (size 18), a separator
// and a list of 512 x 300 (size 14), and one button at the band's lower
// right. Ends with the button's block; the table's end is the page's own.
#define LIST_PAGE_PROPERTIES(ROOT, BACKDROP, BAND, FLOW, TITLE, SEPARATOR, LIST, BUTTON)                                     \
  PROPERTY(ROOT, PROP_X, 0), PROPERTY(ROOT, PROP_Y, 0), PROPERTY(ROOT, PROP_WIDTH, 1024), PROPERTY(ROOT, PROP_HEIGHT, 768),    \
      PROPERTY(ROOT, PROP_BACKGROUND_COLOR, 0x00000001), END_BLOCK(ROOT), PROPERTY(BACKDROP, PROP_X, 0),                      \
      PROPERTY(BACKDROP, PROP_Y, 0), PROPERTY(BACKDROP, PROP_WIDTH, 1024), PROPERTY(BACKDROP, PROP_HEIGHT, 768),              \
      PROPERTY(BACKDROP, PROP_BACKGROUND_COLOR, 0x46000000), END_BLOCK(BACKDROP), PROPERTY(BAND, PROP_X, 0),                  \
      PROPERTY(BAND, PROP_Y, 229), PROPERTY(BAND, PROP_WIDTH, 1024), PROPERTY(BAND, PROP_HEIGHT, 410),                        \
      PROPERTY(BAND, PROP_BACKGROUND_COLOR, 0xFF2B2C2D), END_BLOCK(BAND), PROPERTY(FLOW, PROP_X, 256),                        \
      PROPERTY(FLOW, PROP_Y, 239), PROPERTY(FLOW, PROP_WIDTH, 512), PROPERTY(FLOW, PROP_HEIGHT, 340),                         \
      PROPERTY(FLOW, PROP_BACKGROUND_COLOR, 0x00000001), END_BLOCK(FLOW), PROPERTY(TITLE, PROP_WIDTH, 512),                   \
      PROPERTY(TITLE, PROP_HEIGHT, 30), PROPERTY(TITLE, PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(TITLE, PROP_FONT_SIZE, 18), \
      END_BLOCK(TITLE), PROPERTY(SEPARATOR, PROP_WIDTH, 512), PROPERTY(SEPARATOR, PROP_HEIGHT, 10),                           \
      PROPERTY(SEPARATOR, PROP_FOREGROUND_COLOR, 0xFF777777), END_BLOCK(SEPARATOR), PROPERTY(LIST, PROP_X, 0),                \
      PROPERTY(LIST, PROP_Y, 0), PROPERTY(LIST, PROP_WIDTH, 512), PROPERTY(LIST, PROP_HEIGHT, 300),                           \
      PROPERTY(LIST, PROP_FOREGROUND_COLOR, 0xFFFFFFFF), PROPERTY(LIST, PROP_FONT_SIZE, 14), END_BLOCK(LIST),                 \
      PROPERTY(BUTTON, PROP_X, 638), PROPERTY(BUTTON, PROP_Y, 594), PROPERTY(BUTTON, PROP_WIDTH, 130),                        \
      PROPERTY(BUTTON, PROP_HEIGHT, 35), DIALOG_BUTTON_LOOK(BUTTON), END_BLOCK(BUTTON)
