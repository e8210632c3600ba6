// Page-model build of one form set of N questions in forms of 100.
#include "bench/bench_engine.h"

namespace {

void BuildPageModelOfQuestions(benchmark::State &state) {
  const size_t questions = static_cast<size_t>(state.range(0));
  benchforms::EngineHost host;
  host.Add(benchforms::QuestionFormSet({.Questions = questions}));
  for (auto _ : state) {
    if (BuildPageModel() != EFI_SUCCESS) state.SkipWithError("the build failed");
    state.PauseTiming();
    benchforms::EngineHost::Clean();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BuildPageModelOfQuestions)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
