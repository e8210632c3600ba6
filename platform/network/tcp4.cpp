// TCP4 children of host::NetworkAdapter: kernel stream sockets, active
// connections only (Accept is not offered).
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/network/children.h"

namespace host {

namespace {

// Drives one outgoing TCP connection through a non-blocking kernel socket. The EFIAPI functions
// check self, find the child with From and forward to it. Configure stores settings, Connect opens
// the socket, and Serve then finishes the pending connect and later the queued receives, so both
// depend on Serve being called again. Transmit and Close instead finish their token before they
// return. state_, connecting_, receives_ and socket_ have to change together: a token is taken out
// of its slot before Finish completes it, and Drop brings all four back to the closed condition.
constexpr uint64_t kDefaultConnectTimeoutNs = 60'000'000'000;

EFI_STATUS EFIAPI GetModeDataEfi(EFI_TCP4_PROTOCOL *self, EFI_TCP4_CONNECTION_STATE *st, EFI_TCP4_CONFIG_DATA *c,
                                 EFI_IP4_MODE_DATA *i, EFI_MANAGED_NETWORK_CONFIG_DATA *m, EFI_SIMPLE_NETWORK_MODE *s) {
  return self == nullptr ? EFI_INVALID_PARAMETER : Tcp4Child::From(self).GetModeData(st, c, i, m, s);
}
EFI_STATUS EFIAPI ConfigureEfi(EFI_TCP4_PROTOCOL *self, EFI_TCP4_CONFIG_DATA *c) {
  return self == nullptr ? EFI_INVALID_PARAMETER : Tcp4Child::From(self).Configure(c);
}
EFI_STATUS EFIAPI RoutesEfi(EFI_TCP4_PROTOCOL *self, BOOLEAN remove, EFI_IPv4_ADDRESS *s, EFI_IPv4_ADDRESS *m, EFI_IPv4_ADDRESS *g) {
  return self == nullptr ? EFI_INVALID_PARAMETER : Tcp4Child::From(self).Routes(remove != FALSE, s, m, g);
}
EFI_STATUS EFIAPI ConnectEfi(EFI_TCP4_PROTOCOL *self, EFI_TCP4_CONNECTION_TOKEN *t) {
  return self == nullptr ? EFI_INVALID_PARAMETER : Tcp4Child::From(self).Connect(t);
}
// Accept never reaches the child, because Configure takes active access points only.
EFI_STATUS EFIAPI AcceptEfi(EFI_TCP4_PROTOCOL *self, EFI_TCP4_LISTEN_TOKEN *) {
  return self == nullptr ? EFI_INVALID_PARAMETER : EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI TransmitEfi(EFI_TCP4_PROTOCOL *self, EFI_TCP4_IO_TOKEN *t) {
  return self == nullptr ? EFI_INVALID_PARAMETER : Tcp4Child::From(self).Transmit(t);
}
EFI_STATUS EFIAPI ReceiveEfi(EFI_TCP4_PROTOCOL *self, EFI_TCP4_IO_TOKEN *t) {
  return self == nullptr ? EFI_INVALID_PARAMETER : Tcp4Child::From(self).Receive(t);
}
EFI_STATUS EFIAPI CloseEfi(EFI_TCP4_PROTOCOL *self, EFI_TCP4_CLOSE_TOKEN *t) {
  return self == nullptr ? EFI_INVALID_PARAMETER : Tcp4Child::From(self).Close(t);
}
EFI_STATUS EFIAPI CancelEfi(EFI_TCP4_PROTOCOL *self, EFI_TCP4_COMPLETION_TOKEN *t) {
  return self == nullptr ? EFI_INVALID_PARAMETER : Tcp4Child::From(self).Cancel(t);
}
EFI_STATUS EFIAPI PollEfi(EFI_TCP4_PROTOCOL *self) {
  return self == nullptr ? EFI_INVALID_PARAMETER : Tcp4Child::From(self).Poll();
}

}  // namespace

// The cast is valid only while proto sits at the very start of Bound, so that the address of the
// protocol is also the address of the Bound holding the owner pointer.
Tcp4Child &Tcp4Child::From(EFI_TCP4_PROTOCOL *self) { return *reinterpret_cast<Bound *>(self)->owner; }

Tcp4Child::Tcp4Child(NetworkAdapter &adapter) : ServiceChild(adapter) {
  // The initialisers are positional: they must keep the order in which EFI_TCP4_PROTOCOL declares
  // its members.
  bound_.proto = {GetModeDataEfi, ConfigureEfi, RoutesEfi, ConnectEfi, AcceptEfi, TransmitEfi, ReceiveEfi, CloseEfi, CancelEfi, PollEfi};
  bound_.owner = this;
}

// Pending tokens are completed and routes removed here, so the adapter must still be usable when a
// child is destroyed.
Tcp4Child::~Tcp4Child() {
  Drop();
  routes_.Clear(adapter_);
}

// Status is written before the event completes, because whoever reacts to the event reads it. The
// token belongs to the driver and is not touched afterwards.
void Tcp4Child::Finish(EFI_TCP4_COMPLETION_TOKEN *token, EFI_STATUS status) {
  token->Status = status;
  adapter_.Complete(token->Event);
}

// Each token is unlinked before it is finished, so code that runs from its event no longer finds
// it pending. The loop looks at the queue afresh each time instead of holding an iterator.
void Tcp4Child::AbortAll() {
  if (connecting_ != nullptr) {
    EFI_TCP4_CONNECTION_TOKEN *t = connecting_;
    connecting_ = nullptr;
    Finish(&t->CompletionToken, EFI_ABORTED);
  }
  while (!receives_.empty()) {
    EFI_TCP4_IO_TOKEN *t = receives_.front();
    receives_.pop_front();
    Finish(&t->CompletionToken, EFI_ABORTED);
  }
}

// Leaves configured_, config_ and the routes alone, which is why Connect can be called again after
// Close without another Configure.
void Tcp4Child::Drop() {
  AbortAll();
  socket_.Reset();
  state_ = Tcp4StateClosed;
  peer_closed_ = false;
}

// State and the SNP mode are filled in even when the result is EFI_NOT_STARTED; the configuration
// is written only for a configured child. The IP4 and MNP structures come back zeroed.
EFI_STATUS Tcp4Child::GetModeData(EFI_TCP4_CONNECTION_STATE *state, EFI_TCP4_CONFIG_DATA *config, EFI_IP4_MODE_DATA *ip4,
                                  EFI_MANAGED_NETWORK_CONFIG_DATA *mnp, EFI_SIMPLE_NETWORK_MODE *snp) {
  if (state != nullptr) *state = state_;
  if (ip4 != nullptr) *ip4 = {};
  if (mnp != nullptr) *mnp = {};
  if (snp != nullptr) adapter_.FillSnpMode(snp);
  if (!configured_) return EFI_NOT_STARTED;
  if (config != nullptr) {
    *config = config_;
    config->ControlOption = nullptr;
  }
  return EFI_SUCCESS;
}

// A null config is the way back to unconfigured and may be repeated without harm. A configured
// child refuses a second configuration until that reset. No socket is made here; that is left to
// Connect.
EFI_STATUS Tcp4Child::Configure(const EFI_TCP4_CONFIG_DATA *config) {
  if (config == nullptr) {
    Drop();
    routes_.Clear(adapter_);
    configured_ = false;
    return EFI_SUCCESS;
  }
  if (configured_) return EFI_ACCESS_DENIED;
  const EFI_TCP4_ACCESS_POINT &ap = config->AccessPoint;
  if (!ap.ActiveFlag) return EFI_UNSUPPORTED;  // listening is not offered
  if (IsZeroAddress(ap.RemoteAddress) || ap.RemotePort == 0) return EFI_INVALID_PARAMETER;
  if (!ap.UseDefaultAddress) {
    if (IsZeroAddress(ap.StationAddress)) return EFI_INVALID_PARAMETER;
    // The interface needs the station address before Connect binds to it, as the kernel refuses to
    // bind to an address it does not hold.
    EFI_STATUS s = adapter_.EnsureAddress(ap.StationAddress, ap.SubnetMask);
    if (EFI_ERROR(s)) return s;
  }
  config_ = *config;
  // ControlOption points into the caller's memory, which may be gone after this call. Only the
  // time-out is taken from it, and the stored pointer is cleared.
  config_.ControlOption = nullptr;
  // The option is in seconds and the clock in nanoseconds: 5 becomes 5,000,000,000, more than 32
  // bits hold, hence the widening before the multiplication. A missing option or a zero gives the
  // default of 60 seconds.
  if (config->ControlOption != nullptr && config->ControlOption->ConnectionTimeout != 0)
    connect_timeout_ns_ = uint64_t{config->ControlOption->ConnectionTimeout} * 1'000'000'000;
  else
    connect_timeout_ns_ = kDefaultConnectTimeoutNs;
  configured_ = true;
  state_ = Tcp4StateClosed;
  return EFI_SUCCESS;
}

EFI_STATUS Tcp4Child::Routes(bool remove, EFI_IPv4_ADDRESS *subnet, EFI_IPv4_ADDRESS *mask, EFI_IPv4_ADDRESS *gateway) {
  if (subnet == nullptr || mask == nullptr || gateway == nullptr) return EFI_INVALID_PARAMETER;
  if (!configured_) return EFI_NOT_STARTED;
  return routes_.Change(adapter_, remove, *subnet, *mask, *gateway);
}

// EFI_SUCCESS means only that the attempt has begun; its outcome arrives in the token. Until the
// socket is moved into socket_, an early return closes it by itself, leaves the child closed and
// does not complete the token.
EFI_STATUS Tcp4Child::Connect(EFI_TCP4_CONNECTION_TOKEN *token) {
  if (token == nullptr || token->CompletionToken.Event == nullptr) return EFI_INVALID_PARAMETER;
  if (!configured_) return EFI_NOT_STARTED;
  if (state_ != Tcp4StateClosed || connecting_ != nullptr) return EFI_ACCESS_DENIED;
  const EFI_TCP4_ACCESS_POINT &ap = config_.AccessPoint;
  Socket sock(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!sock.valid()) return EFI_OUT_OF_RESOURCES;
  std::string dev = adapter_.InterfaceName();
  // Ties the connection to this adapter's interface, so the kernel cannot route it out through
  // another one.
  if (setsockopt(sock.fd(), SOL_SOCKET, SO_BINDTODEVICE, dev.c_str(), static_cast<socklen_t>(dev.size())) != 0)
    return EFI_DEVICE_ERROR;
  EFI_IPv4_ADDRESS any{};
  sockaddr_in local = ToSockaddr(ap.UseDefaultAddress ? any : ap.StationAddress, ap.StationPort);
  if (bind(sock.fd(), reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0) return EFI_ACCESS_DENIED;
  sockaddr_in remote = ToSockaddr(ap.RemoteAddress, ap.RemotePort);
  int r = connect(sock.fd(), reinterpret_cast<sockaddr *>(&remote), sizeof(remote));
  // EINPROGRESS is the normal answer of a non-blocking connect; Serve picks up the result later.
  if (r != 0 && errno != EINPROGRESS) return errno == ENETUNREACH ? EFI_NO_MAPPING : EFI_DEVICE_ERROR;
  socket_ = std::move(sock);
  socklen_t len = sizeof(local);
  getsockname(socket_.fd(), reinterpret_cast<sockaddr *>(&local), &len);
  // With station port 0 the kernel chose a port at bind. Storing it lets GetModeData report the
  // real one.
  config_.AccessPoint.StationPort = ntohs(local.sin_port);
  state_ = Tcp4StateSynSent;
  connecting_ = token;
  connect_started_ns_ = adapter_.clock().Now();
  // The connect may already be decided, so the token can complete before Connect returns. The
  // socket, state, token and start time must therefore all be set before this call.
  Serve(0);
  return EFI_SUCCESS;
}

// Bad arguments or a wrong state are returned without completing the token. Once sending starts,
// the call returns EFI_SUCCESS and the token's Status carries the outcome.
EFI_STATUS Tcp4Child::Transmit(EFI_TCP4_IO_TOKEN *token) {
  if (token == nullptr || token->CompletionToken.Event == nullptr || token->Packet.TxData == nullptr)
    return EFI_INVALID_PARAMETER;
  if (!configured_) return EFI_NOT_STARTED;
  // In CloseWait the peer has stopped sending, but this side may still send.
  if (state_ != Tcp4StateEstablished && state_ != Tcp4StateCloseWait) return EFI_NOT_STARTED;
  const EFI_TCP4_TRANSMIT_DATA *tx = token->Packet.TxData;
  std::vector<uint8_t> data;
  for (UINT32 i = 0; i < tx->FragmentCount; ++i) {
    const EFI_TCP4_FRAGMENT_DATA &f = tx->FragmentTable[i];
    if (f.FragmentLength != 0 && f.FragmentBuffer == nullptr) return EFI_INVALID_PARAMETER;
    const auto *b = static_cast<const uint8_t *>(f.FragmentBuffer);
    data.insert(data.end(), b, b + f.FragmentLength);
  }
  // The fragments must add up exactly: lengths 100 and 28 need a DataLength of 128.
  if (data.size() != tx->DataLength) return EFI_INVALID_PARAMETER;
  size_t done = 0;
  EFI_STATUS status = EFI_SUCCESS;
  while (done < data.size()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a broken connection
    // into an error return instead of a SIGPIPE, which would by default end the process.
    ssize_t n = send(socket_.fd(), data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{socket_.fd(), POLLOUT, 0};
      // A full send buffer is given one real second to drain, counted anew each time it fills. If
      // no room appears, the token ends with EFI_CONNECTION_RESET, though earlier bytes may
      // already have gone out.
      if (poll(&p, 1, 1000) > 0) continue;
    }
    status = EFI_CONNECTION_RESET;
    break;
  }
  Finish(&token->CompletionToken, status);
  return EFI_SUCCESS;
}

EFI_STATUS Tcp4Child::Receive(EFI_TCP4_IO_TOKEN *token) {
  if (token == nullptr || token->CompletionToken.Event == nullptr || token->Packet.RxData == nullptr ||
      token->Packet.RxData->FragmentCount == 0)
    return EFI_INVALID_PARAMETER;
  if (!configured_) return EFI_NOT_STARTED;
  if (state_ != Tcp4StateEstablished && state_ != Tcp4StateCloseWait) return EFI_NOT_STARTED;
  // A token or event may be pending only once; otherwise one completion could not be told from
  // another.
  for (auto *t : receives_)
    if (t == token || t->CompletionToken.Event == token->CompletionToken.Event) return EFI_ACCESS_DENIED;
  receives_.push_back(token);
  // Data already there is taken at once; that took a moment too (as in
  // Poll), so timers run however fast the peer sends.
  if (Serve(0)) adapter_.clock().Advance(NetworkAdapter::kBusyPollStepNs);
  return EFI_SUCCESS;
}

EFI_STATUS Tcp4Child::Close(EFI_TCP4_CLOSE_TOKEN *token) {
  if (token == nullptr || token->CompletionToken.Event == nullptr) return EFI_INVALID_PARAMETER;
  if (!configured_) return EFI_NOT_STARTED;
  if (state_ == Tcp4StateClosed) return EFI_NOT_STARTED;
  // Pending tokens are aborted first, so the close token is the last to complete.
  Drop();
  Finish(&token->CompletionToken, EFI_SUCCESS);
  return EFI_SUCCESS;
}

EFI_STATUS Tcp4Child::Cancel(EFI_TCP4_COMPLETION_TOKEN *token) {
  if (!configured_) return EFI_NOT_STARTED;
  if (token == nullptr) {
    AbortAll();
    return EFI_SUCCESS;
  }
  // Callers cancel by the address of the completion token embedded in the larger token, so
  // addresses are compared, not contents. Giving up a connect also closes its half-open socket.
  if (connecting_ != nullptr && &connecting_->CompletionToken == token) {
    connecting_ = nullptr;
    socket_.Reset();
    state_ = Tcp4StateClosed;
    Finish(token, EFI_ABORTED);
    return EFI_SUCCESS;
  }
  for (auto it = receives_.begin(); it != receives_.end(); ++it) {
    if (&(*it)->CompletionToken != token) continue;
    // erase invalidates the iterator, so the function finishes the token and returns without going
    // on with the loop.
    receives_.erase(it);
    Finish(token, EFI_ABORTED);
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

// While a connect is pending only that is looked at; receives are served in later calls. wait_ms
// is real time, and 0 means just look.
bool Tcp4Child::Serve(int wait_ms) {
  if (!configured_ || !socket_.valid()) return false;
  if (connecting_ != nullptr) {
    // The socket turns writable when the connect ends, whether it worked or not; SO_ERROR tells
    // which.
    pollfd p{socket_.fd(), POLLOUT, 0};
    if (poll(&p, 1, wait_ms) > 0) {
      int error = 0;
      socklen_t len = sizeof(error);
      getsockopt(socket_.fd(), SOL_SOCKET, SO_ERROR, &error, &len);
      EFI_TCP4_CONNECTION_TOKEN *t = connecting_;
      connecting_ = nullptr;
      if (error == 0) {
        state_ = Tcp4StateEstablished;
        Finish(&t->CompletionToken, EFI_SUCCESS);
      } else {
        socket_.Reset();
        state_ = Tcp4StateClosed;
        Finish(&t->CompletionToken, error == ECONNREFUSED ? EFI_CONNECTION_REFUSED : EFI_CONNECTION_RESET);
      }
      return true;
    }
    // Checked only when the socket has no result yet. A connect begun at virtual second 2 with a
    // 60-second limit gives up at the first Serve at or after second 62.
    if (adapter_.clock().Now() - connect_started_ns_ >= connect_timeout_ns_) {
      EFI_TCP4_CONNECTION_TOKEN *t = connecting_;
      connecting_ = nullptr;
      socket_.Reset();
      state_ = Tcp4StateClosed;
      Finish(&t->CompletionToken, EFI_TIMEOUT);
      return true;
    }
    return false;
  }
  bool done = false;
  while (!receives_.empty()) {
    if (!peer_closed_ && wait_ms > 0 && !WaitReadable(socket_.fd(), wait_ms)) break;
    EFI_TCP4_IO_TOKEN *t = receives_.front();
    EFI_TCP4_RECEIVE_DATA *rx = t->Packet.RxData;
    // Once the peer has closed, got stays 0, so every further receive ends at once with
    // EFI_CONNECTION_FIN without reading the socket.
    ssize_t got = 0;
    if (!peer_closed_) {
      EFI_TCP4_FRAGMENT_DATA &f = rx->FragmentTable[0];
      // FragmentLength is the buffer's capacity on the way in and the byte count on the way out.
      // With room for 1460 and 500 bytes waiting, it and DataLength become 500, so a driver must
      // set it again before reusing the token. Only the first fragment is filled.
      got = recv(socket_.fd(), f.FragmentBuffer, f.FragmentLength, MSG_DONTWAIT);
      // Nothing has arrived: the token is still at the front of the queue and waits for a later
      // Serve.
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    }
    receives_.pop_front();
    if (got > 0) {
      rx->DataLength = static_cast<UINT32>(got);
      rx->FragmentTable[0].FragmentLength = static_cast<UINT32>(got);
      for (UINT32 i = 1; i < rx->FragmentCount; ++i) rx->FragmentTable[i].FragmentLength = 0;
      Finish(&t->CompletionToken, EFI_SUCCESS);
    } else {
      // The peer ended the connection (0) or it broke.
      if (got == 0) {
        peer_closed_ = true;
        state_ = Tcp4StateCloseWait;
      }
      rx->DataLength = 0;
      Finish(&t->CompletionToken, got == 0 ? EFI_CONNECTION_FIN : EFI_CONNECTION_RESET);
    }
    done = true;
    // Only the first token may wait; the others take what is already there.
    wait_ms = 0;
  }
  return done;
}

EFI_STATUS Tcp4Child::Poll() {
  if (!configured_) return EFI_NOT_STARTED;
  // With nothing pending there is no peer to wait for, so the real wait is skipped and only the
  // virtual clock moves. If nothing else moves the clock, the default connect time-out is reached
  // after 600 empty polls of 100 ms each.
  bool waiting = connecting_ != nullptr || !receives_.empty();
  // A poll that found data took a moment too, as a transfer takes time on
  // hardware: timers (a progress display) run while a long stream arrives.
  if (!Serve(0) && !(waiting && Serve(NetworkAdapter::kPollWaitMs)))
    adapter_.clock().Advance(NetworkAdapter::kPollStepNs);
  else
    adapter_.clock().Advance(NetworkAdapter::kBusyPollStepNs);
  return EFI_SUCCESS;
}

}  // namespace host
