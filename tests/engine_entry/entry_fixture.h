// The driver started on the host machine: a board's setup data in the
// driver's own file, the driver's package list on its image handle, and
// snapshots of what the platform holds so that a test can tell what the
// driver left behind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "driver/driver_entry.h"
#include "engine/session/entry.h"
#include "engine/store/setup_data.h"
#include "platform/machine.h"
#include "tests/common/board_fixture.h"
#include "tests/common/driver_image.h"

namespace entry_test {

constexpr EFI_GUID kVendor = {0x6b21c0e4, 0x1f3a, 0x4d7e, {0x8a, 0x55, 0x90, 0x1c, 0x2e, 0x6f, 0x7b, 0x14}};
constexpr EFI_GUID kFormSet = {0x6b21c0e5, 0x1f3a, 0x4d7e, {0x8a, 0x55, 0x90, 0x1c, 0x2e, 0x6f, 0x7b, 0x15}};

using testcommon::DriverPackageList;
using testcommon::SetupDataSection;

// A small board: one page with one control and the engine's fixed variables.
inline setupdata::SetupDataDesc Board() {
  setupdata::SetupDataDesc spec = testcommon::NewBoard(kFormSet, 11, 4, 13);
  const char16_t *names[] = {u"Setup", u"PlatformLang", u"Timeout", u"UserDefaults", u"Misc", u"KELLUMSetup", u"IDESecDev", u"BootOrder"};
  const uint16_t sizes[] = {4, 6, 2, 4, 4, 81, 4, 0};
  for (uint32_t i = 0; i < 8; ++i) {
    setupdata::VariableDesc &v = spec.Variable(i);
    v.VendorGuid = kVendor;
    v.Name = names[i];
    v.Size = sizes[i];
  }
  setupdata::PageDesc page;
  page.HiiHandle = 0x1000;
  page.FormId = 1;
  page.TitleToken = 100;
  page.Controls.push_back(testcommon::TimeoutControl());
  spec.Pages.push_back(page);
  spec.FormSets = {{kFormSet, 1, 0, 0}};
  return spec;
}

// Every (handle, protocol, interface) the handle database holds.
struct Installed {
  EFI_HANDLE handle;
  EFI_GUID protocol;
  VOID *interface;
  bool operator<(const Installed &o) const {
    if (handle != o.handle) return handle < o.handle;
    int c = std::memcmp(&protocol, &o.protocol, sizeof(EFI_GUID));
    if (c != 0) return c < 0;
    return interface < o.interface;
  }
  bool operator==(const Installed &o) const { return !(*this < o) && !(o < *this); }
};

inline std::set<Installed> Snapshot(host::HandleDatabase &db) {
  std::set<Installed> out;
  for (EFI_HANDLE h : db.Handles())
    for (const EFI_GUID &g : db.ProtocolsOn(h)) out.insert({h, g, db.InterfaceOf(h, g)});
  return out;
}

class EntryTest : public ::testing::Test {
 protected:
  void Build(const host::MachineOptions &options = {}) { machine = std::make_unique<host::Machine>(options); }

  host::DriverImageOptions Image(const setupdata::SetupDataDesc &spec = Board()) {
    return testcommon::DriverImageWith(spec);
  }

  EFI_STATUS Start() { return Start(Image()); }
  EFI_STATUS Start(const host::DriverImageOptions &image) {
    if (machine == nullptr) Build();
    host::Platform &p = machine->platform();
    mark = p.pool().Mark();
    open_events = p.events().OpenCount();
    lists = machine->hii_database() ? machine->hii_database()->Lists().size() : 0;
    return machine->StartDriver(SetupDriverEntry, image);
  }

  host::HandleDatabase &db() { return machine->platform().handles(); }
  // The text post screen clears the console before and after its small logo.
  static constexpr size_t kPostScreenClears = 2;
  size_t ClearScreens() { return machine->text_output()->CountCalls(host::TextOutputCall::kClearScreen); }

  std::unique_ptr<host::Machine> machine;
  uint64_t mark = 0;
  size_t open_events = 0;
  size_t lists = 0;
};

}  // namespace entry_test
