#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/hooks.h"
#include "driver/hook_handlers.h"
#include "platform/devices/sata/sata_bus.h"
#include "tests/common/test_firmware.h"

namespace {

std::vector<std::string> calls;
VOID *seenA = nullptr;
VOID *seenB = nullptr;

VOID First() { calls.push_back("first"); }
VOID Second() { calls.push_back("second"); }
VOID Default() { calls.push_back("default"); }
VOID ArgsHandler(VOID *a, VOID *b) {
  calls.push_back("args");
  seenA = a;
  seenB = b;
}
VOID ArgsDefault(VOID *a, VOID *b) {
  calls.push_back("args-default");
  seenA = a;
  seenB = b;
}
UINTN ObjectSeven(VOID *) { return 7; }
UINTN ObjectNine(VOID *) { return 9; }
UINTN ObjectDefault(VOID *a) { return reinterpret_cast<UINTN>(a) + 1; }
BOOLEAN DrewNothing() { return 0x00; }
BOOLEAN DrewOne() { return 0x01; }
BOOLEAN DrewHighBits() { return 0x02; }
UINT32 KeyChanger(HOOK_KEY_RECORD *key) {
  UINT32 code = key->Bytes[0];
  std::memset(key->Bytes, 0xEE, sizeof(key->Bytes));
  return code + 100;
}
UINT32 KeyReader(HOOK_KEY_RECORD *key) { return key->Bytes[0] == 0xEE ? 0xBAD : key->Bytes[0] + 200u; }
UINT32 MouseOne(VOID *) { return 1; }
UINT32 MouseTwo(VOID *) { return 2; }
UINTN ColorsFive(UINT8 *c1, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *,
                 UINT8 *, UINT8 *c15) {
  if (c1 != nullptr) *c1 = 0x55;
  if (c15 != nullptr) *c15 = 0x56;
  return 5;
}

constexpr UINT32 kTwoHandlers = 0xFFFF0101;
constexpr UINT32 kEmptyOnly = 0xFFFF0102;
constexpr UINT32 kNoHandlers = 0xFFFF0103;
constexpr UINT32 kArgs = 0xFFFF0104;
constexpr UINT32 kObject = 0xFFFF0105;
constexpr UINT32 kAbsent = 0xFFFF0199;

// A table in the linked table's form, with ids of its own plus the hooks
// that have their own entry routines.
const HOOK_RECORD kTestTable[] = {
    {kTwoHandlers, HOOK_RECORD_ENTRY, HOOK_HANDLER()},
    {kTwoHandlers, HOOK_RECORD_HANDLER, HOOK_HANDLER(First)},
    {kTwoHandlers, HOOK_RECORD_HANDLER, HOOK_HANDLER()},
    {kTwoHandlers, HOOK_RECORD_HANDLER, HOOK_HANDLER(Second)},
    {kEmptyOnly, HOOK_RECORD_ENTRY, HOOK_HANDLER()},
    {kEmptyOnly, HOOK_RECORD_HANDLER, HOOK_HANDLER()},
    {kArgs, HOOK_RECORD_ENTRY, HOOK_HANDLER()},
    {kArgs, HOOK_RECORD_HANDLER, HOOK_HANDLER(ArgsHandler)},
    {kArgs, HOOK_RECORD_HANDLER, HOOK_HANDLER(ArgsHandler)},
    {kObject, HOOK_RECORD_ENTRY, HOOK_HANDLER()},
    {kObject, HOOK_RECORD_HANDLER, HOOK_HANDLER(ObjectSeven)},
    {kObject, HOOK_RECORD_HANDLER, HOOK_HANDLER(ObjectNine)},
    {HOOK_BOOT_PASSWORD, HOOK_RECORD_ENTRY, HOOK_HANDLER()},
    {HOOK_BOOT_PASSWORD, HOOK_RECORD_HANDLER, HOOK_HANDLER(DrewOne)},
    {HOOK_BOOT_PASSWORD, HOOK_RECORD_HANDLER, HOOK_HANDLER(DrewNothing)},
    {HOOK_BOOT_PASSWORD, HOOK_RECORD_HANDLER, HOOK_HANDLER(DrewHighBits)},
    {HOOK_MAP_KEY_ACTION, HOOK_RECORD_ENTRY, HOOK_HANDLER()},
    {HOOK_MAP_KEY_ACTION, HOOK_RECORD_HANDLER, HOOK_HANDLER(KeyChanger)},
    {HOOK_MAP_KEY_ACTION, HOOK_RECORD_HANDLER, HOOK_HANDLER(KeyReader)},
    {HOOK_MAP_MOUSE_ACTION, HOOK_RECORD_ENTRY, HOOK_HANDLER()},
    {HOOK_MAP_MOUSE_ACTION, HOOK_RECORD_HANDLER, HOOK_HANDLER(MouseTwo)},
    {HOOK_MAP_MOUSE_ACTION, HOOK_RECORD_HANDLER, HOOK_HANDLER(MouseOne)},
    {HOOK_GET_COLORS, HOOK_RECORD_ENTRY, HOOK_HANDLER()},
    {HOOK_GET_COLORS, HOOK_RECORD_HANDLER, HOOK_HANDLER(ColorsFive)},
    {kNoHandlers, HOOK_RECORD_ENTRY, HOOK_HANDLER()},
    {0, HOOK_RECORD_ENTRY, HOOK_HANDLER()},
};

class HookDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gHookTable = kTestTable;
    calls.clear();
    seenA = seenB = nullptr;
  }
  void TearDown() override { gHookTable = HOOK_TABLE; }
};

TEST_F(HookDispatchTest, FindHookRangeGivesHandlerIndices) {
  struct Case {
    UINT32 id;
    UINTN first, last;
  } cases[] = {{kTwoHandlers, 1, 3}, {kEmptyOnly, 5, 5}, {kArgs, 7, 8}, {kNoHandlers, 25, 24}, {kAbsent, 0, 0}, {0, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    UINTN first = 99, last = 99;
    EXPECT_EQ(FindHookRange(c.id, &first, &last), c.first);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
}

TEST_F(HookDispatchTest, HandlersRunInOrderAndDefaultsOnlyWhenAbsent) {
  int a = 0, b = 0;
  struct Case {
    const char *name;
    std::function<void()> run;
    std::vector<std::string> expected;
  } cases[] = {
      {"two handlers around an empty one", [] { RunHook(kTwoHandlers, Default); }, {"first", "second"}},
      {"only the empty handler: nothing, no default", [] { RunHook(kEmptyOnly, Default); }, {}},
      {"no handlers at all", [] { RunHook(kNoHandlers, Default); }, {}},
      {"absent id runs the default", [] { RunHook(kAbsent, Default); }, {"default"}},
      {"absent id without a default", [] { RunHook(kAbsent, nullptr); }, {}},
      {"arguments reach every handler", [&] { RunHookWithArgs(kArgs, ArgsDefault, &a, &b); }, {"args", "args"}},
      {"absent id gets the caller's arguments", [&] { RunHookWithArgs(kAbsent, ArgsDefault, &a, &b); }, {"args-default"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    seenA = seenB = nullptr;
    c.run();
    EXPECT_EQ(calls, c.expected);
    if (!c.expected.empty() && c.expected[0].rfind("args", 0) == 0) {
      EXPECT_EQ(seenA, &a);
      EXPECT_EQ(seenB, &b);
    }
  }
}

TEST_F(HookDispatchTest, ObjectDispatchReturnsTheLastResult) {
  int x = 0;
  EXPECT_EQ(RunHookWithObject(kObject, ObjectDefault, &x), 9u);
  EXPECT_EQ(RunHookWithObject(kNoHandlers, ObjectDefault, &x), 0u);
  EXPECT_EQ(RunHookWithObject(kEmptyOnly, ObjectDefault, &x), 0u);
  EXPECT_EQ(RunHookWithObject(kAbsent, ObjectDefault, reinterpret_cast<VOID *>(41)), 42u);
}

TEST_F(HookDispatchTest, BootPasswordResultsAreOred) { EXPECT_EQ(RunBootPasswordHook(), 0x03); }

TEST_F(HookDispatchTest, EachKeyHandlerGetsAFreshCopyOfTheRecord) {
  HOOK_KEY_RECORD key{};
  key.Bytes[0] = 5;
  EXPECT_EQ(RunMapKeyHook(&key), 205u);
  EXPECT_EQ(key.Bytes[0], 5);  // the caller's record is not touched
}

TEST_F(HookDispatchTest, MouseAndColourHooksReturnTheLastHandlersValue) {
  EXPECT_EQ(RunMapMouseHook(nullptr), 1u);
  UINT8 first = 0, last = 0;
  EXPECT_EQ(RunColorSchemeHook(&first, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, &last),
            5u);
  EXPECT_EQ(first, 0x55);
  EXPECT_EQ(last, 0x56);
}

TEST_F(HookDispatchTest, OwnEntriesFallBackToTheirDefaultsWhenAbsent) {
  const HOOK_RECORD bare[] = {{0, HOOK_RECORD_ENTRY, HOOK_HANDLER()}};
  gHookTable = bare;
  EXPECT_EQ(RunBootPasswordHook(), CheckBootPassword());
  HOOK_KEY_RECORD key{};
  EXPECT_EQ(RunMapKeyHook(&key), 0u);
  UINT8 c[15] = {};
  EXPECT_EQ(RunColorSchemeHook(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9], &c[10], &c[11], &c[12], &c[13], &c[14]),
            0u);
  EXPECT_EQ(c[0], 0x70);
  EXPECT_EQ(c[1], 0x08);
  EXPECT_EQ(c[14], 0x10);
}

// The linked table: every hook in id order with its handler count, the last
// hook without handlers, then the terminator hook with one empty handler.
TEST(HookTable, ListsEveryHookWithItsHandlers) {
  const UINTN counts[] = {6, 2, 3, 1, 2, 1, 1, 2, 3, 2, 6, 2, 2, 3, 1, 1, 1, 1, 1,
                          1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 5, 1, 1, 1, 4, 2, 1, 1, 4, 0};
  static_assert(sizeof(counts) / sizeof(counts[0]) == 0x27);
  UINTN expectedFirst = 1;
  for (UINT32 n = 1; n <= 0x27; ++n) {
    SCOPED_TRACE(n);
    UINTN first = 0, last = 0;
    ASSERT_EQ(FindHookRange(0xFFFF0000u | n, &first, &last), expectedFirst);
    EXPECT_EQ(HOOK_TABLE[first - 1].Role, HOOK_RECORD_ENTRY);
    EXPECT_NE(HOOK_TABLE[first - 1].Routine.Kind, HOOK_HANDLER_EMPTY);  // every hook has its own entry
    EXPECT_EQ(last + 1 - first, counts[n - 1]);
    expectedFirst = last + 2;
  }
  UINTN first = 0, last = 0;
  ASSERT_EQ(FindHookRange(HOOK_TERMINATOR, &first, &last), expectedFirst);
  EXPECT_EQ(last, first);
  EXPECT_EQ(HOOK_TABLE[first].Routine.Kind, HOOK_HANDLER_EMPTY);
  EXPECT_EQ(HOOK_TABLE[last + 1].Id, 0u);
  EXPECT_EQ(FindHookRange(0xFFFF0028, &first, &last), 0u);
}

TEST(HookTable, HandlersOfTheVariableHooksAreTheListedOnes) {
  UINTN first = 0, last = 0;
  FindHookRange(HOOK_POLL_POST_KEYS, &first, &last);
  EXPECT_EQ(HOOK_TABLE[first].Routine.Args, &PollPostKeys);
  EXPECT_EQ(HOOK_TABLE[first - 1].Routine.Notify, &RunPollPostKeysHook);
  FindHookRange(HOOK_MAP_KEY_ACTION, &first, &last);
  EXPECT_EQ(HOOK_TABLE[first].Routine.Key, &MapKeyToAction);
  FindHookRange(HOOK_BOOT_PASSWORD, &first, &last);
  EXPECT_EQ(HOOK_TABLE[first].Routine.Bool, &CheckUserPasswordPolicy);
  EXPECT_EQ(HOOK_TABLE[last].Routine.Bool, &WatchHddSecurity);
  FindHookRange(HOOK_VARIABLE_CHANGED, &first, &last);
  EXPECT_EQ(HOOK_TABLE[first].Routine.Kind, HOOK_HANDLER_EMPTY);
  FindHookRange(HOOK_SPARE_10, &first, &last);
  EXPECT_EQ(HOOK_TABLE[first].Routine.Object, &ReturnZero);
}

// DisableSataSettingsPreservation over simulated buses.
class SataTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(fw.LiveAllocations(), 0u); }
  testfw::Firmware fw;
};

TEST_F(SataTest, OnlyPresentDrivesOfferingPreservationGetTheCommand) {
  host::SataBus bus;
  bus.AddDevice(SATA_PORT_ABSENT, SATA_DEVICE_STATUS_PRESENT, SATA_FEATURE_SSP_SUPPORTED);  // unused record
  bus.AddDevice(1, 0, SATA_FEATURE_SSP_SUPPORTED);                                         // not present
  size_t taken = bus.AddDevice(2, SATA_DEVICE_STATUS_PRESENT | 0x01, SATA_FEATURE_SSP_SUPPORTED | 0x100);
  bus.AddDevice(3, SATA_DEVICE_STATUS_PRESENT, SATA_FEATURE_SSP_SUPPORTED | SATA_FEATURE_SSP_LOCKED);
  bus.AddDevice(4, SATA_DEVICE_STATUS_PRESENT, 0);
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(bus.Install(fw.BootServices(), &handle), EFI_SUCCESS);

  EXPECT_EQ(DisableSataSettingsPreservation(), EFI_SUCCESS);
  ASSERT_EQ(bus.Commands().size(), 1u);
  EXPECT_EQ(bus.Commands()[0].Device, taken);
  SATA_COMMAND_BLOCK expected{};
  expected.Features = 0x90;
  expected.SectorCount = 6;
  expected.Command = 0xEF;
  EXPECT_EQ(std::memcmp(&bus.Commands()[0].Block, &expected, sizeof(expected)), 0);
}

TEST_F(SataTest, BeforeResetHookReachesEveryBusPastTwoHundredFiftyFiveHandles) {
  std::vector<std::unique_ptr<host::SataBus>> buses;
  for (int i = 0; i < 300; ++i) {
    buses.push_back(std::make_unique<host::SataBus>());
    buses.back()->AddDevice(0, SATA_DEVICE_STATUS_PRESENT, SATA_FEATURE_SSP_SUPPORTED);
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(buses.back()->Install(fw.BootServices(), &handle), EFI_SUCCESS);
  }
  RunHook(HOOK_BEFORE_RESET, nullptr);
  for (const auto &bus : buses) EXPECT_EQ(bus->Commands().size(), 1u);
}

TEST_F(SataTest, NoBusIsNotAnError) {
  EXPECT_EQ(DisableSataSettingsPreservation(), EFI_NOT_FOUND);
  RunHook(HOOK_BEFORE_RESET, nullptr);
}

}  // namespace
