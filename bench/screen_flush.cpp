// The text-screen flush: what reaches the console for a change of one
// character and of the whole screen, against the cells that changed.
#include <benchmark/benchmark.h>

#include "tests/engine_screen/screen_fixture.h"

namespace {

class FlushHost : public screen_test::ScreenTest {
 public:
  FlushHost() {
    SetUp();
    MarkScreenRowsDirty(0, ScreenRows - 1);
    FlushScreenBuffer();
  }
  ~FlushHost() override { TearDown(); }
  void TestBody() override {}
  size_t Calls() const { return console.Calls().size(); }
  size_t Characters() const {
    size_t n = 0;
    for (const screen_test::Output &o : Outputs()) n += o.Text.size();
    return n;
  }
  void Clear() { console.ClearCalls(); }
};

// Changes `cells` cells per flush (in rows of the screen, from the top).
void Flush(benchmark::State &state) {
  FlushHost host;
  const UINTN cells = static_cast<UINTN>(state.range(0));
  size_t calls = 0, characters = 0, rounds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++rounds;
    const CHAR16 c = static_cast<CHAR16>(u'a' + rounds % 26);
    for (UINTN i = 0; i < cells; ++i) ActiveScreenBuffer->Characters[i] = c;
    MarkScreenRowsDirty(0, (cells - 1) / ScreenColumns);
    host.Clear();
    state.ResumeTiming();
    FlushScreenBuffer();
    state.PauseTiming();
    calls += host.Calls();
    characters += host.Characters();
    state.ResumeTiming();
  }
  state.counters["changed_cells"] = static_cast<double>(cells);
  state.counters["console_calls"] = static_cast<double>(calls) / static_cast<double>(rounds);
  state.counters["characters"] = static_cast<double>(characters) / static_cast<double>(rounds);
  state.SetComplexityN(state.range(0));
}
// One character, one row, ten rows and the whole 100 x 31 screen (less the
// corner, which is never written).
BENCHMARK(Flush)->Arg(1)->Arg(100)->Arg(1000)->Arg(3099)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace
