// A control's value read again from its store: REFRESH_ID events and the
// types that have nothing to reload.
#include <gtest/gtest.h>

#include "engine/forms/control_values.h"
#include "engine/forms/form_parser.h"
#include "engine/store/variable_cache.h"
#include "model_fixture.h"

namespace pmtest {
namespace {

// Checks that a control's cached value follows its variable when it is reloaded. SetUp stores
// "Cfg", builds one form over it and only then fills the cache; the tests change the store and
// reload, by signalling the refresh group or by a direct call, and look at the first two cached
// bytes.
class ReloadTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    Store({1, 3, 0, 0});
    h = Add(FormSetList(kOther, [](ifr::Builder &b) {
      b.VarStoreEfi(1, kOther, 7, 4, "Cfg");
      b.Form(1, b.Str(u"Main"), [&] {
        b.Numeric({.id = 1, .varStore = 1, .varOffset = 1}, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1, [&] { b.RefreshId(kThird); });
        b.CheckBox({.id = 2, .varStore = 1, .varOffset = 0});
        b.Time({.id = 3, .varStore = 1, .varOffset = 0}, QF_TIME_STORAGE_TIME);
        b.Text(b.Str(u"T"));
      });
    }));
    ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
    ASSERT_EQ(BuildVariableCache(nullptr, nullptr), EFI_SUCCESS);
    ASSERT_EQ(PagesOf(h).size(), 1u);
    controls = ControlsOf(PagesOf(h)[0]);
    ASSERT_EQ(controls.size(), 4u);
  }
  void Store(std::vector<uint8_t> bytes) { fw.Variables().SetRaw(u"Cfg", kOther, 7, std::move(bytes)); }
  UINT8 Cached(UINTN offset) {
    // Starts from a value the tests never store, so a read that writes nothing shows up.
    UINT8 v = 0xEE;
    EXPECT_EQ(ReadCachedValue(controls[0]->VariableIndex, offset, 1, &v, 0), EFI_SUCCESS);
    return v;
  }
  EFI_HII_HANDLE h = nullptr;
  std::vector<CONTROL_RECORD *> controls;
};

TEST_F(ReloadTest, ARefreshEventTakesTheStoredValue) {
  ASSERT_EQ(Cached(1), 3);
  Store({1, 7, 0, 0});
  fw.Platform().SignalEventGroup(kThird);
  EXPECT_EQ(Cached(1), 7);
  // The reload writes only the control's own bytes.
  Store({0, 7, 0, 0});
  fw.Platform().SignalEventGroup(kThird);
  // The store now has 0 in this byte, but the numeric owns only byte 1, so the cache keeps 1.
  EXPECT_EQ(Cached(0), 1);
}

TEST_F(ReloadTest, WhatEachControlTypeReloads) {
  const struct Case {
    const char *name;
    size_t control;
    std::vector<uint8_t> stored;
    EFI_STATUS status;
    // Expected cache bytes 0 and 1 after the reload; 1 and 3 mean that nothing changed.
    UINT8 at0, at1;
  } cases[] = {
      {"checkbox takes its byte", 1, {0, 5, 0, 0}, EFI_SUCCESS, 0, 3},
      {"a clock time reads nothing", 2, {9, 9, 9, 9}, EFI_SUCCESS, 1, 3},
      {"text has no value", 3, {9, 9, 9, 9}, EFI_UNSUPPORTED, 1, 3},
      {"a too short store changes nothing", 0, {9}, EFI_SUCCESS, 1, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Store(c.stored);
    EXPECT_EQ(ReloadControlFromStore(controls[c.control]), c.status);
    EXPECT_EQ(Cached(0), c.at0);
    EXPECT_EQ(Cached(1), c.at1);
    // Puts back the first two cached bytes so that rows do not depend on each other. The store
    // needs no such step, as each row overwrites it.
    UINT8 back[2] = {1, 3};
    ASSERT_EQ(AccessCacheSlot(CACHE_SLOT_WRITE, gVariableCache, controls[0]->VariableIndex, 0, 2, back), EFI_SUCCESS);
  }
}

}  // namespace
}  // namespace pmtest
