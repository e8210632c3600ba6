// ReadVariableGrow: the first read, the grow path and every failure; and
// WriteVariableIfChanged.
#include <gtest/gtest.h>

#include <cstring>

#include "test_firmware.h"
#include "support/pool.h"
#include "support/tables.h"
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

// WriteVariableIfChanged: a write that would change nothing is left out; any
// difference (bytes, length, attributes) is written; deleting a missing
// variable writes nothing; appending is always passed on.
TEST_F(ReadVariableGrowTest, OnlyWritesThatChangeSomethingReachTheStore) {
  const std::vector<UINT8> same = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<UINT8> other = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11};
  const std::vector<UINT8> shorter = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  struct Case {
    const char *what;
    const CHAR16 *name;
    UINT32 attributes;
    std::vector<UINT8> data;
    EFI_STATUS status;
    bool written;
  } cases[] = {
      {"the same value", u"Setup", kAttributes, same, EFI_SUCCESS, false},
      {"another byte", u"Setup", kAttributes, other, EFI_SUCCESS, true},
      {"shorter", u"Setup", kAttributes, shorter, EFI_SUCCESS, true},
      // Passed on, for the store to refuse as it does.
      {"other attributes", u"Setup", kAttributes | EFI_VARIABLE_RUNTIME_ACCESS, same, EFI_INVALID_PARAMETER, true},
      {"appended", u"Setup", kAttributes | EFI_VARIABLE_APPEND_WRITE, same, EFI_SUCCESS, true},
      {"a new variable", u"Fresh", kAttributes, same, EFI_SUCCESS, true},
      {"deleting a missing one", u"Missing", kAttributes, {}, EFI_NOT_FOUND, false},
      {"deleting a stored one", u"Setup", kAttributes, {}, EFI_SUCCESS, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fw.SetVariable(u"Setup", kVendor, kAttributes, same);
    host::VariableStore &store = fw.runtime.Variables();
    store.ClearCalls();
    EXPECT_EQ(WriteVariableIfChanged(gSupportRT, c.name, &kVendor, c.attributes, c.data.size(), c.data.empty() ? nullptr : c.data.data()),
              c.status);
    size_t sets = 0;
    for (const host::VariableCall &call : store.Calls()) sets += call.op == host::VariableCall::kSet;
    EXPECT_EQ(sets, c.written ? 1u : 0u);
    if (c.written && c.status == EFI_SUCCESS && !c.data.empty()) {
      UINTN size = 0;
      VOID *buffer = nullptr;
      ASSERT_EQ(ReadVariableGrow(c.name, &kVendor, nullptr, &size, &buffer), EFI_SUCCESS);
      EXPECT_EQ(std::vector<UINT8>(static_cast<UINT8 *>(buffer), static_cast<UINT8 *>(buffer) + size),
                c.attributes & EFI_VARIABLE_APPEND_WRITE ? [&] { std::vector<UINT8> v = same; v.insert(v.end(), same.begin(), same.end()); return v; }()
                                                         : c.data);
      FreeAndClear(&buffer);
    }
  }
  EXPECT_EQ(WriteVariableIfChanged(nullptr, u"Setup", &kVendor, kAttributes, 1, same.data()), EFI_INVALID_PARAMETER);
}
