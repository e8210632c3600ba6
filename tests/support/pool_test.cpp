// Table pointers, pool allocation, FreeAndClear and MemCompare.
#include <gtest/gtest.h>

#include <memory>

#include "support/pool.h"
#include "support/tables.h"
#include "test_firmware.h"

using supporttest::TestFirmware;

TEST(SupportLibraryInit, FillsTheSetOnceFromTheEntryArguments) {
  TestFirmware fw;
  EXPECT_EQ(gSupportST, fw.platform.SystemTable());
  EXPECT_EQ(gSupportBS, fw.platform.BootServices());
  EXPECT_EQ(gSupportRT, fw.platform.SystemTable()->RuntimeServices);
  EXPECT_NE(gSupportImageHandle, nullptr);

  EFI_SYSTEM_TABLE other{};
  EFI_HANDLE first = gSupportImageHandle;
  SupportLibraryInit(fw.NewHandle(), &other);
  EXPECT_EQ(gSupportST, fw.platform.SystemTable()) << "a filled set is kept";
  EXPECT_EQ(gSupportImageHandle, first);
  SupportLibraryInit(fw.NewHandle(), nullptr);
  EXPECT_EQ(gSupportST, fw.platform.SystemTable());
}

TEST(Pool, AllocationsAreBootServicesDataAndNullOnFailure) {
  TestFirmware fw;
  void *plain = AllocPool(16);
  ASSERT_NE(plain, nullptr);
  auto *zeroed = static_cast<UINT8 *>(AllocZeroPool(33));
  ASSERT_NE(zeroed, nullptr);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(zeroed[i], 0) << i;
  auto live = fw.LivePool();
  ASSERT_EQ(live.size(), 2u);
  for (const auto &block : live) EXPECT_EQ(block.type, EfiBootServicesData);
  EXPECT_EQ(live[1].size, 33u);

  fw.FailNextAllocation();
  EXPECT_EQ(AllocPool(8), nullptr);
  fw.FailNextAllocation();
  EXPECT_EQ(AllocZeroPool(8), nullptr);

  FreeAndClear(&plain);
  FreeAndClear(&zeroed);
  EXPECT_TRUE(fw.LivePool().empty());
}

namespace {

// A boot-services table standing for the engine's: it counts the frees that
// reach it, hands them on to the platform and can answer another status.
struct EngineTable {
  explicit EngineTable(TestFirmware &fw) : table(*fw.platform.BootServices()) {
    real = table.FreePool;
    table.FreePool = CountingFreePool;
    frees = 0;
    answer = EFI_SUCCESS;
  }
  EFI_BOOT_SERVICES table;
  static inline EFI_STATUS(EFIAPI *real)(VOID *) = nullptr;
  static inline int frees = 0;
  static inline EFI_STATUS answer = EFI_SUCCESS;
  static EFI_STATUS EFIAPI CountingFreePool(VOID *buffer) {
    ++frees;
    EFI_STATUS status = real(buffer);
    return EFI_ERROR(status) ? status : answer;
  }
};

}  // namespace

TEST(FreeAndClear, FreesClearsAndToleratesNull) {
  TestFirmware fw;
  EngineTable engine(fw);
  gFreeAndClearBS = &engine.table;
  FreeAndClear(static_cast<VOID **>(nullptr));
  CHAR16 *none = nullptr;
  FreeAndClear(&none);
  EXPECT_EQ(EngineTable::frees, 0) << "nothing to free";

  auto *text = static_cast<CHAR16 *>(AllocPool(8));
  FreeAndClear(&text);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(EngineTable::frees, 1);
  EXPECT_TRUE(fw.LivePool().empty());

  const UINT8 *constant = static_cast<const UINT8 *>(AllocPool(4));
  EngineTable::answer = EFI_DEVICE_ERROR;
  FreeAndClear(&constant);  // FreePool's refusal goes to the debug trace
  EXPECT_EQ(constant, nullptr) << "cleared even when FreePool refuses";
}

TEST(FreeAndClear, FreesThroughTheEngineTableWhenSet) {
  TestFirmware fw;
  EngineTable engine(fw);
  void *a = AllocPool(4);
  FreeAndClear(&a);
  EXPECT_EQ(EngineTable::frees, 0) << "without an engine table the library's own is used";

  gFreeAndClearBS = &engine.table;
  void *b = AllocPool(4);
  FreeAndClear(&b);
  EXPECT_EQ(EngineTable::frees, 1);
  EXPECT_TRUE(fw.LivePool().empty());
}

namespace {

int Sign(INTN v) { return (v > 0) - (v < 0); }

}  // namespace

TEST(MemCompare, SignAndEqualityOverEveryAlignment) {
  struct Case {
    size_t offsetA, offsetB, length;
    long diffAt;  // -1: equal
    UINT8 a, b;
    int sign;
  } cases[] = {
      {0, 0, 0, -1, 0, 0, 0},
      {3, 5, 0, -1, 0, 0, 0},
      {0, 0, 64, -1, 0, 0, 0},
      {3, 3, 61, -1, 0, 0, 0},
      {1, 2, 40, -1, 0, 0, 0},
      {0, 0, 64, 63, 2, 1, 1},
      {0, 0, 64, 17, 1, 2, -1},
      {3, 3, 40, 2, 9, 8, 1},         // in the bytes before the boundary
      {3, 3, 40, 12, 8, 9, -1},       // in a whole word
      {3, 3, 40, 39, 9, 8, 1},        // in the tail
      {5, 5, 11, 10, 1, 0, 1},        // the last byte of an unaligned 8-byte run
      {7, 1, 9, 8, 0, 1, -1},         // different misalignment: byte by byte
      {0, 0, 7, 6, 1, 0, 1},          // shorter than a word
      {0, 0, 16, 3, 0x80, 0x01, -1},  // bytes compare as signed values
      {2, 2, 16, 12, 0x7F, 0xFF, 1},
  };
  for (const auto &c : cases) {
    // Buffers of exactly offset + length bytes on an 8-byte-aligned heap
    // block: a read past the end is an AddressSanitizer error.
    std::unique_ptr<UINT8[]> a(new UINT8[c.offsetA + c.length]);
    std::unique_ptr<UINT8[]> b(new UINT8[c.offsetB + c.length]);
    for (size_t i = 0; i < c.length; ++i) a[c.offsetA + i] = b[c.offsetB + i] = static_cast<UINT8>(i * 7 + 1);
    if (c.diffAt >= 0) {
      a[c.offsetA + c.diffAt] = c.a;
      b[c.offsetB + c.diffAt] = c.b;
    }
    INTN r = MemCompare(a.get() + c.offsetA, b.get() + c.offsetB, c.length);
    EXPECT_EQ(Sign(r), c.sign) << "offsets " << c.offsetA << "/" << c.offsetB << " length " << c.length << " diff at " << c.diffAt;
    if (c.diffAt >= 0) {
      EXPECT_EQ(r, static_cast<INT8>(c.a) - static_cast<INT8>(c.b));
    }
  }
}
