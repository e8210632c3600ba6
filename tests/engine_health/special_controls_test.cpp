// The special controls' actions: a control whose leading condition tests a
// variable of the special-control table, by the table record's flags and
// kind.
#include <cstring>
#include <string>
#include <vector>

#include "engine/browser/driver_health.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/save_changes.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "post/boot/boot_options.h"
#include "post/boot/legacy_boot.h"
#include "post/services/post_manager.h"
#include "post/boot/special_controls.h"
#include "tests/engine_health/health_fixture.h"
#include "uefi/ifr.h"

namespace health_test {
namespace {

using box_test::kEnter;
using box_test::kEsc;

EFI_GUID SpecialGuid(uint32_t n) { return {0x5bec0000u + n, 0x77, 0x4e2f, {0x81, 0x20, 0x3a, 0x44, 0x09, 0x6c, 0x51, 0x2d}}; }

// A special-control record: the flags, the kind and the name field.
struct Special {
  uint32_t flags;
  uint32_t kind;
  std::u16string name;
};

const std::vector<Special> kSpecials = {
    {SPECIAL_FLAG_KIND, SPECIAL_KIND_HEALTH_DRIVER, u"HealthDrivers"},
    {SPECIAL_FLAG_KIND, SPECIAL_KIND_HEALTH_CONTROLLER, u"HealthControllers"},
    {SPECIAL_FLAG_KIND, SPECIAL_KIND_BOOT_NOW, u"BootNow"},
    {SPECIAL_FLAG_KIND, SPECIAL_KIND_SETUP_ACTION, u"Actions"},
    {SPECIAL_FLAG_KIND, 99, u"Other"},
    {SPECIAL_FLAG_KIND, SPECIAL_KIND_HDD_SECURITY, u"Drives"},
    {SPECIAL_FLAG_FV_FILE, 0, u"Shell"},
    {SPECIAL_FLAG_FILE_PATHS, 0, u"\\a.efi|\\b.efi"},
    {SPECIAL_FLAG_KIND, SPECIAL_KIND_LEGACY_GROUP, u"LegacyGroups"},
};
constexpr uint32_t kFirstSpecialVariable = 16;
constexpr uint16_t kFirstQuestion = 0x60;

class SpecialTest : public HealthTest {
 protected:
  // The board's page gets one question per special record, each on a
  // variable of the record's GUID.
  setupdata::SetupDataDesc Spec() override {
    setupdata::SetupDataDesc spec = entry_test::Board();
    for (uint32_t i = 8; i < kFirstSpecialVariable; ++i) {
      spec.Variable(i).VendorGuid = entry_test::kVendor;
      spec.Variable(i).Name = u"Var" + std::u16string(1, static_cast<char16_t>(u'A' + i));
      spec.Variable(i).Size = 2;
    }
    for (size_t i = 0; i < kSpecials.size(); ++i) {
      setupdata::VariableDesc &v = spec.Variable(static_cast<uint32_t>(kFirstSpecialVariable + i));
      v.VendorGuid = SpecialGuid(static_cast<uint32_t>(i));
      v.Name = u"Special";
      v.Size = 2;
      setupdata::VariableDesc record;
      record.VendorGuid = SpecialGuid(static_cast<uint32_t>(i));
      record.Name = kSpecials[i].name;
      record.Attributes = kSpecials[i].flags;
      record.VarStoreId = kSpecials[i].kind;
      spec.SpecialControls.push_back(record);
      setupdata::ControlDesc question;
      question.Type = CONTROL_TYPE_ONE_OF;
      question.VariableIndex = static_cast<uint32_t>(kFirstSpecialVariable + i);
      question.QuestionId = static_cast<uint16_t>(kFirstQuestion + i);
      question.DataSize = 2;
      spec.Pages[0].Controls.push_back(question);
    }
    return spec;
  }

  void TearDown() override {
    for (UINT8 *block : blocks) {
      UnregisterIfrRegion(block);
      delete[] block;
    }
    ChangesPending = 0;
    EngineFlags.BootFlowForcesSetup = 0;
    HealthTest::TearDown();
  }

  // A submenu whose leading condition is SUPPRESS_IF EQ_ID_VAL (the
  // question of special record Special, Value).
  CONTROL_RECORD Control(size_t Special, uint16_t Value) {
    const uint16_t question = static_cast<uint16_t>(kFirstQuestion + Special);
    const uint8_t ifr[] = {EFI_IFR_SUPPRESS_IF_OP, 0x82, EFI_IFR_EQ_ID_VAL_OP, 6, uint8_t(question), uint8_t(question >> 8),
                           uint8_t(Value), uint8_t(Value >> 8), EFI_IFR_END_OP, 2,
                           EFI_IFR_REF_OP, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, EFI_IFR_END_OP, 2};
    UINT8 *block = new UINT8[sizeof(ifr)];
    std::memcpy(block, ifr, sizeof(ifr));
    blocks.push_back(block);
    EXPECT_EQ(RegisterIfrRegion(block, sizeof(ifr), reinterpret_cast<EFI_HII_HANDLE>(UINTN{0x1000})), EFI_SUCCESS);
    CONTROL_RECORD c{};
    c.HiiHandle = 0x1000;
    c.Type = CONTROL_TYPE_REF;
    c.PageIndex = PageOf(0x1000);
    c.TargetPageIndex = CONTROL_NO_TARGET_PAGE;
    c.Condition = reinterpret_cast<UINTN>(block);
    c.Opcode = reinterpret_cast<UINTN>(block + 10);
    return c;
  }
  static UINT16 PageOf(UINT64 handle) {
    for (UINTN i = 0; gPageTable != nullptr && i < gPageTable->Count; ++i) {
      PAGE_RECORD *page = nullptr;
      if (!EFI_ERROR(GetPageRecord(i, &page)) && page->HiiHandle == handle) return static_cast<UINT16>(i);
    }
    ADD_FAILURE() << "no page of handle " << handle;
    return 0;
  }
  std::vector<UINT8 *> blocks;
};

// Driver health through its two kinds: 16 builds the value's driver's list,
// 17 acts on the value's entry; both answer 0.
TEST_F(SpecialTest, DriverHealthKinds) {
  AddDriver({true, u"First"}).AddController(u"Disk", kHealthy);
  host::TestHealthDriver &second = AddDriver({true, u"Second"});
  second.AddController(u"Disk A", kHealthy);
  second.AddController(u"Disk B", kHealthy).messages = {31};
  CONTROL_RECORD list = Control(0, 1);
  EXPECT_EQ(HandleSpecialControl(&list), 0);
  EXPECT_EQ(HealthDriverHandle, second.Handle());
  EXPECT_EQ(store().Find(u"DrvHealthCtrlCnt", DRV_HEALTH_CTRL_CNT_GUID)->data, post_test::Le64(2));

  CONTROL_RECORD entry = Control(1, 1);
  Keys({kEnter});
  EXPECT_EQ(HandleSpecialControl(&entry), 0);
  EXPECT_TRUE(Shown({"Driver Health", "Check the cable"})) << AllScreens();
}

// Boot now with changes pending asks the save question and boots nothing;
// while the boot flow forces setup it is refused; both count as done.
TEST_F(SpecialTest, BootNowWithChangesPendingAsksToSave) {
  CONTROL_RECORD boot = Control(2, 0);
  ChangesPending = 1;
  Keys({kEsc});
  EXPECT_EQ(HandleSpecialControl(&boot), 1);
  EXPECT_TRUE(Shown({"Save configuration and reset?"})) << AllScreens();
  EXPECT_EQ(ChangesSaved, 0);

  ChangesPending = 0;
  EngineFlags.BootFlowForcesSetup = 1;
  screens.clear();
  EXPECT_EQ(HandleSpecialControl(&boot), 1);
  EXPECT_FALSE(Shown({"Save configuration"}));
  EXPECT_EQ(PostStatus, POST_STATUS_RUNNING);

  // Otherwise the console is cleared for the boot (the board has no boot
  // menu item 0 to start) and the action still counts as done.
  EngineFlags.BootFlowForcesSetup = 0;
  const size_t clears = ClearScreens();
  EXPECT_EQ(HandleSpecialControl(&boot), 1);
  EXPECT_EQ(ClearScreens(), clears + 1);
}

// Setup actions answer 1 whatever the code; other kinds and controls without
// a special condition answer 0.
TEST_F(SpecialTest, SetupActionsAndOtherKinds) {
  for (uint16_t code : {uint16_t{1}, uint16_t{0x27}, uint16_t{200}}) {
    CONTROL_RECORD action = Control(3, code);
    EXPECT_EQ(HandleSpecialControl(&action), 1) << code;
  }
  CONTROL_RECORD other = Control(4, 5);
  EXPECT_EQ(HandleSpecialControl(&other), 0);
  CONTROL_RECORD plain{};
  plain.HiiHandle = 0x1000;
  EXPECT_EQ(HandleSpecialControl(&plain), 0);
  EXPECT_EQ(HandleSpecialControl(nullptr), 0);
}

// The setup-action table: each code to its front-end command, first match.
TEST_F(SpecialTest, TheSetupActionTable) {
  const std::pair<UINT8, FRONT_END_ACTION> rows[] = {
      {0x27, FRONT_END_OPEN_FLASH_TOOL},
      {1, FRONT_END_CONFIRM_SAVE_AND_EXIT},
      {2, FRONT_END_CONFIRM_EXIT_WITHOUT_SAVING},
      {9, FRONT_END_OPEN_EXIT_PAGE},
      {10, FRONT_END_CONFIRM_RESET_WITHOUT_SAVING},
      {3, FRONT_END_CONFIRM_SAVE_SETUP_VALUES},
      {4, FRONT_END_CONFIRM_LOAD_PREVIOUS_VALUES},
      {5, FRONT_END_CONFIRM_LOAD_OPTIMIZED_DEFAULTS},
      {6, FRONT_END_CONFIRM_SAVE_USER_DEFAULTS},
      {7, FRONT_END_CONFIRM_RESTORE_USER_DEFAULTS},
  };
  size_t n = 0;
  for (const SPECIAL_ACTION_ROW *row = SpecialActionTable; row->Code != SPECIAL_ACTION_END; ++row, ++n) {
    ASSERT_LT(n, std::size(rows));
    EXPECT_EQ(row->Code, rows[n].first);
    EXPECT_EQ(row->Action, rows[n].second);
    EXPECT_TRUE(RunSpecialAction(row->Code));
  }
  EXPECT_EQ(n, std::size(rows));
  for (UINT8 code : {UINT8{0}, UINT8{8}, UINT8{11}, UINT8{254}, SPECIAL_ACTION_END}) EXPECT_FALSE(RunSpecialAction(code)) << int(code);
}

// The hard-disk kind fills the cached record only when the cache entry has
// room for the fields it fills.
TEST_F(SpecialTest, AShortHardDiskRecordIsLeftAlone) {
  ASSERT_NE(gVariableCache, nullptr);
  ASSERT_GT(gVariableCacheCount, VAR_INDEX_HDD_SECURITY);
  VARIABLE_CACHE_ENTRY &slot = gVariableCache[VAR_INDEX_HDD_SECURITY];
  FreeAndClear(&slot.Buffer);
  slot.Buffer = AllocPool(4);  // a four-byte IDESecDev: the fields filled start at offset 2 and end at 18
  std::memset(slot.Buffer, 0xAA, 4);
  slot.Size = 4;
  const std::vector<uint8_t> before(4, 0xAA);
  CONTROL_RECORD drives = Control(5, 0);
  EXPECT_EQ(HandleSpecialControl(&drives), 0);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t *>(slot.Buffer), static_cast<const uint8_t *>(slot.Buffer) + slot.Size), before);
}

// The legacy-group kind makes the value's visible BBS option the group shown
// and writes its device count into engine variable 15.
TEST_F(SpecialTest, TheLegacyGroupKindChoosesTheGroup) {
  host::DevicePath uefi;
  uefi.Vendor(SpecialGuid(100));
  const uint8_t bbsBody[] = {2, 0, 0, 0, 'H', 'D', 0};
  host::DevicePath bbs;
  bbs.Node(5, 1, bbsBody, sizeof(bbsBody));
  BOOT_OPTION options[4] = {};
  options[0].DevicePath = uefi.get();
  options[1].DevicePath = bbs.get();
  options[1].LegacyDeviceCount = 3;
  options[2].DevicePath = bbs.get();
  options[2].Attributes = LOAD_OPTION_HIDDEN;
  options[2].LegacyDeviceCount = 4;
  options[3].DevicePath = bbs.get();
  options[3].LegacyDeviceCount = 2;
  BOOT_OPTION *const savedList = BootOptionList;
  const UINTN savedCount = BootOptionCount;
  BootOptionList = options;
  BootOptionCount = 4;
  VARIABLE_CACHE_ENTRY &slot = gVariableCache[VAR_INDEX_LEGACY_GROUP_COUNT];
  FreeAndClear(&slot.Buffer);
  slot.Buffer = AllocZeroPool(2);
  slot.Size = 2;

  CONTROL_RECORD group = Control(8, 1);
  EXPECT_EQ(HandleSpecialControl(&group), 0);
  EXPECT_EQ(CurrentLegacyGroup, &options[3]);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t *>(slot.Buffer), static_cast<uint8_t *>(slot.Buffer) + 2), (std::vector<uint8_t>{2, 0}));
  CONTROL_RECORD first = Control(8, 0);
  EXPECT_EQ(HandleSpecialControl(&first), 0);
  EXPECT_EQ(CurrentLegacyGroup, &options[1]);
  EXPECT_EQ(static_cast<uint8_t *>(slot.Buffer)[0], 3);
  CurrentLegacyGroup = nullptr;
  BootOptionList = savedList;
  BootOptionCount = savedCount;
}

// A firmware-volume file or file paths that start nothing restore the
// screen and show the Secure Boot warning; while the boot flow forces setup
// nothing is tried and nothing is shown.
TEST_F(SpecialTest, BootTargetsThatStartNothingShowTheWarning) {
  for (size_t special : {size_t{6}, size_t{7}}) {
    SCOPED_TRACE(special);
    CONTROL_RECORD target = Control(special, 0);
    screens.clear();
    Keys({kEnter});
    EXPECT_EQ(HandleSpecialControl(&target), 0);
    EXPECT_TRUE(Shown({"WARNING", "Secure Boot keeps images"})) << AllScreens();
  }
  EngineFlags.BootFlowForcesSetup = 1;
  for (size_t special : {size_t{6}, size_t{7}}) {
    CONTROL_RECORD target = Control(special, 0);
    screens.clear();
    EXPECT_EQ(HandleSpecialControl(&target), 0);
    EXPECT_FALSE(Shown({"WARNING"}));
  }
}

}  // namespace
}  // namespace health_test
