#include "engine/forms/defaults.h"

#include "engine/forms/changes_pending.h"
#include "engine/hooks.h"
#include "engine/forms/ifr_access.h"
#include "engine/store/nvar_store.h"
#include "engine/forms/page_model.h"
#include "engine/store/setup_data.h"
#include "engine/forms/setup_data_model.h"
#include "support/base_lib.h"
#include "engine/upcalls.h"
#include "engine/store/variable_cache.h"
#include "engine/engine_globals.h"
#include "uefi/protocols/legacy_bios.h"
#include "support/debug_trace.h"
#include "support/variable.h"

VOID *LanguageAtEntry = nullptr;
UINTN LanguageAtEntrySize = 0;

namespace {

constexpr UINTN USER_DEFAULTS_NAME_CHARS = 40;

BOOLEAN InCache(UINT32 index) { return gVariableCache != nullptr && index < gVariableCacheCount; }

VOID EmptyEntry(VARIABLE_CACHE_ENTRY *cache, UINT32 index) {
  if (cache == nullptr || index >= gDefaultsCacheCount) return;
  FreeAndClear(&cache[index].Buffer);
  cache[index].Size = 0;
}

// The variable's name when it is terminated within its record.
const CHAR16 *VariableName(const VARIABLE_RECORD *record) {
  for (UINTN i = 0; i < VARIABLE_NAME_CHARS; ++i)
    if (record->Name[i] == 0) return record->Name;
  return nullptr;
}

// Whether a control carries recorded defaults the caches take.
BOOLEAN HasRecordedDefault(const CONTROL_RECORD *control, UINT32 count) {
  const UINT32 index = control->VariableIndex;
  if (index == VAR_INDEX_LANGUAGE || index == VAR_INDEX_BOOT_ORDER || index == VAR_INDEX_LEGACY_DEV_ORDER) return FALSE;
  return index < count && control->DataSize != 0 && control->Opcode != 0;
}

CONTROL_RECORD *PageControl(PAGE_RECORD *page, UINT32 i) {
  return reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(page)[i]);
}

// Writes a control's manufacturing and standard defaults into the two
// defaults caches, and the standard one into the working cache when asked.
VOID WriteRecordedDefaults(CONTROL_RECORD *control, BOOLEAN working) {
  const UINTN offset = GetIfrVarOffset(reinterpret_cast<const UINT8 *>(static_cast<UINTN>(control->Opcode)));
  const UINTN width = control->DataSize;
  // A slot that cannot take the value (short of memory) keeps the one it has.
  const UINT32 index = control->VariableIndex;
  if (gMfgDefaultsCache != nullptr)
    TraceFailure("A manufacturing default", AccessCacheSlot(CACHE_SLOT_WRITE, gMfgDefaultsCache, index, offset, width, ControlMfgDefault(control)));
  if (gStdDefaultsCache != nullptr)
    TraceFailure("A standard default", AccessCacheSlot(CACHE_SLOT_WRITE, gStdDefaultsCache, index, offset, width, ControlStdDefault(control)));
  if (working && gVariableCache != nullptr)
    TraceFailure("A default's working value", AccessCacheSlot(CACHE_SLOT_WRITE, gVariableCache, index, offset, width, ControlStdDefault(control)));
}

// Overlays a defaults cache with the values of a default image variable.
VOID ApplyDefaultImage(const CHAR16 *name, VARIABLE_CACHE_ENTRY *cache) {
  UINTN size = 0;
  VOID *image = nullptr;
  EFI_GUID guid = DEFAULTS_VARIABLE_GUID;
  EFI_STATUS status = ReadVariableGrow(name, &guid, nullptr, &size, &image);
  if (!EFI_ERROR(status) && image != nullptr && size != 0) {
    NVAR_STORE store = {};
    store.Base = static_cast<UINT8 *>(image);
    store.Size = size;
    InitNvarStore(&store, 0, 0, 0);
    const UINT32 count = GetVariableCount();
    for (UINT32 i = 0; i < count; ++i) ReadNvarDefaults(i, &store, &cache[i]);
  } else if (status != EFI_NOT_FOUND && EFI_ERROR(status)) {
    DebugPrint(0, "Defaults: reading %s: %r\n", name, status);
  }
  FreeAndClear(&image);
}

// A default order variable into a new buffer; null when it is absent or empty.
VOID *ReadDefaultOrder(const CHAR16 *name, const EFI_GUID &vendor, UINTN *size) {
  EFI_GUID guid = vendor;
  VOID *buffer = nullptr;
  *size = 0;
  if (EFI_ERROR(ReadVariableGrow(name, &guid, nullptr, size, &buffer)) || *size == 0) {
    FreeAndClear(&buffer);
    *size = 0;
  }
  return buffer;
}

VOID SetStandardEntry(UINT32 index, VOID *buffer, UINTN size) {
  if (gStdDefaultsCache == nullptr || index >= gDefaultsCacheCount) {
    FreeAndClear(&buffer);
    return;
  }
  FreeAndClear(&gStdDefaultsCache[index].Buffer);
  gStdDefaultsCache[index].Buffer = buffer;
  gStdDefaultsCache[index].Size = buffer == nullptr ? 0 : size;
}

BOOLEAN SameIdentity(const VARIABLE_RECORD *record, const USER_DEFAULTS_RECORD &blob) {
  if (MemCompare(&record->VendorGuid, &blob.VendorGuid, sizeof(EFI_GUID)) != 0) return FALSE;
  for (UINTN i = 0; i < USER_DEFAULTS_NAME_CHARS; ++i) {
    if (record->Name[i] != blob.Name[i]) return FALSE;
    if (blob.Name[i] == 0) return TRUE;
  }
  return FALSE;  // unterminated names match nothing
}

BOOLEAN InUserDefaults(UINT32 index) { return !(index == 3 || index == 4 || index == 7 || index == 8 || index == 11 || index == 12); }

}  // namespace

EFI_STATUS LoadDefaultsFromNvram() {
  FreeCache(&gStdDefaultsCache, gDefaultsCacheCount);
  FreeCache(&gMfgDefaultsCache, gDefaultsCacheCount);
  gDefaultsCacheCount = 0;
  const UINT32 count = GetVariableCount();
  const UINTN bytes = sizeof(VARIABLE_CACHE_ENTRY) * (count == 0 ? 1 : count);
  gStdDefaultsCache = static_cast<VARIABLE_CACHE_ENTRY *>(AllocZeroPool(bytes));
  gMfgDefaultsCache = static_cast<VARIABLE_CACHE_ENTRY *>(AllocZeroPool(bytes));
  if (gStdDefaultsCache == nullptr || gMfgDefaultsCache == nullptr) {
    FreeAndClear(&gStdDefaultsCache);
    FreeAndClear(&gMfgDefaultsCache);
    return EFI_OUT_OF_RESOURCES;
  }
  gDefaultsCacheCount = count;

  // Both caches start as the values in the stores.
  for (UINT32 i = 0; i < count; ++i) {
    UINTN size = 0;
    VOID *value = GetVariableByIndex(i, &size);
    gStdDefaultsCache[i].Buffer = value;
    gStdDefaultsCache[i].Size = value == nullptr ? 0 : size;
    if (size == 0) continue;
    VOID *copy = AllocZeroPool(size);
    if (copy == nullptr) {
      DebugPrint(0, "Defaults: manufacturing copy of variable %d: %r\n", i, EFI_OUT_OF_RESOURCES);
      continue;
    }
    if (value != nullptr) CopyBytes(copy, value, size);
    gMfgDefaultsCache[i].Buffer = copy;
    gMfgDefaultsCache[i].Size = size;
  }

  // Then the defaults recorded in the controls (whose opcodes the page
  // model has located).
  for (UINT32 p = 0; PageModelExists() && gPageTable != nullptr && p < gPageTable->Count; ++p) {
    PAGE_RECORD *page = nullptr;
    if (EFI_ERROR(GetPageRecord(p, &page)) || page->HiiHandle == 0) continue;
    for (UINT32 c = 0; c < page->ControlCount; ++c) {
      CONTROL_RECORD *control = PageControl(page, c);
      if (HasRecordedDefault(control, count)) WriteRecordedDefaults(control, FALSE);
    }
  }

  // Then the platform's default images.
  ApplyDefaultImage(u"StdDefaults", gStdDefaultsCache);
  ApplyDefaultImage(u"MfgDefaults", gMfgDefaultsCache);
  return EFI_SUCCESS;
}

VOID ReadNvarDefaults(UINT32 Index, const NVAR_STORE *Store, VARIABLE_CACHE_ENTRY *Entry) {
  VARIABLE_RECORD *record = GetVariableRecord(Index);
  if (record == nullptr || Entry == nullptr) return;
  const CHAR16 *name = VariableName(record);
  if (name == nullptr) return;
  EFI_GUID guid = record->VendorGuid;
  UINTN size = 0;
  if (ReadNvarVariable(name, &guid, nullptr, &size, nullptr, Store) != EFI_BUFFER_TOO_SMALL || size == 0) return;
  UINT8 *value = static_cast<UINT8 *>(AllocPool(size));
  if (value == nullptr) return;
  if (EFI_ERROR(ReadNvarVariable(name, &guid, nullptr, &size, value, Store))) {
    FreeAndClear(&value);
    return;
  }
  // Defaults never change the installed passwords.
  constexpr UINTN PASSWORD_BYTES = 80;
  if (Index == VAR_INDEX_ENGINE_SETUP && size > PASSWORD_BYTES && Entry->Buffer != nullptr && Entry->Size > PASSWORD_BYTES)
    CopyBytes(value, Entry->Buffer, PASSWORD_BYTES);
  if (Entry->Buffer != nullptr && Entry->Size >= size) {
    CopyBytes(Entry->Buffer, value, size);
    FreeAndClear(&value);
    return;
  }
  FreeAndClear(&Entry->Buffer);
  Entry->Buffer = value;
  Entry->Size = size;
}

EFI_STATUS PrepareDefaults() {
  const EFI_STATUS status = LoadDefaultsFromNvram();
  EmptyEntry(gStdDefaultsCache, VAR_INDEX_BOOT_ORDER);
  EmptyEntry(gStdDefaultsCache, VAR_INDEX_LEGACY_DEV_ORDER);
  EmptyEntry(gStdDefaultsCache, VAR_INDEX_DRIVER_ORDER);
  EmptyEntry(gMfgDefaultsCache, VAR_INDEX_BOOT_ORDER);
  EmptyEntry(gMfgDefaultsCache, VAR_INDEX_LEGACY_DEV_ORDER);
  EmptyEntry(gMfgDefaultsCache, VAR_INDEX_DRIVER_ORDER);

  FreeAndClear(&LanguageAtEntry);
  LanguageAtEntrySize = 0;
  LanguageAtEntry = GetVariableByIndex(VAR_INDEX_LANGUAGE, &LanguageAtEntrySize);
  if (LanguageAtEntry == nullptr) LanguageAtEntrySize = 0;

  UINTN size = 0;
  VOID *order = ReadDefaultOrder(u"DefaultBootOrder", DEFAULT_BOOT_ORDER_GUID, &size);
  if (order != nullptr) SetStandardEntry(VAR_INDEX_BOOT_ORDER, order, size);
  order = ReadDefaultOrder(u"DefaultDriverOrder", DEFAULT_DRIVER_ORDER_GUID, &size);
  if (order != nullptr) SetStandardEntry(VAR_INDEX_DRIVER_ORDER, order, size);
  order = ReadDefaultOrder(u"DefaultLegacyDevOrder", DEFAULT_LEGACY_DEV_ORDER_GUID, &size);
  if (order != nullptr) {
    VOID *arranged = UpcallArrangeDefaultLegacyDevOrder(order, size);
    FreeAndClear(&order);
    SetStandardEntry(VAR_INDEX_LEGACY_DEV_ORDER, arranged, size);
  }

  RunHook(HOOK_DEFAULTS_READY, nullptr);
  return status;
}

VOID ApplyPageDefaults(PAGE_RECORD *Page, UINT32 LastOldIndex) {
  if (Page == nullptr || gControlArea == nullptr || !PageModelExists()) return;
  const UINT32 count = GetVariableCount();
  for (UINT32 c = 0; c < Page->ControlCount; ++c) {
    CONTROL_RECORD *control = PageControl(Page, c);
    if (HasRecordedDefault(control, count)) WriteRecordedDefaults(control, control->VariableIndex > LastOldIndex);
  }
}

VOID SaveUserDefaults() {
  if (!InCache(VAR_INDEX_USER_DEFAULTS)) return;
  VARIABLE_CACHE_ENTRY &blobEntry = gVariableCache[VAR_INDEX_USER_DEFAULTS];
  FreeAndClear(&blobEntry.Buffer);
  blobEntry.Size = 0;

  // A variable whose size does not fit the record's 16-bit size is left out
  // rather than cut.
  const UINT32 count = GetVariableCount() < gVariableCacheCount ? GetVariableCount() : gVariableCacheCount;
  UINTN total = sizeof(UINT32);
  UINT32 records = 0;
  for (UINT32 i = 0; i < count; ++i) {
    if (!InUserDefaults(i) || gVariableCache[i].Size > 0xFFFF) continue;
    total += sizeof(USER_DEFAULTS_RECORD) + gVariableCache[i].Size;
    ++records;
  }
  UINT8 *blob = static_cast<UINT8 *>(AllocZeroPool(total));
  if (blob == nullptr) {
    DebugPrint(0, "Defaults: user defaults of %d bytes: %r\n", static_cast<UINT32>(total), EFI_OUT_OF_RESOURCES);
    return;
  }
  blobEntry.Buffer = blob;
  blobEntry.Size = total;
  CopyBytes(blob, &records, sizeof(records));
  UINT8 *at = blob + sizeof(UINT32);
  for (UINT32 i = 0; i < count; ++i) {
    const VARIABLE_CACHE_ENTRY &entry = gVariableCache[i];
    if (!InUserDefaults(i) || entry.Size > 0xFFFF) continue;
    const VARIABLE_RECORD *variable = GetVariableRecord(i);
    USER_DEFAULTS_RECORD header = {};
    header.VariableIndex = i;
    header.DataSize = static_cast<UINT16>(entry.Size);
    header.VendorGuid = variable->VendorGuid;
    for (UINTN c = 0; c < VARIABLE_NAME_CHARS && variable->Name[c] != 0; ++c) header.Name[c] = variable->Name[c];
    CopyBytes(at, &header, sizeof(header));
    if (entry.Buffer != nullptr) CopyBytes(at + sizeof(header), entry.Buffer, entry.Size);
    at += sizeof(header) + entry.Size;
  }
  const EFI_STATUS status = SetVariableByIndex(VAR_INDEX_USER_DEFAULTS, blob, total);
  if (EFI_ERROR(status)) DebugPrint(0, "Defaults: writing the user defaults: %r\n", status);
}

// Every record is bounded by the blob: a truncated or damaged blob restores
// the whole records before the damage and nothing after it.
VOID RestoreUserDefaults() {
  if (!InCache(VAR_INDEX_USER_DEFAULTS)) return;
  const VARIABLE_CACHE_ENTRY &blobEntry = gVariableCache[VAR_INDEX_USER_DEFAULTS];
  if (blobEntry.Buffer == nullptr || blobEntry.Size < sizeof(UINT32)) return;
  const UINT8 *blob = static_cast<const UINT8 *>(blobEntry.Buffer);
  const UINT64 size = blobEntry.Size;
  UINT32 records = 0;
  CopyBytes(&records, blob, sizeof(records));
  const UINT32 count = GetVariableCount() < gVariableCacheCount ? GetVariableCount() : gVariableCacheCount;
  UINT64 at = sizeof(UINT32);
  for (UINT32 r = 0; r < records; ++r) {
    if (size - at < sizeof(USER_DEFAULTS_RECORD)) break;
    USER_DEFAULTS_RECORD header;
    CopyBytes(&header, blob + at, sizeof(header));
    const UINT64 n = header.DataSize;
    if (size - at - sizeof(header) < n) break;
    const UINT8 *data = blob + at + sizeof(header);
    at += sizeof(header) + n;

    UINT32 target = header.VariableIndex;
    UINTN width = static_cast<UINTN>(n);
    const BOOLEAN sameSlot = target < count && target != VAR_INDEX_USER_DEFAULTS && SameIdentity(GetVariableRecord(target), header) &&
                          gVariableCache[target].Size == n;
    if (!sameSlot) {
      target = count;
      for (UINT32 i = 0; i < count; ++i) {
        const VARIABLE_RECORD *variable = GetVariableRecord(i);
        if (i != VAR_INDEX_USER_DEFAULTS && variable->Size == n && SameIdentity(variable, header)) {
          target = i;
          break;
        }
      }
      if (target == count) continue;
      if (width > gVariableCache[target].Size) width = static_cast<UINTN>(gVariableCache[target].Size);
    }
    if (width != 0 && gVariableCache[target].Buffer != nullptr) CopyBytes(gVariableCache[target].Buffer, data, width);
  }
  RunHook(HOOK_AFTER_RESTORE_USER_DEFAULTS, nullptr);
  ChangesPending = 1;
}
