// Setting up and releasing the engine globals that tests drive directly: a
// setup-data section mapped from a pool copy, the caches, the HII protocols
// the engine found and the expression evaluator's stacks.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/forms/conditions.h"
#include "engine/forms/expr_value.h"
#include "engine/forms/expression.h"
#include "engine/hii_strings.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "support/pool.h"
#include "tests/common/setup_data_copy.h"
#include "tools/setupdata/setup_data_builder.h"

namespace testcommon {

// Maps the section built from the description from a pool copy, as loading
// it from the driver's file does (the GUID header first, then the data).
inline void MapSetupDataCopy(const setupdata::SetupDataDesc &desc) { ASSERT_EQ(MapSetupDataFromCopy(desc), EFI_SUCCESS); }

// Releases what the engine keeps between calls: the caches and the setup data.
inline void ReleaseEngineState() {
  FreeVariableCache();
  FreeNvramCopy();
  FreeCache(&gStdDefaultsCache, gDefaultsCacheCount);
  FreeCache(&gMfgDefaultsCache, gDefaultsCacheCount);
  gDefaultsCacheCount = 0;
  FreeSetupData();
}

// The evaluator's stacks and scratch strings live in the test's pool.
inline void FreeEvaluatorStacks() {
  ReleaseEvaluationCaches();
  ReleaseConditionIndex();
  FreeAndClear(&gScopeStack.Base);
  FreeAndClear(&gValueStack.Base);
  gScopeStack = gValueStack = {nullptr, nullptr, nullptr};
}

// The HII protocols the engine found belong to the test's platform; the
// cached platform language goes with them.
inline void ForgetHiiProtocols() {
  gHiiDatabase = nullptr;
  gHiiString = nullptr;
  gHiiFont = nullptr;
  gHiiConfigRouting = nullptr;
  gHiiConfigRoutingFound = FALSE;
  PlatformLangCache[0] = 0;
}

}  // namespace testcommon
