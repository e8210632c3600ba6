/*
 * Builds a private test network from two Linux network namespaces joined by a veth pair, and runs
 * dnsmasq, nginx or a scripted DNS responder at the peer end. The constructor moves the calling
 * thread into the client namespace; peer sockets are made by entering the peer namespace for a
 * moment and coming back. When set-up fails, the reason is left in skip_reason_. The destructor
 * stops the servers, returns the thread to its first namespace and then deletes both namespaces.
 */
#include "tests/common/net_namespaces.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace testfw {

namespace {

// Starts argv without waiting and returns the child's pid, or -1 when fork fails; the caller has
// to reap the child. Its stdout and stderr are appended to log, or discarded when log is empty.
pid_t Spawn(const std::vector<std::string> &argv, const std::string &log) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int out = open(log.empty() ? "/dev/null" : log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // Reached when execvp fails. _exit keeps the child from running the exit handlers and flushing
  // the stdio buffers it copied from the test process; 127 is the shell's status for a command not
  // found.
  _exit(127);
}

bool HaveProgram(const char *name) {
  for (const char *dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"})
    if (access((std::string(dir) + name).c_str(), X_OK) == 0) return true;
  return false;
}

// Runs fn with the calling thread inside the namespace `ns`.
template <typename Fn>
auto InNamespace(const std::string &ns, int back, Fn fn) {
  int fd = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
  // thread-self matters here: setns moves a single thread, and /proc/self would name the main
  // thread's namespace.
  int here = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) setns(fd, CLONE_NEWNET);
  // A socket stays in the namespace it was created in, so one returned by fn still works on that
  // side after the thread has gone back.
  auto result = fn();
  if (here >= 0) setns(here, CLONE_NEWNET);
  if (fd >= 0) close(fd);
  if (here >= 0) close(here);
  (void)back;
  return result;
}

// A query for `name` (A/IN) with id 0x1234.
std::vector<uint8_t> ProbeQuery(const std::string &name) {
  // The header: the id, flags with recursion desired, one question and no other records.
  std::vector<uint8_t> q = {0x12, 0x34, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0};
  size_t start = 0;
  // Writes each label behind its length: "probe.kellum.test" gives 5 probe, 6 kellum, 4 test. The
  // starts are 0, 6 and 13; the next, 18, is past the size of 17 and ends the loop.
  while (start <= name.size()) {
    size_t dot = name.find('.', start);
    if (dot == std::string::npos) dot = name.size();
    q.push_back(static_cast<uint8_t>(dot - start));
    q.insert(q.end(), name.begin() + static_cast<long>(start), name.begin() + static_cast<long>(dot));
    start = dot + 1;
  }
  // The zero-length root label closes the name; type 1 (A) and class 1 (IN) follow.
  q.insert(q.end(), {0, 0, 1, 0, 1});
  return q;
}

}  // namespace

NetNamespaces::NetNamespaces() {
  if (geteuid() != 0) {
    skip_reason_ = "network namespaces need root (the tests run as root in CI)";
    return;
  }
  if (!HaveProgram("ip")) {
    skip_reason_ = "iproute2's ip is not installed";
    return;
  }
  // The pid keeps test processes running side by side apart. The names must stay short, since
  // Linux allows an interface name 15 characters.
  std::string tag = "fwn" + std::to_string(getpid());
  client_ns_ = tag + "c";
  peer_ns_ = tag + "p";
  client_if_ = tag + "a";
  peer_if_ = tag + "b";
  files_ = "/tmp/" + tag;
  // Leftovers of test processes that ended without cleaning up (a crash)
  // go first: namespaces of this naming whose process is gone, or had this pid.
  if (DIR *dir = opendir("/run/netns")) {
    std::vector<std::string> stale;
    while (dirent *e = readdir(dir)) {
      std::string name = e->d_name;
      if (name.size() < 5 || name.rfind("fwn", 0) != 0 || (name.back() != 'c' && name.back() != 'p')) continue;
      // Drops the prefix and the final letter: "fwn1234c" has 8 characters, so 4 are taken from
      // index 3, giving "1234".
      std::string digits = name.substr(3, name.size() - 4);
      if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
      pid_t owner = static_cast<pid_t>(std::stol(digits));
      // Signal 0 tests for existence without sending anything; a failure other than ESRCH means
      // the process is there. A namespace with this process's own pid is a leftover too, because
      // ours are not made yet.
      if (owner == getpid() || (kill(owner, 0) != 0 && errno == ESRCH)) stale.push_back(name);
    }
    closedir(dir);
    for (const std::string &name : stale) Run({"ip", "netns", "del", name});
  }
  // Set before the first command, so that the destructor also removes what a half-finished set-up
  // has made.
  made_ = true;
  // The chain stops at the first failure. Both namespaces must exist before the link, whose ends
  // are created directly inside them. The peer end gets an address here, the client end none.
  if (Run({"ip", "netns", "add", client_ns_}) != 0 || Run({"ip", "netns", "add", peer_ns_}) != 0 ||
      Run({"ip", "link", "add", client_if_, "netns", client_ns_, "type", "veth", "peer", "name", peer_if_, "netns", peer_ns_}) != 0 ||
      Run({"ip", "-n", peer_ns_, "addr", "add", std::string(kPeerAddress) + "/24", "dev", peer_if_}) != 0 ||
      Run({"ip", "-n", peer_ns_, "link", "set", peer_if_, "up"}) != 0 ||
      Run({"ip", "-n", peer_ns_, "link", "set", "lo", "up"}) != 0 ||
      Run({"ip", "-n", client_ns_, "link", "set", client_if_, "up"}) != 0 ||
      Run({"ip", "-n", client_ns_, "link", "set", "lo", "up"}) != 0) {
    skip_reason_ = "the network namespaces could not be made";
    return;
  }
  // Opened before the move: this descriptor is the destructor's way back.
  original_ns_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  int fd = open(("/run/netns/" + client_ns_).c_str(), O_RDONLY | O_CLOEXEC);
  if (original_ns_ < 0 || fd < 0 || setns(fd, CLONE_NEWNET) != 0) skip_reason_ = "cannot enter the client namespace";
  if (fd >= 0) close(fd);
  // The link needs a moment after both ends came up; the carrier shows it.
  for (int i = 0; i < 200; ++i) {
    int c = open(("/sys/class/net/" + client_if_ + "/carrier").c_str(), O_RDONLY);
    char v = '0';
    if (c >= 0) {
      if (read(c, &v, 1) != 1) v = '0';
      close(c);
    }
    if (v == '1') break;
    // At most 200 waits of 10 ms, about two seconds; after that the constructor goes on without a
    // carrier.
    usleep(10000);
  }
}

NetNamespaces::~NetNamespaces() {
  StopDnsmasq();
  StopNginx();
  if (original_ns_ >= 0) {
    // Moves the calling thread alone, so the object has to be destroyed on the thread that
    // constructed it.
    setns(original_ns_, CLONE_NEWNET);
    close(original_ns_);
  }
  if (made_) {
    Run({"ip", "netns", "del", client_ns_});
    Run({"ip", "netns", "del", peer_ns_});
    unlink((files_ + ".leases").c_str());
    unlink((files_ + ".pid").c_str());
    unlink((files_ + ".log").c_str());
    unlink((files_ + ".out").c_str());
    unlink((files_ + ".nginx.conf").c_str());
    unlink((files_ + ".nginx.err").c_str());
  }
}

// Waits for the command and returns its exit status, or -1 when it could not be forked or waited
// for, or was ended by a signal. Its output is discarded.
int NetNamespaces::Run(const std::vector<std::string> &argv) {
  pid_t pid = Spawn(argv, "");
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The address carries its prefix length, as in "/24". One the interface already has makes ip fail,
// which gives false.
bool NetNamespaces::AddPeerAddress(const std::string &cidr) {
  return Ready() && Run({"ip", "-n", peer_ns_, "addr", "add", cidr, "dev", peer_if_}) == 0;
}

int NetNamespaces::PeerUdpSocket(const std::string &address, uint16_t port) {
  return PeerSocket(SOCK_DGRAM, address, port);
}

int NetNamespaces::PeerTcpListener(const std::string &address, uint16_t port) {
  int s = PeerSocket(SOCK_STREAM, address, port);
  if (s >= 0 && listen(s, 4) != 0) {
    close(s);
    s = -1;
  }
  return s;
}

// Returns a bound IPv4 socket that the caller must close, or -1. Port 0 lets the kernel pick a
// free port.
int NetNamespaces::PeerSocket(int type, const std::string &address, uint16_t port) {
  if (!Ready()) return -1;
  return InNamespace(peer_ns_, original_ns_, [&] {
    int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0) {
      close(s);
      s = -1;
    }
    return s;
  });
}

bool NetNamespaces::StartDnsmasq(const std::vector<std::string> &hosts, bool dhcp) {
  if (!Ready()) return false;
  if (!HaveProgram("dnsmasq")) return false;
  // ip netns exec replaces itself with the command, and --keep-in-foreground stops dnsmasq from
  // forking away, so the pid kept in dnsmasq_ is the server's own.
  std::vector<std::string> argv = {"ip", "netns", "exec", peer_ns_, "dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null",
                                   "--user=root", "--group=root", "--bind-interfaces",
                                   std::string("--listen-address=") + kPeerAddress, "--no-resolv", "--no-hosts",
                                   "--local=/kellum.test/", "--pid-file=" + files_ + ".pid", "--log-facility=" + files_ + ".log"};
  if (dhcp) {
    argv.push_back("--dhcp-range=10.213.0.100,10.213.0.150,255.255.255.0,1h");
    argv.push_back(std::string("--dhcp-option=option:router,") + kPeerAddress);
    argv.push_back("--dhcp-leasefile=" + files_ + ".leases");
    argv.push_back("--no-ping");
  }
  for (const std::string &h : hosts) argv.push_back("--host-record=" + h + "," + kPeerAddress);
  dnsmasq_ = Spawn(argv, files_ + ".out");
  if (dnsmasq_ < 0) return false;
  // Ready once it answers a DNS query on the peer's address.
  int s = PeerUdpSocket(kPeerAddress, 0);
  if (s < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(53);
  inet_pton(AF_INET, kPeerAddress, &to.sin_addr);
  // The name needs no record: --local has dnsmasq answer for this domain itself, and even a
  // negative reply shows that it is up.
  std::vector<uint8_t> q = ProbeQuery("probe.kellum.test");
  bool up = false;
  for (int i = 0; i < 100 && !up; ++i) {
    sendto(s, q.data(), q.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
    pollfd p{s, POLLIN, 0};
    // The query is sent again each round, as one sent before the server listens is lost. 100
    // rounds of 50 ms give it about five seconds.
    if (poll(&p, 1, 50) > 0) {
      uint8_t buffer[512];
      up = recv(s, buffer, sizeof(buffer), 0) > 0;
    }
    int status = 0;
    if (waitpid(dnsmasq_, &status, WNOHANG) == dnsmasq_) {
      // The child has been reaped, so its pid may be reused; clearing it keeps StopDnsmasq from
      // signalling a stranger.
      dnsmasq_ = -1;
      break;
    }
  }
  close(s);
  if (!up) StopDnsmasq();
  return up;
}

void NetNamespaces::StopDnsmasq() {
  // Also guards kill, where pid 0 means the whole process group and -1 every process that may be
  // signalled.
  if (dnsmasq_ <= 0) return;
  kill(dnsmasq_, SIGTERM);
  int status = 0;
  // Blocks until the server is gone, which frees its port for a later start and leaves no zombie.
  waitpid(dnsmasq_, &status, 0);
  dnsmasq_ = -1;
}

// Serves root on port 80 of the peer address; server is pasted unchanged into the server block, so
// it must be valid nginx directives.
bool NetNamespaces::StartNginx(const std::string &root, const std::string &server) {
  if (!Ready() || !HaveProgram("nginx")) return false;
  std::string conf = files_ + ".nginx.conf";
  std::string echo = "/usr/lib/nginx/modules/ngx_http_echo_module.so";
  // load_module has to precede the events block, and is left out when the module is not installed.
  // With daemon and master_process off, nginx stays the one process that nginx_ names.
  std::string text = (access(echo.c_str(), R_OK) == 0 ? "load_module " + echo + ";\n" : std::string()) +
                     "daemon off;\nmaster_process off;\nuser root root;\npid " + files_ + ".nginx.pid;\nerror_log " + files_ +
                     ".nginx.err;\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n  default_type application/octet-stream;\n"
                     "  server {\n    listen " + std::string(kPeerAddress) + ":80;\n    root " + root + ";\n" + server + "\n  }\n}\n";
  int fd = open(conf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  if (!written) return false;
  nginx_ = Spawn({"ip", "netns", "exec", peer_ns_, "nginx", "-c", conf, "-p", "/tmp"}, files_ + ".nginx.err");
  if (nginx_ < 0) return false;
  // Ready once it accepts a connection on the peer's address.
  bool up = false;
  for (int i = 0; i < 200 && !up; ++i) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(80);
    inet_pton(AF_INET, kPeerAddress, &to.sin_addr);
    // Connects from the peer namespace itself, so the check does not depend on the client end
    // having an address.
    up = InNamespace(peer_ns_, original_ns_, [&] {
      int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      bool connected = s >= 0 && connect(s, reinterpret_cast<sockaddr *>(&to), sizeof(to)) == 0;
      if (s >= 0) close(s);
      return connected;
    });
    int status = 0;
    if (!up && waitpid(nginx_, &status, WNOHANG) == nginx_) {
      nginx_ = -1;
      break;
    }
    // A refused connection returns at once, so the pause is what spaces the tries.
    if (!up) usleep(10000);
  }
  if (!up) StopNginx();
  return up;
}

void NetNamespaces::StopNginx() {
  if (nginx_ <= 0) return;
  kill(nginx_, SIGTERM);
  int status = 0;
  waitpid(nginx_, &status, 0);
  nginx_ = -1;
}

// Takes over the socket and closes it at the end. The answer callback runs on the server's thread,
// so state it shares with the test needs synchronising.
FakeDnsServer::FakeDnsServer(int socket, Answer answer) : socket_(socket), answer_(std::move(answer)) {
  thread_ = std::thread([this] {
    while (!stop_) {
      pollfd p{socket_, POLLIN, 0};
      // The 20 ms limit bounds how long the loop takes to notice stop_ when no query comes.
      if (poll(&p, 1, 20) <= 0) continue;
      uint8_t buffer[1500];
      sockaddr_in from{};
      socklen_t len = sizeof(from);
      ssize_t got = recvfrom(socket_, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(&from), &len);
      if (got <= 0) continue;
      ++queries_;
      std::vector<uint8_t> reply = answer_(std::vector<uint8_t>(buffer, buffer + got));
      // An empty reply sends nothing, which the client sees as a lost answer; the query has been
      // counted all the same.
      if (!reply.empty()) sendto(socket_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from), len);
    }
  });
}

FakeDnsServer::~FakeDnsServer() {
  stop_ = true;
  // The join comes before the close because the thread may still be using the socket.
  thread_.join();
  if (socket_ >= 0) close(socket_);
}

}  // namespace testfw
