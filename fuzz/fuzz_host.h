// What the fuzz targets share: the host machine the driver runs on, started
// once per process, and the split of an input into parts.
//
// The driver keeps its state in globals, so a target never starts it again:
// DriverHost starts it once on a small board (no consoles, so no power-on
// screen), then frees the caches the start built. Each input runs between
// Begin() and End(): End() puts the variable store back as it was, and
// reports a pool block that the input's calls made and left behind as a leak
// (the target frees what the driver keeps on purpose before End()).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "driver/driver_entry.h"
#include "driver_hii_package_list.h"
#include "engine/session/entry.h"
#include "engine/forms/expr_value.h"
#include "engine/hii_strings.h"
#include "engine/forms/page_model.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "platform/machine.h"
#include "post/boot/boot_options.h"
#include "post/services/post_keys.h"
#include "support/hii_lang.h"
#include "support/pool.h"
#include "tests/common/board_fixture.h"
#include "tests/common/driver_image.h"
#include "tests/common/engine_state.h"

namespace fuzzhost {

using Bytes = std::vector<uint8_t>;
using Part = std::span<const uint8_t>;

// Splits an input into at most maxParts parts: each is a 16-bit little-endian
// length and that many bytes (a length past the end takes what is left).
// The seed generator writes inputs the same way (JoinParts).
inline std::vector<Part> SplitParts(const uint8_t *data, size_t size, size_t maxParts) {
  std::vector<Part> parts;
  size_t at = 0;
  while (parts.size() < maxParts && at + 2 <= size) {
    size_t length = data[at] | (data[at + 1] << 8);
    at += 2;
    if (length > size - at) length = size - at;
    parts.emplace_back(data + at, length);
    at += length;
  }
  return parts;
}

inline Bytes JoinParts(const std::vector<Bytes> &parts) {
  Bytes out;
  for (const Bytes &p : parts) {
    out.push_back(static_cast<uint8_t>(p.size()));
    out.push_back(static_cast<uint8_t>(p.size() >> 8));
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

inline Bytes ToBytes(Part p) { return Bytes(p.begin(), p.end()); }

// Stops the run with a message: libFuzzer saves the input as a crash.
[[noreturn]] inline void Fail(const char *what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

constexpr EFI_GUID kVendor = {0x6f2e0001, 0x3c4d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0x01}};
constexpr EFI_GUID kBoardFormSet = {0x6f2e0002, 0x3c4d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0x02}};

// The board: the 24 engine variables of the tests' boards (BootOrder,
// LegacyDevOrder and DriverOrder among them) and one stored page.
inline setupdata::SetupDataDesc Board() { return testcommon::BoardWithOnePage(kVendor, kBoardFormSet); }

class DriverHost {
 public:
  static DriverHost &Get() {
    static DriverHost *host = new DriverHost();  // lives until the process ends
    return *host;
  }

  host::Machine &Machine() { return *machine_; }
  host::VariableStore &Store() { return machine_->runtime()->Variables(); }
  host::HiiDatabase &Hii() { return *machine_->hii_database(); }

  void Put(const std::u16string &name, Part data, const EFI_GUID &guid = EFI_GLOBAL_VARIABLE, UINT32 attributes = 7) {
    Store().SetRaw(name, guid, attributes, ToBytes(data));
  }

  void Begin() { mark_ = machine_->platform().pool().Mark(); }
  void End() {
    RestoreVariables();
    if (machine_->status_code() != nullptr) machine_->status_code()->Clear();
    // The platform language the support library keeps is made again by
    // every forced read: the new copy is the kept one, not a leak.
    const void *language = GetPlatformLanguage(FALSE);
    size_t leaks = 0;
    for (const host::PoolBlock &block : machine_->platform().pool().Live(mark_))
      if (block.address != language) ++leaks;
    if (leaks != 0) {
      std::fprintf(stderr, "pool blocks the input left behind:\n%s", machine_->platform().pool().LeakReport(mark_).c_str());
      Fail("pool leak");
    }
  }

  // Frees what the engine keeps between calls (caches, the page model, the
  // evaluator's stacks, the boot option and hotkey lists); the setup data
  // stays mapped.
  static void FreeEngineCaches() {
    ResetPageModel();
    FreeVariableCache();
    FreeNvramCopy();
    FreeCache(&gStdDefaultsCache, gDefaultsCacheCount);
    FreeCache(&gMfgDefaultsCache, gDefaultsCacheCount);
    gDefaultsCacheCount = 0;
    testcommon::FreeEvaluatorStacks();
    FreeGlyphWidthCache();
    FreeBootOptionLists();
    FreeBootHotkeys();
  }

  // Maps a pool copy of a section's data (its GUID first) as the driver's
  // setup data in place of the board's, runs body with MapSetupData's
  // status, frees the copy and maps the board's section again.
  template <class Body>
  static void WithSection(const uint8_t *data, size_t size, const Body &body) {
    VOID *section = gSetupDataSection;
    UINT8 *start = gSetupData;
    UINTN length = gSetupDataSize;
    VOID *progress = gProgressBarRecord;
    ClearSetupDataGlobals();
    gSetupDataSection = AllocPool(size == 0 ? 1 : size);
    EFI_STATUS status = EFI_OUT_OF_RESOURCES;
    if (gSetupDataSection != nullptr) {
      if (size != 0) std::memcpy(gSetupDataSection, data, size);
      gSetupData = static_cast<uint8_t *>(gSetupDataSection) + (size < sizeof(EFI_GUID) ? size : sizeof(EFI_GUID));
      gSetupDataSize = size < sizeof(EFI_GUID) ? 0 : size - sizeof(EFI_GUID);
      status = MapSetupData();
    }
    body(status);
    FreeSetupData();
    gSetupDataSection = section;
    gSetupData = start;
    gSetupDataSize = length;
    gProgressBarRecord = progress;
    if (MapSetupData() != EFI_SUCCESS) Fail("the board's setup data does not map again");
  }

 private:
  DriverHost() {
    host::MachineOptions options;
    options.text_output = options.graphics_output = options.console_control = options.text_input = false;
    options.foreign_form_browser = false;
    machine_ = std::make_unique<host::Machine>(options);
    if (machine_->StartDriver(SetupDriverEntry, testcommon::DriverImageWith(Board())) != EFI_SUCCESS) Fail("the driver does not start");
    Store().SetRaw(u"PlatformLang", EFI_GLOBAL_VARIABLE, 7, {'e', 'n', '-', 'U', 'S', 0});
    if (LocateHiiProtocols() != EFI_SUCCESS) Fail("no HII protocols");
    (void)GetPlatformLanguage(TRUE);  // the support library keeps it from here on
    // Language lists come from the boot flow; the targets start at the
    // engine, so give it the one language of the board.
    static CHAR8 ascii[] = "en-US";
    static CHAR16 code[] = u"en-US";
    static LANGUAGE_ENTRY language = {ascii, code, nullptr, 0};
    LanguageList = &language;
    LanguageCount = 1;
    FreeEngineCaches();
    baseline_ = Store().All();
  }

  void RestoreVariables() {
    std::vector<host::Variable> now = Store().All();
    for (const host::Variable &v : now) Store().RemoveRaw(v.name, v.guid);
    for (const host::Variable &v : baseline_) Store().SetRaw(v.name, v.guid, v.attributes, v.data);
    Store().ClearCalls();
  }

  // Forgets the mapped section without freeing it.
  static void ClearSetupDataGlobals() {
    gSetupDataSection = nullptr;
    gProgressBarRecord = nullptr;
    FreeSetupData();
  }

  std::unique_ptr<host::Machine> machine_;
  std::vector<host::Variable> baseline_;
  uint64_t mark_ = 0;
};

}  // namespace fuzzhost
