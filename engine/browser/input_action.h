// The input reader of the text browser and the engine's modal boxes: one call
// of GetAction yields a key (waited for at most 0.05 s) or, when no key is
// pending, the ticks that a 0.1 s timer counted, so that a polling loop
// redraws and counts down while it waits.
#pragma once

#include "engine/hooks.h"
#include "uefi/boot_services.h"

// Action codes of keys and pointer events (HOOK_MAP_KEY_ACTION and
// HOOK_MAP_MOUSE_ACTION).
enum BROWSER_ACTION_CODE : UINT32 {
  ACTION_NONE = 0,
  ACTION_LEFT = 1,
  ACTION_RIGHT = 2,
  ACTION_UP = 3,
  ACTION_DOWN = 4,
  ACTION_PAGE_UP = 5,
  ACTION_PAGE_DOWN = 6,
  ACTION_TAB = 7,
  ACTION_SHIFT_TAB = 8,
  ACTION_ENTER = 9,
  ACTION_PLUS = 10,
  ACTION_MINUS = 11,
  ACTION_BACKSPACE = 12,
  ACTION_ESC = 13,
  ACTION_LETTER = 14,
  ACTION_DIGIT = 15,
  ACTION_HELP_UP = 16,
  ACTION_HELP_DOWN = 17,
  ACTION_HOME = 18,
  ACTION_END = 19,
  ACTION_CLICK = 20,
  ACTION_DRAG = 21,
  ACTION_POINTER_OTHER = 22,
  ACTION_SPACE = 24,
};

enum INPUT_ACTION_KIND : UINT16 {
  INPUT_ACTION_NONE = 0,
  INPUT_ACTION_KEY = 1,
  INPUT_ACTION_TICKS = 2,
  INPUT_ACTION_POINTER = 3,
};

struct INPUT_ACTION;

struct INPUT_ACTION_METHODS {
  EFI_STATUS (*Create)(INPUT_ACTION **Object);
  EFI_STATUS (*Destroy)(INPUT_ACTION *Object, BOOLEAN Free);
  EFI_STATUS (*GetAction)(INPUT_ACTION *Object);
  EFI_STATUS (*ClearAction)(INPUT_ACTION *Object);
};

struct INPUT_ACTION {
  const INPUT_ACTION_METHODS *Methods;
  UINT16 Kind;
  UINT8 Reserved[2];
  // Key: the 20-byte key record (HOOK_KEY_RECORD); ticks: a 32-bit count;
  // pointer: 32-bit row, column and pointer event type.
  UINT8 Data[20];
  volatile UINT32 TickCounter;
  EFI_EVENT Timer;
};
static_assert(offsetof(INPUT_ACTION, Data) == 12);

extern const INPUT_ACTION_METHODS InputActionMethods;

// The reader of the engine's boxes (null when none exists).
extern INPUT_ACTION *SharedInputAction;

// ProvideSharedInputAction and DropSharedInputAction: engine/browser/shared_input.h.

// Reads one key within 0.05 s through the key-code protocol of the console
// input; keys typed ahead behind it are dropped. EFI_NOT_READY when none came.
EFI_STATUS ReadKeyTimed(HOOK_KEY_RECORD *Key);

// The key fields of a key action (zero for other kinds).
UINT16 ActionScanCode(const INPUT_ACTION *Action);
CHAR16 ActionChar(const INPUT_ACTION *Action);
UINT32 ActionShiftState(const INPUT_ACTION *Action);
// The physical key code of a key action's record (bytes 12 to 15).
UINT32 ActionKeyCode(const INPUT_ACTION *Action);
// The action code of a key action (HOOK_MAP_KEY_ACTION) or a pointer action
// (HOOK_MAP_MOUSE_ACTION); ACTION_NONE for other kinds.
UINT32 MapAction(const INPUT_ACTION *Action);

// TRUE when the actual shift state satisfies the wanted one: the valid bit is
// ignored, a wanted left/right pair accepts either key of the pair, and every
// other modifier must be exactly as wanted (wanted 0: no modifier at all).
BOOLEAN MatchShiftState(UINT32 Actual, UINT32 Wanted);
