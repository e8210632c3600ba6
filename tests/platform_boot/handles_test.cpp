// The handle and protocol database: notifications, cursors, opens, the
// all-or-nothing multiple installs, device path lookup and the install log.
#include <cstring>

#include "fixture.h"

namespace host_test {
namespace {

using HandleTest = BootTest;

int g_notified = 0;
VOID EFIAPI CountNotify(EFI_EVENT, VOID *) { ++g_notified; }

TEST_F(HandleTest, RegisterNotifyHandsOutOneNewHandlePerCallThenNotFound) {
  const EFI_GUID g = TestGuid(1);
  int iface1 = 1, iface2 = 2, iface3 = 3;
  EFI_HANDLE before = NewHandle(g, &iface1);  // installed before registering: not new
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
  EXPECT_EQ(size, sizeof(EFI_HANDLE));
  EXPECT_EQ(got[0], h2);
  VOID *iface = nullptr;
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
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(buf[0], before);
  bs->FreePool(buf);
  ASSERT_EQ(bs->LocateHandleBuffer(ByProtocol, &g, nullptr, &n, &buf), EFI_SUCCESS);
  EXPECT_EQ(n, 3u);
  bs->FreePool(buf);
  (void)h3;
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
  EXPECT_EQ(bs->OpenProtocol(controller, &g, &got, agent, controller, EFI_OPEN_PROTOCOL_BY_DRIVER),
            EFI_ALREADY_STARTED);
  EXPECT_EQ(bs->OpenProtocol(controller, &g, &got, other, controller, EFI_OPEN_PROTOCOL_BY_DRIVER), EFI_ACCESS_DENIED);
  EXPECT_EQ(bs->OpenProtocol(controller, &g, &got, other, controller, EFI_OPEN_PROTOCOL_GET_PROTOCOL), EFI_SUCCESS);
  EXPECT_EQ(bs->UninstallProtocolInterface(controller, &g, &iface), EFI_ACCESS_DENIED);
  EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *info = nullptr;
  UINTN count = 0;
  ASSERT_EQ(bs->OpenProtocolInformation(controller, &g, &info, &count), EFI_SUCCESS);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(info[0].AgentHandle, agent);
  EXPECT_EQ(info[0].Attributes, EFI_OPEN_PROTOCOL_BY_DRIVER);
  bs->FreePool(info);
  EXPECT_EQ(bs->CloseProtocol(controller, &g, agent, controller), EFI_SUCCESS);
  EXPECT_EQ(bs->CloseProtocol(controller, &g, agent, controller), EFI_NOT_FOUND);
  EXPECT_EQ(bs->UninstallProtocolInterface(controller, &g, &iface), EFI_SUCCESS);
  // Its last protocol gone, the handle is gone.
  EXPECT_FALSE(platform.handles().IsHandle(controller));
  EXPECT_EQ(bs->HandleProtocol(controller, &g, &got), EFI_INVALID_PARAMETER);
}

}  // namespace
}  // namespace host_test
