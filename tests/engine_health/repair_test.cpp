// The repair of a boot device before its option is loaded a second time,
// and which devices count as a health driver's controllers.
#include "engine/browser/driver_health.h"
#include "platform/boot/device_path_builder.h"
#include "tests/engine_health/health_fixture.h"

namespace health_test {
namespace {

using Call = host::TestHealthDriver::Call;

class RepairTest : public HealthTest {
 protected:
  // A device whose own handle carries driver health: the driver has its
  // path open for it, and it answers for itself.
  host::TestHealthDriver &Device(UINT32 status) {
    host::TestHealthDriver &d = AddDriver({true, u"Disk"});
    host::TestHealthDriver::Controller self;
    self.handle = d.Handle();
    self.status = status;
    d.Controllers().push_back(self);
    Open(d.Handle(), d.Handle(), d.Handle(), EFI_OPEN_PROTOCOL_BY_DRIVER);
    return d;
  }
  // Opens the device path of Handle for Agent and Controller.
  void Open(EFI_HANDLE handle, EFI_HANDLE agent, EFI_HANDLE controller, UINT32 attributes) {
    VOID *iface = nullptr;
    ASSERT_EQ(machine->BootServices()->OpenProtocol(handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, &iface, agent, controller, attributes), EFI_SUCCESS);
  }
  EFI_HANDLE PlainHandle(uint32_t tag) {
    paths.emplace_back();
    paths.back().Vendor({0x7a000000u + tag, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}});
    EFI_HANDLE h = nullptr;
    EXPECT_EQ(machine->BootServices()->InstallProtocolInterface(&h, &EFI_DEVICE_PATH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, paths.back().get()),
              EFI_SUCCESS);
    return h;
  }
  // The path of a file on the handle's device.
  host::DevicePath BootPath(EFI_HANDLE handle) {
    EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
    EXPECT_EQ(machine->BootServices()->HandleProtocol(handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, reinterpret_cast<VOID **>(&path)), EFI_SUCCESS);
    host::DevicePath out;
    host::DevicePath file;
    file.File(u"\\EFI\\BOOT\\BOOTX64.EFI");
    out.Append(host::DevicePath(path)).Append(file);
    return out;
  }
  std::deque<host::DevicePath> paths;
};

// The device's driver is asked, repairs when a repair is required, and the
// answer is whether it is healthy afterwards.
TEST_F(RepairTest, ARepairedDeviceIsHealthyAfterwards) {
  const struct Case {
    const char *what;
    UINT32 status;
    EFI_STATUS repair;
    UINT32 after;
    EFI_STATUS expected;
    std::vector<Call::Kind> calls;
  } cases[] = {
      {"repaired", kRepair, EFI_SUCCESS, kHealthy, EFI_SUCCESS, {Call::Query, Call::Repair, Call::Query}},
      {"the repair fails", kRepair, EFI_DEVICE_ERROR, kHealthy, EFI_UNSUPPORTED, {Call::Query, Call::Repair}},
      {"still not healthy", kRepair, EFI_SUCCESS, kFailed, EFI_UNSUPPORTED, {Call::Query, Call::Repair, Call::Query}},
      {"healthy already", kHealthy, EFI_SUCCESS, kHealthy, EFI_SUCCESS, {Call::Query, Call::Query}},
      {"failed, no repair asked", kFailed, EFI_SUCCESS, kHealthy, EFI_UNSUPPORTED, {Call::Query, Call::Query}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    host::TestHealthDriver &d = Device(c.status);
    d.Controllers()[0].repair_status = c.repair;
    d.Controllers()[0].status_after_repair = c.after;
    host::DevicePath path = BootPath(d.Handle());
    EXPECT_EQ(RepairBootDevice(path.get()), c.expected);
    std::vector<Call::Kind> kinds;
    for (const Call &call : d.Calls()) kinds.push_back(call.kind);
    EXPECT_EQ(kinds, c.calls);
    for (const Call &call : d.Calls()) EXPECT_EQ(call.child, nullptr);
  }
}

// A device that no health driver's opens lead to is refused without asking
// any driver; a path that names no device gives the lookup's status.
TEST_F(RepairTest, AnUnrelatedDeviceIsRefusedWithoutAskingAnyDriver) {
  host::TestHealthDriver &d = AddDriver({true, u"Disk"});
  auto &managed = d.AddController(u"Disk A", kRepair);  // opened on its own handle, not on the driver's
  EFI_HANDLE plain = PlainHandle(1);
  EXPECT_EQ(RepairBootDevice(BootPath(plain).get()), EFI_UNSUPPORTED);
  EXPECT_EQ(RepairBootDevice(BootPath(managed.handle).get()), EFI_UNSUPPORTED);
  EXPECT_TRUE(d.Calls().empty());
  host::DevicePath nowhere;
  nowhere.Vendor({0x7b000000u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}});
  EXPECT_EQ(RepairBootDevice(nowhere.get()), EFI_NOT_FOUND);
  EXPECT_EQ(RepairBootDevice(nullptr), EFI_INVALID_PARAMETER);
}

// The opens lead to the device directly (as agent or controller) or through
// the agents' own opens; a cycle of agents ends the walk.
TEST_F(RepairTest, TheOpensLeadToTheDeviceThroughAgentsAndCyclesEnd) {
  host::TestHealthDriver &d = AddDriver({true, u"Bus"});
  EFI_HANDLE device = PlainHandle(1);
  EFI_HANDLE a = PlainHandle(2), b = PlainHandle(3), x = PlainHandle(4), y = PlainHandle(5);
  EXPECT_FALSE(IsHealthDriverController(device));

  // A cycle: the driver's path opened by A, A's by B, B's by A; none for the device.
  Open(d.Handle(), a, x, EFI_OPEN_PROTOCOL_BY_DRIVER);
  Open(a, b, y, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
  Open(b, a, x, EFI_OPEN_PROTOCOL_BY_DRIVER);
  EXPECT_FALSE(IsHealthDriverController(device));
  // Opens of other kinds do not count.
  Open(b, device, device, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  EXPECT_FALSE(IsHealthDriverController(device));
  // Two levels down, B's path opened for the device.
  Open(b, x, device, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
  EXPECT_TRUE(IsHealthDriverController(device));
  EXPECT_TRUE(IsHealthDriverController(a));
  EXPECT_TRUE(IsHealthDriverController(y));
  EXPECT_TRUE(d.Calls().empty());
}

}  // namespace
}  // namespace health_test
