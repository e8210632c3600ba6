#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/hooks.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "engine/store/variable_cache_links.h"
#include "post/boot/boot_options.h"
#include "support/pool.h"
#include "tests/engine_setupdata/setup_data_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testfw::kVendor;

int changedHooks = 0;
VOID CountChange() { ++changedHooks; }

const HOOK_RECORD kCountingTable[] = {
    {HOOK_VARIABLE_CHANGED, HOOK_RECORD_ENTRY, HOOK_HANDLER()},
    {HOOK_VARIABLE_CHANGED, HOOK_RECORD_HANDLER, HOOK_HANDLER(CountChange)},
    {0, HOOK_RECORD_ENTRY, HOOK_HANDLER()},
};

CHAR8 kEnglish[] = "en-US";
CHAR8 kFrench[] = "fr-FR";
CHAR8 kGerman[] = "de-DE";
LANGUAGE_ENTRY kLanguages[] = {{kEnglish, nullptr, nullptr, 0}, {kFrench, nullptr, nullptr, 0}, {kGerman, nullptr, nullptr, 0}};

Bytes Entry(UINT32 index) {
  const VARIABLE_CACHE_ENTRY &e = gVariableCache[index];
  const uint8_t *p = static_cast<const uint8_t *>(e.Buffer);
  return p == nullptr ? Bytes{} : Bytes(p, p + e.Size);
}

Bytes U16s(std::initializer_list<uint16_t> values) {
  Bytes out;
  for (uint16_t v : values) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  return out;
}

class VariableCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gHookTable = kCountingTable;
    changedHooks = 0;
    SettingWritten = 0;
    PostStatus = 0;
  }
  void TearDown() override {
    testfw::ReleaseEngineState();
    gHookTable = HOOK_TABLE;
    LanguageList = nullptr;
    LanguageCount = 0;
    BootOptionList = DriverOptionList = nullptr;
    BootOptionCount = DriverOptionCount = 0;
    BootDisabledMarker = DriverDisabledMarker = 0xFFFF;
    EXPECT_EQ(fw.LiveAllocations(), 0u);
  }
  void Map(const setupdata::SetupDataDesc &desc = testfw::SmallBoard()) {
    FreeSetupData();
    images.push_back(std::make_unique<testfw::DriverImage>(fw, std::vector<host::FvSection>{testfw::SetupDataSection(desc)}));
    ASSERT_EQ(LoadSetupDataSection(images.back()->Handle()), EFI_SUCCESS);
    ASSERT_EQ(MapSetupData(), EFI_SUCCESS);
  }
  void Build() { ASSERT_EQ(BuildVariableCache(&gVariableCache, nullptr), EFI_SUCCESS); }

  testfw::Firmware fw;
  std::vector<std::unique_ptr<testfw::DriverImage>> images;
};

// Byte-range reads and writes of the working cache.
TEST_F(VariableCacheTest, ByteRangeAccessTable) {
  fw.PutVariable(u"VarG0", kVendor, {1, 2, 3, 4, 5, 6, 7, 8});  // index 6, 8 bytes
  fw.PutVariable(u"VarD0", kVendor, {9, 9, 9, 9});               // index 3, 4 bytes
  Map();
  Build();

  struct Case {
    const char *name;
    UINT8 mode;
    UINT32 index;
    UINTN offset, size;
    Bytes data;  // written, or expected read
    EFI_STATUS status;
    Bytes entryAfter;
  } cases[] = {
      {"read past the end gives zeros", CACHE_SLOT_READ, 6, 6, 4, {7, 8, 0, 0}, EFI_SUCCESS, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"read entirely past the end", CACHE_SLOT_READ, 6, 20, 2, {0, 0}, EFI_SUCCESS, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"write past the end grows", CACHE_SLOT_WRITE, 3, 10, 1, {0x77}, EFI_SUCCESS, {9, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0x77}},
      {"write into a missing variable creates it", CACHE_SLOT_WRITE, 2, 1, 1, {0x42}, EFI_SUCCESS, {0, 0x42}},
      {"read of a missing variable", CACHE_SLOT_READ, 9, 0, 2, {0, 0}, EFI_INVALID_PARAMETER, {}},
      {"index at the variable count", CACHE_SLOT_READ, 31, 0, 1, {0}, EFI_INVALID_PARAMETER, {}},
      {"index far out of range", CACHE_SLOT_WRITE, 0xFFFFFFFF, 0, 1, {1}, EFI_INVALID_PARAMETER, {}},
      {"size 0", CACHE_SLOT_READ, 6, 0, 0, {}, EFI_INVALID_PARAMETER, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"offset that would wrap", CACHE_SLOT_WRITE, 6, ~UINTN(0), 2, {1, 1}, EFI_INVALID_PARAMETER, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes buffer = c.data;
    if (c.mode == CACHE_SLOT_READ) std::fill(buffer.begin(), buffer.end(), 0xCC);
    EXPECT_EQ(AccessCacheSlot(c.mode, gVariableCache, c.index, c.offset, c.size, buffer.empty() ? static_cast<VOID *>(&buffer) : buffer.data()),
              c.status);
    if (c.mode == CACHE_SLOT_READ && c.status == EFI_SUCCESS) {
      EXPECT_EQ(buffer, c.data);
    }
    if (c.index < 31) {
      EXPECT_EQ(Entry(c.index), c.entryAfter);
    }
  }
  EXPECT_EQ(AccessCacheSlot(CACHE_SLOT_READ, gVariableCache, 6, 0, 1, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(VariableCacheTest, GrowthFailureKeepsTheEntry) {
  fw.PutVariable(u"VarD0", kVendor, {9, 9});
  Map();
  Build();
  fw.FailAllocation(1);
  UINT8 value = 1;
  EXPECT_EQ(AccessCacheSlot(CACHE_SLOT_WRITE, gVariableCache, 3, 4, 1, &value), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Entry(3), (Bytes{9, 9}));
}

// A variable table that grew after the cache was made: indices past the
// cache's own entries are refused, never read or written.
TEST_F(VariableCacheTest, IndicesPastTheCachesOwnEntriesAreRefused) {
  Map();
  Build();
  setupdata::SetupDataDesc bigger = testfw::SmallBoard();
  bigger.Variable(39) = testfw::NamedVariable(u"Late", 4);
  VARIABLE_CACHE_ENTRY *cache = gVariableCache;
  UINT32 count = gVariableCacheCount;
  gVariableCache = nullptr;  // keep the old cache across the remap
  gVariableCacheCount = 0;
  Map(bigger);
  gVariableCache = cache;
  gVariableCacheCount = count;
  ASSERT_EQ(GetVariableCount(), 40u);
  UINT8 value = 5;
  EXPECT_EQ(WriteCachedValue(35, 0, 1, &value), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ReadCachedValue(35, 0, 1, &value, 0), EFI_INVALID_PARAMETER);
  UINTN size = 0;
  EXPECT_EQ(GetCachedVariable(35, &size), nullptr);
}

TEST_F(VariableCacheTest, OrdinaryWritesRaiseTheHookAndInternalOnesDoNot) {
  Map();
  Build();
  struct Case {
    UINT32 index;
    bool raises;
  } cases[] = {{2, true}, {3, true}, {4, false}, {9, false}, {15, false}, {16, true}, {18, false}, {21, true}, {22, false}, {27, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    changedHooks = 0;
    SettingWritten = 0;
    UINT8 value = 1;
    WriteCachedValue(c.index, 0, 1, &value);
    EXPECT_EQ(changedHooks, c.raises ? 1 : 0);
    EXPECT_EQ(SettingWritten, c.raises ? 1 : 0);
  }
  changedHooks = 0;
  UINT8 value = 2;
  EXPECT_EQ(WriteCachedValueQuiet(2, 0, 1, &value), EFI_SUCCESS);
  EXPECT_EQ(changedHooks, 0);
  EXPECT_EQ(Entry(2)[0], 2);
}

TEST_F(VariableCacheTest, LanguageRoundTripWritesThrough) {
  fw.PutVariable(u"PlatformLang", kVendor, Bytes(kEnglish, kEnglish + 6));
  Map();
  LanguageList = kLanguages;
  LanguageCount = 3;
  Build();

  UINT16 position = 0xFFFF;
  ASSERT_EQ(ReadCachedValue(VAR_INDEX_LANGUAGE, 0, 2, &position, 0), EFI_SUCCESS);
  EXPECT_EQ(position, 0);

  position = 2;
  ASSERT_EQ(WriteCachedValue(VAR_INDEX_LANGUAGE, 0, 2, &position), EFI_SUCCESS);
  EXPECT_EQ(Entry(VAR_INDEX_LANGUAGE), Bytes(kGerman, kGerman + 6));
  const host::Variable *stored = fw.FindVariable(u"PlatformLang", kVendor);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->data, Bytes(kGerman, kGerman + 6));
  EXPECT_EQ(stored->attributes, VARIABLE_DEFAULT_ATTRIBUTES);
  EXPECT_EQ(changedHooks, 1);

  UINT8 wide[4] = {0xCC, 0xCC, 0xCC, 0xCC};
  ASSERT_EQ(ReadCachedValue(VAR_INDEX_LANGUAGE, 0, 4, wide, 0), EFI_SUCCESS);
  EXPECT_EQ(Bytes(wide, wide + 4), (Bytes{2, 0, 0, 0}));
}

// A position that names no language is refused: neither the cache nor NVRAM
// receives the raw position.
TEST_F(VariableCacheTest, UnknownLanguagePositionIsRefused) {
  fw.PutVariable(u"PlatformLang", kVendor, Bytes(kFrench, kFrench + 6));
  Map();
  LanguageList = kLanguages;
  LanguageCount = 3;
  Build();
  size_t writes = fw.SetVariableCalls();
  UINT16 position = 3;
  EXPECT_EQ(WriteCachedValue(VAR_INDEX_LANGUAGE, 0, 2, &position), EFI_INVALID_PARAMETER);
  EXPECT_EQ(WriteCachedValueQuiet(VAR_INDEX_LANGUAGE, 0, 2, &position), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Entry(VAR_INDEX_LANGUAGE), Bytes(kFrench, kFrench + 6));
  EXPECT_EQ(fw.SetVariableCalls(), writes);
  EXPECT_EQ(changedHooks, 0);
  EXPECT_EQ(SettingWritten, 0);
}

TEST_F(VariableCacheTest, LanguageToIndexWithoutACacheFails) {
  Map();
  LanguageList = kLanguages;
  LanguageCount = 3;
  UINT16 value = 0x1234;
  EXPECT_EQ(LanguageToIndex(VAR_INDEX_LANGUAGE, 0, 2, &value), EFI_NOT_READY);
  EXPECT_EQ(value, 0x1234);
  EXPECT_EQ(LanguageToIndex(2, 0, 2, &value), EFI_SUCCESS);
}

TEST_F(VariableCacheTest, InactiveVisibleOptionsBecomeTheDisabledMarker) {
  fw.PutVariable(u"BootOrder", kVendor, U16s({1, 2, 3, 5, 4}));
  fw.PutVariable(u"DriverOrder", kVendor, U16s({7, 8}));
  Map();
  BOOT_OPTION boot[] = {{1, LOAD_OPTION_ACTIVE}, {2, 0}, {3, LOAD_OPTION_HIDDEN}, {4, LOAD_OPTION_ACTIVE | LOAD_OPTION_HIDDEN}};
  BOOT_OPTION drivers[] = {{7, 0}, {8, LOAD_OPTION_ACTIVE}};
  BootOptionList = boot;
  BootOptionCount = 4;
  DriverOptionList = drivers;
  DriverOptionCount = 2;
  BootDisabledMarker = 0xFFFE;
  DriverDisabledMarker = 0xFFFD;
  Build();
  EXPECT_EQ(Entry(VAR_INDEX_BOOT_ORDER), U16s({1, 0xFFFE, 3, 5, 4}));
  EXPECT_EQ(Entry(VAR_INDEX_DRIVER_ORDER), U16s({0xFFFD, 8}));
}

// An order control writes one position; the cache receives the whole order
// in the variable's form, at offset 0 and sized by the option count.
TEST_F(VariableCacheTest, OrderControlWritesConvertToTheWholeOrder) {
  fw.PutVariable(u"BootOrder", kVendor, U16s({1, 2, 3}));
  Map();
  BOOT_OPTION boot[] = {{1, LOAD_OPTION_ACTIVE}, {2, LOAD_OPTION_ACTIVE}, {3, LOAD_OPTION_ACTIVE}};
  BootOptionList = boot;
  BootOptionCount = 3;
  Build();
  UINT16 value = 3;
  ASSERT_EQ(WriteCachedValue(VAR_INDEX_BOOT_ORDER, 2, 2, &value), EFI_SUCCESS);
  // Entry 1 takes option 3, and the entry that held 3 takes 2.
  EXPECT_EQ(Entry(VAR_INDEX_BOOT_ORDER), U16s({1, 3, 2}));
  EXPECT_EQ(changedHooks, 1);
  // Without legacy groups the legacy order takes the value as written.
  value = 0x0505;
  ASSERT_EQ(WriteCachedValue(VAR_INDEX_LEGACY_DEV_ORDER, 0, 2, &value), EFI_SUCCESS);
  EXPECT_EQ(Entry(VAR_INDEX_LEGACY_DEV_ORDER), U16s({0x0505}));
}

Bytes Group(uint32_t type, uint16_t length, std::initializer_list<uint16_t> indices) {
  Bytes g(4);
  std::memcpy(g.data(), &type, 4);
  Bytes len = U16s({length});
  g.insert(g.end(), len.begin(), len.end());
  Bytes ids = U16s(indices);
  g.insert(g.end(), ids.begin(), ids.end());
  return g;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// LegacyDevOrder from NVRAM: each group is checked against the bytes that
// remain, so a malformed group ends the walk instead of reaching outside the
// (exactly sized) buffer.
TEST_F(VariableCacheTest, LegacyDevOrderCleanUpStaysInsideTheBuffer) {
  const uint16_t M = 0xFFF0;
  struct Case {
    const char *name;
    Bytes stored;
    Bytes expected;
  } cases[] = {
      {"two good groups", Concat({Group(1, 6, {0x0001, 0x0102}), Group(2, 4, {0x0200})}),
       Concat({Group(1, 6, {0x0001, M}), Group(2, 4, {M})})},
      {"second group runs past the end", Concat({Group(1, 4, {0x0101}), Group(2, 10, {0x0300})}),
       Concat({Group(1, 4, {M}), Group(2, 10, {0x0300})})},
      {"odd length", Concat({Group(1, 5, {0x0101, 0x0202})}), Concat({Group(1, 5, {0x0101, 0x0202})})},
      {"length below 2", Concat({Group(1, 1, {0x0101})}), Concat({Group(1, 1, {0x0101})})},
      {"length 0", Concat({Group(1, 0, {0x0101})}), Concat({Group(1, 0, {0x0101})})},
      {"length as large as the buffer", Concat({Group(1, 8, {0x0101})}), Concat({Group(1, 8, {0x0101})})},
      {"truncated group header", Bytes{1, 0, 0, 0, 6}, Bytes{1, 0, 0, 0, 6}},
      {"empty group", Concat({Group(1, 2, {}), Group(2, 4, {0x0500})}), Concat({Group(1, 2, {}), Group(2, 4, {M})})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fw.PutVariable(u"LegacyDevOrder", kVendor, c.stored);
    Map();
    BootDisabledMarker = M;
    Build();
    EXPECT_EQ(Entry(VAR_INDEX_LEGACY_DEV_ORDER), c.expected);
    FreeVariableCache();
    FreeNvramCopy();
  }
}

UINT8 TimeoutInFreshCopy() {
  VARIABLE_CACHE_ENTRY *copy = nullptr;
  EXPECT_EQ(ReadAllVariables(&copy), EFI_SUCCESS);
  UINT8 value = static_cast<uint8_t *>(copy[VAR_INDEX_POST_TIMEOUT].Buffer)[0];
  EXPECT_NE(copy, gNvramCopy);
  FreeCache(&copy, GetVariableCount());
  return value;
}

TEST_F(VariableCacheTest, NvramCopyIsReusedOnlyWhileTheFrontEndRuns) {
  fw.PutVariable(u"Timeout", kVendor, {5, 0});
  Map();
  Build();
  fw.PutVariable(u"Timeout", kVendor, {9, 0});
  PostStatus = 5;
  EXPECT_EQ(TimeoutInFreshCopy(), 5);  // reused
  PostStatus = 7;
  EXPECT_EQ(TimeoutInFreshCopy(), 5);
  PostStatus = 4;
  EXPECT_EQ(TimeoutInFreshCopy(), 9);  // read again
  fw.PutVariable(u"Timeout", kVendor, {1, 0});
  PostStatus = 0;
  EXPECT_EQ(TimeoutInFreshCopy(), 1);
}

// Indices without a variable name are not looked up in NVRAM.
TEST_F(VariableCacheTest, TheBuildReadsOnlyNamedVariables) {
  setupdata::SetupDataDesc desc = testfw::SmallBoard();
  // Records with no name where plain NVRAM variables live.
  for (UINT32 index : {3u, 12u, 48u}) {
    desc.Variable(index).Name.clear();
    desc.Variable(index).VendorGuid = kVendor;
  }
  Map(desc);
  fw.Variables().ClearCalls();
  Build();
  size_t named = 0, unnamed = 0;
  for (const host::VariableCall &call : fw.Variables().Calls())
    if (call.op == host::VariableCall::kGet) ++(call.name.empty() ? unnamed : named);
  EXPECT_GT(named, 0u);
  EXPECT_EQ(unnamed, 0u);
}

TEST_F(VariableCacheTest, PageCountOfTheWorkingCacheWins) {
  fw.PutVariable(u"DynamicPageCount", kVendor, {3, 0});
  Map();
  Build();
  UINT16 pages = 12;
  ASSERT_EQ(WriteCachedValueQuiet(VAR_INDEX_DYNAMIC_PAGE_COUNT, 0, 2, &pages), EFI_SUCCESS);
  VARIABLE_CACHE_ENTRY *copy = nullptr;
  ASSERT_EQ(ReadAllVariables(&copy), EFI_SUCCESS);
  EXPECT_EQ(static_cast<uint8_t *>(copy[VAR_INDEX_DYNAMIC_PAGE_COUNT].Buffer)[0], 12);
  FreeCache(&copy, GetVariableCount());
}

TEST_F(VariableCacheTest, DefaultsFillEmptyEntries) {
  fw.PutVariable(u"Timeout", kVendor, {5, 0});
  Map();
  VARIABLE_CACHE_ENTRY defaults[31] = {};
  UINT8 timeoutDefault[2] = {3, 0};
  UINT8 userDefault[3] = {1, 2, 3};
  defaults[VAR_INDEX_POST_TIMEOUT] = {timeoutDefault, 2};
  defaults[VAR_INDEX_USER_DEFAULTS] = {userDefault, 3};
  defaults[6] = {nullptr, 4};
  ASSERT_EQ(BuildVariableCache(&gVariableCache, defaults), EFI_SUCCESS);
  EXPECT_EQ(Entry(VAR_INDEX_POST_TIMEOUT), (Bytes{5, 0}));  // the store wins
  EXPECT_EQ(Entry(VAR_INDEX_USER_DEFAULTS), (Bytes{1, 2, 3}));
  EXPECT_EQ(Entry(6), (Bytes{0, 0, 0, 0}));
}

TEST_F(VariableCacheTest, GetVariableByIndexTable) {
  setupdata::SetupDataDesc desc = testfw::SmallBoard();
  desc.Variable(10).Flags = VARIABLE_FLAG_CACHE_ONLY;
  fw.PutVariable(u"Timeout", kVendor, {1, 2});
  Map(desc);
  UINTN size = 99;
  EXPECT_EQ(GetVariableByIndex(3, &size), nullptr);  // not in the store
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(GetVariableRecord(2)->Attributes, 0u);
  VOID *value = GetVariableByIndex(2, &size);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(GetVariableRecord(2)->Attributes, VARIABLE_DEFAULT_ATTRIBUTES);
  FreeAndClear(&value);
  EXPECT_EQ(GetVariableByIndex(31, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(GetVariableByIndex(10, &size), nullptr);  // cache-only without a cache

  Build();
  UINT8 cached[3] = {4, 5, 6};
  ASSERT_EQ(WriteCachedValueQuiet(10, 0, 3, cached), EFI_SUCCESS);
  value = GetVariableByIndex(10, &size);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(static_cast<uint8_t *>(value)[2], 6);
  FreeAndClear(&value);
  EXPECT_EQ(GetVariableByIndex(20, &size), nullptr);  // a driver's varstore that no driver serves
}

TEST_F(VariableCacheTest, SetVariableByIndexWritesAndReloads) {
  setupdata::SetupDataDesc desc = testfw::SmallBoard();
  desc.Variable(11).Flags = VARIABLE_FLAG_NEVER_WRITTEN;
  Map(desc);
  Build();
  UINT8 value[2] = {7, 8};
  EXPECT_EQ(SetVariableByIndex(2, value, 2), EFI_SUCCESS);
  ASSERT_NE(fw.FindVariable(u"Timeout", kVendor), nullptr);
  EXPECT_EQ(Entry(2), (Bytes{7, 8}));
  size_t writes = fw.SetVariableCalls();
  EXPECT_EQ(SetVariableByIndex(11, value, 2), EFI_SUCCESS);
  EXPECT_EQ(fw.SetVariableCalls(), writes);
  EXPECT_EQ(SetVariableByIndex(2, nullptr, 2), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SetVariableByIndex(31, value, 2), EFI_INVALID_PARAMETER);
}

TEST_F(VariableCacheTest, CachedCopiesAndLookups) {
  fw.PutVariable(u"VarG0", kVendor, {1, 2, 3, 4});
  Map();
  UINTN size = 0;
  EXPECT_EQ(GetCachedVariable(6, &size), nullptr);  // no working cache
  VOID *value = GetVariableCachedFirst(6, &size);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(size, 4u);
  FreeAndClear(&value);

  Build();
  size = 2;
  value = GetCachedVariable(6, &size);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(size, 2u);
  FreeAndClear(&value);
  size = 100;
  value = GetCachedVariable(6, &size);
  EXPECT_EQ(size, 4u);
  FreeAndClear(&value);
  size = 0;
  EXPECT_EQ(GetCachedVariable(9, &size), nullptr);

  UINT32 index = 0;
  EXPECT_NE(FindVariableByVarStoreId(0, &index), nullptr);
  EXPECT_EQ(index, 30u);
}

TEST_F(VariableCacheTest, RefreshBuildsTheCacheWhenThereIsNone) {
  fw.PutVariable(u"Timeout", kVendor, {1, 0});
  Map();
  RefreshCachedVariable(VAR_INDEX_POST_TIMEOUT);
  ASSERT_NE(gVariableCache, nullptr);
  fw.PutVariable(u"Timeout", kVendor, {2, 0});
  RefreshCachedVariable(VAR_INDEX_POST_TIMEOUT);
  EXPECT_EQ(Entry(VAR_INDEX_POST_TIMEOUT), (Bytes{2, 0}));
}

// Every allocation of a cache build failing in turn: the build reports
// EFI_OUT_OF_RESOURCES (or succeeds when only a defaults copy failed) and
// nothing leaks.
TEST_F(VariableCacheTest, AllocationFailuresDuringTheBuildLoseNothing) {
  fw.PutVariable(u"Timeout", kVendor, {5, 0});
  fw.PutVariable(u"VarG0", kVendor, {1, 2, 3, 4});
  Map();
  for (uint64_t n = 1; n <= 80; ++n) {
    SCOPED_TRACE(n);
    fw.FailAllocation(n);
    EFI_STATUS status = BuildVariableCache(&gVariableCache, nullptr);
    EXPECT_TRUE(status == EFI_SUCCESS || status == EFI_OUT_OF_RESOURCES);
    if (status == EFI_SUCCESS) {
      EXPECT_EQ(Entry(VAR_INDEX_POST_TIMEOUT).size(), 2u);
    } else {
      EXPECT_EQ(gVariableCache, nullptr);
    }
    FreeVariableCache();
    FreeNvramCopy();
  }
}

TEST_F(VariableCacheTest, NoVariableTableIsAnError) {
  EXPECT_EQ(BuildVariableCache(&gVariableCache, nullptr), EFI_NOT_READY);
  EXPECT_EQ(gVariableCache, nullptr);
}

}  // namespace
