// Post hotkeys: the key poll while the power-on screen is up (setup keys, the
// boot menu key, Key#### boot hotkeys, platform keys and the key that leaves
// the quiet-boot logo), the periodic key timer, the boot hotkey list, the
// shift-state comparison that every key table uses, the key-action map of
// the text classes and the front end, and the engine-entry defaults of the
// post-message area with the OsIndications hand-over to setup.
#pragma once

#include "engine/hooks.h"
#include "engine/browser/input_action.h"
#include "interfaces/driver/key_actions.h"
#include "uefi/base.h"

// --- Engine state ---------------------------------------------------------

// 1 once a setup key (Delete, F2, '.') was pressed; the boot flow consumes it.
extern UINT8 EnterSetupRequest;
// The boot menu message was shown once in this boot.
extern UINT8 BootMenuMessageShown;
// The boot option number that a boot hotkey chose (all ones: none).
extern UINT64 HotkeyBootOption;
// The boot flow's copy of the boot-flow value (0: none); the keys write it.
extern UINT32 BootFlowCopy;
// The boot flow's post time-out timer (null while none runs).
extern EFI_EVENT PostTimeoutEvent;
// The 0.5 s key timer (null while not created).
extern EFI_EVENT PostKeyTimerEvent;

// Boot-flow values that the keys ask for (BOOT_FLOW_SETUP, BOOT_FLOW_BOOT_MENU,
// BOOT_FLOW_HOTKEY, BOOT_FLOW_PLATFORM_KEY).
#include "post/boot_flow_values.h"

// A platform key handler: takes the key or returns null; a non-null result
// is the callback of the platform-key boot flow.
using PLATFORM_KEY_HANDLER = VOID *(*)(UINT16 ScanCode, CHAR16 UnicodeChar, UINT32 ShiftState);
// Null-terminated; empty on this board.
extern const PLATFORM_KEY_HANDLER PlatformKeyHandlers[];
// The callback that the accepting platform key handler returned (the boot-flow
// table's platform-key row takes it from here).
extern VOID *PlatformKeyFlowCallback;

// The current colour scheme: 15 text attributes by position 1..15.
constexpr UINTN COLOUR_SCHEME_SIZE = 15;
extern UINT8 ColourScheme[COLOUR_SCHEME_SIZE];

// One boot hotkey from a Key#### option.
struct BOOT_HOTKEY {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;
  UINT16 BootOption;
  UINT32 BootOptionCrc;
};

// The boot hotkey list (a pool array; capacity grows by 10).
extern BOOT_HOTKEY *BootHotkeyList;
extern UINTN BootHotkeyCount;
extern UINTN BootHotkeyCapacity;
constexpr UINTN BOOT_HOTKEY_GROWTH = 10;

// --- Key records ----------------------------------------------------------

// The EFI_KEY_DATA fields of a 20-byte key record, read as bytes.
struct POST_KEY {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;
  UINT8 ToggleState;
};
POST_KEY DecodeKeyRecord(const HOOK_KEY_RECORD *Record);
HOOK_KEY_RECORD EncodeKeyRecord(const POST_KEY &Key);



// One row of the key-action table.
struct KEY_ACTION_ENTRY {
  UINT8 Action;
  CHAR16 UnicodeChar;
  UINT16 ScanCode;
  UINT32 ShiftState;
};
constexpr UINTN KEY_ACTION_TABLE_SIZE = 18;
extern const KEY_ACTION_ENTRY KeyActionTable[KEY_ACTION_TABLE_SIZE];

// The mouse record of the input reader.
struct MOUSE_RECORD {
  UINT32 Row;
  UINT32 Column;
  UINT32 EventKind;  // a MOUSE_EVENT_KIND
};

// The pointer events of a mouse record.
enum MOUSE_EVENT_KIND : UINT32 {
  MOUSE_EVENT_RIGHT_CLICK = 1,
  MOUSE_EVENT_CLICK = 2,
  MOUSE_EVENT_DOUBLE_CLICK = 4,
  MOUSE_EVENT_DRAG = 6,
  MOUSE_EVENT_KIND_9 = 9,
};

// --- Hook handlers and the post manager's calls ---------------------------

// HOOK_MAP_KEY_ACTION: the first table row that matches, else 14 for a
// letter, 15 for a digit, 0 otherwise.
UINT32 MapKeyToAction(HOOK_KEY_RECORD *Key);
// HOOK_MAP_MOUSE_ACTION: the action of a MOUSE_RECORD's event kind (null: 0).
UINT32 MapMouseToAction(VOID *Record);

// HOOK_POLL_POST_KEYS (event, context are not used): reads the waiting keys
// and records what they ask for.
VOID PollPostKeys(VOID *Event, VOID *Context);
// The same poll with its status: EFI_NOT_READY when the keys ran out, the
// status of a failed read, of a missing key-code protocol, or EFI_SUCCESS
// when nothing was read because a request is already pending.
EFI_STATUS PollPostKeysStatus();

// Creates the periodic 0.5 s key timer once and signals it at once.
EFI_STATUS StartPostKeyTimer();
// Closes the key timer when it exists.
VOID StopPostKeyTimer();

// Rebuilds the boot hotkey list from every Key#### variable and sets the
// key-option bit of BootOptionSupport.
VOID PostHotkeysFromKeyOptions();
// Adds the hotkey of one Key#### variable when its Boot#### matches its CRC.
VOID AddBootHotkey(const CHAR16 *Name);
// Empties the boot hotkey list.
VOID FreeBootHotkeys();
// Cuts the list's room to its count (kept as it is when the copy fails).
VOID ShrinkBootHotkeys();
// Offers the key to the platform key handlers; TRUE when one takes it.
BOOLEAN RegisterPlatformKeyFlow(const POST_KEY &Key);

// HOOK_ENGINE_ENTRY: the post-message area's defaults, then
// SetOsIndicationsSupport.
VOID InitPostDefaults();
// The status of the last InitPostDefaults (the hook ignores it).
extern EFI_STATUS InitPostDefaultsStatus;
// OsIndicationsSupported = 1; an OsIndications request to boot to the
// firmware's user interface becomes BootFlow 4.
EFI_STATUS SetOsIndicationsSupport();
// HOOK_BEFORE_EFI_BOOT: cancels and closes the post time-out timer.
VOID CancelPostTimeout();
// HOOK_GET_COLORS: each non-null pointer receives its position's attribute.
UINTN GetColourScheme(UINT8 *C1, UINT8 *C2, UINT8 *C3, UINT8 *C4, UINT8 *C5, UINT8 *C6, UINT8 *C7, UINT8 *C8, UINT8 *C9,
                      UINT8 *C10, UINT8 *C11, UINT8 *C12, UINT8 *C13, UINT8 *C14, UINT8 *C15);

// Loads the boot hotkeys, runs the boot-password hook and starts the key timer.
VOID PreparePostInput();
