// A start-up that fails at any of its steps leaves the platform as it found
// it: no pool block, no interface, no open event, no package list, the other
// driver's Form Browser 2 back in place, the library destructors run.
#include <functional>
#include <ostream>
#include <string>

#include "engine/engine_globals.h"
#include "engine/platform_libs.h"
#include "entry_fixture.h"
#include "post/services/post_keys.h"
#include "post/services/post_manager.h"
#include "post/screen/post_screen.h"
#include "uefi/protocols/firmware_volume2.h"

namespace entry_test {
namespace {

// Boot services whose calls a case makes fail.
struct Shim {
  static inline EFI_BOOT_SERVICES saved{};
  static inline std::function<bool(EFI_EVENT_NOTIFY, VOID *)> fail_create;
  static inline std::function<bool(EFI_EVENT)> fail_register;

  static EFI_STATUS EFIAPI CreateEvent(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY fn, VOID *context, EFI_EVENT *event) {
    if (fail_create && fail_create(fn, context)) return EFI_OUT_OF_RESOURCES;
    return saved.CreateEvent(type, tpl, fn, context, event);
  }
  static EFI_STATUS EFIAPI RegisterProtocolNotify(const EFI_GUID *protocol, EFI_EVENT event, VOID **registration) {
    if (fail_register && fail_register(event)) return EFI_OUT_OF_RESOURCES;
    return saved.RegisterProtocolNotify(protocol, event, registration);
  }
  static void Install(EFI_BOOT_SERVICES *bs) {
    saved = *bs;
    bs->CreateEvent = CreateEvent;
    bs->RegisterProtocolNotify = RegisterProtocolNotify;
  }
};

struct FailureCase {
  const char *name;
  host::MachineOptions options;
  std::function<void(host::DriverImageOptions &)> image;
  std::function<void()> shim;
  EFI_STATUS status;
};

host::MachineOptions Without(bool host::MachineOptions::*member) {
  host::MachineOptions o;
  o.*member = false;
  return o;
}

const FailureCase kFailures[] = {
    {"HiiFontMissing", Without(&host::MachineOptions::hii_font), nullptr, nullptr, EFI_NOT_FOUND},
    {"HiiConfigRoutingMissing", Without(&host::MachineOptions::hii_config_routing), nullptr, nullptr, EFI_NOT_FOUND},
    {"NoSetupDataSection", {}, [](host::DriverImageOptions &i) { i.sections.clear(); }, nullptr, EFI_NOT_FOUND},
    {"NoFirmwareVolume", {}, [](host::DriverImageOptions &i) { i.install_volume = false; }, nullptr, EFI_INVALID_PARAMETER},
    {"SetupDataCut", {},
     [](host::DriverImageOptions &i) { i.sections[0].Data.resize(sizeof(EFI_GUID) + sizeof(SETUP_DATA_HEADER)); }, nullptr,
     EFI_VOLUME_CORRUPTED},
    {"NoVariables", {},
     [](host::DriverImageOptions &i) {
       setupdata::SetupDataDesc spec = Board();
       spec.Variables.clear();
       spec.Pages[0].Controls.clear();
       i.sections = {SetupDataSection(spec)};
     },
     nullptr, EFI_NOT_READY},
    {"GopWatchNotCreated", {}, nullptr,
     [] { Shim::fail_create = [](EFI_EVENT_NOTIFY fn, VOID *) { return fn == OnGopInstalled; }; }, EFI_OUT_OF_RESOURCES},
    {"GopWatchNotRegistered", {}, nullptr,
     [] { Shim::fail_register = [](EFI_EVENT event) { return event != nullptr && event == GopWatchEvent; }; }, EFI_OUT_OF_RESOURCES},
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

class FailedEntry : public EntryTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedEntry, LeavesThePlatformAsItFoundIt) {
  const FailureCase &c = GetParam();
  Build(c.options);
  host::ForeignFormBrowser *foreign = machine->foreign_form_browser();
  host::DriverImageOptions image = Image();
  if (c.image) c.image(image);
  if (c.shim) {
    Shim::Install(machine->BootServices());
    c.shim();
  }
  // The other driver's browser may come back on a handle of its own (its
  // first one went when it was taken off), so it is compared by interface.
  auto without_browsers = [this](const std::set<Installed> &all) {
    std::set<Installed> out;
    for (const Installed &i : all)
      if (!GuidEquals(i.protocol, EFI_FORM_BROWSER2_PROTOCOL_GUID) && !db().Has(i.handle, EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID)) out.insert(i);
    return out;
  };
  const std::set<Installed> before = without_browsers(Snapshot(db()));

  EXPECT_EQ(Start(image), c.status);

  host::RunReport report = machine->platform().EndRun(mark);
  EXPECT_TRUE(report.leaks.empty()) << report.Text();
  EXPECT_TRUE(report.faults.empty()) << report.Text();
  EXPECT_EQ(machine->platform().events().OpenCount(), open_events);
  // Only the driver's volume was added, by the machine.
  EXPECT_TRUE(without_browsers(Snapshot(db())) == before);
  EXPECT_EQ(db().HandlesWith(POST_MANAGER_PROTOCOL_GUID).size(), 0u);
  ASSERT_EQ(db().HandlesWith(EFI_FORM_BROWSER2_PROTOCOL_GUID).size(), 1u);
  EXPECT_EQ(db().InterfaceOf(db().HandlesWith(EFI_FORM_BROWSER2_PROTOCOL_GUID)[0], EFI_FORM_BROWSER2_PROTOCOL_GUID), foreign->Protocol());
  EXPECT_EQ(machine->hii_database()->Lists().size(), lists);
  EXPECT_EQ(EngineHiiHandle, nullptr);
  // Nothing was started on the consoles, and the image is gone.
  EXPECT_EQ(ConsoleControl, nullptr);
  EXPECT_EQ(PostKeyTimerEvent, nullptr);
  EXPECT_EQ(PlatformLibsDestructed, PLATFORM_LIBS_ALL);
  EXPECT_FALSE(machine->platform().images().IsImage(machine->DriverImage()));
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedEntry, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase> &p) { return std::string(p.param.name); });

// A console record whose event cannot be made is never watched; the entry
// goes on.
TEST_F(EntryTest, ConsoleRecordWithoutEventIsNeverWatched) {
  Build();
  Shim::Install(machine->BootServices());
  Shim::fail_create = [](EFI_EVENT_NOTIFY, VOID *context) { return context == &ConsoleControlNotify; };
  ASSERT_EQ(Start(), EFI_SUCCESS);
  EXPECT_EQ(ConsoleControlNotify.Event, nullptr);
  EXPECT_EQ(ConsolesPresent & CONSOLE_CONTROL, 0u);
  EXPECT_EQ(ConsoleControl, nullptr);
  EXPECT_EQ(PostInputPrepared, 0);
  EXPECT_NE(db().InterfaceOf(PostManagerHandle, POST_MANAGER_PROTOCOL_GUID), nullptr);
}

}  // namespace
}  // namespace entry_test
