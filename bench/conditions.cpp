// Condition states of every control of one page of N questions that all
// depend on question 1: inside one shared GRAY_OUT_IF, or each under a
// SUPPRESS_IF of its own.
#include "bench/bench_engine.h"
#include "engine/forms/conditions.h"

namespace {

// One byte per checkbox plus one for question 1, so 1000 questions need 1001 bytes. The cap at
// 60000 keeps the result within the UINT16 that the varstore opcode takes.
size_t VarStoreSize(size_t questions) { return questions < 60000 ? questions + 1 : 60000; }

// Both shapes hold the same questions and differ just in nesting: one condition whose scope
// encloses all of them, or N conditions that enclose one each.
std::vector<uint8_t> OnePage(size_t questions, bool shared) {
  ifr::Builder b;
  b.FormSet(benchforms::kBenchFormSet, b.Str(u"Bench"), b.Str(u"Help"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] {
    // An NVRAM varstore, so that the working cache holds it.
    b.VarStoreEfi(1, benchforms::kBenchFormSet, 7, static_cast<UINT16>(VarStoreSize(questions)), "Bench");
    const EFI_STRING_ID prompt = b.Str(u"Question");
    b.Form(1, b.Str(u"Form"), [&] {
      b.CheckBox({.prompt = prompt, .id = 1, .varStore = 1, .varOffset = 0});
      auto question = [&](size_t i) {
        // Id 1 and offset 0 belong to the controlling question, so i = 0 gives id 2 at offset 1.
        // The modulo keeps offsets inside the capped store; up to the 16000 questions registered
        // below nothing wraps.
        b.CheckBox({.prompt = prompt, .id = static_cast<EFI_QUESTION_ID>(i + 2), .varStore = 1, .varOffset = static_cast<UINT16>((i + 1) % 60000)});
      };
      if (shared) {
        b.GrayOutIf([&] {
          b.EqIdVal(1, 1);
          for (size_t i = 0; i < questions; ++i) question(i);
        });
      } else {
        for (size_t i = 0; i < questions; ++i)
          b.SuppressIf([&] {
            b.EqIdVal(1, 1);
            question(i);
          });
      }
    });
  });
  return b.PackageList();
}

void States(benchmark::State &state, bool shared) {
  const size_t questions = static_cast<size_t>(state.range(0));
  benchforms::EngineHost host;
  // The name, GUID and size must agree with the varstore that OnePage declares, and the variable
  // has to exist before the cache is built. Its zeros make question 1 read 0, so the comparison
  // with 1 is false.
  host.fw.Variables().SetRaw(u"Bench", benchforms::kBenchFormSet, 7, std::vector<uint8_t>(VarStoreSize(questions), 0));
  EFI_HII_HANDLE h = host.Add(OnePage(questions, shared));
  if (BuildPageModel() != EFI_SUCCESS || BuildVariableCache(nullptr, nullptr) != EFI_SUCCESS) {
    state.SkipWithError("no model");
    return;
  }
  PAGE_RECORD *page = nullptr;
  // The table can also hold pages of other form sets, so the page is picked by the handle that Add
  // returned.
  for (UINT32 i = 0; i < gPageTable->Count; ++i) {
    PAGE_RECORD *p = nullptr;
    if (GetPageRecord(i, &p) == EFI_SUCCESS && p->HiiHandle == reinterpret_cast<UINTN>(h)) page = p;
  }
  if (page == nullptr) {
    state.SkipWithError("no page");
    return;
  }
  size_t hidden = 0;
  for (auto _ : state) {
    // Reset on each pass, so that the counter reports one walk over the page and not a sum over
    // iterations.
    hidden = 0;
    for (UINT32 i = 0; i < page->ControlCount; ++i) {
      CONTROL_RECORD *c = reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(page)[i]);
      hidden += GetControlConditionState(c) != COND_NONE;
    }
  }
  state.counters["controls"] = page->ControlCount;
  state.counters["not_plain"] = static_cast<double>(hidden);
  state.SetComplexityN(state.range(0));
}

void SharedGrayOutIf(benchmark::State &state) { States(state, true); }
void SuppressIfEach(benchmark::State &state) { States(state, false); }

// Each size is four times the one before: linear cost shows as about four times the time,
// quadratic as about sixteen.
BENCHMARK(SharedGrayOutIf)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(SuppressIfEach)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
