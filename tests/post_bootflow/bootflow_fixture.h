// The driver started on the host machine with Unicode Collation, three boot
// options whose images fail, and a recorder of the boot flow's named events
// and boots in one ordered log. The post wait's loop advances the virtual
// clock by 100 ms per round (a copy of the hook table with a post-loop
// handler), and a scripted setup key can arrive at a given time.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver_hii_package_list.h"
#include "engine/entry.h"
#include "engine/hooks.h"
#include "engine/setup_data.h"
#include "platform/hii/unicode_collation.h"
#include "platform/machine.h"
#include "platform/platform_protocols/platform_protocols.h"
#include "post/boot_flow.h"
#include "post/boot_flow_table.h"
#include "post/boot_options.h"
#include "post/post_keys.h"
#include "post/post_manager.h"
#include "tools/setupdata/setup_data_builder.h"
#include "uefi/runtime_services.h"

namespace bootflow_test {

using Bytes = std::vector<uint8_t>;

constexpr EFI_GUID kVendor = {0x5d31c0e4, 0x2f3a, 0x4d7e, {0x8a, 0x55, 0x90, 0x1c, 0x2e, 0x6f, 0x7b, 0x34}};
constexpr EFI_GUID kFormSet = {0x5d31c0e5, 0x2f3a, 0x4d7e, {0x8a, 0x55, 0x90, 0x1c, 0x2e, 0x6f, 0x7b, 0x35}};
constexpr EFI_GUID kOtherFormSet = {0x5d31c0e6, 0x2f3a, 0x4d7e, {0x8a, 0x55, 0x90, 0x1c, 0x2e, 0x6f, 0x7b, 0x36}};
constexpr EFI_GUID kLegacyDevOrderGuid = {0xa56074db, 0x65fe, 0x45f7, {0xbd, 0x21, 0x2d, 0x2b, 0xdd, 0x8e, 0x96, 0x52}};

// Page 0: the main page (class 1, form 0x2714); page 1: class 0xF00C, form 1.
inline setupdata::SetupDataDesc Board() {
  setupdata::SetupDataDesc spec;
  spec.FormSetGuid = kFormSet;
  spec.ScreenTokens[0] = 11;
  spec.ScreenTokens[1] = 4;
  spec.ScreenTokens[2] = 13;
  for (uint32_t i = 0; i < 24; ++i) {
    setupdata::VariableDesc &v = spec.Variable(i);
    v.VendorGuid = kVendor;
    v.Name = u"Var" + std::u16string(1, static_cast<char16_t>(u'A' + i));
    v.Size = 4;
  }
  spec.Variable(VAR_INDEX_LANGUAGE).Name = u"PlatformLang";
  spec.Variable(VAR_INDEX_LANGUAGE).Size = 6;
  spec.Variable(VAR_INDEX_POST_TIMEOUT).Name = u"Timeout";
  spec.Variable(VAR_INDEX_POST_TIMEOUT).Size = 2;
  spec.Variable(VAR_INDEX_ENGINE_SETUP).Name = u"KELLUMSetup";
  spec.Variable(VAR_INDEX_ENGINE_SETUP).Size = 81;
  auto global = [&](uint32_t index, const char16_t *name, const EFI_GUID &guid) {
    setupdata::VariableDesc &v = spec.Variable(index);
    v.VendorGuid = guid;
    v.Name = name;
    v.Size = 0;
  };
  global(VAR_INDEX_BOOT_ORDER, u"BootOrder", EFI_GLOBAL_VARIABLE);
  global(VAR_INDEX_LEGACY_DEV_ORDER, u"LegacyDevOrder", kLegacyDevOrderGuid);
  global(VAR_INDEX_DRIVER_ORDER, u"DriverOrder", EFI_GLOBAL_VARIABLE);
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

inline Bytes U16s(std::initializer_list<uint16_t> values) {
  Bytes out;
  for (uint16_t v : values) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  return out;
}
inline Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

inline Bytes LoadOption(uint32_t attributes, std::u16string_view description, const host::DevicePath &path) {
  Bytes out(6);
  std::memcpy(out.data(), &attributes, 4);
  uint16_t length = static_cast<uint16_t>(path.size());
  std::memcpy(out.data() + 4, &length, 2);
  for (char16_t c : description) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  out.insert(out.end(), path.bytes().begin(), path.bytes().end());
  return out;
}

inline host::DevicePath OptionPath(uint16_t number) {
  EFI_GUID guid = {0x11110000u + number, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x77}};
  host::DevicePath path;
  path.Vendor(guid);
  return path;
}

// A BBS device path (type 5, subtype 1): device type, status flags, no name.
inline host::DevicePath BbsPath() {
  uint8_t body[5] = {0x02, 0x00, 0x00, 0x00, 0x00};
  host::DevicePath path;
  path.Node(5, 1, body, sizeof(body));
  return path;
}

inline std::u16string BootName(uint16_t number) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string name = u"Boot";
  for (int shift = 12; shift >= 0; shift -= 4) name.push_back(kHex[(number >> shift) & 0xF]);
  return name;
}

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
