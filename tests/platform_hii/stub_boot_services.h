// A minimal boot-services table for the HII tests: pool memory with a count
// of live buffers and a small handle database (install, HandleProtocol,
// LocateHandleBuffer, LocateProtocol).
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <vector>

#include "uefi/boot_services.h"

namespace hiitest {

class StubBootServices {
 public:
  StubBootServices();
  ~StubBootServices();
  StubBootServices(const StubBootServices &) = delete;
  StubBootServices &operator=(const StubBootServices &) = delete;

  EFI_BOOT_SERVICES *Table() { return &table_; }
  size_t LiveBuffers() const { return live_.size(); }
  // Makes every later AllocatePool fail (true) or succeed again (false).
  void FailAllocations(bool fail) { fail_allocations_ = fail; }

  struct Interface {
    EFI_GUID guid;
    void *interface;
  };
  std::map<EFI_HANDLE, std::vector<Interface>> handles;  // in creation order of the keys' addresses
  std::vector<EFI_HANDLE> order;  // handles in creation order
  std::set<void *> live_;
  bool fail_allocations_ = false;

 private:
  EFI_BOOT_SERVICES table_{};
};

// The one stub of the running test.
StubBootServices *CurrentStub();

}  // namespace hiitest
