// Configuration-table lookup and the capsule-HOB walk.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/hob.h"
#include "support/firmware_tables.h"
#include "test_firmware.h"

using supporttest::TestFirmware;

// Tests two searches: a configuration table found by vendor GUID, and a step from one capsule HOB
// to the next. The walk tests build a list, copy it into a HobCopy so that its headers can be
// overwritten, and compare the pointer NextCapsuleHob leaves behind with the recorded addresses. A
// failed step must leave that pointer unchanged, so most cases check both the status and the
// position.
TEST(FindConfigurationTable, ReturnsTheMatchingVendorTable) {
  TestFirmware fw;
  int acpi = 0, smbios = 0;
  EXPECT_EQ(FindConfigurationTable(&EFI_HOB_LIST_GUID), nullptr) << "nothing published yet";
  host::HobList hobs;
  ASSERT_EQ(hobs.InstallInto(fw.platform), EFI_SUCCESS);
  fw.platform.AddConfigurationTable(EFI_ACPI_20_TABLE_GUID, &acpi);
  fw.platform.AddConfigurationTable(SMBIOS_TABLE_GUID, &smbios);

  EXPECT_EQ(FindConfigurationTable(&EFI_HOB_LIST_GUID), hobs.Data());
  EXPECT_EQ(FindConfigurationTable(nullptr, &SMBIOS_TABLE_GUID), &smbios);
  EXPECT_EQ(FindConfigurationTable(&SMBIOS3_TABLE_GUID), nullptr);
  EFI_GUID nearly = EFI_ACPI_20_TABLE_GUID;
  // One flipped bit in the last byte leaves the other fifteen equal, so a comparison that stopped
  // early would return the ACPI table.
  nearly.Data4[7] ^= 1;
  EXPECT_EQ(FindConfigurationTable(&nearly), nullptr) << "every byte counts";
  EXPECT_EQ(FindConfigurationTable(static_cast<const EFI_GUID *>(nullptr)), nullptr);

  // This table is empty, so a lookup that used the argument would find nothing.
  EFI_SYSTEM_TABLE other{};
  EXPECT_EQ(FindConfigurationTable(&other, &EFI_ACPI_20_TABLE_GUID), &acpi) << "the library's own table is searched";
}

namespace {

// The HOBs of a list in order, as pointers into a copy the test may change.
struct HobCopy {
  explicit HobCopy(host::HobList &list) : words(list.Size() / 8) {
    std::memcpy(words.data(), list.Data(), list.Size());
    for (size_t at = 0;;) {
      auto *h = reinterpret_cast<EFI_HOB_GENERIC_HEADER *>(reinterpret_cast<UINT8 *>(words.data()) + at);
      hobs.push_back(h);
      // The end HOB is recorded before the loop stops. The copy needs intact lengths: a zero
      // HobLength would keep this loop in place, so tests corrupt headers only after construction.
      if (h->HobType == EFI_HOB_TYPE_END_OF_HOB_LIST) break;
      at += h->HobLength;
    }
  }
  // The pointers in hobs point into this storage, so it must not be resized.
  std::vector<UINT64> words;
  std::vector<EFI_HOB_GENERIC_HEADER *> hobs;
};

}  // namespace

TEST(NextCapsuleHob, StepsFromCapsuleToCapsule) {
  TestFirmware fw;
  host::HobList list;
  const UINT8 data[12] = {};
  list.AddCapsule(0x100000, 0x2000).AddGuidExtension(EFI_GLOBAL_VARIABLE, data, sizeof data).AddCapsule(0x200000, 0x1000);
  HobCopy copy(list);
  ASSERT_EQ(copy.hobs.size(), 5u);  // hand-off table, capsule, GUID, capsule, end

  VOID *hob = copy.hobs[0];
  EXPECT_EQ(NextCapsuleHob(&hob), EFI_SUCCESS);
  EXPECT_EQ(hob, copy.hobs[1]);
  EXPECT_EQ(reinterpret_cast<EFI_HOB_UEFI_CAPSULE *>(hob)->BaseAddress, 0x100000u);
  EXPECT_EQ(NextCapsuleHob(EFI_HOB_TYPE_UEFI_CAPSULE, &hob), EFI_SUCCESS) << "a capsule is never its own answer";
  EXPECT_EQ(hob, copy.hobs[3]);
  EXPECT_EQ(NextCapsuleHob(&hob), EFI_NOT_FOUND);
  EXPECT_EQ(hob, copy.hobs[3]) << "the pointer stays where it was";

  VOID *end = copy.hobs[4];
  EXPECT_EQ(NextCapsuleHob(&end), EFI_NOT_FOUND);
}

TEST(NextCapsuleHob, ListWithoutCapsules) {
  TestFirmware fw;
  host::HobList list;
  list.AddGuidExtension(EFI_GLOBAL_VARIABLE, nullptr, 0);
  HobCopy copy(list);
  VOID *hob = copy.hobs[0];
  EXPECT_EQ(NextCapsuleHob(&hob), EFI_NOT_FOUND);
  EXPECT_EQ(hob, copy.hobs[0]);
}

TEST(NextCapsuleHob, CorruptLengthsEndTheWalk) {
  TestFirmware fw;
  // A generic header is 8 bytes, so 0 would not advance and 4 or 7 would land inside the same
  // header.
  for (UINT16 length : {0, 4, 7}) {
    host::HobList list;
    list.AddGuidExtension(EFI_GLOBAL_VARIABLE, nullptr, 0).AddCapsule(0x100000, 0x1000);
    HobCopy copy(list);
    // The damaged HOB is the GUID extension; the intact capsule behind it must stay unfound.
    copy.hobs[1]->HobLength = length;
    VOID *hob = copy.hobs[0];
    EXPECT_EQ(NextCapsuleHob(&hob), EFI_NOT_FOUND) << "length " << length;
    EXPECT_EQ(hob, copy.hobs[0]);
  }
}

TEST(NextCapsuleHob, NullAddressOrHob) {
  TestFirmware fw;
  EXPECT_EQ(NextCapsuleHob(nullptr), EFI_INVALID_PARAMETER);
  VOID *none = nullptr;
  EXPECT_EQ(NextCapsuleHob(&none), EFI_INVALID_PARAMETER);
}
