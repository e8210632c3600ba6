// The host platform as the engine's setup-data, hook and variable-cache tests
// use it: boot services from host::Platform, runtime services with the host
// variable store, and the engine's and the support library's table pointers
// filled while it lives.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/engine_globals.h"
#include "platform/platform.h"
#include "platform/runtime/runtime_services.h"
#include "support/tables.h"

namespace testfw {

class Firmware {
 public:
  Firmware() : runtime_(platform_.clock()) {
    platform_.SetRuntimeServices(runtime_.Table());
    gSupportImageHandle = nullptr;
    gSupportST = nullptr;
    gSupportBS = nullptr;
    gSupportRT = nullptr;
    SupportLibraryInit(platform_.FirmwareImage(), platform_.SystemTable());
    gEngineImageHandle = platform_.FirmwareImage();
    gEngineST = platform_.SystemTable();
    gEngineBS = platform_.BootServices();
    gEngineRT = runtime_.Table();
    mark_ = platform_.pool().Mark();
  }
  ~Firmware() {
    gEngineST = nullptr;
    gEngineBS = nullptr;
    gEngineRT = nullptr;
  }
  Firmware(const Firmware &) = delete;
  Firmware &operator=(const Firmware &) = delete;

  host::Platform &Platform() { return platform_; }
  EFI_SYSTEM_TABLE *SystemTable() { return platform_.SystemTable(); }
  EFI_BOOT_SERVICES *BootServices() { return platform_.BootServices(); }
  host::VariableStore &Variables() { return runtime_.Variables(); }
  host::RuntimeServices &Runtime() { return runtime_; }
  // Pool blocks made since the firmware was set up and not freed.
  size_t LiveAllocations() { return platform_.pool().Live(mark_).size(); }
  // The Nth allocation from now (1 = the next) fails.
  void FailAllocation(uint64_t nth) { platform_.pool().FailNth(nth); }

  void PutVariable(const CHAR16 *name, const EFI_GUID &guid, std::vector<uint8_t> data, UINT32 attributes = 7) {
    runtime_.Variables().SetRaw(name, guid, attributes, std::move(data));
  }
  const host::Variable *FindVariable(const CHAR16 *name, const EFI_GUID &guid) { return runtime_.Variables().Find(name, guid); }
  size_t SetVariableCalls() {
    size_t n = 0;
    for (const host::VariableCall &call : runtime_.Variables().Calls()) n += call.op == host::VariableCall::kSet;
    return n;
  }

 private:
  host::Platform platform_;
  host::RuntimeServices runtime_;
  uint64_t mark_ = 0;
};

}  // namespace testfw
