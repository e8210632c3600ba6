// Legacy (BBS) boot devices. A BBS boot option stands for a group of legacy
// devices of one BBS device type; LegacyDevOrder keeps the order inside each
// group and DisabledDevs the device paths of the devices taken out of their
// group. Without the platform's Legacy BIOS there are no groups: a BBS
// option then has no devices.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"
#include "post/boot/boot_option_list.h"

struct BOOT_OPTION;
struct EFI_LEGACY_BIOS_PROTOCOL;
struct BBS_TABLE;
struct HDD_INFO;

// DisabledDevs (non-volatile, boot-service access).
constexpr EFI_GUID DISABLED_DEVS_VARIABLE_GUID = {0xb4909cf3, 0x7b93, 0x4751, {0x9b, 0xd8, 0x5b, 0xa8, 0x22, 0x0b, 0x9b, 0xb2}};

// The Legacy BIOS once located.
extern EFI_LEGACY_BIOS_PROTOCOL *LegacyBios;
// EFI_SUCCESS with the protocol kept, or the locate status (retried on the
// next call).
EFI_STATUS LocateLegacyBios();

// The BBS option whose group the legacy order control edits.
extern BOOT_OPTION *CurrentLegacyGroup;

// The BBS table entry's controller handle (its IBV fields).
EFI_HANDLE BbsEntryHandle(const BBS_TABLE *Entry);

// Rebuilds the groups after BootOrder was normalised. Returns the status of
// the last variable write.
EFI_STATUS BuildLegacyGroups();
// Orders the groups of the default LegacyDevOrder (*Buffer, *Size) by the BBS
// options of BootOrder; the buffer is replaced after a complete walk.
VOID OrderLegacyGroupsByBootOrder(VOID **Buffer, UINTN *Size);
// CurrentLegacyGroup's option number (FALSE, and the pointer cleared, when it
// no longer names an entry of the boot option list), and CurrentLegacyGroup
// found again by number with its device count.
BOOLEAN ShownLegacyGroupNumber(UINT16 *Number);
BOOLEAN ReselectLegacyGroup(UINT16 Number, UINT16 *DeviceCount);
// The default groups arranged in the order of the stored groups; a new
// buffer of Size bytes, or null.
VOID *ArrangeDefaultLegacyDevOrder(const VOID *Default, UINTN Size);
// Numbers the enabled devices of every BBS option in BootOrder from First.
EFI_STATUS ApplyBbsPriorities(UINT16 First);
// Numbers one option's enabled devices of the BBS table from *Counter.
VOID SetGroupBbsPriorities(BBS_TABLE *Table, UINT16 TableCount, UINT16 *Counter, BOOT_OPTION *Option);
// The BBS priorities before a BootOrder (entry of the stored BootOrder) or
// BootNext (null entry) boot of Option.
EFI_STATUS SetBootBbsPriorities(BOOT_OPTION *Option, UINT16 *BootOrderEntry);
// Gives member Member of the option's group the first BBS priority.
EFI_STATUS BootLegacyDeviceFirst(BOOT_OPTION *Option, UINTN Member, UINTN Unused);
// Makes the N-th visible BBS option CurrentLegacyGroup.
VOID SelectLegacyGroup(UINT32 N);
// The BBS option's display name (the string belongs to the list or the
// engine), or null when its group cannot be read.
const CHAR16 *GetLegacyGroupName(BOOT_OPTION *Option);
// Whether member Member of the option's group is excluded from booting.
BOOLEAN IsLegacyMemberExcluded(BOOT_OPTION *Option, UINTN Member, UINT8 CheckBootOrder, UINTN Unused);
// Whether the entry's device is listed in DisabledDevs (also TRUE when it has
// no device path to compare).
BOOLEAN IsInDisabledDevs(const BBS_TABLE *Entry);
// Whether the controller's device path goes through a USB node.
BOOLEAN IsUsbDevice(EFI_HANDLE Handle);
// HOOK_AFTER_LEGACY_BOOT: lets the legacy BIOS try the other devices of the
// group that was booted.
VOID RetryLegacyBootGroup();

// The Boot#### variable's second device path (the device's own path after
// the BBS node) equals the controller's path, or either is missing.
BOOLEAN MatchBbsBootOption(BOOT_OPTION *Option, UINT32 GroupType, EFI_HANDLE Controller);
