// The front end's vocabulary that the engine and the post manager speak to it
// in: the answers it gives to a driver's action request and to the setup
// actions of special controls, and the rows of its function keys. The front
// end defines the routines; the engine reaches them through its upward calls
// (engine/upcalls.h).
#pragma once

#include "uefi/base.h"

// The front end's answers to a driver's action request and to the setup
// actions of special controls: its confirm boxes, its pages and its exit.
// One seam, filled by the front end.
enum FRONT_END_ACTION : UINT8 {
  FRONT_END_CONFIRM_RESET_WITHOUT_SAVING = 1,
  FRONT_END_CONFIRM_SAVE_AND_EXIT = 2,
  FRONT_END_CONFIRM_EXIT_WITHOUT_SAVING = 3,
  FRONT_END_EXIT_WITHOUT_SAVING = 4,
  FRONT_END_OPEN_FLASH_TOOL = 5,
  FRONT_END_OPEN_EXIT_PAGE = 6,
  FRONT_END_CONFIRM_SAVE_SETUP_VALUES = 7,
  FRONT_END_CONFIRM_LOAD_PREVIOUS_VALUES = 8,
  FRONT_END_CONFIRM_LOAD_OPTIMIZED_DEFAULTS = 9,
  FRONT_END_CONFIRM_SAVE_USER_DEFAULTS = 10,
  FRONT_END_CONFIRM_RESTORE_USER_DEFAULTS = 11,
};

// The front end's function keys (F1 to F12 and ESC): one row per key with
// the key, the shift state it wants and its handler (three arguments, all
// null when a key calls it). The text browser makes its hotkeys of the same
// rows and asks them whether a key it read is a front-end key.
struct FRONT_END_HOTKEY_ROW {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;
  VOID (*Handler)(VOID *Owner, VOID *Object, VOID *Data);
  UINT64 Flag;  // 1 for F1, F2 and F5; read by no code
};
constexpr UINTN FRONT_END_HOTKEY_COUNT = 13;
