// The download client against curl and the archive reader against `unzip -p`
// on the same 16 MiB: the archive fetched from nginx in the peer namespace
// (the driver over the host platform's TCP4, curl over the kernel's sockets
// from the same client namespace), and the deflated image unpacked with its
// CRC checked (in memory, and by unzip into /dev/null). Each benchmark times
// the driver and reports the ratio of its time to the other program's as
// `ratio` (goals: within 1.5 for the download, 1.2 for the unzip). The
// download needs root for the namespaces, as the network tests do.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "netupdate/http_client.h"
#include "netupdate/net_clients.h"
#include "netupdate/unzip.h"
#include "platform/devices/rng/rng.h"
#include "platform/network/network_adapter.h"
#include "support/pool.h"
#include "tests/common/net_namespaces.h"
#include "tests/common/test_firmware.h"
#include "tests/netupdate/zip_fixture.h"

namespace {

using namespace ziptest;
using Clock = std::chrono::steady_clock;

constexpr size_t kSize = 16u << 20;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

fs::path Scratch() { return fs::temp_directory_path() / ("bench_net_" + std::to_string(getpid())); }

void BM_DownloadAgainstCurl(benchmark::State &state) {
  testfw::NetNamespaces ns;
  if (!ns.Ready()) {
    state.SkipWithError(ns.SkipReason().c_str());
    return;
  }
  fs::path root = Scratch();
  WriteFile(root / "www" / "fw" / "BOARD.zip", ImageBytes(kSize));
  if (!ns.StartNginx((root / "www").string())) {
    state.SkipWithError("nginx did not start");
    fs::remove_all(root);
    return;
  }
  testfw::Firmware fw;
  host::NetworkAdapter adapter(ns.ClientInterface(), fw.BootServices(), fw.Platform().clock());
  EFI_HANDLE adapterHandle = nullptr;
  host::Rng rng;
  EFI_HANDLE h = nullptr;
  if (adapter.Install(&adapterHandle) != EFI_SUCCESS || rng.Install(fw.BootServices(), &h) != EFI_SUCCESS ||
      InstallNetworkClients(fw.Platform().FirmwareImage()) != EFI_SUCCESS) {
    state.SkipWithError("the platform could not be set up");
    return;
  }
  inet_pton(AF_INET, "10.213.0.50", gNetClientState.StationAddress.Addr);
  inet_pton(AF_INET, "255.255.255.0", gNetClientState.SubnetMask.Addr);
  inet_pton(AF_INET, testfw::NetNamespaces::kPeerAddress, gNetClientState.RemoteAddress.Addr);
  ZorvHttpProtocol *http = gNetClientState.Http;
  HttpSession *session = nullptr;
  if (http->HTTPInit(http, &session, &gNetClientState.StationAddress, &gNetClientState.SubnetMask) != EFI_SUCCESS ||
      http->HTTPConnect(http, adapterHandle, nullptr, session) != EFI_SUCCESS) {
    state.SkipWithError("no connection");
    return;
  }
  ZorvDownloadProtocol *download = gNetClientState.Download;
  download->Session = session;
  std::string curl = std::string("curl -s -o /dev/null http://") + testfw::NetNamespaces::kPeerAddress + "/fw/BOARD.zip";
  double driver = 0, other = 0;
  for (auto _ : state) {
    std::string host = "dlcdn.kellum.test", path = "/fw/BOARD.zip";
    auto start = Clock::now();
    EFI_STATUS status = download->Download_File(download, host.data(), path.data(), FALSE, FALSE, nullptr, nullptr);
    double took = Seconds(start);
    if (status != EFI_SUCCESS || session->zipRomSize != kSize) {
      state.SkipWithError("the download failed");
      break;
    }
    state.SetIterationTime(took);
    driver += took;
    start = Clock::now();
    if (std::system(curl.c_str()) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
    other += Seconds(start);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
  if (other > 0) state.counters["ratio"] = driver / other;
  state.counters["goal"] = 1.5;
  FreeAndClear(&session->zipRom);
  (void)http->Disconnect(http, session);
  ns.StopNginx();
  fs::remove_all(root);
}
BENCHMARK(BM_DownloadAgainstCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UnzipAgainstUnzipP(benchmark::State &state) {
  testfw::Firmware fw;
  fs::path root = Scratch();
  Bytes image = ImageBytes(kSize);
  Bytes zip = MakeZip(root / "scratch", {{"BOARD.ROM", image}});
  if (zip.empty()) {
    state.SkipWithError("zip is not installed");
    return;
  }
  fs::path file = root / "BOARD.zip";
  WriteFile(file, zip);
  std::string unzip = "unzip -p '" + file.string() + "' > /dev/null";
  double driver = 0, other = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    ZIP_MEMBER member{};
    Bytes out;
    EFI_STATUS status = ZipFirstMember(zip.data(), zip.size(), &member);
    if (status == EFI_SUCCESS) {
      out.resize(member.UncompressedSize);
      status = ZipExtract(&member, out.data());
    }
    double took = Seconds(start);
    if (status != EFI_SUCCESS || out != image) {
      state.SkipWithError("the archive did not unpack");
      break;
    }
    state.SetIterationTime(took);
    driver += took;
    start = Clock::now();
    if (std::system(unzip.c_str()) != 0) {
      state.SkipWithError("unzip failed");
      break;
    }
    other += Seconds(start);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
  if (other > 0) state.counters["ratio"] = driver / other;
  state.counters["goal"] = 1.2;
  fs::remove_all(root);
}
BENCHMARK(BM_UnzipAgainstUnzipP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
