#include "post/boot/boot_options.h"
#include "post/boot_path_nodes.h"

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "post/services/post_keys.h"
#include "post/boot/drive_names.h"
#include "post/boot/legacy_boot.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/device_path_util.h"
#include "support/format.h"
#include "support/pool.h"
#include "support/report_status.h"
#include "support/variable.h"
#include "uefi/protocols/block_io.h"
#include "uefi/protocols/unicode_collation.h"
#include "uefi/runtime_services.h"

BOOT_OPTION *BootOptionList = nullptr;
UINTN BootOptionCount = 0;
BOOT_OPTION *DriverOptionList = nullptr;
UINTN DriverOptionCount = 0;
UINT16 BootDisabledMarker = 0xFFFF;
UINT16 DriverDisabledMarker = 0xFFFF;

namespace {

using boot_paths::IsEndNode;
using boot_paths::NextNode;

constexpr UINT32 kOrderAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINTN kListGrowth = 10;
constexpr UINTN kFirstNameBufferSize = 80;
// EFI_LOAD_OPTION: UINT32 Attributes, UINT16 FilePathListLength, then the
// description.
constexpr UINTN kLoadOptionHeaderSize = 6;


// Frees what one entry owns.
VOID FreeOptionContents(BOOT_OPTION *option) {
  FreeAndClear(&option->Description);
  FreeAndClear(&option->DevicePath);
  FreeAndClear(&option->OptionalData);
  FreeAndClear(&option->LegacyDevices);
}

VOID FreeList(BOOT_OPTION **list, UINTN *count) {
  if (*list != nullptr)
    for (UINTN i = 0; i < *count; ++i) FreeOptionContents(&(*list)[i]);
  FreeAndClear(list);
  *count = 0;
}

// A growable list under construction.
struct OptionList {
  BOOT_OPTION *Entries;
  UINTN Count;
  UINTN Capacity;
};

BOOLEAN Grow(OptionList *list) {
  if (list->Count < list->Capacity) return TRUE;
  UINTN capacity = list->Capacity + kListGrowth;
  auto *bigger = static_cast<BOOT_OPTION *>(AllocZeroPool(capacity * sizeof(BOOT_OPTION)));
  if (bigger == nullptr) return FALSE;
  if (list->Entries != nullptr) CopyBytes(bigger, list->Entries, list->Count * sizeof(BOOT_OPTION));
  FreeAndClear(&list->Entries);
  list->Entries = bigger;
  list->Capacity = capacity;
  return TRUE;
}

// Hands the list over to the globals, shrunk to its count.
VOID Publish(OptionList *list, BOOT_OPTION **entries, UINTN *count) {
  if (list->Count != 0 && list->Count < list->Capacity) {
    auto *exact = static_cast<BOOT_OPTION *>(AllocPool(list->Count * sizeof(BOOT_OPTION)));
    if (exact != nullptr) {
      CopyBytes(exact, list->Entries, list->Count * sizeof(BOOT_OPTION));
      FreeAndClear(&list->Entries);
      list->Entries = exact;
    }
  }
  if (list->Count == 0) FreeAndClear(&list->Entries);
  *entries = list->Entries;
  *count = list->Count;
  list->Entries = nullptr;
  list->Count = list->Capacity = 0;
}

BOOT_OPTION *FindOption(BOOT_OPTION *list, UINTN count, UINTN number) {
  if (list == nullptr) return nullptr;
  for (UINTN i = 0; i < count; ++i)
    if (list[i].OptionNumber == static_cast<UINT16>(number)) return &list[i];
  return nullptr;
}

UINT16 ChooseMarker(const BOOT_OPTION *list, UINTN count) {
  UINT16 marker = 0xFFFF;
  for (UINTN i = 0; i < count; ++i) {
    if (list[i].OptionNumber == marker) {
      --marker;
      i = static_cast<UINTN>(-1);  // search again from the start
    }
  }
  return marker;
}

// The description with trailing spaces removed and the size text appended;
// null when the allocation fails.
CHAR16 *AppendSizeText(const CHAR16 *description, UINTN length, const CHAR16 *text) {
  while (length > 0 && description[length - 1] == u' ') --length;
  UINTN textLength = StrLength(text);
  auto *out = static_cast<CHAR16 *>(AllocPool((length + textLength + 1) * sizeof(CHAR16)));
  if (out == nullptr) return nullptr;
  CopyBytes(out, description, length * sizeof(CHAR16));
  CopyBytes(out + length, text, (textLength + 1) * sizeof(CHAR16));
  return out;
}

// Appends the option read from Name (Boot options get the size text).
// FALSE only when the list cannot grow; an unreadable or malformed variable
// is skipped.
BOOLEAN AddOption(OptionList *list, const CHAR16 *name, UINT16 number, BOOLEAN isBoot) {
  UINTN size = 0;
  VOID *data = nullptr;
  EFI_STATUS status = ReadVariableGrow(name, &EFI_GLOBAL_VARIABLE, nullptr, &size, &data);
  if (EFI_ERROR(status)) {
    FreeAndClear(&data);
    return TRUE;
  }
  LOAD_OPTION_VIEW view;
  if (EFI_ERROR(ParseLoadOption(data, size, &view))) {
    // The report is the notice of the malformed option, which is skipped.
    (VOID)ReportStatusCodeSimple(EFI_ERROR_CODE | EFI_ERROR_MINOR, BOOT_OPTION_MALFORMED_CODE);
    FreeAndClear(&data);
    return TRUE;
  }
  if (!Grow(list)) {
    FreeAndClear(&data);
    return FALSE;
  }
  BOOT_OPTION option{};
  option.OptionNumber = number;
  option.Attributes = view.Attributes;
  CHAR16 sizeText[24];
  if (isBoot && GetDiskSizeText(view.FilePathList, sizeText, sizeof(sizeText) / sizeof(CHAR16))) {
    option.Description = AppendSizeText(view.Description, view.DescriptionLength, sizeText);
  } else {
    option.Description = static_cast<CHAR16 *>(AllocPool((view.DescriptionLength + 1) * sizeof(CHAR16)));
    if (option.Description != nullptr) CopyBytes(option.Description, view.Description, (view.DescriptionLength + 1) * sizeof(CHAR16));
  }
  option.DevicePath = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(AllocPool(view.FilePathListLength));
  if (option.DevicePath != nullptr) CopyBytes(option.DevicePath, view.FilePathList, view.FilePathListLength);
  if (view.OptionalDataSize != 0) {
    option.OptionalData = AllocPool(view.OptionalDataSize);
    if (option.OptionalData != nullptr) {
      CopyBytes(option.OptionalData, view.OptionalData, view.OptionalDataSize);
      option.OptionalDataSize = view.OptionalDataSize;
    }
  }
  FreeAndClear(&data);
  if (option.Description == nullptr || option.DevicePath == nullptr) {
    // Out of pool: an entry without a name or a path would be unusable.
    FreeOptionContents(&option);
    return TRUE;
  }
  list->Entries[list->Count++] = option;
  return TRUE;
}

// Reads the 32-bit BootFlow request; 0 when missing.
UINT32 ReadBootFlow() {
  UINT32 value = 0;
  UINTN size = sizeof(value);
  if (EFI_ERROR(gEngineRT->GetVariable(u"BootFlow", &BOOT_FLOW_VARIABLE_GUID, nullptr, &size, &value)) || size != sizeof(value)) return 0;
  return value;
}

EFI_STATUS WriteCount(const CHAR16 *name, const EFI_GUID *guid, UINT16 count) {
  return gEngineRT->SetVariable(name, guid, EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(count), &count);
}

// The cached BootOrder (engine variable 7) with its entry count; null when
// missing.
UINT16 *CachedBootOrder(UINTN *entries) {
  UINTN size = 0;
  auto *order = static_cast<UINT16 *>(GetVariableCachedFirst(VAR_INDEX_BOOT_ORDER, &size));
  *entries = order == nullptr ? 0 : size / sizeof(UINT16);
  return order;
}

BOOLEAN Contains(const UINT16 *entries, UINTN count, UINT16 value) {
  for (UINTN i = 0; i < count; ++i)
    if (entries[i] == value) return TRUE;
  return FALSE;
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

// Writes the normalised order of a list of `count` options; no options
// delete the variable. Without an order (out of pool) the stored one stays.
EFI_STATUS WriteOrder(const CHAR16 *name, const UINT16 *order, UINTN count) {
  if (count != 0 && order == nullptr) return EFI_OUT_OF_RESOURCES;
  return gEngineRT->SetVariable(name, &EFI_GLOBAL_VARIABLE, kOrderAttributes, count * sizeof(UINT16), order);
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

BOOLEAN GetDiskSizeText(const EFI_DEVICE_PATH_PROTOCOL *path, CHAR16 *text, UINTN textSize) {
  BOOLEAN onDisk = FALSE;
  for (const EFI_DEVICE_PATH_PROTOCOL *node = path; !IsEndNode(node); node = NextNode(node)) {
    if (node->Type == MESSAGING_DEVICE_PATH &&
        (node->SubType == MSG_ATAPI_DP || node->SubType == MSG_USB_DP || node->SubType == MSG_SATA_DP || node->SubType == MSG_NVME_NAMESPACE_DP))
      onDisk = TRUE;
    if (node->Type == BBS_DEVICE_PATH && node->SubType == 9) onDisk = TRUE;
  }
  if (!onDisk) return FALSE;
  EFI_DEVICE_PATH_PROTOCOL *remaining = const_cast<EFI_DEVICE_PATH_PROTOCOL *>(path);
  EFI_HANDLE device = nullptr;
  if (EFI_ERROR(gEngineBS->LocateDevicePath(&EFI_BLOCK_IO_PROTOCOL_GUID, &remaining, &device))) return FALSE;
  device = GetWholeDiskHandle(device);
  EFI_BLOCK_IO_PROTOCOL *blockIo = nullptr;
  if (EFI_ERROR(gEngineBS->HandleProtocol(device, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID **>(&blockIo))) || blockIo == nullptr ||
      blockIo->Media == nullptr)
    return FALSE;
  const EFI_BLOCK_IO_MEDIA *media = blockIo->Media;
  if (!media->MediaPresent || media->BlockSize == 0xFFFF) return FALSE;
  UINT64 bytes = 0;
  if (media->LastBlock == ~UINT64(0) || __builtin_mul_overflow(media->LastBlock + 1, static_cast<UINT64>(media->BlockSize), &bytes)) return FALSE;
  FormatText(text, textSize, u" (%ldMB)", static_cast<INT64>(bytes >> 20));
  return TRUE;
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

EFI_STATUS EnumerateBootOptions() {
  BootDisabledMarker = DriverDisabledMarker = 0xFFFF;
  FreeBootOptionLists();
  FreeBootHotkeys();
  EFI_UNICODE_COLLATION_PROTOCOL *collation = nullptr;
  EFI_STATUS status = LocateUnicodeCollation(&collation);
  if (EFI_ERROR(status)) return status;

  OptionList boot{};
  OptionList driver{};
  EFI_STATUS result = EFI_SUCCESS;
  BOOLEAN handOver = ReadBootFlow() == BOOT_FLOW_HAND_OVER;
  if (handOver) {
    UINTN entries = 0;
    UINT16 *order = CachedBootOrder(&entries);
    if (order != nullptr && entries > 0) {
      CHAR16 name[16];
      FormatText(name, 16, u"Boot%04X", static_cast<UINT32>(order[0]));
      if (!AddOption(&boot, name, order[0], TRUE)) result = EFI_UNSUPPORTED;
    }
    FreeAndClear(&order);
  } else {
    UINTN capacity = kFirstNameBufferSize;
    auto *name = static_cast<CHAR16 *>(AllocZeroPool(capacity));
    EFI_GUID guid{};
    while (name != nullptr) {
      UINTN size = capacity;
      status = gEngineRT->GetNextVariableName(&size, name, &guid);
      if (status == EFI_BUFFER_TOO_SMALL && size > capacity) {
        // The previous name goes on into the bigger buffer.
        auto *bigger = static_cast<CHAR16 *>(AllocZeroPool(size));
        if (bigger == nullptr) break;
        CopyBytes(bigger, name, capacity);
        FreeAndClear(&name);
        name = bigger;
        capacity = size;
        continue;
      }
      if (EFI_ERROR(status)) break;
      name[capacity / sizeof(CHAR16) - 1] = 0;
      if (!SameGuid(guid, EFI_GLOBAL_VARIABLE)) continue;
      UINT16 number = 0;
      switch (ClassifyOptionVariableName(collation, name, &number)) {
        case OPTION_VARIABLE_BOOT:
          if (!AddOption(&boot, name, number, TRUE)) result = EFI_UNSUPPORTED;
          break;
        case OPTION_VARIABLE_DRIVER:
          if (!AddOption(&driver, name, number, FALSE)) result = EFI_UNSUPPORTED;
          break;
        case OPTION_VARIABLE_KEY:
          AddBootHotkey(name);
          break;
        case OPTION_VARIABLE_NONE:
          break;
      }
      if (result != EFI_SUCCESS) break;
    }
    FreeAndClear(&name);
  }

  Publish(&boot, &BootOptionList, &BootOptionCount);
  Publish(&driver, &DriverOptionList, &DriverOptionCount);
  if (result != EFI_SUCCESS) return result;
  BootDisabledMarker = ChooseMarker(BootOptionList, BootOptionCount);
  DriverDisabledMarker = ChooseMarker(DriverOptionList, DriverOptionCount);
  ShrinkBootHotkeys();
  if (!handOver) {
    // The lists stand without the rewritten variables.
    TraceFailure("rebuilding BootOrder", RebuildBootOrder());
    TraceFailure("rebuilding DriverOrder", RebuildDriverOrder());
  }
  return EFI_SUCCESS;
}

BOOT_OPTION *FindBootOption(UINTN OptionNumber) { return FindOption(BootOptionList, BootOptionCount, OptionNumber); }
BOOT_OPTION *FindDriverOption(UINTN OptionNumber) { return FindOption(DriverOptionList, DriverOptionCount, OptionNumber); }

const CHAR16 *GetBootOptionName(BOOT_OPTION *Option) {
  if (Option == nullptr) return nullptr;
  return IsBbsDevicePath(Option->DevicePath) ? GetLegacyGroupName(Option) : Option->Description;
}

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

BOOLEAN IsBootMenuItemDisabled(UINT64 Index, UINT32 Unused, UINT8 InBootOrder, UINT8 CheckBootOrder) {
  BOOT_OPTION *option = nullptr;
  UINTN member = 0;
  switch (FindBootMenuItem(static_cast<UINTN>(Index), InBootOrder != 0, &option, &member)) {
    case BOOT_MENU_NO_BOOT_ORDER:
      return TRUE;
    case BOOT_MENU_PAST_END:
    case BOOT_MENU_NO_OPTION:
      return FALSE;
    case BOOT_MENU_ITEM_FOUND:
      break;
  }
  if (IsBbsDevicePath(option->DevicePath)) return IsLegacyMemberExcluded(option, member, CheckBootOrder, 0);
  return IsBootOptionExcluded(option, CheckBootOrder);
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

EFI_STATUS RebuildBootOrder() {
  UINT16 *order = NormalisedOrder(u"BootOrder", BootOptionList, BootOptionCount, 0);
  TraceFailure("BootOrder", WriteOrder(u"BootOrder", order, BootOptionCount));
  FreeAndClear(&order);
  // Without a legacy BIOS (EFI_NOT_FOUND) there are no groups to build.
  EFI_STATUS groups = BuildLegacyGroups();
  if (groups != EFI_NOT_FOUND) TraceFailure("the legacy groups", groups);
  RefreshCachedVariable(VAR_INDEX_BOOT_ORDER);
  RefreshCachedVariable(VAR_INDEX_LEGACY_DEV_ORDER);
  TraceFailure("BootManager", WriteCount(u"BootManager", &BOOT_MANAGER_VARIABLE_GUID, static_cast<UINT16>(BootOptionCount)));
  return WriteCount(u"BootNowCount", &BOOT_NOW_COUNT_VARIABLE_GUID, CountBootMenuItems());
}

EFI_STATUS RebuildDriverOrder() {
  UINT16 *order = NormalisedOrder(u"DriverOrder", DriverOptionList, DriverOptionCount, 1);
  TraceFailure("DriverOrder", WriteOrder(u"DriverOrder", order, DriverOptionCount));
  FreeAndClear(&order);
  EFI_STATUS status = WriteCount(u"DriverManager", &DRIVER_MANAGER_VARIABLE_GUID, static_cast<UINT16>(DriverOptionCount));
  RefreshCachedVariable(VAR_INDEX_DRIVER_ORDER);
  return status;
}

VOID FreeBootOptionLists() {
  FreeList(&BootOptionList, &BootOptionCount);
  FreeList(&DriverOptionList, &DriverOptionCount);
}
