// SaveChangesQuiet after every question of a form set was changed, on form
// sets of 1,000, 4,000 and 16,000 one-byte questions spread over varstores
// of 250 bytes: buffer varstores of a driver reached through HII config
// routing, or NVRAM variables. The time should grow linearly in the number
// of questions.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/hii_strings.h"
#include "engine/forms/page_model.h"
#include "engine/forms/save_changes.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "platform/hii/hii_config_routing.h"
#include "platform/hii/hii_database.h"
#include "platform/hii/hii_string.h"
#include "tests/common/test_config_driver.h"
#include "support/pool.h"
#include "tests/common/test_firmware.h"
#include "tools/ifrbuilder/ifrbuilder.h"
#include "tests/common/setup_data_copy.h"
#include "tools/setupdata/setup_data_builder.h"
#include "uefi/protocols/hii_font.h"

namespace {

constexpr EFI_GUID kStatic = {0xbe5c0001, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
constexpr EFI_GUID kFormSet = {0xbe5c0002, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
constexpr EFI_GUID kStore = {0xbe5c0003, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03}};
constexpr UINT16 kStoreBytes = 250;

std::vector<uint8_t> DriverPath() {
  std::vector<uint8_t> p = {0x01, 0x04, 20, 0};
  for (uint8_t i = 0; i < 16; ++i) p.push_back(static_cast<uint8_t>(0xb0 + i));
  p.insert(p.end(), {0x7f, 0xff, 0x04, 0x00});
  return p;
}

// The host platform with the HII database, strings and config routing, a
// driver owning the form set, and the engine's page model and working cache.
class Board {
 public:
  Board(size_t questions, bool routed) {
    EFI_BOOT_SERVICES *bs = fw.BootServices();
    db.Install(bs, &hii_);
    strings.Install(bs, &hii_);
    bs->InstallProtocolInterface(&hii_, const_cast<EFI_GUID *>(&EFI_HII_FONT_PROTOCOL_GUID), EFI_NATIVE_INTERFACE, &font_);
    routing.Install(bs, &hii_);
    driver.Install(bs, &driverHandle_);
    ifr::Builder engine;
    engine.Str(u"Engine");
    engine.SetPackageListGuid({0xbe5c00ee, 0x1234, 0x4abc, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xee}});
    EngineHiiHandle = Add(engine.PackageList(), nullptr);
    fw.PutVariable(u"PlatformLang", EFI_GLOBAL_VARIABLE, {'e', 'n', '-', 'U', 'S', 0});

    setupdata::SetupDataDesc spec;
    spec.FormSetGuid = kStatic;
    for (uint32_t i = 0; i < 26; ++i) {
      spec.Variable(i).Name = u"Static" + std::u16string(1, static_cast<char16_t>(u'A' + i));
      spec.Variable(i).VendorGuid = kStatic;
      spec.Variable(i).Size = 4;
    }
    spec.Variable(VAR_INDEX_DYNAMIC_PAGE_COUNT).Name = u"DynamicPageCount";
    spec.Variable(VAR_INDEX_DYNAMIC_PAGE_COUNT).VendorGuid = DYNAMIC_PAGE_COUNT_GUID;
    spec.Variable(VAR_INDEX_DYNAMIC_PAGE_COUNT).Size = 8;
    spec.Pages.push_back(setupdata::PageDesc{});
    spec.FormSets.push_back({kStatic, 0, 0, 0});
    const bool mapped = testcommon::MapSetupDataFromCopy(spec) == EFI_SUCCESS;

    const size_t stores = (questions + kStoreBytes - 1) / kStoreBytes;
    ifr::Builder b;
    b.FormSet(kFormSet, b.Str(u"Form set"), b.Str(u"Help"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] {
      for (size_t s = 0; s < stores; ++s) {
        EFI_GUID guid = kStore;
        guid.Data2 = static_cast<UINT16>(s);
        const std::string name = "Store" + std::to_string(s);
        const EFI_VARSTORE_ID id = static_cast<EFI_VARSTORE_ID>(s + 1);
        if (routed) {
          b.VarStore(guid, id, kStoreBytes, name);
          driver.AddBufferVarstore(guid, std::u16string(name.begin(), name.end()), kStoreBytes);
        } else {
          b.VarStoreEfi(id, guid, 7, kStoreBytes, name);
          fw.PutVariable(std::u16string(name.begin(), name.end()).c_str(), guid, std::vector<uint8_t>(kStoreBytes, 0));
        }
      }
      const EFI_STRING_ID prompt = b.Str(u"Setting");
      b.Form(1, b.Str(u"Settings"), [&] {
        for (size_t q = 0; q < questions; ++q)
          b.Numeric({.prompt = prompt, .id = static_cast<EFI_QUESTION_ID>(q + 1), .varStore = static_cast<EFI_VARSTORE_ID>(q / kStoreBytes + 1),
                     .varOffset = static_cast<UINT16>(q % kStoreBytes)},
                    EFI_IFR_NUMERIC_SIZE_1, 0, 255, 1);
      });
    });
    Add(b.PackageList(), driverHandle_);
    ok = mapped && BuildPageModel() == EFI_SUCCESS && BuildVariableCache(&gVariableCache, nullptr) == EFI_SUCCESS;
    for (UINT32 i = 0; ok && i < GetVariableCount(); ++i) {
      const VARIABLE_RECORD *v = GetVariableRecord(i);
      if (v->VendorGuid.Data1 == kStore.Data1) storeIndices.push_back(i);
    }
    ok = ok && storeIndices.size() == stores;
  }
  ~Board() {
    ResetPageModel();
    FreeVariableCache();
    FreeNvramCopy();
    FreeSetupData();
    EngineHiiHandle = nullptr;
  }

  // Every question gets a new value in the working cache.
  void ChangeEverything(uint8_t value) {
    for (UINT32 index : storeIndices)
      for (UINT16 offset = 0; offset < kStoreBytes; ++offset) WriteCachedValueQuiet(index, offset, 1, &value);
  }

  testfw::Firmware fw;
  host::HiiDatabase db{fw.BootServices()};
  host::HiiString strings{db, fw.BootServices()};
  host::HiiConfigRouting routing{fw.BootServices()};
  host::TestConfigDriver driver{fw.BootServices(), DriverPath()};
  std::vector<UINT32> storeIndices;
  bool ok = false;

 private:
  EFI_HII_HANDLE Add(const hiipack::Bytes &list, EFI_HANDLE owner) {
    EFI_HII_HANDLE h = nullptr;
    db.NewPackageList(reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(list.data()), owner, &h);
    return h;
  }
  EFI_HII_FONT_PROTOCOL font_{};
  EFI_HANDLE hii_ = nullptr;
  EFI_HANDLE driverHandle_ = nullptr;
};

void SaveAfterChangingEveryQuestion(benchmark::State &state, bool routed) {
  const size_t questions = static_cast<size_t>(state.range(0));
  Board board(questions, routed);
  if (!board.ok) {
    state.SkipWithError("the form set could not be built");
    return;
  }
  uint8_t value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    board.ChangeEverything(++value);
    // The host's call logs would otherwise grow with every iteration.
    board.fw.Variables().ClearCalls();
    board.driver.ClearCalls();
    state.ResumeTiming();
    if (EFI_ERROR(SaveChangesQuiet())) {
      state.SkipWithError("the save failed");
      return;
    }
  }
  state.SetComplexityN(static_cast<int64_t>(questions));
  state.counters["questions"] = static_cast<double>(questions);
}

void BM_SaveChangesQuiet_ConfigRouting(benchmark::State &state) { SaveAfterChangingEveryQuestion(state, true); }
void BM_SaveChangesQuiet_NvramVariables(benchmark::State &state) { SaveAfterChangingEveryQuestion(state, false); }

BENCHMARK(BM_SaveChangesQuiet_ConfigRouting)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SaveChangesQuiet_NvramVariables)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
