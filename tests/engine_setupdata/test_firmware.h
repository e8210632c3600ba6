// A small firmware for the engine's setup-data, hook and variable-cache tests:
// pool with accounting and a fail-the-Nth-allocation switch, a handle
// database, and a variable store. It fills the engine's and the support
// library's table pointers while it lives.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/engine_globals.h"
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
    bs_.Hdr.Signature = EFI_BOOT_SERVICES_SIGNATURE;
    bs_.AllocatePool = AllocatePool;
    bs_.FreePool = FreePool;
    bs_.SetMem = SetMem;
    bs_.CopyMem = CopyMem;
    bs_.InstallProtocolInterface = InstallProtocolInterface;
    bs_.HandleProtocol = HandleProtocol;
    bs_.LocateHandleBuffer = LocateHandleBuffer;
    rt_.GetVariable = GetVariable;
    rt_.SetVariable = SetVariable;
    st_.BootServices = &bs_;
    st_.RuntimeServices = &rt_;
    gSupportImageHandle = gSupportST = nullptr;
    gSupportBS = nullptr;
    gSupportRT = nullptr;
    SupportLibraryInit(&image_, &st_);
    gEngineImageHandle = &image_;
    gEngineST = &st_;
    gEngineBS = &bs_;
    gEngineRT = &rt_;
  }
  ~Firmware() {
    gEngineST = nullptr;
    gEngineBS = nullptr;
    gEngineRT = nullptr;
    for (VOID *p : live_) std::free(p);
    instance_ = nullptr;
  }
  Firmware(const Firmware &) = delete;
  Firmware &operator=(const Firmware &) = delete;

  EFI_SYSTEM_TABLE *SystemTable() { return &st_; }
  EFI_BOOT_SERVICES *BootServices() { return &bs_; }
  EFI_HANDLE ImageHandle() { return &image_; }
  size_t LiveAllocations() const { return live_.size(); }
  // The Nth allocation from now (1 = the next) fails; 0 turns failing off.
  void FailAllocation(size_t nth) { failAt_ = nth == 0 ? 0 : allocations_ + nth; }

  EFI_HANDLE NewHandle() {
    handles_.push_back(std::make_unique<int>(0));
    return handles_.back().get();
  }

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

  static EFI_STATUS EFIAPI AllocatePool(EFI_MEMORY_TYPE, UINTN size, VOID **buffer) {
    Firmware &f = Self();
    ++f.allocations_;
    if (buffer == nullptr) return EFI_INVALID_PARAMETER;
    if (f.failAt_ != 0 && f.allocations_ == f.failAt_) return EFI_OUT_OF_RESOURCES;
    *buffer = std::malloc(size == 0 ? 1 : size);
    std::memset(*buffer, 0xA5, size);  // pool is not cleared
    f.live_.insert(*buffer);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI FreePool(VOID *buffer) {
    Firmware &f = Self();
    if (f.live_.erase(buffer) == 0) return EFI_INVALID_PARAMETER;
    std::free(buffer);
    return EFI_SUCCESS;
  }
  static VOID EFIAPI SetMem(VOID *buffer, UINTN size, UINT8 value) { std::memset(buffer, value, size); }
  static VOID EFIAPI CopyMem(VOID *dst, const VOID *src, UINTN size) { std::memmove(dst, src, size); }

  static std::string GuidKey(const EFI_GUID *g) { return std::string(reinterpret_cast<const char *>(g), sizeof(*g)); }

  static EFI_STATUS EFIAPI InstallProtocolInterface(EFI_HANDLE *handle, const EFI_GUID *protocol, EFI_INTERFACE_TYPE, VOID *iface) {
    Firmware &f = Self();
    if (handle == nullptr || protocol == nullptr) return EFI_INVALID_PARAMETER;
    if (*handle == nullptr) *handle = f.NewHandle();
    auto &slot = f.protocols_[*handle];
    if (slot.count(GuidKey(protocol)) != 0) return EFI_INVALID_PARAMETER;
    slot[GuidKey(protocol)] = iface;
    f.order_.push_back(*handle);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI HandleProtocol(EFI_HANDLE handle, const EFI_GUID *protocol, VOID **iface) {
    Firmware &f = Self();
    if (protocol == nullptr || iface == nullptr) return EFI_INVALID_PARAMETER;
    auto it = f.protocols_.find(handle);
    if (it == f.protocols_.end()) return EFI_UNSUPPORTED;
    auto p = it->second.find(GuidKey(protocol));
    if (p == it->second.end()) return EFI_UNSUPPORTED;
    *iface = p->second;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *protocol, VOID *, UINTN *count,
                                              EFI_HANDLE **buffer) {
    Firmware &f = Self();
    if (type != ByProtocol || protocol == nullptr || count == nullptr || buffer == nullptr) return EFI_INVALID_PARAMETER;
    std::vector<EFI_HANDLE> found;
    for (EFI_HANDLE h : f.order_) {
      bool seen = false;
      for (EFI_HANDLE g : found) seen = seen || g == h;
      if (!seen && f.protocols_[h].count(GuidKey(protocol)) != 0) found.push_back(h);
    }
    *count = 0;
    *buffer = nullptr;
    if (found.empty()) return EFI_NOT_FOUND;
    VOID *memory = nullptr;
    EFI_STATUS status = AllocatePool(EfiBootServicesData, found.size() * sizeof(EFI_HANDLE), &memory);
    if (EFI_ERROR(status)) return status;
    std::memcpy(memory, found.data(), found.size() * sizeof(EFI_HANDLE));
    *buffer = static_cast<EFI_HANDLE *>(memory);
    *count = found.size();
    return EFI_SUCCESS;
  }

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
  int image_ = 0;
  EFI_BOOT_SERVICES bs_{};
  EFI_RUNTIME_SERVICES rt_{};
  EFI_SYSTEM_TABLE st_{};
  std::set<VOID *> live_;
  size_t allocations_ = 0;
  size_t failAt_ = 0;
  size_t setCalls_ = 0;
  std::vector<std::unique_ptr<int>> handles_;
  std::vector<EFI_HANDLE> order_;
  std::map<EFI_HANDLE, std::map<std::string, VOID *>> protocols_;
  std::map<VariableKey, Variable> variables_;
};

}  // namespace testfw
