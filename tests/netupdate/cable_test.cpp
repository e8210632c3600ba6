// The cable client against dnsmasq on the peer end: a lease, a lease the
// adapter holds already, a server that never answers, an exchange that ends
// without a lease, and the DHCP child's clean-up on every path.
#include <cstring>

#include "netupdate/cable_client.h"
#include "support/pool.h"
#include "tests/netupdate/net_fixture.h"

namespace nettest {
namespace {

class CableTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(InstallNetworkClients(image_), EFI_SUCCESS);
    cable_ = gNetClientState.Cable;
    std::memset(&config_, 0xA5, sizeof(config_));
    std::memcpy(&untouched_, &config_, sizeof(config_));
  }
  void TearDown() override {
    NetTest::TearDown();
    if (config_.RouteTableSize == 1) FreeAndClear(&config_.RouteTable);
  }
  bool ConfigUntouched() const { return std::memcmp(&config_, &untouched_, sizeof(config_)) == 0; }

  ZorvCableProtocol *cable_ = nullptr;
  EFI_IP4_IPCONFIG_DATA config_{}, untouched_{};
};

TEST_F(CableTest, ALeaseFromTheServerFillsTheRecordWithOneDefaultRoute) {
  ASSERT_TRUE(ns_.StartDnsmasq({}));
  ASSERT_EQ(cable_->Start(cable_, adapter_handle_, &config_), EFI_SUCCESS);
  std::string station = Text(config_.StationAddress);
  EXPECT_EQ(station.rfind("10.213.0.", 0), 0u) << station;
  EXPECT_EQ(Text(config_.SubnetMask), "255.255.255.0");
  ASSERT_EQ(config_.RouteTableSize, 1u);
  ASSERT_NE(config_.RouteTable, nullptr);
  EXPECT_EQ(Text(config_.RouteTable[0].SubnetAddress), "0.0.0.0");
  EXPECT_EQ(Text(config_.RouteTable[0].SubnetMask), "0.0.0.0");
  EXPECT_EQ(Text(config_.RouteTable[0].GatewayAddress), testfw::NetNamespaces::kPeerAddress);
  EXPECT_TRUE(Traced("Cable_Init start success:\n"));
  EXPECT_TRUE(Traced("    " + station + "\n"));
  EXPECT_TRUE(Traced("    255.255.255.0\n"));
  // The child and its event went with the call; the lease stays the adapter's.
  EXPECT_EQ(adapter_->ChildCount(), 0u);
  EXPECT_EQ(adapter_->DhcpState(), Dhcp4Bound);
  EXPECT_EQ(fw_.Platform().events().OpenCount(), 0u);
}

TEST_F(CableTest, ALeaseHeldAlreadyIsAnsweredWithoutANewExchange) {
  ASSERT_TRUE(ns_.StartDnsmasq({}));
  ASSERT_EQ(cable_->Start(cable_, adapter_handle_, &config_), EFI_SUCCESS);
  std::string first = Text(config_.StationAddress);
  FreeAndClear(&config_.RouteTable);
  size_t sent = adapter_->DhcpMessagesSent();
  uint64_t before = fw_.Platform().clock().Now();
  ASSERT_EQ(cable_->Start(cable_, adapter_handle_, &config_), EFI_SUCCESS);
  EXPECT_TRUE(Traced("Cable_Init DHCP already complete!\n"));
  EXPECT_EQ(Text(config_.StationAddress), first);
  EXPECT_EQ(adapter_->DhcpMessagesSent(), sent);
  EXPECT_EQ(fw_.Platform().clock().Now(), before);
  EXPECT_EQ(adapter_->ChildCount(), 0u);
}

TEST_F(CableTest, AServerThatNeverAnswersTimesOutAfterElevenSecondsOfTheClock) {
  uint64_t start = fw_.Platform().clock().Now();
  EXPECT_EQ(cable_->Start(cable_, adapter_handle_, &config_), EFI_TIMEOUT);
  uint64_t waited = fw_.Platform().clock().Now() - start;
  EXPECT_GE(waited, 10'000'000'000u);
  EXPECT_LE(waited, 12'000'000'000u);
  EXPECT_GT(adapter_->DhcpMessagesSent(), 0u);
  EXPECT_TRUE(Traced("Cable_Init timeout fail -EFI_TIMEOUT!\n"));
  EXPECT_TRUE(ConfigUntouched());
  EXPECT_EQ(adapter_->ChildCount(), 0u);
  EXPECT_NE(adapter_->DhcpState(), Dhcp4Bound);
  EXPECT_EQ(fw_.Platform().events().OpenCount(), 0u);
}

TEST_F(CableTest, AnExchangeThatEndsWithoutALeaseIsAFailureAndLeavesTheRecord) {
  ASSERT_TRUE(ns_.StartDnsmasq({}));
  adapter_->FailNextDhcpExchange();
  EXPECT_EQ(cable_->Start(cable_, adapter_handle_, &config_), EFI_NO_RESPONSE);
  EXPECT_TRUE(ConfigUntouched());
  EXPECT_FALSE(Traced("Cable_Init start success:\n"));
  EXPECT_EQ(adapter_->ChildCount(), 0u);
  // The next attempt gets its lease.
  EXPECT_EQ(cable_->Start(cable_, adapter_handle_, &config_), EFI_SUCCESS);
}

TEST_F(CableTest, BadArgumentsAndARefusedOpenLeaveNoChild) {
  struct Case {
    const char *what;
    ZorvCableProtocol *self;
    EFI_HANDLE controller;
    EFI_IP4_IPCONFIG_DATA *config;
    EFI_STATUS want;
  } cases[] = {
      {"no This", nullptr, adapter_handle_, &config_, EFI_INVALID_PARAMETER},
      {"no controller", cable_, nullptr, &config_, EFI_INVALID_PARAMETER},
      {"no record", cable_, adapter_handle_, nullptr, EFI_INVALID_PARAMETER},
      {"a controller without DHCP4", cable_, image_, &config_, EFI_UNSUPPORTED},
  };
  for (const Case &c : cases) EXPECT_EQ(Cable_Init(c.self, c.controller, c.config), c.want) << c.what;
  EXPECT_TRUE(Traced("Cable_Init invalid parameters!\n"));

  // Another driver holds each new child's DHCP4 protocol: the open is
  // refused and the child goes at once.
  EFI_HANDLE other = nullptr;
  static const EFI_GUID kOther = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
  static int marker;
  ASSERT_EQ(fw_.BootServices()->InstallProtocolInterface(&other, &kOther, EFI_NATIVE_INTERFACE, &marker), EFI_SUCCESS);
  adapter_->OpenNewChildrenAs(other);
  EXPECT_EQ(cable_->Start(cable_, adapter_handle_, &config_), EFI_ACCESS_DENIED);
  EXPECT_TRUE(Traced("Cable_Init open protocol fail -EFI_ACCESS_DENIED!\n"));
  EXPECT_EQ(adapter_->ChildCount(), 0u);
  EXPECT_TRUE(ConfigUntouched());
}

TEST_F(CableTest, AChildThisImageHoldsAlreadyIsUsedAndStillDestroyed) {
  ASSERT_TRUE(ns_.StartDnsmasq({}));
  adapter_->OpenNewChildrenAs(image_);
  EXPECT_EQ(cable_->Start(cable_, adapter_handle_, &config_), EFI_SUCCESS);
  EXPECT_EQ(adapter_->ChildCount(), 0u);
}

}  // namespace
}  // namespace nettest
