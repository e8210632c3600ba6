// The PPPoE client against a real access concentrator: pppoe-server with
// pppd in the PPPoE guest (tests/common/pppoe_guest.h), reached from the host
// adapter over the namespaces' link. PAP and CHAP sessions get the address
// and DNS server the server hands out and publish ZorvPppoeData; a wrong
// password is refused without reaching the trace; the server ending the
// session (PADT) ends it here; a link without a server times discovery out,
// and a peer of the test's own that falls silent after LCP ends the
// session's wait in its time.
//
// With FW_PPPOE_SEEDS=DIR set, the frames the server sent are written to
// DIR/discovery-N and DIR/session-N (the fuzz targets' seeds).
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "netupdate/ppp.h"
#include "tests/common/pppoe_guest.h"
#include "tests/netupdate/net_fixture.h"

namespace nettest {
namespace {

using testfw::PppoeGuest;

class PppoeServerTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(InstallNetworkClients(image_), EFI_SUCCESS);
    pppoe_ = gNetClientState.Pppoe;
    if (const char *dir = std::getenv("FW_PPPOE_SEEDS")) {
      seeds_ = dir;
      capture_ = socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ALL));
      sockaddr_ll ll{};
      ll.sll_family = AF_PACKET;
      ll.sll_protocol = htons(ETH_P_ALL);
      ll.sll_ifindex = static_cast<int>(if_nametoindex(ns_.ClientInterface().c_str()));
      if (capture_ >= 0) bind(capture_, reinterpret_cast<sockaddr *>(&ll), sizeof(ll));
    }
  }
  void TearDown() override {
    WriteSeeds();
    if (capture_ >= 0) close(capture_);
    NetTest::TearDown();
    if (HasFailure() && guest_) std::fprintf(stderr, "guest console:\n%s\n", guest_->Console().c_str());
  }
  // Boots the guest; the test is skipped with the reason when it cannot.
  bool StartGuest(const char *auth) {
    guest_ = std::make_unique<PppoeGuest>(ns_);
    if (guest_->Start(auth)) return true;
    skip_ = guest_->SkipReason();
    return false;
  }
  void Configure(const char *user, const char *password) {
    config_ = {};
    std::snprintf(config_.Login_Name, sizeof(config_.Login_Name), "%s", user);
    std::snprintf(config_.Login_Password, sizeof(config_.Login_Password), "%s", password);
  }
  EFI_STATUS Connect(EFI_IPv4_ADDRESS *local, EFI_IPv4_ADDRESS *dns) {
    EFI_STATUS status = pppoe_->PPPOEInit(pppoe_, adapter_handle_, &context_, &config_);
    if (EFI_ERROR(status)) return status;
    status = pppoe_->Discovery(pppoe_, context_);
    if (EFI_ERROR(status)) return status;
    return pppoe_->Session(pppoe_, context_, local, dns);
  }
  ZorvPppoeData *Published() {
    VOID *found = nullptr;
    if (fw_.BootServices()->LocateProtocol(const_cast<EFI_GUID *>(&ZORV_PPPOE_DATA_GUID), nullptr, &found) != EFI_SUCCESS)
      return nullptr;
    return static_cast<ZorvPppoeData *>(found);
  }
  bool TraceContains(const std::string &part) const {
    for (const std::string &t : status_codes_.DebugTexts())
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
  void ExpectSession(EFI_STATUS status, const EFI_IPv4_ADDRESS &local, const EFI_IPv4_ADDRESS &dns, const char *password) {
    ASSERT_EQ(status, EFI_SUCCESS);
    EXPECT_EQ(Text(local), PppoeGuest::kClientAddress);
    EXPECT_EQ(Text(dns), PppoeGuest::kPrimaryDns);
    ZorvPppoeData *data = Published();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Enabled, 1);
    EXPECT_EQ(std::memcmp(data->ServerAddress, PppoeGuest::kMac, 6), 0);
    EXPECT_EQ(std::memcmp(data->ClientAddress, adapter_->Mac().data(), 6), 0);
    EXPECT_EQ(data->EtherType, 0x8864);
    EXPECT_EQ(data->VersionType, 0x11);
    EXPECT_EQ(std::memcmp(data->SessionId, &context_->Address.SessionId, 2), 0);
    EXPECT_NE(context_->Address.SessionId, 0);
    EXPECT_EQ(data->PppProtocol, 0x0021);
    // The password reached neither the trace nor the page's copy.
    EXPECT_FALSE(TraceContains(password));
    EXPECT_EQ(config_.Login_Password[0], 0);
  }
  void WriteSeeds() {
    if (capture_ < 0) return;
    uint8_t buffer[2048];
    int n = 0;
    while (true) {
      sockaddr_ll from{};
      socklen_t len = sizeof(from);
      ssize_t got = recvfrom(capture_, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(&from), &len);
      if (got < 14) break;
      if (from.sll_pkttype == PACKET_OUTGOING) continue;
      uint16_t type = static_cast<uint16_t>(buffer[12] << 8 | buffer[13]);
      if (type != 0x8863 && type != 0x8864) continue;
      std::string name = seeds_ + "/" + (type == 0x8863 ? "discovery-" : "session-") +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + std::to_string(n++);
      std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char *>(buffer), got);
    }
  }

  ZorvPppoeProtocol *pppoe_ = nullptr;
  PppoeContext *context_ = nullptr;
  PppoeConfigData config_{};
  std::unique_ptr<PppoeGuest> guest_;
  std::string skip_, seeds_;
  int capture_ = -1;
};

#define START_GUEST(auth)                       \
  do {                                          \
    if (!StartGuest(auth)) GTEST_SKIP() << skip_; \
  } while (0)

TEST_F(PppoeServerTest, PapSessionGetsTheServersAddressAndDnsAndStopsCleanly) {
  START_GUEST("pap");
  Configure(PppoeGuest::kPapUser, PppoeGuest::kPapPassword);
  EFI_IPv4_ADDRESS local{}, dns{};
  ExpectSession(Connect(&local, &dns), local, dns, PppoeGuest::kPapPassword);
  EXPECT_TRUE(Traced("Authentication Success\n"));
  ASSERT_EQ(pppoe_->Stop(pppoe_, context_), EFI_SUCCESS);
  ASSERT_NE(Published(), nullptr);
  EXPECT_EQ(Published()->Enabled, 0);
  EXPECT_EQ(context_->State, PPPOE_IDLE);
  // No copy of the password outlives the session.
  EXPECT_EQ(context_->Link->Pap->Password[0], 0);
  EXPECT_EQ(context_->Link->Chap->Password[0], 0);
  // Our PADT ends the server's session: pppd goes.
  EXPECT_TRUE(guest_->WaitForConsole("Connection terminated", 20)) << guest_->Console();
}

TEST_F(PppoeServerTest, ChapSessionGetsTheServersAddressAndDns) {
  START_GUEST("chap");
  Configure(PppoeGuest::kChapUser, PppoeGuest::kChapPassword);
  EFI_IPv4_ADDRESS local{}, dns{};
  ExpectSession(Connect(&local, &dns), local, dns, PppoeGuest::kChapPassword);
  EXPECT_TRUE(Traced("PPP_CHAP_PROTOCOL\n"));
  ASSERT_EQ(pppoe_->Stop(pppoe_, context_), EFI_SUCCESS);
}

TEST_F(PppoeServerTest, AWrongPasswordIsRefusedAndNeverTraced) {
  START_GUEST("pap");
  const char *wrong = "not-the-password-7";
  Configure(PppoeGuest::kPapUser, wrong);
  EFI_IPv4_ADDRESS local{}, dns{};
  EXPECT_EQ(Connect(&local, &dns), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(Traced("PAP_FAIL\n"));
  EXPECT_FALSE(TraceContains(wrong));
  EXPECT_EQ(Published(), nullptr);
  ASSERT_EQ(pppoe_->Stop(pppoe_, context_), EFI_SUCCESS);
}

TEST_F(PppoeServerTest, TheServerEndingTheSessionEndsItHere) {
  START_GUEST("chap");
  Configure(PppoeGuest::kChapUser, PppoeGuest::kChapPassword);
  EFI_IPv4_ADDRESS local{}, dns{};
  ASSERT_EQ(Connect(&local, &dns), EFI_SUCCESS);
  ASSERT_TRUE(guest_->Command("end"));
  // The server's Terminate-Request is answered and its PADT taken.
  for (int i = 0; i < 400 && context_->State == PPPOE_SESSION; ++i) {
    adapter_->Pump(50);
    usleep(50000);
  }
  EXPECT_EQ(context_->State, PPPOE_TERMINATED);
  EXPECT_TRUE(Traced("PPPOEReceivePADT\n"));
  EXPECT_EQ(context_->Failure, PPPOE_FAIL_DISCOVERY);
  // The session is gone: the stop sends no PADT of its own.
  ASSERT_EQ(pppoe_->Stop(pppoe_, context_), EFI_SUCCESS);
  EXPECT_FALSE(TraceContains("PPPOE_Send_Frame: Protocol Type=8863, VersionType=11, code=a7"));
}

TEST_F(PppoeServerTest, ALinkWithoutAServerTimesDiscoveryOut) {
  Configure(PppoeGuest::kPapUser, PppoeGuest::kPapPassword);
  ASSERT_EQ(pppoe_->PPPOEInit(pppoe_, adapter_handle_, &context_, &config_), EFI_SUCCESS);
  uint64_t start = Seconds();
  EXPECT_EQ(pppoe_->Discovery(pppoe_, context_), EFI_UNSUPPORTED);
  EXPECT_TRUE(Traced("PPPOE Debug Message:PADI retries exceeded\n"));
  EXPECT_TRUE(Traced("Discovery fail\n"));
  // The first PADI and five more, half a second apart.
  EXPECT_LE(Seconds() - start, 4u);
  ASSERT_EQ(pppoe_->Stop(pppoe_, context_), EFI_SUCCESS);
}

// An access concentrator of the test's own in the peer namespace: it opens
// the session and LCP, asks for PAP, and then answers nothing more.
class SilentAfterLcp {
 public:
  explicit SilentAfterLcp(testfw::NetNamespaces &ns) : thread_([this, &ns] { Run(ns); }) {}
  ~SilentAfterLcp() {
    stop_ = true;
    thread_.join();
  }
  size_t AuthRequests() const { return auth_requests_; }

 private:
  using Bytes = std::vector<uint8_t>;
  static constexpr uint8_t kMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0xAC};
  static void Be16(Bytes &b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
  }
  void Send(int s, const uint8_t *to, uint16_t type, uint8_t code, uint16_t session, const Bytes &payload) {
    Bytes f(to, to + 6);
    f.insert(f.end(), kMac, kMac + 6);
    Be16(f, type);
    f.push_back(0x11);
    f.push_back(code);
    Be16(f, session);
    Be16(f, static_cast<uint16_t>(payload.size()));
    f.insert(f.end(), payload.begin(), payload.end());
    (void)send(s, f.data(), f.size(), 0);
  }
  void Run(testfw::NetNamespaces &ns) {
    int fd = open(("/run/netns/" + ns.PeerNamespace()).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) return;
    close(fd);
    int s = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
    sockaddr_ll ll{};
    ll.sll_family = AF_PACKET;
    ll.sll_protocol = htons(ETH_P_ALL);
    ll.sll_ifindex = static_cast<int>(if_nametoindex(ns.PeerInterface().c_str()));
    if (s < 0 || bind(s, reinterpret_cast<sockaddr *>(&ll), sizeof(ll)) != 0) return;
    uint8_t f[2048];
    while (!stop_) {
      pollfd p = {s, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      sockaddr_ll from{};
      socklen_t len = sizeof(from);
      ssize_t got = recvfrom(s, f, sizeof(f), 0, reinterpret_cast<sockaddr *>(&from), &len);
      if (got < 22 || from.sll_pkttype == PACKET_OUTGOING) continue;
      uint16_t type = static_cast<uint16_t>(f[12] << 8 | f[13]);
      size_t payload = static_cast<size_t>(f[18] << 8 | f[19]);
      if (payload + 20 > static_cast<size_t>(got)) continue;
      Bytes body(f + 20, f + 20 + payload);
      const uint8_t *client = f + 6;
      if (type == 0x8863 && (f[15] == 0x09 || f[15] == 0x19)) {
        // PADO or PADS with the client's own tags (its Service-Name and
        // Host-Uniq) and our name.
        Bytes tags = body;
        tags.insert(tags.end(), {0x01, 0x02, 0x00, 0x04, 'f', 'a', 'k', 'e'});
        Send(s, client, 0x8863, f[15] == 0x09 ? 0x07 : 0x65, f[15] == 0x09 ? 0 : 0x0007, tags);
      } else if (type == 0x8864 && body.size() >= 6 && body[0] == 0xC0 && body[1] == 0x21 && body[2] == 1) {
        // The client's LCP request: acknowledged, and ours asks for PAP.
        Bytes ack = body;
        ack[2] = 2;
        Send(s, client, 0x8864, 0, 0x0007, ack);
        Send(s, client, 0x8864, 0, 0x0007, {0xC0, 0x21, 1, 1, 0, 8, 3, 4, 0xC0, 0x23});
      } else if (type == 0x8864 && body.size() >= 2 && body[0] == 0xC0 && body[1] == 0x23) {
        ++auth_requests_;
      }
    }
    close(s);
  }
  std::atomic<bool> stop_{false};
  std::atomic<size_t> auth_requests_{0};
  std::thread thread_;
};

TEST_F(PppoeServerTest, APeerThatStopsAnsweringEndsTheSessionWaitInTime) {
  SilentAfterLcp peer(ns_);
  Configure(PppoeGuest::kPapUser, PppoeGuest::kPapPassword);
  ASSERT_EQ(pppoe_->PPPOEInit(pppoe_, adapter_handle_, &context_, &config_), EFI_SUCCESS);
  ASSERT_EQ(pppoe_->Discovery(pppoe_, context_), EFI_SUCCESS);
  uint64_t start = Seconds();
  EFI_IPv4_ADDRESS local{}, dns{};
  EXPECT_EQ(pppoe_->Session(pppoe_, context_, &local, &dns), EFI_TIMEOUT);
  EXPECT_TRUE(Traced("PPPOE Session time-out\n"));
  EXPECT_GE(peer.AuthRequests(), 1u);
  EXPECT_GE(Seconds() - start, PPPOE_SESSION_WAIT / 10'000'000);
  EXPECT_EQ(Published(), nullptr);
  ASSERT_EQ(pppoe_->Stop(pppoe_, context_), EFI_SUCCESS);
}

}  // namespace
}  // namespace nettest
