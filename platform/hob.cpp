/*
 * Collects HOBs as one run of bytes and, when the list is asked for, assembles it between a
 * hand-off table and an end marker. Changes go to hobs_ or boot_mode_ and set dirty_; Data, Size
 * and InstallInto call Finish, which rebuilds built_ if that flag is set.
 */
#include "platform/hob.h"

#include <cstring>
#include <stdexcept>

#include "platform/platform.h"

namespace host {
namespace {

// Rounds up to a multiple of 8: 17 becomes 24, and 24 stays 24.
constexpr size_t Align8(size_t n) { return (n + 7) & ~size_t(7); }

}  // namespace

HobList::HobList(EFI_BOOT_MODE boot_mode) : boot_mode_(boot_mode) {}

HobList &HobList::SetBootMode(EFI_BOOT_MODE mode) {
  boot_mode_ = mode;
  dirty_ = true;
  return *this;
}

// The recorded length includes the zero padding, so the next HOB starts aligned. A GUID extension
// with 5 data bytes takes 8 + 16 + 5 = 29, rounded to 32.
void HobList::Append(UINT16 type, const void *body, size_t body_size, const void *tail, size_t tail_size) {
  size_t length = Align8(sizeof(EFI_HOB_GENERIC_HEADER) + body_size + tail_size);
  // 0xFFF8 is the largest multiple of 8 the 16-bit length field holds. Throwing here leaves hobs_
  // unchanged.
  if (length > 0xFFF8) throw std::length_error("a HOB is limited to 64 KiB");
  EFI_HOB_GENERIC_HEADER h{type, UINT16(length), 0};
  size_t at = hobs_.size();
  hobs_.resize(at + length, 0);
  std::memcpy(&hobs_[at], &h, sizeof h);
  if (body_size) std::memcpy(&hobs_[at + sizeof h], body, body_size);
  // The size test keeps the default null tail away from memcpy.
  if (tail_size) std::memcpy(&hobs_[at + sizeof h + body_size], tail, tail_size);
  dirty_ = true;
}

HobList &HobList::AddGuidExtension(const EFI_GUID &name, const void *data, size_t size) {
  Append(EFI_HOB_TYPE_GUID_EXTENSION, &name, sizeof name, data, size);
  return *this;
}

HobList &HobList::AddCapsule(EFI_PHYSICAL_ADDRESS base, UINT64 length) {
  UINT64 body[2] = {base, length};
  Append(EFI_HOB_TYPE_UEFI_CAPSULE, body, sizeof body);
  return *this;
}

void HobList::Finish() {
  // An unchanged list is not rebuilt, which keeps pointers handed out earlier valid.
  if (!dirty_) return;
  size_t total = sizeof(EFI_HOB_HANDOFF_INFO_TABLE) + hobs_.size() + sizeof(EFI_HOB_GENERIC_HEADER);
  // The division is exact because all three parts are multiples of 8.
  built_.assign(total / 8, 0);
  auto *base = reinterpret_cast<uint8_t *>(built_.data());
  EFI_HOB_HANDOFF_INFO_TABLE phit{};
  phit.Header = {EFI_HOB_TYPE_HANDOFF, UINT16(sizeof phit), 0};
  phit.Version = EFI_HOB_HANDOFF_TABLE_VERSION;
  phit.BootMode = boot_mode_;
  // A plausible memory window; nothing on the host allocates from it.
  phit.EfiMemoryBottom = 0x1000000;
  phit.EfiMemoryTop = 0x4000000;
  phit.EfiFreeMemoryBottom = 0x2000000;
  phit.EfiFreeMemoryTop = 0x3000000;
  size_t end_at = total - sizeof(EFI_HOB_GENERIC_HEADER);
  // This is an absolute address inside built_, so the buffer must have its final size before it is
  // taken.
  phit.EfiEndOfHobList = reinterpret_cast<uintptr_t>(base + end_at);
  std::memcpy(base, &phit, sizeof phit);
  if (!hobs_.empty()) std::memcpy(base + sizeof phit, hobs_.data(), hobs_.size());
  EFI_HOB_GENERIC_HEADER end{EFI_HOB_TYPE_END_OF_HOB_LIST, UINT16(sizeof(EFI_HOB_GENERIC_HEADER)), 0};
  std::memcpy(base + end_at, &end, sizeof end);
  dirty_ = false;
}

const void *HobList::Data() {
  Finish();
  return built_.data();
}

size_t HobList::Size() {
  Finish();
  return built_.size() * 8;
}

EFI_STATUS HobList::InstallInto(Platform &platform) {
  Finish();
  return platform.AddConfigurationTable(EFI_HOB_LIST_GUID, built_.data());
}

}  // namespace host
