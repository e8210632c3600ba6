// The PPPoE peer of the network tests: a small QEMU guest (Debian's kernel,
// busybox, pppoe-server and pppd, built by tools/pppoe_guest/make_guest.sh
// into the build tree) whose NIC is a tap device in the peer namespace,
// bridged with the peer's end of the pair, so that the host adapter reaches
// the access concentrator over Ethernet. These machines' kernels have no PPP
// driver; the guest's has. The guest boots under KVM where KVM works (a
// machine where it does not is remembered in the guest's folder) and under
// emulation otherwise; its start-up is measured and Start waits for its
// server's ready line. Where it cannot start, SkipReason says why.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "tests/common/net_namespaces.h"

namespace testfw {

class PppoeGuest {
 public:
  // The accounts the server knows and the addresses it hands out.
  static constexpr const char *kPapUser = "papuser";
  static constexpr const char *kPapPassword = "pap-secret-1";
  static constexpr const char *kChapUser = "chapuser";
  static constexpr const char *kChapPassword = "chap-secret-2";
  static constexpr const char *kClientAddress = "10.213.1.10";
  static constexpr const char *kPrimaryDns = "10.213.1.53";
  static constexpr const char *kServiceName = "BIOS";
  // The guest NIC's MAC address: the access concentrator's.
  static constexpr unsigned char kMac[6] = {0x52, 0x54, 0x00, 0x5E, 0x00, 0x01};

  explicit PppoeGuest(NetNamespaces &ns);
  ~PppoeGuest();
  PppoeGuest(const PppoeGuest &) = delete;
  PppoeGuest &operator=(const PppoeGuest &) = delete;

  // Boots the guest with the server asking for `auth` ("pap" or "chap") and
  // waits for the server. False with SkipReason when it cannot.
  bool Start(const std::string &auth);
  const std::string &SkipReason() const { return skip_reason_; }
  // Seconds from the start of QEMU to the server's ready line.
  double StartSeconds() const { return start_seconds_; }
  const std::string &Accelerator() const { return accelerator_; }
  // A line to the guest's console ("end" ends every session).
  bool Command(const std::string &line);
  // Waits up to `seconds` for `text` on the guest's console.
  bool WaitForConsole(const std::string &text, double seconds);
  std::string Console();

 private:
  bool Boot(const std::string &auth, const std::string &accel, double deadline);
  void Halt();
  NetNamespaces &ns_;
  std::string dir_, socket_path_, skip_reason_, accelerator_;
  pid_t qemu_ = -1;
  int console_ = -1;
  double start_seconds_ = 0;
  std::mutex mutex_;
  std::string console_text_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  bool bridged_ = false;
};

}  // namespace testfw
