// The handlers of the hook table that belong to the post manager and the
// platform code, each doing only what dispatch needs until its feature runs.
#include "driver/hook_handlers.h"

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

VOID InstallPostKeyServices() {}

// Loading the defaults arrives with the defaults code; until then the hook
// changes nothing.
VOID LoadDefaultsHook(VOID *Defaults, VOID *Prompt) {}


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
