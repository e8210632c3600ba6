// The handle and protocol database: notifications, cursors, opens, the
// all-or-nothing multiple installs, device path lookup and the install log.
#include <cstring>

#include "fixture.h"

namespace host_test {
namespace {

using HandleTest = BootTest;

// Calls the boot services as a driver would, then checks the outcome both by status and through
// the database's own view in platform.handles(). Each test has a new platform, but the values
// written by notification callbacks are globals that outlive it, so a test that relies on a count
// has to reset it first. Interfaces are mostly addresses of local ints, compared by identity and
// not read. Protocols are told apart by the number given to TestGuid.
int g_notified = 0;
VOID EFIAPI CountNotify(EFI_EVENT, VOID *) { ++g_notified; }

TEST_F(HandleTest, RegisterNotifyHandsOutOneNewHandlePerCallThenNotFound) {
  const EFI_GUID g = TestGuid(1);
  int iface1 = 1, iface2 = 2, iface3 = 3;
  EFI_HANDLE before = NewHandle(g, &iface1);  // installed before registering: new for the registration
  // Reset after the first install, so the count of 2 below stands for h2 and h3 alone.
  g_notified = 0;
  EFI_EVENT e = Event(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountNotify);
  VOID *reg = nullptr;
  ASSERT_EQ(bs->RegisterProtocolNotify(&g, e, &reg), EFI_SUCCESS);
  EFI_HANDLE h2 = NewHandle(g, &iface2);
  EFI_HANDLE h3 = NewHandle(g, &iface3);
  EXPECT_EQ(g_notified, 2);
  EFI_HANDLE got[4];
  UINTN size = sizeof got;
  ASSERT_EQ(bs->LocateHandle(ByRegisterNotify, nullptr, reg, &size, got), EFI_SUCCESS);
  EXPECT_EQ(got[0], before);
  // The size is both input and output: the last call cut it down to the bytes it used, so the full
  // buffer size is set again before every lookup.
  size = sizeof got;
  ASSERT_EQ(bs->LocateHandle(ByRegisterNotify, nullptr, reg, &size, got), EFI_SUCCESS);
  // One handle comes back although the buffer has room for four and h3 is waiting as well.
  EXPECT_EQ(size, sizeof(EFI_HANDLE));
  EXPECT_EQ(got[0], h2);
  VOID *iface = nullptr;
  // LocateProtocol moves the same cursor as LocateHandle. The two calls above took before and h2,
  // so this one yields the interface on h3.
  ASSERT_EQ(bs->LocateProtocol(&g, reg, &iface), EFI_SUCCESS);  // the next new one
  EXPECT_EQ(iface, &iface3);
  size = sizeof got;
  EXPECT_EQ(bs->LocateHandle(ByRegisterNotify, nullptr, reg, &size, got), EFI_NOT_FOUND);
  EXPECT_EQ(bs->LocateProtocol(&g, reg, &iface), EFI_NOT_FOUND);
  // Reinstalling notifies again and makes the handle new again.
  int iface4 = 4;
  ASSERT_EQ(bs->ReinstallProtocolInterface(before, &g, &iface1, &iface4), EFI_SUCCESS);
  EXPECT_EQ(g_notified, 3);
  EFI_HANDLE *buf = nullptr;
  UINTN n = 0;
  ASSERT_EQ(bs->LocateHandleBuffer(ByRegisterNotify, nullptr, reg, &n, &buf), EFI_SUCCESS);
  // Just the reinstalled handle is new; h2 and h3 were handed out already and do not come back.
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(buf[0], before);
  bs->FreePool(buf);
  // A search by protocol does not depend on the registration's cursor, so it finds before, h2 and
  // h3 together.
  ASSERT_EQ(bs->LocateHandleBuffer(ByProtocol, &g, nullptr, &n, &buf), EFI_SUCCESS);
  EXPECT_EQ(n, 3u);
  bs->FreePool(buf);
  (void)h3;
}

// A handle whose last protocol goes is freed, as in UEFI: a signal made by
// installing and removing a protocol on a new handle leaves nothing behind,
// and a registration that saw the handle no longer hands it out.
TEST_F(HandleTest, AHandleWithoutProtocolsIsFreed) {
  const EFI_GUID g = TestGuid(7), g2 = TestGuid(8);
  VOID *reg = nullptr;
  ASSERT_EQ(bs->RegisterProtocolNotify(&g, Event(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountNotify), &reg), EFI_SUCCESS);
  // Taken after the registration, so the comparison at the end covers just the handles made from
  // here on.
  const size_t before = platform.handles().HandleRecords();
  for (int i = 0; i < 100; ++i) {
    EFI_HANDLE h = nullptr;
    // A null handle on input asks for a new one, so h has to start as null in every pass.
    ASSERT_EQ(bs->InstallProtocolInterface(&h, &g, EFI_NATIVE_INTERFACE, nullptr), EFI_SUCCESS);
    ASSERT_EQ(bs->UninstallProtocolInterface(h, &g, nullptr), EFI_SUCCESS);
    EXPECT_FALSE(platform.handles().IsHandle(h));
  }
  int iface = 1, other = 2;
  EFI_HANDLE two = NewHandle(g, &iface);
  ASSERT_EQ(bs->InstallProtocolInterface(&two, &g2, EFI_NATIVE_INTERFACE, &other), EFI_SUCCESS);
  // Removing both protocols in one call also leaves the handle empty, which must free it just as a
  // single uninstall does.
  ASSERT_EQ(bs->UninstallMultipleProtocolInterfaces(two, &g, &iface, &g2, &other, nullptr), EFI_SUCCESS);
  EXPECT_EQ(platform.handles().HandleRecords(), before);
  EFI_HANDLE got[2];
  UINTN size = sizeof got;
  EXPECT_EQ(bs->LocateHandle(ByRegisterNotify, nullptr, reg, &size, got), EFI_NOT_FOUND);
}

TEST_F(HandleTest, ByDriverOpensAreExclusiveToTheirAgentAndBlockUninstall) {
  const EFI_GUID g = TestGuid(2);
  int iface = 0;
  EFI_HANDLE controller = NewHandle(g, &iface);
  EFI_HANDLE agent = NewHandle(TestGuid(100), nullptr);
  EFI_HANDLE other = NewHandle(TestGuid(101), nullptr);
  VOID *got = nullptr;
  EXPECT_EQ(bs->OpenProtocol(controller, &g, &got, agent, controller, EFI_OPEN_PROTOCOL_BY_DRIVER), EFI_SUCCESS);
  EXPECT_EQ(got, &iface);
  // The same agent asking again is told it has already started, while a different agent is denied
  // access.
  EXPECT_EQ(bs->OpenProtocol(controller, &g, &got, agent, controller, EFI_OPEN_PROTOCOL_BY_DRIVER),
            EFI_ALREADY_STARTED);
  EXPECT_EQ(bs->OpenProtocol(controller, &g, &got, other, controller, EFI_OPEN_PROTOCOL_BY_DRIVER), EFI_ACCESS_DENIED);
  // A GET_PROTOCOL open does not compete with the driver's open, but it is recorded too and shows
  // up in the count below.
  EXPECT_EQ(bs->OpenProtocol(controller, &g, &got, other, controller, EFI_OPEN_PROTOCOL_GET_PROTOCOL), EFI_SUCCESS);
  EXPECT_EQ(bs->UninstallProtocolInterface(controller, &g, &iface), EFI_ACCESS_DENIED);
  EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *info = nullptr;
  UINTN count = 0;
  ASSERT_EQ(bs->OpenProtocolInformation(controller, &g, &info, &count), EFI_SUCCESS);
  // The entries are the agent's BY_DRIVER open and the other handle's GET_PROTOCOL open; the two
  // refused opens added nothing.
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(info[0].AgentHandle, agent);
  EXPECT_EQ(info[0].Attributes, EFI_OPEN_PROTOCOL_BY_DRIVER);
  bs->FreePool(info);
  EXPECT_EQ(bs->CloseProtocol(controller, &g, agent, controller), EFI_SUCCESS);
  EXPECT_EQ(bs->CloseProtocol(controller, &g, agent, controller), EFI_NOT_FOUND);
  // Succeeds although the GET_PROTOCOL open was never closed, so it was the BY_DRIVER open that
  // blocked the first attempt.
  EXPECT_EQ(bs->UninstallProtocolInterface(controller, &g, &iface), EFI_SUCCESS);
  // Its last protocol gone, the handle is gone.
  EXPECT_FALSE(platform.handles().IsHandle(controller));
  // With the handle itself gone, the answer is an invalid parameter and not a missing protocol.
  EXPECT_EQ(bs->HandleProtocol(controller, &g, &got), EFI_INVALID_PARAMETER);
}

}  // namespace
}  // namespace host_test

namespace host_test {
namespace {

using host::DevicePath;

class MultipleTest : public BootTest {
 protected:
  EFI_GUID a = TestGuid(10), b = TestGuid(11), c = TestGuid(12);
  // Separate addresses let a test pass the wrong interface on purpose, such as ib for the GUID c.
  int ia = 0, ib = 0, ic = 0;
};

TEST_F(MultipleTest, InstallMultipleIsAllOrNothing) {
  EFI_HANDLE h = NewHandle(b, &ib);
  size_t log_before = platform.handles().Log().size();
  // b is already on h: nothing of the list may be installed.
  EXPECT_EQ(bs->InstallMultipleProtocolInterfaces(&h, &a, &ia, &b, &ib, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_FALSE(platform.handles().Has(h, a));
  // An unchanged log length shows that the refused list recorded nothing, not even an install of
  // a, which comes first in the list.
  EXPECT_EQ(platform.handles().Log().size(), log_before);
  // The same GUID twice in one list.
  EFI_HANDLE fresh = nullptr;
  EXPECT_EQ(bs->InstallMultipleProtocolInterfaces(&fresh, &a, &ia, &a, &ia, nullptr), EFI_INVALID_PARAMETER);
  // A failed install must leave the caller's null handle null, so that it can be used again for
  // the next call.
  EXPECT_EQ(fresh, nullptr);
  ASSERT_EQ(bs->InstallMultipleProtocolInterfaces(&fresh, &a, &ia, &c, &ic, nullptr), EFI_SUCCESS);
  EXPECT_EQ(platform.handles().ProtocolsOn(fresh), (std::vector<EFI_GUID>{a, c}));
  // Uninstall with a wrong interface for c removes nothing.
  EXPECT_EQ(bs->UninstallMultipleProtocolInterfaces(fresh, &a, &ia, &c, &ib, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(platform.handles().Has(fresh, a));
  EXPECT_EQ(bs->UninstallMultipleProtocolInterfaces(fresh, &a, &ia, &c, &ic, nullptr), EFI_SUCCESS);
  EXPECT_FALSE(platform.handles().IsHandle(fresh));
}

TEST_F(MultipleTest, DuplicateDevicePathIsAlreadyStarted) {
  DevicePath path = DevicePath().Pci(2, 0);
  DevicePath same = DevicePath().Pci(2, 0);  // equal contents, other memory
  EFI_HANDLE h1 = nullptr, h2 = nullptr;
  ASSERT_EQ(bs->InstallMultipleProtocolInterfaces(&h1, &EFI_DEVICE_PATH_PROTOCOL_GUID, path.get(), &a, &ia, nullptr),
            EFI_SUCCESS);
  // b comes before the duplicate path in the list, so the checks below would find it installed if
  // the path were not checked ahead of the first install.
  EXPECT_EQ(bs->InstallMultipleProtocolInterfaces(&h2, &b, &ib, &EFI_DEVICE_PATH_PROTOCOL_GUID, same.get(), nullptr),
            EFI_ALREADY_STARTED);
  EXPECT_EQ(h2, nullptr);
  EXPECT_TRUE(platform.handles().HandlesWith(b).empty());
}

// Starts at -1 so that a callback that never ran differs from one that ran and found no handle,
// which would store 0.
int g_multi_seen = -1;
VOID EFIAPI SeeBoth(EFI_EVENT, VOID *ctx) {
  // Runs after the whole list is installed.
  auto *guids = static_cast<EFI_GUID *>(ctx);
  // A notification gets just its event and context, so the platform is reached through Current().
  // The second GUID is counted, the one installed last.
  g_multi_seen = int(host::Platform::Current().handles().HandlesWith(guids[1]).size());
}

TEST_F(MultipleTest, NotificationsOfAMultipleInstallRunWhenAllAreInstalled) {
  EFI_GUID guids[2] = {a, b};
  EFI_EVENT e = Event(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, SeeBoth, guids);
  VOID *reg;
  // Registered for a, the first in the list. A notification sent right after a went in would count
  // 0 handles with b; the expected 1 shows that it waited for the whole list.
  ASSERT_EQ(bs->RegisterProtocolNotify(&a, e, &reg), EFI_SUCCESS);
  EFI_HANDLE h = nullptr;
  ASSERT_EQ(bs->InstallMultipleProtocolInterfaces(&h, &a, &ia, &b, &ib, nullptr), EFI_SUCCESS);
  EXPECT_EQ(g_multi_seen, 1);
}

TEST_F(HandleTest, LocateDevicePathFindsTheLongestPrefixAtANodeBoundary) {
  DevicePath root = DevicePath().Acpi(EFI_PNP_ID(0x0A03), 0);
  // Each path extends a copy of the one before, so root is a prefix of bridge and bridge of disk.
  // No handle carries disk.
  DevicePath bridge = DevicePath(root).Pci(1, 0);
  DevicePath disk = DevicePath(bridge).Pci(0, 0);
  const EFI_GUID blk = TestGuid(20);
  int i1, i2;
  EFI_HANDLE h_root = nullptr, h_bridge = nullptr;
  bs->InstallMultipleProtocolInterfaces(&h_root, &EFI_DEVICE_PATH_PROTOCOL_GUID, root.get(), &blk, &i1, nullptr);
  bs->InstallMultipleProtocolInterfaces(&h_bridge, &EFI_DEVICE_PATH_PROTOCOL_GUID, bridge.get(), &blk, &i2, nullptr);
  DevicePath target = DevicePath(disk).File(u"\\a.efi");
  // The pointer is input and output: it goes in at the start of the path and comes back at the
  // part that was not matched. Here root matches one node and bridge two, so bridge wins and the
  // second Pci node and the file remain.
  EFI_DEVICE_PATH_PROTOCOL *rest = target.get();
  EFI_HANDLE found = nullptr;
  ASSERT_EQ(bs->LocateDevicePath(&blk, &rest, &found), EFI_SUCCESS);
  EXPECT_EQ(found, h_bridge);
  EXPECT_EQ(DevicePath(rest).bytes(), DevicePath().Pci(0, 0).File(u"\\a.efi").bytes());
  // A handle whose path is not a prefix, or lacks the protocol, is no match.
  DevicePath unrelated = DevicePath().Pci(9, 9);
  rest = unrelated.get();
  EXPECT_EQ(bs->LocateDevicePath(&blk, &rest, &found), EFI_NOT_FOUND);
  // Set back to the full target, so that the missing protocol is the reason for the failure and
  // not the path.
  rest = target.get();
  const EFI_GUID none = TestGuid(21);
  EXPECT_EQ(bs->LocateDevicePath(&none, &rest, &found), EFI_NOT_FOUND);
}

TEST_F(HandleTest, TheLogShowsStageAnnouncementsInOrder) {
  // The driver announces a stage: a null interface on a new handle, removed at once.
  for (UINT32 n : {31u, 32u, 33u}) {
    EFI_GUID g = TestGuid(n);
    EFI_HANDLE h = NewHandle(g, nullptr);
    EXPECT_EQ(bs->UninstallProtocolInterface(h, &g, nullptr), EFI_SUCCESS);
  }
  int real;
  NewHandle(TestGuid(34), &real);
  // Lists the installs whose interface was null, so the three stages appear although they were
  // uninstalled, and the install of 34 does not.
  auto nulls = platform.handles().NullInstalls();
  ASSERT_EQ(nulls.size(), 3u);
  EXPECT_EQ(nulls[0].Data1, 31u);
  EXPECT_EQ(nulls[2].Data1, 33u);
  const auto &log = platform.handles().Log();
  // The log ends with the removal of stage 33 followed by the install of 34, so removals are
  // entries of their own.
  EXPECT_EQ(log[log.size() - 2].kind, host::ProtocolLogEntry::Uninstall);
  EXPECT_EQ(log.back().interface, &real);
}

TEST_F(HandleTest, ConfigurationTablesAddReplaceAndRemove) {
  int t1, t2;
  const EFI_GUID g = TestGuid(40);
  ASSERT_EQ(bs->InstallConfigurationTable(&g, &t1), EFI_SUCCESS);
  ASSERT_EQ(st->NumberOfTableEntries, 1u);
  EXPECT_EQ(st->ConfigurationTable[0].VendorTable, &t1);
  // The same GUID with another table replaces the entry, so the count stays at 1; a null table
  // removes it.
  ASSERT_EQ(bs->InstallConfigurationTable(&g, &t2), EFI_SUCCESS);
  EXPECT_EQ(st->NumberOfTableEntries, 1u);
  EXPECT_EQ(st->ConfigurationTable[0].VendorTable, &t2);
  ASSERT_EQ(bs->InstallConfigurationTable(&g, nullptr), EFI_SUCCESS);
  EXPECT_EQ(st->NumberOfTableEntries, 0u);
  EXPECT_EQ(bs->InstallConfigurationTable(&g, nullptr), EFI_NOT_FOUND);
  UINT32 stored = st->Hdr.CRC32;
  // The checksum is computed with its own field as zero, so the field is cleared for the
  // comparison and put back after it. A table edit that did not renew the checksum would show
  // here.
  st->Hdr.CRC32 = 0;
  EXPECT_EQ(host::Crc32(st, st->Hdr.HeaderSize), stored);
  st->Hdr.CRC32 = stored;
}

}  // namespace
}  // namespace host_test
