// The HTTP and download clients against nginx in the peer namespace, which
// serves a folder the tests write: the index fetched and parsed, a 16 MiB
// archive downloaded with its progress counted, unpacked and copied to the
// USB drives, a missing file, a body too large for the board, a wrong CRC,
// a chunked body and a kept-alive connection that the server ends. A server
// of the test's own ends a body half-way and another never answers.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "netupdate/http_client.h"
#include "netupdate/http_message.h"
#include "netupdate/unzip.h"
#include "netupdate/update_index.h"
#include "platform/storage/drive.h"
#include "support/pool.h"
#include "tests/netupdate/net_fixture.h"
#include "tests/netupdate/zip_fixture.h"

namespace nettest {
namespace {

using namespace ziptest;

constexpr const char *kHost = "dlcdn.kellum.test";

// A test puts files under root_/www with Put, starts nginx with Serve, opens the session with
// Connect and then calls GetIdx or Download. The protocols, the addresses and the session are
// shared through the global gNetClientState and the two protocol pointers, so a different server
// address or a lease has to be in place before the connection is opened.
class HttpTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    // GTEST_SKIP in the base SetUp returns from that function alone. Without this check the set-up
    // would go on with no adapter installed.
    if (IsSkipped()) return;
    // The process id keeps test processes that run side by side out of each other's folders;
    // remove_all clears what an earlier process with the same id may have left.
    root_ = fs::path(::testing::TempDir()) / ("http_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "www");
    // The two protocol pointers below are read from gNetClientState only after this call has
    // installed the clients.
    ASSERT_EQ(InstallNetworkClients(image_), EFI_SUCCESS);
    http_ = gNetClientState.Http;
    download_ = gNetClientState.Download;
    // Fixed addresses take the place of a lease here. The DHCP test overwrites the first two with
    // what the lease gives.
    gNetClientState.StationAddress = Ip("10.213.0.50");
    gNetClientState.SubnetMask = Ip("255.255.255.0");
    gNetClientState.RemoteAddress = Ip(testfw::NetNamespaces::kPeerAddress);
  }
  void TearDown() override {
    NetTest::TearDown();
    // The drives go before the folders that back their partitions. root_ is still empty when SetUp
    // was skipped, and then nothing is removed.
    drives_.clear();
    if (!root_.empty()) fs::remove_all(root_);
  }
  // `server` is extra nginx configuration, such as a keep-alive limit or a location. A failed
  // ASSERT leaves only this helper: the failure is recorded, but the calling test runs on.
  void Serve(const std::string &server = "") { ASSERT_TRUE(ns_.StartNginx((root_ / "www").string(), server)) << "nginx did not start"; }
  void Put(const std::string &name, const Bytes &bytes) { WriteFile(root_ / "www" / name, bytes); }
  void Put(const std::string &name, const std::string &text) { Put(name, Bytes(text.begin(), text.end())); }

  // Uses EXPECT because ASSERT cannot return from a function that yields a value; a test therefore
  // goes on with whatever session it got.
  HttpSession *Connect() {
    HttpSession *session = nullptr;
    EXPECT_EQ(http_->HTTPInit(http_, &session, &gNetClientState.StationAddress, &gNetClientState.SubnetMask), EFI_SUCCESS);
    // No lease is passed. The DHCP test has one to pass, so it calls HTTPInit and HTTPConnect
    // itself.
    EXPECT_EQ(http_->HTTPConnect(http_, adapter_handle_, nullptr, session), EFI_SUCCESS);
    http_->Session = session;
    // Download_File and GetProgress take no session argument, so the session is handed to them
    // through the protocol.
    download_->Session = session;
    return session;
  }
  EFI_STATUS GetIdx(HttpSession *session, const char *path) {
    // The call takes writable character pointers, so the constants are copied into strings that
    // live until it returns.
    std::string host = kHost, p = path;
    return http_->GET_Idx(http_, session, host.data(), p.data());
  }
  // A caller that does not look at the image or its size leaves them out, and locals receive them
  // instead.
  EFI_STATUS Download(const char *path, BOOLEAN unzip, BOOLEAN copy, VOID **image = nullptr, UINT64 *size = nullptr) {
    std::string host = kHost, p = path;
    VOID *i = nullptr;
    UINT64 s = 0;
    return download_->Download_File(download_, host.data(), p.data(), unzip, copy, image != nullptr ? image : &i,
                                    size != nullptr ? size : &s);
  }
  fs::path UsbFolder(const std::string &name) { return root_ / name; }
  // The partition is backed by a folder beside www, not in it, so a test can check what was copied
  // with plain file reads and nginx does not serve it.
  void AddDrive(host::DriveKind kind, const std::string &folder, uint16_t port) {
    fs::create_directories(UsbFolder(folder));
    host::DriveOptions o;
    o.kind = kind;
    o.port = port;
    o.partitions = {host::PartitionSpec{2048, UsbFolder(folder)}};
    drives_.push_back(std::make_unique<host::Drive>(fw_.Platform(), std::move(o)));
  }

  fs::path root_;
  ZorvHttpProtocol *http_ = nullptr;
  ZorvDownloadProtocol *download_ = nullptr;
  std::vector<std::unique_ptr<host::Drive>> drives_;
};

// The version keeps its leading zero in the text but is read as decimal: "0410" has to become 410,
// not the octal 264.
std::string IndexText(const std::string &version, const std::string &path) {
  return "<board>\r\n<version>" + version + "\r\n<release-date>05/11/2025\r\n<path>" + path + "\r\n</board>\r\n";
}

TEST_F(HttpTest, TheIndexIsFetchedAndParsedAndTheConnectionServesTheNextRequest) {
  // One index has backslashes in its path and the other slashes. The first is split at its last
  // separator into the folder \fw\x and the name BOARD0410.zip.
  Put("fw/board.idx", IndexText("0410", "\\fw\\x\\BOARD0410.zip"));
  Put("fw/other.idx", IndexText("0420", "/fw/y/BOARD0420.zip"));
  Serve();
  HttpSession *session = Connect();
  ASSERT_EQ(GetIdx(session, "/fw/board.idx"), EFI_SUCCESS);
  // Ends the test here if no entry was parsed, before the entry is read.
  ASSERT_EQ(session->IndexCount, 1u);
  EXPECT_EQ(session->IdexDataptr[0].Version, 410u);
  EXPECT_EQ(std::u16string(session->IdexDataptr[0].ROMPath), u"\\fw\\x");
  EXPECT_EQ(std::u16string(session->IdexDataptr[0].Name), u"BOARD0410.zip");
  EXPECT_EQ(session->LastStatusCode, 200u);
  // The second request goes over the same connection.
  ASSERT_EQ(GetIdx(session, "/fw/other.idx"), EFI_SUCCESS);
  EXPECT_EQ(session->IdexDataptr[0].Version, 420u);
  // A lost connection would be reopened without an error, so only the missing trace shows that the
  // second request used the first connection.
  EXPECT_FALSE(Traced("HTTP: opening the connection again\n"));
  EXPECT_EQ(http_->Disconnect(http_, session), EFI_SUCCESS);
  EXPECT_EQ(adapter_->ChildCount(), 0u);
}

TEST_F(HttpTest, AConnectionAfterDhcpUsesTheLeaseAndItsRouteAlsoWhenOpenedAgain) {
  ASSERT_TRUE(ns_.StartDnsmasq({kHost}));
  Put("fw/board.idx", IndexText("0410", "/fw/A.zip"));
  // One request per connection makes the second request of the loop below open a new one.
  Serve("keepalive_requests 1;");
  EFI_IP4_IPCONFIG_DATA config{};
  ASSERT_EQ(gNetClientState.Cable->Start(gNetClientState.Cable, adapter_handle_, &config), EFI_SUCCESS);
  gNetClientState.StationAddress = config.StationAddress;
  gNetClientState.SubnetMask = config.SubnetMask;
  HttpSession *session = nullptr;
  ASSERT_EQ(http_->HTTPInit(http_, &session, &config.StationAddress, &config.SubnetMask), EFI_SUCCESS);
  ASSERT_EQ(http_->HTTPConnect(http_, adapter_handle_, &config, session), EFI_SUCCESS);
  // The lease's route table is freed before any request, so the session has to keep routes of its
  // own for the connection it opens again.
  FreeAndClear(&config.RouteTable);
  EXPECT_EQ(session->RouteCount, 1u);
  // The address is traced as one hex number without a leading zero: a first byte of 10 prints as
  // a, and 213 as d5.
  EXPECT_TRUE(Traced("GatewayAddress[0]=ad50001\n"));
  for (int i = 0; i < 2; ++i) ASSERT_EQ(GetIdx(session, "/fw/board.idx"), EFI_SUCCESS) << i;
  EXPECT_TRUE(Traced("HTTP: opening the connection again\n"));
  EXPECT_EQ(session->IdexDataptr[0].Version, 410u);
}

TEST_F(HttpTest, AMissingFileIsAnHttpErrorAndTheNextRequestStillWorks) {
  Put("fw/board.idx", IndexText("0410", "/fw/A.zip"));
  Serve();
  HttpSession *session = Connect();
  // The call reports one general HTTP error; the 404 itself is kept in LastStatusCode.
  EXPECT_EQ(GetIdx(session, "/fw/missing.idx"), EFI_HTTP_ERROR);
  EXPECT_EQ(session->LastStatusCode, 404u);
  EXPECT_EQ(Download("/fw/missing.zip", TRUE, FALSE), EFI_HTTP_ERROR);
  EXPECT_EQ(session->zipRom, nullptr);
  ASSERT_EQ(GetIdx(session, "/fw/board.idx"), EFI_SUCCESS);
  EXPECT_EQ(session->IdexDataptr[0].Version, 410u);
}

TEST_F(HttpTest, APathThatWouldChangeTheRequestIsRefusedBeforeAnythingIsSent) {
  Serve();
  HttpSession *session = Connect();
  // The path becomes part of the request line. A space would end the target early, and a line
  // break would end the line, so the second path would be read as two requests.
  for (const char *path : {"/fw/a b.idx", "/fw/a.idx HTTP/1.1\r\nHost: other\r\n\r\nGET /x", "/fw/\n"})
    EXPECT_EQ(GetIdx(session, path), EFI_INVALID_PARAMETER) << path;
  // nginx is running, so a request that had gone out would have left a status code here.
  EXPECT_EQ(session->LastStatusCode, 0u);
}

// The page's progress timer: it reads the counters while a receive runs.
struct ProgressSamples {
  ZorvDownloadProtocol *download;
  // Pairs of body length and bytes received, in the order the timer took them.
  std::vector<std::pair<UINT64, UINT64>> seen;
};
VOID EFIAPI SampleProgress(EFI_EVENT, VOID *Context) {
  auto *s = static_cast<ProgressSamples *>(Context);
  UINT64 length = 0, received = 0;
  (void)s->download->GetProgress(s->download, &length, &received);
  // The length is 0 while no transfer is being counted; those ticks are dropped.
  if (length != 0) s->seen.emplace_back(length, received);
}

TEST_F(HttpTest, TheArchiveIsDownloadedWithProgressUnpackedAndCopiedToEveryUsbDrive) {
  const size_t kImageSize = 16u << 20;
  Bytes image = ImageBytes(kImageSize);
  Bytes zip = MakeZip(root_ / "scratch", {{"BOARD0410.ROM", image}});
  ASSERT_FALSE(zip.empty());
  // The archive of 16 MiB: the image stored.
  Bytes stored = MakeZip(root_ / "scratch", {{"BOARD0410.ROM", image}}, "-0");
  // The zip headers come on top of the uncompressed image, so the archive is a little over 16 MiB.
  ASSERT_GT(stored.size(), kImageSize);
  Put("fw/BOARD0410.zip", stored);
  Serve();
  AddDrive(host::DriveKind::Sata, "sata", 0);
  AddDrive(host::DriveKind::Usb, "usb1", 1);
  AddDrive(host::DriveKind::Usb, "usb2", 2);
  // An older, longer file of the same name is replaced whole.
  WriteFile(UsbFolder("usb2") / "BOARD0410.ROM", Bytes(kImageSize + 5000, 0xEE));
  HttpSession *session = Connect();

  // A progress timer: every 2 ms it reads the counters (each receive of a
  // body takes a moment of the platform's clock; a receive brings at most
  // HTTP_MAX_RECEIVE_PIECE bytes, so it runs at least 16 times).
  ProgressSamples samples{download_, {}};
  EFI_EVENT timer = nullptr;
  ASSERT_EQ(fw_.BootServices()->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, SampleProgress, &samples, &timer),
            EFI_SUCCESS);
  // The period is in units of 100 ns: 20000 of them make 2 ms.
  ASSERT_EQ(fw_.BootServices()->SetTimer(timer, TimerPeriodic, 20000), EFI_SUCCESS);
  VOID *got = nullptr;
  UINT64 gotSize = 0;
  ASSERT_EQ(Download("/fw/BOARD0410.zip", TRUE, TRUE, &got, &gotSize), EFI_SUCCESS);
  // The timer's callback writes to `samples`, a local of this test, so the event is closed before
  // the samples are read and go out of scope.
  ASSERT_EQ(fw_.BootServices()->CloseEvent(timer), EFI_SUCCESS);

  EXPECT_EQ(session->zipRomSize, stored.size());
  ASSERT_EQ(gotSize, kImageSize);
  // The caller gets the session's own buffer, not a copy.
  EXPECT_EQ(got, session->Rom);
  EXPECT_EQ(std::memcmp(got, image.data(), kImageSize), 0);
  // The name is that of the entry inside the archive, with a backslash in front, not that of the
  // URL.
  EXPECT_EQ(std::u16string(gZorvHttp.FileName), u"\\BOARD0410.ROM");
  // The counters ran from the first bytes to the whole length, and are 0 again.
  ASSERT_GE(samples.seen.size(), 2u);
  for (size_t i = 0; i < samples.seen.size(); ++i) {
    EXPECT_EQ(samples.seen[i].first, stored.size());
    EXPECT_LE(samples.seen[i].second, stored.size());
    if (i != 0) {
      EXPECT_GE(samples.seen[i].second, samples.seen[i - 1].second);
    }
  }
  // The first sample is short of the whole, so the timer ran during the transfer and not just at
  // its end.
  EXPECT_LT(samples.seen.front().second, stored.size());
  // Starting from 1 shows that GetProgress writes the zeros itself.
  UINT64 length = 1, received = 1;
  EXPECT_EQ(download_->GetProgress(download_, &length, &received), EFI_SUCCESS);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(received, 0u);
  // Both USB drives got the image; the SATA disk did not.
  EXPECT_TRUE(ReadFile(UsbFolder("usb1") / "BOARD0410.ROM") == image);
  // The comparison covers the length too: had the old file not been cut, 5000 bytes of 0xEE would
  // remain at its end.
  EXPECT_TRUE(ReadFile(UsbFolder("usb2") / "BOARD0410.ROM") == image);
  EXPECT_FALSE(fs::exists(UsbFolder("sata") / "BOARD0410.ROM"));

  // The deflated archive of the same image unpacks to the same bytes, and
  // without unzipping the archive itself goes to the drives.
  Put("fw/BOARD0410d.zip", zip);
  ASSERT_EQ(Download("/fw/BOARD0410d.zip", TRUE, FALSE, &got, &gotSize), EFI_SUCCESS);
  EXPECT_EQ(std::memcmp(got, image.data(), kImageSize), 0);
  // The archive lands in BOARD0410.ROM although the URL ends in BOARD0410d.zip: the file name is
  // still the one from the unpacking before.
  ASSERT_EQ(Download("/fw/BOARD0410d.zip", FALSE, TRUE), EFI_SUCCESS);
  EXPECT_TRUE(ReadFile(UsbFolder("usb1") / "BOARD0410.ROM") == zip);
}

TEST_F(HttpTest, ADriveBehindAPciBridgeGetsNothing) {
  Bytes image = ImageBytes(5000);
  Put("fw/A.zip", MakeZip(root_ / "scratch", {{"A.ROM", image}}));
  Serve();
  // This ordinary drive is the control: its copy shows that copying ran, so an empty bridged
  // folder means the volume was passed over.
  AddDrive(host::DriveKind::Usb, "usb", 1);
  // A volume whose path runs ACPI, PCI, PCI, USB.
  fs::create_directories(UsbFolder("bridged"));
  host::FolderFileSystem bridged(UsbFolder("bridged"), false, u"BRIDGED");
  host::DevicePath path;
  path.Acpi(EFI_PNP_ID(0x0A03), 0).Pci(0x1C, 0).Pci(0, 0);
  // The USB node's data: parent port 3, interface 0.
  uint8_t usb[2] = {3, 0};
  path.Node(MESSAGING_DEVICE_PATH, MSG_USB_DP, usb, sizeof(usb));
  EFI_HANDLE h = nullptr;
  ASSERT_EQ(fw_.BootServices()->InstallMultipleProtocolInterfaces(&h, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, bridged.Protocol(),
                                                                  &EFI_DEVICE_PATH_PROTOCOL_GUID, path.get(), nullptr),
            EFI_SUCCESS);
  Connect();
  ASSERT_EQ(Download("/fw/A.zip", TRUE, TRUE), EFI_SUCCESS);
  EXPECT_TRUE(ReadFile(UsbFolder("usb") / "A.ROM") == image);
  EXPECT_FALSE(fs::exists(UsbFolder("bridged") / "A.ROM"));
  // The firmware holds pointers to the locals `bridged` and `path`, so they are taken out before
  // both are destroyed.
  ASSERT_EQ(fw_.BootServices()->UninstallMultipleProtocolInterfaces(h, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, bridged.Protocol(),
                                                                    &EFI_DEVICE_PATH_PROTOCOL_GUID, path.get(), nullptr),
            EFI_SUCCESS);
}

TEST_F(HttpTest, AWrongCrcStoresNoImageAndCopiesNothing) {
  Bytes zip = MakeZip(root_ / "scratch", {{"BAD.ROM", ImageBytes(70000)}});
  ASSERT_FALSE(zip.empty());
  // Offset 14 of a zip's first local header is the entry's CRC-32. One more than the right value
  // is enough for a mismatch.
  SetCrc(zip, Read32(zip, 14) + 1);
  Put("fw/bad.zip", zip);
  Serve();
  AddDrive(host::DriveKind::Usb, "usb", 1);
  HttpSession *session = Connect();
  // A marker that no allocation would return: finding it unchanged shows that a failed download
  // leaves the caller's pointer alone.
  VOID *got = reinterpret_cast<VOID *>(1);
  EXPECT_EQ(Download("/fw/bad.zip", TRUE, TRUE, &got), EFI_CRC_ERROR);
  EXPECT_EQ(got, reinterpret_cast<VOID *>(1));
  EXPECT_EQ(session->Rom, nullptr);
  EXPECT_FALSE(fs::exists(UsbFolder("usb") / "BAD.ROM"));
  EXPECT_EQ(std::u16string(gZorvHttp.FileName), u"\\Download.zip");
  EXPECT_TRUE(Traced("Check CRC32 error: " + [&] {
                char t[32];
                // The archive's value comes first, then the computed one. The header was raised by
                // 1, so the computed value is one less: 1235 in the header gives "1235 != 1234".
                std::snprintf(t, sizeof(t), "%x != %x\n", Read32(zip, 14), Read32(zip, 14) - 1);
                return std::string(t);
              }()));
}

TEST_F(HttpTest, ABodyLargerThanAnImageIsRefusedBeforeItIsStored) {
  // A sparse file of 33 MiB: nginx announces its length.
  fs::path big = root_ / "www" / "fw" / "huge.zip";
  // Nothing has been put into fw yet, so the folder is made here.
  fs::create_directories(big.parent_path());
  { std::ofstream(big, std::ios::binary).put('x'); }
  fs::resize_file(big, HTTP_MAX_BODY_SIZE + (1u << 20));
  Put("fw/board.idx", IndexText("0410", "/fw/A.zip"));
  Serve();
  HttpSession *session = Connect();
  // Marked after Connect, so the session's own allocations do not count as left over from the
  // download.
  uint64_t mark = fw_.Platform().pool().Mark();
  EXPECT_EQ(Download("/fw/huge.zip", FALSE, FALSE), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(session->zipRom, nullptr);
  EXPECT_TRUE(fw_.Platform().pool().Live(mark).empty()) << fw_.Platform().pool().LeakReport(mark);
  // The connection, left with a body unread, is opened again for the next.
  ASSERT_EQ(GetIdx(session, "/fw/board.idx"), EFI_SUCCESS);
  EXPECT_TRUE(Traced("HTTP: opening the connection again\n"));
}

TEST_F(HttpTest, AChunkedBodyIsDecoded) {
  // The flush sends the first part before the whole length is known, so nginx answers in chunks.
  // This index also has no board element and ends its lines with a bare line feed.
  Serve("location = /fw/chunked.idx { echo \"<version>0430\"; echo \"<release-date>1/2/2026\"; echo_flush; "
        "echo \"<path>/fw/z/BOARD0430.zip\"; }");
  HttpSession *session = Connect();
  ASSERT_EQ(GetIdx(session, "/fw/chunked.idx"), EFI_SUCCESS);
  EXPECT_EQ(session->IdexDataptr[0].Version, 430u);
  EXPECT_EQ(std::u16string(session->IdexDataptr[0].Name), u"BOARD0430.zip");
}

TEST_F(HttpTest, AKeptAliveConnectionThatTheServerEndedIsOpenedAgainOnce) {
  Put("fw/board.idx", IndexText("0410", "/fw/A.zip"));
  // nginx ends every connection after its first response.
  Serve("keepalive_requests 1;");
  HttpSession *session = Connect();
  // The second and the third request each meet a connection that the server has already ended.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(GetIdx(session, "/fw/board.idx"), EFI_SUCCESS) << i;
    EXPECT_EQ(session->IdexDataptr[0].Version, 410u);
  }
  EXPECT_TRUE(Traced("HTTP: opening the connection again\n"));
  // With the server gone, the one new attempt fails and the call ends.
  ns_.StopNginx();
  EXPECT_NE(GetIdx(session, "/fw/board.idx"), EFI_SUCCESS);
}

// A server of the test's own on the peer's second address: it reads the
// request and answers with `reply`, then closes (or, with `hold`, waits
// until it is stopped).
class OwnServer {
 public:
  // With `piece`, the reply goes out in pieces of that many bytes, each on
  // its own after a pause.
  OwnServer(int listener, std::string reply, bool hold, size_t piece = 0) : listener_(listener) {
    // The reply is captured by value, as the constructor's argument is gone while the thread still
    // runs. Connections are served one after another.
    thread_ = std::thread([this, reply, hold, piece] {
      while (!stop_) {
        // Waiting at most 20 ms at a time lets the thread see stop_; a blocking accept would keep
        // the destructor's join waiting.
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        int c = accept(listener_, nullptr, nullptr);
        if (c < 0) continue;
        // The request is read but not looked at. Closing with unread data makes Linux send a reset
        // instead of a FIN, and the test of the half-sent body expects EFI_CONNECTION_FIN.
        char buffer[2048];
        (void)recv(c, buffer, sizeof(buffer), 0);
        // Without this the kernel could join small writes into one segment, and the client would
        // not see the pieces.
        int on = 1;
        (void)setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        for (size_t at = 0; at < reply.size() && !stop_;) {
          // With a piece of 7, a reply of 20 bytes goes out as 7, 7 and 6; with 0 it goes out in
          // one send.
          size_t n = piece == 0 ? reply.size() - at : std::min(piece, reply.size() - at);
          (void)send(c, reply.data() + at, n, MSG_NOSIGNAL);
          at += n;
          if (piece != 0) usleep(3000);
        }
        while (hold && !stop_) usleep(10000);
        close(c);
      }
    });
  }
  // The thread is stopped and joined before the listener is closed, as it polls that descriptor
  // until it ends.
  ~OwnServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }

 private:
  int listener_;
  // Set by the test's thread and read by the server's, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(HttpTest, AServerThatClosesMidBodyFailsTheTransferAndKeepsNothing) {
  ASSERT_TRUE(ns_.AddPeerAddress("10.213.0.2/24"));
  int listener = ns_.PeerTcpListener("10.213.0.2", 80);
  ASSERT_GE(listener, 0);
  // The header promises 100000 bytes, 30000 follow, and without `hold` the server then closes.
  OwnServer server(listener, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(30000, 'z'), false);
  gNetClientState.RemoteAddress = Ip("10.213.0.2");
  HttpSession *session = Connect();
  uint64_t mark = fw_.Platform().pool().Mark();
  EXPECT_EQ(Download("/fw/A.zip", TRUE, FALSE), EFI_CONNECTION_FIN);
  EXPECT_EQ(session->zipRom, nullptr);
  EXPECT_TRUE(fw_.Platform().pool().Live(mark).empty()) << fw_.Platform().pool().LeakReport(mark);
}

TEST_F(HttpTest, AResponseThatComesInSmallPiecesIsTakenWhole) {
  ASSERT_TRUE(ns_.AddPeerAddress("10.213.0.2/24"));
  std::string index = IndexText("0440", "/fw/q/BOARD0440.zip");
  // The same index in both framings. The sized reply has its header name in lower case and two
  // spaces before the value, so the client must accept both.
  struct Case {
    const char *what;
    std::string reply;
  } cases[] = {
      {"sized", "HTTP/1.1 200 OK\r\ncontent-length:  " + std::to_string(index.size()) + "\r\n\r\n" + index},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n" + index.substr(0, 16) + "\r\n" +
                      [&] {
                        char size[16];
                        // Chunk sizes are hexadecimal: the first, 10, is 16 bytes. The index has
                        // 87 bytes, so 71 remain and the second size reads 47.
                        std::snprintf(size, sizeof(size), "%zx", index.size() - 16);
                        return std::string(size);
                      }() +
                      "\r\n" + index.substr(16) + "\r\n0\r\n\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each round needs a new listener, since OwnServer closes the one it was given when the round
    // ends.
    int listener = ns_.PeerTcpListener("10.213.0.2", 80);
    ASSERT_GE(listener, 0);
    // Pieces of 7 bytes cut through header lines and chunk sizes. With `hold` the connection stays
    // open after the reply, so the client has to find the end of the body from the length or the
    // last chunk, not from a close.
    OwnServer server(listener, c.reply, true, 7);
    gNetClientState.RemoteAddress = Ip("10.213.0.2");
    HttpSession *session = Connect();
    ASSERT_EQ(GetIdx(session, "/fw/board.idx"), EFI_SUCCESS);
    EXPECT_EQ(session->IdexDataptr[0].Version, 440u);
    EXPECT_EQ(std::u16string(session->IdexDataptr[0].Name), u"BOARD0440.zip");
    EXPECT_EQ(http_->Disconnect(http_, session), EFI_SUCCESS);
  }
}

TEST_F(HttpTest, AServerThatNeverAnswersEndsInATimeOut) {
  ASSERT_TRUE(ns_.AddPeerAddress("10.213.0.2/24"));
  int listener = ns_.PeerTcpListener("10.213.0.2", 80);
  ASSERT_GE(listener, 0);
  // The empty reply sends nothing and `hold` keeps the connection open, so the client sees neither
  // data nor a FIN.
  OwnServer server(listener, "", true);
  gNetClientState.RemoteAddress = Ip("10.213.0.2");
  HttpSession *session = Connect();
  uint64_t start = Seconds();
  EXPECT_EQ(GetIdx(session, "/fw/board.idx"), EFI_TIMEOUT);
  // HTTP_WAIT_TIME is in units of 100 ns, so the division gives seconds. Rounding both clock
  // readings down cannot make a full wait look short: 5.9 to 15.9 reads as 5 to 15, still 10.
  EXPECT_GE(Seconds() - start, HTTP_WAIT_TIME / 10000000);
}

}  // namespace
}  // namespace nettest
