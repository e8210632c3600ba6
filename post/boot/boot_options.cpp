#include "post/boot/boot_options.h"
#include "post/boot/boot_option_list_internal.h"
#include "post/boot_path_nodes.h"

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "engine/strings/engine_strings.h"
#include "post/services/post_keys.h"
#include "post/services/post_manager.h"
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

namespace {

constexpr UINT32 kOrderAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINTN kListGrowth = 10;
constexpr UINTN kFirstNameBufferSize = 80;
// Engine variables of the list sizes.
constexpr UINT32 kVarBootOptionCount = 11;
constexpr UINT32 kVarBootMenuItemCount = 12;
constexpr UINT32 kVarDriverOptionCount = 22;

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

// Writes the normalised order of a list of `count` options; no options
// delete the variable. Without an order (out of pool) the stored one stays.
EFI_STATUS WriteOrder(const CHAR16 *name, const UINT16 *order, UINTN count) {
  if (count != 0 && order == nullptr) return EFI_OUT_OF_RESOURCES;
  return gEngineRT->SetVariable(name, &EFI_GLOBAL_VARIABLE, kOrderAttributes, count * sizeof(UINT16), order);
}

// Removes `number` from a list and from an order of `entries` numbers; the
// new order (hidden options last) replaces the cache slot.
EFI_STATUS RemoveFromList(BOOT_OPTION **list, UINTN *count, UINT32 orderIndex, UINT16 number, UINT8 driverList) {
  UINTN position = *count;
  for (UINTN i = 0; i < *count; ++i)
    if ((*list)[i].OptionNumber == number) position = i;
  if (position == *count || gVariableCache == nullptr || orderIndex >= gVariableCacheCount) return EFI_NOT_FOUND;
  VARIABLE_CACHE_ENTRY &slot = gVariableCache[orderIndex];
  if (slot.Buffer == nullptr || slot.Size == 0) return EFI_NOT_FOUND;
  UINTN entries = static_cast<UINTN>(slot.Size / 2);
  UINTN remaining = *count - 1;
  auto *shorter = static_cast<BOOT_OPTION *>(AllocZeroPool((remaining == 0 ? 1 : remaining) * sizeof(BOOT_OPTION)));
  auto *order = static_cast<UINT16 *>(AllocZeroPool((entries == 0 ? 1 : entries) * sizeof(UINT16)));
  if (shorter == nullptr || order == nullptr) {
    FreeAndClear(&shorter);
    FreeAndClear(&order);
    return EFI_OUT_OF_RESOURCES;
  }
  UINT16 currentGroup = CurrentLegacyGroup != nullptr ? CurrentLegacyGroup->OptionNumber : 0;
  BOOLEAN hadGroup = driverList == 0 && CurrentLegacyGroup != nullptr;
  for (UINTN i = 0, j = 0; i < *count; ++i) {
    if (i == position) continue;
    shorter[j++] = (*list)[i];
  }
  BOOT_OPTION gone = (*list)[position];
  FreeAndClear(&gone.Description);
  FreeAndClear(&gone.DevicePath);
  FreeAndClear(&gone.OptionalData);
  FreeAndClear(&gone.LegacyDevices);
  const auto *old = static_cast<const UINT8 *>(slot.Buffer);
  UINTN kept = 0;
  for (UINTN i = 0; i < entries; ++i) {
    UINT16 value = ReadU16(old + 2 * i);
    if (value != number) order[kept++] = value;
  }
  FreeAndClear(list);
  *list = shorter;
  *count = remaining;
  if (hadGroup) {
    // The group pointer named an entry of the freed list.
    CurrentLegacyGroup = nullptr;
    for (UINTN i = 0; i < remaining; ++i)
      if (shorter[i].OptionNumber == currentGroup) CurrentLegacyGroup = &shorter[i];
  }
  // The cached order may hold fewer numbers than the list has options: its
  // size is what was kept of it.
  MoveHiddenOptionsLast(driverList, order, kept);
  FreeAndClear(&slot.Buffer);
  slot.Buffer = order;
  slot.Size = 2 * kept;
  return EFI_SUCCESS;
}

// "SUCCESS" and the message through the post manager's message box (the
// front end's while it runs); the box's status.
EFI_STATUS ShowDeleted(POST_MANAGER_PROTOCOL *manager, UINT16 token) {
  CHAR16 *title = GetHiiString(ENGINE_STRING_HANDLE, STR_SUCCESS, nullptr);
  CHAR16 *text = GetHiiString(ENGINE_STRING_HANDLE, token, nullptr);
  UINT8 result = 0;
  EFI_STATUS status = manager->ShowPostMessageBox != nullptr ? manager->ShowPostMessageBox(title, text, 1, &result) : EFI_UNSUPPORTED;
  FreeAndClear(&title);
  FreeAndClear(&text);
  return status;
}

}  // namespace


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

const CHAR16 *GetBootOptionName(BOOT_OPTION *Option) {
  if (Option == nullptr) return nullptr;
  return IsBbsDevicePath(Option->DevicePath) ? GetLegacyGroupName(Option) : Option->Description;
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

EFI_STATUS DeleteBootOption(UINT16 OptionNumber) {
  POST_MANAGER_PROTOCOL *manager = nullptr;
  EFI_STATUS status = gEngineBS->LocateProtocol(&POST_MANAGER_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&manager));
  if (EFI_ERROR(status)) return status;
  BOOT_OPTION *option = FindBootOption(OptionNumber);
  // A BBS option stands for a whole legacy group and is not deleted.
  if (option == nullptr || IsBbsDevicePath(option->DevicePath)) return EFI_UNSUPPORTED;
  status = RemoveFromList(&BootOptionList, &BootOptionCount, VAR_INDEX_BOOT_ORDER, OptionNumber, 0);
  if (EFI_ERROR(status)) return status;
  UINT16 count = static_cast<UINT16>(BootOptionCount);
  TraceFailure("WriteCachedValue", WriteCachedValue(kVarBootOptionCount, 0, sizeof(count), &count));
  UINT16 items = CountBootMenuItems();
  status = WriteCachedValue(kVarBootMenuItemCount, 0, sizeof(items), &items);
  if (EFI_ERROR(status)) return status;
  return ShowDeleted(manager, STR_BOOT_OPTION_DELETED);
}

VOID DeleteDriverOption(UINT16 OptionNumber) {
  if (DriverOptionList == nullptr || DriverOptionCount == 0) return;
  POST_MANAGER_PROTOCOL *manager = nullptr;
  if (EFI_ERROR(gEngineBS->LocateProtocol(&POST_MANAGER_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&manager)))) return;
  BOOT_OPTION *option = FindDriverOption(OptionNumber);
  if (option == nullptr || IsBbsDevicePath(option->DevicePath)) return;
  if (EFI_ERROR(RemoveFromList(&DriverOptionList, &DriverOptionCount, VAR_INDEX_DRIVER_ORDER, OptionNumber, 1))) return;
  UINT16 count = static_cast<UINT16>(DriverOptionCount);
  if (!EFI_ERROR(WriteCachedValue(kVarDriverOptionCount, 0, sizeof(count), &count)))
    TraceFailure("ShowPostMessageBox", ShowDeleted(manager, STR_DRIVER_DELETED));
}
