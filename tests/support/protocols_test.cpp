// Status-code reports and controller names through the managing driver's
// Component Name protocols.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_firmware.h"
#include "support/controller_name.h"
#include "support/report_status.h"
#include "uefi/protocols/component_name.h"
#include "uefi/protocols/disk_io.h"

using supporttest::TestFirmware;

namespace {

// Tests two library services that depend on protocols published by others. For status codes, a
// recording function stands in for the protocol and keeps each report for later checks. For
// controller names, a TestDriver is installed on an agent handle, and the firmware's open records
// link that agent to the controller. GetControllerNameByDriver must follow those records to the
// agent and ask it for a name. The driver logs the language of every question, which lets the
// tests check who was asked and in what order as well as the answer.
struct Report {
  EFI_STATUS_CODE_TYPE type;
  EFI_STATUS_CODE_VALUE value;
  UINT32 instance;
  const EFI_GUID *callerId;
  EFI_STATUS_CODE_DATA *data;
};
// The reporting function receives no pointer to its owner, so its log and its answer have to be
// globals. They outlive a test, so a test that uses them resets both first.
std::vector<Report> gReports;
EFI_STATUS gReportStatus = EFI_SUCCESS;

EFI_STATUS EFIAPI RecordReport(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32 instance, const EFI_GUID *callerId,
                               EFI_STATUS_CODE_DATA *data) {
  // The report is stored before the status is returned, so one answered with an error is still
  // recorded.
  gReports.push_back({type, value, instance, callerId, data});
  return gReportStatus;
}

}  // namespace

TEST(ReportStatusCodeSimple, WithoutTheProtocolGivesTheLocateError) {
  TestFirmware fw;
  EXPECT_EQ(LocateStatusCodeProtocol(), EFI_NOT_FOUND);
  // The lookup's own error is passed on to the caller, and the kept pointer stays null.
  EXPECT_EQ(ReportStatusCodeSimple(EFI_PROGRESS_CODE, 0x03050007), EFI_NOT_FOUND);
  EXPECT_EQ(gStatusCodeProtocol, nullptr);
}

TEST(ReportStatusCodeSimple, ReportsWithInstanceZeroAndNoData) {
  TestFirmware fw;
  EFI_STATUS_CODE_RUNTIME_PROTOCOL protocol{RecordReport};
  EFI_HANDLE provider = fw.NewHandle();
  fw.Install(provider, EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID, &protocol);
  gReports.clear();
  gReportStatus = EFI_SUCCESS;

  EXPECT_EQ(ReportStatusCodeSimple(EFI_PROGRESS_CODE, 0x03050007), EFI_SUCCESS);
  // Located once and kept: later reports no longer look the protocol up.
  fw.Uninstall(provider, EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID, &protocol);
  // With the provider uninstalled, a fresh lookup would give EFI_NOT_FOUND, so success shows that
  // the kept pointer is used. The protocol object itself is still alive, which keeps the next
  // report through it valid.
  EXPECT_EQ(LocateStatusCodeProtocol(), EFI_SUCCESS);
  gReportStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ(ReportStatusCodeSimple(EFI_ERROR_CODE | EFI_ERROR_MAJOR, 0x03058002), EFI_DEVICE_ERROR) << "the protocol's status";
  ASSERT_EQ(gReports.size(), 2u);
  EXPECT_EQ(gReports[0].type, EFI_PROGRESS_CODE);
  EXPECT_EQ(gReports[0].value, 0x03050007u);
  EXPECT_EQ(gReports[1].type, EFI_ERROR_CODE | EFI_ERROR_MAJOR);
  for (const auto &r : gReports) {
    EXPECT_EQ(r.instance, 0u);
    EXPECT_EQ(r.callerId, nullptr);
    EXPECT_EQ(r.data, nullptr);
  }
}

namespace {

// A test driver's Component Name 2 and Component Name. Each answers only in
// the languages it is given, for one controller (and child), and records what
// it was asked.
struct TestDriver {
  // The slot for the driver's own name is null in both protocols, so only the controller name can
  // be asked for.
  EFI_COMPONENT_NAME2_PROTOCOL cn2{nullptr, Cn2ControllerName, "en-US;en"};
  EFI_COMPONENT_NAME_PROTOCOL cn{nullptr, CnControllerName, "eng"};
  std::string language2 = "en-US";  // the one language Component Name 2 answers in
  // Makes a matching question succeed with a null text.
  bool cn2ReturnsNullName = false;
  EFI_HANDLE controller = nullptr;
  // Null means that the driver answers for the controller itself; a question about a child is then
  // refused.
  EFI_HANDLE child = nullptr;
  CHAR16 name[32] = u"Test Controller";
  std::vector<std::string> asked;

  // A protocol function is handed only the address of the protocol inside the driver. Subtracting
  // the member's offset leads back to the whole object, so each function must pass the offset of
  // its own member. The installed pointer refers into the object, which must stay in place while
  // it is installed.
  static TestDriver *Of(const void *member, size_t offset) {
    return reinterpret_cast<TestDriver *>(reinterpret_cast<uintptr_t>(member) - offset);
  }
  EFI_STATUS Answer(EFI_HANDLE c, EFI_HANDLE ch, const std::string &language, const std::string &wanted, CHAR16 **out, bool nullName) {
    // Logged before the check, so refused languages appear in the list too.
    asked.push_back(language);
    if (c != controller || ch != child || language != wanted) return EFI_UNSUPPORTED;
    *out = nullName ? nullptr : name;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Cn2ControllerName(EFI_COMPONENT_NAME2_PROTOCOL *self, EFI_HANDLE c, EFI_HANDLE ch, const CHAR8 *language,
                                             CHAR16 **out) {
    TestDriver *d = Of(self, offsetof(TestDriver, cn2));
    return d->Answer(c, ch, language, d->language2, out, d->cn2ReturnsNullName);
  }
  static EFI_STATUS EFIAPI CnControllerName(EFI_COMPONENT_NAME_PROTOCOL *self, EFI_HANDLE c, EFI_HANDLE ch, const CHAR8 *language,
                                            CHAR16 **out) {
    TestDriver *d = Of(self, offsetof(TestDriver, cn));
    // Component Name ignores language2 and cn2ReturnsNullName, so a test can make Component Name 2
    // fail while this one still answers.
    return d->Answer(c, ch, language, "eng", out, false);
  }
};

constexpr EFI_GUID kBlockIo = {0x964e5b21, 0x6459, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};
constexpr EFI_GUID kDiskInfo = {0xd432a67f, 0x14dc, 0x484b, {0xb3, 0xbb, 0x3f, 0x02, 0x91, 0x84, 0x93, 0x27}};
constexpr EFI_GUID kPciIo = {0x4cf5b200, 0x68b8, 0x4ca5, {0x9e, 0xec, 0xb2, 0x3e, 0x3f, 0x50, 0x02, 0x9a}};

// Gives each test a controller that carries one protocol and an agent that carries none. No open
// is recorded yet and the driver is not installed, so each test adds exactly the links it needs.
class ControllerNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controller = fw.NewHandle();
    agent = fw.NewHandle();
    driver.controller = controller;
    // The protocol only has to be present on the controller; its interface is the address of a
    // plain int and cannot be called.
    fw.Install(controller, kPciIo, &dummy);
  }
  // Installed on the agent, not on the controller: the name comes from the handle that opened the
  // controller's protocol.
  void GiveComponentName2() { fw.Install(agent, EFI_COMPONENT_NAME2_PROTOCOL_GUID, &driver.cn2); }
  void GiveComponentName() { fw.Install(agent, EFI_COMPONENT_NAME_PROTOCOL_GUID, &driver.cn); }

  TestFirmware fw;
  TestDriver driver;
  EFI_HANDLE controller = nullptr, agent = nullptr;
  int dummy = 0;
};

}  // namespace

TEST_F(ControllerNameTest, NameFromTheDriverThatOpenedTheControllerByDriver) {
  GiveComponentName2();
  fw.Open(controller, kPciIo, fw.NewHandle(), controller, EFI_OPEN_PROTOCOL_GET_PROTOCOL);  // not a manager
  fw.Open(controller, kPciIo, agent, controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  CHAR16 *name = nullptr;
  // Starts as TRUE so that the FALSE checked below must have been written by the call.
  BOOLEAN childMatched = TRUE;
  EXPECT_EQ(GetControllerNameByDriver(controller, nullptr, &name, &childMatched), TRUE);
  EXPECT_EQ(name, driver.name) << "the driver's own text, not a copy";
  EXPECT_EQ(childMatched, FALSE);
  EXPECT_EQ(driver.asked, std::vector<std::string>{"en-US"});
}

TEST_F(ControllerNameTest, ComponentName2FallsBackToEnThenComponentNameToEng) {
  GiveComponentName2();
  GiveComponentName();
  fw.Open(controller, kPciIo, agent, controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  CHAR16 *name = nullptr;

  driver.language2 = "en";
  EXPECT_EQ(GetControllerNameByDriver(controller, nullptr, &name, nullptr), TRUE);
  EXPECT_EQ(driver.asked, (std::vector<std::string>{"en-US", "en"}));

  driver.asked.clear();
  // No question is ever asked in "fr", so Component Name 2 refuses both "en-US" and "en", and the
  // name comes from Component Name, which adds "eng" as the third entry.
  driver.language2 = "fr";
  EXPECT_EQ(GetControllerNameByDriver(controller, nullptr, &name, nullptr), TRUE);
  EXPECT_EQ(driver.asked, (std::vector<std::string>{"en-US", "en", "eng"}));
}

TEST_F(ControllerNameTest, ComponentNameAloneIsAskedInEng) {
  GiveComponentName();
  fw.Open(controller, kPciIo, agent, controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  CHAR16 *name = nullptr;
  EXPECT_EQ(GetControllerNameByDriver(controller, nullptr, &name, nullptr), TRUE);
  EXPECT_EQ(name, driver.name);
  EXPECT_EQ(driver.asked, std::vector<std::string>{"eng"});
}

TEST_F(ControllerNameTest, ChildNameFromTheOpenByChildController) {
  GiveComponentName2();
  EFI_HANDLE child = fw.NewHandle(), otherChild = fw.NewHandle();
  // The driver now answers only for this child, so a question about the controller itself would be
  // refused.
  driver.child = child;
  fw.Open(controller, kPciIo, agent, controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  fw.Open(controller, kPciIo, agent, otherChild, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
  // The matching open comes last, behind one by the driver and one for another child. Asking about
  // either of those would add entries to the log, so a single "en-US" shows that both were passed
  // over.
  fw.Open(controller, kPciIo, agent, child, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
  CHAR16 *name = nullptr;
  BOOLEAN childMatched = FALSE;
  EXPECT_EQ(GetControllerNameByDriver(controller, child, &name, &childMatched), TRUE);
  EXPECT_EQ(name, driver.name);
  EXPECT_EQ(childMatched, TRUE);
  EXPECT_EQ(driver.asked, std::vector<std::string>{"en-US"}) << "only the open by this child is asked";
}

TEST_F(ControllerNameTest, ChildMatchedEvenWithoutAName) {
  EFI_HANDLE child = fw.NewHandle();
  fw.Open(controller, kPciIo, agent, child, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);  // the agent has no Component Name
  CHAR16 *name = nullptr;
  BOOLEAN childMatched = FALSE;
  EXPECT_EQ(GetControllerNameByDriver(controller, child, &name, &childMatched), FALSE);
  // The flag reports that an open by this child exists, even though the result is FALSE for want
  // of a name.
  EXPECT_EQ(childMatched, TRUE);
}

TEST_F(ControllerNameTest, DiskIoOpensAreSkipped) {
  GiveComponentName2();
  fw.Install(controller, EFI_DISK_IO_PROTOCOL_GUID, &dummy);
  // The agent and the attribute are those of the case that finds a name, and only the protocol
  // differs. The empty log shows that the open is skipped before the driver is asked, not refused
  // by it.
  fw.Open(controller, EFI_DISK_IO_PROTOCOL_GUID, agent, controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  CHAR16 *name = nullptr;
  EXPECT_EQ(GetControllerNameByDriver(controller, nullptr, &name, nullptr), FALSE);
  EXPECT_TRUE(driver.asked.empty());
}

TEST_F(ControllerNameTest, SuccessWithoutTextIsNoName) {
  GiveComponentName2();
  // The driver reports EFI_SUCCESS here but hands back a null text, so checking the status alone
  // would count as finding a name.
  driver.cn2ReturnsNullName = true;
  fw.Open(controller, kPciIo, agent, controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  CHAR16 *name = nullptr;
  EXPECT_EQ(GetControllerNameByDriver(controller, nullptr, &name, nullptr), FALSE);
  EXPECT_EQ(name, nullptr);
}

TEST_F(ControllerNameTest, WalksEveryProtocolUntilANameIsFound) {
  GiveComponentName2();
  // The bus protocol is managed by a driver without a name; the block protocol
  // by the test driver, and by a second named driver that is never reached.
  TestDriver second;
  second.controller = controller;
  EFI_HANDLE secondAgent = fw.NewHandle();
  fw.Install(secondAgent, EFI_COMPONENT_NAME2_PROTOCOL_GUID, &second.cn2);
  // The test relies on the block protocol being listed before the disk one; in the other order the
  // second driver would be asked first.
  fw.Install(controller, kBlockIo, &dummy);
  fw.Install(controller, kDiskInfo, &dummy);
  fw.Open(controller, kPciIo, fw.NewHandle(), controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  fw.Open(controller, kBlockIo, agent, controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  fw.Open(controller, kDiskInfo, secondAgent, controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  CHAR16 *name = nullptr;
  EXPECT_EQ(GetControllerNameByDriver(controller, nullptr, &name, nullptr), TRUE);
  EXPECT_EQ(name, driver.name);
  EXPECT_EQ(driver.asked.size(), 1u);
  EXPECT_TRUE(second.asked.empty()) << "the search ends at the first name";
}

TEST_F(ControllerNameTest, NoManagerNoHandleOrNoMemory) {
  CHAR16 *name = nullptr;
  BOOLEAN childMatched = TRUE;
  // The protocol is present but nobody has opened it, so the search runs to its end and clears the
  // flag.
  EXPECT_EQ(GetControllerNameByDriver(controller, nullptr, &name, &childMatched), FALSE);
  EXPECT_EQ(childMatched, FALSE);
  childMatched = TRUE;
  // The address of an int stands for an unknown handle. The flag is set to TRUE again first, so
  // that a write by this call would show.
  EXPECT_EQ(GetControllerNameByDriver(&dummy, nullptr, &name, &childMatched), FALSE) << "not a handle";
  EXPECT_EQ(childMatched, TRUE) << "untouched when the handle cannot be read";
  // Armed right before the call, so the failure hits the search's own first allocation.
  fw.FailNextAllocation();
  EXPECT_EQ(GetControllerNameByDriver(controller, nullptr, &name, &childMatched), FALSE) << "no protocol buffer";
}
