// The driver started on the host machine with Unicode Collation, three boot
// options whose images fail, and a recorder of the boot flow's named events
// and boots in one ordered log. The post wait's loop advances the virtual
// clock by 100 ms per round (a copy of the hook table with a post-loop
// handler), and a scripted setup key can arrive at a given time.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver_entry.h"
#include "engine/session/entry.h"
#include "engine/hooks.h"
#include "engine/store/setup_data.h"
#include "platform/hii/unicode_collation.h"
#include "platform/machine.h"
#include "platform/devices/platform_protocols/platform_protocols.h"
#include "post/boot/boot_flow.h"
#include "post/boot/boot_flow_table.h"
#include "post/boot/boot_options.h"
#include "post/services/post_keys.h"
#include "post/services/post_manager.h"
#include "tests/common/board_fixture.h"
#include "tests/common/driver_image.h"

namespace bootflow_test {

using Bytes = testcommon::Bytes;
using testcommon::kLegacyDevOrderGuid;
using testcommon::LoadOption;
using testcommon::U16s;

constexpr EFI_GUID kVendor = {0x5d31c0e4, 0x2f3a, 0x4d7e, {0x8a, 0x55, 0x90, 0x1c, 0x2e, 0x6f, 0x7b, 0x34}};
constexpr EFI_GUID kFormSet = {0x5d31c0e5, 0x2f3a, 0x4d7e, {0x8a, 0x55, 0x90, 0x1c, 0x2e, 0x6f, 0x7b, 0x35}};
constexpr EFI_GUID kOtherFormSet = {0x5d31c0e6, 0x2f3a, 0x4d7e, {0x8a, 0x55, 0x90, 0x1c, 0x2e, 0x6f, 0x7b, 0x36}};

// Page 0: the main page (class 1, form 0x2714); page 1: class 0xF00C, form 1.
inline setupdata::SetupDataDesc Board() {
  setupdata::SetupDataDesc spec = testcommon::BoardWithOrders(kVendor, kFormSet);
  setupdata::PageDesc main;
  main.HiiHandle = 0x1000;
  main.FormSetIndex = 0;
  main.FormId = 0x2714;
  main.TitleToken = 100;
  setupdata::PageDesc other = main;
  other.FormSetIndex = 1;
  other.FormId = 1;
  spec.Pages = {main, other};
  spec.FormSets = {{kFormSet, 1, 0, 0}, {kOtherFormSet, 0xF00C, 0, 0}};
  return spec;
}

inline Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

inline host::DevicePath OptionPath(uint16_t number) { return testcommon::VendorPath(number); }

// A BBS device path (type 5, subtype 1): device type, status flags, no name.
inline host::DevicePath BbsPath() {
  uint8_t body[5] = {0x02, 0x00, 0x00, 0x00, 0x00};
  host::DevicePath path;
  path.Node(5, 1, body, sizeof(body));
  return path;
}

inline std::u16string BootName(uint16_t number) { return testcommon::OptionName(u"Boot", number); }

// The shared log and the run's end condition.
struct Recorder {
  std::vector<std::string> log;
  std::string stop_on = "setup";
  int stop_occurrence = 1;
  uint64_t wait_start_ns = 0, wait_end_ns = 0;
  uint64_t post_status_at_stop = 0;
  uint8_t setup_request_at_stop = 0;
  std::optional<uint64_t> setup_key_at_ns;

  void Add(const std::string &entry);
};
extern Recorder *gRecorder;

class BootFlowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the machine with Unicode Collation and the event recorder; the
  // driver starts in Start().
  void Build(const host::MachineOptions &options = {});
  EFI_STATUS Start();

  host::VariableStore &Store() { return machine->runtime()->Variables(); }
  void Put(const std::u16string &name, const Bytes &data, const EFI_GUID &guid = EFI_GLOBAL_VARIABLE, UINT32 attributes = 7) {
    Store().SetRaw(name, guid, attributes, data);
  }
  std::optional<Bytes> Get(const std::u16string &name, const EFI_GUID &guid = EFI_GLOBAL_VARIABLE);
  // Boot0001..Boot0003, each an image that records its start and fails.
  void PutFailingOptions(uint32_t inactive_mask = 0, bool first_is_bbs = false);

  // Runs slot 0 of the installed post-manager protocol; nullopt when the run
  // ended with a reset (the recorder's stop condition).
  std::optional<EFI_STATUS> RunSlot0();

  std::unique_ptr<host::Machine> machine;
  host::UnicodeCollation collation;
  Recorder recorder;
  std::vector<HOOK_RECORD> hook_table;
};

}  // namespace bootflow_test
