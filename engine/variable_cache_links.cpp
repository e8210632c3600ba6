#include "engine/variable_cache_links.h"

#include "engine/setup_data.h"
#include "engine/setup_data_support.h"
#include "engine/variable_cache.h"


BOOT_OPTION *BootOptionList = nullptr;
UINTN BootOptionCount = 0;
BOOT_OPTION *DriverOptionList = nullptr;
UINTN DriverOptionCount = 0;
UINT16 BootDisabledMarker = 0xFFFF;
UINT16 DriverDisabledMarker = 0xFFFF;

namespace {

BOOT_OPTION *FindOption(BOOT_OPTION *list, UINTN count, UINTN number) {
  if (list == nullptr) return nullptr;
  for (UINTN i = 0; i < count; ++i)
    if (list[i].OptionNumber == static_cast<UINT16>(number)) return &list[i];
  return nullptr;
}

// A copy of the cached order of `size` bytes with the edited entry replaced.
EFI_STATUS EditOrder(UINT32 index, const UINT16 *value, UINT32 *offset, UINTN size, VOID **newBuffer) {
  UINT8 *copy = static_cast<UINT8 *>(AllocZeroPool(size == 0 ? 1 : size));
  if (copy == nullptr) return EFI_OUT_OF_RESOURCES;
  UINTN cachedSize = size;
  VOID *cached = GetCachedVariable(index, &cachedSize);
  if (cached != nullptr) CopyBytes(copy, cached, cachedSize < size ? cachedSize : size);
  FreeAndClear(&cached);
  UINTN entry = *offset / 2;
  if (value != nullptr && (entry + 1) * 2 <= size) CopyBytes(copy + entry * 2, value, 2);
  *offset = 0;
  *newBuffer = copy;
  return EFI_SUCCESS;
}

}  // namespace

BOOT_OPTION *FindBootOption(UINTN OptionNumber) { return FindOption(BootOptionList, BootOptionCount, OptionNumber); }
BOOT_OPTION *FindDriverOption(UINTN OptionNumber) { return FindOption(DriverOptionList, DriverOptionCount, OptionNumber); }

EFI_STATUS EditBootOrder(const UINT16 *Value, UINT32 *Offset, UINTN Size, VOID **NewBuffer) {
  return EditOrder(VAR_INDEX_BOOT_ORDER, Value, Offset, Size, NewBuffer);
}

EFI_STATUS EditDriverOrder(const UINT16 *Value, UINT32 *Offset, UINTN Size, VOID **NewBuffer) {
  return EditOrder(VAR_INDEX_DRIVER_ORDER, Value, Offset, Size, NewBuffer);
}

// Without legacy groups there is no slot to edit.
EFI_STATUS EditLegacyDevOrder(const UINT16 *Value, UINT32 *Offset, UINTN *Size, VOID **NewBuffer) { return EFI_UNSUPPORTED; }

// The text browser application is not running while nothing opened it.
VOID MarkBrowserPageChanged() {}
