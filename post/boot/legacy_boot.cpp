#include "post/boot/legacy_boot.h"

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/legacy_dev_order.h"
#include "engine/named_event.h"
#include "engine/forms/save_changes.h"
#include "engine/store/setup_data.h"
#include "engine/strings/engine_strings.h"
#include "engine/store/variable_cache.h"
#include "post/boot/boot_option_list.h"
#include "post/boot_path_nodes.h"
#include "post/boot/drive_names.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/device_path_util.h"
#include "support/format.h"
#include "support/hardware.h"
#include "support/pool.h"
#include "support/variable.h"
#include "uefi/protocols/block_io.h"
#include "uefi/protocols/legacy_bios.h"
#include "uefi/runtime_services.h"

EFI_LEGACY_BIOS_PROTOCOL *LegacyBios = nullptr;
BOOT_OPTION *CurrentLegacyGroup = nullptr;

namespace {

constexpr UINT32 kNewOrderAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kDisabledDevsAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
// The type a group taken by an option gets in the stored copy.
constexpr UINT32 kTakenGroup = 255;

struct BbsInfo {
  UINT16 HddCount;
  HDD_INFO *Hdd;
  UINT16 Count;
  BBS_TABLE *Table;
};

EFI_STATUS GetBbs(BbsInfo *info) {
  EFI_STATUS status = LocateLegacyBios();
  if (EFI_ERROR(status)) return status;
  *info = {};
  status = LegacyBios->GetBbsInfo(LegacyBios, &info->HddCount, &info->Hdd, &info->Count, &info->Table);
  if (!EFI_ERROR(status) && info->Table == nullptr) info->Count = 0;
  if (!EFI_ERROR(status) && info->Hdd == nullptr) info->HddCount = 0;
  return status;
}

// A stored variable with its attributes; null when missing.
UINT8 *ReadStored(const CHAR16 *name, const EFI_GUID *guid, UINTN *size, UINT32 *attributes) {
  VOID *data = nullptr;
  *size = 0;
  if (EFI_ERROR(ReadVariableGrow(name, guid, attributes, size, &data)) || *size == 0) {
    FreeAndClear(&data);
    *size = 0;
    return nullptr;
  }
  return static_cast<UINT8 *>(data);
}

EFI_DEVICE_PATH_PROTOCOL *DevicePathOfHandle(EFI_HANDLE handle) {
  if (handle == nullptr) return nullptr;
  EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
  if (EFI_ERROR(gEngineBS->HandleProtocol(handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, reinterpret_cast<VOID **>(&path)))) return nullptr;
  return path;
}

BOOLEAN SamePath(const EFI_DEVICE_PATH_PROTOCOL *a, UINTN aSize, const EFI_DEVICE_PATH_PROTOCOL *b) {
  UINTN bSize = DevicePathSize(b);
  return bSize != 0 && aSize == bSize && MemCompare(a, b, aSize) == 0;
}

// Copies at most LEGACY_DEVICE_NAME_LENGTH characters of text into name.
VOID SetName(CHAR16 *name, const CHAR16 *text) {
  UINTN i = 0;
  for (; text != nullptr && text[i] != 0 && i < LEGACY_DEVICE_NAME_LENGTH; ++i) name[i] = text[i];
  name[i] = 0;
}

UINT16 TypeToken(UINT32 type) {
  switch (type) {
    case BBS_TYPE_FLOPPY:
      return STR_BBS_TYPE_FLOPPY;
    case BBS_TYPE_HARDDRIVE:
      return STR_BBS_TYPE_HARD_DISK;
    case BBS_TYPE_CDROM:
      return STR_BBS_TYPE_CDROM;
    case BBS_TYPE_USB:
      return STR_BBS_TYPE_USB;
    case BBS_TYPE_EMBEDDED_NETWORK:
      return STR_BBS_TYPE_NETWORK;
    case BBS_TYPE_BEV:
      return STR_BBS_TYPE_BEV;
    default:
      return 0;
  }
}

// The Block I/O device of a legacy drive that has no handle of its own: a
// path holding the legacy node (type 5, subtype 9) of its PCI location and
// drive number.
EFI_DEVICE_PATH_PROTOCOL *FindLegacyDrivePath(const BBS_TABLE *entry) {
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(gEngineBS->LocateHandleBuffer(ByProtocol, &EFI_BLOCK_IO_PROTOCOL_GUID, nullptr, &count, &handles))) return nullptr;
  EFI_DEVICE_PATH_PROTOCOL *found = nullptr;
  for (UINTN h = 0; h < count && found == nullptr; ++h) {
    EFI_DEVICE_PATH_PROTOCOL *path = DevicePathOfHandle(handles[h]);
    if (path == nullptr || DevicePathSize(path) == 0) continue;
    for (const EFI_DEVICE_PATH_PROTOCOL *node = path; !boot_paths::IsEndNode(node); node = boot_paths::NextNode(node)) {
      const auto *bytes = reinterpret_cast<const UINT8 *>(node);
      if (node->Type != BBS_DEVICE_PATH || node->SubType != 9 || DevicePathNodeLength(node) < 15) continue;
      if (bytes[4] == static_cast<UINT8>(entry->Bus) && bytes[5] == static_cast<UINT8>(entry->Device) &&
          bytes[6] == static_cast<UINT8>(entry->Function) && ReadU64(bytes + 7) == entry->AssignedDriveNumber) {
        found = path;
        break;
      }
    }
  }
  FreeAndClear(&handles);
  return found;
}

// The device's name: the BBS entry's own description, or the controller's
// messaging node and the device type; then the disk size.
VOID NameLegacyDevice(LEGACY_DEVICE *device, const BbsInfo &bbs, UINT16 index) {
  const BBS_TABLE *entry = &bbs.Table[index];
  device->Name[0] = 0;
  UINT64 pointer = (static_cast<UINT64>(entry->DescStringSegment) << 4) + entry->DescStringOffset;
  EFI_HANDLE controller = BbsEntryHandle(entry);
  if (entry->DescStringSegment != 0 || entry->DescStringOffset != 0) {
    UINTN i = 0;
    for (; i < LEGACY_DEVICE_NAME_LENGTH; ++i) {
      UINT8 c = MmioRead8(pointer + i);
      if (c == 0) break;
      device->Name[i] = c;
    }
    device->Name[i] = 0;
  } else {
    CHAR16 *node = controller != nullptr ? GetMessagingNodeName(controller, index, bbs.Hdd, bbs.HddCount) : nullptr;
    UINT16 token = TypeToken(entry->DeviceType);
    CHAR16 *type = token != 0 ? GetHiiString(ENGINE_STRING_HANDLE, token, nullptr) : nullptr;
    CHAR16 *unknown = (node == nullptr || type == nullptr) ? GetHiiString(ENGINE_STRING_HANDLE, STR_UNKNOWN, nullptr) : nullptr;
    FormatText(device->Name, LEGACY_DEVICE_NAME_LENGTH + 1, u"%s %s", node != nullptr ? node : unknown, type != nullptr ? type : unknown);
    FreeAndClear(&node);
    FreeAndClear(&type);
    FreeAndClear(&unknown);
  }

  EFI_DEVICE_PATH_PROTOCOL *path = DevicePathOfHandle(controller);
  if (path == nullptr && entry->DeviceType != BBS_TYPE_CDROM) path = FindLegacyDrivePath(entry);
  CHAR16 size[24];
  if (path != nullptr && DevicePathSize(path) != 0 && GetDiskSizeText(path, size, sizeof(size) / sizeof(CHAR16))) {
    UINTN length = StrLength(device->Name);
    while (length > 0 && device->Name[length - 1] == u' ') device->Name[--length] = 0;
    CHAR16 named[LEGACY_DEVICE_NAME_LENGTH + 1];
    FormatText(named, LEGACY_DEVICE_NAME_LENGTH + 1, u"%s %s ", device->Name, size);
    SetName(device->Name, named);
  }
}

// Fills the group copy at `group` of `order` for the option: re-enabled
// devices, disabled ones last, and the device list.
VOID PlaceGroup(BOOT_OPTION *option, UINT8 *order, const LEGACY_GROUP_VIEW &group, const BbsInfo &bbs) {
  for (UINTN i = 0; i < group.Count; ++i) {
    UINT16 value = LegacyGroupIndex(order, group, i);
    if ((value >> 8) != 0xFF) continue;
    UINT8 index = static_cast<UINT8>(value);
    BOOLEAN listed = index < bbs.Count ? IsInDisabledDevs(&bbs.Table[index]) : TRUE;
    if (group.DeviceType == BBS_TYPE_EMBEDDED_NETWORK || !listed) SetLegacyGroupIndex(order, group, i, index);
  }
  for (UINTN i = 0; i < group.Count; ++i) {
    if ((LegacyGroupIndex(order, group, i) >> 8) != 0xFF) continue;
    for (UINTN j = i + 1; j < group.Count; ++j) {
      UINT16 other = LegacyGroupIndex(order, group, j);
      if ((other >> 8) == 0xFF) continue;
      SetLegacyGroupIndex(order, group, j, LegacyGroupIndex(order, group, i));
      SetLegacyGroupIndex(order, group, i, other);
      break;
    }
  }
  option->LegacyGroupOffset = static_cast<UINT16>(group.Offset);
  option->LegacyDeviceCount = 0;
  if (group.Count == 0) return;
  option->LegacyDevices = static_cast<LEGACY_DEVICE *>(AllocZeroPool(group.Count * sizeof(LEGACY_DEVICE)));
  if (option->LegacyDevices == nullptr) return;
  option->LegacyDeviceCount = static_cast<UINT16>(group.Count);
  for (UINTN i = 0; i < group.Count; ++i) {
    UINT16 index = static_cast<UINT8>(LegacyGroupIndex(order, group, i));
    option->LegacyDevices[i].BbsIndex = index;
    if (index < bbs.Count) NameLegacyDevice(&option->LegacyDevices[i], bbs, index);
  }
}

UINT32 OptionBbsType(const BOOT_OPTION *option) {
  return reinterpret_cast<const BBS_BBS_DEVICE_PATH *>(option->DevicePath)->DeviceType;
}

VOID WriteGroupCounters(UINT16 placed) {
  UINT16 zero = 0;
  TraceFailure("SetVariable LegacyDev", gEngineRT->SetVariable(u"LegacyDev", &LEGACY_DEV_ORDER_VARIABLE_GUID,
                                                               EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(placed), &placed));
  TraceFailure("SetVariable LegacyGroup", gEngineRT->SetVariable(u"LegacyGroup", &LEGACY_DEV_ORDER_VARIABLE_GUID,
                                                                 EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(zero), &zero));
}

// A disabled slot: the Disabled marker in the cache, or a high byte of 0xFF
// in the stored variable (read when there is no cache).
BOOLEAN IsDisabledSlot(UINT16 value) { return value == BootDisabledMarker || (value >> 8) == 0xFF; }

VOID ResetPriorities(const BbsInfo &bbs) {
  for (UINTN i = 0; i < bbs.Count; ++i) {
    UINT16 p = bbs.Table[i].BootPriority;
    if (p != BBS_DO_NOT_BOOT_FROM && p != BBS_LOWEST_PRIORITY && p != BBS_IGNORE_ENTRY) bbs.Table[i].BootPriority = BBS_UNPRIORITIZED_ENTRY;
  }
}

BOOLEAN GroupHasIndex(const UINT8 *order, const LEGACY_GROUP_VIEW &group, UINT16 index) {
  for (UINTN i = 0; i < group.Count; ++i)
    if (LegacyGroupIndex(order, group, i) == index) return TRUE;
  return FALSE;
}

// The option's devices that its group no longer lists may not boot; the
// listed enabled ones whose priority `renumber` accepts get the counter.
template <typename Renumber>
VOID NumberGroup(const BbsInfo &bbs, const UINT8 *order, const LEGACY_GROUP_VIEW &group, const BOOT_OPTION *option, UINT16 *counter,
                 Renumber renumber) {
  for (UINTN d = 0; d < option->LegacyDeviceCount && option->LegacyDevices != nullptr; ++d) {
    UINT16 index = option->LegacyDevices[d].BbsIndex;
    if (index < bbs.Count && !GroupHasIndex(order, group, index)) bbs.Table[index].BootPriority = BBS_DO_NOT_BOOT_FROM;
  }
  for (UINTN i = 0; i < group.Count; ++i) {
    UINT16 index = LegacyGroupIndex(order, group, i);
    if (index >= 256 || index >= bbs.Count || !renumber(bbs.Table[index].BootPriority)) continue;
    bbs.Table[index].BootPriority = (*counter)++;
  }
}

}  // namespace

EFI_STATUS LocateLegacyBios() {
  if (LegacyBios != nullptr) return EFI_SUCCESS;
  return gEngineBS->LocateProtocol(&EFI_LEGACY_BIOS_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&LegacyBios));
}

EFI_HANDLE BbsEntryHandle(const BBS_TABLE *Entry) {
  if (Entry == nullptr) return nullptr;
  return reinterpret_cast<EFI_HANDLE>(static_cast<UINTN>((static_cast<UINT64>(Entry->IBV2) << 32) | Entry->IBV1));
}

BOOLEAN IsInDisabledDevs(const BBS_TABLE *Entry) {
  EFI_DEVICE_PATH_PROTOCOL *own = DevicePathOfHandle(BbsEntryHandle(Entry));
  UINTN ownSize = own == nullptr ? 0 : DevicePathSize(own);
  if (ownSize == 0) return TRUE;
  UINTN size = 0;
  UINT8 *list = ReadStored(u"DisabledDevs", &DISABLED_DEVS_VARIABLE_GUID, &size, nullptr);
  if (list == nullptr) return FALSE;
  BOOLEAN found = FALSE;
  // Each path is bounded by the bytes that remain; a malformed one ends the list.
  for (UINTN at = 0; at < size && !found;) {
    const auto *path = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(list + at);
    UINTN length = DevicePathSizeBounded(path, size - at);
    if (length == 0) break;
    found = length == ownSize && MemCompare(path, own, length) == 0;
    at += length;
  }
  FreeAndClear(&list);
  return found;
}

BOOLEAN IsUsbDevice(EFI_HANDLE Handle) {
  EFI_DEVICE_PATH_PROTOCOL *path = DevicePathOfHandle(Handle);
  if (path == nullptr || DevicePathSize(path) == 0) return FALSE;
  for (const EFI_DEVICE_PATH_PROTOCOL *node = path; !boot_paths::IsEndNode(node); node = boot_paths::NextNode(node))
    if (node->Type == MESSAGING_DEVICE_PATH &&
        (node->SubType == MSG_USB_DP || node->SubType == MSG_USB_CLASS_DP || node->SubType == MSG_USB_WWID_DP))
      return TRUE;
  return FALSE;
}

BOOLEAN MatchBbsBootOption(BOOT_OPTION *Option, UINT32 GroupType, EFI_HANDLE Controller) {
  CHAR16 name[16];
  FormatText(name, 16, u"Boot%04X", static_cast<UINT32>(Option->OptionNumber));
  UINTN size = 0;
  UINT8 *data = ReadStored(name, &EFI_GLOBAL_VARIABLE, &size, nullptr);
  if (data == nullptr) return TRUE;
  LOAD_OPTION_VIEW view;
  BOOLEAN match = TRUE;
  if (!EFI_ERROR(ParseLoadOption(data, size, &view))) {
    UINTN first = DevicePathSizeBounded(view.FilePathList, view.FilePathListLength);
    if (first != 0 && first < view.FilePathListLength) {
      const auto *second = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(reinterpret_cast<const UINT8 *>(view.FilePathList) + first);
      UINTN secondSize = DevicePathSizeBounded(second, view.FilePathListLength - first);
      EFI_DEVICE_PATH_PROTOCOL *own = DevicePathOfHandle(Controller);
      // A controller without a path, or an option whose device path cannot
      // be read, matches; two paths must be the same device.
      if (own != nullptr && secondSize != 0) match = SamePath(second, secondSize, own);
    }
  }
  FreeAndClear(&data);
  return match;
}

EFI_STATUS BuildLegacyGroups() {
  for (UINTN i = 0; i < BootOptionCount; ++i) {
    FreeAndClear(&BootOptionList[i].LegacyDevices);
    BootOptionList[i].LegacyDeviceCount = 0;
    BootOptionList[i].LegacyGroupOffset = 0;
  }
  CurrentLegacyGroup = nullptr;
  BbsInfo bbs;
  EFI_STATUS status = GetBbs(&bbs);
  if (EFI_ERROR(status)) return status;

  UINTN orderSize = 0;
  UINT32 attributes = 0;
  UINT8 *stored = ReadStored(u"LegacyDevOrder", &LEGACY_DEV_ORDER_VARIABLE_GUID, &orderSize, &attributes);
  UINTN bootSize = 0;
  UINT8 *boot = ReadStored(u"BootOrder", &EFI_GLOBAL_VARIABLE, &bootSize, nullptr);
  UINT16 placed = 0;
  status = EFI_SUCCESS;
  if (stored != nullptr && boot != nullptr) {
    auto *newOrder = static_cast<UINT8 *>(AllocZeroPool(orderSize));
    auto *newBoot = static_cast<UINT8 *>(AllocZeroPool(bootSize));
    UINTN used = 0;
    UINTN bootCount = 0;
    BOOLEAN corrupt = FALSE;
    for (UINTN e = 0; e + 2 <= bootSize && newOrder != nullptr && newBoot != nullptr && !corrupt; e += 2) {
      UINT16 number = ReadU16(boot + e);
      BOOT_OPTION *option = FindBootOption(number);
      if (option == nullptr) continue;
      if (!IsBbsDevicePath(option->DevicePath)) {
        WriteU16(newBoot + 2 * bootCount++, number);
        continue;
      }
      LEGACY_GROUP_VIEW group;
      BOOLEAN matched = FALSE;
      for (UINTN at = 0;; at = NextLegacyGroup(group)) {
        if (at >= orderSize) break;
        if (!ReadLegacyGroup(stored, orderSize, at, &group)) {
          corrupt = TRUE;
          break;
        }
        if (group.Count == 0 || group.DeviceType != OptionBbsType(option)) continue;
        UINT16 first = static_cast<UINT8>(LegacyGroupIndex(stored, group, 0));
        EFI_HANDLE controller = first < bbs.Count ? BbsEntryHandle(&bbs.Table[first]) : nullptr;
        if (!MatchBbsBootOption(option, group.DeviceType, controller)) continue;
        matched = TRUE;
        break;
      }
      if (corrupt || !matched) continue;
      WriteU16(newBoot + 2 * bootCount++, number);
      UINTN bytes = LEGACY_GROUP_LENGTH_OFFSET + group.Length;
      CopyBytes(newOrder + used, stored + group.Offset, bytes);
      WriteU32(stored + group.Offset, kTakenGroup);
      LEGACY_GROUP_VIEW copy = group;
      copy.Offset = used;
      PlaceGroup(option, newOrder, copy, bbs);
      used += bytes;
      ++placed;
    }
    if (newOrder == nullptr || newBoot == nullptr) {
      status = EFI_OUT_OF_RESOURCES;
    } else if (corrupt) {
      // A stored group whose length cannot be right: nothing is written.
      DebugPrint(0, "LegacyDevOrder: corrupt group, %r\n", EFI_VOLUME_CORRUPTED);
      status = EFI_VOLUME_CORRUPTED;
      for (UINTN i = 0; i < BootOptionCount; ++i) {
        FreeAndClear(&BootOptionList[i].LegacyDevices);
        BootOptionList[i].LegacyDeviceCount = 0;
      }
      placed = 0;
    } else {
      status = gEngineRT->SetVariable(u"LegacyDevOrder", &LEGACY_DEV_ORDER_VARIABLE_GUID, attributes, used, newOrder);
      TraceFailure("SetVariable LegacyDevOrder", status);
      status = gEngineRT->SetVariable(u"BootOrder", &EFI_GLOBAL_VARIABLE, kNewOrderAttributes, bootCount * 2, newBoot);
      TraceFailure("SetVariable BootOrder", status);
    }
    FreeAndClear(&newOrder);
    FreeAndClear(&newBoot);
  }
  FreeAndClear(&stored);
  FreeAndClear(&boot);
  WriteGroupCounters(placed);
  return status;
}

VOID OrderLegacyGroupsByBootOrder(VOID **Buffer, UINTN *Size) {
  if (Buffer == nullptr || Size == nullptr || *Buffer == nullptr || *Size == 0) return;
  UINTN bootSize = 0;
  UINT8 *boot = ReadStored(u"BootOrder", &EFI_GLOBAL_VARIABLE, &bootSize, nullptr);
  if (boot == nullptr) return;
  const auto *defaults = static_cast<const UINT8 *>(*Buffer);
  UINTN size = *Size;
  auto *ordered = static_cast<UINT8 *>(AllocZeroPool(size));
  BOOLEAN complete = ordered != nullptr;
  UINTN used = 0;
  for (UINTN e = 0; e + 2 <= bootSize && complete; e += 2) {
    BOOT_OPTION *option = FindBootOption(ReadU16(boot + e));
    if (option == nullptr) {
      complete = FALSE;
      break;
    }
    if (!IsBbsDevicePath(option->DevicePath) || option->LegacyDevices == nullptr || option->LegacyDeviceCount == 0) continue;
    LEGACY_GROUP_VIEW group;
    for (UINTN at = 0; at < size; at = NextLegacyGroup(group)) {
      if (!ReadLegacyGroup(defaults, size, at, &group)) {
        complete = FALSE;
        break;
      }
      if (group.Count == 0 || group.DeviceType != OptionBbsType(option) ||
          !GroupHasIndex(defaults, group, option->LegacyDevices[0].BbsIndex))
        continue;
      UINTN bytes = LEGACY_GROUP_LENGTH_OFFSET + group.Length;
      if (bytes > size - used) {
        complete = FALSE;
        break;
      }
      CopyBytes(ordered + used, defaults + group.Offset, bytes);
      option->LegacyGroupOffset = static_cast<UINT16>(used);
      used += bytes;
      break;
    }
  }
  FreeAndClear(&boot);
  if (!complete) {
    FreeAndClear(&ordered);
    return;
  }
  UINTN storedSize = 0;
  UINT8 *stored = ReadStored(u"LegacyDevOrder", &LEGACY_DEV_ORDER_VARIABLE_GUID, &storedSize, nullptr);
  if (stored != nullptr && (storedSize != size || MemCompare(stored, ordered, size) != 0))
    TraceFailure("the boot-order-changed event", SignalNamedEvent(&BOOT_ORDER_CHANGED_EVENT_GUID));
  FreeAndClear(&stored);
  FreeAndClear(Buffer);
  *Buffer = ordered;
}

BOOLEAN ShownLegacyGroupNumber(UINT16 *Number) {
  if (CurrentLegacyGroup == nullptr || Number == nullptr) return FALSE;
  const UINTN at = reinterpret_cast<UINTN>(CurrentLegacyGroup), first = reinterpret_cast<UINTN>(BootOptionList);
  if (BootOptionList == nullptr || at < first || at >= first + BootOptionCount * sizeof(BOOT_OPTION)) {
    CurrentLegacyGroup = nullptr;
    return FALSE;
  }
  *Number = CurrentLegacyGroup->OptionNumber;
  return TRUE;
}

BOOLEAN ReselectLegacyGroup(UINT16 Number, UINT16 *DeviceCount) {
  CurrentLegacyGroup = FindBootOption(Number);
  if (CurrentLegacyGroup == nullptr || DeviceCount == nullptr) return FALSE;
  *DeviceCount = CurrentLegacyGroup->LegacyDeviceCount;
  return TRUE;
}

VOID *ArrangeDefaultLegacyDevOrder(const VOID *Default, UINTN Size) {
  if (Default == nullptr || Size == 0 || EFI_ERROR(LocateLegacyBios())) return nullptr;
  BbsInfo bbs;
  if (EFI_ERROR(GetBbs(&bbs))) return nullptr;
  UINTN storedSize = 0;
  UINT8 *stored = ReadStored(u"LegacyDevOrder", &LEGACY_DEV_ORDER_VARIABLE_GUID, &storedSize, nullptr);
  if (stored == nullptr || storedSize != Size) {
    FreeAndClear(&stored);
    return nullptr;
  }
  const auto *defaults = static_cast<const UINT8 *>(Default);
  auto *result = static_cast<UINT8 *>(AllocZeroPool(Size));
  auto *taken = static_cast<BOOLEAN *>(AllocZeroPool(Size));  // by default group offset
  UINTN used = 0;
  auto firstIsUsb = [&bbs](const UINT8 *order, const LEGACY_GROUP_VIEW &group) {
    if (group.Count == 0) return FALSE;
    UINT16 index = static_cast<UINT8>(LegacyGroupIndex(order, group, 0));
    return index < bbs.Count ? IsUsbDevice(BbsEntryHandle(&bbs.Table[index])) : FALSE;
  };
  LEGACY_GROUP_VIEW mine;
  for (UINTN at = 0; result != nullptr && taken != nullptr && ReadLegacyGroup(stored, Size, at, &mine); at = NextLegacyGroup(mine)) {
    LEGACY_GROUP_VIEW group;
    for (UINTN d = 0; ReadLegacyGroup(defaults, Size, d, &group); d = NextLegacyGroup(group)) {
      if (taken[d] || group.DeviceType != mine.DeviceType) continue;
      if (mine.DeviceType == BBS_TYPE_HARDDRIVE && firstIsUsb(defaults, group) != firstIsUsb(stored, mine)) continue;
      UINTN bytes = LEGACY_GROUP_LENGTH_OFFSET + group.Length;
      if (bytes > Size - used) break;
      CopyBytes(result + used, defaults + group.Offset, bytes);
      used += bytes;
      taken[d] = TRUE;
      break;
    }
  }
  if (result != nullptr && used != Size) CopyBytes(result, defaults, Size);
  FreeAndClear(&taken);
  FreeAndClear(&stored);
  return result;
}

EFI_STATUS ApplyBbsPriorities(UINT16 First) {
  BbsInfo bbs;
  EFI_STATUS status = GetBbs(&bbs);
  if (EFI_ERROR(status)) return status;
  UINTN bootSize = 0;
  UINT8 *boot = ReadStored(u"BootOrder", &EFI_GLOBAL_VARIABLE, &bootSize, nullptr);
  UINTN orderSize = 0;
  UINT8 *order = ReadStored(u"LegacyDevOrder", &LEGACY_DEV_ORDER_VARIABLE_GUID, &orderSize, nullptr);
  if (boot == nullptr || order == nullptr) status = EFI_NOT_FOUND;
  UINT16 counter = First;
  for (UINTN e = 0; !EFI_ERROR(status) && e + 2 <= bootSize; e += 2) {
    BOOT_OPTION *option = FindBootOption(ReadU16(boot + e));
    if (option == nullptr || !IsBbsDevicePath(option->DevicePath)) continue;
    LEGACY_GROUP_VIEW group;
    if (!ReadLegacyGroup(order, orderSize, option->LegacyGroupOffset, &group)) break;
    NumberGroup(bbs, order, group, option, &counter, [](UINT16 p) { return p == BBS_UNPRIORITIZED_ENTRY; });
  }
  FreeAndClear(&boot);
  FreeAndClear(&order);
  return status;
}

VOID SetGroupBbsPriorities(BBS_TABLE *Table, UINT16 TableCount, UINT16 *Counter, BOOT_OPTION *Option) {
  if (Table == nullptr || Counter == nullptr || Option == nullptr || !IsBbsDevicePath(Option->DevicePath)) return;
  BbsInfo bbs{0, nullptr, TableCount, Table};
  UINTN orderSize = 0;
  UINT8 *order = ReadStored(u"LegacyDevOrder", &LEGACY_DEV_ORDER_VARIABLE_GUID, &orderSize, nullptr);
  LEGACY_GROUP_VIEW group;
  if (ReadLegacyGroup(order, orderSize, Option->LegacyGroupOffset, &group))
    NumberGroup(bbs, order, group, Option, Counter, [](UINT16 p) { return p != 0 && p != BBS_DO_NOT_BOOT_FROM; });
  FreeAndClear(&order);
}

EFI_STATUS SetBootBbsPriorities(BOOT_OPTION *Option, UINT16 *BootOrderEntry) {
  BbsInfo bbs;
  EFI_STATUS status = GetBbs(&bbs);
  if (EFI_ERROR(status)) return status;
  ResetPriorities(bbs);
  UINT16 counter = 0;
  if (BootOrderEntry == nullptr) {
    SetGroupBbsPriorities(bbs.Table, bbs.Count, &counter, Option);
    return EFI_SUCCESS;
  }
  // The entry is found again in the stored BootOrder, whose end bounds the walk.
  UINTN bootSize = 0;
  UINT8 *boot = ReadStored(u"BootOrder", &EFI_GLOBAL_VARIABLE, &bootSize, nullptr);
  UINTN start = bootSize;
  for (UINTN e = 0; e + 2 <= bootSize; e += 2)
    if (ReadU16(boot + e) == *BootOrderEntry) {
      start = e;
      break;
    }
  for (UINTN e = start; e + 2 <= bootSize; e += 2) {
    BOOT_OPTION *option = FindBootOption(ReadU16(boot + e));
    if (option != nullptr && IsBbsDevicePath(option->DevicePath)) SetGroupBbsPriorities(bbs.Table, bbs.Count, &counter, option);
  }
  FreeAndClear(&boot);
  return EFI_SUCCESS;
}

EFI_STATUS BootLegacyDeviceFirst(BOOT_OPTION *Option, UINTN Member, UINTN Unused) {
  if (Option == nullptr || Option->LegacyDevices == nullptr || Member >= Option->LegacyDeviceCount) return EFI_NOT_FOUND;
  BbsInfo bbs;
  EFI_STATUS status = GetBbs(&bbs);
  if (EFI_ERROR(status)) return status;
  ResetPriorities(bbs);
  UINT16 index = Option->LegacyDevices[Member].BbsIndex;
  if (index < bbs.Count) bbs.Table[index].BootPriority = 0;
  TraceFailure("ApplyBbsPriorities", ApplyBbsPriorities(1));
  return status;
}

VOID SelectLegacyGroup(UINT32 N) {
  UINT32 seen = 0;
  for (UINTN i = 0; i < BootOptionCount; ++i) {
    BOOT_OPTION *option = &BootOptionList[i];
    if ((option->Attributes & LOAD_OPTION_HIDDEN) != 0 || !IsBbsDevicePath(option->DevicePath)) continue;
    if (seen++ == N) {
      CurrentLegacyGroup = option;
      return;
    }
  }
}

const CHAR16 *GetLegacyGroupName(BOOT_OPTION *Option) {
  // The text stays valid for the caller without belonging to the pool.
  static CHAR16 disabledText[LEGACY_DEVICE_NAME_LENGTH + 1];
  if (Option == nullptr) return nullptr;
  UINTN size = 0;
  auto *order = static_cast<UINT8 *>(GetVariableCachedFirst(VAR_INDEX_LEGACY_DEV_ORDER, &size));
  LEGACY_GROUP_VIEW group;
  const CHAR16 *name = nullptr;
  if (ReadLegacyGroup(order, size, Option->LegacyGroupOffset, &group)) {
    UINT16 first = group.Count > 0 ? LegacyGroupIndex(order, group, 0) : BootDisabledMarker;
    if (group.Count > 0 && IsDisabledSlot(first)) {
      CHAR16 *text = GetHiiString(ENGINE_STRING_HANDLE, STR_DISABLED_IN_BBS_ORDER, nullptr);
      SetName(disabledText, text);
      FreeAndClear(&text);
      name = disabledText;
    } else {
      name = Option->Description;
      for (UINTN d = 0; d < Option->LegacyDeviceCount && Option->LegacyDevices != nullptr; ++d)
        if (Option->LegacyDevices[d].BbsIndex == first) {
          name = Option->LegacyDevices[d].Name;
          break;
        }
    }
  }
  FreeAndClear(&order);
  return name;
}

BOOLEAN IsLegacyMemberExcluded(BOOT_OPTION *Option, UINTN Member, UINT8 CheckBootOrder, UINTN Unused) {
  if (Option == nullptr) return TRUE;
  if (CheckBootOrder != 0) {
    if (IsBootOptionExcluded(Option, CheckBootOrder)) return TRUE;
  } else if ((Option->Attributes & LOAD_OPTION_ACTIVE) == 0) {
    return TRUE;
  }
  UINTN size = 0;
  auto *order = static_cast<UINT8 *>(GetVariableCachedFirst(VAR_INDEX_LEGACY_DEV_ORDER, &size));
  LEGACY_GROUP_VIEW group;
  BOOLEAN excluded = TRUE;
  if (ReadLegacyGroup(order, size, Option->LegacyGroupOffset, &group)) {
    if (CheckBootOrder != 0)
      excluded = Option->LegacyDevices == nullptr || Member >= Option->LegacyDeviceCount ||
                 !GroupHasIndex(order, group, Option->LegacyDevices[Member].BbsIndex);
    else
      excluded = Member >= group.Count || IsDisabledSlot(LegacyGroupIndex(order, group, Member));
  }
  FreeAndClear(&order);
  return excluded;
}

VOID RetryLegacyBootGroup() {
  if (EFI_ERROR(LocateLegacyBios())) return;
  UINT16 current = 0;
  UINTN size = sizeof(current);
  if (EFI_ERROR(gEngineRT->GetVariable(u"BootCurrent", &EFI_GLOBAL_VARIABLE, nullptr, &size, &current)) || size != sizeof(current)) return;
  BOOT_OPTION *option = FindBootOption(current);
  if (option == nullptr || !IsBbsDevicePath(option->DevicePath) || option->LegacyDeviceCount < 2) return;
  for (UINTN i = 1; i < option->LegacyDeviceCount; ++i)
    // Each call lets the legacy BIOS go on to its next device; a return
    // means that device did not boot either.
    (VOID) LegacyBios->LegacyBoot(LegacyBios, option->DevicePath, 0, nullptr);
}
