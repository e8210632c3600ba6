// The key action codes: what keys and pointer events become for the text
// browser and the front end.
#pragma once

#include "uefi/base.h"

enum KEY_ACTION : UINT8 {
  KEY_ACTION_NONE = 0,
  KEY_ACTION_LEFT = 1,
  KEY_ACTION_RIGHT = 2,
  KEY_ACTION_UP = 3,
  KEY_ACTION_DOWN = 4,
  KEY_ACTION_PAGE_UP = 5,
  KEY_ACTION_PAGE_DOWN = 6,
  KEY_ACTION_TAB = 7,
  KEY_ACTION_SHIFT_TAB = 8,
  KEY_ACTION_ENTER = 9,
  KEY_ACTION_PLUS = 10,
  KEY_ACTION_MINUS = 11,
  KEY_ACTION_BACKSPACE = 12,
  KEY_ACTION_ESCAPE = 13,
  KEY_ACTION_LETTER = 14,  // A-Z, a-z outside the table
  KEY_ACTION_DIGIT = 15,   // 0-9 outside the table
  KEY_ACTION_HELP_UP = 16,    // 'k': scrolls the help text up
  KEY_ACTION_HELP_DOWN = 17,  // 'm': scrolls the help text down
  KEY_ACTION_HOME = 18,
  KEY_ACTION_END = 19,
  KEY_ACTION_CLICK = 20,
  KEY_ACTION_DRAG = 21,
  KEY_ACTION_POINTER_EVENT_9 = 22,
  KEY_ACTION_SPACE = 24,
};
