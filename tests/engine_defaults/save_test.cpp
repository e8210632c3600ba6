// Saving the working cache (every variable, the boot options with BootOrder)
// and the user defaults blob.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/forms/defaults.h"
#include "engine/hooks.h"
#include "engine/forms/save_changes.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "post/boot/boot_options.h"
#include "tests/common/board_fixture.h"
#include "tests/common/engine_state.h"
#include "tests/common/test_firmware.h"
#include "uefi/boot_services.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testcommon::U16s;

constexpr EFI_GUID kVendor = {0x5a1e1903, 0x1234, 0x4abc, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x79}};
constexpr EFI_GUID kFormSet = {0x5a1e1904, 0x1234, 0x4abc, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x7a}};

std::map<std::string, int> gSignals;
VOID EFIAPI CountSignal(EFI_EVENT, VOID *Context) { ++gSignals[static_cast<const char *>(Context)]; }

Bytes EntryBytes(UINT32 index) {
  const VARIABLE_CACHE_ENTRY &e = gVariableCache[index];
  const UINT8 *p = static_cast<const UINT8 *>(e.Buffer);
  return p == nullptr ? Bytes{} : Bytes(p, p + e.Size);
}

VOID SetEntry(UINT32 index, const Bytes &bytes) {
  FreeAndClear(&gVariableCache[index].Buffer);
  gVariableCache[index].Buffer = AllocPool(bytes.size());
  std::memcpy(gVariableCache[index].Buffer, bytes.data(), bytes.size());
  gVariableCache[index].Size = bytes.size();
}

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSignals.clear();
    const std::pair<const EFI_GUID *, const char *> events[] = {{&BEFORE_SAVE_EVENT_GUID, "before"},
                                                                {&AFTER_SAVE_EVENT_GUID, "after"},
                                                                {&BOOT_ORDER_CHANGED_EVENT_GUID, "order"}};
    for (const auto &[guid, name] : events) {
      EFI_EVENT event = nullptr;
      ASSERT_EQ(fw.BootServices()->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountSignal, const_cast<char *>(name), &event), EFI_SUCCESS);
      VOID *registration = nullptr;
      ASSERT_EQ(fw.BootServices()->RegisterProtocolNotify(guid, event, &registration), EFI_SUCCESS);
    }
  }
  void TearDown() override {
    testcommon::ReleaseEngineState();
    BootOptionList = DriverOptionList = nullptr;
    BootOptionCount = DriverOptionCount = 0;
    BootDisabledMarker = DriverDisabledMarker = 0xFFFF;
    ChangesPending = ChangesSaved = 0;
    EXPECT_EQ(fw.LiveAllocations(), 0u);
  }
  void Map(const setupdata::SetupDataDesc &desc) {
    testcommon::MapSetupDataCopy(desc);
    ASSERT_EQ(BuildVariableCache(&gVariableCache, nullptr), EFI_SUCCESS);
  }
  Bytes Stored(const std::u16string &name, const EFI_GUID &guid = kVendor) {
    const host::Variable *v = fw.FindVariable(name.c_str(), guid);
    return v == nullptr ? Bytes{0xDE, 0xAD} : v->data;
  }

  testfw::Firmware fw;
};

std::u16string VarName(UINT32 index) { return u"Var" + std::u16string(1, static_cast<char16_t>(u'A' + index)); }

// A failing SetVariable does not stop the save: the other variables are
// written and the first failure is the result; a save that wrote nothing
// never reports success.
TEST_F(SaveTest, FailedWritesDoNotStopTheSave) {
  const struct Case {
    const char *what;
    std::vector<std::pair<const char16_t *, EFI_STATUS>> faults;
    bool storeHasValues;
    EFI_STATUS status;
  } cases[] = {
      {"every write succeeds", {}, true, EFI_SUCCESS},
      {"one write fails", {{u"VarE", EFI_WRITE_PROTECTED}}, true, EFI_WRITE_PROTECTED},
      {"two fail: the first one's status", {{u"VarE", EFI_WRITE_PROTECTED}, {u"VarM", EFI_DEVICE_ERROR}}, true, EFI_WRITE_PROTECTED},
      {"nothing to write", {}, false, EFI_NOT_READY},
  };
  setupdata::SetupDataDesc desc = testcommon::BoardWithOrders(kVendor, kFormSet);
  const UINT32 plain[] = {2, 4, 12, 13, 14};  // NVRAM variables: Timeout, VarE, VarM, VarN, VarO
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fw.Variables().ClearFaults();
    for (UINT32 i : plain) {
      const std::u16string name = i == VAR_INDEX_POST_TIMEOUT ? u"Timeout" : VarName(i);
      if (c.storeHasValues) fw.PutVariable(name.c_str(), kVendor, {1, 1, 1, 1});
      else fw.Variables().RemoveRaw(name, kVendor);
    }
    testcommon::ReleaseEngineState();
    Map(desc);
    if (c.storeHasValues)
      for (UINT32 i : plain) SetEntry(i, {static_cast<uint8_t>(i), 2, 3, 4});
    for (const auto &[name, status] : c.faults) fw.Variables().FailSetVariable(name, status);
    gSignals.clear();

    EXPECT_EQ(SaveChangesQuiet(), c.status);
    EXPECT_EQ(gSignals["before"], 1);
    EXPECT_EQ(gSignals["after"], 1);
    if (!c.storeHasValues) continue;
    for (UINT32 i : plain) {
      const std::u16string name = i == VAR_INDEX_POST_TIMEOUT ? u"Timeout" : VarName(i);
      bool failed = false;
      for (const auto &fault : c.faults) failed |= name == fault.first;
      const Bytes expected = failed ? Bytes{1, 1, 1, 1} : Bytes{static_cast<uint8_t>(i), 2, 3, 4};
      EXPECT_EQ(Stored(name), expected) << i;
    }
  }
}

// With changes pending (defaults loaded, user defaults restored) a save
// first marks the setup-state variable (varstore id 0xF017).
TEST_F(SaveTest, PendingChangesMarkTheSetupStateVariable) {
  setupdata::SetupDataDesc desc = testcommon::BoardWithOrders(kVendor, kFormSet);
  desc.Variable(14).VarStoreId = 0xF017;
  for (UINT8 pending : {0, 1}) {
    SCOPED_TRACE(pending);
    fw.PutVariable(u"VarO", kVendor, {0x55, 0x55, 0x55, 0x55});
    testcommon::ReleaseEngineState();
    Map(desc);
    ChangesPending = pending;
    EXPECT_EQ(SaveChangesQuiet(), EFI_SUCCESS);
    const Bytes expected = pending ? Bytes{1, 0, 0x55, 0x55} : Bytes{0x55, 0x55, 0x55, 0x55};
    EXPECT_EQ(Stored(u"VarO"), expected);
  }
}

// BootOrder: the options take their active bits from the cached order, the
// Disabled marker becomes the next inactive option, and only the entries the
// cached order holds are read.
TEST_F(SaveTest, BootOptionsAndBootOrder) {
  setupdata::SetupDataDesc desc = testcommon::BoardWithOrders(kVendor, kFormSet);
  const struct Case {
    const char *what;
    Bytes storedOrder;
    Bytes cachedOrder;
    Bytes bootThree;  // Boot0003's variable
    Bytes writtenOrder;
    uint32_t attributes[3];
    bool orderEvent;
  } cases[] = {
      {"second disabled: last, inactive", U16s({1, 2, 3}), U16s({1, 3, 0xFFF0}), {}, U16s({1, 3, 2}), {1, 0, 1}, true},
      {"nothing changed: no order event", U16s({1, 2, 3}), U16s({1, 2, 3}), {}, U16s({1, 2, 3}), {1, 1, 1}, false},
      {"order holds fewer entries than options", U16s({1, 2, 3}), U16s({2}), {}, U16s({2}), {0, 1, 0}, true},
      {"an option variable shorter than its header is left alone", U16s({1, 2, 3}), U16s({3, 2, 1}), {1, 0, 0}, U16s({3, 2, 1}), {1, 1, 1}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BOOT_OPTION options[3] = {};
    for (uint16_t n = 1; n <= 3; ++n) {
      options[n - 1].OptionNumber = n;
      options[n - 1].Attributes = LOAD_OPTION_ACTIVE;
      fw.PutVariable(testcommon::OptionName(u"Boot", n).c_str(), EFI_GLOBAL_VARIABLE,
                     testcommon::LoadOption(LOAD_OPTION_ACTIVE, u"Option", testcommon::VendorPath(n)));
    }
    if (!c.bootThree.empty()) fw.PutVariable(u"Boot0003", EFI_GLOBAL_VARIABLE, c.bootThree);
    fw.PutVariable(u"BootOrder", EFI_GLOBAL_VARIABLE, c.storedOrder);
    testcommon::ReleaseEngineState();
    Map(desc);
    BootOptionList = options;
    BootOptionCount = 3;
    BootDisabledMarker = 0xFFF0;
    SetEntry(VAR_INDEX_BOOT_ORDER, c.cachedOrder);
    gSignals.clear();

    EXPECT_EQ(SaveChangesQuiet(), EFI_SUCCESS);
    EXPECT_EQ(Stored(u"BootOrder", EFI_GLOBAL_VARIABLE), c.writtenOrder);
    for (uint16_t n = 1; n <= 3; ++n) {
      EXPECT_EQ(options[n - 1].Attributes, c.attributes[n - 1]) << n;
      const Bytes stored = Stored(testcommon::OptionName(u"Boot", n), EFI_GLOBAL_VARIABLE);
      if (n == 3 && !c.bootThree.empty()) {
        EXPECT_EQ(stored, c.bootThree);
      } else {
        ASSERT_GE(stored.size(), 4u);
        uint32_t attributes = 0;
        std::memcpy(&attributes, stored.data(), 4);
        EXPECT_EQ(attributes, c.attributes[n - 1]) << n;
      }
    }
    EXPECT_EQ(gSignals["order"], c.orderEvent ? 1 : 0);
    BootOptionList = nullptr;
    BootOptionCount = 0;
  }
}

// Three eligible variables of 8, 2 and 100 bytes and two that never go into
// the blob (the blob itself, 3, and 4).
setupdata::SetupDataDesc UserDefaultsBoard() {
  setupdata::SetupDataDesc desc = testcommon::NewBoard(kFormSet, 11, 12, 13);
  const std::pair<const char16_t *, uint16_t> vars[] = {{u"Alpha", 8}, {u"PlatformLang", 2}, {u"Gamma", 100}, {u"UserDefaults", 0}, {u"Misc", 4}};
  for (uint32_t i = 0; i < 5; ++i) {
    desc.Variable(i).Name = vars[i].first;
    desc.Variable(i).VendorGuid = kVendor;
    desc.Variable(i).Size = vars[i].second;
    desc.Variable(i).Flags = VARIABLE_FLAG_EFI_VARSTORE;
  }
  return desc;
}

class UserDefaultsTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    fw.PutVariable(u"Alpha", kVendor, Bytes(8, 0xA1));
    fw.PutVariable(u"PlatformLang", kVendor, {'e', 0});
    fw.PutVariable(u"Gamma", kVendor, Bytes(100, 0xC1));
    fw.PutVariable(u"Misc", kVendor, {4, 4, 4, 4});
    Map(UserDefaultsBoard());
  }
  Bytes SavedBlob() {
    SaveUserDefaults();
    return Stored(u"UserDefaults");
  }
  void Edit() {
    SetEntry(0, Bytes(8, 0x0E));
    SetEntry(2, Bytes(100, 0x0E));
  }
};

TEST_F(UserDefaultsTest, RoundTrip) {
  const Bytes blob = SavedBlob();
  ASSERT_EQ(blob.size(), 4u + 110 + 104 + 202);
  EXPECT_EQ(EntryBytes(VAR_INDEX_USER_DEFAULTS), blob);
  uint32_t count = 0;
  std::memcpy(&count, blob.data(), 4);
  EXPECT_EQ(count, 3u);
  // The second record: index 1, two bytes, the GUID, the name, the bytes.
  const uint8_t *second = blob.data() + 4 + 110;
  EXPECT_EQ(second[0], 1);
  EXPECT_EQ(second[4], 2);
  EXPECT_EQ(std::memcmp(second + 6, &kVendor, 16), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(second + 22)), u"PlatformLang");
  EXPECT_EQ(Bytes(second + 102, second + 104), (Bytes{'e', 0}));

  Edit();
  ChangesPending = 0;
  RestoreUserDefaults();
  EXPECT_EQ(EntryBytes(0), Bytes(8, 0xA1));
  EXPECT_EQ(EntryBytes(2), Bytes(100, 0xC1));
  EXPECT_EQ(EntryBytes(4), (Bytes{4, 4, 4, 4}));
  EXPECT_EQ(ChangesPending, 1);
}

// A damaged blob restores the whole records before the damage and nothing
// after it; a record whose index no longer fits is found by GUID, name and
// size.
TEST_F(UserDefaultsTest, DamagedBlobs) {
  const Bytes clean = SavedBlob();
  const size_t second = 4 + 110, third = 4 + 110 + 104;
  const struct Case {
    const char *what;
    std::function<void(Bytes &)> damage;
    bool alpha, gamma;  // restored
  } cases[] = {
      {"cut inside the third record's data", [&](Bytes &b) { b.resize(third + 102 + 50); }, true, false},
      {"cut inside the third record's header", [&](Bytes &b) { b.resize(third + 20); }, true, false},
      {"cut inside the first record", [&](Bytes &b) { b.resize(4 + 60); }, false, false},
      {"count larger than the records", [&](Bytes &b) { b[0] = 200; }, true, true},
      {"second record's size runs past the end", [&](Bytes &b) { b[second + 4] = 0xFF; b[second + 5] = 0xFF; }, true, false},
      {"index past the variable count: found by name", [&](Bytes &b) { std::memset(b.data() + third, 0xFF, 4); }, true, true},
      {"index of another variable: found by name", [&](Bytes &b) { b[third] = 4; }, true, true},
      {"the name no longer matches", [&](Bytes &b) { b[third + 22] = 'X'; }, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes blob = clean;
    c.damage(blob);
    SetEntry(VAR_INDEX_USER_DEFAULTS, blob);
    Edit();
    RestoreUserDefaults();
    EXPECT_EQ(EntryBytes(0), Bytes(8, c.alpha ? 0xA1 : 0x0E));
    EXPECT_EQ(EntryBytes(2), Bytes(100, c.gamma ? 0xC1 : 0x0E));
    EXPECT_EQ(EntryBytes(4), (Bytes{4, 4, 4, 4}));
  }
}

// A variable larger than the record's 16-bit size is left out, not cut.
TEST_F(UserDefaultsTest, OversizedVariableIsLeftOut) {
  SetEntry(2, Bytes(70000, 0x77));
  const Bytes blob = SavedBlob();
  ASSERT_EQ(blob.size(), 4u + 110 + 104);
  uint32_t count = 0;
  std::memcpy(&count, blob.data(), 4);
  EXPECT_EQ(count, 2u);
}

}  // namespace
