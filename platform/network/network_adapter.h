// host::NetworkAdapter: one simulated network adapter over a Linux interface
// of the network namespace the process is in (a test's veth end). On one
// handle it offers the managed network, DHCP4 and UDP4 service bindings and
// IP4 Config2; each service binding's children are handles of their own.
//
// The managed network sends and receives raw Ethernet frames (an AF_PACKET
// socket on the interface); DHCP4 runs a real DHCP exchange with the server
// on the link (its own client over a packet socket) and keeps the lease for
// the adapter, as a firmware DHCP service does; UDP4 children are kernel
// sockets, configured from the station address (given to the interface) and
// the routes the driver asks for. Completion tokens complete by their
// events; receive tokens are served by Poll and whenever the virtual clock
// moves, and time-outs (DHCP retries, receive time-outs) follow the virtual
// clock. A Poll that finds nothing waits a little real time for the peer and
// moves the virtual clock on by kPollStep, as a poll takes time on hardware.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "uefi/boot_services.h"
#include "uefi/protocols/dhcp4.h"
#include "uefi/protocols/ip4_config2.h"
#include "uefi/protocols/managed_network.h"
#include "uefi/protocols/tcp4.h"
#include "uefi/protocols/udp4.h"

namespace host {

class NetworkAdapter;

// A file descriptor that closes itself.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(const Socket &) = delete;
  Socket &operator=(const Socket &) = delete;
  Socket(Socket &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Socket &operator=(Socket &&other) noexcept;
  ~Socket() { Reset(); }
  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset();

 private:
  int fd_ = -1;
};

// Receive data handed to a driver until it signals the recycle event.
struct ReceivedBlock;

class ServiceChild {
 public:
  explicit ServiceChild(NetworkAdapter &adapter) : adapter_(adapter) {}
  virtual ~ServiceChild() = default;
  virtual const EFI_GUID &Guid() const = 0;
  virtual void *Interface() = 0;
  // Serves what waits (receive tokens, time-outs); true when a token completed.
  virtual bool Serve(int wait_ms) = 0;
  // Ends every pending token with EFI_ABORTED (DestroyChild, reset).
  virtual void AbortAll() = 0;

 protected:
  NetworkAdapter &adapter_;
};

class Udp4Child;
class MnpChild;
class Dhcp4Child;

class NetworkAdapter {
 public:
  // The real time a Poll that finds nothing waits for the peer, and the
  // virtual time it then takes. The real waits end as soon as something
  // arrives; they are long enough for a peer on a busy machine (a time-out of
  // ten virtual seconds leaves the peer five real ones).
  static constexpr int kPollWaitMs = 50;
  static constexpr uint64_t kPollStepNs = 100'000'000;
  // The virtual time a TCP4 poll that found something takes.
  static constexpr uint64_t kBusyPollStepNs = 1'000'000;
  // The real time the DHCP exchange waits for the server at each move of the
  // virtual clock while it runs.
  static constexpr int kDhcpWaitMs = 150;

  // Opens the interface `ifname` of the process's network namespace (it must
  // exist and be up). Throws std::runtime_error when it cannot.
  NetworkAdapter(const std::string &ifname, EFI_BOOT_SERVICES *bs, VirtualClock &clock);
  ~NetworkAdapter();
  NetworkAdapter(const NetworkAdapter &) = delete;
  NetworkAdapter &operator=(const NetworkAdapter &) = delete;

  // Installs the service bindings and IP4 Config2 on *handle (a new handle
  // when null).
  EFI_STATUS Install(EFI_HANDLE *handle);
  EFI_HANDLE Handle() const { return handle_; }

  // State for tests.
  const std::array<uint8_t, 6> &Mac() const { return mac_; }
  const std::string &InterfaceName() const { return ifname_; }
  size_t ChildCount() const { return children_.size(); }
  // Receive data given to drivers and not yet recycled.
  size_t OutstandingReceiveData() const { return outstanding_rx_; }
  // DHCP: the adapter's state, its lease, and the DHCP messages sent.
  EFI_DHCP4_STATE DhcpState() const { return dhcp_.state; }
  size_t DhcpMessagesSent() const { return dhcp_.sent; }
  // Fault hook: the next DHCP exchange completes without a lease (as after a
  // refusal by the server), leaving the state Init.
  void FailNextDhcpExchange() { dhcp_.fail_next = true; }
  // Fault hook: each new child's protocol is opened by driver by `agent`
  // (with the child as controller) before the caller gets it, as when another
  // driver, or the caller itself, holds it already. Null ends it.
  void OpenNewChildrenAs(EFI_HANDLE agent) { open_as_ = agent; }
  // The kernel's view: the addresses the interface was given.
  std::vector<std::string> InterfaceAddresses() const;

  // Moves the network on: serves every child without waiting.
  void Pump(int wait_ms);

  // Internal use by the children.
  EFI_BOOT_SERVICES *bs() const { return bs_; }
  VirtualClock &clock() const { return clock_; }
  int ifindex() const { return ifindex_; }
  EFI_STATUS EnsureAddress(const EFI_IPv4_ADDRESS &address, const EFI_IPv4_ADDRESS &mask);
  EFI_STATUS AddRoute(const EFI_IPv4_ADDRESS &subnet, const EFI_IPv4_ADDRESS &mask, const EFI_IPv4_ADDRESS &gateway,
                      bool *existed);
  EFI_STATUS DeleteRoute(const EFI_IPv4_ADDRESS &subnet, const EFI_IPv4_ADDRESS &mask, const EFI_IPv4_ADDRESS &gateway);
  void Complete(EFI_EVENT event);
  // A receive block for the driver: the recycle event frees it.
  ReceivedBlock *NewReceivedBlock(size_t data_size);
  void FillSnpMode(EFI_SIMPLE_NETWORK_MODE *mode) const;

  // The service bindings' members.
  enum class Service { Mnp, Dhcp4, Udp4, Tcp4 };
  EFI_STATUS CreateChild(Service service, EFI_HANDLE *child);
  EFI_STATUS DestroyChild(Service service, EFI_HANDLE child);

  // The adapter's DHCP service, shared by its DHCP4 children.
  struct DhcpService {
    EFI_DHCP4_STATE state = Dhcp4Stopped;
    Dhcp4Child *active = nullptr;  // the configured child
    EFI_EVENT completion = nullptr;
    bool fail_next = false;
    uint32_t xid = 0;
    uint32_t tries_left = 0;
    uint64_t due_ns = 0;
    std::vector<uint32_t> discover_timeouts, request_timeouts;  // seconds
    size_t try_index = 0;
    EFI_IPv4_ADDRESS offered{}, server{}, client{}, router{}, mask{};
    uint32_t lease_time = 0;
    std::vector<uint8_t> reply;  // the ACK as an EFI_DHCP4_PACKET
    size_t sent = 0;
    Socket socket;
  };
  DhcpService &dhcp() { return dhcp_; }
  // The DHCP exchange (dhcp4.cpp).
  EFI_STATUS DhcpStart(Dhcp4Child *child, EFI_EVENT completion);
  void DhcpServe(int wait_ms);
  void DhcpAbort();

  // IP4 Config2 members.
  EFI_STATUS Config2GetData(EFI_IP4_CONFIG2_DATA_TYPE type, UINTN *size, VOID *data);
  EFI_STATUS Config2SetData(EFI_IP4_CONFIG2_DATA_TYPE type, UINTN size, VOID *data);

 private:
  friend struct ReceivedBlock;
  struct Binding {
    EFI_SERVICE_BINDING_PROTOCOL proto;
    NetworkAdapter *owner;
    Service service;
  };
  static EFI_STATUS EFIAPI SbCreateChild(EFI_SERVICE_BINDING_PROTOCOL *self, EFI_HANDLE *child);
  static EFI_STATUS EFIAPI SbDestroyChild(EFI_SERVICE_BINDING_PROTOCOL *self, EFI_HANDLE child);
  void SendDhcp(uint8_t type);

  std::string ifname_;
  EFI_BOOT_SERVICES *bs_;
  VirtualClock &clock_;
  int ifindex_ = 0;
  std::array<uint8_t, 6> mac_{};
  EFI_HANDLE handle_ = nullptr;
  Binding mnp_sb_{}, dhcp_sb_{}, udp_sb_{}, tcp_sb_{};
  struct Config2 {
    EFI_IP4_CONFIG2_PROTOCOL proto;
    NetworkAdapter *owner;
  } config2_{};
  EFI_IP4_CONFIG2_POLICY policy_ = Ip4Config2PolicyStatic;
  std::map<EFI_HANDLE, std::unique_ptr<ServiceChild>> children_;
  EFI_HANDLE open_as_ = nullptr;
  std::map<EFI_HANDLE, EFI_HANDLE> opened_as_;  // child -> the hook's agent
  std::shared_ptr<NetworkAdapter *> self_;  // the clock listener's way back; null once gone
  size_t outstanding_rx_ = 0;
  bool pumping_ = false;
  DhcpService dhcp_;
};

}  // namespace host
