// The engine's calls up to the layers above it: one table per owner, the
// post manager's (ENGINE_POST_UPCALLS) and the graphical front end's
// (ENGINE_FRONT_END_UPCALLS). The engine never includes a higher layer's
// header: the composition layer fills both tables with their owners' routines
// (driver/upcalls.cpp) and registers them at the image entry, before anything
// can call up. The engine's Upcall* routines below pass each call on to the
// member of the same name in its owner's registered table. While that table
// is not registered, or for a null member, they do nothing and give a neutral
// result (null, FALSE, 0, EFI_UNSUPPORTED; see each one), so a missing
// registration never crashes.
#pragma once

#include "interfaces/driver/front_end_actions.h"
#include "uefi/boot_services.h"

struct EFI_SYSTEM_TABLE;
struct VARIABLE_CACHE_ENTRY;
struct CONTROL_RECORD;

// The post manager's upward calls, one member each.
struct ENGINE_POST_UPCALLS {
  // Its power-on screen and post input, started once the consoles exist, and
  // the notification of its watch of new graphics outputs.
  VOID (*InitPostScreen)();
  VOID (*PreparePostInput)();
  EFI_EVENT_NOTIFY (*GopWatchNotify)();
  // Takes back what the post manager installed at the engine's entry, when the
  // entry fails after it.
  VOID (*UndoEngineEntryHook)();

  // The post manager's patch of the version line before a stay in setup.
  VOID (*PatchVersionString)();
  // How deep the boot flow is nested (0 outside it).
  UINT64 (*BootFlowNesting)();

  // The interfaces the engine installs for the post manager: the post-manager
  // protocol's table and the boot-logo protocol.
  VOID *(*PostManagerInterface)();
  VOID *(*BootLogoInterface)();

  // The post manager's boot (Driver FALSE) or driver (Driver TRUE) option list.
  BOOLEAN (*LoadOptionsListed)(BOOLEAN Driver);
  UINTN (*LoadOptionCount)(BOOLEAN Driver);
  // The number that stands for "disabled" in that list's order.
  UINT16 (*LoadOptionDisabledMarker)(BOOLEAN Driver);
  // The attributes of the option numbered Number; FALSE when the list has none.
  BOOLEAN (*LoadOptionAttributes)(BOOLEAN Driver, UINTN Number, UINT32 *Attributes);

  // The boot menu while the graphical front end is not there to show it.
  VOID (*RunBootMenuFlow)();

  // The order edits of the boot, driver and legacy order controls (Index 7,
  // 23 or 8): the order that results from one edited position.
  EFI_STATUS (*EditOrder)(UINT32 Index, const UINT16 *Value, UINT32 *Offset, UINTN *Size, VOID **NewBuffer);

  // The post manager's save of an edited boot (Driver FALSE) or driver order
  // with its options' active bits; the first failing write, the successful
  // writes counted in *Written.
  EFI_STATUS (*SaveLoadOptionOrder)(BOOLEAN Driver, const UINT8 *Order, UINTN Size, UINTN *Written);

  // The legacy groups of the post manager: the cache slot of LegacyDevOrder
  // written back with DisabledDevs, and the default LegacyDevOrder arranged in
  // the order of the stored groups (a new buffer, or null).
  VOID (*SaveLegacyDevOrder)(VARIABLE_CACHE_ENTRY *Slot);
  VOID *(*ArrangeDefaultLegacyDevOrder)(const VOID *Default, UINTN Size);
  // A LegacyDevOrder image (a pool buffer) rebuilt in the order of the stored
  // BootOrder's legacy groups; the buffer is replaced when that succeeds.
  VOID (*OrderLegacyGroupsByBootOrder)(VOID **Buffer, UINTN *Size);
  // The boot option of the legacy device group that the legacy order control
  // edits: its number (FALSE when there is none, or when it no longer names
  // an entry of the boot option list, which clears it); and that group found
  // again by number after the lists were read again, with its device count
  // (FALSE, and no group, when no option has the number).
  BOOLEAN (*ShownLegacyGroupNumber)(UINT16 *Number);
  BOOLEAN (*ReselectLegacyGroup)(UINT16 Number, UINT16 *DeviceCount);
  // The device before (Previous non-zero) or after the slot of a legacy
  // order control in the shown group (the slot's own when there is none).
  EFI_STATUS (*AdjacentLegacyDevice)(const CONTROL_RECORD *Control, UINT8 Previous, UINT16 *Value);

  // The post key handling around a SendForm: the enter-setup request of the
  // post keys (returned) with the post key timer stopped, and the request put
  // back afterwards.
  UINT8 (*SuspendPostKeys)();
  VOID (*ResumePostKeys)(UINT8 EnterSetupRequest);

  // Whether the boot option of the legacy device group that setup shows is
  // still a boot option (it becomes the shown group again when it is); FALSE
  // while no such group is shown.
  BOOLEAN (*RefindShownLegacyGroup)();

  // The post manager's action of a special control (its boot and driver
  // options, driver health and the like) after a submenu was chosen: 1 when
  // the control's action was carried out or refused as an action, 0 otherwise.
  UINT8 (*HandleSpecialControl)(CONTROL_RECORD *Control);

  // The post manager's hard-disk password page: the drive's own check of a
  // password question of engine variable 6 (EFI_SUCCESS: the drive checks
  // it, and with Verify, Text unlocks it), setting or clearing (empty text)
  // the current drive's password that Control edits, and the refill of the
  // page's variable for the current drive.
  EFI_STATUS (*VerifyHddPassword)(const UINT8 *Opcode, const CHAR16 *Text, BOOLEAN Verify);
  EFI_STATUS (*SetHddPassword)(CONTROL_RECORD *Control, const CHAR16 *Text);
  VOID (*RefreshHddSecurityPage)();

  // The post manager's short text of a device path (a new pool text, or null).
  CHAR16 *(*DevicePathToStr)(const EFI_DEVICE_PATH_PROTOCOL *Path);
};

// The graphical front end's upward calls, one member each.
struct ENGINE_FRONT_END_UPCALLS {
  // The front end's entry for one stay in setup, with the engine's copies of
  // the image handle and the system table.
  EFI_STATUS (*FrontEndMain)(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

  // The front end's answer to an action (FRONT_END_ACTION).
  VOID (*FrontEndAction)(FRONT_END_ACTION Action);

  // The table's FRONT_END_HOTKEY_COUNT rows of the front end's function keys.
  const FRONT_END_HOTKEY_ROW *(*FrontEndHotkeys)();

  // The front end's switch to the first graphics mode 1024 pixels wide; the
  // mode stays when there is none.
  VOID (*SelectGopMode1024)();

  // The front end's side of form sets that change while setup runs: after a
  // re-parse its open page nodes are pointed at the new records; the pages of
  // a re-parsed form set (First up to End) are built again; a page is opened
  // (the current page of a form set that came back, or the parent page of
  // form sets added at run time); and the open page of a removed form set is
  // listed for the front end to drop.
  VOID (*RebuildDynamicRows)();
  VOID (*BuildAdvancedPage)(UINT16 First, UINT16 End);
  VOID (*OpenAdvancedPage)(UINT16 PageIndex);
  VOID (*ForgetRemovedAdvancedPage)(UINT16 PageIndex, UINT16 FormId, UINT64 HiiHandle);
};

// Make Table the one its owner's Upcall* routines pass their calls to (null:
// none). The table is not copied: it must stay while the driver runs.
VOID RegisterEnginePostUpcalls(const ENGINE_POST_UPCALLS *Table);
VOID RegisterEngineFrontEndUpcalls(const ENGINE_FRONT_END_UPCALLS *Table);

// The engine's side of each member above. Neutral results: null pointers,
// FALSE, 0, EFI_UNSUPPORTED for statuses; UpcallLoadOptionDisabledMarker
// gives 0xFFFF (0 is a real option number), and UpcallFrontEndHotkeys a table
// of FRONT_END_HOTKEY_COUNT rows without key or handler, since its callers
// walk the rows.

// The post manager's.
VOID UpcallInitPostScreen();
VOID UpcallPreparePostInput();
EFI_EVENT_NOTIFY UpcallGopWatchNotify();
VOID UpcallUndoEngineEntryHook();
VOID UpcallPatchVersionString();
UINT64 UpcallBootFlowNesting();
VOID *UpcallPostManagerInterface();
VOID *UpcallBootLogoInterface();
BOOLEAN UpcallLoadOptionsListed(BOOLEAN Driver);
UINTN UpcallLoadOptionCount(BOOLEAN Driver);
UINT16 UpcallLoadOptionDisabledMarker(BOOLEAN Driver);
BOOLEAN UpcallLoadOptionAttributes(BOOLEAN Driver, UINTN Number, UINT32 *Attributes);
VOID UpcallRunBootMenuFlow();
EFI_STATUS UpcallEditOrder(UINT32 Index, const UINT16 *Value, UINT32 *Offset, UINTN *Size, VOID **NewBuffer);
EFI_STATUS UpcallSaveLoadOptionOrder(BOOLEAN Driver, const UINT8 *Order, UINTN Size, UINTN *Written);
VOID UpcallSaveLegacyDevOrder(VARIABLE_CACHE_ENTRY *Slot);
VOID *UpcallArrangeDefaultLegacyDevOrder(const VOID *Default, UINTN Size);
VOID UpcallOrderLegacyGroupsByBootOrder(VOID **Buffer, UINTN *Size);
BOOLEAN UpcallShownLegacyGroupNumber(UINT16 *Number);
BOOLEAN UpcallReselectLegacyGroup(UINT16 Number, UINT16 *DeviceCount);
EFI_STATUS UpcallAdjacentLegacyDevice(const CONTROL_RECORD *Control, UINT8 Previous, UINT16 *Value);
UINT8 UpcallSuspendPostKeys();
VOID UpcallResumePostKeys(UINT8 EnterSetupRequest);
BOOLEAN UpcallRefindShownLegacyGroup();
UINT8 UpcallHandleSpecialControl(CONTROL_RECORD *Control);
EFI_STATUS UpcallVerifyHddPassword(const UINT8 *Opcode, const CHAR16 *Text, BOOLEAN Verify);
EFI_STATUS UpcallSetHddPassword(CONTROL_RECORD *Control, const CHAR16 *Text);
VOID UpcallRefreshHddSecurityPage();
CHAR16 *UpcallDevicePathToStr(const EFI_DEVICE_PATH_PROTOCOL *Path);

// The front end's.
EFI_STATUS UpcallFrontEndMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
VOID UpcallFrontEndAction(FRONT_END_ACTION Action);
const FRONT_END_HOTKEY_ROW *UpcallFrontEndHotkeys();
VOID UpcallSelectGopMode1024();
VOID UpcallRebuildDynamicRows();
VOID UpcallBuildAdvancedPage(UINT16 First, UINT16 End);
VOID UpcallOpenAdvancedPage(UINT16 PageIndex);
VOID UpcallForgetRemovedAdvancedPage(UINT16 PageIndex, UINT16 FormId, UINT64 HiiHandle);
