#include "engine/session/setup_data_init.h"

#include "engine/engine_globals.h"
#include "engine/forms/callbacks.h"
#include "engine/forms/setup_data_model.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"

EFI_STATUS InitializeSetupData() {
  EFI_STATUS status = BuildPageModel();
  if (!EFI_ERROR(status)) {
    BroadcastCallbackAction(ENGINE_ACTION_FORM_OPEN);
    status = PrepareDefaults();
  }
  if (!EFI_ERROR(status)) status = BuildVariableCache(&gVariableCache, gStdDefaultsCache);
  if (!EFI_ERROR(status)) {
    BroadcastCallbackAction(ENGINE_ACTION_RETRIEVE);
    UINTN size = 0;
    VOID *record = GetVariableByIndex(VAR_INDEX_ENGINE_SETUP, &size);
    if (size < ENGINE_SETUP_RECORD_SIZE) {
      UINT8 *fresh = static_cast<UINT8 *>(AllocZeroPool(ENGINE_SETUP_RECORD_SIZE));
      if (fresh != nullptr) {
        VARIABLE_CACHE_ENTRY *slot = gVariableCache != nullptr && VAR_INDEX_ENGINE_SETUP < gVariableCacheCount
                                         ? &gVariableCache[VAR_INDEX_ENGINE_SETUP] : nullptr;
        if (slot != nullptr && slot->Buffer != nullptr)
          CopyBytes(fresh, slot->Buffer, slot->Size < ENGINE_SETUP_RECORD_SIZE ? slot->Size : ENGINE_SETUP_RECORD_SIZE);
        TraceFailure("The engine's setup record", SetVariableByIndex(VAR_INDEX_ENGINE_SETUP, fresh, ENGINE_SETUP_RECORD_SIZE));
        FreeAndClear(&fresh);
        if (VAR_INDEX_ENGINE_SETUP < gDefaultsCacheCount) {
          if (gMfgDefaultsCache != nullptr) ReloadCacheSlot(&gMfgDefaultsCache[VAR_INDEX_ENGINE_SETUP], VAR_INDEX_ENGINE_SETUP);
          if (gStdDefaultsCache != nullptr) ReloadCacheSlot(&gStdDefaultsCache[VAR_INDEX_ENGINE_SETUP], VAR_INDEX_ENGINE_SETUP);
        }
      }
    }
    FreeAndClear(&record);
    status = EFI_SUCCESS;
  }
  FreeNvramCopy();
  return status;
}
