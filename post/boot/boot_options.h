// Reading the boot (Boot####) and driver (Driver####) option lists from their
// variables, the normalised BootOrder and DriverOrder, the names and states of
// the boot menu items, and deleting options. The lists themselves are in
// boot_option_list.h.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"
#include "uefi/load_option.h"
#include "post/boot_flow_values.h"
#include "post/boot/boot_option_list.h"

// Variables of the lists' sizes.
constexpr EFI_GUID BOOT_MANAGER_VARIABLE_GUID = {0xb4909cf3, 0x7b93, 0x4751, {0x9b, 0xd8, 0x5b, 0xa8, 0x22, 0x0b, 0x9b, 0xb2}};
constexpr EFI_GUID BOOT_NOW_COUNT_VARIABLE_GUID = {0x052e6eb0, 0xf240, 0x42c5, {0x83, 0x09, 0x45, 0x87, 0x45, 0x45, 0xc6, 0xb4}};
constexpr EFI_GUID DRIVER_MANAGER_VARIABLE_GUID = {0xc0b4fb05, 0x15e5, 0x4588, {0x9f, 0xe9, 0xb3, 0xd3, 0x9c, 0x06, 0x77, 0x15}};
// The boot-flow request (32-bit).
constexpr EFI_GUID BOOT_FLOW_VARIABLE_GUID = {0xef152fb4, 0x7b2f, 0x427d, {0xbd, 0xb4, 0x7e, 0x0a, 0x05, 0x82, 0x6e, 0x64}};

// The error reported (with minor severity) for a Boot#### or Driver####
// variable whose contents are not a well-formed load option; it is skipped.
constexpr UINT32 BOOT_OPTION_MALFORMED_CODE = 0x03051004;

// Rebuilds both lists, the hotkey list and the orders. Fails only when no
// Unicode Collation exists (its status) or a list cannot grow (EFI_UNSUPPORTED).
EFI_STATUS EnumerateBootOptions();

// The display name of an option: the group name for a BBS option, else its
// description. The string belongs to the list.
const CHAR16 *GetBootOptionName(BOOT_OPTION *Option);

// Whether the boot menu item at Index is excluded from booting.
BOOLEAN IsBootMenuItemDisabled(UINT64 Index, UINT32 Unused, UINT8 InBootOrder, UINT8 CheckBootOrder);
// Normalise and write BootOrder and DriverOrder: stored entries that name
// active options, then the other active options, then the inactive ones, with
// hidden options moved last. The status of the last count written
// (BootNowCount, DriverManager); the other writes report their failures to the
// trace.
EFI_STATUS RebuildBootOrder();
EFI_STATUS RebuildDriverOrder();

// Take an option out of the boot or driver list and the cached order.
EFI_STATUS DeleteBootOption(UINT16 OptionNumber);
VOID DeleteDriverOption(UINT16 OptionNumber);
