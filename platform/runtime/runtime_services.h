// host::RuntimeServices: the EFI_RUNTIME_SERVICES table of the host platform.
// Variables come from a VariableStore, time from a RealTimeClock on the virtual
// clock; ResetSystem is recorded and ends the run by throwing host::RunEnded
// (platform/run_end.h); capsules are recorded and unsupported.
//
// The table's functions take no object, so they reach the one live instance
// through a process-wide pointer: only one RuntimeServices may exist at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/runtime/rtc.h"
#include "platform/runtime/variable_store.h"
#include "uefi/runtime_services.h"

namespace host {

struct ResetRecord {
  EFI_RESET_TYPE type;
  EFI_STATUS status;
  std::vector<uint8_t> data;  // the ResetData bytes (DataSize of them)
};

struct CapsuleCall {
  enum Op { kUpdate, kQuery } op;
  std::vector<EFI_CAPSULE_HEADER> headers;  // copies of the headers passed (none for a null array)
  UINTN count = 0;
};

class RuntimeServices {
 public:
  explicit RuntimeServices(VirtualClock &clock);
  ~RuntimeServices();
  RuntimeServices(const RuntimeServices &) = delete;
  RuntimeServices &operator=(const RuntimeServices &) = delete;

  EFI_RUNTIME_SERVICES *Table() { return &table_; }

  VariableStore &Variables() { return variables_; }
  RealTimeClock &Rtc() { return rtc_; }

  // Every ResetSystem call, in order (each one also threw RunEnded).
  const std::vector<ResetRecord> &Resets() const { return resets_; }
  const std::vector<CapsuleCall> &CapsuleCalls() const { return capsule_calls_; }

  // The services' bodies (the table's functions forward here).
  EFI_STATUS GetNextHighMonotonicCount(UINT32 *high_count);
  [[noreturn]] void ResetSystem(EFI_RESET_TYPE type, EFI_STATUS status, UINTN data_size, const VOID *data);
  EFI_STATUS UpdateCapsule(EFI_CAPSULE_HEADER **headers, UINTN count);
  EFI_STATUS QueryCapsuleCapabilities(EFI_CAPSULE_HEADER **headers, UINTN count, UINT64 *max_size,
                                      EFI_RESET_TYPE *reset_type);

  // The live instance the table's functions use.
  static RuntimeServices *Current();

 private:
  EFI_RUNTIME_SERVICES table_{};
  VariableStore variables_;
  RealTimeClock rtc_;
  uint32_t high_count_ = 0;
  std::vector<ResetRecord> resets_;
  std::vector<CapsuleCall> capsule_calls_;
};

}  // namespace host
