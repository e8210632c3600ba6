// Acting on a controller's stored state: messages, repairs, the
// configuration form, reconnects and reboots, with the boxes answered by
// keys.
#include <string>

#include "engine/browser/browser_app.h"
#include "engine/browser/driver_health.h"
#include "engine/session/enter_setup.h"
#include "engine/screen.h"
#include "engine/store/setup_data.h"
#include "platform/run_end.h"
#include "post/services/post_manager.h"
#include "tests/engine_health/health_fixture.h"

namespace health_test {
namespace {

using box_test::kEnter;
using box_test::kEsc;
using box_test::kRight;
using Call = host::TestHealthDriver::Call;

class ProcessTest : public HealthTest {
 protected:
  // One driver with one controller in the given state, its list built.
  host::TestHealthDriver::Controller &OneController(UINT32 status, std::vector<EFI_STRING_ID> messages = {}) {
    host::TestHealthDriver &d = AddDriver({true, u"Storage"});
    host::TestHealthDriver::Controller &c = d.AddController(u"Disk", status);
    c.messages = std::move(messages);
    EXPECT_EQ(BuildDriverHealthList(static_cast<UINT16>(drivers.size() - 1)), EFI_SUCCESS);
    EXPECT_EQ(Entries().size(), 1u);
    d.ClearCalls();
    return c;
  }
  host::TestHealthDriver &Driver() { return *drivers.back(); }
  std::vector<Call::Kind> CallKinds() {
    std::vector<Call::Kind> out;
    for (const Call &c : Driver().Calls()) out.push_back(c.kind);
    return out;
  }

  CONTROL_RECORD control{};
};

// Healthy and failed controllers show their messages in one box (records
// with string id 0xFFFF add nothing); the driver's message list is freed.
TEST_F(ProcessTest, HealthyAndFailedShowTheirMessages) {
  for (UINT32 status : {kHealthy, kFailed}) {
    SCOPED_TRACE(status);
    OneController(status, {30, 0xFFFF, 31});
    Keys({kEnter});
    ProcessDriverHealthEntry(&control, 0);  // the first box leaves the engine's lasting state made
    Driver().ClearCalls();
    screens.clear();
    const size_t live = LivePool();
    Keys({kEnter});
    ProcessDriverHealthEntry(&control, 0);
    EXPECT_TRUE(Shown({"Driver Health", "Sector map rebuilt", "Check the cable"})) << AllScreens();
    EXPECT_EQ(CallKinds(), std::vector<Call::Kind>{Call::Query});
    EXPECT_EQ(LivePool(), live);
  }
}

EFI_STATUS EFIAPI RefusingBox(CHAR16 *, CHAR16 *, UINT8, UINT8 *) { return EFI_DEVICE_ERROR; }

// A box that cannot be shown leaves neither the message text nor the
// driver's list behind, and a refused question acts on nothing.
TEST_F(ProcessTest, ARefusedBoxLeavesNothingBehind) {
  auto &c = OneController(kHealthy, {30, 31});
  Keys({kEnter});
  ProcessDriverHealthEntry(&control, 0);  // the engine's lasting state made once
  const auto saved = PostManagerProtocol.ShowPostMessageBox;
  PostManagerProtocol.ShowPostMessageBox = RefusingBox;
  const size_t live = LivePool();
  ProcessDriverHealthEntry(&control, 0);
  EXPECT_EQ(LivePool(), live);
  const size_t controllerCalls = machine->platform().ControllerCalls().size();
  for (UINT32 status : {kReconnect, kReboot}) {
    GetDriverHealthEntry(0)->HealthStatus = status;
    c.status = status;
    ProcessDriverHealthEntry(&control, 0);
  }
  EXPECT_EQ(machine->platform().ControllerCalls().size(), controllerCalls);
  EXPECT_TRUE(machine->runtime()->Resets().empty());
  EXPECT_NE(DriverHealthEntries, nullptr);
  PostManagerProtocol.ShowPostMessageBox = saved;
}

// At most 15 messages of a list are joined; a list without a text that can
// be fetched shows no box.
TEST_F(ProcessTest, MessagesAreCutAtFifteenAndAnEmptyListShowsNoBox) {
  std::vector<EFI_STRING_ID> twenty;
  for (EFI_STRING_ID i = 1; i <= 20; ++i) twenty.push_back(i);
  OneController(kHealthy, twenty);
  Keys({kEnter});
  ProcessDriverHealthEntry(&control, 0);
  EXPECT_TRUE(Shown({"Message 01", "Message 15"})) << AllScreens();
  EXPECT_FALSE(Shown({"Message 16"}));

  drivers.back()->Controllers()[0].messages = {0xFFFF, 99};  // 99: no such string
  screens.clear();
  ProcessDriverHealthEntry(&control, 0);
  EXPECT_FALSE(Shown({"Driver Health"})) << AllScreens();
}

// A repair-required controller is repaired and asked again; a failed repair
// asks nothing more.
TEST_F(ProcessTest, RepairRequiredIsRepaired) {
  auto &c = OneController(kRepair, {30});
  Keys({kEnter});
  ProcessDriverHealthEntry(&control, 0);
  EXPECT_EQ(CallKinds(), (std::vector<Call::Kind>{Call::Repair, Call::Query}));
  EXPECT_EQ(c.status, kHealthy);
  EXPECT_TRUE(Shown({"Sector map rebuilt"})) << AllScreens();
  // The stored state is left as it was: only the texts refresh it.
  EXPECT_EQ(GetDriverHealthEntry(0)->HealthStatus, kRepair);

  c.status = kRepair;
  c.repair_status = EFI_DEVICE_ERROR;
  Driver().ClearCalls();
  ProcessDriverHealthEntry(&control, 0);
  EXPECT_EQ(CallKinds(), std::vector<Call::Kind>{Call::Repair});
}

// Configuration required: the control leads to the first page of the
// driver's form, which becomes listed below the control's page; a form that
// no page shows changes nothing.
TEST_F(ProcessTest, ConfigurationRequiredLeadsToTheDriversForm) {
  auto &c = OneController(kConfigure);
  c.form = true;
  ASSERT_NE(gPageTable, nullptr);
  ASSERT_GE(gPageTable->Count, 1u);
  PAGE_RECORD *page = nullptr;
  const UINTN last = gPageTable->Count - 1;
  ASSERT_EQ(GetPageRecord(last, &page), EFI_SUCCESS);
  control.PageIndex = 7;
  control.TargetPageIndex = CONTROL_NO_TARGET_PAGE;

  // No page of the form yet.
  ProcessDriverHealthEntry(&control, 0);
  EXPECT_EQ(control.TargetPageIndex, CONTROL_NO_TARGET_PAGE);
  EXPECT_EQ(CallKinds(), std::vector<Call::Kind>{Call::Query});

  const UINT64 savedHandle = page->HiiHandle;
  page->HiiHandle = reinterpret_cast<UINT64>(Driver().HiiHandle());
  page->Flags |= PAGE_FLAG_NOT_LISTED;
  ProcessDriverHealthEntry(&control, 0);
  EXPECT_EQ(control.TargetPageIndex, last);
  EXPECT_EQ(page->Flags & PAGE_FLAG_NOT_LISTED, 0u);
  EXPECT_EQ(page->ParentPageIndex, 7);
  page->HiiHandle = savedHandle;

  // A driver that gives no form: nothing changes.
  c.form = false;
  control.TargetPageIndex = CONTROL_NO_TARGET_PAGE;
  ProcessDriverHealthEntry(&control, 0);
  EXPECT_EQ(control.TargetPageIndex, CONTROL_NO_TARGET_PAGE);
}

// With a text browser running, the form's page object is taken again from
// its record and becomes the page shown.
TEST_F(ProcessTest, ARunningTextBrowserShowsTheDriversForm) {
  auto &c = OneController(kConfigure);
  c.form = true;
  ASSERT_NE(gPageTable, nullptr);
  const UINTN last = gPageTable->Count - 1;
  PAGE_RECORD *page = nullptr;
  ASSERT_EQ(GetPageRecord(last, &page), EFI_SUCCESS);
  const UINT64 savedHandle = page->HiiHandle;
  page->HiiHandle = reinterpret_cast<UINT64>(Driver().HiiHandle());
  ScreenRows = 31;
  ScreenColumns = 100;
  (VOID)SetTextLayoutMetrics();
  VOID *object = nullptr;
  ASSERT_EQ(BrowserApplicationMethods.Create(&object), EFI_SUCCESS);
  BrowserApplication = static_cast<BROWSER_APPLICATION *>(object);
  ASSERT_EQ(BrowserApplicationMethods.Initialize(object, nullptr), EFI_SUCCESS);
  ASSERT_GT(BrowserApplication->PageCount, last);
  ASSERT_NE(BrowserApplication->Pages[last], nullptr);
  control.PageIndex = 7;
  control.TargetPageIndex = CONTROL_NO_TARGET_PAGE;
  ProcessDriverHealthEntry(&control, 0);
  EXPECT_EQ(control.TargetPageIndex, last);
  EXPECT_EQ(BrowserApplication->CurrentPage, last);
  EXPECT_EQ(BrowserApplication->Pages[last]->Record.ParentPageIndex, 7) << "the page object holds the new record";
  EXPECT_EQ(BrowserApplication->Pages[last]->FrameCount, static_cast<UINT32>(PAGE_FRAME_COUNT));
  BrowserApplicationMethods.Destroy(object, TRUE);
  page->HiiHandle = savedHandle;
}

// A repair that leaves configuration required goes on to the form.
TEST_F(ProcessTest, ARepairThatNeedsConfigurationGoesOnToTheForm) {
  auto &c = OneController(kRepair);
  c.status_after_repair = kConfigure;
  c.form = true;
  PAGE_RECORD *page = nullptr;
  ASSERT_EQ(GetPageRecord(gPageTable->Count - 1, &page), EFI_SUCCESS);
  page->HiiHandle = reinterpret_cast<UINT64>(Driver().HiiHandle());
  control.TargetPageIndex = CONTROL_NO_TARGET_PAGE;
  ProcessDriverHealthEntry(&control, 0);
  EXPECT_EQ(CallKinds(), (std::vector<Call::Kind>{Call::Repair, Call::Query}));
  EXPECT_EQ(control.TargetPageIndex, gPageTable->Count - 1);
}

// Reconnect required: Cancel changes nothing, Ok disconnects the controller
// and connects it again recursively.
TEST_F(ProcessTest, ReconnectAsksFirst) {
  auto &c = OneController(kReconnect);
  const auto &calls = machine->platform().ControllerCalls();
  const size_t before = calls.size();
  Keys({kRight, kEnter});
  ProcessDriverHealthEntry(&control, 0);
  EXPECT_TRUE(Shown({"Driver Health", "Proceed with Reconnecting the Controller"})) << AllScreens();
  EXPECT_EQ(calls.size(), before);

  Keys({kEnter});
  ProcessDriverHealthEntry(&control, 0);
  ASSERT_EQ(calls.size(), before + 2);
  EXPECT_EQ(calls[before].kind, host::ControllerCall::Disconnect);
  EXPECT_EQ(calls[before].controller, c.handle);
  EXPECT_EQ(calls[before].driver, nullptr);
  EXPECT_EQ(calls[before + 1].kind, host::ControllerCall::Connect);
  EXPECT_EQ(calls[before + 1].controller, c.handle);
  EXPECT_TRUE(calls[before + 1].recursive);
  EXPECT_TRUE(Driver().Calls().empty());
}

// Reboot required: Esc changes nothing; Ok repairs every entry whose stored
// state is repair-required and resets the system cold.
TEST_F(ProcessTest, RebootRepairsAndResetsCold) {
  host::TestHealthDriver &d = AddDriver({true, u"Storage"});
  d.AddController(u"Disk A", kRepair);
  d.AddController(u"Disk B", kReboot);
  d.AddController(u"Disk C", kRepair);
  d.AddController(u"Disk D", kFailed);
  ASSERT_EQ(BuildDriverHealthList(0), EFI_SUCCESS);
  d.ClearCalls();

  Keys({kEsc});
  ProcessDriverHealthEntry(&control, 1);
  EXPECT_TRUE(Shown({"Proceed with Sytem Reboot"})) << AllScreens();
  EXPECT_TRUE(d.Calls().empty());
  EXPECT_TRUE(machine->runtime()->Resets().empty());

  Keys({kEnter});
  EXPECT_THROW(ProcessDriverHealthEntry(&control, 1), host::RunEnded);
  ASSERT_EQ(d.Calls().size(), 2u);
  EXPECT_EQ(d.Calls()[0].kind, Call::Repair);
  EXPECT_EQ(d.Calls()[0].controller, d.Controllers()[0].handle);
  EXPECT_EQ(d.Calls()[1].controller, d.Controllers()[2].handle);
  ASSERT_EQ(machine->runtime()->Resets().size(), 1u);
  EXPECT_EQ(machine->runtime()->Resets()[0].type, EfiResetCold);
  EXPECT_EQ(DriverHealthEntries, nullptr);
}

// An entry past the list's end, and a stored state the table does not know,
// do nothing.
TEST_F(ProcessTest, AnEntryPastTheEndOrAnUnknownStateDoesNothing) {
  auto &c = OneController(kHealthy, {30});
  ProcessDriverHealthEntry(&control, 1);
  ProcessDriverHealthEntry(&control, 0xFFFF);
  EXPECT_TRUE(Driver().Calls().empty());
  GetDriverHealthEntry(0)->HealthStatus = 9;
  c.status = 9;
  ProcessDriverHealthEntry(&control, 0);
  EXPECT_TRUE(Driver().Calls().empty());
  EXPECT_FALSE(Shown({"Driver Health"}));
}

}  // namespace
}  // namespace health_test
