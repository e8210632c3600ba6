// The boot decision on the simulated board with a time-out of 0: the
// driver's entry, the post manager's boot flow and the boot loader's start.
// The counters give the variable services' calls of one power-on (the
// program prints each variable read more than once with its count, and each
// write to non-volatile storage).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "post/services/post_manager.h"
#include "sim/board/board.h"

namespace {

struct PowerOn {
  explicit PowerOn(const std::filesystem::path &state) {
    board = std::make_unique<sim::Board>(machine, sim::BoardOptions{state, {}});
    board->Install();
    board->WriteMissingDefaults(Store());
    Store().SetRaw(u"Timeout", EFI_GLOBAL_VARIABLE, 7, {0, 0});
    Store().ClearCalls();
  }
  host::VariableStore &Store() { return machine.runtime()->Variables(); }
  // Entry to the boot loader's start; true when the loader was started.
  bool Run() {
    if (board->StartDriver() != EFI_SUCCESS) return false;
    POST_MANAGER_PROTOCOL *pm = nullptr;
    EFI_GUID guid = POST_MANAGER_PROTOCOL_GUID;
    if (machine.BootServices()->LocateProtocol(&guid, nullptr, reinterpret_cast<VOID **>(&pm)) != EFI_SUCCESS) return false;
    try {
      pm->RunBootFlow();
    } catch (const sim::OsStarted &) {
      return true;
    }
    return false;
  }
  host::Machine machine;
  std::unique_ptr<sim::Board> board;
};

void BootDecision(benchmark::State &state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bench-boot-" + std::to_string(::getpid()));
  size_t gets = 0, sets = 0, repeated = 0, nonVolatile = 0;
  std::map<std::u16string, size_t> reads;
  std::vector<std::string> writes;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    {
      PowerOn on(dir);
      state.ResumeTiming();
      const bool booted = on.Run();
      state.PauseTiming();
      if (!booted) state.SkipWithError("no boot");
      gets = sets = repeated = nonVolatile = 0;
      reads.clear();
      writes.clear();
      for (const host::VariableCall &c : on.Store().Calls()) {
        if (c.op == host::VariableCall::kGet) {
          ++gets;
          if (++reads[c.name] > 1) ++repeated;
        } else {
          ++sets;
          if ((c.attributes & EFI_VARIABLE_NON_VOLATILE) != 0 || c.size == 0) {
            ++nonVolatile;
            writes.push_back(std::string(c.name.begin(), c.name.end()) + (c.size == 0 ? " deleted" : " written"));
          }
        }
      }
    }
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
  for (const auto &[name, count] : reads)
    if (count > 1) std::fprintf(stderr, "%s read %zu times\n", std::string(name.begin(), name.end()).c_str(), count);
  for (const std::string &w : writes) std::fprintf(stderr, "%s\n", w.c_str());
  state.counters["GetVariable"] = static_cast<double>(gets);
  state.counters["non_volatile_writes"] = static_cast<double>(nonVolatile);
  state.counters["SetVariable"] = static_cast<double>(sets);
  state.counters["repeated_reads"] = static_cast<double>(repeated);
}
// The driver keeps its state in globals for the life of the process, as on a
// board: one power-on per run.
BENCHMARK(BootDecision)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
