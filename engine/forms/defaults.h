// The standard (optimized) and manufacturing (fail-safe) defaults caches,
// the default boot, driver and legacy orders, the language at the start of a
// stay in setup, and the user defaults: a snapshot of the working cache kept
// in engine variable 3.
#pragma once

#include "uefi/base.h"

struct NVAR_STORE;
struct PAGE_RECORD;
struct VARIABLE_CACHE_ENTRY;

// The platform's default images and the default orders.
constexpr EFI_GUID DEFAULTS_VARIABLE_GUID = {0x4599D26F, 0x1A11, 0x49B8, {0xB9, 0x1F, 0x85, 0x87, 0x45, 0xCF, 0xF8, 0x24}};
constexpr EFI_GUID DEFAULT_BOOT_ORDER_GUID = {0x45CF35F6, 0x0D6E, 0x4D04, {0x85, 0x6A, 0x03, 0x70, 0xA5, 0xB1, 0x6F, 0x53}};
constexpr EFI_GUID DEFAULT_DRIVER_ORDER_GUID = {0xDE788BED, 0xB6E2, 0x4290, {0xBD, 0xC8, 0x2A, 0xBB, 0x65, 0xD6, 0x21, 0x78}};
constexpr EFI_GUID DEFAULT_LEGACY_DEV_ORDER_GUID = {0x3C4EAD08, 0x45AE, 0x4315, {0x8D, 0x15, 0xA6, 0x0E, 0xAA, 0x8C, 0xAF, 0x69}};

// The user defaults blob: a u32 record count, then records of this header
// followed by the variable's bytes.
#pragma pack(push, 1)
struct USER_DEFAULTS_RECORD {
  UINT32 VariableIndex;
  UINT16 DataSize;
  EFI_GUID VendorGuid;
  CHAR16 Name[40];  // with its terminator, zero-padded
};
#pragma pack(pop)
static_assert(sizeof(USER_DEFAULTS_RECORD) == 102);

// The language code (engine variable 1) read while the defaults were made.
extern VOID *LanguageAtEntry;
extern UINTN LanguageAtEntrySize;

EFI_STATUS PrepareDefaults();
EFI_STATUS LoadDefaultsFromNvram();
VOID ReadNvarDefaults(UINT32 Index, const NVAR_STORE *Store, VARIABLE_CACHE_ENTRY *Entry);
VOID ApplyPageDefaults(PAGE_RECORD *Page, UINT32 LastOldIndex);
VOID SaveUserDefaults();
VOID RestoreUserDefaults();
