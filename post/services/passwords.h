// Passwords and sign-in: the access level of the signed-in user, the
// passwords that are installed, and the prompt that asks for them at the boot
// and before setup opens.
#pragma once

#include "engine/store/password_store.h"
#include "engine/post_state.h"
#include "uefi/base.h"

constexpr UINT32 PASSWORD_USER_INSTALLED = 0x1;
constexpr UINT32 PASSWORD_ADMINISTRATOR_INSTALLED = 0x2;

// SystemAccess (boot-service access, 1 byte): 1 after a user sign-in, 0 after
// an administrator's.
constexpr EFI_GUID SYSTEM_ACCESS_GUID = {0xE770BB69, 0xBCB4, 0x4D04, {0x9E, 0x97, 0x23, 0xFF, 0x94, 0x56, 0xFE, 0xAC}};
// CheckUserPSW (1 byte): non-zero asks for the boot password check.
constexpr EFI_GUID CHECK_USER_PASSWORD_GUID = {0xEF08280A, 0xBC68, 0x491B, {0xAB, 0x3B, 0x59, 0x25, 0x62, 0xDA, 0xE5, 0x83}};
// The platform's boot-password policy: byte 0 = 0 or byte 69 = 1 asks for the
// boot password check.
constexpr EFI_GUID BOOT_PASSWORD_POLICY_GUID = {0x0302CB4F, 0xAF05, 0x4A16, {0x99, 0xA9, 0x31, 0xAD, 0xCF, 0x87, 0x08, 0x90}};
constexpr UINTN BOOT_PASSWORD_POLICY_SIZE = 70;

// Named events of the prompt.
constexpr EFI_GUID PASSWORD_PROMPT_START_GUID = {0x073E7E01, 0x2611, 0x4E85, {0xB8, 0x96, 0xA3, 0xB6, 0x76, 0x7C, 0xBA, 0x00}};
constexpr EFI_GUID PASSWORD_PROMPT_END_GUID = {0xB9B038B0, 0xE2B6, 0x4AAB, {0x94, 0x35, 0x41, 0x65, 0xEC, 0xFE, 0xD0, 0x32}};
constexpr EFI_GUID USER_SIGNED_IN_GUID = {0xAB1404CA, 0x4801, 0x4208, {0x98, 0xBF, 0x30, 0xD5, 0x21, 0xDA, 0xD4, 0xD3}};
constexpr EFI_GUID ADMINISTRATOR_SIGNED_IN_GUID = {0x541D5A75, 0x95EE, 0x43C7, {0x9E, 0x5D, 0x23, 0x94, 0xDC, 0x48, 0x62, 0x49}};
constexpr EFI_GUID SIGN_IN_FAILED_GUID = {0xD69240C0, 0xDD40, 0x4F2D, {0x98, 0x63, 0x48, 0x48, 0xDA, 0x6E, 0x61, 0x5F}};

constexpr UINT32 PASSWORD_PROMPT_PROGRESS_CODE = 0x03051006;
constexpr UINT32 PASSWORD_PROMPT_ERROR_CODE = 0x03051001;
constexpr UINT8 PASSWORD_BOX_ATTRIBUTE = 0x1F;
constexpr UINT8 PASSWORD_LINE_ATTRIBUTE = 0x71;
constexpr UINT32 PASSWORD_ATTEMPTS = 3;

// The platform's boot-password policy once located (null when it is absent).
extern const UINT8 *BootPasswordPolicy;
// Locates the policy; its status.
EFI_STATUS LocateBootPasswordPolicy();

// Bit 0 user password installed, bit 1 administrator password installed (0
// when the record is not 81 bytes).
UINT32 GetInstalledPasswords();
// Sets AccessLevel; for a non-zero level writes SystemAccess and returns that
// status; level 0 writes nothing.
EFI_STATUS SetSystemAccess(UINT32 Level);

// The display width of an engine string in cells.
UINTN EngineStringCells(UINT16 Token);

// The prompt: up to *Attempts tries (Esc does not count one). 0 failed, 1
// user, 2 administrator.
UINT32 PasswordPrompt(VOID *Unused, UINT32 *Attempts);
// The box with the title of the token (0xFFFF: none); the input position.
VOID DrawPasswordBox(UINT16 TitleToken, UINTN Width, UINTN *Column, UINTN *Row);
// The token's text as the box's error line; with Wait, held until Enter.
VOID ShowPasswordError(UINTN Width, UINT16 Token, UINTN Column, UINTN Row, BOOLEAN Wait);
// Reads at most MaxChars characters into Buffer (MaxChars + 1), each shown as
// '*'. EFI_SUCCESS on Enter, EFI_ABORTED on Esc (the buffer is then empty).
EFI_STATUS ReadMaskedLine(CHAR16 *Buffer, UINTN MaxChars, UINTN Column, UINTN Row);

// The boot password check (the default of HOOK_BOOT_PASSWORD): TRUE when a
// prompt ran and succeeded; a failed sign-in never returns.
BOOLEAN CheckBootPassword();
// The handler of HOOK_BOOT_PASSWORD: runs CheckBootPassword when the policy,
// CheckUserPSW or the policy's absence asks for it.
BOOLEAN CheckUserPasswordPolicy();
// The handler of HOOK_BEFORE_SETUP: the administrator sign-in.
VOID CheckSetupPassword();

// Waits for keys and reads them until the board is reset.
[[noreturn]] VOID HaltAtKeyLoop();
