// The PPPoE client's frames without an adapter: a context whose frames go
// to a capture (its sink), fed with frames built here as the access
// concentrator would send them. The firmware, the RNG (magic numbers) and
// the status codes (the trace) are the host platform's.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "netupdate/ppp.h"
#include "platform/devices/rng/rng.h"
#include "support/pool.h"
#include "platform/status_code.h"
#include "tests/common/test_firmware.h"

namespace ppptest {

using Bytes = std::vector<uint8_t>;

inline const uint8_t kOwnMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
inline const uint8_t kServerMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0xAC};
inline const uint8_t kOtherMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0xBD};
constexpr uint16_t kSession = 0x1234;  // as on the wire: 12 34

inline void Be16(Bytes &b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline uint16_t ReadBe16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// A whole frame: Ethernet header, PPPoE header (the payload length is the
// payload's unless `length` says otherwise), payload.
inline Bytes Frame(const uint8_t *to, const uint8_t *from, uint16_t type, uint8_t code, uint16_t session, const Bytes &payload,
                   int length = -1) {
  Bytes f(to, to + 6);
  f.insert(f.end(), from, from + 6);
  Be16(f, type);
  f.push_back(0x11);
  f.push_back(code);
  Be16(f, session);
  Be16(f, static_cast<uint16_t>(length < 0 ? payload.size() : static_cast<size_t>(length)));
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

inline Bytes Tag(uint16_t type, const Bytes &value) {
  Bytes t;
  Be16(t, type);
  Be16(t, static_cast<uint16_t>(value.size()));
  t.insert(t.end(), value.begin(), value.end());
  return t;
}
inline Bytes Text(const char *s) { return Bytes(s, s + std::strlen(s)); }
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A control packet: code, identifier, length, data.
inline Bytes Packet(uint8_t code, uint8_t id, const Bytes &data) {
  Bytes p = {code, id};
  Be16(p, static_cast<uint16_t>(4 + data.size()));
  p.insert(p.end(), data.begin(), data.end());
  return p;
}

// A frame the client sent, read back.
struct Sent {
  Bytes frame;
  uint16_t Type() const { return ReadBe16(frame.data() + 12); }
  uint8_t Code() const { return frame[15]; }
  uint16_t Protocol() const { return ReadBe16(frame.data() + 20); }
  // The PPP packet (code first) of a session frame.
  Bytes Ppp() const { return Bytes(frame.begin() + 22, frame.end()); }
  Bytes Payload() const { return Bytes(frame.begin() + 20, frame.end()); }
};

class PppLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EFI_HANDLE h = nullptr;
    ASSERT_EQ(rng_.Install(fw_.BootServices(), &h), EFI_SUCCESS);
    h = nullptr;
    ASSERT_EQ(codes_.Install(fw_.BootServices(), &h), EFI_SUCCESS);
    Captured().clear();
    live_before_ = fw_.LiveAllocations();
    context_ = static_cast<PppoeContext *>(AllocZeroPool(sizeof(PppoeContext)));
    ASSERT_NE(context_, nullptr);
    context_->Sink = Capture;
    std::memcpy(context_->SnpMode.CurrentAddress.Addr, kOwnMac, 6);
    context_->SnpMode.MediaHeaderSize = 14;
    std::strcpy(config_.Login_Name, "papuser");
    std::strcpy(config_.Login_Password, password_.c_str());
    ASSERT_EQ(PppoeConfigInit(context_, &config_), EFI_SUCCESS);
    link_ = context_->Link;
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string &t : codes_.DebugTexts()) std::fprintf(stderr, "trace: %s", t.c_str());
    PppoeFreeContext(context_);
    // Everything the link made is gone with it.
    EXPECT_EQ(fw_.LiveAllocations(), live_before_);
  }

  static std::vector<Sent> &Captured() {
    static std::vector<Sent> sent;
    return sent;
  }
  static VOID Capture(PppoeContext *, const UINT8 *frame, UINT32 length) { Captured().push_back({Bytes(frame, frame + length)}); }
  std::vector<Sent> TakeSent() {
    std::vector<Sent> s = Captured();
    Captured().clear();
    return s;
  }

  // The session as after an accepted PADS.
  void OpenSession() {
    std::memcpy(context_->Address.ServerMac, kServerMac, 6);
    uint8_t id[2] = {kSession >> 8, kSession & 0xFF};
    std::memcpy(&context_->Address.SessionId, id, 2);
    context_->State = PPPOE_SESSION;
    link_->Lcp->State = PPP_REQ_SENT;
    link_->Phase = PPP_PHASE_LCP;
    link_->StartFlag = 1;
  }
  // A PPP packet of `protocol` from the access concentrator.
  void Deliver(uint16_t protocol, const Bytes &packet, const uint8_t *from = kServerMac, uint16_t session = kSession) {
    Bytes payload;
    Be16(payload, protocol);
    payload.insert(payload.end(), packet.begin(), packet.end());
    Bytes f = Frame(kOwnMac, from, PPPOE_ETHER_SESSION, 0, session, payload);
    PppoeHandleFrame(context_, f.data(), static_cast<UINT32>(f.size()));
  }
  void DeliverFrame(const Bytes &f) { PppoeHandleFrame(context_, f.data(), static_cast<UINT32>(f.size())); }
  // LCP opened both ways, with `auth` asked for by the peer (0: none).
  void OpenLcp(uint16_t auth) {
    OpenSession();
    ASSERT_EQ(CheckPPPOutput(link_, 1), EFI_SUCCESS);
    uint8_t ours = TakeSent().at(0).Ppp()[1];
    Bytes options = {1, 4, 0x05, 0xD4, 5, 6, 0x11, 0x22, 0x33, 0x44};
    if (auth == PPP_PROTOCOL_PAP) options.insert(options.end(), {3, 4, 0xC0, 0x23});
    if (auth == PPP_PROTOCOL_CHAP) options.insert(options.end(), {3, 5, 0xC2, 0x23, 5});
    Deliver(PPP_PROTOCOL_LCP, Packet(LCP_CONFIGURE_REQUEST, 1, options));
    Deliver(PPP_PROTOCOL_LCP, Packet(LCP_CONFIGURE_ACK, ours, {}));
    ASSERT_EQ(link_->Lcp->State, PPP_OPENED);
    TakeSent();
  }
  bool Traced(const std::string &text) const {
    for (const std::string &t : codes_.DebugTexts())
      if (t == text) return true;
    return false;
  }
  bool TraceContains(const std::string &part) const {
    for (const std::string &t : codes_.DebugTexts())
      if (t.find(part) != std::string::npos) return true;
    return false;
  }

  testfw::Firmware fw_;
  host::StatusCodeRecorder codes_;
  host::Rng rng_;
  std::string password_ = "pap-secret-1";
  PppoeContext *context_ = nullptr;
  PppoeConfigData config_{};
  PppLink *link_ = nullptr;
  size_t live_before_ = 0;
};

}  // namespace ppptest
