/*
 * Boots a small QEMU guest on a tap device bridged into the peer namespace and talks to it through
 * its serial console, a Unix socket. Start checks what the boot needs, makes the bridge and calls
 * Boot, first under KVM where usable, then under emulation, with Halt in between. Boot forks QEMU,
 * connects the console and starts a thread that gathers its output, which WaitForConsole polls
 * under the mutex.
 */
#include "tests/common/pppoe_guest.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

namespace testfw {

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// Returns the program's exit code with its output discarded. A failed fork, a failed wait or death
// by a signal gives -1, and a program that cannot be executed gives 127, so callers need just
// compare with 0.
int RunQuiet(const std::vector<std::string> &argv) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

PppoeGuest::PppoeGuest(NetNamespaces &ns) : ns_(ns), dir_(FW_PPPOE_GUEST_DIR) {
  // The process id keeps test processes that run side by side apart; two guests in one process
  // would share this path.
  socket_path_ = "/tmp/fwpppoe" + std::to_string(getpid()) + ".sock";
}

PppoeGuest::~PppoeGuest() { Halt(); }

// Undoes whatever Boot had reached so that another attempt can start; the bridge and tap stay.
// shutdown wakes the reader, and the join comes before close so that the thread never polls a
// closed or reused descriptor.
void PppoeGuest::Halt() {
  stop_ = true;
  if (console_ >= 0) shutdown(console_, SHUT_RDWR);
  if (reader_.joinable()) reader_.join();
  if (console_ >= 0) close(console_);
  console_ = -1;
  if (qemu_ > 0) {
    kill(qemu_, SIGKILL);
    waitpid(qemu_, nullptr, 0);
  }
  qemu_ = -1;
  unlink(socket_path_.c_str());
  stop_ = false;
}

bool PppoeGuest::Start(const std::string &auth) {
  if (!ns_.Ready()) {
    skip_reason_ = ns_.SkipReason();
    return false;
  }
  std::ifstream why(dir_ + "/unavailable");
  std::string reason;
  if (why && std::getline(why, reason)) {
    skip_reason_ = "the PPPoE guest could not be built: " + reason;
    return false;
  }
  if (!Exists(dir_ + "/vmlinuz") || !Exists(dir_ + "/initrd.img")) {
    skip_reason_ = "the PPPoE guest is not built (target pppoe_guest)";
    return false;
  }
  if (!Exists("/usr/bin/qemu-system-x86_64")) {
    skip_reason_ = "qemu-system-x86 is not installed";
    return false;
  }
  const std::string &peer = ns_.PeerNamespace();
  // Adding the bridge and tap again under the same names would fail, so one object makes them
  // once, however often Start runs.
  if (!bridged_) {
    if (RunQuiet({"ip", "-n", peer, "link", "add", "fwbr", "type", "bridge"}) != 0 ||
        RunQuiet({"ip", "-n", peer, "tuntap", "add", "dev", "fwtap", "mode", "tap"}) != 0 ||
        RunQuiet({"ip", "-n", peer, "link", "set", ns_.PeerInterface(), "master", "fwbr"}) != 0 ||
        RunQuiet({"ip", "-n", peer, "link", "set", "fwtap", "master", "fwbr"}) != 0 ||
        RunQuiet({"ip", "-n", peer, "link", "set", "fwtap", "up"}) != 0 ||
        RunQuiet({"ip", "-n", peer, "link", "set", "fwbr", "up"}) != 0) {
      skip_reason_ = "the tap device and bridge for the PPPoE guest could not be made";
      return false;
    }
    bridged_ = true;
  }
  // KVM where it works; a machine where it hung once boots by emulation.
  std::string kvmBroken = dir_ + "/kvm-unusable";
  bool kvm = access("/dev/kvm", R_OK | W_OK) == 0 && !Exists(kvmBroken);
  if (kvm) {
    if (Boot(auth, "kvm", 15)) return true;
    std::fprintf(stderr, "PPPoE guest: no server under KVM after 15 s; emulation from now on\n");
    std::ofstream(kvmBroken) << "the guest did not start under KVM on this machine\n";
    Halt();
  }
  // Well inside the test's own time-out, so that a slow machine skips.
  if (Boot(auth, "tcg", 75)) return true;
  Halt();
  // A wait for the server that merely ran out sets no reason, so one is filled in here; a more
  // exact one from Boot is kept.
  if (skip_reason_.empty()) skip_reason_ = "the PPPoE guest's server did not start";
  return false;
}

// Makes one attempt with one accelerator. A failed attempt may leave the process, socket and
// thread in place, so Halt must run before the next one: assigning to a reader_ that is still
// joinable would end the program.
bool PppoeGuest::Boot(const std::string &auth, const std::string &accel, double deadline) {
  unlink(socket_path_.c_str());
  std::string netns = "/run/netns/" + ns_.PeerNamespace();
  char mac[32];
  std::snprintf(mac, sizeof(mac), "%02x:%02x:%02x:%02x:%02x:%02x", kMac[0], kMac[1], kMac[2], kMac[3], kMac[4], kMac[5]);
  std::vector<std::string> argv = {"qemu-system-x86_64", "-machine", "q35,accel=" + accel, "-m", "256", "-smp", "1",
                                   "-nodefaults", "-no-user-config", "-display", "none", "-no-reboot",
                                   "-kernel", dir_ + "/vmlinuz", "-initrd", dir_ + "/initrd.img",
                                   "-append", "console=ttyS0 quiet panic=-1 auth=" + auth,
                                   "-netdev", "tap,id=n0,ifname=fwtap,script=no,downscript=no",
                                   "-device", std::string("e1000,netdev=n0,mac=") + mac,
                                   "-chardev", "socket,id=c0,path=" + socket_path_ + ",server=on,wait=on",
                                   "-serial", "chardev:c0"};
  double started = Now();
  qemu_ = fork();
  if (qemu_ == 0) {
    // The guest never outlives the test, also when the test dies.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int fd = open(netns.c_str(), O_RDONLY | O_CLOEXEC);
    // The tap device lives in the peer namespace, so the child moves there before it becomes QEMU;
    // the test process stays where it is.
    if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) _exit(126);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (qemu_ < 0) {
    skip_reason_ = "cannot start QEMU";
    return false;
  }
  // QEMU waits for the console's connection before the guest runs.
  console_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", socket_path_.c_str());
  bool connected = false;
  // The socket is not there until QEMU has made it, so a refused connect is repeated every 20 ms,
  // up to 10 s after the start.
  while (Now() - started < 10 && !connected) {
    connected = connect(console_, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
    if (!connected) usleep(20000);
    if (waitpid(qemu_, nullptr, WNOHANG) == qemu_) {
      // The process is reaped by now; clearing the id keeps Halt from killing an unrelated process
      // that got the same number.
      qemu_ = -1;
      break;
    }
  }
  if (!connected) {
    skip_reason_ = "QEMU did not start (" + accel + ")";
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    console_text_.clear();
  }
  reader_ = std::thread([this] {
    char buffer[512];
    while (!stop_) {
      pollfd p = {console_, POLLIN, 0};
      // The 100 ms limit lets the loop look at stop_ even while the guest prints nothing.
      if (poll(&p, 1, 100) <= 0) continue;
      ssize_t got = read(console_, buffer, sizeof(buffer));
      if (got <= 0) break;
      std::lock_guard<std::mutex> lock(mutex_);
      console_text_.append(buffer, static_cast<size_t>(got));
    }
  });
  // This text is the ready line without its last word, so another server line, such as a failure,
  // ends the wait early too. The deadline counts from here; the time spent connecting comes on
  // top.
  if (!WaitForConsole("PPPOE-GUEST: server", deadline)) return false;
  if (Console().find("PPPOE-GUEST: server ready") == std::string::npos) {
    skip_reason_ = "the PPPoE guest's server failed: " + Console();
    return false;
  }
  start_seconds_ = Now() - started;
  accelerator_ = accel;
  std::fprintf(stderr, "PPPoE guest: server ready after %.1f s (%s)\n", start_seconds_, accel.c_str());
  return true;
}

bool PppoeGuest::Command(const std::string &line) {
  std::string text = line + "\n";
  return console_ >= 0 && write(console_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Searches everything printed since the boot, not just new output, so waiting again for text
// already seen returns at once. If QEMU exits meanwhile, the text is checked one last time and the
// wait ends early.
bool PppoeGuest::WaitForConsole(const std::string &text, double seconds) {
  double until = Now() + seconds;
  while (Now() < until) {
    if (Console().find(text) != std::string::npos) return true;
    if (qemu_ > 0 && waitpid(qemu_, nullptr, WNOHANG) == qemu_) {
      qemu_ = -1;
      return Console().find(text) != std::string::npos;
    }
    usleep(20000);
  }
  return false;
}

std::string PppoeGuest::Console() {
  std::lock_guard<std::mutex> lock(mutex_);
  return console_text_;
}

}  // namespace testfw
