// ReadVariableGrow: the first read, the grow path and every failure.
#include <gtest/gtest.h>

#include <cstring>

#include "test_firmware.h"
#include "support/pool.h"
#include "support/variable.h"

using supporttest::TestFirmware;

namespace {

constexpr EFI_GUID kVendor = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr UINT32 kAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

class ReadVariableGrowTest : public ::testing::Test {
 protected:
  void SetUp() override { fw.SetVariable(u"Setup", kVendor, kAttributes, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}); }
  void TearDown() override { EXPECT_TRUE(fw.LivePool().empty()) << "pool buffers leaked"; }
  TestFirmware fw;
};

}  // namespace

TEST_F(ReadVariableGrowTest, MissingVariableWithoutBufferLeavesItNull) {
  UINTN size = 1234;
  VOID *buffer = nullptr;
  EXPECT_EQ(ReadVariableGrow(u"Missing", &kVendor, nullptr, &size, &buffer), EFI_NOT_FOUND);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(size, 0u) << "a null buffer makes the size 0 first";
  EXPECT_EQ(fw.Allocations(), 0u);
}

TEST_F(ReadVariableGrowTest, NullBufferGrowsToTheVariable) {
  UINTN size = 0;
  VOID *buffer = nullptr;
  UINT32 attributes = 0;
  EXPECT_EQ(ReadVariableGrow(u"Setup", &kVendor, &attributes, &size, &buffer), EFI_SUCCESS);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(attributes, kAttributes);
  EXPECT_EQ(static_cast<UINT8 *>(buffer)[9], 10);
  EXPECT_EQ(fw.getVariableCalls, 2);
  FreeAndClear(&buffer);
}

TEST_F(ReadVariableGrowTest, BigEnoughBufferIsKept) {
  UINTN size = 32;
  VOID *buffer = AllocPool(size);
  VOID *original = buffer;
  EXPECT_EQ(ReadVariableGrow(u"Setup", &kVendor, nullptr, &size, &buffer), EFI_SUCCESS);
  EXPECT_EQ(buffer, original);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(fw.getVariableCalls, 1);
  FreeAndClear(&buffer);
}

TEST_F(ReadVariableGrowTest, SmallBufferIsFreedAndReplaced) {
  UINTN size = 4;
  VOID *buffer = AllocPool(size);
  VOID *original = buffer;
  EXPECT_EQ(ReadVariableGrow(u"Setup", &kVendor, nullptr, &size, &buffer), EFI_SUCCESS);
  EXPECT_EQ(fw.Owns(original), false) << "the old buffer is freed";
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(std::memcmp(buffer, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 10), 0);
  FreeAndClear(&buffer);
}

TEST_F(ReadVariableGrowTest, FailedGrowGivesOutOfResourcesAndNull) {
  UINTN size = 4;
  VOID *buffer = AllocPool(size);
  fw.FailNextAllocation();
  EXPECT_EQ(ReadVariableGrow(u"Setup", &kVendor, nullptr, &size, &buffer), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(buffer, nullptr) << "the old buffer is gone and no new one came";
  EXPECT_EQ(size, 10u) << "the size the variable needs";
}

TEST_F(ReadVariableGrowTest, SecondReadStatusIsReturned) {
  // The variable grows between the two reads.
  fw.beforeGetVariable = [this](int call) {
    if (call == 1) fw.SetVariable(u"Setup", kVendor, kAttributes, std::vector<uint8_t>(50, 7));
  };
  UINTN size = 0;
  VOID *buffer = nullptr;
  EXPECT_EQ(ReadVariableGrow(u"Setup", &kVendor, nullptr, &size, &buffer), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 50u);
  EXPECT_NE(buffer, nullptr) << "the buffer stays the caller's";
  FreeAndClear(&buffer);
}

TEST_F(ReadVariableGrowTest, OtherErrorsComeBackAsTheyAre) {
  UINTN size = 16;
  VOID *buffer = AllocPool(size);
  VOID *original = buffer;
  fw.forcedGetVariable = EFI_DEVICE_ERROR;
  EXPECT_EQ(ReadVariableGrow(u"Setup", &kVendor, nullptr, &size, &buffer), EFI_DEVICE_ERROR);
  EXPECT_EQ(buffer, original);
  EXPECT_EQ(size, 16u);
  FreeAndClear(&buffer);
}

TEST_F(ReadVariableGrowTest, NullArgumentsAreRefused) {
  UINTN size = 0;
  VOID *buffer = nullptr;
  EXPECT_EQ(ReadVariableGrow(nullptr, &kVendor, nullptr, &size, &buffer), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ReadVariableGrow(u"Setup", nullptr, nullptr, &size, &buffer), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ReadVariableGrow(u"Setup", &kVendor, nullptr, nullptr, &buffer), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ReadVariableGrow(u"Setup", &kVendor, nullptr, &size, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(fw.getVariableCalls, 0);
}
