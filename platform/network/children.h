// The service-binding children of host::NetworkAdapter (its own use).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <deque>
#include <vector>

#include "platform/network/network_adapter.h"
#include "uefi/protocols/tcp4.h"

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

inline bool IsZeroAddress(const EFI_IPv4_ADDRESS &a) { return (a.Addr[0] | a.Addr[1] | a.Addr[2] | a.Addr[3]) == 0; }
inline bool Same(const EFI_IPv4_ADDRESS &a, const EFI_IPv4_ADDRESS &b) { return std::memcmp(a.Addr, b.Addr, 4) == 0; }

inline sockaddr_in ToSockaddr(const EFI_IPv4_ADDRESS &a, UINT16 port = 0) {
  sockaddr_in s{};
  s.sin_family = AF_INET;
  std::memcpy(&s.sin_addr.s_addr, a.Addr, 4);
  s.sin_port = htons(port);
  return s;
}

inline EFI_IPv4_ADDRESS FromSockaddr(const sockaddr_in &s) {
  EFI_IPv4_ADDRESS a;
  std::memcpy(a.Addr, &s.sin_addr.s_addr, 4);
  return a;
}

// The routes one IPv4 instance (a UDP4 or TCP4 child) added: kept in the
// kernel while the instance lives, as each firmware instance has its own table.
class InstanceRoutes {
 public:
  EFI_STATUS Change(NetworkAdapter &adapter, bool remove, const EFI_IPv4_ADDRESS &subnet, const EFI_IPv4_ADDRESS &mask,
                    const EFI_IPv4_ADDRESS &gateway);
  void Clear(NetworkAdapter &adapter);

 private:
  struct Route {
    EFI_IPv4_ADDRESS subnet, mask, gateway;
    bool added;  // by this instance (the kernel had no such route)
  };
  std::vector<Route> routes_;
};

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
  void Reset();

  bool configured_ = false;
  EFI_UDP4_CONFIG_DATA config_{};
  Socket socket_;
  std::deque<Pending> receives_;
  InstanceRoutes routes_;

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

class Tcp4Child : public ServiceChild {
 public:
  explicit Tcp4Child(NetworkAdapter &adapter);
  ~Tcp4Child() override;
  const EFI_GUID &Guid() const override { return EFI_TCP4_PROTOCOL_GUID; }
  void *Interface() override { return &bound_.proto; }
  bool Serve(int wait_ms) override;
  void AbortAll() override;

  EFI_STATUS GetModeData(EFI_TCP4_CONNECTION_STATE *state, EFI_TCP4_CONFIG_DATA *config, EFI_IP4_MODE_DATA *ip4,
                         EFI_MANAGED_NETWORK_CONFIG_DATA *mnp, EFI_SIMPLE_NETWORK_MODE *snp);
  EFI_STATUS Configure(const EFI_TCP4_CONFIG_DATA *config);
  EFI_STATUS Routes(bool remove, EFI_IPv4_ADDRESS *subnet, EFI_IPv4_ADDRESS *mask, EFI_IPv4_ADDRESS *gateway);
  EFI_STATUS Connect(EFI_TCP4_CONNECTION_TOKEN *token);
  EFI_STATUS Transmit(EFI_TCP4_IO_TOKEN *token);
  EFI_STATUS Receive(EFI_TCP4_IO_TOKEN *token);
  EFI_STATUS Close(EFI_TCP4_CLOSE_TOKEN *token);
  EFI_STATUS Cancel(EFI_TCP4_COMPLETION_TOKEN *token);
  EFI_STATUS Poll();

  static Tcp4Child &From(EFI_TCP4_PROTOCOL *self);

 private:
  struct Bound {
    EFI_TCP4_PROTOCOL proto;
    Tcp4Child *owner;
  } bound_{};
  void Finish(EFI_TCP4_COMPLETION_TOKEN *token, EFI_STATUS status);
  void Drop();

  bool configured_ = false;
  EFI_TCP4_CONFIG_DATA config_{};
  EFI_TCP4_CONNECTION_STATE state_ = Tcp4StateClosed;
  Socket socket_;
  EFI_TCP4_CONNECTION_TOKEN *connecting_ = nullptr;
  uint64_t connect_started_ns_ = 0;
  uint64_t connect_timeout_ns_ = 0;
  std::deque<EFI_TCP4_IO_TOKEN *> receives_;
  bool peer_closed_ = false;
  InstanceRoutes routes_;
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
