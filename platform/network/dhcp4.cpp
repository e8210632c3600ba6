// The DHCP4 service of host::NetworkAdapter: a DHCP client of its own that
// talks to the server on the link over a packet socket (the interface has no
// address yet), on the virtual clock's retry times.
#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/network/children.h"

namespace host {

namespace {

constexpr uint8_t kDiscover = 1, kOffer = 2, kRequest = 3, kAck = 5, kNak = 6;
// Seconds between tries when the driver gives none (about a minute in all).
const std::vector<uint32_t> kDefaultTimeouts = {1, 2, 4, 8, 16, 32};

uint16_t Checksum(const uint8_t *data, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < length; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
  if (length & 1) sum += static_cast<uint32_t>(data[length - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

bool Running(EFI_DHCP4_STATE s) { return s == Dhcp4Selecting || s == Dhcp4Requesting; }

EFI_STATUS EFIAPI GetModeDataEfi(EFI_DHCP4_PROTOCOL *self, EFI_DHCP4_MODE_DATA *m) {
  return self == nullptr ? EFI_INVALID_PARAMETER : Dhcp4Child::From(self).GetModeData(m);
}
EFI_STATUS EFIAPI ConfigureEfi(EFI_DHCP4_PROTOCOL *self, EFI_DHCP4_CONFIG_DATA *c) {
  return self == nullptr ? EFI_INVALID_PARAMETER : Dhcp4Child::From(self).Configure(c);
}
EFI_STATUS EFIAPI StartEfi(EFI_DHCP4_PROTOCOL *self, EFI_EVENT e) {
  return self == nullptr ? EFI_INVALID_PARAMETER : Dhcp4Child::From(self).Start(e);
}
EFI_STATUS EFIAPI RenewRebindEfi(EFI_DHCP4_PROTOCOL *self, BOOLEAN, EFI_EVENT) {
  return self == nullptr ? EFI_INVALID_PARAMETER : EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI ReleaseEfi(EFI_DHCP4_PROTOCOL *self) {
  return self == nullptr ? EFI_INVALID_PARAMETER : Dhcp4Child::From(self).Release();
}
EFI_STATUS EFIAPI StopEfi(EFI_DHCP4_PROTOCOL *self) {
  return self == nullptr ? EFI_INVALID_PARAMETER : Dhcp4Child::From(self).Stop();
}
EFI_STATUS EFIAPI BuildEfi(EFI_DHCP4_PROTOCOL *self, EFI_DHCP4_PACKET *, UINT32, UINT8 *, UINT32, EFI_DHCP4_PACKET_OPTION **,
                           EFI_DHCP4_PACKET **) {
  return self == nullptr ? EFI_INVALID_PARAMETER : EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI TransmitReceiveEfi(EFI_DHCP4_PROTOCOL *self, EFI_DHCP4_TRANSMIT_RECEIVE_TOKEN *) {
  return self == nullptr ? EFI_INVALID_PARAMETER : EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI ParseEfi(EFI_DHCP4_PROTOCOL *self, EFI_DHCP4_PACKET *, UINT32 *, EFI_DHCP4_PACKET_OPTION **) {
  return self == nullptr ? EFI_INVALID_PARAMETER : EFI_UNSUPPORTED;
}

}  // namespace

Dhcp4Child &Dhcp4Child::From(EFI_DHCP4_PROTOCOL *self) { return *reinterpret_cast<Bound *>(self)->owner; }

Dhcp4Child::Dhcp4Child(NetworkAdapter &adapter) : ServiceChild(adapter) {
  bound_.proto = {GetModeDataEfi, ConfigureEfi, StartEfi, RenewRebindEfi, ReleaseEfi, StopEfi, BuildEfi, TransmitReceiveEfi, ParseEfi};
  bound_.owner = this;
}

Dhcp4Child::~Dhcp4Child() { AbortAll(); }

void Dhcp4Child::AbortAll() {
  auto &d = adapter_.dhcp();
  if (d.active != this) return;
  if (Running(d.state)) adapter_.DhcpAbort();
  d.active = nullptr;
}

EFI_STATUS Dhcp4Child::GetModeData(EFI_DHCP4_MODE_DATA *mode) {
  if (mode == nullptr) return EFI_INVALID_PARAMETER;
  auto &d = adapter_.dhcp();
  *mode = {};
  mode->State = d.state;
  if (d.active == this) mode->ConfigData = config_;
  std::memcpy(mode->ClientMacAddress.Addr, adapter_.Mac().data(), 6);
  if (d.state == Dhcp4Bound) {
    mode->ClientAddress = d.client;
    mode->ServerAddress = d.server;
    mode->RouterAddress = d.router;
    mode->SubnetMask = d.mask;
    mode->LeaseTime = d.lease_time;
    mode->ReplyPacket = reinterpret_cast<EFI_DHCP4_PACKET *>(d.reply.data());
  }
  return EFI_SUCCESS;
}

EFI_STATUS Dhcp4Child::Configure(const EFI_DHCP4_CONFIG_DATA *config) {
  auto &d = adapter_.dhcp();
  if (Running(d.state)) return EFI_ACCESS_DENIED;
  if (d.active != nullptr && d.active != this) return EFI_ACCESS_DENIED;
  if (config == nullptr) {
    if (d.active == this) {
      d.active = nullptr;
      if (d.state == Dhcp4Init) d.state = Dhcp4Stopped;
    }
    config_ = {};
    return EFI_SUCCESS;
  }
  if ((config->DiscoverTryCount != 0 && config->DiscoverTimeout == nullptr) ||
      (config->RequestTryCount != 0 && config->RequestTimeout == nullptr) ||
      (config->OptionCount != 0 && config->OptionList == nullptr))
    return EFI_INVALID_PARAMETER;
  std::vector<std::vector<uint8_t>> options;
  for (UINT32 i = 0; i < config->OptionCount; ++i) {
    const EFI_DHCP4_PACKET_OPTION *o = config->OptionList[i];
    if (o == nullptr) return EFI_INVALID_PARAMETER;
    std::vector<uint8_t> bytes = {o->OpCode, o->Length};
    bytes.insert(bytes.end(), o->Data, o->Data + o->Length);
    options.push_back(std::move(bytes));
  }
  options_ = std::move(options);
  option_list_.clear();
  for (auto &o : options_) option_list_.push_back(reinterpret_cast<EFI_DHCP4_PACKET_OPTION *>(o.data()));
  discover_timeouts_.assign(config->DiscoverTimeout, config->DiscoverTimeout + config->DiscoverTryCount);
  request_timeouts_.assign(config->RequestTimeout, config->RequestTimeout + config->RequestTryCount);
  config_ = *config;
  config_.DiscoverTimeout = discover_timeouts_.empty() ? nullptr : discover_timeouts_.data();
  config_.RequestTimeout = request_timeouts_.empty() ? nullptr : request_timeouts_.data();
  config_.OptionList = option_list_.empty() ? nullptr : option_list_.data();
  d.active = this;
  d.discover_timeouts = discover_timeouts_.empty() ? kDefaultTimeouts : discover_timeouts_;
  d.request_timeouts = request_timeouts_.empty() ? kDefaultTimeouts : request_timeouts_;
  if (d.state == Dhcp4Stopped) d.state = Dhcp4Init;
  return EFI_SUCCESS;
}

EFI_STATUS Dhcp4Child::Start(EFI_EVENT completion) {
  auto &d = adapter_.dhcp();
  if (d.active != this) return EFI_NOT_STARTED;
  if (d.state == Dhcp4Bound || Running(d.state)) return EFI_ALREADY_STARTED;
  EFI_STATUS s = adapter_.DhcpStart(this, completion);
  if (EFI_ERROR(s) || completion != nullptr) return s;
  // Without a completion event the call waits for the end of the exchange.
  while (Running(d.state)) {
    adapter_.Pump(0);
    adapter_.clock().Advance(NetworkAdapter::kPollStepNs);
  }
  return d.state == Dhcp4Bound ? EFI_SUCCESS : EFI_NO_RESPONSE;
}

EFI_STATUS Dhcp4Child::Release() {
  auto &d = adapter_.dhcp();
  if (d.active != this) return EFI_NOT_STARTED;
  if (d.state != Dhcp4Bound) return EFI_ACCESS_DENIED;
  d.state = Dhcp4Init;
  d.client = d.server = d.router = d.mask = {};
  d.reply.clear();
  return EFI_SUCCESS;
}

EFI_STATUS Dhcp4Child::Stop() {
  auto &d = adapter_.dhcp();
  if (d.active != this) return EFI_NOT_STARTED;
  if (Running(d.state)) adapter_.DhcpAbort();
  d.state = Dhcp4Stopped;
  return EFI_SUCCESS;
}

EFI_STATUS NetworkAdapter::DhcpStart(Dhcp4Child *child, EFI_EVENT completion) {
  if (!dhcp_.socket.valid()) {
    Socket sock(socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_IP)));
    if (!sock.valid()) return EFI_DEVICE_ERROR;
    sockaddr_ll ll{};
    ll.sll_family = AF_PACKET;
    ll.sll_protocol = htons(ETH_P_IP);
    ll.sll_ifindex = ifindex_;
    if (bind(sock.fd(), reinterpret_cast<sockaddr *>(&ll), sizeof(ll)) != 0) return EFI_DEVICE_ERROR;
    dhcp_.socket = std::move(sock);
  }
  if (getrandom(&dhcp_.xid, sizeof(dhcp_.xid), 0) != sizeof(dhcp_.xid)) return EFI_DEVICE_ERROR;
  dhcp_.completion = completion;
  dhcp_.state = Dhcp4Selecting;
  dhcp_.try_index = 0;
  dhcp_.offered = dhcp_.server = {};
  SendDhcp(kDiscover);
  dhcp_.due_ns = clock_.Now() + uint64_t{dhcp_.discover_timeouts[0]} * 1'000'000'000;
  return EFI_SUCCESS;
}

void NetworkAdapter::DhcpAbort() {
  dhcp_.state = Dhcp4Init;
  EFI_EVENT e = dhcp_.completion;
  dhcp_.completion = nullptr;
  Complete(e);
}

void NetworkAdapter::SendDhcp(uint8_t type) {
  std::vector<uint8_t> dhcp(240, 0);
  dhcp[0] = 1;
  dhcp[1] = 1;
  dhcp[2] = 6;
  uint32_t xid = htonl(dhcp_.xid);
  std::memcpy(&dhcp[4], &xid, 4);
  dhcp[10] = 0x80;  // broadcast replies: the interface has no address yet
  std::memcpy(&dhcp[28], mac_.data(), 6);
  const uint8_t magic[4] = {99, 130, 83, 99};
  std::memcpy(&dhcp[236], magic, 4);
  dhcp.insert(dhcp.end(), {53, 1, type});
  if (type == kRequest) {
    dhcp.insert(dhcp.end(), {50, 4});
    dhcp.insert(dhcp.end(), dhcp_.offered.Addr, dhcp_.offered.Addr + 4);
    dhcp.insert(dhcp.end(), {54, 4});
    dhcp.insert(dhcp.end(), dhcp_.server.Addr, dhcp_.server.Addr + 4);
  }
  if (dhcp_.active != nullptr)
    for (const auto &o : dhcp_.active->Options())
      if (o[0] != 53 && o[0] != 50 && o[0] != 54 && o[0] != 0 && o[0] != 255) dhcp.insert(dhcp.end(), o.begin(), o.end());
  dhcp.push_back(255);
  if (dhcp.size() < 300) dhcp.resize(300, 0);

  std::vector<uint8_t> packet(28 + dhcp.size(), 0);
  uint16_t total = static_cast<uint16_t>(packet.size());
  packet[0] = 0x45;
  packet[2] = static_cast<uint8_t>(total >> 8);
  packet[3] = static_cast<uint8_t>(total);
  packet[8] = 64;
  packet[9] = 17;
  std::memset(&packet[16], 0xFF, 4);
  uint16_t sum = Checksum(packet.data(), 20);
  packet[10] = static_cast<uint8_t>(sum >> 8);
  packet[11] = static_cast<uint8_t>(sum);
  uint16_t udp_length = static_cast<uint16_t>(8 + dhcp.size());
  packet[20] = 0;
  packet[21] = 68;
  packet[22] = 0;
  packet[23] = 67;
  packet[24] = static_cast<uint8_t>(udp_length >> 8);
  packet[25] = static_cast<uint8_t>(udp_length);
  std::memcpy(&packet[28], dhcp.data(), dhcp.size());

  sockaddr_ll to{};
  to.sll_family = AF_PACKET;
  to.sll_protocol = htons(ETH_P_IP);
  to.sll_ifindex = ifindex_;
  to.sll_halen = 6;
  std::memset(to.sll_addr, 0xFF, 6);
  if (sendto(dhcp_.socket.fd(), packet.data(), packet.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to)) ==
      static_cast<ssize_t>(packet.size()))
    ++dhcp_.sent;
}

void NetworkAdapter::DhcpServe(int wait_ms) {
  if (!Running(dhcp_.state)) return;
  int wait = kDhcpWaitMs;
  while (Running(dhcp_.state)) {
    if (!WaitReadable(dhcp_.socket.fd(), wait)) break;
    wait = 0;
    uint8_t p[2048];
    ssize_t got = recv(dhcp_.socket.fd(), p, sizeof(p), MSG_DONTWAIT);
    if (got < 28) continue;
    size_t n = static_cast<size_t>(got);
    size_t ihl = (p[0] & 0x0F) * 4u;
    if ((p[0] >> 4) != 4 || p[9] != 17 || ihl < 20 || n < ihl + 8 + 240) continue;
    const uint8_t *udp = p + ihl;
    if ((udp[2] << 8 | udp[3]) != 68) continue;
    const uint8_t *m = udp + 8;
    size_t mlen = n - ihl - 8;
    uint32_t xid = 0;
    std::memcpy(&xid, m + 4, 4);
    if (m[0] != 2 || ntohl(xid) != dhcp_.xid || std::memcmp(m + 28, mac_.data(), 6) != 0) continue;
    if (m[236] != 99 || m[237] != 130 || m[238] != 83 || m[239] != 99) continue;
    uint8_t type = 0;
    EFI_IPv4_ADDRESS server{}, router{}, mask{};
    uint32_t lease = 0;
    for (size_t at = 240; at < mlen && m[at] != 255;) {
      if (m[at] == 0) {
        ++at;
        continue;
      }
      if (at + 2 > mlen || at + 2 + m[at + 1] > mlen) break;
      uint8_t code = m[at], len = m[at + 1];
      const uint8_t *v = m + at + 2;
      if (code == 53 && len == 1) type = v[0];
      if (code == 54 && len == 4) std::memcpy(server.Addr, v, 4);
      if (code == 3 && len >= 4) std::memcpy(router.Addr, v, 4);
      if (code == 1 && len == 4) std::memcpy(mask.Addr, v, 4);
      if (code == 51 && len == 4) lease = static_cast<uint32_t>(v[0] << 24 | v[1] << 16 | v[2] << 8 | v[3]);
      at += 2u + len;
    }
    if (dhcp_.state == Dhcp4Selecting && type == kOffer) {
      std::memcpy(dhcp_.offered.Addr, m + 16, 4);
      dhcp_.server = server;
      dhcp_.state = Dhcp4Requesting;
      dhcp_.try_index = 0;
      SendDhcp(kRequest);
      dhcp_.due_ns = clock_.Now() + uint64_t{dhcp_.request_timeouts[0]} * 1'000'000'000;
    } else if (dhcp_.state == Dhcp4Requesting && (type == kAck || type == kNak)) {
      if (type == kNak || dhcp_.fail_next) {
        dhcp_.fail_next = false;
        DhcpAbort();
        return;
      }
      std::memcpy(dhcp_.client.Addr, m + 16, 4);
      dhcp_.router = router;
      dhcp_.mask = mask;
      dhcp_.lease_time = lease;
      // The reply as an EFI_DHCP4_PACKET: Size, Length, then the message.
      dhcp_.reply.assign(8 + mlen, 0);
      uint32_t size32 = static_cast<uint32_t>(8 + mlen), len32 = static_cast<uint32_t>(mlen);
      std::memcpy(dhcp_.reply.data(), &size32, 4);
      std::memcpy(dhcp_.reply.data() + 4, &len32, 4);
      std::memcpy(dhcp_.reply.data() + 8, m, mlen);
      dhcp_.state = Dhcp4Bound;
      EFI_EVENT e = dhcp_.completion;
      dhcp_.completion = nullptr;
      Complete(e);
      return;
    }
  }
  if (Running(dhcp_.state) && clock_.Now() >= dhcp_.due_ns) {
    const auto &timeouts = dhcp_.state == Dhcp4Selecting ? dhcp_.discover_timeouts : dhcp_.request_timeouts;
    if (++dhcp_.try_index >= timeouts.size()) {
      DhcpAbort();
      return;
    }
    SendDhcp(dhcp_.state == Dhcp4Selecting ? kDiscover : kRequest);
    dhcp_.due_ns = clock_.Now() + uint64_t{timeouts[dhcp_.try_index]} * 1'000'000'000;
  }
}

}  // namespace host
