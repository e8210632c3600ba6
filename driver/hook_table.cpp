// The hook table's rows and the hooks' entry routines with their default
// routines. The rows name handlers of every layer, so the table lives in the
// composition layer; the engine dispatches through it (engine/hooks.h).
#include "engine/hooks.h"

#include "driver/hook_handlers.h"

namespace {

constexpr HOOK_RECORD Entry(UINT32 id, HOOK_HANDLER routine) { return HOOK_RECORD{id, HOOK_RECORD_ENTRY, routine}; }
constexpr HOOK_RECORD Handler(UINT32 id, HOOK_HANDLER routine) { return HOOK_RECORD{id, HOOK_RECORD_HANDLER, routine}; }
constexpr HOOK_RECORD Empty(UINT32 id) { return HOOK_RECORD{id, HOOK_RECORD_HANDLER, HOOK_HANDLER()}; }

// A board without a SATA bus has nothing to preserve; a device that refuses
// the command is traced where it is sent.
VOID SataBeforeReset() { (VOID)DisableSataSettingsPreservation(); }
VOID TerminatorEntry() {}

}  // namespace

// Every hook in id order: its own entry, then its handlers in calling order.
const HOOK_RECORD HOOK_TABLE[] = {
    Entry(HOOK_DRAW_POST_LOGO, RunDrawPostLogoHook),
    Handler(HOOK_DRAW_POST_LOGO, DrawPostLogo),
    Handler(HOOK_DRAW_POST_LOGO, HideSetupPrompt),
    Handler(HOOK_DRAW_POST_LOGO, RunPendingReset),
    Handler(HOOK_DRAW_POST_LOGO, DrawLargeScreenLogo),
    Handler(HOOK_DRAW_POST_LOGO, SignalConsoleInputReady),
    Handler(HOOK_DRAW_POST_LOGO, DrawLargeScreenLogoIfAllowed),

    Entry(HOOK_BOOT_PASSWORD, RunBootPasswordHook),
    Handler(HOOK_BOOT_PASSWORD, CheckUserPasswordPolicy),
    Handler(HOOK_BOOT_PASSWORD, WatchHddSecurity),

    Entry(HOOK_BEFORE_SETUP, RunBeforeSetupHook),
    Handler(HOOK_BEFORE_SETUP, CheckSetupPassword),
    Handler(HOOK_BEFORE_SETUP, DecorateBootOptionNames),
    Handler(HOOK_BEFORE_SETUP, PlatformBeforeSetup),

    Entry(HOOK_BEFORE_BOOT, RunBeforeBootHook),
    Empty(HOOK_BEFORE_BOOT),

    Entry(HOOK_ENGINE_ENTRY, RunEngineEntryHook),
    Handler(HOOK_ENGINE_ENTRY, InitPostDefaults),
    Handler(HOOK_ENGINE_ENTRY, InstallPostKeyServices),

    Entry(HOOK_BOOT_FLOW_START, RunBootFlowStartHook),
    Empty(HOOK_BOOT_FLOW_START),

    Entry(HOOK_MAP_KEY_ACTION, RunMapKeyHook),
    Handler(HOOK_MAP_KEY_ACTION, MapKeyToAction),

    Entry(HOOK_POLL_POST_KEYS, RunPollPostKeysHook),
    Handler(HOOK_POLL_POST_KEYS, PollPostKeys),
    Handler(HOOK_POLL_POST_KEYS, PlatformPostPoll),

    Entry(HOOK_BEFORE_LEGACY_BOOT, RunBeforeLegacyBootHook),
    Empty(HOOK_BEFORE_LEGACY_BOOT),
    Handler(HOOK_BEFORE_LEGACY_BOOT, SelectEdidScreenMode),
    Handler(HOOK_BEFORE_LEGACY_BOOT, ClearLegacyRsdpCopy),

    Entry(HOOK_AFTER_LEGACY_BOOT, RunAfterLegacyBootHook),
    Empty(HOOK_AFTER_LEGACY_BOOT),
    Handler(HOOK_AFTER_LEGACY_BOOT, RetryLegacyBootGroup),

    Entry(HOOK_BEFORE_EFI_BOOT, RunBeforeEfiBootHook),
    Handler(HOOK_BEFORE_EFI_BOOT, CancelPostTimeout),
    Empty(HOOK_BEFORE_EFI_BOOT),
    Handler(HOOK_BEFORE_EFI_BOOT, SelectEdidScreenMode),
    Handler(HOOK_BEFORE_EFI_BOOT, CopyBootTablesToLegacyRegion),
    Handler(HOOK_BEFORE_EFI_BOOT, PlatformBeforeEfiBoot),
    Handler(HOOK_BEFORE_EFI_BOOT, StartVendorBootManager),

    Entry(HOOK_AFTER_EFI_BOOT, RunAfterEfiBootHook),
    Empty(HOOK_AFTER_EFI_BOOT),
    Handler(HOOK_AFTER_EFI_BOOT, PlatformAfterEfiBoot),

    Entry(HOOK_AFTER_SAVE, RunAfterSaveHook),
    Empty(HOOK_AFTER_SAVE),
    Handler(HOOK_AFTER_SAVE, CountSetupUpdates),

    Entry(HOOK_AFTER_LOAD_DEFAULTS, RunAfterLoadDefaultsHook),
    Empty(HOOK_AFTER_LOAD_DEFAULTS),
    Handler(HOOK_AFTER_LOAD_DEFAULTS, UpdateSecureVarPresent),
    Handler(HOOK_AFTER_LOAD_DEFAULTS, SyncTpmSetup),

    Entry(HOOK_POST_LOOP, RunPostLoopHook),
    Empty(HOOK_POST_LOOP),

    Entry(HOOK_SPARE_10, RunSpareHook10),
    Handler(HOOK_SPARE_10, ReturnZero),
    Entry(HOOK_SPARE_11, RunSpareHook11),
    Handler(HOOK_SPARE_11, ReturnZero),
    Entry(HOOK_SPARE_12, RunSpareHook12),
    Handler(HOOK_SPARE_12, ReturnZero),
    Entry(HOOK_SPARE_13, RunSpareHook13),
    Handler(HOOK_SPARE_13, ReturnZero),

    Entry(HOOK_ENCODE_PASSWORD, RunEncodePasswordHook),
    Handler(HOOK_ENCODE_PASSWORD, EncodePassword),

    Entry(HOOK_GET_COLORS, RunColorSchemeHook),
    Handler(HOOK_GET_COLORS, GetColourScheme),

    Entry(HOOK_INVALID_KEY, RunInvalidKeyHook),
    Empty(HOOK_INVALID_KEY),

    Entry(HOOK_AFTER_RESTORE_USER_DEFAULTS, RunAfterRestoreUserDefaultsHook),
    Empty(HOOK_AFTER_RESTORE_USER_DEFAULTS),

    Entry(HOOK_DEFAULTS_READY, RunDefaultsReadyHook),
    Empty(HOOK_DEFAULTS_READY),

    Entry(HOOK_AFTER_DISCARD, RunAfterDiscardHook),
    Empty(HOOK_AFTER_DISCARD),
    Handler(HOOK_AFTER_DISCARD, UpdateSecureVarPresent),

    Entry(HOOK_VARIABLE_CHANGED, RunVariableChangedHook),
    Empty(HOOK_VARIABLE_CHANGED),

    Entry(HOOK_BOOT_MENU, RunBootMenuHook),
    Handler(HOOK_BOOT_MENU, ShowBootMenuPopup),

    Entry(HOOK_BOOT_MENU_SELECTION, RunBootMenuSelectionHook),
    Handler(HOOK_BOOT_MENU_SELECTION, OpenBootPopup),

    Entry(HOOK_LOAD_DEFAULTS, RunLoadDefaultsHook),
    Handler(HOOK_LOAD_DEFAULTS, LoadDefaultsHook),

    Entry(HOOK_BEFORE_RESET, RunBeforeResetHook),
    Handler(HOOK_BEFORE_RESET, ClearCmosResetFlag),
    Empty(HOOK_BEFORE_RESET),
    Empty(HOOK_BEFORE_RESET),
    Empty(HOOK_BEFORE_RESET),
    Handler(HOOK_BEFORE_RESET, SataBeforeReset),

    Entry(HOOK_MAP_MOUSE_ACTION, RunMapMouseHook),
    Handler(HOOK_MAP_MOUSE_ACTION, MapMouseToAction),

    Entry(HOOK_BEFORE_MENU_BOOT, RunBeforeMenuBootHook),
    Empty(HOOK_BEFORE_MENU_BOOT),

    Entry(HOOK_POST_SCREEN_READY, RunPostScreenReadyHook),
    Empty(HOOK_POST_SCREEN_READY),

    Entry(HOOK_SETUP_START, RunSetupStartHook),
    Handler(HOOK_SETUP_START, AdjustSetupPages),
    Handler(HOOK_SETUP_START, PatchDateTimeNumericClasses),
    Handler(HOOK_SETUP_START, SnapshotCpuVariableA),
    Handler(HOOK_SETUP_START, SnapshotCpuVariableB),

    Entry(HOOK_TEXT_POST_SCREEN, RunTextPostScreenHook),
    Empty(HOOK_TEXT_POST_SCREEN),
    Handler(HOOK_TEXT_POST_SCREEN, SignalConsoleInputReady),

    Entry(HOOK_SPARE_24, RunSpareHook24),
    Empty(HOOK_SPARE_24),

    Entry(HOOK_LEAVE_QUIET_BOOT, RunLeaveQuietBootHook),
    Empty(HOOK_LEAVE_QUIET_BOOT),

    Entry(HOOK_AFTER_SETUP_START, RunAfterSetupStartHook),
    Empty(HOOK_AFTER_SETUP_START),
    Empty(HOOK_AFTER_SETUP_START),
    Handler(HOOK_AFTER_SETUP_START, CsmPolicySetup),
    Handler(HOOK_AFTER_SETUP_START, InstallSetupServices),

    Entry(HOOK_SPARE_27, RunSpareHook27),

    Entry(HOOK_TERMINATOR, TerminatorEntry),
    Empty(HOOK_TERMINATOR),

    HOOK_RECORD{0, HOOK_RECORD_ENTRY, HOOK_HANDLER()},
};

BOOLEAN RunBootPasswordHook() {
  UINT8 drawn = 0;
  BOOLEAN listed = TRUE;
  UINTN result = DispatchHook(
      HOOK_BOOT_PASSWORD, HOOK_HANDLER_BOOL,
      [&](const HOOK_HANDLER &h) -> UINTN {
        drawn |= static_cast<UINT8>(h.Bool());
        return 0;
      },
      [&]() -> UINTN {
        listed = FALSE;
        return CheckBootPassword();
      });
  return listed ? drawn : static_cast<BOOLEAN>(result);
}

UINT32 RunMapKeyHook(HOOK_KEY_RECORD *Key) {
  const HOOK_KEY_RECORD original = *Key;
  HOOK_KEY_RECORD copy = original;
  auto call = [&](const HOOK_HANDLER &h) -> UINTN {
    copy = original;
    return h.Key(&copy);
  };
  return static_cast<UINT32>(DispatchHook(HOOK_MAP_KEY_ACTION, HOOK_HANDLER_KEY, call, [&]() -> UINTN { return MapKeyToAction(&copy); }));
}

VOID EFIAPI RunPollPostKeysHook(VOID *A, VOID *B) { RunHookWithArgs(HOOK_POLL_POST_KEYS, PollPostKeys, A, B); }

UINTN RunColorSchemeHook(UINT8 *C1, UINT8 *C2, UINT8 *C3, UINT8 *C4, UINT8 *C5, UINT8 *C6, UINT8 *C7, UINT8 *C8, UINT8 *C9,
                         UINT8 *C10, UINT8 *C11, UINT8 *C12, UINT8 *C13, UINT8 *C14, UINT8 *C15) {
  auto call = [&](const HOOK_HANDLER &h) { return h.Colors(C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, C13, C14, C15); };
  auto absent = [&]() { return GetColourScheme(C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, C13, C14, C15); };
  return DispatchHook(HOOK_GET_COLORS, HOOK_HANDLER_COLORS, call, absent);
}

UINT32 RunMapMouseHook(VOID *Record) {
  return static_cast<UINT32>(DispatchHook(
      HOOK_MAP_MOUSE_ACTION, HOOK_HANDLER_MOUSE, [&](const HOOK_HANDLER &h) -> UINTN { return h.Mouse(Record); },
      [&]() -> UINTN { return MapMouseToAction(Record); }));
}

VOID RunDrawPostLogoHook() { RunHook(HOOK_DRAW_POST_LOGO, DrawPostLogo); }
VOID RunBeforeSetupHook() { RunHook(HOOK_BEFORE_SETUP, CheckSetupPassword); }
VOID RunBeforeBootHook() { RunHook(HOOK_BEFORE_BOOT, nullptr); }
VOID RunEngineEntryHook() { RunHook(HOOK_ENGINE_ENTRY, InitPostDefaults); }
VOID RunBootFlowStartHook() { RunHook(HOOK_BOOT_FLOW_START, nullptr); }
VOID RunBeforeLegacyBootHook() { RunHook(HOOK_BEFORE_LEGACY_BOOT, nullptr); }
VOID RunAfterLegacyBootHook() { RunHook(HOOK_AFTER_LEGACY_BOOT, nullptr); }
VOID RunBeforeEfiBootHook() { RunHook(HOOK_BEFORE_EFI_BOOT, CancelPostTimeout); }
VOID RunAfterEfiBootHook() { RunHook(HOOK_AFTER_EFI_BOOT, nullptr); }
VOID RunAfterSaveHook() { RunHook(HOOK_AFTER_SAVE, nullptr); }
VOID RunAfterLoadDefaultsHook() { RunHook(HOOK_AFTER_LOAD_DEFAULTS, nullptr); }
VOID RunPostLoopHook() { RunHook(HOOK_POST_LOOP, nullptr); }
UINTN RunSpareHook10(VOID *A) { return RunHookWithObject(HOOK_SPARE_10, ReturnZero, A); }
UINTN RunSpareHook11(VOID *A) { return RunHookWithObject(HOOK_SPARE_11, ReturnZero, A); }
UINTN RunSpareHook12(VOID *A) { return RunHookWithObject(HOOK_SPARE_12, ReturnZero, A); }
UINTN RunSpareHook13(VOID *A) { return RunHookWithObject(HOOK_SPARE_13, ReturnZero, A); }
VOID RunEncodePasswordHook(VOID *Password, VOID *Size) { RunHookWithArgs(HOOK_ENCODE_PASSWORD, EncodePassword, Password, Size); }
VOID RunInvalidKeyHook() { RunHook(HOOK_INVALID_KEY, nullptr); }
VOID RunAfterRestoreUserDefaultsHook() { RunHook(HOOK_AFTER_RESTORE_USER_DEFAULTS, nullptr); }
VOID RunDefaultsReadyHook() { RunHook(HOOK_DEFAULTS_READY, nullptr); }
VOID RunAfterDiscardHook() { RunHook(HOOK_AFTER_DISCARD, nullptr); }
VOID RunVariableChangedHook() { RunHook(HOOK_VARIABLE_CHANGED, nullptr); }
VOID RunBootMenuHook() { RunHook(HOOK_BOOT_MENU, ShowTextBootMenu); }
VOID RunBootMenuSelectionHook() { RunHook(HOOK_BOOT_MENU_SELECTION, BootSelectedMenuItem); }
VOID RunLoadDefaultsHook(VOID *Defaults, VOID *Prompt) { RunHookWithArgs(HOOK_LOAD_DEFAULTS, LoadDefaultsHook, Defaults, Prompt); }
VOID RunBeforeResetHook() { RunHook(HOOK_BEFORE_RESET, nullptr); }
VOID RunBeforeMenuBootHook() { RunHook(HOOK_BEFORE_MENU_BOOT, nullptr); }
VOID RunPostScreenReadyHook() { RunHook(HOOK_POST_SCREEN_READY, nullptr); }
VOID RunSetupStartHook() { RunHook(HOOK_SETUP_START, AdjustSetupPages); }
VOID RunTextPostScreenHook() { RunHook(HOOK_TEXT_POST_SCREEN, nullptr); }
VOID RunSpareHook24(VOID *A, VOID *B) { RunHookWithArgs(HOOK_SPARE_24, nullptr, A, B); }
VOID RunLeaveQuietBootHook() { RunHook(HOOK_LEAVE_QUIET_BOOT, nullptr); }
VOID RunAfterSetupStartHook() { RunHook(HOOK_AFTER_SETUP_START, nullptr); }
VOID RunSpareHook27() { RunHook(HOOK_SPARE_27, nullptr); }
