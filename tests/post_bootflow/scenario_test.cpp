// The boot flow from slot 0 of the post manager after the driver's entry, on
// the virtual clock: the order of its named events and boots, the post wait,
// the variables it leaves and the state setup starts with.
#include <algorithm>
#include <ostream>

#include "bootflow_fixture.h"
#include "platform/devices/legacy_bios/legacy_bios.h"
#include "platform/devices/platform_protocols/platform_protocols.h"
#include "engine/session/enter_setup.h"
#include "post/services/passwords.h"

namespace bootflow_test {
namespace {

using Log = std::vector<std::string>;

struct Scenario {
  const char *name;
  std::optional<uint16_t> timeout;  // seconds; nullopt: no variable
  std::optional<uint32_t> boot_flow;
  std::optional<uint16_t> boot_next;
  std::vector<uint16_t> boot_order = {1, 2, 3};
  uint32_t inactive = 0;  // bit n: option n inactive
  bool first_is_bbs = false;
  Bytes legacy_dev_order;
  std::optional<uint64_t> setup_key_ms;
  // Enter in the text boot menu at this time.
  std::optional<uint64_t> menu_enter_ms;
  // Where the run ends with a reset (empty: the call returns).
  const char *stop_on = "setup";
  int stop_occurrence = 1;
  Log expected;
  std::optional<uint64_t> wait_ms;
  std::optional<EFI_STATUS> returns;
  uint64_t post_status = POST_STATUS_SETUP;
  uint8_t setup_request = 1;
  uint32_t start_page = 0;
  // BootFlow 7 hands the boot to the platform's hand-over protocol, which
  // answers with this status.
  std::optional<EFI_STATUS> handoff;
};

void PrintTo(const Scenario &s, std::ostream *os) { *os << s.name; }

const Log kWait = {"cmos", "wait-start", "wait-end"};
Log Then(Log head, std::initializer_list<const char *> tail) {
  for (const char *t : tail) head.push_back(t);
  return head;
}
// Options 1 and 3 are tried (2 is inactive and enumeration puts it last),
// then the boot-flow table sends the flow to setup.
const Log kBootThenSetup = Then(kWait, {"boot:1", "first-returned", "boot:3", "setup"});

// A group at offset 0 of LegacyDevOrder: device type, length 4, one index.
Bytes LegacyGroup(uint16_t first_index) {
  Bytes out = U32(2);
  Bytes rest = U16s({4, first_index});
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

const Scenario kScenarios[] = {
    {.name = "TimeoutMissingIsWrittenAsTenSeconds", .timeout = std::nullopt, .inactive = 1u << 2, .expected = kBootThenSetup,
     .wait_ms = 10000},
    {.name = "TimeoutZeroDoesNotWait", .timeout = 0, .inactive = 1u << 2, .expected = kBootThenSetup, .wait_ms = 0},
    {.name = "Timeout7000IsCutToTheLongestWait", .timeout = 7000, .inactive = 1u << 2, .expected = kBootThenSetup, .wait_ms = 6553400},
    {.name = "TimeoutFFFFWaitsForTheSetupKey", .timeout = 0xFFFF, .setup_key_ms = 3000, .expected = Then(kWait, {"setup"}),
     .wait_ms = 3000},
    {.name = "BootNextFirstAndDeleted", .timeout = 0, .boot_next = 3, .inactive = 1u << 2,
     .expected = Then(kWait, {"boot:3", "boot:1", "first-returned", "boot:3", "setup"})},
    {.name = "BbsOptionWithDisabledFirstDeviceIsSkipped", .timeout = 0, .first_is_bbs = true, .legacy_dev_order = LegacyGroup(0xFF01),
     .expected = Then(kWait, {"boot:2", "first-returned", "boot:3", "setup"})},
    {.name = "BootFlow0", .timeout = 0, .boot_flow = 0, .inactive = 1u << 2, .expected = kBootThenSetup},
    {.name = "BootFlow1ForcesSetupOnItsPage", .timeout = 5, .boot_flow = 1, .expected = Then(kWait, {"setup"}), .wait_ms = 0,
     .start_page = 1},
    {.name = "BootFlow4OpensTheMainPage", .timeout = 5, .boot_flow = 4, .expected = Then(kWait, {"setup"}), .wait_ms = 0},
    {.name = "BootFlow5RetriesEveryOption", .timeout = 5, .boot_flow = 5, .inactive = 1u << 2, .stop_on = "boot:1",
     .stop_occurrence = 2, .expected = Then(kWait, {"boot:1", "first-returned", "boot:3", "boot:1"}), .wait_ms = 0,
     .post_status = POST_STATUS_BOOTING, .setup_request = 0},
    // The boot menu boots its first item and then the other active ones in
    // list order (option 2 is inactive), before the stay ends.
    {.name = "BootFlow6RequestsTheBootMenu", .timeout = 5, .boot_flow = 6, .inactive = 1u << 2, .menu_enter_ms = 1000,
     .expected = Then(kWait, {"boot:1", "boot:3", "setup"}), .wait_ms = 0, .post_status = POST_STATUS_BOOT_MENU, .setup_request = 0},
    {.name = "BootFlow7TriesOnlyTheLeadingActiveRun", .timeout = 5, .boot_flow = 7, .inactive = 1u << 2, .stop_on = "",
     .expected = Then(kWait, {"first-returned"}), .wait_ms = 0, .returns = EFI_LOAD_ERROR, .post_status = POST_STATUS_BOOTING,
     .setup_request = 0, .handoff = EFI_LOAD_ERROR},
    {.name = "BootFlow7WithBootNextBootsNothing", .timeout = 5, .boot_flow = 7, .boot_next = 3, .stop_on = "", .expected = kWait,
     .wait_ms = 0, .returns = EFI_SUCCESS, .post_status = POST_STATUS_BOOTING, .setup_request = 0},
    {.name = "BootFlow7WithNothingToBootTriesRemovableMedia", .timeout = 5, .boot_flow = 7, .boot_order = {},
     .expected = Then(kWait, {"removable", "setup"}), .wait_ms = 0},
    {.name = "BootFlowAWithoutHotkeyGoesOn", .timeout = 0, .boot_flow = 0xA, .inactive = 1u << 2, .expected = kBootThenSetup},
    {.name = "BootFlowUnknownChangesNothing", .timeout = 0, .boot_flow = 0x33, .inactive = 1u << 2, .expected = kBootThenSetup},
};

class BootFlowScenario : public BootFlowTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(BootFlowScenario, NamedEventsAndBootsInOrder) {
  const Scenario &s = GetParam();
  Build();
  if (s.timeout) Put(u"Timeout", U16s({*s.timeout}), kVendor);
  if (s.boot_flow) Put(u"BootFlow", U32(*s.boot_flow), BOOT_FLOW_VARIABLE_GUID, EFI_VARIABLE_BOOTSERVICE_ACCESS);
  if (s.boot_next) Put(u"BootNext", U16s({*s.boot_next}));
  if (!s.boot_order.empty()) {
    Bytes order;
    for (uint16_t n : s.boot_order) order.insert(order.end(), {uint8_t(n), uint8_t(n >> 8)});
    Put(u"BootOrder", order);
  }
  if (!s.legacy_dev_order.empty()) Put(u"LegacyDevOrder", s.legacy_dev_order, kLegacyDevOrderGuid);
  PutFailingOptions(s.inactive, s.first_is_bbs);
  recorder.stop_on = s.stop_on;
  recorder.stop_occurrence = s.stop_occurrence;
  if (s.setup_key_ms) recorder.setup_key_at_ns = *s.setup_key_ms * 1'000'000;
  if (s.menu_enter_ms) machine->text_input()->PushKey(0, CHAR_CARRIAGE_RETURN, *s.menu_enter_ms * 1'000'000);
  std::optional<host::BootFlowHandoff> handoff;
  if (s.handoff) {
    handoff.emplace();
    handoff->status = *s.handoff;
    ASSERT_EQ(handoff->Install(machine->BootServices()), EFI_SUCCESS);
  }
  ASSERT_EQ(Start(), EFI_SUCCESS);

  std::optional<EFI_STATUS> result = RunSlot0();
  if (s.handoff) {
    const auto &calls = host::PlatformProtocolLog();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "handoff"), 1) << "the first option goes to the platform once";
  }

  EXPECT_EQ(recorder.log, s.expected);
  if (s.wait_ms) {
    EXPECT_EQ((recorder.wait_end_ns - recorder.wait_start_ns) / 1'000'000, *s.wait_ms);
  }
  if (!s.timeout) {
    EXPECT_EQ(Get(u"Timeout", kVendor), U16s({10}));
  }
  if (s.boot_next) {
    EXPECT_FALSE(Get(u"BootNext").has_value());
  }
  if (std::string(s.stop_on).empty()) {
    ASSERT_TRUE(result.has_value());
    if (s.returns) {
      EXPECT_EQ(*result, *s.returns);
    }
    EXPECT_EQ(BootFlowNesting, 0u);
    EXPECT_EQ(BootFlowCopy, 0u);
    EXPECT_EQ(Get(u"BootFlow", BOOT_FLOW_VARIABLE_GUID), U32(0));
    EXPECT_EQ(PostStatus, s.post_status);
  } else {
    ASSERT_FALSE(result.has_value()) << "the flow returned " << std::hex << *result;
    EXPECT_EQ(recorder.post_status_at_stop, s.post_status);
    EXPECT_EQ(recorder.setup_request_at_stop, s.setup_request);
    if (s.setup_request == 1) {
      EXPECT_EQ(BootFlowStartPage, s.start_page);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BootFlowScenario, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario> &param) { return std::string(param.param.name); });

TEST_F(BootFlowTest, ANestedCallEntersSetupAndLeavesTheBootFlowAlone) {
  Build();
  Put(u"BootFlow", U32(4), BOOT_FLOW_VARIABLE_GUID, EFI_VARIABLE_BOOTSERVICE_ACCESS);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  recorder.stop_on = "";
  BootFlowNesting = 1;
  BootFlowCopy = 6;

  std::optional<EFI_STATUS> result = RunSlot0();

  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, EFI_NOT_FOUND);  // the stay in setup's status: no front end showed a form
  EXPECT_EQ(recorder.log, Log({"setup"}));
  EXPECT_EQ(BootFlowNesting, 1u);
  EXPECT_EQ(BootFlowCopy, 6u);
  EXPECT_EQ(Get(u"BootFlow", BOOT_FLOW_VARIABLE_GUID), U32(4));
  EXPECT_EQ(SetupActive, 0);
  EXPECT_EQ(PostOutputEnabled, 1);
}

TEST_F(BootFlowTest, AUserSignInNeverEntersSetupAndHandsTheBootToTheLegacyBios) {
  Build();
  host::LegacyBios bios;
  ASSERT_EQ(bios.Install(machine->BootServices()), EFI_SUCCESS);
  Put(u"Timeout", U16s({0xFFFF}), kVendor);
  PutFailingOptions(1u << 2);
  recorder.setup_key_at_ns = 0;
  recorder.stop_on = "boot:1";
  recorder.stop_occurrence = 2;
  ASSERT_EQ(Start(), EFI_SUCCESS);
  AccessLevel = ACCESS_LEVEL_USER;

  EXPECT_FALSE(RunSlot0().has_value());

  EXPECT_EQ(recorder.log, Then(kWait, {"boot:1", "first-returned", "boot:3", "boot:1"}));
  ASSERT_EQ(bios.boots.size(), 1u);
  EXPECT_TRUE(bios.boots[0].device_path.empty());
  EXPECT_EQ(bios.boots[0].load_options_size, 0u);
}

TEST_F(BootFlowTest, AShortBootFlowVariableIsTreatedAsMissing) {
  Build();
  Put(u"Timeout", U16s({0}), kVendor);
  // Two bytes of what would read as boot-flow value 1 in a 4-byte buffer.
  Put(u"BootFlow", U16s({1}), BOOT_FLOW_VARIABLE_GUID, EFI_VARIABLE_BOOTSERVICE_ACCESS);
  Put(u"EnterKivUpdate", {1, 0}, ENTER_KIV_UPDATE_VARIABLE_GUID);
  PutFailingOptions(1u << 2);
  ASSERT_EQ(Start(), EFI_SUCCESS);

  EXPECT_FALSE(RunSlot0().has_value());

  EXPECT_EQ(recorder.log, kBootThenSetup);
}

TEST_F(BootFlowTest, EnterKivUpdateBecomesBootFlowA001AndOpensTheMainPage) {
  Build();
  Put(u"Timeout", U16s({5}), kVendor);
  Put(u"EnterKivUpdate", {1}, ENTER_KIV_UPDATE_VARIABLE_GUID);
  PutFailingOptions();
  std::optional<Bytes> flow_at_setup;
  ASSERT_EQ(Start(), EFI_SUCCESS);

  EXPECT_FALSE(RunSlot0().has_value());

  EXPECT_EQ(recorder.log, Then(kWait, {"setup"}));
  EXPECT_EQ(Get(u"BootFlow", BOOT_FLOW_VARIABLE_GUID), U32(BOOT_FLOW_KIV_UPDATE));
  EXPECT_EQ(BootFlowStartPage, 0u);
}

TEST_F(BootFlowTest, ThePlatformRequestAfterACmosFailureForcesSetup) {
  Build();
  host::PlatformSetupRequest request;
  host::PlatformSetupCheck check;
  request.refresh_request = 1;
  request.query_answer = 1;
  ASSERT_EQ(request.Install(machine->BootServices()), EFI_SUCCESS);
  ASSERT_EQ(check.Install(machine->BootServices()), EFI_SUCCESS);
  Put(u"Timeout", U16s({5}), kVendor);
  Put(u"CMOSfailflag", {0, 1}, CMOS_FAIL_FLAG_VARIABLE_GUID);
  PutFailingOptions();
  ASSERT_EQ(Start(), EFI_SUCCESS);

  EXPECT_FALSE(RunSlot0().has_value());

  EXPECT_EQ(recorder.log, Then(kWait, {"setup"}));
  EXPECT_EQ(host::PlatformProtocolLog(), Log({"request.refresh", "check", "request.query"}));
  EXPECT_EQ(Get(u"CMOSfailflag", CMOS_FAIL_FLAG_VARIABLE_GUID), Bytes({0, 0}));
  EXPECT_EQ(Get(u"BootFlow", BOOT_FLOW_VARIABLE_GUID), U32(0));
}

TEST_F(BootFlowTest, AKeyWaitingInBootFlow7IsDrainedThroughThePorts) {
  Build();
  machine->hardware()->SetPort(0x64, 0x01);
  recorder.stop_on = "";
  Put(u"BootOrder", U16s({1, 2, 3}));
  Put(u"Timeout", U16s({5}), kVendor);
  Put(u"BootFlow", U32(7), BOOT_FLOW_VARIABLE_GUID, EFI_VARIABLE_BOOTSERVICE_ACCESS);
  PutFailingOptions();
  host::BootFlowHandoff handoff;
  handoff.status = EFI_LOAD_ERROR;
  ASSERT_EQ(handoff.Install(machine->BootServices()), EFI_SUCCESS);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  uint64_t before = machine->platform().clock().Now();

  EXPECT_EQ(RunSlot0(), std::optional<EFI_STATUS>(EFI_LOAD_ERROR));
  EXPECT_EQ(recorder.log, Then(kWait, {"first-returned"}));

  EXPECT_EQ(machine->hardware()->PortWritesTo(0x80), std::vector<uint32_t>({0x01}));
  EXPECT_GE(machine->platform().clock().Now() - before, 1'000'000'000u);
}

}  // namespace
}  // namespace bootflow_test
