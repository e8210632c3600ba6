// The hook table: numbered points at which the engine, the post manager and
// the board's platform code run their handlers. A caller names a hook and a
// default routine; when the hook is listed its handlers run in table order,
// otherwise the default runs.
#pragma once

#include <type_traits>

#include "uefi/base.h"

enum HOOK_ID : UINT32 {
  HOOK_TERMINATOR = 0xFFFF0000,
  HOOK_DRAW_POST_LOGO = 0xFFFF0001,
  HOOK_BOOT_PASSWORD = 0xFFFF0002,
  HOOK_BEFORE_SETUP = 0xFFFF0003,
  HOOK_BEFORE_BOOT = 0xFFFF0004,
  HOOK_ENGINE_ENTRY = 0xFFFF0005,
  HOOK_BOOT_FLOW_START = 0xFFFF0006,
  HOOK_MAP_KEY_ACTION = 0xFFFF0007,
  HOOK_POLL_POST_KEYS = 0xFFFF0008,
  HOOK_BEFORE_LEGACY_BOOT = 0xFFFF0009,
  HOOK_AFTER_LEGACY_BOOT = 0xFFFF000A,
  HOOK_BEFORE_EFI_BOOT = 0xFFFF000B,
  HOOK_AFTER_EFI_BOOT = 0xFFFF000C,
  HOOK_AFTER_SAVE = 0xFFFF000D,
  HOOK_AFTER_LOAD_DEFAULTS = 0xFFFF000E,
  HOOK_POST_LOOP = 0xFFFF000F,
  HOOK_SPARE_10 = 0xFFFF0010,
  HOOK_SPARE_11 = 0xFFFF0011,
  HOOK_SPARE_12 = 0xFFFF0012,
  HOOK_SPARE_13 = 0xFFFF0013,
  HOOK_ENCODE_PASSWORD = 0xFFFF0014,
  HOOK_GET_COLORS = 0xFFFF0015,
  HOOK_INVALID_KEY = 0xFFFF0016,
  HOOK_AFTER_RESTORE_USER_DEFAULTS = 0xFFFF0017,
  HOOK_DEFAULTS_READY = 0xFFFF0018,
  HOOK_AFTER_DISCARD = 0xFFFF0019,
  HOOK_VARIABLE_CHANGED = 0xFFFF001A,
  HOOK_BOOT_MENU = 0xFFFF001B,
  HOOK_BOOT_MENU_SELECTION = 0xFFFF001C,
  HOOK_LOAD_DEFAULTS = 0xFFFF001D,
  HOOK_BEFORE_RESET = 0xFFFF001E,
  HOOK_MAP_MOUSE_ACTION = 0xFFFF001F,
  HOOK_BEFORE_MENU_BOOT = 0xFFFF0020,
  HOOK_POST_SCREEN_READY = 0xFFFF0021,
  HOOK_SETUP_START = 0xFFFF0022,
  HOOK_TEXT_POST_SCREEN = 0xFFFF0023,
  HOOK_SPARE_24 = 0xFFFF0024,
  HOOK_LEAVE_QUIET_BOOT = 0xFFFF0025,
  HOOK_AFTER_SETUP_START = 0xFFFF0026,
  HOOK_SPARE_27 = 0xFFFF0027,
};

// The 20-byte key record of the console's key-code protocol: the EFI_KEY_DATA
// fields first (scan code, character, shift state, toggle state), then bytes
// of that protocol.
struct HOOK_KEY_RECORD {
  UINT8 Bytes[20];
};
static_assert(sizeof(HOOK_KEY_RECORD) == 20);

// Handler shapes, one per kind of dispatch.
using HOOK_FN = VOID (*)();
using HOOK_ARGS_FN = VOID (*)(VOID *A, VOID *B);
using HOOK_OBJECT_FN = UINTN (*)(VOID *A);
using HOOK_BOOL_FN = BOOLEAN (*)();
using HOOK_KEY_FN = UINT32 (*)(HOOK_KEY_RECORD *Key);
using HOOK_MOUSE_FN = UINT32 (*)(VOID *Record);
using HOOK_NOTIFY_FN = VOID(EFIAPI *)(VOID *A, VOID *B);
using HOOK_COLORS_FN = UINTN (*)(UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *,
                                 UINT8 *, UINT8 *, UINT8 *, UINT8 *);

enum HOOK_HANDLER_KIND : UINT8 {
  HOOK_HANDLER_EMPTY,  // does nothing
  HOOK_HANDLER_PLAIN,
  HOOK_HANDLER_ARGS,
  HOOK_HANDLER_OBJECT,
  HOOK_HANDLER_BOOL,
  HOOK_HANDLER_KEY,
  HOOK_HANDLER_MOUSE,
  HOOK_HANDLER_COLORS,
  HOOK_HANDLER_NOTIFY,  // an entry routine that is also an event notification
};

// A routine of the table with its shape; the dispatchers call only routines
// of the shape they expect, so every call goes through its own type.
struct HOOK_HANDLER {
  HOOK_HANDLER_KIND Kind = HOOK_HANDLER_EMPTY;
  union {
    HOOK_FN Plain;
    HOOK_ARGS_FN Args;
    HOOK_OBJECT_FN Object;
    HOOK_BOOL_FN Bool;
    HOOK_KEY_FN Key;
    HOOK_MOUSE_FN Mouse;
    HOOK_COLORS_FN Colors;
    HOOK_NOTIFY_FN Notify;
  };
  constexpr HOOK_HANDLER() : Plain(nullptr) {}
  constexpr HOOK_HANDLER(HOOK_FN f) : Kind(HOOK_HANDLER_PLAIN), Plain(f) {}
  constexpr HOOK_HANDLER(HOOK_ARGS_FN f) : Kind(HOOK_HANDLER_ARGS), Args(f) {}
  constexpr HOOK_HANDLER(HOOK_OBJECT_FN f) : Kind(HOOK_HANDLER_OBJECT), Object(f) {}
  constexpr HOOK_HANDLER(HOOK_BOOL_FN f) : Kind(HOOK_HANDLER_BOOL), Bool(f) {}
  constexpr HOOK_HANDLER(HOOK_KEY_FN f) : Kind(HOOK_HANDLER_KEY), Key(f) {}
  constexpr HOOK_HANDLER(HOOK_MOUSE_FN f) : Kind(HOOK_HANDLER_MOUSE), Mouse(f) {}
  constexpr HOOK_HANDLER(HOOK_COLORS_FN f) : Kind(HOOK_HANDLER_COLORS), Colors(f) {}
  // On the UEFI target EFIAPI is the default calling convention, so a
  // notification and an argument handler are one type there; such a routine
  // is then kept as an argument handler (the union member holds the same
  // pointer).
  // (Decided by the types, not by the target's macros, which the builds of
  // the front end's folders undefine.)
  template <typename F>
    requires(std::is_same_v<F, HOOK_NOTIFY_FN> && !std::is_same_v<HOOK_NOTIFY_FN, HOOK_ARGS_FN>)
  constexpr HOOK_HANDLER(F f) : Kind(HOOK_HANDLER_NOTIFY), Notify(f) {}
};

// One record of the table. A hook is one HOOK_RECORD_ENTRY record carrying
// the hook's own entry routine, followed by its HOOK_RECORD_HANDLER records in
// calling order. A record with Id 0 ends the table.
enum HOOK_RECORD_ROLE : UINT8 { HOOK_RECORD_ENTRY, HOOK_RECORD_HANDLER };

struct HOOK_RECORD {
  UINT32 Id;
  HOOK_RECORD_ROLE Role;
  HOOK_HANDLER Routine;
};

// The linked table (its rows are the composition layer's, driver/hook_table.cpp),
// and the one the dispatchers use (tests may point it at a table of their own).
extern const HOOK_RECORD HOOK_TABLE[];
extern const HOOK_RECORD *gHookTable;

// Index of the hook's first handler record, 0 when the id is absent; *Last
// receives the index of its last handler (First - 1 when it has none).
UINTN FindHookRange(UINT32 Id, UINTN *First, UINTN *Last);

// Runs every handler of the hook: those of the expected kind through `call`,
// plain ones without arguments, the empty handler not at all. The result is
// the last handler's (0 for one that returns nothing). When the id is not
// listed, `absent` runs instead and gives the result.
template <typename Call, typename Absent>
UINTN DispatchHook(UINT32 id, HOOK_HANDLER_KIND kind, Call call, Absent absent) {
  UINTN first, last;
  if (FindHookRange(id, &first, &last) == 0) return absent();
  UINTN result = 0;
  for (UINTN i = first; i <= last; ++i) {
    const HOOK_HANDLER &h = gHookTable[i].Routine;
    result = 0;
    if (h.Kind == kind) result = call(h);
    else if (h.Kind == HOOK_HANDLER_PLAIN) h.Plain();
  }
  return result;
}

VOID RunHook(UINT32 Id, HOOK_FN Default);
VOID RunHookWithArgs(UINT32 Id, HOOK_ARGS_FN Default, VOID *A, VOID *B);
UINTN RunHookWithObject(UINT32 Id, HOOK_OBJECT_FN Default, VOID *A);

// The hooks' own entry routines, with their default routines (defined by the
// composition layer beside the table).
BOOLEAN RunBootPasswordHook();
UINT32 RunMapKeyHook(HOOK_KEY_RECORD *Key);
// Also the notification of the post key timers (event, context).
VOID EFIAPI RunPollPostKeysHook(VOID *A, VOID *B);
UINTN RunColorSchemeHook(UINT8 *C1, UINT8 *C2, UINT8 *C3, UINT8 *C4, UINT8 *C5, UINT8 *C6, UINT8 *C7, UINT8 *C8, UINT8 *C9,
                         UINT8 *C10, UINT8 *C11, UINT8 *C12, UINT8 *C13, UINT8 *C14, UINT8 *C15);
UINT32 RunMapMouseHook(VOID *Record);

VOID RunDrawPostLogoHook();
VOID RunBeforeSetupHook();
VOID RunBeforeBootHook();
VOID RunEngineEntryHook();
VOID RunBootFlowStartHook();
VOID RunBeforeLegacyBootHook();
VOID RunAfterLegacyBootHook();
VOID RunBeforeEfiBootHook();
VOID RunAfterEfiBootHook();
VOID RunAfterSaveHook();
VOID RunAfterLoadDefaultsHook();
VOID RunPostLoopHook();
UINTN RunSpareHook10(VOID *A);
UINTN RunSpareHook11(VOID *A);
UINTN RunSpareHook12(VOID *A);
UINTN RunSpareHook13(VOID *A);
VOID RunEncodePasswordHook(VOID *Password, VOID *Size);
VOID RunInvalidKeyHook();
VOID RunAfterRestoreUserDefaultsHook();
VOID RunDefaultsReadyHook();
VOID RunAfterDiscardHook();
VOID RunVariableChangedHook();
VOID RunBootMenuHook();
VOID RunBootMenuSelectionHook();
VOID RunLoadDefaultsHook(VOID *Defaults, VOID *Prompt);
VOID RunBeforeResetHook();
VOID RunBeforeMenuBootHook();
VOID RunPostScreenReadyHook();
VOID RunSetupStartHook();
VOID RunTextPostScreenHook();
VOID RunSpareHook24(VOID *A, VOID *B);
VOID RunLeaveQuietBootHook();
VOID RunAfterSetupStartHook();
VOID RunSpareHook27();

// The last handler of HOOK_BEFORE_RESET: turns off software settings
// preservation on every SATA drive that offers it, before the reset.
EFI_STATUS DisableSataSettingsPreservation();
