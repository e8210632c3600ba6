// Hard-disk security: the drives with the ATA security feature set, their
// passwords asked at post for locked drives, the IDESecDev record of their
// state, setting, clearing and verifying drive passwords, and the post key
// services for platform modules.
#pragma once

#include "interfaces/board/hdd_security.h"
#include "uefi/hii.h"
#include "uefi/base.h"

// IDESecDev and engine variable 6: the hard-disk password page's record.
constexpr EFI_GUID IDE_SECURITY_CONFIG_GUID = {0x3DD0DE67, 0x02D7, 0x4129, {0x91, 0x4A, 0x9F, 0x37, 0x7C, 0xC3, 0x4B, 0x0D}};
constexpr UINTN IDE_SECURITY_CONFIG_SIZE = 146;
constexpr UINTN IDE_SECURITY_USER_PASSWORD_OFFSET = 18;
constexpr UINTN IDE_SECURITY_MASTER_PASSWORD_OFFSET = 82;

constexpr UINT32 HDD_UNLOCK_ERROR_CODE = 0x03051004;

struct HDD_SECURITY_DRIVE {
  HDD_SECURITY_PROTOCOL *Security;
  EFI_HII_HANDLE HiiHandle;
  UINT16 ModelToken;
  UINT16 PromptToken;
  UINT8 Locked;
  UINT8 MasterUnlocked;
  UINT8 Prompted;
  // The ASCII password that unlocked the drive at post: clearing the user
  // password later needs it. Zeroed when the record goes.
  UINT8 Password[HDD_PASSWORD_BUFFER];
  EFI_HANDLE Controller;
};

extern HDD_SECURITY_DRIVE *HddDrives;
extern UINT16 HddDriveCount;
extern UINTN CurrentHddDrive;
extern UINT8 HddPromptSkip;
// Set once an IDE-mode drive gave its channel: prompts then read "P" channel ":" model.
extern UINT8 HddIdeModeNames;

// The handler of HOOK_ENGINE_ENTRY: installs POST_KEY_SERVICES_PROTOCOL,
// then locates the boot-password policy; the locate's status.
EFI_STATUS InstallPostKeyServicesStatus();
// Uninstalls the post key services when they are installed.
VOID UninstallPostKeyServices();
// Sets HddPromptSkip when a drive's query says no prompt is needed.
VOID CheckHddSecuritySkip();
// The handler of HOOK_BOOT_PASSWORD (second): registers the drive
// notification and runs it at once; FALSE (nothing was drawn for good).
BOOLEAN WatchHddSecurity();
// (Re)builds the drive list; its count.
UINTN ListHddSecurityDrives();
// The drive record at Index (building the list when empty), null beyond it.
HDD_SECURITY_DRIVE *GetHddSecurityDrive(UINTN Index);
// Upper-cases the text and unlocks with its ASCII form. EFI_ACCESS_DENIED on failure.
EFI_STATUS UnlockHddWithPassword(const CHAR16 *Text, HDD_SECURITY_DRIVE *Drive, BOOLEAN User);
// Sets (non-empty text) or clears (empty) the drive's user or master password; TRUE when done.
BOOLEAN SetOrClearHddPassword(UINTN Index, const CHAR16 *Text, BOOLEAN User);
// Offsets 2-16 of an IDE_SECURITY_CONFIG for the drive; sets CurrentHddDrive.
VOID FillHddSecurityRecord(UINT8 *Record, UINTN Index);
struct CONTROL_RECORD;
// The hard-disk password page's members for the setup browsers.
// Sets or clears (empty text) the current drive's password that Control
// edits: its user password at offset 18 of engine variable 6, else the
// master password. EFI_UNSUPPORTED for a control of another variable,
// EFI_DEVICE_ERROR when the drive refused.
EFI_STATUS SetHddPassword(CONTROL_RECORD *Control, const CHAR16 *Text);
// Whether the password question of Opcode is one that the current drive
// checks itself: EFI_SUCCESS (with Verify: only when Text unlocks it), else
// EFI_UNSUPPORTED; EFI_NOT_FOUND without a drive or engine variable 6.
EFI_STATUS VerifyHddPassword(const UINT8 *Opcode, const CHAR16 *Text, BOOLEAN Verify);
// Refills engine variable 6 in the working cache for the current drive and
// asks a running text browser to redraw its page.
VOID RefreshHddSecurityPage();
// Refills and rewrites IDESecDev for the drive; the drive's prompt token,
// 0 when there is no such drive.
UINT16 UpdateHddSecurityVariable(UINTN Index);
// Asks for the password of each locked drive once, then writes IDESecDev.
VOID UnlockHddsAtPost();
// The post dialog of one drive.
VOID PromptHddPassword(UINT16 PromptToken, HDD_SECURITY_DRIVE *Drive);
