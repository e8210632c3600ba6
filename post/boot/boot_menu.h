// The boot menu: the list of boot menu items (a UEFI option, or one device
// of a BBS option's group), the choice made from it, booting the choice and
// then the other items, and the engine's own text boot menu.
#pragma once

#include "uefi/base.h"

struct BOOT_MENU_ITEM {
  CHAR16 *Name;  // owned by the list; null for a hidden option
  UINT32 MenuIndex;
};

extern BOOT_MENU_ITEM *BootMenuItems;
extern UINT32 BootMenuItemCount;
extern UINT32 BootMenuSelection;

// BbsPopupCalled (boot-service access, 4 bytes): 0x55AA55AA after a boot from
// the boot menu.
constexpr EFI_GUID BBS_POPUP_CALLED_VARIABLE_GUID = {0xb540a530, 0x6978, 0x4da7, {0x91, 0xcb, 0x72, 0x07, 0xd7, 0x64, 0xd2, 0x62}};
constexpr UINT32 BBS_POPUP_CALLED_VALUE = 0x55AA55AA;

// Builds BootMenuItems; the status of the variable-cache build.
EFI_STATUS BuildBootMenuList();
// Boots BootMenuSelection, then the other enabled items in list order.
VOID BootSelectedMenuItem();
// HOOK_BOOT_MENU_SELECTION: records the boot-menu boot, then boots.
VOID OpenBootPopup();
// The text boot menu: sets BootMenuSelection from the keys.
VOID ShowTextBootMenu();
// HOOK_BOOT_MENU: the boot menu items in the post manager's pop-up menu,
// with a last item that enters setup.
VOID ShowBootMenuPopup();
// Releases the list and its names.
VOID FreeBootMenuList();

// The boot menu while there is no graphical front end to show it: the list,
// the text menu, then HOOK_BOOT_MENU_SELECTION.
VOID RunTextBootMenuFlow();
