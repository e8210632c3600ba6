// Managed-network children of host::NetworkAdapter: raw Ethernet frames over
// an AF_PACKET socket on the interface.
#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/network/children.h"

namespace host {

namespace {

EFI_STATUS EFIAPI GetModeDataEfi(EFI_MANAGED_NETWORK_PROTOCOL *self, EFI_MANAGED_NETWORK_CONFIG_DATA *c, EFI_SIMPLE_NETWORK_MODE *s) {
  return self == nullptr ? EFI_INVALID_PARAMETER : MnpChild::From(self).GetModeData(c, s);
}
EFI_STATUS EFIAPI ConfigureEfi(EFI_MANAGED_NETWORK_PROTOCOL *self, EFI_MANAGED_NETWORK_CONFIG_DATA *c) {
  return self == nullptr ? EFI_INVALID_PARAMETER : MnpChild::From(self).Configure(c);
}
EFI_STATUS EFIAPI McastIpToMacEfi(EFI_MANAGED_NETWORK_PROTOCOL *self, BOOLEAN ipv6, EFI_IP_ADDRESS *ip, EFI_MAC_ADDRESS *mac) {
  if (self == nullptr || ip == nullptr || mac == nullptr || ipv6) return self == nullptr ? EFI_INVALID_PARAMETER : EFI_UNSUPPORTED;
  if ((ip->v4.Addr[0] & 0xF0) != 0xE0) return EFI_INVALID_PARAMETER;
  *mac = {};
  const UINT8 m[6] = {0x01, 0x00, 0x5E, static_cast<UINT8>(ip->v4.Addr[1] & 0x7F), ip->v4.Addr[2], ip->v4.Addr[3]};
  std::memcpy(mac->Addr, m, 6);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI GroupsEfi(EFI_MANAGED_NETWORK_PROTOCOL *self, BOOLEAN, EFI_MAC_ADDRESS *) {
  return self == nullptr ? EFI_INVALID_PARAMETER : EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI TransmitEfi(EFI_MANAGED_NETWORK_PROTOCOL *self, EFI_MANAGED_NETWORK_COMPLETION_TOKEN *t) {
  return self == nullptr ? EFI_INVALID_PARAMETER : MnpChild::From(self).Transmit(t);
}
EFI_STATUS EFIAPI ReceiveEfi(EFI_MANAGED_NETWORK_PROTOCOL *self, EFI_MANAGED_NETWORK_COMPLETION_TOKEN *t) {
  return self == nullptr ? EFI_INVALID_PARAMETER : MnpChild::From(self).Receive(t);
}
EFI_STATUS EFIAPI CancelEfi(EFI_MANAGED_NETWORK_PROTOCOL *self, EFI_MANAGED_NETWORK_COMPLETION_TOKEN *t) {
  return self == nullptr ? EFI_INVALID_PARAMETER : MnpChild::From(self).Cancel(t);
}
EFI_STATUS EFIAPI PollEfi(EFI_MANAGED_NETWORK_PROTOCOL *self) {
  return self == nullptr ? EFI_INVALID_PARAMETER : MnpChild::From(self).Poll();
}

constexpr size_t kHeader = 14;

}  // namespace

MnpChild &MnpChild::From(EFI_MANAGED_NETWORK_PROTOCOL *self) { return *reinterpret_cast<Bound *>(self)->owner; }

MnpChild::MnpChild(NetworkAdapter &adapter) : ServiceChild(adapter) {
  bound_.proto = {GetModeDataEfi, ConfigureEfi, McastIpToMacEfi, GroupsEfi, TransmitEfi, ReceiveEfi, CancelEfi, PollEfi};
  bound_.owner = this;
}

MnpChild::~MnpChild() { AbortAll(); }

void MnpChild::AbortAll() {
  while (!receives_.empty()) {
    EFI_MANAGED_NETWORK_COMPLETION_TOKEN *t = receives_.front();
    receives_.pop_front();
    t->Status = EFI_ABORTED;
    adapter_.Complete(t->Event);
  }
}

EFI_STATUS MnpChild::GetModeData(EFI_MANAGED_NETWORK_CONFIG_DATA *config, EFI_SIMPLE_NETWORK_MODE *snp) {
  if (snp != nullptr) adapter_.FillSnpMode(snp);
  if (config != nullptr) *config = config_;
  return configured_ ? EFI_SUCCESS : EFI_NOT_STARTED;
}

EFI_STATUS MnpChild::Configure(const EFI_MANAGED_NETWORK_CONFIG_DATA *config) {
  AbortAll();
  socket_.Reset();
  configured_ = false;
  config_ = {};
  if (config == nullptr) return EFI_SUCCESS;
  Socket sock(socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ALL)));
  if (!sock.valid()) return EFI_DEVICE_ERROR;
  sockaddr_ll ll{};
  ll.sll_family = AF_PACKET;
  ll.sll_protocol = htons(ETH_P_ALL);
  ll.sll_ifindex = adapter_.ifindex();
  if (bind(sock.fd(), reinterpret_cast<sockaddr *>(&ll), sizeof(ll)) != 0) return EFI_DEVICE_ERROR;
  socket_ = std::move(sock);
  config_ = *config;
  configured_ = true;
  return EFI_SUCCESS;
}

EFI_STATUS MnpChild::Transmit(EFI_MANAGED_NETWORK_COMPLETION_TOKEN *token) {
  if (token == nullptr || token->Event == nullptr || token->Packet.TxData == nullptr) return EFI_INVALID_PARAMETER;
  if (!configured_) return EFI_NOT_STARTED;
  const EFI_MANAGED_NETWORK_TRANSMIT_DATA *tx = token->Packet.TxData;
  std::vector<uint8_t> frame;
  if (tx->HeaderLength == 0) {
    if (tx->DestinationAddress == nullptr) return EFI_INVALID_PARAMETER;
    frame.insert(frame.end(), tx->DestinationAddress->Addr, tx->DestinationAddress->Addr + 6);
    const uint8_t *src = tx->SourceAddress != nullptr ? tx->SourceAddress->Addr : adapter_.Mac().data();
    frame.insert(frame.end(), src, src + 6);
    frame.push_back(static_cast<uint8_t>(tx->ProtocolType >> 8));
    frame.push_back(static_cast<uint8_t>(tx->ProtocolType));
  } else if (tx->HeaderLength != kHeader) {
    return EFI_INVALID_PARAMETER;
  }
  UINT32 total = 0;
  for (UINT16 i = 0; i < tx->FragmentCount; ++i) {
    const EFI_MANAGED_NETWORK_FRAGMENT_DATA &f = tx->FragmentTable[i];
    if (f.FragmentLength != 0 && f.FragmentBuffer == nullptr) return EFI_INVALID_PARAMETER;
    const auto *b = static_cast<const uint8_t *>(f.FragmentBuffer);
    frame.insert(frame.end(), b, b + f.FragmentLength);
    total += f.FragmentLength;
  }
  if (total != tx->DataLength + tx->HeaderLength || tx->DataLength > 1500) return EFI_INVALID_PARAMETER;
  ssize_t sent = send(socket_.fd(), frame.data(), frame.size(), 0);
  token->Status = sent == static_cast<ssize_t>(frame.size()) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
  adapter_.Complete(token->Event);
  return EFI_SUCCESS;
}

EFI_STATUS MnpChild::Receive(EFI_MANAGED_NETWORK_COMPLETION_TOKEN *token) {
  if (token == nullptr || token->Event == nullptr) return EFI_INVALID_PARAMETER;
  if (!configured_) return EFI_NOT_STARTED;
  for (auto *t : receives_)
    if (t == token || t->Event == token->Event) return EFI_ACCESS_DENIED;
  token->Packet.RxData = nullptr;
  receives_.push_back(token);
  Serve(0);
  return EFI_SUCCESS;
}

EFI_STATUS MnpChild::Cancel(EFI_MANAGED_NETWORK_COMPLETION_TOKEN *token) {
  if (!configured_) return EFI_NOT_STARTED;
  if (token == nullptr) {
    AbortAll();
    return EFI_SUCCESS;
  }
  for (auto it = receives_.begin(); it != receives_.end(); ++it) {
    if (*it != token) continue;
    receives_.erase(it);
    token->Status = EFI_ABORTED;
    adapter_.Complete(token->Event);
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

bool MnpChild::Accepts(const uint8_t *frame, size_t length) const {
  if (length < kHeader) return false;
  UINT16 type = static_cast<UINT16>(frame[12] << 8 | frame[13]);
  if (config_.ProtocolTypeFilter != 0 && type != config_.ProtocolTypeFilter) return false;
  if (config_.EnablePromiscuousReceive) return true;
  static const uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  if (std::memcmp(frame, kBroadcast, 6) == 0) return config_.EnableBroadcastReceive;
  if (frame[0] & 1) return config_.EnableMulticastReceive;
  return config_.EnableUnicastReceive && std::memcmp(frame, adapter_.Mac().data(), 6) == 0;
}

bool MnpChild::Serve(int wait_ms) {
  if (!configured_ || receives_.empty()) return false;
  bool done = false;
  while (!receives_.empty()) {
    if (wait_ms > 0 && !WaitReadable(socket_.fd(), wait_ms)) break;
    uint8_t buffer[2048];
    sockaddr_ll from{};
    socklen_t len = sizeof(from);
    ssize_t got = recvfrom(socket_.fd(), buffer, sizeof(buffer), MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &len);
    if (got < 0) break;
    // Frames this adapter sent come back on the socket; they are not received.
    if (from.sll_pkttype == PACKET_OUTGOING || !Accepts(buffer, static_cast<size_t>(got))) continue;
    ReceivedBlock *block = adapter_.NewReceivedBlock(static_cast<size_t>(got));
    if (block == nullptr) break;
    std::memcpy(block->data.data(), buffer, static_cast<size_t>(got));
    EFI_MANAGED_NETWORK_RECEIVE_DATA &rx = block->rx.mnp;
    uint8_t *f = block->data.data();
    rx.RecycleEvent = block->recycle;
    rx.PacketLength = static_cast<UINT32>(got);
    rx.HeaderLength = kHeader;
    rx.AddressLength = 6;
    rx.DataLength = static_cast<UINT32>(got) - kHeader;
    rx.BroadcastFlag = (f[0] & f[1] & f[2] & f[3] & f[4] & f[5]) == 0xFF;
    rx.MulticastFlag = !rx.BroadcastFlag && (f[0] & 1) != 0;
    rx.PromiscuousFlag = !rx.BroadcastFlag && !rx.MulticastFlag && std::memcmp(f, adapter_.Mac().data(), 6) != 0;
    rx.ProtocolType = static_cast<UINT16>(f[12] << 8 | f[13]);
    rx.DestinationAddress = f;
    rx.SourceAddress = f + 6;
    rx.MediaHeader = f;
    rx.PacketData = f + kHeader;
    EFI_MANAGED_NETWORK_COMPLETION_TOKEN *t = receives_.front();
    receives_.pop_front();
    t->Packet.RxData = &rx;
    t->Status = EFI_SUCCESS;
    adapter_.Complete(t->Event);
    done = true;
    wait_ms = 0;
  }
  return done;
}

EFI_STATUS MnpChild::Poll() {
  if (!configured_) return EFI_NOT_STARTED;
  if (!Serve(0) && !Serve(receives_.empty() ? 0 : NetworkAdapter::kPollWaitMs))
    adapter_.clock().Advance(NetworkAdapter::kPollStepNs);
  return EFI_SUCCESS;
}

}  // namespace host
