// The network client's tests: the host platform with one network adapter on
// the client end of a test's namespaces, the RNG and status-code protocols,
// and the driver's support library pointed at it.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "netupdate/net_clients.h"
#include "platform/devices/rng/rng.h"
#include "platform/network/network_adapter.h"
#include "platform/status_code.h"
#include "tests/common/net_namespaces.h"
#include "tests/common/test_firmware.h"

namespace nettest {

inline EFI_IPv4_ADDRESS Ip(const char *text) {
  EFI_IPv4_ADDRESS a{};
  inet_pton(AF_INET, text, a.Addr);
  return a;
}

inline std::string Text(const EFI_IPv4_ADDRESS &a) {
  char t[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, a.Addr, t, sizeof(t));
  return t;
}

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ns_.Ready()) GTEST_SKIP() << ns_.SkipReason();
    adapter_ = std::make_unique<host::NetworkAdapter>(ns_.ClientInterface(), fw_.BootServices(), fw_.Platform().clock());
    ASSERT_EQ(adapter_->Install(&adapter_handle_), EFI_SUCCESS);
    EFI_HANDLE h = nullptr;
    ASSERT_EQ(rng_.Install(fw_.BootServices(), &h), EFI_SUCCESS);
    h = nullptr;
    ASSERT_EQ(status_codes_.Install(fw_.BootServices(), &h), EFI_SUCCESS);
    image_ = fw_.Platform().FirmwareImage();
  }

  void TearDown() override {
    if (HasFailure())
      for (const std::string &t : status_codes_.DebugTexts()) std::fprintf(stderr, "trace: %s", t.c_str());
  }

  bool Traced(const std::string &text) const {
    for (const std::string &t : status_codes_.DebugTexts())
      if (t == text) return true;
    return false;
  }
  uint64_t Seconds() { return fw_.Platform().clock().Now() / 1'000'000'000; }

  testfw::NetNamespaces ns_;  // first: the process enters the client namespace
  testfw::Firmware fw_;
  host::StatusCodeRecorder status_codes_;
  host::Rng rng_;
  std::unique_ptr<host::NetworkAdapter> adapter_;
  EFI_HANDLE adapter_handle_ = nullptr;
  EFI_HANDLE image_ = nullptr;
};

}  // namespace nettest
