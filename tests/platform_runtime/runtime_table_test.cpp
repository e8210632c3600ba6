// The runtime-services table itself, ResetSystem ending the run, and the
// recorded capsule and counter services.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/run_end.h"
#include "platform/boot/crc32.h"
#include "platform/runtime/runtime_services.h"
#include "tests/platform_runtime/fixture.h"

namespace {

using RuntimeTable = RuntimeFixture;

TEST_F(RuntimeTable, HeaderAndEveryMemberAreFilled) {
  EXPECT_EQ(rt->Hdr.Signature, EFI_RUNTIME_SERVICES_SIGNATURE);
  EXPECT_EQ(rt->Hdr.HeaderSize, sizeof(EFI_RUNTIME_SERVICES));
  EXPECT_EQ(rt->Hdr.Revision >> 16, 2u);
  EFI_RUNTIME_SERVICES copy;
  std::memcpy(&copy, rt, sizeof copy);
  copy.Hdr.CRC32 = 0;
  EXPECT_EQ(rt->Hdr.CRC32, host::Crc32(&copy, sizeof copy));
  const auto *members = reinterpret_cast<void *const *>(reinterpret_cast<const uint8_t *>(rt) + sizeof(EFI_TABLE_HEADER));
  for (size_t i = 0; i < (sizeof(EFI_RUNTIME_SERVICES) - sizeof(EFI_TABLE_HEADER)) / sizeof(void *); ++i)
    EXPECT_NE(members[i], nullptr) << "member " << i;
  EXPECT_THROW(host::RuntimeServices second(clock_), std::logic_error);
}

TEST_F(RuntimeTable, ResetSystemIsRecordedAndUnwindsToTheHarness) {
  char reason[] = "update";
  bool returned = false;
  try {
    rt->ResetSystem(EfiResetWarm, EFI_ABORTED, sizeof reason, reason);
    returned = true;
  } catch (const host::RunEnded &end) {
    EXPECT_EQ(end.type, EfiResetWarm);
    EXPECT_EQ(end.status, EFI_ABORTED);
  }
  EXPECT_FALSE(returned);
  ASSERT_EQ(rt_.Resets().size(), 1u);
  EXPECT_EQ(rt_.Resets()[0].type, EfiResetWarm);
  EXPECT_EQ(rt_.Resets()[0].data.size(), sizeof reason);
  EXPECT_THROW(rt->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr), host::RunEnded);
  EXPECT_EQ(rt_.Resets().size(), 2u);
}

TEST_F(RuntimeTable, CapsulesAreRecordedAndUnsupported) {
  EFI_CAPSULE_HEADER cap{};
  cap.Flags = 0x10000;
  cap.HeaderSize = sizeof cap;
  EFI_CAPSULE_HEADER *list[] = {&cap};
  EXPECT_EQ(rt->UpdateCapsule(list, 1, 0), EFI_UNSUPPORTED);
  UINT64 max = 0;
  EFI_RESET_TYPE type{};
  EXPECT_EQ(rt->QueryCapsuleCapabilities(list, 1, &max, &type), EFI_UNSUPPORTED);
  ASSERT_EQ(rt_.CapsuleCalls().size(), 2u);
  EXPECT_EQ(rt_.CapsuleCalls()[0].op, host::CapsuleCall::kUpdate);
  ASSERT_EQ(rt_.CapsuleCalls()[0].headers.size(), 1u);
  EXPECT_EQ(rt_.CapsuleCalls()[0].headers[0].Flags, 0x10000u);
  EXPECT_EQ(rt_.CapsuleCalls()[1].op, host::CapsuleCall::kQuery);
}

TEST_F(RuntimeTable, HighMonotonicCountRises) {
  UINT32 a = 0, b = 0;
  ASSERT_EQ(rt->GetNextHighMonotonicCount(&a), EFI_SUCCESS);
  ASSERT_EQ(rt->GetNextHighMonotonicCount(&b), EFI_SUCCESS);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(rt->GetNextHighMonotonicCount(nullptr), EFI_INVALID_PARAMETER);
}

}  // namespace
