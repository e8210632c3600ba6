// UDP4 children of host::NetworkAdapter: kernel datagram sockets.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/network/children.h"

namespace host {

namespace {

// Maps each UDP4 instance onto a non-blocking datagram socket of the kernel. The EFIAPI functions
// reject a null self and forward to the child found by From. Configure builds and binds the
// socket; Transmit then sends at once, while Receive queues a token that Serve later matches with
// a datagram or a time-out. Received data travels in a block of the adapter, which the driver
// gives back through its recycle event. InstanceRoutes, whose methods are also here, keeps the
// routes an instance asked for, and the TCP4 children use it too.
EFI_STATUS EFIAPI GetModeDataEfi(EFI_UDP4_PROTOCOL *self, EFI_UDP4_CONFIG_DATA *c, EFI_IP4_MODE_DATA *i,
                                 EFI_MANAGED_NETWORK_CONFIG_DATA *m, EFI_SIMPLE_NETWORK_MODE *s) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  return Udp4Child::From(self).GetModeData(c, i, m, s);
}
EFI_STATUS EFIAPI ConfigureEfi(EFI_UDP4_PROTOCOL *self, EFI_UDP4_CONFIG_DATA *c) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  return Udp4Child::From(self).Configure(c);
}
// Multicast groups are not offered, so the arguments are ignored.
EFI_STATUS EFIAPI GroupsEfi(EFI_UDP4_PROTOCOL *self, BOOLEAN, EFI_IPv4_ADDRESS *) {
  return self == nullptr ? EFI_INVALID_PARAMETER : EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI RoutesEfi(EFI_UDP4_PROTOCOL *self, BOOLEAN remove, EFI_IPv4_ADDRESS *subnet, EFI_IPv4_ADDRESS *mask,
                            EFI_IPv4_ADDRESS *gateway) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  return Udp4Child::From(self).Routes(remove != FALSE, subnet, mask, gateway);
}
EFI_STATUS EFIAPI TransmitEfi(EFI_UDP4_PROTOCOL *self, EFI_UDP4_COMPLETION_TOKEN *t) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  return Udp4Child::From(self).Transmit(t);
}
EFI_STATUS EFIAPI ReceiveEfi(EFI_UDP4_PROTOCOL *self, EFI_UDP4_COMPLETION_TOKEN *t) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  return Udp4Child::From(self).Receive(t);
}
EFI_STATUS EFIAPI CancelEfi(EFI_UDP4_PROTOCOL *self, EFI_UDP4_COMPLETION_TOKEN *t) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  return Udp4Child::From(self).Cancel(t);
}
EFI_STATUS EFIAPI PollEfi(EFI_UDP4_PROTOCOL *self) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  return Udp4Child::From(self).Poll();
}

}  // namespace

// Relies on proto being at the start of Bound: the protocol pointer the driver holds is then also
// a pointer to the Bound with the owner in it.
Udp4Child &Udp4Child::From(EFI_UDP4_PROTOCOL *self) { return *reinterpret_cast<Bound *>(self)->owner; }

Udp4Child::Udp4Child(NetworkAdapter &adapter) : ServiceChild(adapter) {
  // Positional initialisers, which must follow the member order of EFI_UDP4_PROTOCOL.
  bound_.proto = {GetModeDataEfi, ConfigureEfi, GroupsEfi, RoutesEfi, TransmitEfi, ReceiveEfi, CancelEfi, PollEfi};
  bound_.owner = this;
}

Udp4Child::~Udp4Child() { Reset(); }

// A token leaves the queue before its event completes, so code run from the event does not find it
// pending.
void Udp4Child::AbortAll() {
  while (!receives_.empty()) {
    EFI_UDP4_COMPLETION_TOKEN *t = receives_.front().token;
    receives_.pop_front();
    t->Status = EFI_ABORTED;
    adapter_.Complete(t->Event);
  }
}

// Serves both the destructor and Configure with null, and does no harm on a child that was never
// configured. The station address stays on the interface; only the routes this instance added are
// taken back.
void Udp4Child::Reset() {
  AbortAll();
  routes_.Clear(adapter_);
  socket_.Reset();
  configured_ = false;
}

// The IP4, MNP and SNP parts are filled in before the configured check, so a caller gets them even
// with EFI_NOT_STARTED. The UDP configuration is written only on success.
EFI_STATUS Udp4Child::GetModeData(EFI_UDP4_CONFIG_DATA *config, EFI_IP4_MODE_DATA *ip4, EFI_MANAGED_NETWORK_CONFIG_DATA *mnp,
                                  EFI_SIMPLE_NETWORK_MODE *snp) {
  if (ip4 != nullptr) {
    *ip4 = {};
    ip4->IsStarted = configured_;
    ip4->IsConfigured = configured_;
    ip4->MaxPacketSize = 1480;
    if (configured_) {
      ip4->ConfigData.DefaultProtocol = 17;
      ip4->ConfigData.StationAddress = config_.StationAddress;
      ip4->ConfigData.SubnetMask = config_.SubnetMask;
      ip4->ConfigData.TimeToLive = config_.TimeToLive;
    }
  }
  if (mnp != nullptr) *mnp = {};
  if (snp != nullptr) adapter_.FillSnpMode(snp);
  if (!configured_) return EFI_NOT_STARTED;
  if (config != nullptr) *config = config_;
  return EFI_SUCCESS;
}

// Works on the copy c and a local socket and stores both only at the end. A failure on the way
// closes the socket and leaves the child unconfigured, though an address already given to the
// interface stays there.
EFI_STATUS Udp4Child::Configure(const EFI_UDP4_CONFIG_DATA *config) {
  if (config == nullptr) {
    Reset();
    return EFI_SUCCESS;
  }
  if (configured_) return EFI_ALREADY_STARTED;
  EFI_UDP4_CONFIG_DATA c = *config;
  if (!c.UseDefaultAddress) {
    if (IsZeroAddress(c.StationAddress)) return EFI_INVALID_PARAMETER;
    // Must come before bind, which fails for an address the kernel does not hold.
    EFI_STATUS s = adapter_.EnsureAddress(c.StationAddress, c.SubnetMask);
    if (EFI_ERROR(s)) return s;
  }
  Socket sock(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!sock.valid()) return EFI_OUT_OF_RESOURCES;
  int on = 1;
  // Has to be set before bind, since that is where the kernel checks whether the port is taken.
  if (c.AllowDuplicatePort) setsockopt(sock.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (c.AcceptBroadcast) setsockopt(sock.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
  int ttl = c.TimeToLive;
  setsockopt(sock.fd(), IPPROTO_IP, IP_TTL, &ttl, sizeof(ttl));
  std::string dev = adapter_.InterfaceName();
  // Keeps the instance on this adapter's link, whatever other interfaces the namespace has.
  if (setsockopt(sock.fd(), SOL_SOCKET, SO_BINDTODEVICE, dev.c_str(), static_cast<socklen_t>(dev.size())) != 0)
    return EFI_DEVICE_ERROR;
  EFI_IPv4_ADDRESS any{};
  sockaddr_in local = ToSockaddr(c.UseDefaultAddress ? any : c.StationAddress, c.StationPort);
  if (bind(sock.fd(), reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0)
    return errno == EADDRINUSE ? EFI_ACCESS_DENIED : EFI_INVALID_PARAMETER;
  // Connecting makes the kernel deliver only datagrams from this remote address and port. A
  // promiscuous instance, or one without a full remote end, stays unconnected and hears other
  // senders too.
  if (!IsZeroAddress(c.RemoteAddress) && c.RemotePort != 0 && !c.AcceptPromiscuous) {
    sockaddr_in remote = ToSockaddr(c.RemoteAddress, c.RemotePort);
    if (connect(sock.fd(), reinterpret_cast<sockaddr *>(&remote), sizeof(remote)) != 0) return EFI_NO_MAPPING;
  }
  socklen_t len = sizeof(local);
  // Reads back what the kernel settled on: the real port if 0 was asked for, and with the default
  // address the source address. That address is known only after connect has picked a route;
  // without a connect it stays zero.
  getsockname(sock.fd(), reinterpret_cast<sockaddr *>(&local), &len);
  c.StationPort = ntohs(local.sin_port);
  if (c.UseDefaultAddress) c.StationAddress = FromSockaddr(local);
  socket_ = std::move(sock);
  config_ = c;
  configured_ = true;
  return EFI_SUCCESS;
}

EFI_STATUS Udp4Child::Routes(bool remove, EFI_IPv4_ADDRESS *subnet, EFI_IPv4_ADDRESS *mask, EFI_IPv4_ADDRESS *gateway) {
  if (subnet == nullptr || mask == nullptr || gateway == nullptr) return EFI_INVALID_PARAMETER;
  if (!configured_) return EFI_NOT_STARTED;
  return routes_.Change(adapter_, remove, *subnet, *mask, *gateway);
}

// Two routes are the same only if subnet, mask and gateway all match. Adding one twice to an
// instance is refused, and removing one it does not have gives EFI_NOT_FOUND.
EFI_STATUS InstanceRoutes::Change(NetworkAdapter &adapter, bool remove, const EFI_IPv4_ADDRESS &subnet,
                                  const EFI_IPv4_ADDRESS &mask, const EFI_IPv4_ADDRESS &gateway) {
  for (size_t i = 0; i < routes_.size(); ++i) {
    Route &r = routes_[i];
    if (!Same(r.subnet, subnet) || !Same(r.mask, mask) || !Same(r.gateway, gateway)) continue;
    if (!remove) return EFI_ACCESS_DENIED;  // already in this instance's table
    // A route that was there before this instance asked for it is only forgotten, not deleted. The
    // entry leaves the table even when the deletion fails, and that failure is returned.
    EFI_STATUS s = r.added ? adapter.DeleteRoute(r.subnet, r.mask, r.gateway) : EFI_SUCCESS;
    routes_.erase(routes_.begin() + static_cast<long>(i));
    return s;
  }
  if (remove) return EFI_NOT_FOUND;
  bool existed = false;
  EFI_STATUS s = adapter.AddRoute(subnet, mask, gateway, &existed);
  if (EFI_ERROR(s)) return s;
  // The last field records ownership: true only when this call put the route in. If AddRoute
  // reports that it existed, neither Change nor Clear will delete it for this instance.
  routes_.push_back({subnet, mask, gateway, !existed});
  return EFI_SUCCESS;
}

// Results of the deletions are ignored, so one failure does not keep the remaining routes from
// being removed.
void InstanceRoutes::Clear(NetworkAdapter &adapter) {
  for (const Route &r : routes_)
    if (r.added) adapter.DeleteRoute(r.subnet, r.mask, r.gateway);
  routes_.clear();
}

// Everything up to the destination check is reported by the return value and leaves the token
// uncompleted. After the send the call returns EFI_SUCCESS, and the token's Status tells how it
// went.
EFI_STATUS Udp4Child::Transmit(EFI_UDP4_COMPLETION_TOKEN *token) {
  if (token == nullptr || token->Event == nullptr || token->Packet.TxData == nullptr) return EFI_INVALID_PARAMETER;
  if (!configured_) return EFI_NOT_STARTED;
  const EFI_UDP4_TRANSMIT_DATA *tx = token->Packet.TxData;
  if (tx->FragmentCount == 0) return EFI_INVALID_PARAMETER;
  std::vector<uint8_t> data;
  for (UINT32 i = 0; i < tx->FragmentCount; ++i) {
    const EFI_UDP4_FRAGMENT_DATA &f = tx->FragmentTable[i];
    if (f.FragmentLength != 0 && f.FragmentBuffer == nullptr) return EFI_INVALID_PARAMETER;
    const auto *b = static_cast<const uint8_t *>(f.FragmentBuffer);
    data.insert(data.end(), b, b + f.FragmentLength);
  }
  // DataLength must equal the sum of the fragments; 8 and 512 need 520. The fragments are joined
  // first so that they leave as one datagram.
  if (data.size() != tx->DataLength) return EFI_INVALID_PARAMETER;
  if (data.size() > 65507) return EFI_BAD_BUFFER_SIZE;
  EFI_IPv4_ADDRESS to = config_.RemoteAddress;
  UINT16 port = config_.RemotePort;
  // Session data overrides the configured remote end field by field. With remote port 69
  // configured, a session with port 2000 and a zero address sends to the configured address at
  // port 2000.
  if (tx->UdpSessionData != nullptr) {
    if (!IsZeroAddress(tx->UdpSessionData->DestinationAddress)) to = tx->UdpSessionData->DestinationAddress;
    if (tx->UdpSessionData->DestinationPort != 0) port = tx->UdpSessionData->DestinationPort;
  }
  if (IsZeroAddress(to) || port == 0) return EFI_INVALID_PARAMETER;
  sockaddr_in dest = ToSockaddr(to, port);
  ssize_t sent = sendto(socket_.fd(), data.data(), data.size(), 0, reinterpret_cast<sockaddr *>(&dest), sizeof(dest));
  // A connected socket refuses another destination.
  if (sent < 0 && errno == EISCONN) sent = send(socket_.fd(), data.data(), data.size(), 0);
  token->Status = sent == static_cast<ssize_t>(data.size()) ? EFI_SUCCESS : (errno == ENETUNREACH ? EFI_NO_MAPPING : EFI_ICMP_ERROR);
  adapter_.Complete(token->Event);
  return EFI_SUCCESS;
}

EFI_STATUS Udp4Child::Receive(EFI_UDP4_COMPLETION_TOKEN *token) {
  if (token == nullptr || token->Event == nullptr) return EFI_INVALID_PARAMETER;
  if (!configured_) return EFI_NOT_STARTED;
  // Refuses a token that is already queued, and also a different token that shares its event.
  for (const Pending &p : receives_)
    if (p.token == token || p.token->Event == token->Event) return EFI_ACCESS_DENIED;
  // Cleared so that a token which ends by time-out or abort does not show data from an earlier
  // use.
  token->Packet.RxData = nullptr;
  // The virtual time of queuing is what Serve measures the receive time-out from.
  receives_.push_back({token, adapter_.clock().Now()});
  // A datagram the kernel already holds is delivered at once, so the token may complete before
  // Receive returns.
  Serve(0);
  return EFI_SUCCESS;
}

EFI_STATUS Udp4Child::Cancel(EFI_UDP4_COMPLETION_TOKEN *token) {
  if (!configured_) return EFI_NOT_STARTED;
  if (token == nullptr) {
    AbortAll();
    return EFI_SUCCESS;
  }
  for (auto it = receives_.begin(); it != receives_.end(); ++it) {
    if (it->token != token) continue;
    // Unlinked first, then completed; the return right after matters because erase has invalidated
    // the iterator.
    receives_.erase(it);
    token->Status = EFI_ABORTED;
    adapter_.Complete(token->Event);
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

// Time-outs go first, then datagrams are handed to tokens in the order the tokens were queued.
// Returns true if at least one token completed, by either way.
bool Udp4Child::Serve(int wait_ms) {
  if (!configured_ || receives_.empty()) return false;
  bool done = false;
  // Receive time-outs (microseconds) on the virtual clock.
  if (config_.ReceiveTimeout != 0) {
    uint64_t now = adapter_.clock().Now();
    // The oldest token is at the front, so the loop can stop at the first one not yet due. The
    // setting is in microseconds: 2,000,000 becomes 2,000,000,000 ns, and a token queued at
    // virtual second 1 expires at second 3. A setting of 0 means no time-out.
    while (!receives_.empty() && now - receives_.front().queued_ns >= uint64_t{config_.ReceiveTimeout} * 1000) {
      EFI_UDP4_COMPLETION_TOKEN *t = receives_.front().token;
      receives_.pop_front();
      t->Status = EFI_TIMEOUT;
      adapter_.Complete(t->Event);
      done = true;
    }
  }
  while (!receives_.empty()) {
    if (wait_ms > 0 && !WaitReadable(socket_.fd(), wait_ms)) break;
    // Larger than the biggest UDP datagram, so nothing is cut off.
    uint8_t buffer[65536];
    sockaddr_in from{};
    socklen_t len = sizeof(from);
    ssize_t got = recvfrom(socket_.fd(), buffer, sizeof(buffer), MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &len);
    // Only a negative result means nothing was read, and the token then stays queued. Zero is a
    // valid empty datagram and completes the token with DataLength 0, unlike in TCP, where it
    // marks the end of the stream.
    if (got < 0) break;
    ReceivedBlock *block = adapter_.NewReceivedBlock(static_cast<size_t>(got));
    if (block == nullptr) break;
    std::memcpy(block->data.data(), buffer, static_cast<size_t>(got));
    // rx lives inside the block, not on this stack frame, so the pointer given to the driver stays
    // good until the block is recycled.
    EFI_UDP4_RECEIVE_DATA &rx = block->rx.udp;
    rx.RecycleSignal = block->recycle;
    rx.UdpSession.SourceAddress = FromSockaddr(from);
    rx.UdpSession.SourcePort = ntohs(from.sin_port);
    // The destination is this instance's own station address and port, not one read from the
    // packet.
    rx.UdpSession.DestinationAddress = config_.StationAddress;
    rx.UdpSession.DestinationPort = config_.StationPort;
    rx.DataLength = static_cast<UINT32>(got);
    rx.FragmentCount = 1;
    rx.FragmentTable[0].FragmentLength = static_cast<UINT32>(got);
    rx.FragmentTable[0].FragmentBuffer = block->data.data();
    EFI_UDP4_COMPLETION_TOKEN *t = receives_.front().token;
    receives_.pop_front();
    t->Packet.RxData = &rx;
    t->Status = EFI_SUCCESS;
    adapter_.Complete(t->Event);
    done = true;
    // After one delivery the rest of the queue takes only what is already there, so the real wait
    // is spent at most once.
    wait_ms = 0;
  }
  return done;
}

EFI_STATUS Udp4Child::Poll() {
  if (!configured_) return EFI_NOT_STARTED;
  // Looks without waiting first; only with tokens still queued does it wait for the peer, and it
  // moves the clock only if that brings nothing too.
  if (!Serve(0) && !receives_.empty()) {
    if (!Serve(NetworkAdapter::kPollWaitMs)) adapter_.clock().Advance(NetworkAdapter::kPollStepNs);
  } else if (receives_.empty()) {
    adapter_.clock().Advance(NetworkAdapter::kPollStepNs);
  }
  return EFI_SUCCESS;
}

}  // namespace host
