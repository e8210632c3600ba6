#include "post/boot/boot_option_list.h"
#include "post/boot/boot_option_list_internal.h"
#include "post/boot_path_nodes.h"

#include "engine/engine_globals.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "support/base_lib.h"
#include "support/device_path_util.h"
#include "support/pool.h"
#include "support/variable.h"
#include "uefi/protocols/unicode_collation.h"

BOOT_OPTION *BootOptionList = nullptr;
UINTN BootOptionCount = 0;
BOOT_OPTION *DriverOptionList = nullptr;
UINTN DriverOptionCount = 0;
UINT16 BootDisabledMarker = 0xFFFF;
UINT16 DriverDisabledMarker = 0xFFFF;

namespace {

// EFI_LOAD_OPTION: UINT32 Attributes, UINT16 FilePathListLength, then the
// description.
constexpr UINTN kLoadOptionHeaderSize = 6;

VOID FreeList(BOOT_OPTION **list, UINTN *count) {
  if (*list != nullptr)
    for (UINTN i = 0; i < *count; ++i) FreeOptionContents(&(*list)[i]);
  FreeAndClear(list);
  *count = 0;
}

BOOT_OPTION *FindOption(BOOT_OPTION *list, UINTN count, UINTN number) {
  if (list == nullptr) return nullptr;
  for (UINTN i = 0; i < count; ++i)
    if (list[i].OptionNumber == static_cast<UINT16>(number)) return &list[i];
  return nullptr;
}

BOOLEAN Contains(const UINT16 *entries, UINTN count, UINT16 value) {
  for (UINTN i = 0; i < count; ++i)
    if (entries[i] == value) return TRUE;
  return FALSE;
}

// Positions a boot option covers in the boot menu.
UINTN MenuWidth(const BOOT_OPTION *option) { return IsBbsDevicePath(option->DevicePath) ? option->LegacyDeviceCount : 1; }

// The effective boot order: the cached BootOrder's first BootOptionCount
// entries, with everything from the first Disabled marker on replaced, in
// list order, by the options that do not occur among them.
UINT16 *EffectiveBootOrder(UINTN *entries) {
  UINTN count = 0;
  UINT16 *order = CachedBootOrder(&count);
  if (order == nullptr) return nullptr;
  if (count > BootOptionCount) count = BootOptionCount;
  UINTN position = count;
  for (UINTN i = 0; i < count; ++i)
    if (order[i] == BootDisabledMarker) {
      position = i;
      break;
    }
  for (UINTN i = 0; i < BootOptionCount && position < count; ++i)
    if (!Contains(order, count, BootOptionList[i].OptionNumber)) order[position++] = BootOptionList[i].OptionNumber;
  *entries = count;
  return order;
}

}  // namespace

// Frees what one entry owns.
VOID FreeOptionContents(BOOT_OPTION *option) {
  FreeAndClear(&option->Description);
  FreeAndClear(&option->DevicePath);
  FreeAndClear(&option->OptionalData);
  FreeAndClear(&option->LegacyDevices);
}

// The cached BootOrder (engine variable 7) with its entry count; null when
// missing.
UINT16 *CachedBootOrder(UINTN *entries) {
  UINTN size = 0;
  auto *order = static_cast<UINT16 *>(GetVariableCachedFirst(VAR_INDEX_BOOT_ORDER, &size));
  *entries = order == nullptr ? 0 : size / sizeof(UINT16);
  return order;
}

// The three passes over the stored order of the named variable, then hidden
// options last. Returns a pool array of `count` entries, or null.
UINT16 *NormalisedOrder(const CHAR16 *name, BOOT_OPTION *list, UINTN count, UINT8 driverList) {
  if (count == 0) return nullptr;
  auto *order = static_cast<UINT16 *>(AllocZeroPool(count * sizeof(UINT16)));
  if (order == nullptr) return nullptr;
  UINTN storedSize = 0;
  VOID *stored = nullptr;
  if (EFI_ERROR(ReadVariableGrow(name, &EFI_GLOBAL_VARIABLE, nullptr, &storedSize, &stored))) storedSize = 0;
  const auto *storedBytes = static_cast<const UINT8 *>(stored);
  UINTN filled = 0;
  for (UINTN i = 0; i < storedSize / sizeof(UINT16) && filled < count; ++i) {
    UINT16 number = ReadU16(storedBytes + i * 2);
    BOOT_OPTION *option = FindOption(list, count, number);
    if (option == nullptr || (option->Attributes & LOAD_OPTION_ACTIVE) == 0 || Contains(order, filled, number)) continue;
    order[filled++] = number;
  }
  FreeAndClear(&stored);
  for (UINTN i = 0; i < count && filled < count; ++i)
    if ((list[i].Attributes & LOAD_OPTION_ACTIVE) != 0 && !Contains(order, filled, list[i].OptionNumber)) order[filled++] = list[i].OptionNumber;
  for (UINTN i = 0; i < count && filled < count; ++i)
    if ((list[i].Attributes & LOAD_OPTION_ACTIVE) == 0) order[filled++] = list[i].OptionNumber;
  if (count > 1) MoveHiddenOptionsLast(driverList, order, count);
  return order;
}


EFI_STATUS ParseLoadOption(const VOID *Data, UINTN Size, LOAD_OPTION_VIEW *View) {
  if (Data == nullptr || View == nullptr || Size < kLoadOptionHeaderSize + sizeof(CHAR16)) return EFI_INVALID_PARAMETER;
  const auto *bytes = static_cast<const UINT8 *>(Data);
  UINTN pathLength = ReadU16(bytes + 4);
  // The description: UCS-2 characters up to a null inside the data.
  UINTN at = kLoadOptionHeaderSize;
  UINTN length = 0;
  for (;;) {
    if (Size - at < sizeof(CHAR16)) return EFI_INVALID_PARAMETER;
    if (ReadU16(bytes + at) == 0) break;
    at += sizeof(CHAR16);
    ++length;
  }
  at += sizeof(CHAR16);
  if (pathLength < sizeof(EFI_DEVICE_PATH_PROTOCOL) || Size - at < pathLength) return EFI_INVALID_PARAMETER;
  const auto *path = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(bytes + at);
  if (DevicePathSizeBounded(path, pathLength) == 0) return EFI_INVALID_PARAMETER;
  View->Attributes = ReadU32(bytes);
  View->Description = reinterpret_cast<const CHAR16 *>(bytes + kLoadOptionHeaderSize);
  View->DescriptionLength = length;
  View->FilePathList = path;
  View->FilePathListLength = pathLength;
  at += pathLength;
  View->OptionalDataSize = Size - at;
  View->OptionalData = View->OptionalDataSize == 0 ? nullptr : bytes + at;
  return EFI_SUCCESS;
}

BOOLEAN IsBbsDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  return Path != nullptr && (Path->Type & 0x7F) == BBS_DEVICE_PATH && Path->SubType == BBS_BBS_DP;
}

OPTION_VARIABLE_KIND ClassifyOptionVariableName(EFI_UNICODE_COLLATION_PROTOCOL *Collation, const CHAR16 *Name, UINT16 *Number) {
  if (Collation == nullptr || Name == nullptr) return OPTION_VARIABLE_NONE;
  UINTN length = StrLength(Name);
  OPTION_VARIABLE_KIND kind = OPTION_VARIABLE_NONE;
  if (length == 8 && Collation->MetaiMatch(Collation, Name, u"boot[0-9a-f][0-9a-f][0-9a-f][0-9a-f]"))
    kind = OPTION_VARIABLE_BOOT;
  else if (length == 10 && Collation->MetaiMatch(Collation, Name, u"Driver[0-9a-f][0-9a-f][0-9a-f][0-9a-f]"))
    kind = OPTION_VARIABLE_DRIVER;
  else if (length == 7 && Collation->MetaiMatch(Collation, Name, u"Key[0-9a-f][0-9a-f][0-9a-f][0-9a-f]"))
    return OPTION_VARIABLE_KEY;
  if (kind == OPTION_VARIABLE_NONE) return kind;
  UINT16 value = 0;
  for (UINTN i = length - 4; i < length; ++i) {
    CHAR16 c = Name[i];
    UINT16 digit = 0;
    if (c >= u'0' && c <= u'9')
      digit = static_cast<UINT16>(c - u'0');
    else if (c >= u'a' && c <= u'f')
      digit = static_cast<UINT16>(c - u'a' + 10);
    else if (c >= u'A' && c <= u'F')
      digit = static_cast<UINT16>(c - u'A' + 10);
    else
      return OPTION_VARIABLE_NONE;  // a collation that matched more than hexadecimal digits
    value = static_cast<UINT16>(value * 16 + digit);
  }
  if (Number != nullptr) *Number = value;
  return kind;
}
BOOT_OPTION *FindBootOption(UINTN OptionNumber) { return FindOption(BootOptionList, BootOptionCount, OptionNumber); }
BOOT_OPTION *FindDriverOption(UINTN OptionNumber) { return FindOption(DriverOptionList, DriverOptionCount, OptionNumber); }

BOOT_MENU_LOOKUP FindBootMenuItem(UINTN Index, BOOLEAN InBootOrder, BOOT_OPTION **Option, UINTN *Member) {
  UINTN first = 0;
  if (!InBootOrder) {
    for (UINTN i = 0; i < BootOptionCount; ++i) {
      UINTN width = MenuWidth(&BootOptionList[i]);
      if (Index < first + width) {
        *Option = &BootOptionList[i];
        *Member = Index - first;
        return BOOT_MENU_ITEM_FOUND;
      }
      first += width;
    }
    return BOOT_MENU_PAST_END;
  }
  UINTN entries = 0;
  UINT16 *order = EffectiveBootOrder(&entries);
  if (order == nullptr) return BOOT_MENU_NO_BOOT_ORDER;
  BOOT_MENU_LOOKUP result = BOOT_MENU_PAST_END;
  for (UINTN i = 0; i < entries; ++i) {
    BOOT_OPTION *option = FindBootOption(order[i]);
    if (option == nullptr) {
      result = BOOT_MENU_NO_OPTION;
      break;
    }
    UINTN width = MenuWidth(option);
    if (Index < first + width) {
      *Option = option;
      *Member = Index - first;
      result = BOOT_MENU_ITEM_FOUND;
      break;
    }
    first += width;
  }
  FreeAndClear(&order);
  return result;
}

const CHAR16 *GetBootMenuItemName(UINT16 Index, UINT32 Unused, UINT8 InBootOrder) {
  BOOT_OPTION *option = nullptr;
  UINTN member = 0;
  if (FindBootMenuItem(Index, InBootOrder != 0, &option, &member) != BOOT_MENU_ITEM_FOUND) return nullptr;
  if ((option->Attributes & LOAD_OPTION_HIDDEN) != 0) return nullptr;
  if (IsBbsDevicePath(option->DevicePath)) return option->LegacyDevices == nullptr ? nullptr : option->LegacyDevices[member].Name;
  return option->Description;
}

UINT16 CountBootMenuItems() {
  UINTN count = 0;
  for (UINTN i = 0; i < BootOptionCount; ++i) count += MenuWidth(&BootOptionList[i]);
  return static_cast<UINT16>(count);
}

BOOLEAN IsBootOptionExcluded(const BOOT_OPTION *Option, UINT8 CheckBootOrder) {
  if (Option == nullptr) return TRUE;
  if (CheckBootOrder == 0) return (Option->Attributes & LOAD_OPTION_ACTIVE) == 0 ? TRUE : FALSE;
  UINTN entries = 0;
  UINT16 *order = CachedBootOrder(&entries);
  if (order == nullptr) return TRUE;
  if (entries > BootOptionCount) entries = BootOptionCount;
  BOOLEAN listed = Contains(order, entries, Option->OptionNumber);
  FreeAndClear(&order);
  return listed ? FALSE : TRUE;
}

VOID MoveHiddenOptionsLast(UINT8 DriverList, UINT16 *Order, UINTN Count) {
  if (Order == nullptr || Count < 2) return;
  auto hidden = [DriverList](UINT16 number) {
    BOOT_OPTION *option = DriverList ? FindDriverOption(number) : FindBootOption(number);
    return option != nullptr && (option->Attributes & LOAD_OPTION_HIDDEN) != 0;
  };
  for (UINTN i = 0; i + 1 < Count; ++i) {
    if (!hidden(Order[i])) continue;
    for (UINTN j = i + 1; j < Count; ++j) {
      if (hidden(Order[j])) continue;
      UINT16 swap = Order[i];
      Order[i] = Order[j];
      Order[j] = swap;
      break;
    }
  }
}

VOID FreeBootOptionLists() {
  FreeList(&BootOptionList, &BootOptionCount);
  FreeList(&DriverOptionList, &DriverOptionCount);
}
