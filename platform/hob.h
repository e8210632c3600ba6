// Builds a HOB list as the pre-EFI phase would hand it on: the hand-off table
// with a boot mode, GUID extension HOBs, UEFI capsule HOBs, and the
// end-of-list HOB; and puts it into the configuration table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "uefi/hob.h"
#include "uefi/system_table.h"

namespace host {

class Platform;

class HobList {
 public:
  explicit HobList(EFI_BOOT_MODE boot_mode = BOOT_WITH_FULL_CONFIGURATION);

  HobList &AddGuidExtension(const EFI_GUID &name, const void *data, size_t size);
  HobList &AddCapsule(EFI_PHYSICAL_ADDRESS base, UINT64 length);
  HobList &SetBootMode(EFI_BOOT_MODE mode);

  // The list, 8-byte aligned, ending with the end-of-list HOB. The pointer
  // stays valid until the next change to this builder.
  const void *Data();
  size_t Size();

  // Installs the list as the EFI_HOB_LIST_GUID configuration table. This
  // builder must outlive the platform's use of it and stay unchanged.
  EFI_STATUS InstallInto(Platform &platform);

 private:
  void Append(UINT16 type, const void *body, size_t body_size, const void *tail = nullptr, size_t tail_size = 0);
  void Finish();

  EFI_BOOT_MODE boot_mode_;
  std::vector<uint8_t> hobs_;     // the HOBs after the hand-off table
  std::vector<uint64_t> built_;   // the whole list, aligned
  bool dirty_ = true;
};

}  // namespace host
