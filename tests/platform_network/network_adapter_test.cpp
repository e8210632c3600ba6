// The host network adapter's protocols as UEFI defines them, on the client end
// of the test's namespaces: service-binding children, members before
// configuration, completion tokens with their events, cancellation, receive
// time-outs on the virtual clock, recycling of receive data, a raw ARP
// exchange with the peer's kernel, datagrams to and from a peer socket, a TCP
// connection to a peer listener, and a DHCP lease from dnsmasq.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/devices/rng/rng.h"
#include "platform/network/network_adapter.h"
#include "platform/platform.h"
#include "tests/common/net_namespaces.h"

namespace {

EFI_IPv4_ADDRESS Ip(const char *text) {
  EFI_IPv4_ADDRESS a{};
  inet_pton(AF_INET, text, a.Addr);
  return a;
}

// The context is the int passed to CreateEvent, so that counter has to live as long as the event
// can still be signalled.
VOID EFIAPI CountNotify(EFI_EVENT, VOID *context) { ++*static_cast<int *>(context); }

// Each test gets its own namespaces, platform and installed adapter. Tests reach the protocols
// through Child, as a driver would, and count completions with CountingEvent.
class AdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so no test meets a null
    // adapter_ on a host that cannot set up the namespaces.
    if (!ns_.Ready()) GTEST_SKIP() << ns_.SkipReason();
    adapter_ = std::make_unique<host::NetworkAdapter>(ns_.ClientInterface(), bs(), platform_.clock());
    ASSERT_EQ(adapter_->Install(&handle_), EFI_SUCCESS);
  }
  EFI_BOOT_SERVICES *bs() { return platform_.BootServices(); }
  // Creates a child through the service binding on the adapter's handle and returns the child's
  // own protocol. The checks are EXPECT because ASSERT needs a function returning void. The child
  // handle is cleared first, since null asks CreateChild for a new handle while any other value
  // names an existing one to install on.
  template <typename T>
  T *Child(const EFI_GUID &binding_guid, const EFI_GUID &guid, EFI_HANDLE *child) {
    VOID *sb = nullptr;
    EXPECT_EQ(bs()->HandleProtocol(handle_, &binding_guid, &sb), EFI_SUCCESS);
    auto *binding = static_cast<EFI_SERVICE_BINDING_PROTOCOL *>(sb);
    *child = nullptr;
    EXPECT_EQ(binding->CreateChild(binding, child), EFI_SUCCESS);
    VOID *p = nullptr;
    EXPECT_EQ(bs()->HandleProtocol(*child, &guid, &p), EFI_SUCCESS);
    return static_cast<T *>(p);
  }
  // A notify-signal event runs its function as soon as it is signalled when the caller is below
  // TPL_CALLBACK. The tests run at application level, so they can check a counter right after the
  // call that completes a token.
  EFI_EVENT CountingEvent(int *count) {
    EFI_EVENT e = nullptr;
    EXPECT_EQ(bs()->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountNotify, count, &e), EFI_SUCCESS);
    return e;
  }

  testfw::NetNamespaces ns_;
  host::Platform platform_;
  // Declared after platform_ and ns_, so it is destroyed before them, while the boot services, the
  // clock and the interface it was built on still exist.
  std::unique_ptr<host::NetworkAdapter> adapter_;
  EFI_HANDLE handle_ = nullptr;
};

TEST_F(AdapterTest, MembersBeforeConfigurationAnswerNotStarted) {
  EFI_HANDLE uc = nullptr, mc = nullptr, dc = nullptr;
  auto *udp = Child<EFI_UDP4_PROTOCOL>(EFI_UDP4_SERVICE_BINDING_PROTOCOL_GUID, EFI_UDP4_PROTOCOL_GUID, &uc);
  auto *mnp = Child<EFI_MANAGED_NETWORK_PROTOCOL>(EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID,
                                                  EFI_MANAGED_NETWORK_PROTOCOL_GUID, &mc);
  auto *dhcp = Child<EFI_DHCP4_PROTOCOL>(EFI_DHCP4_SERVICE_BINDING_PROTOCOL_GUID, EFI_DHCP4_PROTOCOL_GUID, &dc);
  int n = 0;
  // The packet part is zeroed, so TxData is null. That is why Transmit in the table expects
  // "invalid parameter" although the child is not configured: the missing data is reported ahead
  // of the missing configuration.
  EFI_UDP4_COMPLETION_TOKEN ut{CountingEvent(&n), EFI_SUCCESS, {}};
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN mt{CountingEvent(&n), EFI_SUCCESS, {}};
  EFI_UDP4_CONFIG_DATA uconfig{};
  EFI_IPv4_ADDRESS a{};
  // The calls run in row order while the array is initialised, and the loop below only compares
  // the stored results, so one wrong answer does not hide the others.
  struct Case {
    const char *member;
    EFI_STATUS got, want;
  } cases[] = {
      {"UDP4 GetModeData", udp->GetModeData(udp, &uconfig, nullptr, nullptr, nullptr), EFI_NOT_STARTED},
      {"UDP4 Receive", udp->Receive(udp, &ut), EFI_NOT_STARTED},
      {"UDP4 Routes", udp->Routes(udp, FALSE, &a, &a, &a), EFI_NOT_STARTED},
      {"UDP4 Cancel", udp->Cancel(udp, nullptr), EFI_NOT_STARTED},
      {"UDP4 Poll", udp->Poll(udp), EFI_NOT_STARTED},
      {"UDP4 Transmit without data", udp->Transmit(udp, &ut), EFI_INVALID_PARAMETER},
      {"MNP GetModeData", mnp->GetModeData(mnp, nullptr, nullptr), EFI_NOT_STARTED},
      {"MNP Receive", mnp->Receive(mnp, &mt), EFI_NOT_STARTED},
      {"MNP Poll", mnp->Poll(mnp), EFI_NOT_STARTED},
      {"DHCP4 Start", dhcp->Start(dhcp, nullptr), EFI_NOT_STARTED},
      {"DHCP4 Release", dhcp->Release(dhcp), EFI_NOT_STARTED},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.member;
  // Both tokens share this counter: a call that is refused must leave the token's event
  // unsignalled.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(adapter_->ChildCount(), 3u);
}

TEST_F(AdapterTest, AChildHeldByADriverIsNotDestroyedUntilClosed) {
  EFI_HANDLE child = nullptr;
  Child<EFI_UDP4_PROTOCOL>(EFI_UDP4_SERVICE_BINDING_PROTOCOL_GUID, EFI_UDP4_PROTOCOL_GUID, &child);
  VOID *sb = nullptr, *p = nullptr;
  ASSERT_EQ(bs()->HandleProtocol(handle_, &EFI_UDP4_SERVICE_BINDING_PROTOCOL_GUID, &sb), EFI_SUCCESS);
  auto *binding = static_cast<EFI_SERVICE_BINDING_PROTOCOL *>(sb);
  // The firmware's image handle plays the part of the driver that holds the child.
  EFI_HANDLE agent = platform_.FirmwareImage();
  ASSERT_EQ(bs()->OpenProtocol(child, &EFI_UDP4_PROTOCOL_GUID, &p, agent, child, EFI_OPEN_PROTOCOL_BY_DRIVER), EFI_SUCCESS);
  // The same open again answers "already started", with the interface.
  VOID *again = nullptr;
  EXPECT_EQ(bs()->OpenProtocol(child, &EFI_UDP4_PROTOCOL_GUID, &again, agent, child, EFI_OPEN_PROTOCOL_BY_DRIVER),
            EFI_ALREADY_STARTED);
  EXPECT_EQ(again, p);
  // The open by driver blocks removal of the protocol, so the destroy fails and the child must
  // stay counted and usable.
  EXPECT_TRUE(EFI_ERROR(binding->DestroyChild(binding, child)));
  EXPECT_EQ(adapter_->ChildCount(), 1u);
  // Closing takes the same agent and controller handles as the open; they identify which open is
  // ended.
  ASSERT_EQ(bs()->CloseProtocol(child, &EFI_UDP4_PROTOCOL_GUID, agent, child), EFI_SUCCESS);
  EXPECT_EQ(binding->DestroyChild(binding, child), EFI_SUCCESS);
  EXPECT_EQ(adapter_->ChildCount(), 0u);
  // The handle is now only a stale value, and the binding has to recognise it as no child of its
  // own.
  EXPECT_EQ(binding->DestroyChild(binding, child), EFI_INVALID_PARAMETER);
}

TEST_F(AdapterTest, ManagedNetworkExchangesRawFramesWithThePeer) {
  EFI_HANDLE child = nullptr;
  auto *mnp = Child<EFI_MANAGED_NETWORK_PROTOCOL>(EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID,
                                                  EFI_MANAGED_NETWORK_PROTOCOL_GUID, &child);
  EFI_MANAGED_NETWORK_CONFIG_DATA config{};
  config.ProtocolTypeFilter = 0x0806;  // ARP
  config.EnableUnicastReceive = TRUE;
  config.EnableBroadcastReceive = TRUE;
  ASSERT_EQ(mnp->Configure(mnp, &config), EFI_SUCCESS);
  EFI_SIMPLE_NETWORK_MODE mode{};
  ASSERT_EQ(mnp->GetModeData(mnp, nullptr, &mode), EFI_SUCCESS);
  EXPECT_EQ(std::memcmp(mode.CurrentAddress.Addr, adapter_->Mac().data(), 6), 0);
  EXPECT_EQ(mode.MediaHeaderSize, 14u);

  // Who has the peer's address? (an ARP request from 10.213.0.9)
  uint8_t arp[28] = {0, 1, 8, 0, 6, 4, 0, 1};
  // The 28 bytes are an Ethernet/IPv4 ARP packet: hardware type 1, protocol 0x0800, lengths 6 and
  // 4, operation 1 (request). The sender's MAC goes to offset 8, its IP to 14 and the wanted IP to
  // 24; the target MAC at 18 stays zero because it is what is being asked for.
  std::memcpy(arp + 8, adapter_->Mac().data(), 6);
  const uint8_t sender[4] = {10, 213, 0, 9}, target[4] = {10, 213, 0, 1};
  std::memcpy(arp + 14, sender, 4);
  std::memcpy(arp + 24, target, 4);
  EFI_MAC_ADDRESS broadcast{};
  std::memset(broadcast.Addr, 0xFF, 6);
  EFI_MANAGED_NETWORK_TRANSMIT_DATA tx{};
  // With HeaderLength left at 0 the protocol builds the 14-byte media header itself from this
  // destination and the protocol type, so the fragment holds only the ARP payload. The null source
  // address stands for the station's own.
  tx.DestinationAddress = &broadcast;
  tx.ProtocolType = 0x0806;
  tx.DataLength = sizeof(arp);
  tx.FragmentCount = 1;
  tx.FragmentTable[0] = {sizeof(arp), arp};
  int sent = 0, received = 0;
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN rt{CountingEvent(&received), EFI_NOT_READY, {}};
  // Queued before the request is sent, so a token is already waiting when the reply arrives.
  ASSERT_EQ(mnp->Receive(mnp, &rt), EFI_SUCCESS);
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN tt{CountingEvent(&sent), EFI_NOT_READY, {}};
  tt.Packet.TxData = &tx;
  ASSERT_EQ(mnp->Transmit(mnp, &tt), EFI_SUCCESS);
  // No Poll has happened yet: Transmit completes its token and signals the event before it
  // returns.
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(tt.Status, EFI_SUCCESS);
  // The limit of 50 polls turns a reply that never comes into a failed assertion instead of an
  // endless loop.
  for (int i = 0; i < 50 && received == 0; ++i) ASSERT_EQ(mnp->Poll(mnp), EFI_SUCCESS);
  ASSERT_EQ(received, 1);
  ASSERT_EQ(rt.Status, EFI_SUCCESS);
  EFI_MANAGED_NETWORK_RECEIVE_DATA *rx = rt.Packet.RxData;
  ASSERT_NE(rx, nullptr);
  EXPECT_EQ(rx->ProtocolType, 0x0806);
  EXPECT_EQ(rx->HeaderLength, 14u);
  ASSERT_GE(rx->DataLength, 28u);
  auto *reply = static_cast<const uint8_t *>(rx->PacketData);
  // The operation is a big-endian field at offsets 6 and 7, so its low byte is at 7. In the reply
  // the peer is the sender, hence its address at offset 14.
  EXPECT_EQ(reply[7], 2);  // an ARP reply
  EXPECT_EQ(std::memcmp(reply + 14, target, 4), 0);
  EXPECT_EQ(std::memcmp(rx->DestinationAddress, adapter_->Mac().data(), 6), 0);
  EXPECT_EQ(adapter_->OutstandingReceiveData(), 1u);
  // The received data stays the adapter's until this event is signalled, so every look at rx and
  // reply has to come before it.
  ASSERT_EQ(bs()->SignalEvent(rx->RecycleEvent), EFI_SUCCESS);
  EXPECT_EQ(adapter_->OutstandingReceiveData(), 0u);

  // A pending receive cancelled completes as aborted, by its event.
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN pending{CountingEvent(&received), EFI_NOT_READY, {}};
  ASSERT_EQ(mnp->Receive(mnp, &pending), EFI_SUCCESS);
  // A token that is still queued cannot be queued a second time.
  EXPECT_EQ(mnp->Receive(mnp, &pending), EFI_ACCESS_DENIED);
  ASSERT_EQ(mnp->Cancel(mnp, &pending), EFI_SUCCESS);
  EXPECT_EQ(pending.Status, EFI_ABORTED);
  // The counter is shared with the first receive: one for the ARP reply and one for the
  // cancellation.
  EXPECT_EQ(received, 2);
  EXPECT_EQ(mnp->Cancel(mnp, &pending), EFI_NOT_FOUND);
}

TEST_F(AdapterTest, Udp4SendsAndReceivesThroughTheKernelOnTheStationAddress) {
  int peer = ns_.PeerUdpSocket(testfw::NetNamespaces::kPeerAddress, 4000);
  ASSERT_GE(peer, 0);
  EFI_HANDLE child = nullptr;
  auto *udp = Child<EFI_UDP4_PROTOCOL>(EFI_UDP4_SERVICE_BINDING_PROTOCOL_GUID, EFI_UDP4_PROTOCOL_GUID, &child);
  EFI_UDP4_CONFIG_DATA config{};
  config.TimeToLive = 64;
  config.StationAddress = Ip("10.213.0.60");
  config.SubnetMask = Ip("255.255.255.0");
  config.RemoteAddress = Ip(testfw::NetNamespaces::kPeerAddress);
  config.RemotePort = 4000;
  // The field is in microseconds while the platform's clock counts nanoseconds, so the same 2 s
  // appear as 2'000'000'000 further down.
  config.ReceiveTimeout = 2'000'000;  // 2 s
  ASSERT_EQ(udp->Configure(udp, &config), EFI_SUCCESS);
  EXPECT_EQ(udp->Configure(udp, &config), EFI_ALREADY_STARTED);
  EFI_UDP4_CONFIG_DATA now{};
  ASSERT_EQ(udp->GetModeData(udp, &now, nullptr, nullptr, nullptr), EFI_SUCCESS);
  // The configuration left StationPort at 0, which asks for a port to be chosen. The chosen one is
  // compared below with the source port the peer sees.
  EXPECT_NE(now.StationPort, 0);
  auto addresses = adapter_->InterfaceAddresses();
  EXPECT_NE(std::find(addresses.begin(), addresses.end(), "10.213.0.60"), addresses.end());

  uint8_t hello[] = "hello";
  EFI_UDP4_TRANSMIT_DATA tx{};
  // Five bytes, without the terminator that makes the array six long.
  tx.DataLength = 5;
  tx.FragmentCount = 1;
  tx.FragmentTable[0] = {5, hello};
  int sent = 0, received = 0;
  EFI_UDP4_COMPLETION_TOKEN tt{CountingEvent(&sent), EFI_NOT_READY, {}};
  tt.Packet.TxData = &tx;
  ASSERT_EQ(udp->Transmit(udp, &tt), EFI_SUCCESS);
  EXPECT_EQ(tt.Status, EFI_SUCCESS);
  EXPECT_EQ(sent, 1);
  pollfd p{peer, POLLIN, 0};
  // The peer is an ordinary kernel socket, so this wait of up to 2000 ms is in real time, not on
  // the virtual clock.
  ASSERT_GT(poll(&p, 1, 2000), 0);
  uint8_t got[16];
  sockaddr_in from{};
  socklen_t len = sizeof(from);
  // Also records the sender's address and port, which the peer uses afterwards to answer the
  // child.
  ASSERT_EQ(recvfrom(peer, got, sizeof(got), 0, reinterpret_cast<sockaddr *>(&from), &len), 5);
  EXPECT_EQ(ntohs(from.sin_port), now.StationPort);

  EFI_UDP4_COMPLETION_TOKEN rt{CountingEvent(&received), EFI_NOT_READY, {}};
  ASSERT_EQ(udp->Receive(udp, &rt), EFI_SUCCESS);
  ASSERT_EQ(sendto(peer, "back", 4, 0, reinterpret_cast<sockaddr *>(&from), len), 4);
  for (int i = 0; i < 10 && received == 0; ++i) ASSERT_EQ(udp->Poll(udp), EFI_SUCCESS);
  ASSERT_EQ(received, 1);
  ASSERT_EQ(rt.Status, EFI_SUCCESS);
  EXPECT_EQ(rt.Packet.RxData->DataLength, 4u);
  EXPECT_EQ(std::memcmp(rt.Packet.RxData->FragmentTable[0].FragmentBuffer, "back", 4), 0);
  EXPECT_EQ(rt.Packet.RxData->UdpSession.SourcePort, 4000);
  // Ends the loan of the receive data; the count of outstanding data drops to 0 only after this
  // signal.
  ASSERT_EQ(bs()->SignalEvent(rt.Packet.RxData->RecycleSignal), EFI_SUCCESS);
  EXPECT_EQ(adapter_->OutstandingReceiveData(), 0u);

  // Nothing comes: the receive times out after 2 s of the virtual clock.
  rt.Status = EFI_NOT_READY;
  uint64_t start = platform_.clock().Now();
  // The loop that follows has no limit of its own and relies on the receive time-out to end it.
  ASSERT_EQ(udp->Receive(udp, &rt), EFI_SUCCESS);
  while (rt.Status == EFI_NOT_READY) ASSERT_EQ(udp->Poll(udp), EFI_SUCCESS);
  EXPECT_EQ(rt.Status, EFI_TIMEOUT);
  // The elapsed time must lie between 2.0 s and 2.2 s of virtual time: never early, with up to 200
  // ms of lateness allowed for the polling steps.
  EXPECT_GE(platform_.clock().Now() - start, 2'000'000'000u);
  EXPECT_LE(platform_.clock().Now() - start, 2'200'000'000u);

  // Cancel(NULL) ends every pending receive; routes are per instance.
  rt.Status = EFI_NOT_READY;
  ASSERT_EQ(udp->Receive(udp, &rt), EFI_SUCCESS);
  ASSERT_EQ(udp->Cancel(udp, nullptr), EFI_SUCCESS);
  EXPECT_EQ(rt.Status, EFI_ABORTED);
  EFI_IPv4_ADDRESS zero{}, gateway = Ip(testfw::NetNamespaces::kPeerAddress);
  // Subnet and mask of zero match every destination, so this is a default route through the peer.
  // Adding it twice is denied and deleting it twice finds nothing, which shows that the first call
  // of each pair took effect.
  EXPECT_EQ(udp->Routes(udp, FALSE, &zero, &zero, &gateway), EFI_SUCCESS);
  EXPECT_EQ(udp->Routes(udp, FALSE, &zero, &zero, &gateway), EFI_ACCESS_DENIED);
  EXPECT_EQ(udp->Routes(udp, TRUE, &zero, &zero, &gateway), EFI_SUCCESS);
  EXPECT_EQ(udp->Routes(udp, TRUE, &zero, &zero, &gateway), EFI_NOT_FOUND);
  close(peer);
}

TEST_F(AdapterTest, Dhcp4StartWithoutAnEventWaitsForTheLease) {
  // The server has to be up first, because Start with a null event returns only when the exchange
  // has ended.
  ASSERT_TRUE(ns_.StartDnsmasq({}));
  EFI_HANDLE first = nullptr, second = nullptr;
  auto *dhcp = Child<EFI_DHCP4_PROTOCOL>(EFI_DHCP4_SERVICE_BINDING_PROTOCOL_GUID, EFI_DHCP4_PROTOCOL_GUID, &first);
  auto *other = Child<EFI_DHCP4_PROTOCOL>(EFI_DHCP4_SERVICE_BINDING_PROTOCOL_GUID, EFI_DHCP4_PROTOCOL_GUID, &second);
  EFI_DHCP4_CONFIG_DATA config{};
  ASSERT_EQ(dhcp->Configure(dhcp, &config), EFI_SUCCESS);
  // While one child has the DHCP client configured, a second child may not configure it, though it
  // can still read the mode data.
  EXPECT_EQ(other->Configure(other, &config), EFI_ACCESS_DENIED);
  ASSERT_EQ(dhcp->Start(dhcp, nullptr), EFI_SUCCESS);
  EFI_DHCP4_MODE_DATA mode{};
  ASSERT_EQ(dhcp->GetModeData(dhcp, &mode), EFI_SUCCESS);
  EXPECT_EQ(mode.State, Dhcp4Bound);
  EXPECT_EQ(mode.ClientAddress.Addr[0], 10);
  EXPECT_EQ(mode.ServerAddress.Addr[3], 1);
  EXPECT_EQ(mode.LeaseTime, 3600u);
  ASSERT_NE(mode.ReplyPacket, nullptr);
  // Operation code 2 marks a BOOTP reply, so the kept packet is the server's answer and not the
  // client's own request.
  EXPECT_EQ(mode.ReplyPacket->Dhcp4.Header.OpCode, 2);
  EXPECT_EQ(std::memcmp(mode.ClientMacAddress.Addr, adapter_->Mac().data(), 6), 0);
  EXPECT_EQ(dhcp->Start(dhcp, nullptr), EFI_ALREADY_STARTED);
  // Another child sees the adapter's lease.
  EFI_DHCP4_MODE_DATA seen{};
  ASSERT_EQ(other->GetModeData(other, &seen), EFI_SUCCESS);
  EXPECT_EQ(seen.State, Dhcp4Bound);
  ASSERT_EQ(dhcp->Release(dhcp), EFI_SUCCESS);
  ASSERT_EQ(dhcp->GetModeData(dhcp, &mode), EFI_SUCCESS);
  // Releasing gives up the lease but not the configuration, so the state falls back to Init and
  // not to Stopped.
  EXPECT_EQ(mode.State, Dhcp4Init);
  // The interface information through IP4 Config2.
  VOID *p = nullptr;
  ASSERT_EQ(bs()->HandleProtocol(handle_, &EFI_IP4_CONFIG2_PROTOCOL_GUID, &p), EFI_SUCCESS);
  auto *config2 = static_cast<EFI_IP4_CONFIG2_PROTOCOL *>(p);
  EFI_IP4_CONFIG2_INTERFACE_INFO info{};
  UINTN size = 0;
  // The usual UEFI pair of calls: a size of 0 makes the first one fail and store the needed size,
  // which the second one passes on with a real buffer.
  EXPECT_EQ(config2->GetData(config2, Ip4Config2DataTypeInterfaceInfo, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  ASSERT_EQ(config2->GetData(config2, Ip4Config2DataTypeInterfaceInfo, &size, &info), EFI_SUCCESS);
  EXPECT_EQ(std::memcmp(info.HwAddress.Addr, adapter_->Mac().data(), 6), 0);
}

TEST(HostRng, GivesRawRandomBytesAndFailsOnRequest) {
  host::Platform platform;
  host::Rng rng;
  EFI_HANDLE h = nullptr;
  ASSERT_EQ(rng.Install(platform.BootServices(), &h), EFI_SUCCESS);
  EFI_RNG_PROTOCOL *p = rng.Protocol();
  // There is room for two entries, so the size coming back as that of one entry shows that GetInfo
  // wrote the real length and that a single algorithm is offered.
  EFI_RNG_ALGORITHM list[2];
  UINTN size = sizeof(list);
  ASSERT_EQ(p->GetInfo(p, &size, list), EFI_SUCCESS);
  EXPECT_EQ(size, sizeof(EFI_RNG_ALGORITHM));
  EXPECT_TRUE(GuidEquals(list[0], EFI_RNG_ALGORITHM_RAW));
  UINT8 a[16] = {}, b[16] = {};
  // A protocol's GUID is a valid GUID that names no random number algorithm, which makes it a
  // handy unsupported request.
  EFI_RNG_ALGORITHM other = EFI_RNG_PROTOCOL_GUID;
  // The rows fill a and b as the array is initialised, so both buffers hold their random bytes
  // before the comparison below.
  struct Case {
    const char *what;
    EFI_STATUS got, want;
  } cases[] = {
      {"no buffer", p->GetRNG(p, nullptr, 4, nullptr), EFI_INVALID_PARAMETER},
      {"another algorithm", p->GetRNG(p, &other, 4, a), EFI_UNSUPPORTED},
      {"raw", p->GetRNG(p, list, sizeof(a), a), EFI_SUCCESS},
      {"the default", p->GetRNG(p, nullptr, sizeof(b), b), EFI_SUCCESS},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // Two independent draws of 16 bytes agree with a chance of 1 in 2^128, so equal buffers mean
  // that the generator repeats itself or did not write.
  EXPECT_NE(std::memcmp(a, b, sizeof(a)), 0);
  // The requested failure is used up by one read: the first GetRNG reports it and the next one
  // succeeds again.
  rng.FailReads(EFI_DEVICE_ERROR);
  EXPECT_EQ(p->GetRNG(p, nullptr, 4, a), EFI_DEVICE_ERROR);
  EXPECT_EQ(p->GetRNG(p, nullptr, 4, a), EFI_SUCCESS);
}

}  // namespace

namespace {

TEST_F(AdapterTest, Tcp4ConnectsExchangesAndSeesThePeerClose) {
  int listener = ns_.PeerTcpListener(testfw::NetNamespaces::kPeerAddress, 8080);
  ASSERT_GE(listener, 0);
  EFI_HANDLE child = nullptr;
  auto *tcp = Child<EFI_TCP4_PROTOCOL>(EFI_TCP4_SERVICE_BINDING_PROTOCOL_GUID, EFI_TCP4_PROTOCOL_GUID, &child);
  EFI_TCP4_CONFIG_DATA config{};
  config.TimeToLive = 64;
  config.AccessPoint.StationAddress = Ip("10.213.0.70");
  config.AccessPoint.SubnetMask = Ip("255.255.255.0");
  config.AccessPoint.RemoteAddress = Ip(testfw::NetNamespaces::kPeerAddress);
  config.AccessPoint.RemotePort = 8080;
  config.AccessPoint.ActiveFlag = TRUE;
  // Starts from a state that an active connection does not end in, so the later check for
  // Established cannot pass on a leftover value.
  EFI_TCP4_CONNECTION_STATE state = Tcp4StateListen;
  EXPECT_EQ(tcp->GetModeData(tcp, &state, nullptr, nullptr, nullptr, nullptr), EFI_NOT_STARTED);
  ASSERT_EQ(tcp->Configure(tcp, &config), EFI_SUCCESS);
  int events = 0;
  EFI_TCP4_CONNECTION_TOKEN connect{{CountingEvent(&events), EFI_NOT_READY}};
  ASSERT_EQ(tcp->Connect(tcp, &connect), EFI_SUCCESS);
  for (int i = 0; i < 50 && connect.CompletionToken.Status == EFI_NOT_READY; ++i) ASSERT_EQ(tcp->Poll(tcp), EFI_SUCCESS);
  ASSERT_EQ(connect.CompletionToken.Status, EFI_SUCCESS);
  ASSERT_EQ(tcp->GetModeData(tcp, &state, nullptr, nullptr, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(state, Tcp4StateEstablished);
  // The peer's kernel finishes the handshake from the listen backlog, so the connection is already
  // waiting here and accept need not block.
  int peer = accept(listener, nullptr, nullptr);
  ASSERT_GE(peer, 0);

  char request[] = "GET / HTTP/1.0\r\n\r\n";
  EFI_TCP4_TRANSMIT_DATA tx{};
  // Leaves out the string's terminator: 18 bytes go out, 14 for the request line and 4 for the two
  // line ends.
  tx.DataLength = sizeof(request) - 1;
  tx.FragmentCount = 1;
  tx.FragmentTable[0] = {tx.DataLength, request};
  EFI_TCP4_IO_TOKEN send_token{{CountingEvent(&events), EFI_NOT_READY}, {}};
  send_token.Packet.TxData = &tx;
  ASSERT_EQ(tcp->Transmit(tcp, &send_token), EFI_SUCCESS);
  EXPECT_EQ(send_token.CompletionToken.Status, EFI_SUCCESS);
  char got[64] = {};
  // MSG_WAITALL makes the read wait for all 18 bytes, as TCP may deliver them in pieces.
  ASSERT_EQ(recv(peer, got, tx.DataLength, MSG_WAITALL), static_cast<ssize_t>(tx.DataLength));
  ASSERT_EQ(send(peer, "HTTP/1.0 200 OK\r\n", 17, 0), 17);
  // The peer closes before the client has asked for anything. TCP keeps the order, so the first
  // receive still gets the 17 bytes and only the second sees the end of the stream.
  close(peer);

  char buffer[64] = {};
  EFI_TCP4_RECEIVE_DATA rx{};
  rx.DataLength = sizeof(buffer);
  rx.FragmentCount = 1;
  rx.FragmentTable[0] = {sizeof(buffer), buffer};
  EFI_TCP4_IO_TOKEN receive{{CountingEvent(&events), EFI_NOT_READY}, {}};
  receive.Packet.RxData = &rx;
  ASSERT_EQ(tcp->Receive(tcp, &receive), EFI_SUCCESS);
  for (int i = 0; i < 50 && receive.CompletionToken.Status == EFI_NOT_READY; ++i) ASSERT_EQ(tcp->Poll(tcp), EFI_SUCCESS);
  ASSERT_EQ(receive.CompletionToken.Status, EFI_SUCCESS);
  // The completed receive has lowered DataLength from the 64 offered to the 17 delivered, which
  // gives the string its length.
  EXPECT_EQ(std::string(buffer, rx.DataLength), "HTTP/1.0 200 OK\r\n");
  // Then the peer's end of the stream.
  receive.CompletionToken.Status = EFI_NOT_READY;
  // Offers the whole buffer again before the token is reused, since a completed receive may have
  // cut the fragment's length to what it delivered.
  rx.FragmentTable[0].FragmentLength = sizeof(buffer);
  ASSERT_EQ(tcp->Receive(tcp, &receive), EFI_SUCCESS);
  for (int i = 0; i < 50 && receive.CompletionToken.Status == EFI_NOT_READY; ++i) ASSERT_EQ(tcp->Poll(tcp), EFI_SUCCESS);
  EXPECT_EQ(receive.CompletionToken.Status, EFI_CONNECTION_FIN);
  // FALSE asks for an orderly close rather than a reset of the connection.
  EFI_TCP4_CLOSE_TOKEN closing{{CountingEvent(&events), EFI_NOT_READY}, FALSE};
  ASSERT_EQ(tcp->Close(tcp, &closing), EFI_SUCCESS);
  EXPECT_EQ(closing.CompletionToken.Status, EFI_SUCCESS);
  // One signal each for connect, transmit, the receive with data, the receive that met the end of
  // the stream, and close.
  EXPECT_EQ(events, 5);
  close(listener);

  // Nobody listens on another port: the connection is refused.
  ASSERT_EQ(tcp->Configure(tcp, nullptr), EFI_SUCCESS);
  // The preceding Configure with null resets the instance, so the same child can be configured
  // again with the new port and the same connect token can be reused.
  config.AccessPoint.RemotePort = 8081;
  ASSERT_EQ(tcp->Configure(tcp, &config), EFI_SUCCESS);
  connect.CompletionToken.Status = EFI_NOT_READY;
  // Connect succeeds here because it only starts the attempt; the refusal arrives later, in the
  // token's status, while the loop polls.
  ASSERT_EQ(tcp->Connect(tcp, &connect), EFI_SUCCESS);
  for (int i = 0; i < 50 && connect.CompletionToken.Status == EFI_NOT_READY; ++i) ASSERT_EQ(tcp->Poll(tcp), EFI_SUCCESS);
  EXPECT_EQ(connect.CompletionToken.Status, EFI_CONNECTION_REFUSED);
}

}  // namespace
