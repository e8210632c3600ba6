// The front end's function keys: F1 to F12 and ESC are not handled by the
// controls; a key that no control used reaches DispatchHotkey, which calls
// the handler of every row of one static table whose key and shift state
// match. The text browser of the engine makes its hotkeys of the same rows,
// so the table is the one list of the front end's function keys; each
// handler decides by itself, from the page shown, whether its key means
// anything at that moment.
#pragma once

#include "interfaces/board/key_code.h"
#include "interfaces/driver/front_end_actions.h"

// The rows, in the order they are tried.
extern const FRONT_END_HOTKEY_ROW FrontEndHotkey[FRONT_END_HOTKEY_COUNT];

// Calls the handler of every row that matches the key (no stop at a match).
// Always FALSE.
BOOLEAN DispatchHotkey(const KEY_CODE_RECORD *Key);
// Keys handed to the hotkeys so far.
extern UINTN HotkeysDispatched;

// F11's row: the key is known and does nothing.
VOID EmptyMethod(VOID *Owner, VOID *Object, VOID *Data);
