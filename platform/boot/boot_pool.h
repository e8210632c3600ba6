// Pool and page memory of the host boot services, with accounting by memory
// type (current use and high-water mark), a list of live allocations for the
// leak report, and injected allocation failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/boot/faults.h"
#include "uefi/boot_services.h"

namespace host {

struct PoolBlock {
  void *address;
  size_t size;
  EFI_MEMORY_TYPE type;
  uint64_t serial;  // 1 for the first allocation of the run, and so on
};

struct PageBlock {
  EFI_PHYSICAL_ADDRESS address;
  size_t pages;
  EFI_MEMORY_TYPE type;
  uint64_t serial;
};

struct MemoryUse {
  size_t current = 0;     // bytes live now
  size_t high_water = 0;  // most bytes live at once
  size_t live_blocks = 0;
  uint64_t allocations = 0;  // successful allocations so far
};

class Pool {
 public:
  // Requests above this size fail with EFI_OUT_OF_RESOURCES instead of asking
  // the host for it (a garbage length must not exhaust the test machine).
  static constexpr size_t kMaxAllocation = size_t(1) << 30;

  explicit Pool(Faults &faults) : faults_(faults) {}
  ~Pool();
  Pool(const Pool &) = delete;
  Pool &operator=(const Pool &) = delete;

  EFI_STATUS Allocate(EFI_MEMORY_TYPE type, UINTN size, VOID **buffer);
  EFI_STATUS Free(VOID *buffer);
  EFI_STATUS AllocatePages(EFI_ALLOCATE_TYPE how, EFI_MEMORY_TYPE type, UINTN pages, EFI_PHYSICAL_ADDRESS *memory);
  EFI_STATUS FreePages(EFI_PHYSICAL_ADDRESS memory, UINTN pages);

  // Accounting of pool memory (pages are counted apart, see Pages()).
  MemoryUse Total() const { return total_; }
  MemoryUse ByType(EFI_MEMORY_TYPE type) const;
  MemoryUse Pages() const { return pages_total_; }
  bool Owns(const void *p) const { return live_.count(const_cast<void *>(p)) != 0; }
  // Size of a live allocation, 0 when p is not one.
  size_t SizeOf(const void *p) const;

  // Live pool allocations in allocation order; with a mark, only those made
  // after Mark() returned it.
  std::vector<PoolBlock> Live(uint64_t since_mark = 0) const;
  std::vector<PageBlock> LivePages() const;
  uint64_t Mark() const { return serial_; }
  // One line per live allocation ("#serial size bytes of Type at address").
  std::string LeakReport(uint64_t since_mark = 0) const;

  // Fault injection. Counting starts with the next allocation (n = 1 is the
  // next one): FailNth makes exactly that one fail, FailFrom that one and
  // every later one. Both apply to AllocatePool and AllocatePages.
  void FailNth(uint64_t n, EFI_STATUS status = EFI_OUT_OF_RESOURCES);
  void FailFrom(uint64_t n, EFI_STATUS status = EFI_OUT_OF_RESOURCES);
  void ClearFailures();
  uint64_t InjectedFailures() const { return injected_failures_; }

  // Changes whenever memory is allocated or freed (GetMemoryMap's key).
  UINTN MapKey() const { return map_key_; }

 private:
  bool ShouldFail(EFI_STATUS *status);
  void Account(MemoryUse &use, EFI_MEMORY_TYPE type, size_t bytes, bool add, bool pages);
  static bool ValidPoolType(EFI_MEMORY_TYPE type);

  Faults &faults_;
  std::unordered_map<void *, PoolBlock> live_;
  std::map<EFI_PHYSICAL_ADDRESS, PageBlock> live_pages_;
  // Freed blocks are kept (poisoned) for a while before the host reuses them,
  // so a stale pointer freed twice is still recognised as not ours.
  std::deque<std::pair<void *, size_t>> quarantine_;
  size_t quarantine_bytes_ = 0;
  MemoryUse total_;
  MemoryUse pages_total_;
  std::map<uint32_t, MemoryUse> by_type_;
  uint64_t serial_ = 0;
  uint64_t calls_ = 0;
  uint64_t fail_at_ = 0;  // absolute call number, 0 = none
  bool fail_onwards_ = false;
  EFI_STATUS fail_status_ = EFI_OUT_OF_RESOURCES;
  uint64_t injected_failures_ = 0;
  UINTN map_key_ = 1;
};

const char *MemoryTypeName(EFI_MEMORY_TYPE type);

}  // namespace host
