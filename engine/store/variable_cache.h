// The variable cache: one buffer per engine variable. Setup edits the working
// cache; the stores are written only when the user saves, except the language,
// which is written through at once.
#pragma once

#include "uefi/base.h"

struct VARIABLE_RECORD;

struct VARIABLE_CACHE_ENTRY {
  VOID *Buffer;  // pool buffer or null
  UINT64 Size;   // bytes; an entry with a null buffer or size 0 is empty
};
static_assert(sizeof(VARIABLE_CACHE_ENTRY) == 16);

// The working cache and its entry count (the variable count when it was made).
extern VARIABLE_CACHE_ENTRY *gVariableCache;
extern UINT32 gVariableCacheCount;
// The values as read from the stores.
extern VARIABLE_CACHE_ENTRY *gNvramCopy;
extern UINT32 gNvramCopyCount;
// The standard and manufacturing defaults caches and their entry count.
extern VARIABLE_CACHE_ENTRY *gStdDefaultsCache;
extern VARIABLE_CACHE_ENTRY *gMfgDefaultsCache;
extern UINT32 gDefaultsCacheCount;

// Set to 1 each time WriteCachedValue changes a setting that is not internal.
extern UINT8 SettingWritten;

constexpr UINT8 CACHE_SLOT_READ = 0;
constexpr UINT8 CACHE_SLOT_WRITE = 1;

// True for the indices whose writes raise no change hook.
BOOLEAN IsInternalVariableIndex(UINT32 Index);

VOID *GetVariableByIndex(UINT32 Index, UINTN *Size);
EFI_STATUS SetVariableByIndex(UINT32 Index, const VOID *Buffer, UINTN Size);
EFI_STATUS ReadAllVariables(VARIABLE_CACHE_ENTRY **Cache);
VOID FreeNvramCopy();
EFI_STATUS BuildVariableCache(VARIABLE_CACHE_ENTRY **WorkingCache, VARIABLE_CACHE_ENTRY *Defaults);
EFI_STATUS ReadCachedValue(UINT32 Index, UINTN Offset, UINTN Size, VOID *Buffer, UINT8 UseDefaults);
EFI_STATUS WriteCachedValue(UINT32 Index, UINTN Offset, UINTN Size, const VOID *Data);
EFI_STATUS WriteCachedValueQuiet(UINT32 Index, UINTN Offset, UINTN Size, const VOID *Data);
// Reads or writes a byte range of one entry of a cache of `GetVariableCount()`
// entries (or fewer: the cache's own count when it is one of the caches above).
EFI_STATUS AccessCacheSlot(UINT8 Mode, VARIABLE_CACHE_ENTRY *Cache, UINT32 Index, UINTN Offset, UINTN Size, VOID *Buffer);
VOID ReloadCacheSlot(VARIABLE_CACHE_ENTRY *Entry, UINT32 Index);
VOID RefreshCachedVariable(UINT32 Index);
VOID *GetCachedVariable(UINT32 Index, UINTN *Size);
VOID *GetVariableCachedFirst(UINT32 Index, UINTN *Size);
VARIABLE_RECORD *FindVariableByVarStoreId(UINT32 Unused, UINT32 *Index);
EFI_STATUS LanguageToIndex(UINT32 Index, UINTN Offset, UINTN Size, VOID *Buffer);
EFI_STATUS ConvertControlValue(UINT32 Index, UINTN *Offset, UINTN *Size, const VOID *Value, VOID **Converted);

// Releases every buffer of a cache of `count` entries and the array itself.
VOID FreeCache(VARIABLE_CACHE_ENTRY **Cache, UINT32 Count);
// Releases the working cache.
VOID FreeVariableCache();
