// Configuration-table lookup and the capsule-HOB walk.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fake_firmware.h"
#include "support/firmware_tables.h"

using supporttest::FakeFirmware;

TEST(FindConfigurationTable, ReturnsTheMatchingVendorTable) {
  FakeFirmware fw;
  int acpi = 0, hobs = 0, smbios = 0;
  fw.configuration = {{EFI_ACPI_20_TABLE_GUID, &acpi}, {EFI_HOB_LIST_GUID, &hobs}, {SMBIOS_TABLE_GUID, &smbios}};
  EXPECT_EQ(FindConfigurationTable(&EFI_HOB_LIST_GUID), nullptr) << "nothing published yet";
  fw.PublishConfiguration();

  EXPECT_EQ(FindConfigurationTable(&EFI_HOB_LIST_GUID), &hobs);
  EXPECT_EQ(FindConfigurationTable(nullptr, &SMBIOS_TABLE_GUID), &smbios);
  EXPECT_EQ(FindConfigurationTable(&SMBIOS3_TABLE_GUID), nullptr);
  EFI_GUID nearly = EFI_ACPI_20_TABLE_GUID;
  nearly.Data4[7] ^= 1;
  EXPECT_EQ(FindConfigurationTable(&nearly), nullptr) << "every byte counts";
  EXPECT_EQ(FindConfigurationTable(static_cast<const EFI_GUID *>(nullptr)), nullptr);

  EFI_SYSTEM_TABLE other{};
  EXPECT_EQ(FindConfigurationTable(&other, &EFI_ACPI_20_TABLE_GUID), &acpi) << "the library's own table is searched";
}

namespace {

// A HOB list built HOB by HOB.
class HobList {
 public:
  HobList &Add(UINT16 type, UINT16 length) {
    size_t at = bytes_.size();
    bytes_.resize(at + length, 0);
    std::memcpy(&bytes_[at], &type, 2);
    std::memcpy(&bytes_[at + 2], &length, 2);
    offsets_.push_back(at);
    return *this;
  }
  HobList &End() { return Add(SUPPORT_HOB_TYPE_END_OF_HOB_LIST, 8); }
  void Seal() { bytes_.shrink_to_fit(); }
  VOID *At(size_t index) { return bytes_.data() + offsets_.at(index); }

 private:
  std::vector<UINT8> bytes_;
  std::vector<size_t> offsets_;
};

}  // namespace

TEST(NextCapsuleHob, StepsFromCapsuleToCapsule) {
  FakeFirmware fw;
  HobList list;
  list.Add(1, 56).Add(SUPPORT_HOB_TYPE_UEFI_CAPSULE, 24).Add(2, 48).Add(3, 40).Add(SUPPORT_HOB_TYPE_UEFI_CAPSULE, 24).End().Seal();

  VOID *hob = list.At(0);
  EXPECT_EQ(NextCapsuleHob(&hob), EFI_SUCCESS);
  EXPECT_EQ(hob, list.At(1));
  EXPECT_EQ(NextCapsuleHob(SUPPORT_HOB_TYPE_UEFI_CAPSULE, &hob), EFI_SUCCESS) << "a capsule is never its own answer";
  EXPECT_EQ(hob, list.At(4));
  EXPECT_EQ(NextCapsuleHob(&hob), EFI_NOT_FOUND);
  EXPECT_EQ(hob, list.At(4)) << "the pointer stays where it was";

  VOID *end = list.At(5);
  EXPECT_EQ(NextCapsuleHob(&end), EFI_NOT_FOUND);
}

TEST(NextCapsuleHob, ListWithoutCapsules) {
  FakeFirmware fw;
  HobList list;
  list.Add(1, 56).Add(2, 48).End().Seal();
  VOID *hob = list.At(0);
  EXPECT_EQ(NextCapsuleHob(&hob), EFI_NOT_FOUND);
  EXPECT_EQ(hob, list.At(0));
}

TEST(NextCapsuleHob, CorruptLengthsEndTheWalk) {
  FakeFirmware fw;
  for (UINT16 length : {0, 4, 7}) {
    HobList list;
    list.Add(1, 56).Add(2, length < 8 ? 8 : length).Add(SUPPORT_HOB_TYPE_UEFI_CAPSULE, 24).End().Seal();
    // Give the second HOB its corrupt length only now, so the list stays laid out.
    auto *second = static_cast<UINT8 *>(list.At(1));
    std::memcpy(second + 2, &length, 2);
    VOID *hob = list.At(0);
    EXPECT_EQ(NextCapsuleHob(&hob), EFI_NOT_FOUND) << "length " << length;
    EXPECT_EQ(hob, list.At(0));
  }
}

TEST(NextCapsuleHob, NullAddressOrHob) {
  FakeFirmware fw;
  EXPECT_EQ(NextCapsuleHob(nullptr), EFI_INVALID_PARAMETER);
  VOID *none = nullptr;
  EXPECT_EQ(NextCapsuleHob(&none), EFI_INVALID_PARAMETER);
}
