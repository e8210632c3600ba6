// The handlers of the hook table that belong to the post manager and the
// platform code, each doing only what dispatch needs until its feature runs.
#include "engine/hooks_handlers.h"

VOID DrawPostLogo() {}
VOID HideSetupPrompt() {}
VOID RunPendingReset() {}
VOID DrawLargeScreenLogo() {}
VOID SignalConsoleInputReady() {}
VOID DrawLargeScreenLogoIfAllowed() {}
VOID SelectEdidScreenMode() {}

// No password is set: nothing was drawn on the screen.
BOOLEAN CheckBootPassword() { return FALSE; }
BOOLEAN CheckUserPasswordPolicy() { return FALSE; }
BOOLEAN WatchHddSecurity() { return FALSE; }
VOID CheckSetupPassword() {}
VOID EncodePassword(VOID *Password, VOID *Size) {}

VOID InitPostDefaults() {}
VOID InstallPostKeyServices() {}
// Action code 0: the key or pointer event maps to no action.
UINT32 MapKeyToAction(HOOK_KEY_RECORD *Key) { return 0; }
UINT32 MapMouseToAction(VOID *Record) { return 0; }
VOID PollPostKeys(VOID *A, VOID *B) {}
VOID CancelPostTimeout() {}

// The colour scheme, UEFI text attributes by position.
UINTN GetColourScheme(UINT8 *C1, UINT8 *C2, UINT8 *C3, UINT8 *C4, UINT8 *C5, UINT8 *C6, UINT8 *C7, UINT8 *C8, UINT8 *C9,
                      UINT8 *C10, UINT8 *C11, UINT8 *C12, UINT8 *C13, UINT8 *C14, UINT8 *C15) {
  static const UINT8 kScheme[15] = {0x70, 0x08, 0x70, 0x01, 0x70, 0x0F, 0x70, 0x01, 0x70, 0x0F, 0x01, 0x10, 0x0F, 0x0F, 0x10};
  UINT8 *slots[15] = {C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, C13, C14, C15};
  for (UINTN i = 0; i < 15; ++i)
    if (slots[i] != nullptr) *slots[i] = kScheme[i];
  return 0;
}

VOID LoadDefaultsHook(VOID *Defaults, VOID *Prompt) {}

VOID DecorateBootOptionNames() {}
VOID RetryLegacyBootGroup() {}
VOID ShowTextBootMenu() {}
VOID BootSelectedMenuItem() {}
VOID OpenBootPopup() { BootSelectedMenuItem(); }
VOID AdjustSetupPages() {}

VOID UpdateSecureVarPresent() {}

VOID PatchDateTimeNumericClasses() {}

VOID PlatformBeforeSetup() {}
VOID PlatformPostPoll(VOID *A, VOID *B) {}
VOID ClearLegacyRsdpCopy() {}
VOID CopyBootTablesToLegacyRegion() {}
VOID PlatformBeforeEfiBoot() {}
VOID StartVendorBootManager() {}
VOID PlatformAfterEfiBoot() {}
VOID CountSetupUpdates() {}
VOID SyncTpmSetup() {}
VOID ClearCmosResetFlag() {}
VOID SnapshotCpuVariableA() {}
VOID SnapshotCpuVariableB() {}
VOID CsmPolicySetup() {}
VOID InstallSetupServices() {}

UINTN ReturnZero(VOID *A) { return 0; }
