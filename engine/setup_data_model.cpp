#include "engine/setup_data_model.h"

#include "engine/setup_data.h"
#include "engine/variable_cache.h"
#include "support/base_lib.h"


// Both defaults caches start as the values in the stores.
EFI_STATUS PrepareDefaults() {
  FreeCache(&gStdDefaultsCache, gDefaultsCacheCount);
  FreeCache(&gMfgDefaultsCache, gDefaultsCacheCount);
  UINT32 count = GetVariableCount();
  gStdDefaultsCache = static_cast<VARIABLE_CACHE_ENTRY *>(AllocZeroPool(sizeof(VARIABLE_CACHE_ENTRY) * (count == 0 ? 1 : count)));
  gMfgDefaultsCache = static_cast<VARIABLE_CACHE_ENTRY *>(AllocZeroPool(sizeof(VARIABLE_CACHE_ENTRY) * (count == 0 ? 1 : count)));
  gDefaultsCacheCount = count;
  if (gStdDefaultsCache == nullptr || gMfgDefaultsCache == nullptr) {
    FreeCache(&gStdDefaultsCache, count);
    FreeCache(&gMfgDefaultsCache, count);
    gDefaultsCacheCount = 0;
    return EFI_OUT_OF_RESOURCES;
  }
  for (UINT32 i = 0; i < count; ++i) {
    ReloadCacheSlot(&gStdDefaultsCache[i], i);
    ReloadCacheSlot(&gMfgDefaultsCache[i], i);
  }
  return EFI_SUCCESS;
}
