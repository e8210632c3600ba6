// The post manager's handlers of the board's platform code: the setup-prompt
// cover and the pending reset on the logo screen, the console-input
// announcement, the CSM policy with its save-time adjustment, the copies of
// the boot tables in the legacy region, the TPM settings after loading
// defaults, the save counter, the platform protocols' calls before setup and
// around a UEFI boot, the vendor boot manager, the CMOS flag before a reset,
// the processor-dependent variable snapshots, and the form-set title look-up.
#pragma once

#include "uefi/hii.h"

// The board's "Setup" variable: its GUID, its size, and the bytes the
// handlers index (a shorter variable is not used).
constexpr EFI_GUID BOARD_SETUP_GUID = {0xec87d643, 0xeba4, 0x4bb5, {0xa1, 0xe5, 0x3f, 0x3e, 0x36, 0xb2, 0x0d, 0xa9}};
constexpr UINTN BOARD_SETUP_SIZE = 444;
constexpr UINTN BOARD_SETUP_INDEXED_SIZE = 437;
constexpr UINT32 BOARD_SETUP_VARIABLE_INDEX = 0;  // the engine variable it is
constexpr UINTN SETUP_TPM_DEVICE_BYTE = 40;
constexpr UINTN SETUP_CSM_CHOICE_BYTE = 426;
constexpr UINTN SETUP_CSM_STATE_BYTE = 427;  // 1 on, 2 off
constexpr UINTN SETUP_CSM_DEFAULTS_BYTE = 432;
constexpr UINT8 CSM_ON = 1;
constexpr UINT8 CSM_OFF = 2;

constexpr EFI_GUID SECURE_BOOT_SETUP_GUID = {0x7b59104a, 0xc00d, 0x4158, {0x87, 0xff, 0xf0, 0x4d, 0x63, 0x96, 0xa9, 0x15}};
constexpr EFI_GUID DEFAULT_BOOT_ORDER_GUID = {0x45cf35f6, 0x0d6e, 0x4d04, {0x85, 0x6a, 0x03, 0x70, 0xa5, 0xb1, 0x6f, 0x53}};
constexpr EFI_GUID DEFAULT_LEGACY_DEV_ORDER_GUID = {0x3c4ead08, 0x45ae, 0x4315, {0x8d, 0x15, 0xa6, 0x0e, 0xaa, 0x8c, 0xaf, 0x69}};
constexpr EFI_GUID SETUP_UPDATE_COUNT_GUID = {0x81c76078, 0xbfde, 0x4368, {0x97, 0x90, 0x57, 0x09, 0x14, 0xc0, 0x1a, 0x65}};
constexpr EFI_GUID PCR_BITMAP_GUID = {0x70fff0ff, 0xa543, 0x45b9, {0x8b, 0xe3, 0x1b, 0xdb, 0x90, 0x41, 0x20, 0x80}};
constexpr EFI_GUID CPU_SNAPSHOT_VENDOR_GUID = {0x3a997502, 0x647a, 0x4c82, {0x99, 0x8e, 0x52, 0xef, 0x94, 0x86, 0xa2, 0x47}};
// The event group told that the console input exists.
constexpr EFI_GUID CONSOLE_INPUT_READY_GROUP_GUID = {0x1bb13967, 0x8b24, 0x411b, {0x98, 0x28, 0x18, 0xd2, 0x85, 0xa9, 0xcc, 0x4d}};

// Fixed hardware.
constexpr UINT16 EXTENDED_CMOS_INDEX_PORT = 0x72;
constexpr UINT16 EXTENDED_CMOS_DATA_PORT = 0x73;
constexpr UINT8 CMOS_RESET_FLAG_REGISTER = 0x84;
constexpr UINT8 CMOS_RESET_FLAG_BIT = 0x02;
constexpr UINT32 MSR_SYSCFG = 0xC0010010;
constexpr UINT64 SYSCFG_FIXED_MTRR_DRAM_BITS = (1ULL << 18) | (1ULL << 19);
constexpr UINT32 MSR_FIXED_MTRR_E0000 = 0x26C;  // 0x26C-0x26F cover 0xE0000-0xFFFFF
constexpr UINT64 FIXED_MTRR_READ_WRITE = 0x1818181818181818ULL;
constexpr UINT64 TPM_MMIO_BASE = 0xFED40000;

// The effective CSM state when setup started (1 when "Setup" was unusable)
// and whether ForceCsmEnable existed then.
extern UINT8 CsmStateAtSetup;
extern UINT8 ForceCsmPresent;
// The RSDP the boot tables were copied from, and its copy in the legacy
// region (null and 0 when there is none).
extern VOID *RsdpTable;
extern VOID *LegacyRsdpCopy;
extern UINTN LegacyRsdpCopySize;

// The processor-dependent copies of the cached variables of
// CPU_SNAPSHOT_VENDOR_GUID that the front end reads: A for processors of
// family 0x17 model 0x00-0x0F, B for model 0x10-0x1F.
struct CPU_VARIABLE_SNAPSHOT {
  VOID *Copy;  // pool copy or null
  UINTN Size;
  BOOLEAN Taken;
};
extern CPU_VARIABLE_SNAPSHOT CpuVariableSnapshotA;
extern CPU_VARIABLE_SNAPSHOT CpuVariableSnapshotB;

// Reads the board's "Setup" into Buffer (BOARD_SETUP_SIZE bytes); FALSE,
// with Buffer untouched, when it is missing or shorter than the handlers'
// bytes.
BOOLEAN ReadBoardSetup(UINT8 *Buffer);

// Opens (TRUE) or closes (FALSE) the legacy region 0xE0000-0xFFFFF for
// writing through the fixed-range MTRRs.
VOID LegacyRegionAccess(BOOLEAN Open);

// The handlers, in the hook table's order.
VOID HideSetupPrompt();
VOID RunPendingReset();
VOID SignalConsoleInputReady();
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

// The FORM_SET title and help tokens of the first form set of the page model
// with that HII handle; EFI_INVALID_PARAMETER when there is none (or its
// form package is too short to hold them).
EFI_STATUS GetFormSetTitleHelp(EFI_HII_HANDLE Handle, UINT16 *Title, UINT16 *Help);
