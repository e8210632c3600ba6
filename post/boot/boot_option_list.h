// The boot (Boot####) and driver (Driver####) option lists as read, their
// Disabled markers, and the boot menu items counted across the boot option
// list.
//
// A boot menu item is one UEFI option, or one device of a BBS option's legacy
// group; a boot menu index is the position in that sequence.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"
#include "uefi/load_option.h"

struct EFI_UNICODE_COLLATION_PROTOCOL;

// The name's room: 50 characters and the terminator.
constexpr UINTN LEGACY_DEVICE_NAME_LENGTH = 50;

// One device of a BBS option's group.
struct LEGACY_DEVICE {
  UINT16 BbsIndex;
  CHAR16 Name[LEGACY_DEVICE_NAME_LENGTH + 1];
};

// One Boot#### or Driver#### option.
struct BOOT_OPTION {
  UINT16 OptionNumber;  // from the variable name's four hexadecimal digits
  UINT32 Attributes;
  CHAR16 *Description;  // pool; boot options on a disk carry the size text
  EFI_DEVICE_PATH_PROTOCOL *DevicePath;  // pool copy of the file-path list
  VOID *OptionalData;                    // pool, null when there is none
  UINT64 OptionalDataSize;
  UINT16 LegacyGroupOffset;  // BBS options: the group's offset in LegacyDevOrder
  UINT16 LegacyDeviceCount;
  LEGACY_DEVICE *LegacyDevices;
};

extern BOOT_OPTION *BootOptionList;
extern UINTN BootOptionCount;
extern BOOT_OPTION *DriverOptionList;
extern UINTN DriverOptionCount;
// BootDisabledMarker and DriverDisabledMarker.
#include "post/option_markers.h"

// The parts of an EFI_LOAD_OPTION, pointing into the variable's data.
struct LOAD_OPTION_VIEW {
  UINT32 Attributes;
  const CHAR16 *Description;  // terminated inside the data
  UINTN DescriptionLength;    // characters, without the terminator
  const EFI_DEVICE_PATH_PROTOCOL *FilePathList;
  UINTN FilePathListLength;
  const UINT8 *OptionalData;  // null when there are none
  UINTN OptionalDataSize;
};

// Checks Size bytes of a load option: the attributes and FilePathListLength
// lie within the data, the description ends inside it, and the first device
// path of the list is made of nodes of at least 4 bytes whose end node lies
// inside the list. EFI_SUCCESS fills *View; anything else is
// EFI_INVALID_PARAMETER and nothing is to be read from the data.
EFI_STATUS ParseLoadOption(const VOID *Data, UINTN Size, LOAD_OPTION_VIEW *View);

// TRUE for a BBS device path (first node type 5, bit 7 ignored, subtype 1).
BOOLEAN IsBbsDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path);

// What a variable name of the EFI global GUID stands for.
enum OPTION_VARIABLE_KIND { OPTION_VARIABLE_NONE, OPTION_VARIABLE_BOOT, OPTION_VARIABLE_DRIVER, OPTION_VARIABLE_KEY };
// Classifies a name by its exact length and a case-insensitive match of its
// four hexadecimal digits; *Number receives them for Boot and Driver names.
OPTION_VARIABLE_KIND ClassifyOptionVariableName(EFI_UNICODE_COLLATION_PROTOCOL *Collation, const CHAR16 *Name, UINT16 *Number);

// The entry whose number is the low 16 bits of OptionNumber, or null.
BOOT_OPTION *FindBootOption(UINTN OptionNumber);
BOOT_OPTION *FindDriverOption(UINTN OptionNumber);

// The name of the boot menu item at Index (list order when InBootOrder is 0,
// else the effective boot order); null for a hidden option, past the last
// item, or (in boot order) without BootOrder or for an entry naming no option.
const CHAR16 *GetBootMenuItemName(UINT16 Index, UINT32 Unused, UINT8 InBootOrder);
// The number of boot menu items (hidden options count).
UINT16 CountBootMenuItems();
// With CheckBootOrder 0: TRUE when the option is not active. Otherwise TRUE
// when the cached BootOrder is missing or does not name the option among its
// first BootOptionCount entries.
BOOLEAN IsBootOptionExcluded(const BOOT_OPTION *Option, UINT8 CheckBootOrder);

// The option of the boot menu item at Index and the member index inside its
// legacy group (0 for a UEFI option).
enum BOOT_MENU_LOOKUP { BOOT_MENU_ITEM_FOUND, BOOT_MENU_PAST_END, BOOT_MENU_NO_BOOT_ORDER, BOOT_MENU_NO_OPTION };
BOOT_MENU_LOOKUP FindBootMenuItem(UINTN Index, BOOLEAN InBootOrder, BOOT_OPTION **Option, UINTN *Member);

// Moves the hidden options of Order behind the others (options of the driver
// list when DriverList is not 0).
VOID MoveHiddenOptionsLast(UINT8 DriverList, UINT16 *Order, UINTN Count);

// Releases every entry of both lists and the lists themselves.
VOID FreeBootOptionLists();
