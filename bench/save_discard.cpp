// Saving and discarding every question of a form set of N questions: one
// large varstore, or one small varstore per form. Every question's value has
// changed before each walk.
#include <benchmark/benchmark.h>

#include "bench/bench_forms.h"
#include "tests/engine_config/config_fixture.h"

namespace {

class SaveHost : public cfgtest::ConfigTest {
 public:
  explicit SaveHost(const benchforms::Layout &L) : layout(L) {
    SetUp();
    for (size_t v = 0; v < benchforms::VarStoreCount(L); ++v) {
      const std::string name = benchforms::VarStoreName(v);
      driver.AddBufferVarstore(benchforms::kBenchFormSet, std::u16string(name.begin(), name.end()), benchforms::VarStoreBytes(L));
    }
    Build([&](ifr::Builder &b) { benchforms::AddQuestionForms(b, layout); });
    root = PagesOfFormSet().front();
    for (UINT32 i = 0; i < GetVariableCount(); ++i) {
      VARIABLE_RECORD *v = GetVariableRecord(i);
      if (std::memcmp(&v->VendorGuid, &benchforms::kBenchFormSet, sizeof(EFI_GUID)) == 0) stores.push_back(i);
    }
  }
  ~SaveHost() override { TearDown(); }
  void TestBody() override {}

  // The driver's routes and extracts since the last change.
  void Count(size_t *routes, size_t *extracts) {
    *routes = *extracts = 0;
    for (const auto &c : driver.Calls()) {
      *routes += c.kind == host::TestConfigDriver::CallKind::Route;
      *extracts += c.kind == host::TestConfigDriver::CallKind::Extract;
    }
  }

  // Every byte of every question's varstore changes in the working cache.
  void ChangeEverything() {
    ++round;
    std::vector<uint8_t> bytes(benchforms::VarStoreBytes(layout), static_cast<uint8_t>(round));
    for (UINT32 index : stores) AccessCacheSlot(CACHE_SLOT_WRITE, gVariableCache, index, 0, bytes.size(), bytes.data());
    ResetVisitedForms();
    driver.ClearCalls();
  }

  benchforms::Layout layout;
  UINT16 root = 0;
  std::vector<UINT32> stores;
  unsigned round = 0;
};

template <bool Submit>
void Walk(benchmark::State &state, size_t formsPerVarStore) {
  benchforms::Layout L;
  L.Questions = static_cast<size_t>(state.range(0));
  L.FormsPerVarStore = formsPerVarStore == 0 ? benchforms::FormCount(L) : formsPerVarStore;
  L.FirstVarStore = 3;
  L.Root = true;
  SaveHost host(L);
  for (auto _ : state) {
    state.PauseTiming();
    host.ChangeEverything();
    state.ResumeTiming();
    const EFI_STATUS status = Submit ? SubmitFormValues(host.root) : DiscardFormValues(host.root);
    if (status != EFI_SUCCESS) state.SkipWithError("the walk failed");
  }
  size_t routes = 0, extracts = 0;
  host.Count(&routes, &extracts);
  state.counters["varstores"] = static_cast<double>(host.stores.size());
  state.counters["routes"] = static_cast<double>(routes);
  state.counters["extracts"] = static_cast<double>(extracts);
  state.SetComplexityN(state.range(0));
}

void SaveOneVarStore(benchmark::State &state) { Walk<true>(state, 0); }
void DiscardOneVarStore(benchmark::State &state) { Walk<false>(state, 0); }
void SaveVarStorePerForm(benchmark::State &state) { Walk<true>(state, 1); }
void DiscardVarStorePerForm(benchmark::State &state) { Walk<false>(state, 1); }

#define SIZES ->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity()
BENCHMARK(SaveOneVarStore) SIZES;
BENCHMARK(DiscardOneVarStore) SIZES;
BENCHMARK(SaveVarStorePerForm) SIZES;
BENCHMARK(DiscardVarStorePerForm) SIZES;

}  // namespace
