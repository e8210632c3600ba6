// Power-on to boot on the simulated board: the driver is started from its
// firmware file, the platform calls slot 0 of the post manager, and keys
// scripted on the board's keyboard decide where the boot flow goes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "post/boot/boot_menu.h"
#include "post/boot/boot_flow.h"
#include "post/boot/boot_options.h"
#include "post/services/post_keys.h"
#include "post/services/post_manager.h"
#include "sim/board/board.h"
#include "uefi/protocols/simple_text_in.h"

namespace {

constexpr uint64_t kMs = 1'000'000;  // virtual nanoseconds

struct Key {
  UINT16 scan;
  CHAR16 ch;
};

std::vector<uint8_t> Le(uint64_t v, size_t bytes) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

class BootRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = std::filesystem::temp_directory_path() /
             ("boot-road-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
              std::to_string(::getpid()));
    std::filesystem::remove_all(state_);
  }
  void TearDown() override { std::filesystem::remove_all(state_); }

  // Installs the board (without the drives named) and its default NVRAM.
  void PowerOn(std::set<std::string> removed = {}) {
    board_ = std::make_unique<sim::Board>(machine_, sim::BoardOptions{state_, std::move(removed)});
    board_->Install();
    board_->WriteMissingDefaults(Store());
  }

  host::VariableStore &Store() { return machine_.runtime()->Variables(); }

  // Runs the driver's entry and slot 0 of the post manager until a boot
  // loader takes the machine over (or the flow returns).
  void RunBootFlow() {
    board_->SetBootListener([this](const sim::BootEvent &e) {
      boots_.push_back(e.option);
      load_options_.push_back(e.load_options);
      boot_flow_at_boot_.push_back(BootFlowValue());
    });
    ASSERT_EQ(board_->StartDriver(), EFI_SUCCESS);
    // A stay in setup is followed by this notification; the post status then
    // still tells setup from the boot menu.
    EFI_BOOT_SERVICES *bs = machine_.BootServices();
    EFI_EVENT event = nullptr;
    ASSERT_EQ(bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &BootRoad::OnSetupReturned, this, &event), EFI_SUCCESS);
    EFI_GUID returned = SETUP_RETURNED_EVENT_GUID;
    VOID *registration = nullptr;
    ASSERT_EQ(bs->RegisterProtocolNotify(&returned, event, &registration), EFI_SUCCESS);

    POST_MANAGER_PROTOCOL *pm = nullptr;
    EFI_GUID guid = POST_MANAGER_PROTOCOL_GUID;
    ASSERT_EQ(bs->LocateProtocol(&guid, nullptr, reinterpret_cast<VOID **>(&pm)), EFI_SUCCESS);
    try {
      flow_status_ = pm->RunBootFlow();
    } catch (const sim::OsStarted &os) {
      os_started_ = os.option;
    }
  }

  static VOID EFIAPI OnSetupReturned(EFI_EVENT, VOID *context) {
    static_cast<BootRoad *>(context)->setup_stays_.push_back(PostStatus);
  }

  uint32_t BootFlowValue() {
    auto data = Store().Data(u"BootFlow", BOOT_FLOW_VARIABLE_GUID);
    if (!data || data->size() != 4) return 0;
    return (*data)[0] | (*data)[1] << 8 | (*data)[2] << 16 | uint32_t((*data)[3]) << 24;
  }

  void PressAt(uint64_t ms, Key key) { board_->Keyboard().PushKey(key.scan, key.ch, ms * kMs); }

  // Key#### for one key without shift state, for Boot#### `option`.
  void PlantHotkey(uint16_t number, uint16_t option, Key key) {
    static const char16_t hex[] = u"0123456789ABCDEF";
    std::u16string boot = u"Boot", name = u"Key";
    for (int shift = 12; shift >= 0; shift -= 4) {
      boot += hex[(option >> shift) & 0xF];
      name += hex[(number >> shift) & 0xF];
    }
    auto target = Store().Data(boot, EFI_GLOBAL_VARIABLE);
    ASSERT_TRUE(target.has_value());
    UINT32 crc = 0;
    machine_.BootServices()->CalculateCrc32(target->data(), target->size(), &crc);
    std::vector<uint8_t> data = Le(1u << 30, 4);
    for (auto part : {Le(crc, 4), Le(option, 2), Le(key.scan, 2), Le(key.ch, 2)}) data.insert(data.end(), part.begin(), part.end());
    Store().SetRaw(name, EFI_GLOBAL_VARIABLE, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                   data);
  }

  // The text of one row of the console grid.
  std::u16string Row(UINTN row) {
    host::TextOutput &out = *machine_.text_output();
    std::u16string text;
    for (UINTN c = 0; c < out.Columns(); ++c) text += out.CharAt(c, row);
    return text;
  }
  bool ScreenShows(const std::u16string &text) {
    for (UINTN r = 0; r < machine_.text_output()->Rows(); ++r)
      if (Row(r).find(text) != std::u16string::npos) return true;
    return false;
  }

  std::filesystem::path state_;
  host::Machine machine_;
  std::unique_ptr<sim::Board> board_;
  std::vector<uint16_t> boots_;
  std::vector<uint32_t> boot_flow_at_boot_;
  std::vector<std::vector<uint8_t>> load_options_;
  std::vector<uint64_t> setup_stays_;
  std::optional<uint16_t> os_started_;
  EFI_STATUS flow_status_ = EFI_SUCCESS;
};

TEST_F(BootRoad, WithNoKeyTheTimeoutBootsTheFirstBootOrderOption) {
  PowerOn();
  RunBootFlow();
  ASSERT_EQ(os_started_, std::optional<uint16_t>(1));
  EXPECT_EQ(boots_, std::vector<uint16_t>{1});
  EXPECT_TRUE(load_options_[0].empty());  // the option has no optional data
  EXPECT_TRUE(setup_stays_.empty());
  // The board's time-out is 3 seconds.
  EXPECT_GE(machine_.platform().clock().Now(), 3000 * kMs);
  EXPECT_LT(machine_.platform().clock().Now(), 3100 * kMs);
  auto current = Store().Data(u"BootCurrent", EFI_GLOBAL_VARIABLE);
  EXPECT_EQ(current, std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{1, 0}));
}

TEST_F(BootRoad, TheLoaderRunsWithTheOptionalDataOfItsOption) {
  PowerOn();
  auto option = *Store().Data(u"Boot0001", EFI_GLOBAL_VARIABLE);
  const std::vector<uint8_t> optional = {'-', 0, 'v', 0, 0, 0};
  option.insert(option.end(), optional.begin(), optional.end());
  Store().SetRaw(u"Boot0001", EFI_GLOBAL_VARIABLE, Store().Find(u"Boot0001", EFI_GLOBAL_VARIABLE)->attributes, option);
  RunBootFlow();
  ASSERT_EQ(boots_, std::vector<uint16_t>{1});
  EXPECT_EQ(load_options_[0], optional);
}

TEST_F(BootRoad, PowerOnShowsTheTextPostScreenAndTheLoaderPrintsOnIt) {
  PowerOn();
  RunBootFlow();
  EXPECT_EQ(machine_.console_control()->Mode(), EfiConsoleControlScreenText);
  EXPECT_TRUE(ScreenShows(u"Simulated OS loader on the NVMe disk")) << "row 0: " << std::string(Row(0).begin(), Row(0).end());
}

// Delete, F2 and '.' during the post wait each lead the flow into setup; the
// stay returns at once (no front end yet) and the boot path boots.
struct SetupKey {
  const char *name;
  Key key;
};
void PrintTo(const SetupKey &k, std::ostream *os) { *os << k.name; }
class SetupKeys : public BootRoad, public ::testing::WithParamInterface<SetupKey> {};

TEST_P(SetupKeys, LeadTheBootFlowIntoSetup) {
  PowerOn();
  PressAt(500, GetParam().key);
  RunBootFlow();
  ASSERT_EQ(setup_stays_.size(), 1u);
  EXPECT_EQ(setup_stays_[0], POST_STATUS_SETUP);
  // The key ended the post wait: the boot came long before the time-out.
  EXPECT_LT(machine_.platform().clock().Now(), 1000 * kMs);
  EXPECT_EQ(os_started_, std::optional<uint16_t>(1));
}
INSTANTIATE_TEST_SUITE_P(BootRoad, SetupKeys,
                         ::testing::Values(SetupKey{"Delete", {SCAN_DELETE, 0}}, SetupKey{"F2", {SCAN_F2, 0}},
                                           SetupKey{"Period", {0, u'.'}}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(BootRoad, F8GivesBootFlowSixAndTheBootMenu) {
  PowerOn();
  PressAt(500, {SCAN_F8, 0});
  // The text boot menu: the second item is chosen.
  PressAt(1500, {SCAN_DOWN, 0});
  PressAt(1600, {0, CHAR_CARRIAGE_RETURN});
  RunBootFlow();
  EXPECT_TRUE(ScreenShows(u"BBS MENU"));
  // The chosen item boots from inside the boot menu, before any stay ends.
  EXPECT_TRUE(setup_stays_.empty());
  ASSERT_EQ(os_started_, std::optional<uint16_t>(2));
  EXPECT_EQ(boots_, std::vector<uint16_t>{2});
  ASSERT_FALSE(boot_flow_at_boot_.empty());
  EXPECT_EQ(boot_flow_at_boot_[0], BOOT_FLOW_BOOT_MENU);
  EXPECT_EQ(Store().Data(u"BbsPopupCalled", BBS_POPUP_CALLED_VARIABLE_GUID), std::optional<std::vector<uint8_t>>({0xAA, 0x55, 0xAA, 0x55}));
}

TEST_F(BootRoad, EscapeInTheBootMenuBootsTheFirstItem) {
  PowerOn();
  PressAt(500, {SCAN_F8, 0});
  PressAt(1500, {SCAN_DOWN, 0});
  PressAt(1600, {SCAN_ESC, 0});
  RunBootFlow();
  ASSERT_EQ(os_started_, std::optional<uint16_t>(1));
  EXPECT_EQ(boots_, std::vector<uint16_t>{1});
}

TEST_F(BootRoad, AKeyOptionHotkeyBootsItsOption) {
  PowerOn();
  PlantHotkey(0, 2, {SCAN_F5, 0});
  PressAt(500, {SCAN_F5, 0});
  RunBootFlow();
  EXPECT_TRUE(setup_stays_.empty());
  ASSERT_EQ(os_started_, std::optional<uint16_t>(2));
  EXPECT_EQ(boots_, std::vector<uint16_t>{2});
  EXPECT_LT(machine_.platform().clock().Now(), 1000 * kMs);
}

TEST_F(BootRoad, AHotkeyWithAStaleCrcIsNoHotkey) {
  PowerOn();
  PlantHotkey(0, 2, {SCAN_F5, 0});
  // Boot0002 changes after its key option was written.
  auto option = *Store().Data(u"Boot0002", EFI_GLOBAL_VARIABLE);
  option[6] ^= 1;
  Store().SetRaw(u"Boot0002", EFI_GLOBAL_VARIABLE, Store().Find(u"Boot0002", EFI_GLOBAL_VARIABLE)->attributes, option);
  PressAt(500, {SCAN_F5, 0});
  RunBootFlow();
  EXPECT_EQ(os_started_, std::optional<uint16_t>(1));
}

TEST_F(BootRoad, BootNextIsBootedOnceAndDeleted) {
  PowerOn();
  Store().SetRaw(u"BootNext", EFI_GLOBAL_VARIABLE, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                 {2, 0});
  RunBootFlow();
  EXPECT_EQ(os_started_, std::optional<uint16_t>(2));
  EXPECT_EQ(boots_, std::vector<uint16_t>{2});
  EXPECT_FALSE(Store().Data(u"BootNext", EFI_GLOBAL_VARIABLE).has_value());
}

TEST_F(BootRoad, ALoaderThatReturnsLetsTheFlowGoOnToTheNextOption) {
  PowerOn();
  // The USB stick's tool returns to the firmware.
  Store().SetRaw(u"BootOrder", EFI_GLOBAL_VARIABLE, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                 {3, 0, 2, 0, 1, 0});
  RunBootFlow();
  EXPECT_EQ(boots_, (std::vector<uint16_t>{3, 2}));
  EXPECT_EQ(os_started_, std::optional<uint16_t>(2));
  EXPECT_TRUE(ScreenShows(u"Simulated tool on the USB stick"));
}

TEST_F(BootRoad, ARemovedDiskFallsBackToTheNextOption) {
  PowerOn({"nvme"});
  RunBootFlow();
  EXPECT_EQ(boots_, std::vector<uint16_t>{2});
  EXPECT_EQ(os_started_, std::optional<uint16_t>(2));
}

TEST_F(BootRoad, AnInactiveFirstOptionEndsTheLeadingRun) {
  PowerOn();
  auto option = *Store().Data(u"Boot0002", EFI_GLOBAL_VARIABLE);
  option[0] &= ~1u;  // LOAD_OPTION_ACTIVE
  Store().SetRaw(u"Boot0002", EFI_GLOBAL_VARIABLE, Store().Find(u"Boot0002", EFI_GLOBAL_VARIABLE)->attributes, option);
  Store().SetRaw(u"BootOrder", EFI_GLOBAL_VARIABLE, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                 {1, 0, 2, 0});
  RunBootFlow();
  EXPECT_EQ(boots_, std::vector<uint16_t>{1});
}

}  // namespace
