// The HOB list builder and its configuration table entry.
#include <cstring>

#include "fixture.h"
#include "platform/hob.h"

namespace host_test {
namespace {

using HobTest = BootTest;

// Builds a HOB list with one GUID extension and two capsules, publishes it as a configuration
// table, and reads it back as a consumer would. The walk starts at the handoff record and steps by
// each record's length until the end marker, collecting types and capsule addresses to compare
// with the order in which they were added.
TEST_F(HobTest, BuildsAWalkableListUnderTheHobListGuid) {
  host::HobList hobs(BOOT_ON_FLASH_UPDATE);
  const uint8_t payload[5] = {1, 2, 3, 4, 5};
  hobs.AddGuidExtension(TestGuid(50), payload, sizeof payload).AddCapsule(0x12340000, 0x8000).AddCapsule(0x20000000, 16);
  ASSERT_EQ(hobs.InstallInto(platform), EFI_SUCCESS);
  auto *p = static_cast<const uint8_t *>(platform.ConfigurationTable(EFI_HOB_LIST_GUID));
  // The table entry points at the builder's own buffer, so hobs must stay alive while the table is
  // in use.
  ASSERT_EQ(p, hobs.Data());
  auto *phit = reinterpret_cast<const EFI_HOB_HANDOFF_INFO_TABLE *>(p);
  EXPECT_EQ(phit->Header.HobType, EFI_HOB_TYPE_HANDOFF);
  EXPECT_EQ(phit->BootMode, BOOT_ON_FLASH_UPDATE);
  std::vector<UINT16> types;
  std::vector<UINT64> capsule_bases;
  const uint8_t *at = p;
  while (true) {
    auto *h = reinterpret_cast<const EFI_HOB_GENERIC_HEADER *>(at);
    types.push_back(h->HobType);
    // Lengths are padded to 8: an 8-byte header, a 16-byte GUID and 5 payload bytes make 29, which
    // rounds up to 32.
    EXPECT_EQ(h->HobLength % 8, 0u);
    // Leaves before advancing, so that at still points to the end marker for the checks after the
    // loop.
    if (h->HobType == EFI_HOB_TYPE_END_OF_HOB_LIST) break;
    if (h->HobType == EFI_HOB_TYPE_UEFI_CAPSULE)
      capsule_bases.push_back(reinterpret_cast<const EFI_HOB_UEFI_CAPSULE *>(h)->BaseAddress);
    if (h->HobType == EFI_HOB_TYPE_GUID_EXTENSION) {
      auto *g = reinterpret_cast<const EFI_HOB_GUID_TYPE *>(h);
      EXPECT_EQ(g->Name.Data1, 50u);
      EXPECT_EQ(std::memcmp(g + 1, payload, sizeof payload), 0);
    }
    at += h->HobLength;
  }
  EXPECT_EQ(types, (std::vector<UINT16>{EFI_HOB_TYPE_HANDOFF, EFI_HOB_TYPE_GUID_EXTENSION, EFI_HOB_TYPE_UEFI_CAPSULE,
                                        EFI_HOB_TYPE_UEFI_CAPSULE, EFI_HOB_TYPE_END_OF_HOB_LIST}));
  EXPECT_EQ(capsule_bases, (std::vector<UINT64>{0x12340000, 0x20000000}));
  EXPECT_EQ(phit->EfiEndOfHobList, reinterpret_cast<uintptr_t>(at));
  // The end marker is a bare 8-byte header, and it counts towards the list's size.
  EXPECT_EQ(size_t(at + 8 - p), hobs.Size());
}

}  // namespace
}  // namespace host_test
