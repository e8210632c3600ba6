// libFuzzer target: restoring the user defaults blob (engine variable 3) into
// the working cache of a small board of NVRAM variables.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/forms/defaults.h"
#include "engine/engine_globals.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "platform/platform.h"
#include "platform/runtime/runtime_services.h"
#include "support/pool.h"
#include "support/tables.h"
#include "tests/common/setup_data_copy.h"
#include "tools/setupdata/setup_data_builder.h"

namespace {

constexpr EFI_GUID kVendor = {0x5a1e1905, 0x1234, 0x4abc, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x79}};

// The platform and a mapped setup data of six variables, made once.
struct Board {
  Board() : runtime(platform.clock()) {
    platform.SetRuntimeServices(runtime.Table());
    SupportLibraryInit(platform.FirmwareImage(), platform.SystemTable());
    gEngineImageHandle = platform.FirmwareImage();
    gEngineST = platform.SystemTable();
    gEngineBS = platform.BootServices();
    gEngineRT = runtime.Table();
    setupdata::SetupDataDesc desc;
    const std::pair<const char16_t *, uint16_t> vars[] = {{u"Alpha", 8}, {u"Lang", 2}, {u"Gamma", 100}, {u"UserDefaults", 0}, {u"Misc", 4}, {u"Alpha", 8}};
    for (uint32_t i = 0; i < 6; ++i) {
      desc.Variable(i).Name = vars[i].first;
      desc.Variable(i).VendorGuid = kVendor;
      desc.Variable(i).Size = vars[i].second;
      desc.Variable(i).Flags = VARIABLE_FLAG_EFI_VARSTORE;
      if (vars[i].second != 0) runtime.Variables().SetRaw(vars[i].first, kVendor, 7, std::vector<uint8_t>(vars[i].second, 0x11));
    }
    // Without a mapped setup data or a cache there is no working cache, and every input is skipped.
    if (testcommon::MapSetupDataFromCopy(desc) == EFI_SUCCESS) (void)BuildVariableCache(&gVariableCache, nullptr);
  }
  host::Platform platform;
  host::RuntimeServices runtime;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Board board;
  if (gVariableCache == nullptr) return 0;
  VARIABLE_CACHE_ENTRY &blob = gVariableCache[VAR_INDEX_USER_DEFAULTS];
  FreeAndClear(&blob.Buffer);
  blob.Size = 0;
  if (size != 0) {
    blob.Buffer = AllocPool(size);
    std::memcpy(blob.Buffer, data, size);
    blob.Size = size;
  }
  RestoreUserDefaults();
  return 0;
}
