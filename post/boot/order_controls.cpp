#include "post/boot/order_controls.h"

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/legacy_dev_order.h"
#include "engine/named_event.h"
#include "engine/forms/save_changes.h"
#include "engine/forms/page_model.h"
#include "engine/forms/page_tables.h"
#include "engine/screen.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "post/boot/boot_options.h"
#include "post/boot/legacy_boot.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/device_path_util.h"
#include "support/pool.h"
#include "support/variable.h"
#include "uefi/ifr.h"
#include "uefi/load_option.h"
#include "uefi/protocols/legacy_bios.h"
#include "uefi/runtime_services.h"

namespace {

constexpr UINT32 kNewOrderAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kDisabledDevsAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr UINT8 kOptionDefaultFlags = 0x11;
constexpr UINT8 kOptionFlags = 0x01;
// The question header's variable offset field.
constexpr UINTN kQuestionVarOffset = 10;

// Applies one edit to the slots of an order: Slots[I] becomes V. Disabling
// moves the later slots up to LastPlace and puts the marker there; choosing
// an option for a disabled slot puts it just before the first marker; any
// other change swaps the two slots.
VOID EditSlots(UINT16 *slots, UINTN count, UINTN i, UINT16 v, UINT16 marker, UINTN lastPlace) {
  if (i >= count || lastPlace >= count) return;
  UINT16 f = slots[i];
  if (v == f) return;
  if (v == marker) {
    if (i > lastPlace) return;
    for (UINTN k = i; k < lastPlace; ++k) slots[k] = slots[k + 1];
    slots[lastPlace] = marker;
    return;
  }
  UINTN at = count;
  for (UINTN k = 0; k < count; ++k)
    if (slots[k] == v) {
      at = k;
      break;
    }
  if (f == marker) {
    if (at == count) {
      for (UINTN k = 0; k < count; ++k)
        if (slots[k] == marker) {
          slots[k] = v;
          break;
        }
      return;
    }
    UINTN firstMarker = count;
    for (UINTN k = at + 1; k < count; ++k)
      if (slots[k] == marker) {
        firstMarker = k;
        break;
      }
    if (firstMarker == count) return;
    for (UINTN k = at; k + 1 < firstMarker; ++k) slots[k] = slots[k + 1];
    slots[firstMarker - 1] = v;
    return;
  }
  slots[i] = v;
  if (at != count) slots[at] = f;
}

// The boot or driver order edit over the cached order (engine variable
// index) of `size` bytes.
EFI_STATUS EditOptionOrder(UINT32 index, BOOLEAN driver, const UINT16 *value, UINT32 *offset, UINTN size, VOID **newBuffer) {
  *newBuffer = nullptr;
  UINTN cachedSize = 0;
  auto *cached = static_cast<UINT8 *>(GetCachedVariable(index, &cachedSize));
  UINT32 byteOffset = *offset;
  *offset = 0;
  if (cached == nullptr) return EFI_NOT_FOUND;
  auto *copy = static_cast<UINT8 *>(AllocZeroPool(size == 0 ? 2 : size));
  if (copy == nullptr) {
    FreeAndClear(&cached);
    return EFI_OUT_OF_RESOURCES;
  }
  CopyBytes(copy, cached, cachedSize < size ? cachedSize : size);
  FreeAndClear(&cached);
  UINTN entries = size / 2;
  auto *slots = static_cast<UINT16 *>(AllocZeroPool((entries == 0 ? 1 : entries) * sizeof(UINT16)));
  if (slots == nullptr) {
    FreeAndClear(&copy);
    return EFI_OUT_OF_RESOURCES;
  }
  for (UINTN k = 0; k < entries; ++k) slots[k] = ReadU16(copy + 2 * k);
  if (value != nullptr && entries > 0) {
    UINT16 marker = driver ? DriverDisabledMarker : BootDisabledMarker;
    // The last place before the hidden options at the end.
    UINTN lastPlace = entries - 1;
    while (lastPlace > 0) {
      BOOT_OPTION *option = driver ? FindDriverOption(slots[lastPlace]) : FindBootOption(slots[lastPlace]);
      if (option == nullptr || (option->Attributes & LOAD_OPTION_HIDDEN) == 0) break;
      --lastPlace;
    }
    EditSlots(slots, entries, byteOffset / 2, *value, marker, lastPlace);
  }
  for (UINTN k = 0; k < entries; ++k) WriteU16(copy + 2 * k, slots[k]);
  FreeAndClear(&slots);
  *newBuffer = copy;
  return EFI_SUCCESS;
}

// CurrentLegacyGroup's group in a LegacyDevOrder image.
BOOLEAN CurrentGroup(const UINT8 *order, UINTN size, LEGACY_GROUP_VIEW *group) {
  if (CurrentLegacyGroup == nullptr) return FALSE;
  return ReadLegacyGroup(order, size, CurrentLegacyGroup->LegacyGroupOffset, group);
}

// The option list of a question written after its cloned opcode: one option
// per (token, value), the default flagged, and an END.
struct OptionWriter {
  UINT8 *At;
  UINT8 Template[CLONED_OPTION_SIZE];
  UINTN TemplateLength;
};

// The first ONE_OF_OPTION inside the question's scope, copied as the
// template; FALSE when the question has none.
BOOLEAN FindTemplate(const UINT8 *opcode, OptionWriter *writer) {
  const UINTN readable = IfrReadableLength(opcode);
  if (readable == 0) return FALSE;
  // Options follow the question within its region.
  const UINT8 *p = opcode + readable;
  for (UINTN depth = 1, guard = 0; depth > 0 && guard < 4096; ++guard) {
    UINTN length = IfrReadableLength(p);
    if (length < 2) return FALSE;
    if (p[0] == EFI_IFR_ONE_OF_OPTION_OP && depth == 1) {
      UINTN copy = length < CLONED_OPTION_SIZE ? length : CLONED_OPTION_SIZE;
      if (copy < offsetof(EFI_IFR_ONE_OF_OPTION, Value) + 2) return FALSE;
      CopyBytes(writer->Template, p, copy);
      writer->TemplateLength = copy;
      writer->Template[1] = static_cast<UINT8>((writer->Template[1] & 0x80) | copy);
      return TRUE;
    }
    if (p[0] == EFI_IFR_END_OP) --depth;
    else if ((p[1] & 0x80) != 0) ++depth;
    p += length;
  }
  return FALSE;
}

VOID WriteOption(OptionWriter *writer, UINT16 token, UINT16 value, UINT8 flags) {
  CopyBytes(writer->At, writer->Template, writer->TemplateLength);
  WriteU16(writer->At + offsetof(EFI_IFR_ONE_OF_OPTION, Option), token);
  writer->At[offsetof(EFI_IFR_ONE_OF_OPTION, Flags)] = flags;
  ZeroBytes(writer->At + offsetof(EFI_IFR_ONE_OF_OPTION, Value), writer->TemplateLength - offsetof(EFI_IFR_ONE_OF_OPTION, Value));
  WriteU16(writer->At + offsetof(EFI_IFR_ONE_OF_OPTION, Value), value);
  writer->At += writer->TemplateLength;
}

VOID WriteEnd(OptionWriter *writer) {
  writer->At[0] = EFI_IFR_END_OP;
  writer->At[1] = static_cast<UINT8>(2 | (writer->Template[1] & 0x80));
}

// Clones the control's opcodes for `count` options and prepares the writer
// just after the question opcode.
EFI_STATUS BeginOptions(CONTROL_RECORD *control, UINTN count, OptionWriter *writer) {
  if (control == nullptr || control->Opcode == 0) return EFI_INVALID_PARAMETER;
  const UINT8 *original = reinterpret_cast<const UINT8 *>(static_cast<UINTN>(control->Opcode));
  if (!FindTemplate(original, writer)) return EFI_NOT_FOUND;
  UINT8 *clone = CloneControlOpcodes(count + 1, control);
  if (clone == nullptr) return EFI_OUT_OF_RESOURCES;
  writer->At = clone + IfrReadableLength(clone);
  control->HelpToken = GetIfrHelp(clone);
  return EFI_SUCCESS;
}

EFI_HII_HANDLE ControlHandle(const CONTROL_RECORD *control) { return reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(control->HiiHandle)); }

UINT16 DisabledToken(EFI_HII_HANDLE handle) {
  CHAR16 *text = GetHiiString(ENGINE_STRING_HANDLE, STR_ENGINE_DISABLED, nullptr);
  UINT16 token = text != nullptr ? NewStringAllLanguages(handle, text) : 0;
  FreeAndClear(&text);
  return token;
}

// A token cache of one option list.
struct TokenCache {
  UINT16 *Tokens;
  UINTN Count;
  EFI_HII_HANDLE Handle;
};
TokenCache BootTokens{};
TokenCache DriverTokens{};

BOOLEAN GrowCache(TokenCache *cache, UINTN count) {
  if (cache->Count >= count) return TRUE;
  auto *bigger = static_cast<UINT16 *>(AllocPool(count * sizeof(UINT16)));
  if (bigger == nullptr) return FALSE;
  for (UINTN i = 0; i < count; ++i) bigger[i] = i < cache->Count ? cache->Tokens[i] : 0xFFFF;
  FreeAndClear(&cache->Tokens);
  cache->Tokens = bigger;
  cache->Count = count;
  return TRUE;
}

UINT16 OptionStringId(TokenCache *cache, EFI_HII_HANDLE handle, const CHAR16 *name, UINTN index, UINTN count) {
  if (name == nullptr) name = u"";
  if (handle != cache->Handle || !GrowCache(cache, count) || index >= cache->Count) return NewStringAllLanguages(handle, name);
  UINT16 &cached = cache->Tokens[index];
  if (SettingWritten == 0 && cached != 0xFFFF) {
    CHAR16 *text = GetHiiString(handle, cached, nullptr);
    if (text != nullptr) {
      if (!SameText(text, name)) cached = SetStringAllLanguages(handle, cached, name);
      FreeAndClear(&text);
      return cached;
    }
  }
  cached = NewStringAllLanguages(handle, name);
  return cached;
}

EFI_STATUS BuildListOptions(CONTROL_RECORD *control, UINT16 d, BOOLEAN driver) {
  BOOT_OPTION *list = driver ? DriverOptionList : BootOptionList;
  UINTN count = driver ? DriverOptionCount : BootOptionCount;
  OptionWriter writer{};
  EFI_STATUS status = BeginOptions(control, count, &writer);
  if (EFI_ERROR(status)) return status;
  EFI_HII_HANDLE handle = ControlHandle(control);
  for (UINTN i = 0; i < count; ++i) {
    if ((list[i].Attributes & LOAD_OPTION_HIDDEN) != 0) continue;
    UINT16 token = driver ? DriverOptionStringId(handle, i) : BootOptionStringId(handle, i);
    WriteOption(&writer, token, list[i].OptionNumber, i == d ? kOptionDefaultFlags : kOptionFlags);
  }
  WriteOption(&writer, DisabledToken(handle), driver ? DriverDisabledMarker : BootDisabledMarker, kOptionFlags);
  WriteEnd(&writer);
  (driver ? DriverTokens : BootTokens).Handle = handle;
  return EFI_SUCCESS;
}

// The control's slot in CurrentLegacyGroup's group of the cached
// LegacyDevOrder; FALSE when the group or the slot cannot be read.
BOOLEAN ControlSlot(const CONTROL_RECORD *control, const UINT8 *order, UINTN size, LEGACY_GROUP_VIEW *group, UINTN *slot) {
  if (control == nullptr || control->Opcode == 0 || !CurrentGroup(order, size, group)) return FALSE;
  UINTN offset = GetIfrVarOffset(reinterpret_cast<const UINT8 *>(static_cast<UINTN>(control->Opcode)));
  UINTN first = group->Offset + LEGACY_GROUP_HEADER_SIZE;
  if (offset < first || (offset - first) / 2 >= group->Count) return FALSE;
  *slot = (offset - first) / 2;
  return TRUE;
}

// The legacy order controls' variable offsets before the group's offset was
// added: a control rebuilt from its own copy (or for another group) is
// shifted from its original offset, so the shift is applied once.
struct ShiftedControl {
  const CONTROL_RECORD *Control;
  UINT64 Clone;  // the opcode copy that carries the shifted offset
  UINT16 Original;
};
constexpr UINTN kShiftedControls = 32;
ShiftedControl Shifted[kShiftedControls] = {};
UINTN NextShifted = 0;

UINT16 OriginalOffset(const CONTROL_RECORD *control, UINT16 current) {
  for (const ShiftedControl &entry : Shifted)
    if (entry.Control == control && entry.Clone == control->Opcode) return entry.Original;
  return current;
}

VOID RememberShift(const CONTROL_RECORD *control, UINT16 original) {
  for (ShiftedControl &entry : Shifted)
    if (entry.Control == control) {
      entry = {control, control->Opcode, original};
      return;
    }
  Shifted[NextShifted] = {control, control->Opcode, original};
  NextShifted = (NextShifted + 1) % kShiftedControls;
}

}  // namespace

EFI_STATUS EditBootOrder(const UINT16 *Value, UINT32 *Offset, UINTN Size, VOID **NewBuffer) {
  return EditOptionOrder(VAR_INDEX_BOOT_ORDER, FALSE, Value, Offset, Size, NewBuffer);
}

EFI_STATUS EditDriverOrder(const UINT16 *Value, UINT32 *Offset, UINTN Size, VOID **NewBuffer) {
  return EditOptionOrder(VAR_INDEX_DRIVER_ORDER, TRUE, Value, Offset, Size, NewBuffer);
}

EFI_STATUS EditLegacyDevOrder(const UINT16 *Value, UINT32 *Offset, UINTN *Size, VOID **NewBuffer) {
  *NewBuffer = nullptr;
  UINTN size = 0;
  auto *copy = static_cast<UINT8 *>(GetCachedVariable(VAR_INDEX_LEGACY_DEV_ORDER, &size));
  UINT32 offset = *Offset;
  *Offset = 0;
  if (copy == nullptr) return EFI_NOT_FOUND;
  *Size = size;
  LEGACY_GROUP_VIEW group;
  UINTN first = 0;
  if (Value != nullptr && CurrentGroup(copy, size, &group) && offset >= (first = group.Offset + LEGACY_GROUP_HEADER_SIZE) &&
      (offset - first) / 2 < group.Count) {
    auto *slots = static_cast<UINT16 *>(AllocPool(group.Count * sizeof(UINT16)));
    if (slots == nullptr) {
      FreeAndClear(&copy);
      return EFI_OUT_OF_RESOURCES;
    }
    for (UINTN k = 0; k < group.Count; ++k) slots[k] = LegacyGroupIndex(copy, group, k);
    EditSlots(slots, group.Count, (offset - first) / 2, *Value, BootDisabledMarker, group.Count - 1);
    for (UINTN k = 0; k < group.Count; ++k) SetLegacyGroupIndex(copy, group, k, slots[k]);
    FreeAndClear(&slots);
  }
  *NewBuffer = copy;
  return EFI_SUCCESS;
}

EFI_STATUS GetAdjacentLegacyDevice(const CONTROL_RECORD *Control, UINT8 Previous, UINT16 *Value) {
  if (Value == nullptr) return EFI_INVALID_PARAMETER;
  UINTN size = 0;
  auto *order = static_cast<UINT8 *>(GetCachedVariable(VAR_INDEX_LEGACY_DEV_ORDER, &size));
  LEGACY_GROUP_VIEW group;
  UINTN slot = 0;
  EFI_STATUS status = EFI_NOT_FOUND;
  if (ControlSlot(Control, order, size, &group, &slot)) {
    UINT16 own = LegacyGroupIndex(order, group, slot);
    if (own == BootDisabledMarker)
      *Value = own;
    else if (Previous != 0)
      *Value = LegacyGroupIndex(order, group, slot == 0 ? 0 : slot - 1);
    else if (slot + 1 < group.Count && LegacyGroupIndex(order, group, slot + 1) != BootDisabledMarker)
      *Value = LegacyGroupIndex(order, group, slot + 1);
    else
      *Value = own;
    status = EFI_SUCCESS;
  }
  FreeAndClear(&order);
  return status;
}

VOID SaveLegacyDevOrder(VARIABLE_CACHE_ENTRY *Slot) {
  if (Slot == nullptr || Slot->Buffer == nullptr || Slot->Size == 0) return;
  UINTN bootSize = 0;
  VOID *bootData = nullptr;
  if (EFI_ERROR(ReadVariableGrow(u"BootOrder", &EFI_GLOBAL_VARIABLE, nullptr, &bootSize, &bootData)) || bootData == nullptr) {
    FreeAndClear(&bootData);
    return;
  }
  const auto *boot = static_cast<const UINT8 *>(bootData);
  const UINTN size = static_cast<UINTN>(Slot->Size);
  const auto *cache = static_cast<const UINT8 *>(Slot->Buffer);
  auto *image = static_cast<UINT8 *>(AllocZeroPool(size));
  auto *content = static_cast<UINT8 *>(AllocZeroPool(size));
  // DisabledDevs grows as paths are added.
  UINT8 *disabled = nullptr;
  UINTN disabledSize = 0;
  UINTN disabledRoom = 0;
  UINT16 hddCount = 0, bbsCount = 0;
  HDD_INFO *hdd = nullptr;
  BBS_TABLE *bbs = nullptr;
  if (EFI_ERROR(LocateLegacyBios()) || EFI_ERROR(LegacyBios->GetBbsInfo(LegacyBios, &hddCount, &hdd, &bbsCount, &bbs)) || bbs == nullptr) bbsCount = 0;
  UINTN used = 0;
  for (UINTN e = 0; image != nullptr && content != nullptr && e + 2 <= bootSize; e += 2) {
    BOOT_OPTION *option = FindBootOption(ReadU16(boot + e));
    if (option == nullptr) break;
    if (!IsBbsDevicePath(option->DevicePath)) continue;
    LEGACY_GROUP_VIEW group;
    if (!ReadLegacyGroup(cache, size, option->LegacyGroupOffset, &group)) break;
    // The group is copied by its own length: the device count of the option
    // may differ from what the cache holds.
    UINTN bytes = LEGACY_GROUP_LENGTH_OFFSET + group.Length;
    if (bytes > size - used) break;
    CopyBytes(image + used, cache + group.Offset, bytes);
    CopyBytes(content + used, cache + group.Offset, bytes);
    LEGACY_GROUP_VIEW copy = group;
    copy.Offset = used;
    for (UINTN d = 0; d < option->LegacyDeviceCount && option->LegacyDevices != nullptr; ++d) {
      UINT16 index = option->LegacyDevices[d].BbsIndex;
      BOOLEAN listed = FALSE;
      for (UINTN k = 0; k < copy.Count && !listed; ++k) listed = LegacyGroupIndex(content, copy, k) == index;
      if (listed) continue;
      for (UINTN k = 0; k < copy.Count; ++k) {
        if (LegacyGroupIndex(image, copy, k) != BootDisabledMarker) continue;
        SetLegacyGroupIndex(image, copy, k, static_cast<UINT16>(0xFF00 | (index & 0xFF)));
        break;
      }
      EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
      EFI_HANDLE controller = index < bbsCount ? BbsEntryHandle(&bbs[index]) : nullptr;
      if (controller == nullptr ||
          EFI_ERROR(gEngineBS->HandleProtocol(controller, &EFI_DEVICE_PATH_PROTOCOL_GUID, reinterpret_cast<VOID **>(&path))))
        continue;
      UINTN pathSize = DevicePathSize(path);
      if (pathSize == 0) continue;
      if (disabledSize + pathSize > disabledRoom) {
        UINTN room = (disabledSize + pathSize) * 2;
        auto *bigger = static_cast<UINT8 *>(AllocPool(room));
        if (bigger == nullptr) continue;
        if (disabled != nullptr) CopyBytes(bigger, disabled, disabledSize);
        FreeAndClear(&disabled);
        disabled = bigger;
        disabledRoom = room;
      }
      CopyBytes(disabled + disabledSize, path, pathSize);
      disabledSize += pathSize;
    }
    option->LegacyGroupOffset = static_cast<UINT16>(used);
    used += bytes;
  }
  FreeAndClear(&bootData);
  if (image == nullptr || content == nullptr) {
    FreeAndClear(&image);
    FreeAndClear(&content);
    FreeAndClear(&disabled);
    return;
  }
  FreeAndClear(&Slot->Buffer);
  Slot->Buffer = content;

  UINTN storedSize = 0;
  UINT32 attributes = kNewOrderAttributes;
  VOID *stored = nullptr;
  if (EFI_ERROR(ReadVariableGrow(u"LegacyDevOrder", &LEGACY_DEV_ORDER_VARIABLE_GUID, &attributes, &storedSize, &stored))) {
    attributes = kNewOrderAttributes;
    storedSize = 0;
  }
  if (stored == nullptr || storedSize != size || MemCompare(stored, image, size) != 0)
    TraceFailure("the boot-order-changed event", SignalNamedEvent(&BOOT_ORDER_CHANGED_EVENT_GUID));
  FreeAndClear(&stored);
  TraceFailure("SetVariable LegacyDevOrder", gEngineRT->SetVariable(u"LegacyDevOrder", &LEGACY_DEV_ORDER_VARIABLE_GUID, attributes, size, image));
  EFI_STATUS status = gEngineRT->SetVariable(u"DisabledDevs", &DISABLED_DEVS_VARIABLE_GUID, kDisabledDevsAttributes, disabledSize, disabled);
  // Deleting a DisabledDevs that does not exist is not a failure.
  if (!(disabledSize == 0 && status == EFI_NOT_FOUND)) TraceFailure("SetVariable DisabledDevs", status);
  FreeAndClear(&image);
  FreeAndClear(&disabled);
}

UINT16 BootOptionStringId(EFI_HII_HANDLE Handle, UINTN OptionIndex) {
  if (OptionIndex >= BootOptionCount) return 0;
  return OptionStringId(&BootTokens, Handle, GetBootOptionName(&BootOptionList[OptionIndex]), OptionIndex, BootOptionCount);
}

UINT16 DriverOptionStringId(EFI_HII_HANDLE Handle, UINTN OptionIndex) {
  if (OptionIndex >= DriverOptionCount) return 0;
  return OptionStringId(&DriverTokens, Handle, DriverOptionList[OptionIndex].Description, OptionIndex, DriverOptionCount);
}

EFI_STATUS BuildBootOrderOptions(CONTROL_RECORD *Control, UINT16 DefaultIndex) { return BuildListOptions(Control, DefaultIndex, FALSE); }
EFI_STATUS BuildDriverOrderOptions(CONTROL_RECORD *Control, UINT16 DefaultIndex) { return BuildListOptions(Control, DefaultIndex, TRUE); }

EFI_STATUS BuildLegacyDevOrderOptions(CONTROL_RECORD *Control, UINT16 DefaultIndex) {
  if (CurrentLegacyGroup == nullptr) return EFI_NOT_FOUND;
  BOOT_OPTION *group = CurrentLegacyGroup;
  UINTN count = group->LegacyDeviceCount;
  OptionWriter writer{};
  const UINT8 *before = Control != nullptr ? reinterpret_cast<const UINT8 *>(static_cast<UINTN>(Control->Opcode)) : nullptr;
  const UINT16 original = before != nullptr && IfrReadableLength(before) >= kQuestionVarOffset + 2
                              ? OriginalOffset(Control, ReadU16(before + kQuestionVarOffset))
                              : 0;
  EFI_STATUS status = BeginOptions(Control, count, &writer);
  if (EFI_ERROR(status)) return status;
  auto *opcode = reinterpret_cast<UINT8 *>(static_cast<UINTN>(Control->Opcode));
  if (opcode[0] == EFI_IFR_ONE_OF_OP && IfrReadableLength(opcode) >= kQuestionVarOffset + 2) {
    WriteU16(opcode + kQuestionVarOffset, static_cast<UINT16>(original + group->LegacyGroupOffset + LEGACY_GROUP_HEADER_SIZE));
    RememberShift(Control, original);
  }
  EFI_HII_HANDLE handle = ControlHandle(Control);
  for (UINTN i = 0; i < count; ++i) {
    const CHAR16 *name = group->LegacyDevices != nullptr ? group->LegacyDevices[i].Name : u"";
    UINT16 value = group->LegacyDevices != nullptr ? group->LegacyDevices[i].BbsIndex : 0;
    WriteOption(&writer, NewStringAllLanguages(handle, name), value, i == DefaultIndex ? kOptionDefaultFlags : kOptionFlags);
  }
  WriteOption(&writer, DisabledToken(handle), BootDisabledMarker, kOptionFlags);
  WriteEnd(&writer);
  return EFI_SUCCESS;
}

EFI_STATUS BuildLanguageOptions(CONTROL_RECORD *Control) {
  OptionWriter writer{};
  EFI_STATUS status = BeginOptions(Control, LanguageCount, &writer);
  if (EFI_ERROR(status)) return status;
  for (UINTN i = 0; i < LanguageCount; ++i) {
    LANGUAGE_ENTRY &entry = LanguageList[i];
    if (entry.Name != nullptr) entry.NameToken = SetStringAllLanguages(ENGINE_STRING_HANDLE, entry.NameToken, entry.Name);
    WriteOption(&writer, entry.NameToken, static_cast<UINT16>(i), kOptionFlags);
  }
  WriteEnd(&writer);
  // The question's texts move into the engine's package with the control.
  auto *opcode = reinterpret_cast<UINT8 *>(static_cast<UINTN>(Control->Opcode));
  EFI_HII_HANDLE handle = ControlHandle(Control);
  CHAR16 *prompt = GetHiiString(handle, GetIfrPrompt(opcode), nullptr);
  CHAR16 *help = GetHiiString(handle, GetIfrHelp(opcode), nullptr);
  UINT16 promptToken = prompt != nullptr ? NewStringAllLanguages(ENGINE_STRING_HANDLE, prompt) : 0;
  UINT16 helpToken = help != nullptr ? NewStringAllLanguages(ENGINE_STRING_HANDLE, help) : 0;
  FreeAndClear(&prompt);
  FreeAndClear(&help);
  Control->HiiHandle = reinterpret_cast<UINTN>(ENGINE_STRING_HANDLE);
  switch (opcode[0]) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_CHECKBOX_OP:
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_REF_OP:
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP:
    case EFI_IFR_STRING_OP:
    case EFI_IFR_ORDERED_LIST_OP:
      if (IfrReadableLength(opcode) >= 4) WriteU16(opcode + 2, promptToken);
      break;
    default:
      break;
  }
  Control->PromptToken = promptToken;
  Control->HelpToken = helpToken;
  return EFI_SUCCESS;
}

const UINT8 *FindSpecialControlInfo(const CONTROL_RECORD *Control, UINT32 *VariableIndex, UINT32 Unused) {
  if (Control == nullptr) return nullptr;
  UINT32 index = GetConditionVariableIndex(Control);
  if (VariableIndex != nullptr) *VariableIndex = index;
  UINT32 found = 0;
  return FindSpecialCondition(Control, &found, nullptr);
}
