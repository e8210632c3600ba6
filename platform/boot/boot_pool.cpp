#include "platform/boot/boot_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

constexpr uint8_t kFreshFill = 0xAF;  // new pool memory is not zeroed in firmware either
constexpr uint8_t kFreedFill = 0xDF;
constexpr size_t kQuarantineBlocks = 4096;
constexpr size_t kQuarantineBytes = 64u << 20;
constexpr uint32_t kOemTypeMin = 0x70000000;

std::string Hex(uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

const char *MemoryTypeName(EFI_MEMORY_TYPE type) {
  static const char *const names[] = {
      "EfiReservedMemoryType", "EfiLoaderCode",         "EfiLoaderData",        "EfiBootServicesCode",
      "EfiBootServicesData",   "EfiRuntimeServicesCode", "EfiRuntimeServicesData", "EfiConventionalMemory",
      "EfiUnusableMemory",     "EfiACPIReclaimMemory",  "EfiACPIMemoryNVS",     "EfiMemoryMappedIO",
      "EfiMemoryMappedIOPortSpace", "EfiPalCode",       "EfiPersistentMemory",  "EfiUnacceptedMemoryType"};
  if (type < EfiMaxMemoryType) return names[type];
  return type >= 0x80000000u ? "OS-defined" : type >= kOemTypeMin ? "OEM-defined" : "invalid";
}

Pool::~Pool() {
  for (auto &[p, b] : live_) std::free(p);
  for (auto &[p, n] : quarantine_) std::free(p);
  for (auto &[a, b] : live_pages_) munmap(reinterpret_cast<void *>(a), b.pages * EFI_PAGE_SIZE);
}

bool Pool::ValidPoolType(EFI_MEMORY_TYPE type) {
  if (type >= EfiMaxMemoryType && type < kOemTypeMin) return false;
  return type != EfiConventionalMemory && type != EfiPersistentMemory && type != EfiUnacceptedMemoryType;
}

bool Pool::ShouldFail(EFI_STATUS *status) {
  ++calls_;
  if (fail_at_ == 0) return false;
  if (calls_ == fail_at_ || (fail_onwards_ && calls_ > fail_at_)) {
    ++injected_failures_;
    *status = fail_status_;
    return true;
  }
  return false;
}

void Pool::FailNth(uint64_t n, EFI_STATUS status) {
  fail_at_ = n == 0 ? 0 : calls_ + n;
  fail_onwards_ = false;
  fail_status_ = status;
}

void Pool::FailFrom(uint64_t n, EFI_STATUS status) {
  FailNth(n, status);
  fail_onwards_ = true;
}

void Pool::ClearFailures() {
  fail_at_ = 0;
  fail_onwards_ = false;
}

void Pool::Account(MemoryUse &use, EFI_MEMORY_TYPE type, size_t bytes, bool add, bool pages) {
  auto apply = [&](MemoryUse &u) {
    if (add) {
      u.current += bytes;
      ++u.live_blocks;
      ++u.allocations;
      u.high_water = std::max(u.high_water, u.current);
    } else {
      u.current -= bytes;
      --u.live_blocks;
    }
  };
  apply(use);
  if (!pages) apply(by_type_[type]);
  ++map_key_;
}

MemoryUse Pool::ByType(EFI_MEMORY_TYPE type) const {
  auto it = by_type_.find(type);
  return it == by_type_.end() ? MemoryUse{} : it->second;
}

size_t Pool::SizeOf(const void *p) const {
  auto it = live_.find(const_cast<void *>(p));
  return it == live_.end() ? 0 : it->second.size;
}

EFI_STATUS Pool::Allocate(EFI_MEMORY_TYPE type, UINTN size, VOID **buffer) {
  if (buffer == nullptr || !ValidPoolType(type)) return EFI_INVALID_PARAMETER;
  EFI_STATUS injected;
  if (ShouldFail(&injected)) {
    *buffer = nullptr;
    return injected;
  }
  if (size > kMaxAllocation) {
    *buffer = nullptr;
    return EFI_OUT_OF_RESOURCES;
  }
  void *p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) {
    *buffer = nullptr;
    return EFI_OUT_OF_RESOURCES;
  }
  std::memset(p, kFreshFill, size);
  live_[p] = PoolBlock{p, size, type, ++serial_};
  Account(total_, type, size, true, false);
  *buffer = p;
  return EFI_SUCCESS;
}

EFI_STATUS Pool::Free(VOID *buffer) {
  if (buffer == nullptr) {
    faults_.Report(FaultKind::Pool, "FreePool(NULL)");
    return EFI_INVALID_PARAMETER;
  }
  auto it = live_.find(buffer);
  if (it == live_.end()) {
    faults_.Report(FaultKind::Pool, "FreePool of " + Hex(reinterpret_cast<uintptr_t>(buffer)) +
                                        ", which is not a live pool allocation (freed twice, or never allocated)");
    return EFI_INVALID_PARAMETER;
  }
  PoolBlock b = it->second;
  live_.erase(it);
  Account(total_, b.type, b.size, false, false);
  std::memset(buffer, kFreedFill, b.size);
  quarantine_.emplace_back(buffer, b.size);
  quarantine_bytes_ += b.size;
  while (quarantine_.size() > kQuarantineBlocks || quarantine_bytes_ > kQuarantineBytes) {
    quarantine_bytes_ -= quarantine_.front().second;
    std::free(quarantine_.front().first);
    quarantine_.pop_front();
  }
  return EFI_SUCCESS;
}

EFI_STATUS Pool::AllocatePages(EFI_ALLOCATE_TYPE how, EFI_MEMORY_TYPE type, UINTN pages, EFI_PHYSICAL_ADDRESS *memory) {
  if (memory == nullptr || how >= MaxAllocateType || !ValidPoolType(type)) return EFI_INVALID_PARAMETER;
  if (how == AllocateAddress && (*memory & (EFI_PAGE_SIZE - 1)) != 0) return EFI_INVALID_PARAMETER;
  EFI_STATUS injected;
  if (ShouldFail(&injected)) return injected;
  if (pages == 0 || pages > kMaxAllocation / EFI_PAGE_SIZE) return EFI_OUT_OF_RESOURCES;
  size_t bytes = pages * EFI_PAGE_SIZE;
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
  void *hint = nullptr;
  if (how == AllocateAddress) {
    flags |= MAP_FIXED_NOREPLACE;
    hint = reinterpret_cast<void *>(*memory);
  } else if (how == AllocateMaxAddress && *memory < (uint64_t(1) << 47)) {
    // Below 2 GiB is all the host can promise for a maximum address.
    if (*memory < 0x7FFFFFFFull) return EFI_NOT_FOUND;
    flags |= MAP_32BIT;
  }
  void *p = mmap(hint, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (p == MAP_FAILED || (how == AllocateAddress && p != hint)) {
    if (p != MAP_FAILED) munmap(p, bytes);
    return how == AllocateAnyPages ? EFI_OUT_OF_RESOURCES : EFI_NOT_FOUND;
  }
  auto addr = reinterpret_cast<EFI_PHYSICAL_ADDRESS>(p);
  if (how == AllocateMaxAddress && addr + bytes - 1 > *memory) {
    munmap(p, bytes);
    return EFI_NOT_FOUND;
  }
  std::memset(p, kFreshFill, bytes);
  live_pages_[addr] = PageBlock{addr, pages, type, ++serial_};
  Account(pages_total_, type, bytes, true, true);
  *memory = addr;
  return EFI_SUCCESS;
}

EFI_STATUS Pool::FreePages(EFI_PHYSICAL_ADDRESS memory, UINTN pages) {
  auto it = live_pages_.find(memory);
  if (it == live_pages_.end()) {
    faults_.Report(FaultKind::Pool, "FreePages of " + Hex(memory) + ", which is not a live page allocation");
    return EFI_NOT_FOUND;
  }
  if (it->second.pages != pages) {
    faults_.Report(FaultKind::Pool, "FreePages of " + Hex(memory) + " with " + std::to_string(pages) +
                                        " pages; it was allocated with " + std::to_string(it->second.pages));
    return EFI_INVALID_PARAMETER;
  }
  munmap(reinterpret_cast<void *>(memory), pages * EFI_PAGE_SIZE);
  Account(pages_total_, it->second.type, pages * EFI_PAGE_SIZE, false, true);
  live_pages_.erase(it);
  return EFI_SUCCESS;
}

std::vector<PoolBlock> Pool::Live(uint64_t since_mark) const {
  std::vector<PoolBlock> out;
  for (const auto &[p, b] : live_)
    if (b.serial > since_mark) out.push_back(b);
  std::sort(out.begin(), out.end(), [](const PoolBlock &a, const PoolBlock &b) { return a.serial < b.serial; });
  return out;
}

std::vector<PageBlock> Pool::LivePages() const {
  std::vector<PageBlock> out;
  for (const auto &[a, b] : live_pages_) out.push_back(b);
  std::sort(out.begin(), out.end(), [](const PageBlock &a, const PageBlock &b) { return a.serial < b.serial; });
  return out;
}

std::string Pool::LeakReport(uint64_t since_mark) const {
  std::string out;
  for (const auto &b : Live(since_mark))
    out += "#" + std::to_string(b.serial) + " " + std::to_string(b.size) + " bytes of " + MemoryTypeName(b.type) +
           " at " + Hex(reinterpret_cast<uintptr_t>(b.address)) + "\n";
  for (const auto &b : LivePages())
    if (b.serial > since_mark)
      out += "#" + std::to_string(b.serial) + " " + std::to_string(b.pages) + " pages of " + MemoryTypeName(b.type) +
             " at " + Hex(b.address) + "\n";
  return out;
}

}  // namespace host
