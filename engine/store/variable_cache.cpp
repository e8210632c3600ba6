#include "engine/store/variable_cache.h"
#include "engine/legacy_dev_order.h"

#include "engine/engine_globals.h"
#include "engine/hooks.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache_links.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/variable.h"
#include "uefi/load_option.h"


VARIABLE_CACHE_ENTRY *gVariableCache = nullptr;
UINT32 gVariableCacheCount = 0;
VARIABLE_CACHE_ENTRY *gNvramCopy = nullptr;
UINT32 gNvramCopyCount = 0;
VARIABLE_CACHE_ENTRY *gStdDefaultsCache = nullptr;
VARIABLE_CACHE_ENTRY *gMfgDefaultsCache = nullptr;
UINT32 gDefaultsCacheCount = 0;
UINT8 SettingWritten = 0;

static VOID *ReadStoredVariable(UINT32 Index, UINTN *Size, EFI_STATUS *Status);

namespace {

constexpr UINT32 VARSTORE_ID_SETUP_STATE = 0xF017;

// Number of entries a cache has: its own count for the caches the engine
// keeps, the variable count for caches handed out by ReadAllVariables.
UINT32 SlotCount(const VARIABLE_CACHE_ENTRY *cache) {
  UINT32 variables = GetVariableCount();
  UINT32 own = variables;
  if (cache == nullptr) return 0;
  if (cache == gVariableCache) own = gVariableCacheCount;
  else if (cache == gNvramCopy) own = gNvramCopyCount;
  else if (cache == gStdDefaultsCache || cache == gMfgDefaultsCache) own = gDefaultsCacheCount;
  return own < variables ? own : variables;
}

VARIABLE_CACHE_ENTRY *AllocCache(UINT32 count) {
  return static_cast<VARIABLE_CACHE_ENTRY *>(AllocZeroPool(sizeof(VARIABLE_CACHE_ENTRY) * (count == 0 ? 1 : count)));
}

BOOLEAN EntryEmpty(const VARIABLE_CACHE_ENTRY &entry) { return entry.Buffer == nullptr || entry.Size == 0; }

// The record's name, when it is terminated within its 40 characters.
const CHAR16 *RecordName(const VARIABLE_RECORD *record) {
  for (UINTN i = 0; i < VARIABLE_NAME_CHARS; ++i)
    if (record->Name[i] == 0) return record->Name;
  return nullptr;
}

UINT32 RecordAttributes(const VARIABLE_RECORD *record) {
  return record->Attributes == 0 ? VARIABLE_DEFAULT_ATTRIBUTES : record->Attributes;
}

// Order entries naming an option that exists but is neither active nor
// hidden become the Disabled marker.
VOID MarkInactiveOptions(VARIABLE_CACHE_ENTRY &entry, BOOLEAN driver) {
  UINT8 *bytes = static_cast<UINT8 *>(entry.Buffer);
  const UINT16 marker = UpcallLoadOptionDisabledMarker(driver);
  for (UINT64 at = 0; at + 2 <= entry.Size; at += 2) {
    UINT32 attributes = 0;
    if (UpcallLoadOptionAttributes(driver, ReadU16(bytes + at), &attributes) && (attributes & (LOAD_OPTION_ACTIVE | LOAD_OPTION_HIDDEN)) == 0)
      WriteU16(bytes + at, marker);
  }
}

// LegacyDevOrder: disabled indices (a non-zero high byte) become the boot
// Disabled marker. The walk ends at the last whole group, so no byte outside
// the buffer is touched.
VOID MarkDisabledLegacyDevices(VARIABLE_CACHE_ENTRY &entry) {
  UINT8 *bytes = static_cast<UINT8 *>(entry.Buffer);
  UINTN size = static_cast<UINTN>(entry.Size);
  LEGACY_GROUP_VIEW group;
  for (UINTN at = 0; ReadLegacyGroup(bytes, size, at, &group); at = NextLegacyGroup(group))
    for (UINTN i = 0; i < group.Count; ++i)
      if ((LegacyGroupIndex(bytes, group, i) >> 8) != 0) SetLegacyGroupIndex(bytes, group, i, UpcallLoadOptionDisabledMarker(FALSE));
}

VOID CleanUpOrders(VARIABLE_CACHE_ENTRY *cache, UINT32 count) {
  if (VAR_INDEX_BOOT_ORDER < count && !EntryEmpty(cache[VAR_INDEX_BOOT_ORDER]) && UpcallLoadOptionsListed(FALSE))
    MarkInactiveOptions(cache[VAR_INDEX_BOOT_ORDER], FALSE);
  if (VAR_INDEX_DRIVER_ORDER < count && !EntryEmpty(cache[VAR_INDEX_DRIVER_ORDER]) && UpcallLoadOptionsListed(TRUE))
    MarkInactiveOptions(cache[VAR_INDEX_DRIVER_ORDER], TRUE);
  if (VAR_INDEX_LEGACY_DEV_ORDER < count && !EntryEmpty(cache[VAR_INDEX_LEGACY_DEV_ORDER]))
    MarkDisabledLegacyDevices(cache[VAR_INDEX_LEGACY_DEV_ORDER]);
}

EFI_STATUS MakeNvramCopy() {
  FreeNvramCopy();
  UINT32 count = GetVariableCount();
  VARIABLE_CACHE_ENTRY *copy = AllocCache(count);
  if (copy == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINT32 i = 0; i < count; ++i) {
    UINTN size = 0;
    EFI_STATUS status;
    VOID *buffer = ReadStoredVariable(i, &size, &status);
    if (buffer == nullptr && size != 0) buffer = AllocZeroPool(size);
    if (status == EFI_OUT_OF_RESOURCES || (buffer == nullptr && size != 0)) {
      FreeCache(&copy, count);
      return EFI_OUT_OF_RESOURCES;
    }
    copy[i].Buffer = buffer;
    copy[i].Size = buffer == nullptr ? 0 : size;
  }
  gNvramCopy = copy;
  gNvramCopyCount = count;
  return EFI_SUCCESS;
}

// The written part of WriteCachedValue: conversion and the cache write. The
// converted buffer (if any) is handed back for the language write-through.
EFI_STATUS WriteConverted(UINT32 index, UINTN offset, UINTN size, const VOID *data, VOID **converted, UINTN *writtenSize) {
  UINTN convertedOffset = offset;
  UINTN convertedSize = size;
  *converted = nullptr;
  EFI_STATUS status = ConvertControlValue(index, &convertedOffset, &convertedSize, data, converted);
  // A language position that names no language is refused: storing the raw
  // position as a language code would corrupt the variable.
  if (index == VAR_INDEX_LANGUAGE && EFI_ERROR(status)) return status;
  const VOID *source = data;
  if (!EFI_ERROR(status) && *converted != nullptr) {
    source = *converted;
    offset = convertedOffset;
    size = convertedSize;
  }
  *writtenSize = size;
  return AccessCacheSlot(CACHE_SLOT_WRITE, gVariableCache, index, offset, size, const_cast<VOID *>(source));
}

}  // namespace

BOOLEAN IsInternalVariableIndex(UINT32 Index) {
  return Index == 4 || (Index >= 9 && Index <= 15) || (Index >= 17 && Index <= 20) || Index == 22 || (Index >= 24 && Index <= 30)
             ? TRUE
             : FALSE;
}

VOID FreeCache(VARIABLE_CACHE_ENTRY **Cache, UINT32 Count) {
  if (Cache == nullptr || *Cache == nullptr) return;
  for (UINT32 i = 0; i < Count; ++i) FreeAndClear(&(*Cache)[i].Buffer);
  FreeAndClear(Cache);
}

VOID FreeVariableCache() {
  FreeCache(&gVariableCache, gVariableCacheCount);
  gVariableCacheCount = 0;
}

VOID FreeNvramCopy() {
  FreeCache(&gNvramCopy, gNvramCopyCount);
  gNvramCopyCount = 0;
}

// A variable from its store. *Status tells an absent variable (EFI_NOT_FOUND)
// from one that could not be copied (EFI_OUT_OF_RESOURCES).
static VOID *ReadStoredVariable(UINT32 Index, UINTN *Size, EFI_STATUS *Status) {
  *Size = 0;
  *Status = EFI_NOT_FOUND;
  VARIABLE_RECORD *record = GetVariableRecord(Index);
  if (record == nullptr) return nullptr;

  if ((record->Flags & VARIABLE_FLAG_CACHE_ONLY) != 0) {
    if (gVariableCache == nullptr || Index >= gVariableCacheCount || EntryEmpty(gVariableCache[Index])) return nullptr;
    VOID *copy = AllocZeroPool(gVariableCache[Index].Size);
    if (copy == nullptr) {
      *Status = EFI_OUT_OF_RESOURCES;
      return nullptr;
    }
    CopyBytes(copy, gVariableCache[Index].Buffer, gVariableCache[Index].Size);
    *Size = gVariableCache[Index].Size;
    *Status = EFI_SUCCESS;
    return copy;
  }

  if (IsEfiVariable(Index, record)) {
    if (record->Attributes == 0) record->Attributes = VARIABLE_DEFAULT_ATTRIBUTES;
    const CHAR16 *name = RecordName(record);
    // A record without a name (an unused index) names no variable.
    if (name == nullptr || name[0] == 0) return nullptr;
    EFI_GUID vendor = record->VendorGuid;
    UINTN size = 0;
    VOID *buffer = nullptr;
    EFI_STATUS status = ReadVariableGrow(name, &vendor, nullptr, &size, &buffer);
    if (EFI_ERROR(status) || buffer == nullptr || size == 0) {
      FreeAndClear(&buffer);
      if (status == EFI_OUT_OF_RESOURCES) *Status = status;
      return nullptr;
    }
    *Size = size;
    *Status = EFI_SUCCESS;
    return buffer;
  }

  UINTN size = record->Size;
  if (size == 0) return nullptr;
  VOID *buffer = AllocZeroPool(size);
  if (buffer == nullptr) {
    *Status = EFI_OUT_OF_RESOURCES;
    return nullptr;
  }
  if (EFI_ERROR(ReadHiiVarStore(Index, 0, size, buffer))) {
    FreeAndClear(&buffer);
    return nullptr;
  }
  *Size = size;
  *Status = EFI_SUCCESS;
  return buffer;
}

VOID *GetVariableByIndex(UINT32 Index, UINTN *Size) {
  UINTN ignored = 0;
  EFI_STATUS status;
  return ReadStoredVariable(Index, Size != nullptr ? Size : &ignored, &status);
}

EFI_STATUS SetVariableByIndex(UINT32 Index, const VOID *Buffer, UINTN Size) {
  VARIABLE_RECORD *record = GetVariableRecord(Index);
  if (Buffer == nullptr || record == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS status = EFI_SUCCESS;
  if ((record->Flags & VARIABLE_FLAG_NEVER_WRITTEN) == 0) {
    if (IsEfiVariable(Index, record)) {
      const CHAR16 *name = RecordName(record);
      if (name == nullptr || gEngineRT == nullptr) return EFI_INVALID_PARAMETER;
      EFI_GUID vendor = record->VendorGuid;
      UINT32 attributes = RecordAttributes(record);
      if (Index == VAR_INDEX_ENGINE_SETUP) {
        // The password record never reaches the running OS: boot-service access
        // only, whatever the board's table says. A copy stored with runtime
        // access before is deleted first, as its attributes cannot change.
        attributes &= ~EFI_VARIABLE_RUNTIME_ACCESS;
        UINT32 stored = 0;
        UINTN storedSize = 0;
        EFI_STATUS probe = gEngineRT->GetVariable(const_cast<CHAR16 *>(name), &vendor, &stored, &storedSize, nullptr);
        if (probe == EFI_BUFFER_TOO_SMALL && (stored & EFI_VARIABLE_RUNTIME_ACCESS) != 0)
          TraceFailure("deleting KELLUMSetup with runtime access", gEngineRT->SetVariable(name, &vendor, stored, 0, nullptr));
      }
      status = gEngineRT->SetVariable(name, &vendor, attributes, Size, Buffer);
    } else {
      status = WriteHiiVarStore(Index, 0, Size, Buffer);
    }
  }
  if (!EFI_ERROR(status)) RefreshCachedVariable(Index);
  return status;
}

EFI_STATUS ReadAllVariables(VARIABLE_CACHE_ENTRY **Cache) {
  UINT32 count = GetVariableCount();
  if (gNvramCopy == nullptr || gNvramCopyCount != count || PostStatus <= POST_STATUS_SETUP) {
    EFI_STATUS status = MakeNvramCopy();
    if (EFI_ERROR(status)) return status;
  }
  VARIABLE_CACHE_ENTRY *result = AllocCache(count);
  if (result == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINT32 i = 0; i < count; ++i) {
    VARIABLE_CACHE_ENTRY &source = gNvramCopy[i];
    if (source.Size == 0) continue;
    VOID *buffer = AllocPool(source.Size);
    if (buffer == nullptr) {
      FreeCache(&result, count);
      return EFI_OUT_OF_RESOURCES;
    }
    if (source.Buffer != nullptr) {
      // The count the session has reached; before there is a cache to read
      // it from, the stored count stands.
      if (i == VAR_INDEX_DYNAMIC_PAGE_COUNT && source.Size >= 2) (VOID)ReadCachedValue(i, 0, 2, source.Buffer, 0);
      CopyBytes(buffer, source.Buffer, source.Size);
    } else {
      ZeroBytes(buffer, source.Size);
    }
    result[i].Buffer = buffer;
    result[i].Size = source.Size;
  }
  *Cache = result;
  return EFI_SUCCESS;
}

EFI_STATUS BuildVariableCache(VARIABLE_CACHE_ENTRY **WorkingCache, VARIABLE_CACHE_ENTRY *Defaults) {
  if (gVariableCache != nullptr) {
    FreeNvramCopy();
    FreeVariableCache();
  }
  if (WorkingCache != nullptr) *WorkingCache = nullptr;
  UINT32 count = GetVariableCount();
  // The engine cannot work without variables; the entry fails with this.
  if (count == 0) return EFI_NOT_READY;

  VARIABLE_CACHE_ENTRY *cache = nullptr;
  EFI_STATUS status = ReadAllVariables(&cache);
  if (EFI_ERROR(status)) return status;
  gVariableCache = cache;
  gVariableCacheCount = count;
  if (WorkingCache != nullptr) *WorkingCache = cache;

  UINT32 defaultsCount = Defaults == nullptr ? 0 : SlotCount(Defaults);
  EFI_STATUS result = EFI_SUCCESS;
  for (UINT32 i = 0; i < count; ++i) {
    if (!EntryEmpty(cache[i]) || i >= defaultsCount || Defaults[i].Size == 0) continue;
    VOID *copy = AllocZeroPool(Defaults[i].Size);
    if (copy == nullptr) {
      result = EFI_OUT_OF_RESOURCES;
      continue;
    }
    if (Defaults[i].Buffer != nullptr) CopyBytes(copy, Defaults[i].Buffer, Defaults[i].Size);
    FreeAndClear(&cache[i].Buffer);
    cache[i].Buffer = copy;
    cache[i].Size = Defaults[i].Size;
  }
  CleanUpOrders(cache, count);
  return result;
}

EFI_STATUS AccessCacheSlot(UINT8 Mode, VARIABLE_CACHE_ENTRY *Cache, UINT32 Index, UINTN Offset, UINTN Size, VOID *Buffer) {
  if (Cache == nullptr || Buffer == nullptr || Size == 0 || Index >= SlotCount(Cache)) return EFI_INVALID_PARAMETER;
  if (Offset > UINT32_MAX || Size > UINT32_MAX) return EFI_INVALID_PARAMETER;
  VARIABLE_CACHE_ENTRY &entry = Cache[Index];
  UINTN end = Offset + Size;
  BOOLEAN writing = Mode == CACHE_SLOT_WRITE;

  if (writing && entry.Buffer == nullptr) {
    entry.Buffer = AllocZeroPool(end);
    if (entry.Buffer == nullptr) return EFI_INVALID_PARAMETER;
    entry.Size = end;
  }
  if (EntryEmpty(entry)) {
    UINTN size = 0;
    VOID *fresh = GetVariableByIndex(Index, &size);
    if (fresh == nullptr) return EFI_INVALID_PARAMETER;
    FreeAndClear(&entry.Buffer);
    entry.Buffer = fresh;
    entry.Size = size;
  }
  if (writing && end > entry.Size) {
    VOID *grown = AllocZeroPool(end);
    if (grown == nullptr) return EFI_INVALID_PARAMETER;
    CopyBytes(grown, entry.Buffer, entry.Size);
    FreeAndClear(&entry.Buffer);
    entry.Buffer = grown;
    entry.Size = end;
  }

  UINT8 *bytes = static_cast<UINT8 *>(entry.Buffer);
  if (writing) {
    CopyBytes(bytes + Offset, Buffer, Size);
  } else {
    ZeroBytes(Buffer, Size);
    if (Offset < entry.Size) {
      UINT64 available = entry.Size - Offset;
      CopyBytes(Buffer, bytes + Offset, available < Size ? available : Size);
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS LanguageToIndex(UINT32 Index, UINTN Offset, UINTN Size, VOID *Buffer) {
  if (Index != VAR_INDEX_LANGUAGE) return EFI_SUCCESS;
  if (gVariableCache == nullptr || Index >= gVariableCacheCount || Buffer == nullptr || Size == 0) return EFI_NOT_READY;
  const VARIABLE_CACHE_ENTRY &entry = gVariableCache[Index];
  if (EntryEmpty(entry) || LanguageList == nullptr) return EFI_NOT_FOUND;
  const CHAR8 *value = static_cast<const CHAR8 *>(entry.Buffer);
  for (UINTN position = 0; position < LanguageCount; ++position) {
    const CHAR8 *code = LanguageList[position].AsciiCode;
    if (code == nullptr) continue;
    UINTN length = AsciiStrLength(code) + 1;
    if (length > entry.Size || MemCompare(value, code, length) != 0) continue;
    UINT8 encoded[2] = {static_cast<UINT8>(position), static_cast<UINT8>(position >> 8)};
    ZeroBytes(Buffer, Size);
    CopyBytes(Buffer, encoded, Size < 2 ? Size : 2);
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS ReadCachedValue(UINT32 Index, UINTN Offset, UINTN Size, VOID *Buffer, UINT8 UseDefaults) {
  VARIABLE_CACHE_ENTRY *cache = (UseDefaults != 0 || gVariableCache == nullptr) ? gStdDefaultsCache : gVariableCache;
  EFI_STATUS status = AccessCacheSlot(CACHE_SLOT_READ, cache, Index, Offset, Size, Buffer);
  // A language code outside the list is read as its raw bytes.
  if (!EFI_ERROR(status)) (VOID)LanguageToIndex(Index, Offset, Size, Buffer);
  return status;
}

EFI_STATUS ConvertControlValue(UINT32 Index, UINTN *Offset, UINTN *Size, const VOID *Value, VOID **Converted) {
  *Converted = nullptr;
  if (Index == 0) return EFI_UNSUPPORTED;
  if (Index == VAR_INDEX_BOOT_ORDER || Index == VAR_INDEX_DRIVER_ORDER) {
    *Size = 2 * UpcallLoadOptionCount(Index == VAR_INDEX_DRIVER_ORDER);
    if (*Size != 0) {
      VOID *probe = AllocZeroPool(*Size);
      if (probe == nullptr) return EFI_OUT_OF_RESOURCES;
      FreeAndClear(&probe);
    }
  }
  if (Index == VAR_INDEX_LANGUAGE) {
    if (Value == nullptr || LanguageList == nullptr) return EFI_INVALID_PARAMETER;
    UINT8 raw[2] = {0, 0};
    CopyBytes(raw, Value, *Size < 2 ? *Size : 2);
    UINTN position = ReadU16(raw);
    if (position >= LanguageCount || LanguageList[position].AsciiCode == nullptr) return EFI_INVALID_PARAMETER;
    UINTN length = AsciiStrLength(LanguageList[position].AsciiCode) + 1;
    VOID *code = AllocPool(length);
    if (code == nullptr) return EFI_OUT_OF_RESOURCES;
    CopyBytes(code, LanguageList[position].AsciiCode, length);
    *Converted = code;
    *Size = length;
    return EFI_SUCCESS;
  }
  UINT32 offset = static_cast<UINT32>(*Offset);
  EFI_STATUS status = EFI_INVALID_PARAMETER;
  const UINT16 *value = static_cast<const UINT16 *>(Value);
  switch (Index) {
    case VAR_INDEX_BOOT_ORDER:
    case VAR_INDEX_DRIVER_ORDER:
    case VAR_INDEX_LEGACY_DEV_ORDER:
      status = UpcallEditOrder(Index, value, &offset, Size, Converted);
      break;
    default:
      return EFI_INVALID_PARAMETER;
  }
  if (*Converted == nullptr) return EFI_ERROR(status) ? status : EFI_OUT_OF_RESOURCES;
  *Offset = offset;
  return status;
}

EFI_STATUS WriteCachedValue(UINT32 Index, UINTN Offset, UINTN Size, const VOID *Data) {
  VOID *converted = nullptr;
  UINTN written = 0;
  EFI_STATUS status = WriteConverted(Index, Offset, Size, Data, &converted, &written);
  if (Index == VAR_INDEX_LANGUAGE && converted == nullptr) return status;  // refused or not written
  if (Index == VAR_INDEX_LANGUAGE && !EFI_ERROR(status)) {
    MarkBrowserPageChanged();
    status = SetVariableByIndex(VAR_INDEX_LANGUAGE, converted, written);
  }
  FreeAndClear(&converted);
  if (!IsInternalVariableIndex(Index)) {
    RunHook(HOOK_VARIABLE_CHANGED, nullptr);
    SettingWritten = 1;
  }
  return status;
}

EFI_STATUS WriteCachedValueQuiet(UINT32 Index, UINTN Offset, UINTN Size, const VOID *Data) {
  VOID *converted = nullptr;
  UINTN written = 0;
  EFI_STATUS status = WriteConverted(Index, Offset, Size, Data, &converted, &written);
  FreeAndClear(&converted);
  return status;
}

VOID ReloadCacheSlot(VARIABLE_CACHE_ENTRY *Entry, UINT32 Index) {
  if (Entry == nullptr) return;
  UINTN size = 0;
  VOID *fresh = GetVariableByIndex(Index, &size);
  if (fresh == nullptr) return;
  FreeAndClear(&Entry->Buffer);
  Entry->Buffer = fresh;
  Entry->Size = size;
}

VOID RefreshCachedVariable(UINT32 Index) {
  if (gVariableCache == nullptr && EFI_ERROR(BuildVariableCache(&gVariableCache, nullptr))) return;
  if (Index < gVariableCacheCount) ReloadCacheSlot(&gVariableCache[Index], Index);
}

VOID *GetCachedVariable(UINT32 Index, UINTN *Size) {
  if (Size == nullptr) return nullptr;
  if (gVariableCache == nullptr || Index >= gVariableCacheCount) {
    *Size = 0;
    return nullptr;
  }
  const VARIABLE_CACHE_ENTRY &entry = gVariableCache[Index];
  UINTN size = (*Size == 0 || *Size > entry.Size) ? entry.Size : *Size;
  if (size == 0) {
    *Size = 0;
    return nullptr;
  }
  VOID *copy = AllocZeroPool(size);
  if (copy == nullptr) {
    *Size = 0;
    return nullptr;
  }
  if (entry.Buffer != nullptr) {
    CopyBytes(copy, entry.Buffer, size);
    *Size = size;
  } else {
    *Size = 0;
  }
  return copy;
}

VOID *GetVariableCachedFirst(UINT32 Index, UINTN *Size) {
  UINTN size = 0;
  VOID *value = GetCachedVariable(Index, &size);
  if (value == nullptr) value = GetVariableByIndex(Index, &size);
  if (Size != nullptr) *Size = size;
  return value;
}

VARIABLE_RECORD *FindVariableByVarStoreId(UINT32 Unused, UINT32 *Index) {
  UINT32 count = GetVariableCount();
  for (UINT32 i = 0; i < count; ++i) {
    VARIABLE_RECORD *record = GetVariableRecord(i);
    if (record->VarStoreId != VARSTORE_ID_SETUP_STATE) continue;
    if (Index != nullptr) *Index = i;
    return record;
  }
  return nullptr;
}
