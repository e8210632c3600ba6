// The firmware the support library's tests run on: the host platform's boot
// services, system table and runtime services with their variable store, with
// GetVariable wrapped so a test can fail it or act between two reads. It fills the library's table pointers for its life and,
// when it ends, checks that the test left no pool behind and caused no fault.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/runtime/runtime_services.h"

namespace supporttest {

class TestFirmware {
 public:
  TestFirmware();
  ~TestFirmware();
  TestFirmware(const TestFirmware &) = delete;
  TestFirmware &operator=(const TestFirmware &) = delete;

  host::Platform platform;
  host::RuntimeServices runtime{platform.clock()};

  // Pool made since the firmware started.
  std::vector<host::PoolBlock> LivePool() { return platform.pool().Live(mark_); }
  bool Owns(const void *p) { return platform.pool().Owns(p); }
  uint64_t Allocations() { return platform.pool().Total().allocations - allocations_at_start_; }
  void FailNextAllocation() { platform.pool().FailNth(1); }

  // A new handle (it carries a marker protocol, as a handle must carry one).
  EFI_HANDLE NewHandle();
  void Install(EFI_HANDLE handle, const EFI_GUID &guid, void *interface);
  void Uninstall(EFI_HANDLE handle, const EFI_GUID &guid, void *interface);
  // Opens a protocol of Handle as Agent would (the open record a driver leaves).
  void Open(EFI_HANDLE handle, const EFI_GUID &guid, EFI_HANDLE agent, EFI_HANDLE controller, UINT32 attributes);

  // Variables. beforeGetVariable runs at the start of every GetVariable call.
  void SetVariable(const std::u16string &name, const EFI_GUID &guid, UINT32 attributes, std::vector<uint8_t> data) {
    runtime.Variables().SetRaw(name, guid, attributes, std::move(data));
  }
  std::function<void(int call)> beforeGetVariable;
  EFI_STATUS forcedGetVariable = EFI_SUCCESS;  // answered instead of a read when not EFI_SUCCESS
  int getVariableCalls = 0;

 private:
  static EFI_STATUS EFIAPI GetVariable(const CHAR16 *name, const EFI_GUID *guid, UINT32 *attributes, UINTN *size, VOID *data);

  static TestFirmware *current_;
  EFI_RUNTIME_SERVICES rt_{};  // the host table with GetVariable wrapped
  uint64_t mark_ = 0;
  uint64_t allocations_at_start_ = 0;
  int marker_ = 0;
};

// UCS-2 text as UTF-8 for messages (non-ASCII characters as \uXXXX).
std::string Narrow(const std::u16string &text);

}  // namespace supporttest
