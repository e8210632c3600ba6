// The host platform as the engine's setup-data, hook and variable-cache tests
// use it: boot services from host::Platform, a variable store, and the
// engine's and the support library's table pointers filled while it lives.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/engine_globals.h"
#include "platform/platform.h"
#include "support/tables.h"
#include "uefi/system_table.h"

namespace testfw {

class Firmware {
 public:
  struct Variable {
    UINT32 Attributes;
    std::vector<uint8_t> Data;
  };
  using VariableKey = std::tuple<std::u16string, std::string>;

  Firmware() {
    instance_ = this;
    rt_.Hdr.Signature = EFI_RUNTIME_SERVICES_SIGNATURE;
    rt_.GetVariable = GetVariable;
    rt_.SetVariable = SetVariable;
    platform_.SetRuntimeServices(&rt_);
    gSupportImageHandle = nullptr;
    gSupportST = nullptr;
    gSupportBS = nullptr;
    gSupportRT = nullptr;
    SupportLibraryInit(platform_.FirmwareImage(), platform_.SystemTable());
    gEngineImageHandle = platform_.FirmwareImage();
    gEngineST = platform_.SystemTable();
    gEngineBS = platform_.BootServices();
    gEngineRT = &rt_;
    mark_ = platform_.pool().Mark();
  }
  ~Firmware() {
    gEngineST = nullptr;
    gEngineBS = nullptr;
    gEngineRT = nullptr;
    instance_ = nullptr;
  }
  Firmware(const Firmware &) = delete;
  Firmware &operator=(const Firmware &) = delete;

  host::Platform &Platform() { return platform_; }
  EFI_SYSTEM_TABLE *SystemTable() { return platform_.SystemTable(); }
  EFI_BOOT_SERVICES *BootServices() { return platform_.BootServices(); }
  // Pool blocks made since the firmware was set up and not freed.
  size_t LiveAllocations() { return platform_.pool().Live(mark_).size(); }
  // The Nth allocation from now (1 = the next) fails.
  void FailAllocation(uint64_t nth) { platform_.pool().FailNth(nth); }

  static VariableKey Key(const CHAR16 *name, const EFI_GUID &guid) {
    return {std::u16string(name), std::string(reinterpret_cast<const char *>(&guid), sizeof(guid))};
  }
  void PutVariable(const CHAR16 *name, const EFI_GUID &guid, std::vector<uint8_t> data, UINT32 attributes = 7) {
    variables_[Key(name, guid)] = {attributes, std::move(data)};
  }
  const Variable *FindVariable(const CHAR16 *name, const EFI_GUID &guid) const {
    auto it = variables_.find(Key(name, guid));
    return it == variables_.end() ? nullptr : &it->second;
  }
  size_t SetVariableCalls() const { return setCalls_; }

 private:
  static Firmware &Self() { return *instance_; }

  static EFI_STATUS EFIAPI GetVariable(const CHAR16 *name, const EFI_GUID *guid, UINT32 *attributes, UINTN *size, VOID *data) {
    Firmware &f = Self();
    if (name == nullptr || guid == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;
    auto it = f.variables_.find(Key(name, *guid));
    if (it == f.variables_.end()) return EFI_NOT_FOUND;
    if (attributes != nullptr) *attributes = it->second.Attributes;
    if (*size < it->second.Data.size() || data == nullptr) {
      *size = it->second.Data.size();
      return EFI_BUFFER_TOO_SMALL;
    }
    *size = it->second.Data.size();
    if (*size != 0) std::memcpy(data, it->second.Data.data(), *size);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetVariable(const CHAR16 *name, const EFI_GUID *guid, UINT32 attributes, UINTN size, const VOID *data) {
    Firmware &f = Self();
    ++f.setCalls_;
    if (name == nullptr || guid == nullptr || (size != 0 && data == nullptr)) return EFI_INVALID_PARAMETER;
    if (size == 0 || attributes == 0) {
      f.variables_.erase(Key(name, *guid));
      return EFI_SUCCESS;
    }
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    f.variables_[Key(name, *guid)] = {attributes, std::vector<uint8_t>(bytes, bytes + size)};
    return EFI_SUCCESS;
  }

  static inline Firmware *instance_ = nullptr;
  host::Platform platform_;
  EFI_RUNTIME_SERVICES rt_{};
  uint64_t mark_ = 0;
  size_t setCalls_ = 0;
  std::map<VariableKey, Variable> variables_;
};

}  // namespace testfw
