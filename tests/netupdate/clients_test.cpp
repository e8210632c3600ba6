// The five client protocols on their handle: the installation (repeated as
// the page does before every connection), the handle slots, and every member
// as a table against the host network stack.
#include <cstddef>

#include "netupdate/net_clients.h"
#include "tests/netupdate/net_fixture.h"
#include "uefi/protocols/dhcp4.h"
#include "uefi/protocols/managed_network.h"
#include "uefi/protocols/udp4.h"

namespace nettest {
namespace {

TEST(ZorvPppoeData, HasTheRecordsByteLayout) {
  struct Case {
    const char *field;
    size_t got, want;
  } cases[] = {
      {"Enabled", offsetof(ZorvPppoeData, Enabled), 0},       {"ClientAddress", offsetof(ZorvPppoeData, ClientAddress), 1},
      {"ServerAddress", offsetof(ZorvPppoeData, ServerAddress), 7}, {"Reserved", offsetof(ZorvPppoeData, Reserved), 13},
      {"EtherType", offsetof(ZorvPppoeData, EtherType), 14},   {"VersionType", offsetof(ZorvPppoeData, VersionType), 16},
      {"Code", offsetof(ZorvPppoeData, Code), 17},             {"SessionId", offsetof(ZorvPppoeData, SessionId), 18},
      {"PppProtocol", offsetof(ZorvPppoeData, PppProtocol), 20}, {"size", sizeof(ZorvPppoeData), 22},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.field;
}

class ClientsTest : public NetTest {};

TEST_F(ClientsTest, InstallationOpensEachProtocolOnceAndARepeatKeepsThem) {
  ASSERT_EQ(InstallNetworkClients(image_), EFI_SUCCESS);
  EFI_HANDLE client = gNetClientState.ClientHandle;
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(gNetClientState.Dns, &gZorvDns);
  EXPECT_EQ(gNetClientState.Http, &gZorvHttp);
  EXPECT_EQ(gNetClientState.Pppoe, &gZorvPppoe);
  EXPECT_EQ(gNetClientState.Cable, &gZorvCable);
  EXPECT_EQ(gNetClientState.Download, &gZorvDownload);
  EXPECT_EQ(gZorvDns.ImageHandle, image_);
  EXPECT_EQ(gZorvDns.ControllerHandle, client);
  EXPECT_EQ(gZorvHttp.ControllerHandle, client);
  EXPECT_EQ(gZorvPppoe.ControllerHandle, client);
  EXPECT_EQ(gZorvCable.ImageHandle, image_);
  EXPECT_EQ(std::u16string(gZorvHttp.FileName), u"\\Download.zip");

  // The page installs before every attempt: the second installation fails
  // inside, the opens answer "already started" with the interfaces.
  gNetClientState.Dns = nullptr;
  ASSERT_EQ(InstallNetworkClients(image_), EFI_SUCCESS);
  EXPECT_EQ(gNetClientState.ClientHandle, client);
  EXPECT_EQ(gNetClientState.Dns, &gZorvDns);
  for (const EFI_GUID *guid : {&ZORV_DNS_PROTOCOL_GUID, &ZORV_HTTP_PROTOCOL_GUID, &ZORV_PPPOE_PROTOCOL_GUID,
                               &ZORV_CABLE_PROTOCOL_GUID, &ZORV_DOWNLOAD_PROTOCOL_GUID}) {
    EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *entries = nullptr;
    UINTN count = 0;
    ASSERT_EQ(fw_.BootServices()->OpenProtocolInformation(client, guid, &entries, &count), EFI_SUCCESS);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(entries[0].Attributes, EFI_OPEN_PROTOCOL_BY_DRIVER);
    EXPECT_EQ(entries[0].AgentHandle, image_);
    ASSERT_EQ(fw_.BootServices()->FreePool(entries), EFI_SUCCESS);
  }
}

TEST_F(ClientsTest, EveryMemberAnswersAsItsClientIsBuilt) {
  ASSERT_EQ(InstallNetworkClients(image_), EFI_SUCCESS);
  ZorvCableProtocol *cable = gNetClientState.Cable;
  ZorvPppoeProtocol *pppoe = gNetClientState.Pppoe;
  ZorvDnsProtocol *dns = gNetClientState.Dns;
  ZorvHttpProtocol *http = gNetClientState.Http;
  ZorvDownloadProtocol *download = gNetClientState.Download;
  EFI_IPv4_ADDRESS a{}, b{};
  VOID *image = nullptr;
  UINT64 length = 7, received = 9;
  CHAR8 host[] = "dlcdn.kellum.test", path[] = "/x";
  CHAR16 text[] = u"10.213.0.1";
  struct Case {
    const char *member;
    EFI_STATUS got, want;
  } cases[] = {
      {"Cable.Stop", cable->Stop(cable), EFI_SUCCESS},
      {"Pppoe.PPPOEInit without a controller", pppoe->PPPOEInit(pppoe, nullptr, nullptr, nullptr), EFI_ABORTED},
      {"Pppoe.PPPOEInit without a context", pppoe->PPPOEInit(pppoe, adapter_handle_, nullptr, nullptr), EFI_INVALID_PARAMETER},
      {"Pppoe.Discovery without a context", pppoe->Discovery(pppoe, nullptr), EFI_INVALID_PARAMETER},
      {"Pppoe.Session without a context", pppoe->Session(pppoe, nullptr, &a, &b), EFI_INVALID_PARAMETER},
      {"Pppoe.Stop without a context", pppoe->Stop(pppoe, nullptr), EFI_INVALID_PARAMETER},
      {"Dns.DNSConnect without a device", dns->DNSConnect(dns, nullptr, nullptr, nullptr), EFI_ABORTED},
      {"Http.StrToIp", http->StrToIp(text, &a), EFI_SUCCESS},
      {"Http.HTTPInit without a session out", http->HTTPInit(http, nullptr, &a, &b), EFI_INVALID_PARAMETER},
      {"Http.HTTPConnect without a device", http->HTTPConnect(http, nullptr, nullptr, nullptr), EFI_ABORTED},
      {"Http.HTTPConnect without a session", http->HTTPConnect(http, adapter_handle_, nullptr, nullptr), EFI_INVALID_PARAMETER},
      {"Http.GET_Idx before a connection", http->GET_Idx(http, nullptr, host, path), EFI_NOT_STARTED},
      {"Http.Disconnect before a connection", http->Disconnect(http, nullptr), EFI_NOT_STARTED},
      {"Download.Download_File before a connection",
       download->Download_File(download, host, path, TRUE, TRUE, &image, &length), EFI_NOT_STARTED},
      {"Download.GetProgress", download->GetProgress(download, &length, &received), EFI_SUCCESS},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.member;
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(received, 0u);
  EXPECT_EQ(http->Reserved, nullptr);
  EXPECT_EQ(a.Addr[0], 10);
  EXPECT_EQ(a.Addr[3], 1);

  // The device-handle members find the adapter by its service bindings.
  struct Lookup {
    const char *member;
    EFI_STATUS (*call)(UINTN *, EFI_HANDLE **);
    EFI_STATUS want;
    const char *trace;
  } lookups[] = {
      {"Cable.DeviceHandle", [](UINTN *n, EFI_HANDLE **h) { return gZorvCable.DeviceHandle(&gZorvCable, n, h); }, EFI_SUCCESS, nullptr},
      {"Pppoe.DeviceHandle", [](UINTN *n, EFI_HANDLE **h) { return gZorvPppoe.DeviceHandle(&gZorvPppoe, n, h); }, EFI_SUCCESS, nullptr},
      {"Dns.DNSDeviceHandle", [](UINTN *n, EFI_HANDLE **h) { return gZorvDns.DNSDeviceHandle(&gZorvDns, n, h); }, EFI_SUCCESS, nullptr},
      {"Http.DeviceHandle", [](UINTN *n, EFI_HANDLE **h) { return gZorvHttp.DeviceHandle(&gZorvHttp, n, h); }, EFI_SUCCESS, nullptr},
  };
  for (const Lookup &l : lookups) {
    SCOPED_TRACE(l.member);
    UINTN count = 0;
    EFI_HANDLE *handles = nullptr;
    ASSERT_EQ(l.call(&count, &handles), l.want);
    if (l.want == EFI_SUCCESS) {
      ASSERT_EQ(count, 1u);
      EXPECT_EQ(handles[0], adapter_handle_);
      ASSERT_EQ(fw_.BootServices()->FreePool(handles), EFI_SUCCESS);
    } else {
      EXPECT_TRUE(Traced(l.trace));
    }
  }
  // A service no adapter offers: the status as LocateHandleBuffer gave it,
  // and the member's trace line.
  static const EFI_GUID kNobody = {0x5, 0x6, 0x7, {1, 2, 3, 4, 5, 6, 7, 8}};
  UINTN count = 9;
  EFI_HANDLE *handles = nullptr;
  EXPECT_EQ(NetLocateServiceHandles(kNobody, "Locate Handle Buffer = %r\n", &count, &handles), EFI_NOT_FOUND);
  EXPECT_TRUE(Traced("Locate Handle Buffer = EFI_NOT_FOUND\n"));
}

}  // namespace
}  // namespace nettest
