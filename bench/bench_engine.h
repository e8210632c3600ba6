// The engine on the host platform for the benchmarks: the HII database, a
// variable store and the small stored setup data of the page-model tests.
#pragma once

#include <benchmark/benchmark.h>

#include "bench/bench_forms.h"
#include "engine/forms/page_model.h"
#include "engine/store/variable_cache.h"
#include "tests/engine_pagemodel/model_fixture.h"

namespace benchforms {

class EngineHost {
 public:
  EngineHost() {
    fw.PutVariable(u"PlatformLang", EFI_GLOBAL_VARIABLE, {'e', 'n', '-', 'U', 'S', 0});
    testcommon::MapSetupDataCopy(pmtest::StaticData(false));
  }
  ~EngineHost() {
    Clean();
    testcommon::ReleaseEngineState();
    testcommon::FreeEvaluatorStacks();
    FreeGlyphWidthCache();
    testcommon::ForgetHiiProtocols();
    for (EFI_HII_HANDLE h : added) hii.Database().RemovePackageList(h);
  }
  EngineHost(const EngineHost &) = delete;
  EngineHost &operator=(const EngineHost &) = delete;

  EFI_HII_HANDLE Add(const std::vector<uint8_t> &list) {
    EFI_HII_HANDLE h = hii.Add(list);
    added.push_back(h);
    return h;
  }
  // What one build leaves behind.
  static void Clean() {
    ResetPageModel();
    FreeVariableCache();
    FreeNvramCopy();
  }

  testfw::Firmware fw;
  pmtest::HiiHost hii{fw.BootServices()};
  std::vector<EFI_HII_HANDLE> added;
};

}  // namespace benchforms
