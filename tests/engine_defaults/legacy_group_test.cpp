// The legacy device order and the shown legacy group across a discard and a
// load of the defaults: LegacyDevOrder's default is put in the order of the
// stored boot order's groups, and the shown group is found again with its
// device count in engine variable 15.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/upcalls.h"
#include "engine/forms/defaults.h"
#include "engine/forms/save_changes.h"
#include "engine/store/setup_data.h"
#include "support/pool.h"
#include "tests/engine_pagemodel/model_fixture.h"

namespace pmtest {
namespace {

using Bytes = std::vector<uint8_t>;

// The post manager's side of the legacy groups, as this fixture wants it:
// the default order comes back reversed, the shown group is option 5 with
// three devices.
struct FakeGroups {
  static inline std::vector<Bytes> ordered;  // the images given to be ordered
  static inline std::vector<UINT16> reselected;
  static inline bool shown = true;
  static VOID *Arrange(const VOID *Default, UINTN Size) {
    VOID *copy = AllocPool(Size);
    if (copy != nullptr) std::memcpy(copy, Default, Size);
    return copy;
  }
  static VOID Order(VOID **Buffer, UINTN *Size) {
    auto *bytes = static_cast<UINT8 *>(*Buffer);
    ordered.emplace_back(bytes, bytes + *Size);
    for (UINTN i = 0; i < *Size / 2; ++i) std::swap(bytes[i], bytes[*Size - 1 - i]);
  }
  static BOOLEAN Shown(UINT16 *Number) {
    if (!shown) return FALSE;
    *Number = 5;
    return TRUE;
  }
  static BOOLEAN Reselect(UINT16 Number, UINT16 *Count) {
    reselected.push_back(Number);
    if (Number != 5) return FALSE;
    *Count = 3;
    return TRUE;
  }
};

// A form set with a question on LegacyDevOrder (engine variable 8, "VarI" of
// the fixture's setup data).
class LegacyGroups : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    table = DriverPostUpcalls;
    table.ArrangeDefaultLegacyDevOrder = FakeGroups::Arrange;
    table.OrderLegacyGroupsByBootOrder = FakeGroups::Order;
    table.ShownLegacyGroupNumber = FakeGroups::Shown;
    table.ReselectLegacyGroup = FakeGroups::Reselect;
    RegisterEnginePostUpcalls(&table);
    FakeGroups::ordered.clear();
    FakeGroups::reselected.clear();
    FakeGroups::shown = true;
    fw.PutVariable(u"VarI", kStatic, {1, 2, 3, 4});
    fw.PutVariable(u"VarP", kStatic, {0, 0, 0, 0});
    fw.PutVariable(u"DefaultLegacyDevOrder", DEFAULT_LEGACY_DEV_ORDER_GUID, {0x11, 0x12, 0x13, 0x14});
    Add(FormSetList(kOther, [](ifr::Builder &b) {
      b.VarStoreEfi(1, kStatic, 7, 4, "VarI");
      b.Form(1, b.Str(u"Boot"), [&] {
        b.Numeric({.id = 1, .varStore = 1, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_2, 0, 0xFFFF, 1, [] {});
      });
    }));
    ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
    ASSERT_EQ(PrepareDefaults(), EFI_SUCCESS);
    ASSERT_EQ(BuildVariableCache(&gVariableCache, gStdDefaultsCache), EFI_SUCCESS);
  }
  void TearDown() override {
    FreeAndClear(&LanguageAtEntry);
    LanguageAtEntrySize = 0;
    ModelTest::TearDown();
    RegisterDriverUpcalls();
  }
  static Bytes Entry(UINT32 index) {
    const VARIABLE_CACHE_ENTRY &e = gVariableCache[index];
    const UINT8 *p = static_cast<const UINT8 *>(e.Buffer);
    return p == nullptr ? Bytes{} : Bytes(p, p + e.Size);
  }

  ENGINE_POST_UPCALLS table{};
};

TEST_F(LegacyGroups, LoadDefaultsOrdersTheDefaultLegacyDevOrderAndReselectsTheGroup) {
  ASSERT_EQ(Entry(VAR_INDEX_LEGACY_DEV_ORDER), (Bytes{1, 2, 3, 4}));
  LoadDefaults(gStdDefaultsCache, nullptr);
  ASSERT_EQ(FakeGroups::ordered.size(), 1u);
  EXPECT_EQ(FakeGroups::ordered[0], (Bytes{0x11, 0x12, 0x13, 0x14})) << "the default order is the one ordered";
  EXPECT_EQ(Entry(VAR_INDEX_LEGACY_DEV_ORDER), (Bytes{0x14, 0x13, 0x12, 0x11}));
  EXPECT_EQ(FakeGroups::reselected, std::vector<UINT16>{5});
  EXPECT_EQ(Entry(VAR_INDEX_LEGACY_GROUP_COUNT), (Bytes{3, 0, 0, 0}));
}

TEST_F(LegacyGroups, DiscardReselectsTheShownGroupWithItsDeviceCount) {
  const struct Case {
    const char *what;
    bool shown;
    std::vector<UINT16> reselected;
    Bytes count;
  } cases[] = {
      {"a shown group is found again", true, {5}, {3, 0, 0, 0}},
      {"no group shown: none is looked for", false, {}, {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FakeGroups::shown = c.shown;
    FakeGroups::reselected.clear();
    DiscardChanges(0);
    EXPECT_EQ(FakeGroups::reselected, c.reselected);
    EXPECT_EQ(Entry(VAR_INDEX_LEGACY_GROUP_COUNT), c.count);
  }
}

}  // namespace
}  // namespace pmtest
