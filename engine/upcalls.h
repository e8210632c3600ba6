// The routines of the layers above the engine that the engine calls. The
// composition layer (driver/upcalls.cpp) defines each one by passing the call
// on to its owner, so the engine never includes a higher layer's header.
#pragma once

#include "uefi/boot_services.h"

// The post manager: its power-on screen and post input, started once the
// consoles exist, and the notification of its watch of new graphics outputs.
VOID UpcallInitPostScreen();
VOID UpcallPreparePostInput();
EFI_EVENT_NOTIFY UpcallGopWatchNotify();
// Takes back what the post manager installed at the engine's entry, when the
// entry fails after it.
VOID UpcallUndoEngineEntryHook();

// The post manager's patch of the version line before a stay in setup.
VOID UpcallPatchVersionString();
// How deep the boot flow is nested (0 outside it).
UINT64 UpcallBootFlowNesting();

// The interfaces the engine installs for the post manager: the post-manager
// protocol's table and the boot-logo protocol.
VOID *UpcallPostManagerInterface();
VOID *UpcallBootLogoInterface();

// The post manager's boot (Driver FALSE) or driver (Driver TRUE) option list.
BOOLEAN UpcallLoadOptionsListed(BOOLEAN Driver);
UINTN UpcallLoadOptionCount(BOOLEAN Driver);
// The number that stands for "disabled" in that list's order.
UINT16 UpcallLoadOptionDisabledMarker(BOOLEAN Driver);
// The attributes of the option numbered Number; FALSE when the list has none.
BOOLEAN UpcallLoadOptionAttributes(BOOLEAN Driver, UINTN Number, UINT32 *Attributes);

// The boot menu while the graphical front end is not there to show it.
VOID UpcallRunBootMenuFlow();

// The order edits of the boot, driver and legacy order controls (Index 7,
// 23 or 8): the order that results from one edited position.
EFI_STATUS UpcallEditOrder(UINT32 Index, const UINT16 *Value, UINT32 *Offset, UINTN *Size, VOID **NewBuffer);

// The post manager's save of an edited boot (Driver FALSE) or driver order
// with its options' active bits; the first failing write, the successful
// writes counted in *Written.
EFI_STATUS UpcallSaveLoadOptionOrder(BOOLEAN Driver, const UINT8 *Order, UINTN Size, UINTN *Written);

// The legacy groups of the post manager: the cache slot of LegacyDevOrder
// written back with DisabledDevs, and the default LegacyDevOrder arranged in
// the order of the stored groups (a new buffer, or null).
struct VARIABLE_CACHE_ENTRY;
VOID UpcallSaveLegacyDevOrder(VARIABLE_CACHE_ENTRY *Slot);
VOID *UpcallArrangeDefaultLegacyDevOrder(const VOID *Default, UINTN Size);

// The post key handling around a SendForm: the enter-setup request of the
// post keys (returned) with the post key timer stopped, and the request put
// back afterwards.
UINT8 UpcallSuspendPostKeys();
VOID UpcallResumePostKeys(UINT8 EnterSetupRequest);

// Whether the boot option of the legacy device group that setup shows is
// still a boot option (it becomes the shown group again when it is); FALSE
// while no such group is shown.
BOOLEAN UpcallRefindShownLegacyGroup();

// The graphical front end's entry for one stay in setup, with the engine's
// copies of the image handle and the system table.
struct EFI_SYSTEM_TABLE;
EFI_STATUS UpcallFrontEndMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

// The front end's answers to a driver's action request and to the setup
// actions of special controls: its confirm boxes, its pages and its exit.
// One seam, filled by the front end.
enum FRONT_END_ACTION : UINT8 {
  FRONT_END_CONFIRM_RESET_WITHOUT_SAVING = 1,
  FRONT_END_CONFIRM_SAVE_AND_EXIT = 2,
  FRONT_END_CONFIRM_EXIT_WITHOUT_SAVING = 3,
  FRONT_END_EXIT_WITHOUT_SAVING = 4,
  FRONT_END_OPEN_FLASH_TOOL = 5,
  FRONT_END_OPEN_EXIT_PAGE = 6,
  FRONT_END_CONFIRM_SAVE_SETUP_VALUES = 7,
  FRONT_END_CONFIRM_LOAD_PREVIOUS_VALUES = 8,
  FRONT_END_CONFIRM_LOAD_OPTIMIZED_DEFAULTS = 9,
  FRONT_END_CONFIRM_SAVE_USER_DEFAULTS = 10,
  FRONT_END_CONFIRM_RESTORE_USER_DEFAULTS = 11,
};
VOID UpcallFrontEndAction(FRONT_END_ACTION Action);

// The front end's switch to the first graphics mode 1024 pixels wide; the
// mode stays when there is none.
VOID UpcallSelectGopMode1024();

struct CONTROL_RECORD;
// The post manager's action of a special control (its boot and driver
// options, driver health and the like) after a submenu was chosen: 1 when
// the control's action was carried out or refused as an action, 0 otherwise.
UINT8 UpcallHandleSpecialControl(CONTROL_RECORD *Control);

// The post manager's hard-disk password page: the drive's own check of a
// password question of engine variable 6 (EFI_SUCCESS: the drive checks
// it, and with Verify, Text unlocks it), setting or clearing (empty text)
// the current drive's password that Control edits, and the refill of the
// page's variable for the current drive.
EFI_STATUS UpcallVerifyHddPassword(const UINT8 *Opcode, const CHAR16 *Text, BOOLEAN Verify);
EFI_STATUS UpcallSetHddPassword(CONTROL_RECORD *Control, const CHAR16 *Text);
VOID UpcallRefreshHddSecurityPage();

// The post manager's short text of a device path (a new pool text, or null).
CHAR16 *UpcallDevicePathToStr(const EFI_DEVICE_PATH_PROTOCOL *Path);

// The front end's side of form sets that change while setup runs: after a
// re-parse its open page nodes are pointed at the new records; the pages of
// a re-parsed form set (First up to End) are built again; a page is opened
// (the current page of a form set that came back, or the parent page of
// form sets added at run time); and the open page of a removed form set is
// listed for the front end to drop.
VOID UpcallRebuildDynamicRows();
VOID UpcallBuildAdvancedPage(UINT16 First, UINT16 End);
VOID UpcallOpenAdvancedPage(UINT16 PageIndex);
VOID UpcallForgetRemovedAdvancedPage(UINT16 PageIndex, UINT16 FormId, UINT64 HiiHandle);
