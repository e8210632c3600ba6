#include "platform/network/network_adapter.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/network/children.h"

namespace host {

Socket &Socket::operator=(Socket &&other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void Socket::Reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool WaitReadable(int fd, int wait_ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, wait_ms) > 0 && (p.revents & POLLIN) != 0;
}

namespace {

EFI_STATUS EFIAPI Config2SetDataEfi(EFI_IP4_CONFIG2_PROTOCOL *self, EFI_IP4_CONFIG2_DATA_TYPE type, UINTN size, VOID *data);
EFI_STATUS EFIAPI Config2GetDataEfi(EFI_IP4_CONFIG2_PROTOCOL *self, EFI_IP4_CONFIG2_DATA_TYPE type, UINTN *size, VOID *data);
EFI_STATUS EFIAPI Config2NotifyEfi(EFI_IP4_CONFIG2_PROTOCOL *self, EFI_IP4_CONFIG2_DATA_TYPE type, EFI_EVENT event) {
  return EFI_UNSUPPORTED;
}

}  // namespace

NetworkAdapter::NetworkAdapter(const std::string &ifname, EFI_BOOT_SERVICES *bs, VirtualClock &clock)
    : ifname_(ifname), bs_(bs), clock_(clock) {
  ifindex_ = static_cast<int>(if_nametoindex(ifname.c_str()));
  if (ifindex_ == 0) throw std::runtime_error("no network interface " + ifname);
  Socket s(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  ifreq req{};
  std::strncpy(req.ifr_name, ifname.c_str(), IFNAMSIZ - 1);
  if (!s.valid() || ioctl(s.fd(), SIOCGIFHWADDR, &req) != 0)
    throw std::runtime_error("cannot read the MAC address of " + ifname);
  std::memcpy(mac_.data(), req.ifr_hwaddr.sa_data, 6);
  for (Binding *b : {&mnp_sb_, &dhcp_sb_, &udp_sb_, &tcp_sb_}) {
    b->proto.CreateChild = SbCreateChild;
    b->proto.DestroyChild = SbDestroyChild;
    b->owner = this;
  }
  mnp_sb_.service = Service::Mnp;
  dhcp_sb_.service = Service::Dhcp4;
  udp_sb_.service = Service::Udp4;
  tcp_sb_.service = Service::Tcp4;
  config2_.proto.SetData = Config2SetDataEfi;
  config2_.proto.GetData = Config2GetDataEfi;
  config2_.proto.RegisterDataNotify = Config2NotifyEfi;
  config2_.proto.UnregisterDataNotify = Config2NotifyEfi;
  config2_.owner = this;
  self_ = std::make_shared<NetworkAdapter *>(this);
  std::weak_ptr<NetworkAdapter *> weak = self_;
  clock_.AddListener([weak](uint64_t) {
    if (auto alive = weak.lock())
      if (*alive != nullptr) (*alive)->Pump(0);
  });
}

NetworkAdapter::~NetworkAdapter() {
  *self_ = nullptr;
  for (auto &c : children_) c.second->AbortAll();
  children_.clear();
}

EFI_STATUS NetworkAdapter::Install(EFI_HANDLE *handle) {
  EFI_STATUS s = bs_->InstallMultipleProtocolInterfaces(
      handle, &EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID, &mnp_sb_.proto, &EFI_DHCP4_SERVICE_BINDING_PROTOCOL_GUID,
      &dhcp_sb_.proto, &EFI_UDP4_SERVICE_BINDING_PROTOCOL_GUID, &udp_sb_.proto, &EFI_TCP4_SERVICE_BINDING_PROTOCOL_GUID,
      &tcp_sb_.proto, &EFI_IP4_CONFIG2_PROTOCOL_GUID,
      &config2_.proto, nullptr);
  if (!EFI_ERROR(s)) handle_ = *handle;
  return s;
}

EFI_STATUS EFIAPI NetworkAdapter::SbCreateChild(EFI_SERVICE_BINDING_PROTOCOL *self, EFI_HANDLE *child) {
  auto *b = reinterpret_cast<Binding *>(self);
  return b->owner->CreateChild(b->service, child);
}

EFI_STATUS EFIAPI NetworkAdapter::SbDestroyChild(EFI_SERVICE_BINDING_PROTOCOL *self, EFI_HANDLE child) {
  auto *b = reinterpret_cast<Binding *>(self);
  return b->owner->DestroyChild(b->service, child);
}

EFI_STATUS NetworkAdapter::CreateChild(Service service, EFI_HANDLE *child) {
  if (child == nullptr) return EFI_INVALID_PARAMETER;
  std::unique_ptr<ServiceChild> made;
  switch (service) {
    case Service::Mnp: made = std::make_unique<MnpChild>(*this); break;
    case Service::Dhcp4: made = std::make_unique<Dhcp4Child>(*this); break;
    case Service::Udp4: made = std::make_unique<Udp4Child>(*this); break;
    case Service::Tcp4: made = std::make_unique<Tcp4Child>(*this); break;
  }
  EFI_STATUS s = bs_->InstallProtocolInterface(child, &made->Guid(), EFI_NATIVE_INTERFACE, made->Interface());
  if (EFI_ERROR(s)) return s;
  if (open_as_ != nullptr) {
    VOID *iface = nullptr;
    if (!EFI_ERROR(bs_->OpenProtocol(*child, &made->Guid(), &iface, open_as_, *child, EFI_OPEN_PROTOCOL_BY_DRIVER)))
      opened_as_[*child] = open_as_;
  }
  children_[*child] = std::move(made);
  return EFI_SUCCESS;
}

EFI_STATUS NetworkAdapter::DestroyChild(Service service, EFI_HANDLE child) {
  auto it = children_.find(child);
  if (child == nullptr || it == children_.end()) return EFI_INVALID_PARAMETER;
  const EFI_GUID &guid = it->second->Guid();
  bool matches = (service == Service::Mnp && GuidEquals(guid, EFI_MANAGED_NETWORK_PROTOCOL_GUID)) ||
                 (service == Service::Dhcp4 && GuidEquals(guid, EFI_DHCP4_PROTOCOL_GUID)) ||
                 (service == Service::Udp4 && GuidEquals(guid, EFI_UDP4_PROTOCOL_GUID)) ||
                 (service == Service::Tcp4 && GuidEquals(guid, EFI_TCP4_PROTOCOL_GUID));
  if (!matches) return EFI_UNSUPPORTED;
  auto hook = opened_as_.find(child);
  if (hook != opened_as_.end()) {
    // The hook's open, unless its agent closed it already.
    bs_->CloseProtocol(child, &guid, hook->second, child);
    opened_as_.erase(hook);
  }
  // Refused while a driver holds the child's protocol open.
  EFI_STATUS s = bs_->UninstallProtocolInterface(child, &guid, it->second->Interface());
  if (EFI_ERROR(s)) return s;
  std::unique_ptr<ServiceChild> gone = std::move(it->second);
  children_.erase(it);
  gone->AbortAll();
  return EFI_SUCCESS;
}

void NetworkAdapter::Pump(int wait_ms) {
  if (pumping_) return;
  pumping_ = true;
  DhcpServe(wait_ms);
  std::vector<ServiceChild *> now;
  for (auto &c : children_) now.push_back(c.second.get());
  for (ServiceChild *c : now) {
    bool alive = false;
    for (auto &k : children_) alive |= k.second.get() == c;
    if (alive) c->Serve(0);
  }
  pumping_ = false;
}

void NetworkAdapter::Complete(EFI_EVENT event) {
  if (event != nullptr) bs_->SignalEvent(event);
}

ReceivedBlock *NetworkAdapter::NewReceivedBlock(size_t data_size) {
  auto *block = new ReceivedBlock;
  block->adapter = this;
  block->data.resize(data_size);
  // The driver's recycle signal frees the block and counts it out.
  struct Thunk {
    static void EFIAPI Run(EFI_EVENT event, VOID *context) {
      auto *b = static_cast<ReceivedBlock *>(context);
      --b->adapter->outstanding_rx_;
      b->adapter->bs()->CloseEvent(event);
      delete b;
    }
  };
  if (EFI_ERROR(bs_->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, Thunk::Run, block, &block->recycle))) {
    delete block;
    return nullptr;
  }
  ++outstanding_rx_;
  return block;
}

void NetworkAdapter::FillSnpMode(EFI_SIMPLE_NETWORK_MODE *mode) const {
  *mode = {};
  mode->State = EfiSimpleNetworkInitialized;
  mode->HwAddressSize = 6;
  mode->MediaHeaderSize = 14;
  mode->MaxPacketSize = 1500;
  mode->MaxMCastFilterCount = MAX_MCAST_FILTER_CNT;
  std::memcpy(mode->CurrentAddress.Addr, mac_.data(), 6);
  std::memcpy(mode->PermanentAddress.Addr, mac_.data(), 6);
  std::memset(mode->BroadcastAddress.Addr, 0xFF, 6);
  mode->IfType = 1;  // Ethernet
  mode->MediaPresentSupported = TRUE;
  mode->MediaPresent = TRUE;
}

std::vector<std::string> NetworkAdapter::InterfaceAddresses() const {
  std::vector<std::string> out;
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs *i = list; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || ifname_ != i->ifa_name) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(i->ifa_addr)->sin_addr, text, sizeof(text));
    out.push_back(text);
  }
  freeifaddrs(list);
  return out;
}

EFI_STATUS NetworkAdapter::EnsureAddress(const EFI_IPv4_ADDRESS &address, const EFI_IPv4_ADDRESS &mask) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, address.Addr, text, sizeof(text));
  for (const std::string &have : InterfaceAddresses())
    if (have == text) return EFI_SUCCESS;
  Socket s(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  ifreq req{};
  std::strncpy(req.ifr_name, ifname_.c_str(), IFNAMSIZ - 1);
  sockaddr_in sa = ToSockaddr(address);
  std::memcpy(&req.ifr_addr, &sa, sizeof(sa));
  if (!s.valid() || ioctl(s.fd(), SIOCSIFADDR, &req) != 0) return EFI_DEVICE_ERROR;
  sockaddr_in sm = ToSockaddr(mask);
  std::memcpy(&req.ifr_netmask, &sm, sizeof(sm));
  if (ioctl(s.fd(), SIOCSIFNETMASK, &req) != 0) return EFI_DEVICE_ERROR;
  return EFI_SUCCESS;
}

namespace {
EFI_STATUS RouteCall(unsigned long request, const std::string &ifname, const EFI_IPv4_ADDRESS &subnet,
                     const EFI_IPv4_ADDRESS &mask, const EFI_IPv4_ADDRESS &gateway, int *error) {
  Socket s(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  rtentry rt{};
  sockaddr_in dst = ToSockaddr(subnet), msk = ToSockaddr(mask), gw = ToSockaddr(gateway);
  std::memcpy(&rt.rt_dst, &dst, sizeof(dst));
  std::memcpy(&rt.rt_genmask, &msk, sizeof(msk));
  std::memcpy(&rt.rt_gateway, &gw, sizeof(gw));
  rt.rt_flags = RTF_UP | RTF_GATEWAY;
  std::string dev = ifname;
  rt.rt_dev = dev.data();
  *error = 0;
  if (!s.valid()) return EFI_DEVICE_ERROR;
  if (ioctl(s.fd(), request, &rt) != 0) {
    *error = errno;
    return EFI_DEVICE_ERROR;
  }
  return EFI_SUCCESS;
}
}  // namespace

EFI_STATUS NetworkAdapter::AddRoute(const EFI_IPv4_ADDRESS &subnet, const EFI_IPv4_ADDRESS &mask,
                                    const EFI_IPv4_ADDRESS &gateway, bool *existed) {
  int error = 0;
  EFI_STATUS s = RouteCall(SIOCADDRT, ifname_, subnet, mask, gateway, &error);
  *existed = error == EEXIST;
  if (*existed) return EFI_SUCCESS;
  // A gateway the interface cannot reach.
  if (error == ENETUNREACH) return EFI_NO_MAPPING;
  return s;
}

EFI_STATUS NetworkAdapter::DeleteRoute(const EFI_IPv4_ADDRESS &subnet, const EFI_IPv4_ADDRESS &mask,
                                       const EFI_IPv4_ADDRESS &gateway) {
  int error = 0;
  EFI_STATUS s = RouteCall(SIOCDELRT, ifname_, subnet, mask, gateway, &error);
  return error == ESRCH ? EFI_NOT_FOUND : s;
}

// IP4 Config2: the interface information and the policy.
EFI_STATUS NetworkAdapter::Config2GetData(EFI_IP4_CONFIG2_DATA_TYPE type, UINTN *size, VOID *data) {
  if (size == nullptr) return EFI_INVALID_PARAMETER;
  if (type == Ip4Config2DataTypePolicy) {
    if (*size < sizeof(policy_)) {
      *size = sizeof(policy_);
      return EFI_BUFFER_TOO_SMALL;
    }
    if (data == nullptr) return EFI_INVALID_PARAMETER;
    std::memcpy(data, &policy_, sizeof(policy_));
    *size = sizeof(policy_);
    return EFI_SUCCESS;
  }
  if (type != Ip4Config2DataTypeInterfaceInfo) return EFI_NOT_FOUND;
  if (*size < sizeof(EFI_IP4_CONFIG2_INTERFACE_INFO)) {
    *size = sizeof(EFI_IP4_CONFIG2_INTERFACE_INFO);
    return EFI_BUFFER_TOO_SMALL;
  }
  if (data == nullptr) return EFI_INVALID_PARAMETER;
  auto *info = static_cast<EFI_IP4_CONFIG2_INTERFACE_INFO *>(data);
  *info = {};
  for (size_t i = 0; i < ifname_.size() && i + 1 < EFI_IP4_CONFIG2_INTERFACE_INFO_NAME_SIZE; ++i)
    info->Name[i] = static_cast<CHAR16>(ifname_[i]);
  info->IfType = 1;
  info->HwAddressSize = 6;
  std::memcpy(info->HwAddress.Addr, mac_.data(), 6);
  if (dhcp_.state == Dhcp4Bound) {
    info->StationAddress = dhcp_.client;
    info->SubnetMask = dhcp_.mask;
  }
  *size = sizeof(EFI_IP4_CONFIG2_INTERFACE_INFO);
  return EFI_SUCCESS;
}

EFI_STATUS NetworkAdapter::Config2SetData(EFI_IP4_CONFIG2_DATA_TYPE type, UINTN size, VOID *data) {
  if (type != Ip4Config2DataTypePolicy) return type == Ip4Config2DataTypeInterfaceInfo ? EFI_WRITE_PROTECTED : EFI_UNSUPPORTED;
  if (data == nullptr || size != sizeof(policy_)) return EFI_BAD_BUFFER_SIZE;
  EFI_IP4_CONFIG2_POLICY p;
  std::memcpy(&p, data, sizeof(p));
  if (p >= Ip4Config2PolicyMax) return EFI_INVALID_PARAMETER;
  policy_ = p;
  return EFI_SUCCESS;
}

namespace {
EFI_STATUS EFIAPI Config2SetDataEfi(EFI_IP4_CONFIG2_PROTOCOL *self, EFI_IP4_CONFIG2_DATA_TYPE type, UINTN size, VOID *data) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  return reinterpret_cast<NetworkAdapter **>(self + 1)[0]->Config2SetData(type, size, data);
}
EFI_STATUS EFIAPI Config2GetDataEfi(EFI_IP4_CONFIG2_PROTOCOL *self, EFI_IP4_CONFIG2_DATA_TYPE type, UINTN *size, VOID *data) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  return reinterpret_cast<NetworkAdapter **>(self + 1)[0]->Config2GetData(type, size, data);
}
}  // namespace

}  // namespace host
