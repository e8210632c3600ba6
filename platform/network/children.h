// The service-binding children of host::NetworkAdapter (its own use).
#pragma once

#include <deque>
#include <vector>

#include "platform/network/network_adapter.h"

namespace host {

struct ReceivedBlock {
  NetworkAdapter *adapter = nullptr;
  EFI_EVENT recycle = nullptr;
  std::vector<uint8_t> data;
  union {
    EFI_UDP4_RECEIVE_DATA udp;
    EFI_MANAGED_NETWORK_RECEIVE_DATA mnp;
  } rx{};
};

// Waits up to wait_ms of real time for fd to become readable.
bool WaitReadable(int fd, int wait_ms);

class Udp4Child : public ServiceChild {
 public:
  explicit Udp4Child(NetworkAdapter &adapter);
  ~Udp4Child() override;
  const EFI_GUID &Guid() const override { return EFI_UDP4_PROTOCOL_GUID; }
  void *Interface() override { return &bound_.proto; }
  bool Serve(int wait_ms) override;
  void AbortAll() override;

  EFI_STATUS GetModeData(EFI_UDP4_CONFIG_DATA *config, EFI_IP4_MODE_DATA *ip4, EFI_MANAGED_NETWORK_CONFIG_DATA *mnp,
                         EFI_SIMPLE_NETWORK_MODE *snp);
  EFI_STATUS Configure(const EFI_UDP4_CONFIG_DATA *config);
  EFI_STATUS Routes(bool remove, EFI_IPv4_ADDRESS *subnet, EFI_IPv4_ADDRESS *mask, EFI_IPv4_ADDRESS *gateway);
  EFI_STATUS Transmit(EFI_UDP4_COMPLETION_TOKEN *token);
  EFI_STATUS Receive(EFI_UDP4_COMPLETION_TOKEN *token);
  EFI_STATUS Cancel(EFI_UDP4_COMPLETION_TOKEN *token);
  EFI_STATUS Poll();

 private:
  struct Bound {
    EFI_UDP4_PROTOCOL proto;
    Udp4Child *owner;
  } bound_{};
  struct Pending {
    EFI_UDP4_COMPLETION_TOKEN *token;
    uint64_t queued_ns;
  };
  struct Route {
    EFI_IPv4_ADDRESS subnet, mask, gateway;
    bool added;  // by this child (the kernel had no such route)
  };
  void Reset();

  bool configured_ = false;
  EFI_UDP4_CONFIG_DATA config_{};
  Socket socket_;
  std::deque<Pending> receives_;
  std::vector<Route> routes_;

 public:
  static Udp4Child &From(EFI_UDP4_PROTOCOL *self);
};

class MnpChild : public ServiceChild {
 public:
  explicit MnpChild(NetworkAdapter &adapter);
  ~MnpChild() override;
  const EFI_GUID &Guid() const override { return EFI_MANAGED_NETWORK_PROTOCOL_GUID; }
  void *Interface() override { return &bound_.proto; }
  bool Serve(int wait_ms) override;
  void AbortAll() override;

  EFI_STATUS GetModeData(EFI_MANAGED_NETWORK_CONFIG_DATA *config, EFI_SIMPLE_NETWORK_MODE *snp);
  EFI_STATUS Configure(const EFI_MANAGED_NETWORK_CONFIG_DATA *config);
  EFI_STATUS Transmit(EFI_MANAGED_NETWORK_COMPLETION_TOKEN *token);
  EFI_STATUS Receive(EFI_MANAGED_NETWORK_COMPLETION_TOKEN *token);
  EFI_STATUS Cancel(EFI_MANAGED_NETWORK_COMPLETION_TOKEN *token);
  EFI_STATUS Poll();

  static MnpChild &From(EFI_MANAGED_NETWORK_PROTOCOL *self);

 private:
  struct Bound {
    EFI_MANAGED_NETWORK_PROTOCOL proto;
    MnpChild *owner;
  } bound_{};
  bool Accepts(const uint8_t *frame, size_t length) const;

  bool configured_ = false;
  EFI_MANAGED_NETWORK_CONFIG_DATA config_{};
  Socket socket_;
  std::deque<EFI_MANAGED_NETWORK_COMPLETION_TOKEN *> receives_;
};

class Dhcp4Child : public ServiceChild {
 public:
  explicit Dhcp4Child(NetworkAdapter &adapter);
  ~Dhcp4Child() override;
  const EFI_GUID &Guid() const override { return EFI_DHCP4_PROTOCOL_GUID; }
  void *Interface() override { return &bound_.proto; }
  bool Serve(int wait_ms) override { return false; }
  void AbortAll() override;

  EFI_STATUS GetModeData(EFI_DHCP4_MODE_DATA *mode);
  EFI_STATUS Configure(const EFI_DHCP4_CONFIG_DATA *config);
  EFI_STATUS Start(EFI_EVENT completion);
  EFI_STATUS Release();
  EFI_STATUS Stop();

  static Dhcp4Child &From(EFI_DHCP4_PROTOCOL *self);
  // The options the driver configured, as option records (code, length, data).
  const std::vector<std::vector<uint8_t>> &Options() const { return options_; }

 private:
  struct Bound {
    EFI_DHCP4_PROTOCOL proto;
    Dhcp4Child *owner;
  } bound_{};
  EFI_DHCP4_CONFIG_DATA config_{};
  std::vector<uint32_t> discover_timeouts_, request_timeouts_;
  std::vector<std::vector<uint8_t>> options_;
  std::vector<EFI_DHCP4_PACKET_OPTION *> option_list_;
};

}  // namespace host
