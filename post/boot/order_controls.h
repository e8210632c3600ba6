// The order questions of setup: the option lists of the boot-order,
// driver-order, legacy-order and language questions, rewritten at run time
// with a "Disabled" choice whose value is the Disabled marker; the new order
// a change of one position gives; and LegacyDevOrder and DisabledDevs
// written back when setup saves.
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"

struct CONTROL_RECORD;
struct VARIABLE_CACHE_ENTRY;

// The orders that result from one edited position: Value is the new 16-bit
// value of the entry at byte *Offset (set to 0); *NewBuffer a new pool copy of
// the cached order with the change (null when there is no cached order).
EFI_STATUS EditBootOrder(const UINT16 *Value, UINT32 *Offset, UINTN Size, VOID **NewBuffer);
EFI_STATUS EditDriverOrder(const UINT16 *Value, UINT32 *Offset, UINTN Size, VOID **NewBuffer);
// *Offset is the control's offset in LegacyDevOrder (a slot of
// CurrentLegacyGroup); *Size receives the whole variable's size.
EFI_STATUS EditLegacyDevOrder(const UINT16 *Value, UINT32 *Offset, UINTN *Size, VOID **NewBuffer);

// The BBS index of the slot before (Previous) or after the control's slot of
// CurrentLegacyGroup; the slot's own value when it is disabled.
EFI_STATUS GetAdjacentLegacyDevice(const CONTROL_RECORD *Control, UINT8 Previous, UINT16 *Value);

// Writes LegacyDevOrder and DisabledDevs from the cache slot of
// LegacyDevOrder, whose content is replaced by the groups in BootOrder order.
VOID SaveLegacyDevOrder(VARIABLE_CACHE_ENTRY *Slot);

// String tokens of an option's name in the package of Handle (cached per
// option for the package the last list was built for).
UINT16 BootOptionStringId(EFI_HII_HANDLE Handle, UINTN OptionIndex);
UINT16 DriverOptionStringId(EFI_HII_HANDLE Handle, UINTN OptionIndex);

// Rewrite a question's options; EFI_SUCCESS, or the control unchanged.
EFI_STATUS BuildBootOrderOptions(CONTROL_RECORD *Control, UINT16 DefaultIndex);
EFI_STATUS BuildDriverOrderOptions(CONTROL_RECORD *Control, UINT16 DefaultIndex);
EFI_STATUS BuildLegacyDevOrderOptions(CONTROL_RECORD *Control, UINT16 DefaultIndex);
EFI_STATUS BuildLanguageOptions(CONTROL_RECORD *Control);

// The condition opcode that makes the control special (its variable's GUID is
// in the special-control table), else null; *VariableIndex receives the
// variable the leading condition names.
const UINT8 *FindSpecialControlInfo(const CONTROL_RECORD *Control, UINT32 *VariableIndex, UINT32 Unused);
