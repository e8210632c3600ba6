// The board's hardware information for the KIV page, the advanced page's
// panel and the readout rows: values and texts read from the platform's
// information protocols, PCI configuration space and the chipset's
// registers (nothing here writes a setting), served through one table of
// callbacks.
//
// Texts are pool strings of BOARD_TEXT_CHARS characters (the null
// included) that the caller owns; a text routine releases the caller's
// previous string first. Colours inside texts are ESC "[;37;m" (label),
// ESC "[;45;m" (value) and ESC "[;42;m" (warning).
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"

constexpr UINTN BOARD_TEXT_CHARS = 81;
#define BOARD_LABEL_COLOUR u"\x1b[;37;m"
#define BOARD_VALUE_COLOUR u"\x1b[;45;m"
#define BOARD_WARNING_COLOUR u"\x1b[;42;m"

// The board's model name and firmware version (two halves) of the summary's
// first line.
#define BOARD_MODEL_NAME "SIM B550-PLUS"
#define BOARD_VERSION_MAJOR "04"
#define BOARD_VERSION_MINOR "09"

// The board values by index (0 for an index without a source or a missing
// protocol): 0 CPU MHz, 1 reference clock (0.1 MHz), 2 CPU ratio
// (thousandths), 3 core voltage (mV), 4 CPU temperature, 5 board
// temperature (degrees), 7 memory MHz, 8 DRAM voltage (mV), 10 memory MB,
// 11-13 the 12 V, 5 V and 3.3 V rails (mV), 14-20 fan speeds (RPM).
EFI_STATUS GetBoardInfoValue(INT32 Index, UINT64 *Value);
// The KIV summary texts by item (no text when "Setup" or "Wirl" is not in
// the working cache, or for an item without one: *Text is then left as it
// is). Raw receives the fan speed of the fan items.
EFI_STATUS FormatSystemSummaryText(INT32 Item, CHAR16 **Text, UINT64 *Raw);
// A memory slot's line (slots 0-3); nothing when *Text is already set.
VOID FormatDimmSlotText(UINT8 Slot, CHAR16 **Text);

// The storage port table: seven entries (SATA6G_1 to SATA6G_6, M.2) whose
// texts start "N/A" and name the disk found on the port.
constexpr UINTN STORAGE_PORT_COUNT = 7;
constexpr UINTN STORAGE_PORT_ENTRY_SIZE = 336;
constexpr UINTN STORAGE_PORT_TEXT_AT = 80;
VOID BuildStoragePortTable();
EFI_STATUS GetStoragePortEntry(UINT8 Index, CHAR16 **Entry);
// Frees the table (tests; it otherwise lives until the reset).
VOID FreeStoragePortTable();

// Byte 0x83B0 of the platform's configuration block: type = bits 0-3,
// flag = bit 7 (either output may be null). Without the protocol the
// locate's status, and the outputs are left as they are.
EFI_STATUS GetPlatformType(UINT8 *Type, UINT8 *Flag);
BOOLEAN IsFamily17Model08Cpu();
BOOLEAN IsChipsetSataDevice(EFI_DEVICE_PATH_PROTOCOL *DevicePath);
// TRUE when byte 442 of the cached "Setup" is 0 (FALSE when it cannot be read).
BOOLEAN IsSetupByte442Set();

// The memory readout items of the advanced pages.
BOOLEAN MatchMemReadoutItem(UINT16 Key, UINT8 *Kind);
VOID FormatMemReadoutItem(UINT16 Key, UINT8 Column, CHAR16 **Text);

// At every entry into setup: the setup services and the board data
// protocol located, the fan data loaded, the storage table built.
VOID InitBoardData();
// The board data protocol that InitBoardData found (null when none).
struct BOARD_DATA_PROTOCOL;
BOARD_DATA_PROTOCOL *BoardDataProtocol();

// The board's callback table, slot by slot.
struct BOARD_CALLBACK_TABLE {
  VOID (*FormatDimmSlotText)(UINT8 Slot, CHAR16 **Text);
  EFI_STATUS (*FormatSystemSummaryText)(INT32 Item, CHAR16 **Text, UINT64 *Raw);
  UINTN SummaryCount;  // 5
  EFI_STATUS (*GetOcPreset)(UINT8 *Value, UINT8 *Count);
  VOID (*SetOcPreset)(UINT8 Value);
  UINTN StoragePortCount;  // 7
  EFI_STATUS (*GetStoragePortEntry)(UINT8 Index, CHAR16 **Entry);
  VOID *BoardIconCallback;  // none on this board
  BOOLEAN (*AlwaysFalse)();
  EFI_STATUS (*ReturnSuccess)();
  BOOLEAN (*MatchMemReadoutItem)(UINT16 Key, UINT8 *Kind);
  VOID (*FormatMemReadoutItem)(UINT16 Key, UINT8 Column, CHAR16 **Text);
};
extern const BOARD_CALLBACK_TABLE BoardCallbackTable;
