// The resolve path: one lookup of the update host through the driver's DNS
// client (UDP4 on the host network adapter) beside the C library's resolver
// asking the same dnsmasq from the same namespace (what `getent hosts` does
// after its process start). Both run in one program, so their ratio is read
// off one run. Needs root for the namespaces; without it both benchmarks say
// why they were skipped.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <resolv.h>

#include <memory>
#include <string>

#include "netupdate/net_clients.h"
#include "netupdate/net_settings.h"
#include "platform/devices/rng/rng.h"
#include "platform/network/network_adapter.h"
#include "platform/status_code.h"
#include "tests/common/net_namespaces.h"
#include "tests/common/test_firmware.h"

namespace {

EFI_IPv4_ADDRESS Ip(const char *text) {
  EFI_IPv4_ADDRESS a{};
  inet_pton(AF_INET, text, a.Addr);
  return a;
}

// The namespaces, dnsmasq and the driver's clients, made once for both
// benchmarks.
struct ResolveWorld {
  ResolveWorld() {
    if (!ns.Ready()) {
      error = ns.SkipReason();
      return;
    }
    if (!ns.StartDnsmasq({NET_UPDATE_HOST_FIRST}, false)) {
      error = "dnsmasq did not start";
      return;
    }
    adapter = std::make_unique<host::NetworkAdapter>(ns.ClientInterface(), fw.BootServices(), fw.Platform().clock());
    EFI_HANDLE h = nullptr;
    if (adapter->Install(&adapter_handle) != EFI_SUCCESS || rng.Install(fw.BootServices(), &h) != EFI_SUCCESS) {
      error = "the network adapter or the RNG could not be installed";
      return;
    }
    if (InstallNetworkClients(fw.Platform().FirmwareImage()) != EFI_SUCCESS) {
      error = "the network clients could not be installed";
      return;
    }
    gNetClientState.StationAddress = Ip("10.213.0.50");
    gNetClientState.SubnetMask = Ip("255.255.255.0");
    gNetClientState.DnsServer = Ip(testfw::NetNamespaces::kPeerAddress);
    dns = gNetClientState.Dns;
    EFI_IPv4_ADDRESS mask = gNetClientState.SubnetMask;
    if (dns->DNSInit(dns, &session, &mask) != EFI_SUCCESS || dns->DNSConnect(dns, adapter_handle, nullptr, session) != EFI_SUCCESS)
      error = "the DNS session could not be opened";
  }

  testfw::NetNamespaces ns;  // first: the process enters the client namespace
  testfw::Firmware fw;
  host::Rng rng;
  std::unique_ptr<host::NetworkAdapter> adapter;
  EFI_HANDLE adapter_handle = nullptr;
  ZorvDnsProtocol *dns = nullptr;
  DnsSession *session = nullptr;
  std::string error;
};

ResolveWorld &World() {
  static ResolveWorld world;
  return world;
}

void DriverResolve(benchmark::State &state) {
  ResolveWorld &w = World();
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  for (auto _ : state) {
    std::string name = NET_UPDATE_HOST_FIRST;
    if (w.dns->GetIPbyName(w.dns, w.session, name.data()) != EFI_SUCCESS) {
      state.SkipWithError("the lookup failed");
      return;
    }
  }
}

void LibcResolve(benchmark::State &state) {
  ResolveWorld &w = World();
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  struct __res_state res = {};
  if (res_ninit(&res) != 0) {
    state.SkipWithError("res_ninit failed");
    return;
  }
  res.nscount = 1;
  res.nsaddr_list[0].sin_family = AF_INET;
  res.nsaddr_list[0].sin_port = htons(53);
  inet_pton(AF_INET, testfw::NetNamespaces::kPeerAddress, &res.nsaddr_list[0].sin_addr);
  unsigned char answer[512];
  for (auto _ : state) {
    if (res_nquery(&res, NET_UPDATE_HOST_FIRST, ns_c_in, ns_t_a, answer, sizeof(answer)) <= 0) {
      state.SkipWithError("the lookup failed");
      break;
    }
  }
  res_nclose(&res);
}

BENCHMARK(DriverResolve)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibcResolve)->Unit(benchmark::kMicrosecond);

}  // namespace
