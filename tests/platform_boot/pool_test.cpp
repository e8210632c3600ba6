// Pool accounting, injected failures, the leak report, bad frees, CRC32.
#include "fixture.h"

namespace host_test {
namespace {

using PoolTest = BootTest;

// Checks the pool's bookkeeping from the caller's side: allocations and frees go through the boot
// services, and the totals, leaks and faults are read from the platform. In this test the live
// total peaks at 100 + 50 + 8 = 158 bytes and drops to 58 once the first block is freed, while the
// high-water marks stay. Tests that end with a clean report have to free whatever they allocated
// first.
TEST_F(PoolTest, AccountsByTypeWithHighWaterMark) {
  void *a, *b, *c;
  ASSERT_EQ(bs->AllocatePool(EfiBootServicesData, 100, &a), EFI_SUCCESS);
  ASSERT_EQ(bs->AllocatePool(EfiBootServicesData, 50, &b), EFI_SUCCESS);
  ASSERT_EQ(bs->AllocatePool(EfiRuntimeServicesData, 8, &c), EFI_SUCCESS);
  EXPECT_EQ(platform.pool().ByType(EfiBootServicesData).current, 150u);
  EXPECT_EQ(platform.pool().ByType(EfiRuntimeServicesData).current, 8u);
  bs->FreePool(a);
  EXPECT_EQ(platform.pool().Total().current, 58u);
  EXPECT_EQ(platform.pool().Total().high_water, 158u);
  EXPECT_EQ(platform.pool().ByType(EfiBootServicesData).high_water, 150u);
  EXPECT_EQ(bs->AllocatePool(EfiConventionalMemory, 8, &a), EFI_INVALID_PARAMETER);
  bs->FreePool(b);
  bs->FreePool(c);
  EXPECT_TRUE(platform.EndRun().Clean());
}

TEST_F(PoolTest, FailsTheNthAllocationOrAllFromN) {
  struct Case {
    bool from;
    // Counts from 1, starting when the failure is set: with n = 2 the second of the five
    // allocations fails.
    uint64_t n;
    std::vector<bool> ok;  // outcome of five allocations
  } cases[] = {
      {false, 2, {true, false, true, true, true}},
      {true, 3, {true, true, false, false, false}},
      {false, 1, {false, true, true, true, true}},
  };
  for (const auto &c : cases) {
    if (c.from)
      platform.pool().FailFrom(c.n);
    else
      platform.pool().FailNth(c.n);
    std::vector<bool> got;
    for (int i = 0; i < 5; ++i) {
      // A non-null start value shows that a failed allocation sets the pointer to null and does
      // not just leave it alone.
      void *p = reinterpret_cast<void *>(1);
      EFI_STATUS s = bs->AllocatePool(EfiBootServicesData, 16, &p);
      got.push_back(s == EFI_SUCCESS);
      if (s == EFI_SUCCESS)
        bs->FreePool(p);
      else
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_EQ(got, c.ok) << "n=" << c.n << " from=" << c.from;
    // Without this, a rule such as failing everything from the third allocation on would run into
    // the next case.
    platform.pool().ClearFailures();
  }
}

TEST_F(PoolTest, LeakReportListsLiveAllocationsAndBadFreesAreCaught) {
  uint64_t mark = platform.pool().Mark();
  void *a, *b;
  bs->AllocatePool(EfiBootServicesData, 24, &a);
  bs->AllocatePool(EfiLoaderData, 7, &b);
  bs->FreePool(a);
  // Allocations made since the mark and still live are reported; a was freed, so b alone is left.
  host::RunReport r = platform.EndRun(mark);
  ASSERT_EQ(r.leaks.size(), 1u);
  EXPECT_EQ(r.leaks[0].address, b);
  EXPECT_EQ(r.leaks[0].size, 7u);
  EXPECT_EQ(r.leaks[0].type, EfiLoaderData);
  EXPECT_NE(r.Text().find("7 bytes of EfiLoaderData"), std::string::npos) << r.Text();

  platform.faults().SetEcho(false);
  int local;
  EXPECT_EQ(bs->FreePool(a), EFI_INVALID_PARAMETER);  // twice
  // The address of a local variable never came from the pool, so it is refused and counted as a
  // fault like the double free.
  EXPECT_EQ(bs->FreePool(&local), EFI_INVALID_PARAMETER);
  EXPECT_EQ(platform.faults().Count(host::FaultKind::Pool), 2u);
  bs->FreePool(b);
}

TEST_F(PoolTest, PagesCopyMemAndSetMem) {
  EFI_PHYSICAL_ADDRESS addr = 0;
  ASSERT_EQ(bs->AllocatePages(AllocateAnyPages, EfiBootServicesData, 2, &addr), EFI_SUCCESS);
  EXPECT_EQ(addr % EFI_PAGE_SIZE, 0u);
  auto *p = reinterpret_cast<uint8_t *>(addr);
  bs->SetMem(p, 2 * EFI_PAGE_SIZE, 0x5A);
  // The last byte of the second page, so the fill must have covered both pages.
  EXPECT_EQ(p[2 * EFI_PAGE_SIZE - 1], 0x5A);
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(i);
  // Moves bytes 0 to 5 up by two. A plain forward copy would overwrite its own source and leave 1
  // in p[7], where a correct one leaves 5.
  bs->CopyMem(p + 2, p, 6);  // overlapping
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[7], 5);
  // For AllocateMaxAddress the value passed in is the highest address allowed, and the call
  // replaces it with the address chosen.
  EFI_PHYSICAL_ADDRESS low = 0xFFFFFFFF;
  ASSERT_EQ(bs->AllocatePages(AllocateMaxAddress, EfiBootServicesData, 1, &low), EFI_SUCCESS);
  EXPECT_LE(low, 0xFFFFFFFFu);
  EXPECT_EQ(bs->FreePages(low, 1), EFI_SUCCESS);
  EXPECT_EQ(bs->FreePages(addr, 2), EFI_SUCCESS);
  EXPECT_TRUE(platform.EndRun().Clean());
}

TEST_F(PoolTest, Crc32MatchesTheStandardCheckValueAndTheTablesCarryIt) {
  UINT32 crc = 0;
  // These nine digits are the usual check input for CRC-32, and their known result is compared
  // below.
  ASSERT_EQ(bs->CalculateCrc32("123456789", 9, &crc), EFI_SUCCESS);
  EXPECT_EQ(crc, 0xCBF43926u);
  EXPECT_EQ(bs->CalculateCrc32("x", 0, &crc), EFI_INVALID_PARAMETER);
  for (EFI_TABLE_HEADER *hdr : {&st->Hdr, &bs->Hdr}) {
    UINT32 stored = hdr->CRC32;
    // The header checksum counts its own field as zero, so the field is cleared to compute it and
    // restored for later users of the table.
    hdr->CRC32 = 0;
    EXPECT_EQ(host::Crc32(hdr, hdr->HeaderSize), stored);
    hdr->CRC32 = stored;
  }
  EXPECT_EQ(st->Hdr.Signature, EFI_SYSTEM_TABLE_SIGNATURE);
  EXPECT_EQ(bs->Hdr.Signature, EFI_BOOT_SERVICES_SIGNATURE);
  // Every member of the table is filled.
  auto **fn = reinterpret_cast<void **>(&bs->RaiseTPL);
  size_t count = (sizeof(EFI_BOOT_SERVICES) - sizeof(EFI_TABLE_HEADER)) / sizeof(void *);
  for (size_t i = 0; i < count; ++i)
    if (&fn[i] != &bs->Reserved) {
      EXPECT_NE(fn[i], nullptr) << "member " << i;
    }
}

}  // namespace
}  // namespace host_test
