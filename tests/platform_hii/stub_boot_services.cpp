/*
 * Implements a boot-services table with plain functions that work on the current StubBootServices
 * object. The constructor publishes that object through g_stub and fills the table, and the
 * destructor withdraws it, so the functions may run only in between. Pool calls keep live_ up to
 * date, while the install and lookup calls share the handles map and the order list.
 */
#include "stub_boot_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace hiitest {
namespace {

// Table functions get no context argument, so this pointer is their one way to the state. A second
// stub built while one exists would take its place.
StubBootServices *g_stub = nullptr;
// Not reset with a new stub, so handle values do not repeat within a process.
int g_next_handle = 0;

EFI_STATUS EFIAPI AllocatePool(EFI_MEMORY_TYPE, UINTN size, VOID **buffer) {
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  // Checked before malloc, so a forced failure leaves *buffer untouched and adds nothing to live_.
  if (g_stub->fail_allocations_) return EFI_OUT_OF_RESOURCES;
  *buffer = malloc(size == 0 ? 1 : size);
  g_stub->live_.insert(*buffer);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FreePool(VOID *buffer) {
  // Erasing first tells whether the buffer is live. A second free of the same pointer fails the
  // test here and never reaches free().
  if (g_stub->live_.erase(buffer) == 0) {
    ADD_FAILURE() << "FreePool of a buffer the pool did not hand out";
    return EFI_INVALID_PARAMETER;
  }
  free(buffer);
  return EFI_SUCCESS;
}

// A null *handle asks for a new handle; the first one in a process is 0x5010. A GUID may appear
// once per handle, so a repeat is refused.
EFI_STATUS Install(EFI_HANDLE *handle, const EFI_GUID *guid, VOID *interface) {
  if (*handle == nullptr) {
    *handle = reinterpret_cast<EFI_HANDLE>(static_cast<uintptr_t>(0x5000 + 0x10 * ++g_next_handle));
    g_stub->order.push_back(*handle);
  }
  auto &list = g_stub->handles[*handle];
  for (const auto &i : list)
    if (GuidEquals(i.guid, *guid)) return EFI_INVALID_PARAMETER;
  list.push_back({*guid, interface});
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI InstallProtocolInterface(EFI_HANDLE *handle, const EFI_GUID *guid, EFI_INTERFACE_TYPE, VOID *interface) {
  return Install(handle, guid, interface);
}

EFI_STATUS EFIAPI InstallMultiple(EFI_HANDLE *handle, ...) {
  // The Microsoft variant of va_list is needed to match the calling convention of EFIAPI
  // functions; the ordinary one would read the arguments from the wrong places.
  __builtin_ms_va_list ap;
  __builtin_ms_va_start(ap, handle);
  EFI_STATUS status = EFI_SUCCESS;
  while (true) {
    const EFI_GUID *guid = __builtin_va_arg(ap, const EFI_GUID *);
    // The list ends with a null GUID that has no interface after it, so the test must come before
    // the next argument is read.
    if (guid == nullptr) break;
    VOID *interface = __builtin_va_arg(ap, VOID *);
    status = Install(handle, guid, interface);
    if (EFI_ERROR(status)) break;
  }
  __builtin_ms_va_end(ap);
  return status;
}

EFI_STATUS EFIAPI UninstallMultiple(EFI_HANDLE handle, ...) {
  __builtin_ms_va_list ap;
  __builtin_ms_va_start(ap, handle);
  EFI_STATUS status = EFI_SUCCESS;
  while (true) {
    const EFI_GUID *guid = __builtin_va_arg(ap, const EFI_GUID *);
    if (guid == nullptr) break;
    VOID *interface = __builtin_va_arg(ap, VOID *);
    auto &list = g_stub->handles[handle];
    bool found = false;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (GuidEquals(it->guid, *guid) && it->interface == interface) {
        // Erasing invalidates the iterator, so the loop has to stop right here. Both GUID and
        // interface pointer must match.
        list.erase(it);
        found = true;
        break;
      }
    }
    if (!found) status = EFI_NOT_FOUND;
  }
  __builtin_ms_va_end(ap);
  return status;
}

EFI_STATUS EFIAPI HandleProtocol(EFI_HANDLE handle, const EFI_GUID *guid, VOID **interface) {
  if (interface == nullptr || guid == nullptr) return EFI_INVALID_PARAMETER;
  // Uses find because operator[] would add an entry for an unknown handle.
  auto it = g_stub->handles.find(handle);
  if (it == g_stub->handles.end()) return EFI_UNSUPPORTED;
  for (const auto &i : it->second) {
    if (GuidEquals(i.guid, *guid)) {
      *interface = i.interface;
      return EFI_SUCCESS;
    }
  }
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *guid, VOID *, UINTN *count, EFI_HANDLE **buffer) {
  if (count == nullptr || buffer == nullptr) return EFI_INVALID_PARAMETER;
  std::vector<EFI_HANDLE> found;
  // Walks order rather than the map, so results come in creation order. The inner break lists a
  // handle once even if several interfaces match, and a handle with no interfaces is left out.
  for (EFI_HANDLE h : g_stub->order) {
    for (const auto &i : g_stub->handles[h]) {
      if (type == AllHandles || GuidEquals(i.guid, *guid)) {
        found.push_back(h);
        break;
      }
    }
  }
  if (found.empty()) return EFI_NOT_FOUND;
  VOID *mem = nullptr;
  // Taken from the pool, so the caller must release it with FreePool, and FailAllocations affects
  // this call as well.
  EFI_STATUS s = AllocatePool(EfiBootServicesData, found.size() * sizeof(EFI_HANDLE), &mem);
  if (EFI_ERROR(s)) return s;
  memcpy(mem, found.data(), found.size() * sizeof(EFI_HANDLE));
  *count = found.size();
  *buffer = static_cast<EFI_HANDLE *>(mem);
  return EFI_SUCCESS;
}

// If several handles carry the protocol, the one created first wins.
EFI_STATUS EFIAPI LocateProtocol(const EFI_GUID *guid, VOID *, VOID **interface) {
  for (EFI_HANDLE h : g_stub->order)
    for (const auto &i : g_stub->handles[h])
      if (GuidEquals(i.guid, *guid)) {
        *interface = i.interface;
        return EFI_SUCCESS;
      }
  return EFI_NOT_FOUND;
}

VOID EFIAPI CopyMem(VOID *d, const VOID *s, UINTN n) { memmove(d, s, n); }
VOID EFIAPI SetMem(VOID *b, UINTN n, UINT8 v) { memset(b, v, n); }

}  // namespace

StubBootServices::StubBootServices() {
  g_stub = this;
  table_.Hdr.Signature = EFI_BOOT_SERVICES_SIGNATURE;
  table_.AllocatePool = AllocatePool;
  table_.FreePool = FreePool;
  table_.InstallProtocolInterface = InstallProtocolInterface;
  table_.HandleProtocol = HandleProtocol;
  table_.LocateHandleBuffer = LocateHandleBuffer;
  table_.LocateProtocol = LocateProtocol;
  table_.InstallMultipleProtocolInterfaces = InstallMultiple;
  table_.UninstallMultipleProtocolInterfaces = UninstallMultiple;
  table_.CopyMem = CopyMem;
  table_.SetMem = SetMem;
}

StubBootServices::~StubBootServices() {
  // Frees leftovers without reporting them, so a leak check has to read LiveBuffers earlier.
  for (void *p : live_) free(p);
  g_stub = nullptr;
}

StubBootServices *CurrentStub() { return g_stub; }

}  // namespace hiitest
