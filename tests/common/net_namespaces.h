// Network namespaces for the network tests: a client namespace that the test
// process moves into, holding one end of a veth pair (the host network
// adapter's interface), and a peer namespace with the other end at
// kPeerAddress, where the tests run real servers (dnsmasq) or small fakes.
// Traffic stays inside the two namespaces. Names are unique per process and
// everything is taken down again when the object goes, also after a failure.
// Without root (or without `ip`) nothing is made and SkipReason says why.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testfw {

class NetNamespaces {
 public:
  static constexpr const char *kPeerAddress = "10.213.0.1";
  static constexpr const char *kPeerSubnet = "10.213.0.0/24";

  NetNamespaces();
  ~NetNamespaces();
  NetNamespaces(const NetNamespaces &) = delete;
  NetNamespaces &operator=(const NetNamespaces &) = delete;

  bool Ready() const { return skip_reason_.empty(); }
  const std::string &SkipReason() const { return skip_reason_; }
  // The client's end of the pair, in the namespace the process is now in.
  const std::string &ClientInterface() const { return client_if_; }
  // The peer namespace's name and its end of the pair.
  const std::string &PeerNamespace() const { return peer_ns_; }
  const std::string &PeerInterface() const { return peer_if_; }

  // dnsmasq in the peer namespace: DHCP on the link and DNS answering each
  // name of `hosts` with the peer's address (names below kellum.test that it
  // does not know are answered as not existing). Waits until it answers DNS.
  bool StartDnsmasq(const std::vector<std::string> &hosts, bool dhcp = true);
  void StopDnsmasq();

  // nginx in the peer namespace serving the folder `root` on port 80 of the
  // peer's address; `server` adds directives to its server block (locations,
  // keep-alive limits). Waits until it accepts connections.
  bool StartNginx(const std::string &root, const std::string &server = "");
  void StopNginx();

  // A further address on the peer's end (e.g. "10.213.0.2/24").
  bool AddPeerAddress(const std::string &cidr);
  // A UDP socket bound to address:port inside the peer namespace; -1 on failure.
  int PeerUdpSocket(const std::string &address, uint16_t port);
  // A listening TCP socket at address:port inside the peer namespace; -1 on failure.
  int PeerTcpListener(const std::string &address, uint16_t port);

 private:
  int Run(const std::vector<std::string> &argv);
  int PeerSocket(int type, const std::string &address, uint16_t port);
  std::string skip_reason_;
  std::string client_ns_, peer_ns_, client_if_, peer_if_, files_;
  int original_ns_ = -1;
  pid_t dnsmasq_ = -1;
  pid_t nginx_ = -1;
  bool made_ = false;
};

// A DNS server of the test's own on a peer socket: each query is answered
// with what `answer` makes of it (an empty reply sends nothing).
class FakeDnsServer {
 public:
  using Answer = std::function<std::vector<uint8_t>(const std::vector<uint8_t> &query)>;
  FakeDnsServer(int socket, Answer answer);
  ~FakeDnsServer();
  FakeDnsServer(const FakeDnsServer &) = delete;
  FakeDnsServer &operator=(const FakeDnsServer &) = delete;
  size_t Queries() const { return queries_; }

 private:
  int socket_;
  Answer answer_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> queries_{0};
  std::thread thread_;
};

}  // namespace testfw
