/*
 * Fills an EFI_RUNTIME_SERVICES table with plain functions that look up the one live
 * RuntimeServices and pass the call on to its clock, its variable store or its own methods. The
 * constructor registers the instance and the destructor withdraws it, so the table works only
 * while the object lives. Resets and capsule calls are kept in lists that can be inspected
 * afterwards, and a reset leaves by exception instead of returning.
 */
#include "platform/runtime/runtime_services.h"

#include <stdexcept>

#include "platform/run_end.h"
#include "platform/boot/crc32.h"
#include "uefi/system_table.h"

namespace host {

namespace {

RuntimeServices *g_current = nullptr;

// A call through a table that has outlived its object ends in a logic_error here rather than in a
// null dereference.
RuntimeServices &Live() {
  if (g_current == nullptr) throw std::logic_error("a runtime service was called with no RuntimeServices alive");
  return *g_current;
}

EFI_STATUS EFIAPI GetTimeFn(EFI_TIME *time, EFI_TIME_CAPABILITIES *caps) { return Live().Rtc().GetTime(time, caps); }
EFI_STATUS EFIAPI SetTimeFn(EFI_TIME *time) { return Live().Rtc().SetTime(time); }
EFI_STATUS EFIAPI GetWakeupTimeFn(BOOLEAN *enabled, BOOLEAN *pending, EFI_TIME *time) {
  return Live().Rtc().GetWakeupTime(enabled, pending, time);
}
EFI_STATUS EFIAPI SetWakeupTimeFn(BOOLEAN enable, EFI_TIME *time) { return Live().Rtc().SetWakeupTime(enable, time); }

// Boot-service drivers never switch to virtual addressing on the host.
EFI_STATUS EFIAPI SetVirtualAddressMapFn(UINTN, UINTN, UINT32, VOID *) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI ConvertPointerFn(UINTN, VOID **) { return EFI_UNSUPPORTED; }

EFI_STATUS EFIAPI GetVariableFn(const CHAR16 *name, const EFI_GUID *guid, UINT32 *attrs, UINTN *size, VOID *data) {
  return Live().Variables().GetVariable(name, guid, attrs, size, data);
}
EFI_STATUS EFIAPI GetNextVariableNameFn(UINTN *size, CHAR16 *name, EFI_GUID *guid) {
  return Live().Variables().GetNextVariableName(size, name, guid);
}
EFI_STATUS EFIAPI SetVariableFn(const CHAR16 *name, const EFI_GUID *guid, UINT32 attrs, UINTN size,
                                const VOID *data) {
  return Live().Variables().SetVariable(name, guid, attrs, size, data);
}
EFI_STATUS EFIAPI GetNextHighMonotonicCountFn(UINT32 *count) { return Live().GetNextHighMonotonicCount(count); }
VOID EFIAPI ResetSystemFn(EFI_RESET_TYPE type, EFI_STATUS status, UINTN size, VOID *data) {
  Live().ResetSystem(type, status, size, data);
}
// The third argument, a physical address, is dropped: only the headers and the count are recorded.
EFI_STATUS EFIAPI UpdateCapsuleFn(EFI_CAPSULE_HEADER **headers, UINTN count, EFI_PHYSICAL_ADDRESS) {
  return Live().UpdateCapsule(headers, count);
}
EFI_STATUS EFIAPI QueryCapsuleCapabilitiesFn(EFI_CAPSULE_HEADER **headers, UINTN count, UINT64 *max_size,
                                             EFI_RESET_TYPE *reset_type) {
  return Live().QueryCapsuleCapabilities(headers, count, max_size, reset_type);
}
EFI_STATUS EFIAPI QueryVariableInfoFn(UINT32 attrs, UINT64 *max, UINT64 *remaining, UINT64 *max_var) {
  return Live().Variables().QueryVariableInfo(attrs, max, remaining, max_var);
}

// Null entries are skipped while `count` keeps the number the caller gave, so the two can differ:
// three entries with one null give two headers and a count of 3. Only the fixed header is copied,
// not the capsule body behind it.
CapsuleCall RecordCapsules(CapsuleCall::Op op, EFI_CAPSULE_HEADER **headers, UINTN count) {
  CapsuleCall call{op, {}, count};
  if (headers != nullptr)
    for (UINTN i = 0; i < count; ++i)
      if (headers[i] != nullptr) call.headers.push_back(*headers[i]);
  return call;
}

}  // namespace

RuntimeServices *RuntimeServices::Current() { return g_current; }

RuntimeServices::RuntimeServices(VirtualClock &clock) : rtc_(clock) {
  // Throwing before g_current is assigned leaves the first instance registered; the destructor
  // does not run for an object whose constructor threw.
  if (g_current != nullptr) throw std::logic_error("only one RuntimeServices may exist at a time");
  g_current = this;
  table_.Hdr.Signature = EFI_RUNTIME_SERVICES_SIGNATURE;
  table_.Hdr.Revision = EFI_2_70_SYSTEM_TABLE_REVISION;
  table_.Hdr.HeaderSize = sizeof(EFI_RUNTIME_SERVICES);
  table_.GetTime = GetTimeFn;
  table_.SetTime = SetTimeFn;
  table_.GetWakeupTime = GetWakeupTimeFn;
  table_.SetWakeupTime = SetWakeupTimeFn;
  table_.SetVirtualAddressMap = SetVirtualAddressMapFn;
  table_.ConvertPointer = ConvertPointerFn;
  table_.GetVariable = GetVariableFn;
  table_.GetNextVariableName = GetNextVariableNameFn;
  table_.SetVariable = SetVariableFn;
  table_.GetNextHighMonotonicCount = GetNextHighMonotonicCountFn;
  table_.ResetSystem = ResetSystemFn;
  table_.UpdateCapsule = UpdateCapsuleFn;
  table_.QueryCapsuleCapabilities = QueryCapsuleCapabilitiesFn;
  table_.QueryVariableInfo = QueryVariableInfoFn;
  // The checksum covers the header that holds it, so the field must be zero while the sum is
  // taken. This has to stay after the last assignment to the table, since a later change would
  // make the sum stale.
  table_.Hdr.CRC32 = 0;
  table_.Hdr.CRC32 = Crc32(&table_, table_.Hdr.HeaderSize);
}

RuntimeServices::~RuntimeServices() {
  if (g_current == this) g_current = nullptr;
}

EFI_STATUS RuntimeServices::GetNextHighMonotonicCount(UINT32 *high_count) {
  if (high_count == nullptr) return EFI_INVALID_PARAMETER;
  // The count stops at its maximum instead of wrapping to 0, so a value is not handed out twice.
  // The first call gives 1.
  if (high_count_ == UINT32_MAX) return EFI_DEVICE_ERROR;
  *high_count = ++high_count_;
  return EFI_SUCCESS;
}

void RuntimeServices::ResetSystem(EFI_RESET_TYPE type, EFI_STATUS status, UINTN data_size, const VOID *data) {
  ResetRecord record{type, status, {}};
  // The bytes are copied because the throw below unwinds the caller, whose buffer may be a local
  // that goes away with it.
  if (data != nullptr && data_size != 0) {
    const auto *p = static_cast<const uint8_t *>(data);
    record.data.assign(p, p + data_size);
  }
  // The record must be stored before the throw, or Resets() would miss the call that ended the
  // run.
  resets_.push_back(std::move(record));
  throw RunEnded{type, status};
}

EFI_STATUS RuntimeServices::UpdateCapsule(EFI_CAPSULE_HEADER **headers, UINTN count) {
  capsule_calls_.push_back(RecordCapsules(CapsuleCall::kUpdate, headers, count));
  return EFI_UNSUPPORTED;
}

// The two output pointers are left unnamed and untouched; a caller learns only the status.
EFI_STATUS RuntimeServices::QueryCapsuleCapabilities(EFI_CAPSULE_HEADER **headers, UINTN count, UINT64 *,
                                                     EFI_RESET_TYPE *) {
  capsule_calls_.push_back(RecordCapsules(CapsuleCall::kQuery, headers, count));
  return EFI_UNSUPPORTED;
}

}  // namespace host
