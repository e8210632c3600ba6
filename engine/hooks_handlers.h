// Handlers and default routines that the hook table lists, from the post
// manager, passwords, the logo, the boot menu and the platform code.
#pragma once

#include "engine/hooks.h"

// Post screen and logo.
VOID DrawPostLogo();
VOID HideSetupPrompt();
VOID RunPendingReset();
VOID DrawLargeScreenLogo();
VOID SignalConsoleInputReady();
VOID DrawLargeScreenLogoIfAllowed();
VOID SelectEdidScreenMode();

// Passwords and drive security.
BOOLEAN CheckBootPassword();
BOOLEAN CheckUserPasswordPolicy();
BOOLEAN WatchHddSecurity();
VOID CheckSetupPassword();
VOID EncodePassword(VOID *Password, VOID *Size);

// Post keys and the key-action map.
VOID InitPostDefaults();
VOID InstallPostKeyServices();
UINT32 MapKeyToAction(HOOK_KEY_RECORD *Key);
UINT32 MapMouseToAction(VOID *Record);
VOID PollPostKeys(VOID *A, VOID *B);
VOID CancelPostTimeout();
UINTN GetColourScheme(UINT8 *C1, UINT8 *C2, UINT8 *C3, UINT8 *C4, UINT8 *C5, UINT8 *C6, UINT8 *C7, UINT8 *C8, UINT8 *C9,
                      UINT8 *C10, UINT8 *C11, UINT8 *C12, UINT8 *C13, UINT8 *C14, UINT8 *C15);
VOID LoadDefaultsHook(VOID *Defaults, VOID *Prompt);

// Boot options and the boot menu.
VOID DecorateBootOptionNames();
VOID RetryLegacyBootGroup();
VOID ShowTextBootMenu();
VOID BootSelectedMenuItem();
VOID OpenBootPopup();
VOID AdjustSetupPages();

// Secure boot.
VOID UpdateSecureVarPresent();

// Control classes.
VOID PatchDateTimeNumericClasses();

// Platform code.
VOID PlatformBeforeSetup();
VOID PlatformPostPoll(VOID *A, VOID *B);
VOID ClearLegacyRsdpCopy();
VOID CopyBootTablesToLegacyRegion();
VOID PlatformBeforeEfiBoot();
VOID StartVendorBootManager();
VOID PlatformAfterEfiBoot();
VOID CountSetupUpdates();
VOID SyncTpmSetup();
VOID ClearCmosResetFlag();
VOID SnapshotCpuVariableA();
VOID SnapshotCpuVariableB();
VOID CsmPolicySetup();
VOID InstallSetupServices();

// The spare hooks' routine.
UINTN ReturnZero(VOID *A);
