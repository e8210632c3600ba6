// The DNS client over UDP4: lookups against dnsmasq on the peer end (the
// update hosts, an unknown name, the route of a DHCP lease) and against a
// fake server of the test's own whose replies break one rule each.
#include <atomic>
#include <cstring>
#include <mutex>

#include "netupdate/cable_client.h"
#include "netupdate/dns_client.h"
#include "netupdate/dns_message.h"
#include "netupdate/net_settings.h"
#include "support/pool.h"
#include "tests/netupdate/net_fixture.h"

namespace nettest {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(DnsQuery, IsOneRecursiveAQuestionWithTheIdFirst) {
  UINT8 q[DNS_QUERY_BUFFER_SIZE];
  UINTN length = 0;
  ASSERT_EQ(DnsBuildQuery(0xBEEF, "ab.c", q, sizeof(q), &length), EFI_SUCCESS);
  Bytes want = {0xBE, 0xEF, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0, 2, 'a', 'b', 1, 'c', 0, 0, 1, 0, 1};
  EXPECT_EQ(Bytes(q, q + length), want);
  struct Case {
    const char *name;
    EFI_STATUS want;
  } cases[] = {
      {"", EFI_INVALID_PARAMETER},
      {"a..b", EFI_INVALID_PARAMETER},
      {"a.", EFI_INVALID_PARAMETER},
      {"abcdefghijklmnopqrstuvwxyz012345.test", EFI_INVALID_PARAMETER},  // a label of 32
      {"abcdefghijklmnopqrstuvwxyz01234.test", EFI_SUCCESS},             // 31
      {"abcdefghijklmnopqrstuvwxyz01234.abcdefghijklmnopqrstuvwxyz01234.abcdefghijklmnopqrstuvwxyz01234.abcdefghijklmnop",
       EFI_BUFFER_TOO_SMALL},
  };
  for (const Case &c : cases) EXPECT_EQ(DnsBuildQuery(1, c.name, q, sizeof(q), &length), c.want) << c.name;
}

class DnsTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(InstallNetworkClients(image_), EFI_SUCCESS);
    dns_ = gNetClientState.Dns;
    gNetClientState.StationAddress = Ip("10.213.0.50");
    gNetClientState.SubnetMask = Ip("255.255.255.0");
    gNetClientState.DnsServer = Ip(testfw::NetNamespaces::kPeerAddress);
  }
  DnsSession *Connect(EFI_IP4_IPCONFIG_DATA *config = nullptr) {
    DnsSession *session = nullptr;
    EFI_IPv4_ADDRESS mask = gNetClientState.SubnetMask;
    EXPECT_EQ(dns_->DNSInit(dns_, &session, &mask), EFI_SUCCESS);
    EXPECT_EQ(dns_->DNSConnect(dns_, adapter_handle_, config, session), EFI_SUCCESS);
    EXPECT_NE(session->Pack->Udp4SessionData->SourcePort, 0);
    return session;
  }
  EFI_STATUS Resolve(DnsSession *session, const char *name) {
    std::string copy = name;
    return dns_->GetIPbyName(dns_, session, copy.data());
  }
  // A fake server at 10.213.0.2; the client asks it from then on.
  void StartFake(testfw::FakeDnsServer::Answer answer) {
    ASSERT_TRUE(ns_.AddPeerAddress("10.213.0.2/24"));
    int s = ns_.PeerUdpSocket("10.213.0.2", 53);
    ASSERT_GE(s, 0);
    fake_ = std::make_unique<testfw::FakeDnsServer>(s, std::move(answer));
    gNetClientState.DnsServer = Ip("10.213.0.2");
  }

  ZorvDnsProtocol *dns_ = nullptr;
  std::unique_ptr<testfw::FakeDnsServer> fake_;
};

TEST_F(DnsTest, TheUpdateHostsResolveThroughDnsmasqAndEveryReplyIsRecycled) {
  ASSERT_TRUE(ns_.StartDnsmasq({NET_UPDATE_HOST_FIRST, NET_UPDATE_HOST_SECOND, NET_BUILTIN_UPDATE_HOST}, false));
  DnsSession *session = Connect();
  for (const char *host : {NET_UPDATE_HOST_FIRST, NET_UPDATE_HOST_SECOND}) {
    SCOPED_TRACE(host);
    gNetClientState.RemoteAddress = Ip("1.2.3.4");
    size_t reads = rng_.ReadCalls();
    ASSERT_EQ(Resolve(session, host), EFI_SUCCESS);
    EXPECT_EQ(Text(gNetClientState.RemoteAddress), testfw::NetNamespaces::kPeerAddress);
    EXPECT_EQ(rng_.ReadCalls(), reads + 1);
    EXPECT_EQ(adapter_->OutstandingReceiveData(), 0u);
  }
  EXPECT_TRUE(Traced("RemoteIP = 10.213.0.1\n"));
  gNetClientState.RemoteAddress = Ip("1.2.3.4");
  ASSERT_EQ(dns_->GetIdxIPbyName(dns_, session), EFI_SUCCESS);
  EXPECT_EQ(Text(gNetClientState.RemoteAddress), testfw::NetNamespaces::kPeerAddress);

  // A name the server does not know: an answer without an address, a failure.
  gNetClientState.RemoteAddress = Ip("1.2.3.4");
  EXPECT_EQ(Resolve(session, "nosuch.kellum.test"), EFI_NOT_FOUND);
  EXPECT_TRUE(Traced("no IP answer!\n"));
  EXPECT_EQ(Text(gNetClientState.RemoteAddress), "1.2.3.4");
  EXPECT_EQ(adapter_->OutstandingReceiveData(), 0u);
}

TEST_F(DnsTest, ALookupAfterDhcpUsesTheLeaseAndItsRoute) {
  ASSERT_TRUE(ns_.StartDnsmasq({NET_UPDATE_HOST_FIRST}));
  EFI_IP4_IPCONFIG_DATA config{};
  ASSERT_EQ(gNetClientState.Cable->Start(gNetClientState.Cable, adapter_handle_, &config), EFI_SUCCESS);
  gNetClientState.StationAddress = config.StationAddress;
  gNetClientState.SubnetMask = config.SubnetMask;
  DnsSession *session = Connect(&config);
  EXPECT_TRUE(Traced("GatewayAddress[0]=AD50001\n") || Traced("GatewayAddress[0]=ad50001\n"));
  ASSERT_EQ(Resolve(session, NET_UPDATE_HOST_FIRST), EFI_SUCCESS);
  EXPECT_EQ(Text(gNetClientState.RemoteAddress), testfw::NetNamespaces::kPeerAddress);
  FreeAndClear(&config.RouteTable);
}

// Replies the fake server makes of a query: the answer section follows the
// question (the query's own bytes from offset 12).
Bytes Answer(const Bytes &q, std::initializer_list<Bytes> records) {
  Bytes r = q;
  r[2] = 0x81;
  r[3] = 0x80;
  r[7] = static_cast<uint8_t>(records.size());
  for (const Bytes &rec : records) r.insert(r.end(), rec.begin(), rec.end());
  return r;
}
Bytes ARecord(Bytes name, uint8_t last) {
  name.insert(name.end(), {0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 10, 213, 0, last});
  return name;
}
const Bytes kQuestionName = {0xC0, 0x0C};

TEST_F(DnsTest, OnlyTheAnswerToOurQuestionWithinItsDatagramIsTaken) {
  using Make = Bytes (*)(const Bytes &);
  struct Case {
    const char *what;
    Make reply;
    EFI_STATUS want;
    const char *address;  // the address taken on success
  } cases[] = {
      {"a proper answer", [](const Bytes &q) { return Answer(q, {ARecord(kQuestionName, 77)}); }, EFI_SUCCESS, "10.213.0.77"},
      {"another id, with an A record",
       [](const Bytes &q) {
         Bytes r = Answer(q, {ARecord(kQuestionName, 77)});
         r[1] ^= 0x5A;
         return r;
       },
       EFI_PROTOCOL_ERROR, nullptr},
      {"not a response (QR clear)",
       [](const Bytes &q) {
         Bytes r = Answer(q, {ARecord(kQuestionName, 77)});
         r[2] &= 0x7F;
         return r;
       },
       EFI_PROTOCOL_ERROR, nullptr},
      {"recursion not available",
       [](const Bytes &q) {
         Bytes r = Answer(q, {ARecord(kQuestionName, 77)});
         r[3] &= 0x7F;
         return r;
       },
       EFI_PROTOCOL_ERROR, nullptr},
      {"another question",
       [](const Bytes &q) {
         Bytes r = Answer(q, {ARecord(kQuestionName, 77)});
         r[13] ^= 0x01;
         return r;
       },
       EFI_PROTOCOL_ERROR, nullptr},
      {"cut inside the address",
       [](const Bytes &q) {
         Bytes r = Answer(q, {ARecord(kQuestionName, 77)});
         r.resize(r.size() - 2);
         return r;
       },
       EFI_PROTOCOL_ERROR, nullptr},
      {"cut inside the question", [](const Bytes &q) { return Bytes(q.begin(), q.begin() + 15); }, EFI_PROTOCOL_ERROR, nullptr},
      {"RDLENGTH past the datagram",
       [](const Bytes &q) {
         Bytes r = Answer(q, {ARecord(kQuestionName, 77)});
         r[r.size() - 5] = 200;
         return r;
       },
       EFI_PROTOCOL_ERROR, nullptr},
      {"more answers counted than sent",
       [](const Bytes &q) {
         Bytes cname = kQuestionName;
         cname.insert(cname.end(), {0, 5, 0, 1, 0, 0, 0, 60, 0, 2, 0xC0, 0x0C});
         Bytes r = Answer(q, {cname});
         r[7] = 9;
         return r;
       },
       EFI_PROTOCOL_ERROR, nullptr},
      {"a name pointer to itself",
       [](const Bytes &q) {
         Bytes r = Answer(q, {});
         uint8_t at = static_cast<uint8_t>(r.size());
         Bytes self = {0xC0, at};
         r = Answer(q, {ARecord(self, 77)});
         return r;
       },
       EFI_PROTOCOL_ERROR, nullptr},
      {"an address of five bytes",
       [](const Bytes &q) {
         Bytes rec = ARecord(kQuestionName, 77);
         rec[rec.size() - 5] = 5;
         rec.push_back(9);
         return Answer(q, {rec});
       },
       EFI_PROTOCOL_ERROR, nullptr},
      {"a CNAME and then the A record of its target",
       [](const Bytes &q) {
         Bytes cname = kQuestionName;
         cname.insert(cname.end(), {0, 5, 0, 1, 0, 0, 0, 60, 0, 6, 3, 'c', 'd', 'n', 0xC0, 0x0C});
         Bytes r = Answer(q, {cname});
         uint8_t target = static_cast<uint8_t>(r.size() - 6);
         return Answer(q, {cname, ARecord({0xC0, target}, 78)});
       },
       EFI_SUCCESS, "10.213.0.78"},
      {"only a CNAME",
       [](const Bytes &q) {
         Bytes cname = kQuestionName;
         cname.insert(cname.end(), {0, 5, 0, 1, 0, 0, 0, 60, 0, 2, 0xC0, 0x0C});
         return Answer(q, {cname});
       },
       EFI_NOT_FOUND, nullptr},
  };
  static std::atomic<Make> current{nullptr};
  StartFake([](const Bytes &q) { return current.load()(q); });
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    current = c.reply;
    DnsSession *session = Connect();
    gNetClientState.RemoteAddress = Ip("1.2.3.4");
    EXPECT_EQ(Resolve(session, NET_UPDATE_HOST_FIRST), c.want);
    EXPECT_EQ(Text(gNetClientState.RemoteAddress), c.address != nullptr ? c.address : "1.2.3.4");
    EXPECT_EQ(adapter_->OutstandingReceiveData(), 0u);
  }
  EXPECT_TRUE(Traced("Transaction ID wrong!\n"));
}

TEST_F(DnsTest, NoReplyWithinTenSecondsIsATimeOut) {
  StartFake([](const Bytes &) { return Bytes(); });
  DnsSession *session = Connect();
  uint64_t start = fw_.Platform().clock().Now();
  EXPECT_EQ(Resolve(session, NET_UPDATE_HOST_FIRST), EFI_TIMEOUT);
  uint64_t waited = fw_.Platform().clock().Now() - start;
  EXPECT_GE(waited, 10'000'000'000u);
  EXPECT_LE(waited, 11'000'000'000u);
  EXPECT_TRUE(Traced("DNS Receive Fail: EFI_TIMEOUT\n"));
  EXPECT_EQ(fake_->Queries(), 1u);
  // The receive was cancelled: its token completed as aborted.
  EXPECT_EQ(session->Pack->RxToken.Status, EFI_ABORTED);
}

TEST_F(DnsTest, TheQueryIdComesFromTheRngAndNoQueryGoesWithoutOne) {
  static std::mutex lock;
  static std::vector<uint16_t> ids;
  StartFake([](const Bytes &q) {
    std::lock_guard<std::mutex> g(lock);
    ids.push_back(static_cast<uint16_t>(q[0] << 8 | q[1]));
    return Answer(q, {ARecord(kQuestionName, 77)});
  });
  DnsSession *session = Connect();
  ASSERT_EQ(Resolve(session, NET_UPDATE_HOST_FIRST), EFI_SUCCESS);
  {
    std::lock_guard<std::mutex> g(lock);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], session->QueryId);
  }
  rng_.FailReads(EFI_DEVICE_ERROR);
  EXPECT_EQ(Resolve(session, NET_UPDATE_HOST_FIRST), EFI_DEVICE_ERROR);
  EXPECT_EQ(fake_->Queries(), 1u);
}

}  // namespace
}  // namespace nettest
