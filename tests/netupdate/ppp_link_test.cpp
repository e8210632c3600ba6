// The PPP link inside a PPPoE session, frame by frame: LCP's option checks
// and state table with the restart timer, PAP and CHAP, and IPCP. Frames
// come from a capture of the link (no adapter), answers are read back from
// what the client sent.
#include <mbedtls/md5.h>

#include "tests/netupdate/ppp_fixture.h"

namespace ppptest {
namespace {

// The 14 bytes expected here are a 4-byte header (code, identifier, length), the 4-byte MRU option
// and the 6-byte magic number option. The checks on fixed offsets hold only while the options keep
// that order and no other is added.
TEST_F(PppLinkTest, OurConfigureRequestCarriesTheMruAndOneMagicNumberForTheLink) {
  OpenSession();
  ASSERT_EQ(CheckPPPOutput(link_, 1), EFI_SUCCESS);
  std::vector<Sent> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Type(), PPPOE_ETHER_SESSION);
  EXPECT_EQ(sent[0].Protocol(), PPP_PROTOCOL_LCP);
  Bytes ppp = sent[0].Ppp();
  ASSERT_EQ(ppp.size(), 14u);
  EXPECT_EQ(ppp[0], LCP_CONFIGURE_REQUEST);
  EXPECT_EQ(ReadBe16(&ppp[2]), 14);
  // 0x05D4 is 1492: the 1500 bytes of an Ethernet payload less the 6-byte PPPoE header and the
  // 2-byte PPP protocol.
  EXPECT_EQ(Bytes(ppp.begin() + 4, ppp.begin() + 8), (Bytes{1, 4, 0x05, 0xD4}));
  EXPECT_EQ(ppp[8], 5);
  EXPECT_EQ(ppp[9], 6);
  Bytes magic(ppp.begin() + 10, ppp.end());
  EXPECT_NE(magic, (Bytes{0, 0, 0, 0}));
  // A second request (a Nak of the first) carries the same magic number.
  Deliver(PPP_PROTOCOL_LCP, Packet(LCP_CONFIGURE_NAK, ppp[1], {1, 4, 0x05, 0xD4}));
  // The Nak alone brings out the next request; CheckPPPOutput is not called again.
  sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  Bytes again = sent[0].Ppp();
  EXPECT_EQ(Bytes(again.begin() + 10, again.end()), magic);
  // The new request needs its own identifier, so that a late answer to the first can be told from
  // an answer to this one.
  EXPECT_NE(again[1], ppp[1]);
}

// The peer's Configure-Request, one option set a row: what the client
// answers (code and options), and the authentication it then runs.
TEST_F(PppLinkTest, PeerRequestOptionsAreAnsweredByTheTable) {
  // In the Ack rows answered stays empty, because the expected options are then the row's own. In
  // each refused or discarded row auth is 0: a protocol that was not acknowledged must not be
  // stored.
  struct Case {
    const char *what;
    Bytes options;
    int answer;  // a code, or -1 for none (discarded)
    Bytes answered;  // options of a Nak or Reject
    uint16_t auth;
  } cases[] = {
      {"no options", {}, LCP_CONFIGURE_ACK, {}, 0},
      {"MRU, magic and PAP", {1, 4, 0x05, 0xD4, 5, 6, 1, 2, 3, 4, 3, 4, 0xC0, 0x23}, LCP_CONFIGURE_ACK, {}, PPP_PROTOCOL_PAP},
      {"CHAP with MD5", {3, 5, 0xC2, 0x23, 5}, LCP_CONFIGURE_ACK, {}, PPP_PROTOCOL_CHAP},
      {"MS-CHAP: CHAP with MD5 proposed", {3, 5, 0xC2, 0x23, 0x81}, LCP_CONFIGURE_NAK, {3, 5, 0xC2, 0x23, 5}, 0},
      {"EAP: PAP proposed", {3, 4, 0xC2, 0x27}, LCP_CONFIGURE_NAK, {3, 4, 0xC0, 0x23}, 0},
      {"PFC, ACFC and FCS taken", {7, 2, 8, 2, 9, 3, 1}, LCP_CONFIGURE_ACK, {}, 0},
      {"an unknown option rejected", {1, 4, 0x05, 0xD4, 13, 3, 6}, LCP_CONFIGURE_REJECT, {13, 3, 6}, 0},
      {"an MRU of the wrong length rejected", {1, 3, 0x05}, LCP_CONFIGURE_REJECT, {1, 3, 0x05}, 0},
      {"a Nak before a Reject", {13, 3, 6, 3, 4, 0xC2, 0x27}, LCP_CONFIGURE_NAK, {3, 4, 0xC0, 0x23}, 0},
      {"an option of length 0", {1, 0, 0x05, 0xD4}, -1, {}, 0},
      {"an option of length 1", {7, 1}, -1, {}, 0},
      {"an option past the packet", {1, 4, 0x05}, -1, {}, 0},
      {"a lone type byte", {7}, -1, {}, 0},
      {"an authentication option cut short", {3, 2}, LCP_CONFIGURE_NAK, {3, 4, 0xC0, 0x23}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    OpenSession();
    // The rows share one link, and an earlier row may have left PAP or CHAP here.
    link_->AuthProtocol = 0;
    // Drops what opening the session may have sent, so that the count below covers answers only.
    TakeSent();
    // Taken before the frame, as the check below is for a rise of exactly one and not for a total.
    uint16_t discards = link_->Lcp->DiscardCount;
    Deliver(PPP_PROTOCOL_LCP, Packet(LCP_CONFIGURE_REQUEST, 0x42, c.options));
    std::vector<Sent> sent = TakeSent();
    // An option list that cannot be walked gets no answer at all: the packet is counted as
    // discarded and the state stays where it was.
    if (c.answer < 0) {
      EXPECT_TRUE(sent.empty());
      EXPECT_EQ(link_->Lcp->DiscardCount, discards + 1);
      EXPECT_EQ(link_->Lcp->State, PPP_REQ_SENT);
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    Bytes ppp = sent[0].Ppp();
    EXPECT_EQ(ppp[0], c.answer);
    // The answer repeats the peer's identifier, which is how the peer matches it to its request.
    EXPECT_EQ(ppp[1], 0x42);
    Bytes options(ppp.begin() + 4, ppp.end());
    // An Ack returns the whole list byte for byte, while a Nak or Reject holds just the options at
    // fault. For MRU plus option 13 the Reject is {13, 3, 6}, without the MRU.
    EXPECT_EQ(options, c.answer == LCP_CONFIGURE_ACK ? c.options : c.answered);
    EXPECT_EQ(link_->Lcp->State, c.answer == LCP_CONFIGURE_ACK ? PPP_ACK_SENT : PPP_REQ_SENT);
    EXPECT_EQ(link_->AuthProtocol, c.auth);
  }
}

// A request with our own magic number hints at a looped-back line. The client answers with a Nak
// that proposes another value, and keeps its own number unchanged, since the earlier request
// already carried it on this link.
TEST_F(PppLinkTest, OurOwnMagicNumberInThePeerRequestIsAnsweredWithANewOne) {
  OpenSession();
  uint32_t ours = link_->Lcp->Options.Magic;
  Bytes magic = {static_cast<uint8_t>(ours >> 24), static_cast<uint8_t>(ours >> 16), static_cast<uint8_t>(ours >> 8),
                 static_cast<uint8_t>(ours)};
  Deliver(PPP_PROTOCOL_LCP, Packet(LCP_CONFIGURE_REQUEST, 9, Cat({{5, 6}, magic})));
  std::vector<Sent> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  Bytes ppp = sent[0].Ppp();
  ASSERT_EQ(ppp.size(), 10u);
  EXPECT_EQ(ppp[0], LCP_CONFIGURE_NAK);
  EXPECT_EQ(ppp[4], 5);
  EXPECT_NE(Bytes(ppp.begin() + 6, ppp.end()), magic);
  EXPECT_EQ(link_->Lcp->Options.Magic, ours);
}

// The reply is 10 bytes long: 4 of header, 4 of magic number and the 2 data bytes. The peer's AA
// BB CC DD is replaced by our number, the data "hi" comes back as sent, and answering leaves the
// state alone.
TEST_F(PppLinkTest, EchoRequestsAreAnsweredWithOurMagicInEveryStateFromReqSentToOpened) {
  for (uint16_t state : {PPP_REQ_SENT, PPP_ACK_RCVD, PPP_ACK_SENT, PPP_OPENED}) {
    SCOPED_TRACE(state);
    OpenSession();
    // The state is set by hand, so each pass tests only how the echo is handled and not the way
    // into that state.
    link_->Lcp->State = state;
    Deliver(PPP_PROTOCOL_LCP, Packet(LCP_ECHO_REQUEST, 0x33, {0xAA, 0xBB, 0xCC, 0xDD, 'h', 'i'}));
    std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    Bytes ppp = sent[0].Ppp();
    uint32_t m = link_->Lcp->Options.Magic;
    EXPECT_EQ(ppp, (Bytes{LCP_ECHO_REPLY, 0x33, 0, 10, static_cast<uint8_t>(m >> 24), static_cast<uint8_t>(m >> 16),
                          static_cast<uint8_t>(m >> 8), static_cast<uint8_t>(m), 'h', 'i'}));
    EXPECT_EQ(link_->Lcp->State, state);
  }
  // Too short to hold a magic number: not answered.
  Deliver(PPP_PROTOCOL_LCP, Packet(LCP_ECHO_REQUEST, 0x34, {1, 2}));
  // The last pass left the link in PPP_OPENED, so the silence comes from the length and not from
  // the state.
  EXPECT_TRUE(TakeSent().empty());
}

TEST_F(PppLinkTest, AnUnknownProtocolGetsAProtocolRejectOfSixMoreThanItsLength) {
  OpenLcp(0);
  Bytes ccp = Packet(1, 5, {0x11, 4, 1, 2});  // compression control, 8 bytes
  Deliver(0x80FD, ccp);
  std::vector<Sent> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  Bytes ppp = sent[0].Ppp();
  EXPECT_EQ(ppp[0], LCP_PROTOCOL_REJECT);
  // For the 8-byte packet the length is 14: the 4-byte header, the 2 bytes of the rejected
  // protocol number and the packet itself.
  EXPECT_EQ(ReadBe16(&ppp[2]), 6 + ccp.size());
  EXPECT_EQ(Bytes(ppp.begin() + 4, ppp.end()), Cat({{0x80, 0xFD}, ccp}));
}

TEST_F(PppLinkTest, ALostConfigureRequestIsSentAgainUntilTheCounterRunsOut) {
  OpenSession();
  ASSERT_EQ(CheckPPPOutput(link_, 1), EFI_SUCCESS);
  ASSERT_EQ(TakeSent().size(), 1u);
  // The request taken above counts as the first, so the total can be compared with
  // PPP_MAX_CONFIGURE directly.
  size_t requests = 1;
  // The loop normally ends when a tick records the failure. At half a second a tick, 200 ticks are
  // 100 seconds of link time, a bound that keeps a client that never gives up from hanging the
  // test.
  for (int tick = 0; tick < 200 && context_->Failure == PPPOE_FAIL_NONE; ++tick) {
    PppoeTimerTick(context_);
    for (const Sent &s : TakeSent()) {
      EXPECT_EQ(s.Ppp()[0], LCP_CONFIGURE_REQUEST);
      ++requests;
    }
    // Three seconds (six ticks) between sends.
    if (tick == 4) {
      // Ticks count from 0, so five have passed here and the resend is not yet due.
      EXPECT_EQ(requests, 1u);
    }
    if (tick == 5) {
      // This is the sixth tick, the one on which the second request must go out.
      EXPECT_EQ(requests, 2u);
    }
  }
  EXPECT_EQ(requests, PPP_MAX_CONFIGURE);
  EXPECT_EQ(link_->Lcp->State, PPP_STOPPED);
  EXPECT_EQ(context_->Failure, PPPOE_FAIL_LCP);
}

TEST_F(PppLinkTest, AnAckOfAnotherIdentifierDoesNotOpenTheLink) {
  OpenSession();
  ASSERT_EQ(CheckPPPOutput(link_, 1), EFI_SUCCESS);
  uint8_t ours = TakeSent()[0].Ppp()[1];
  // The cast lets identifier 255 wrap to 0, which still differs from ours.
  Deliver(PPP_PROTOCOL_LCP, Packet(LCP_CONFIGURE_ACK, static_cast<uint8_t>(ours + 1), {}));
  EXPECT_EQ(link_->Lcp->State, PPP_REQ_SENT);
  Deliver(PPP_PROTOCOL_LCP, Packet(LCP_CONFIGURE_ACK, ours, {}));
  EXPECT_EQ(link_->Lcp->State, PPP_ACK_RCVD);
}

TEST_F(PppLinkTest, ControlPacketsWhoseLengthFieldPassesTheFrameAreDropped) {
  OpenLcp(0);
  // The rows cover a length above the bytes present (40 for 8), one below the 4-byte header (3),
  // and a packet too short to hold a length at all.
  struct Case {
    uint16_t protocol;
    Bytes packet;
  } cases[] = {
      {PPP_PROTOCOL_LCP, {LCP_ECHO_REQUEST, 1, 0, 40, 1, 2, 3, 4}},
      {PPP_PROTOCOL_LCP, {LCP_ECHO_REQUEST, 1, 0, 3}},
      {PPP_PROTOCOL_LCP, {LCP_ECHO_REQUEST, 1}},
      {PPP_PROTOCOL_IPCP, {LCP_CONFIGURE_REQUEST, 1, 0, 10, 3, 6, 1}},
      {PPP_PROTOCOL_CHAP, {1, 1, 0, 30, 16}},
      {PPP_PROTOCOL_PAP, {2, 1, 0, 9}},
  };
  for (const Case &c : cases) {
    Deliver(c.protocol, c.packet);
    EXPECT_TRUE(TakeSent().empty());
  }
  // Checked once after all rows: they share the opened link, so a single row that disturbed LCP
  // would show here.
  EXPECT_EQ(link_->Lcp->State, PPP_OPENED);
  // The PPPoE payload length past the frame: the frame is dropped whole.
  Bytes payload = {0xC0, 0x21, LCP_ECHO_REQUEST, 1, 0, 8, 1, 2, 3, 4};
  // The echo request inside is well formed and would be answered; the 40 in the PPPoE length
  // field, against 10 bytes of payload, is the one thing wrong with the frame.
  DeliverFrame(Frame(kOwnMac, kServerMac, PPPOE_ETHER_SESSION, 0, kSession, payload, 40));
  EXPECT_TRUE(TakeSent().empty());
  EXPECT_TRUE(Traced("Packet is Invalid\n"));
}

TEST_F(PppLinkTest, PapSendsNameAndPasswordAndTracesNeither) {
  OpenLcp(PPP_PROTOCOL_PAP);
  // The phase is set by hand, and CheckPPPOutput then sends what that phase calls for, here the
  // PAP request.
  link_->Phase = PPP_PHASE_PAP;
  // Clears the trace of the LCP exchange, so that the searches below look at PAP alone.
  codes_.Clear();
  ASSERT_EQ(CheckPPPOutput(link_, 1), EFI_SUCCESS);
  std::vector<Sent> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Protocol(), PPP_PROTOCOL_PAP);
  Bytes ppp = sent[0].Ppp();
  EXPECT_EQ(ppp[0], 1);
  // With the 12-byte password this is 25: 4 bytes of header, one length byte for each text, 7 for
  // the name and 12 for the password.
  EXPECT_EQ(ReadBe16(&ppp[2]), 6 + 7 + password_.size());
  EXPECT_EQ(Bytes(ppp.begin() + 4, ppp.end()), Cat({{7}, Text("papuser"), {12}, Text("pap-secret-1")}));
  EXPECT_FALSE(TraceContains("pap-secret-1"));
  EXPECT_FALSE(TraceContains("70 61 70 2D 73"));  // the password's bytes in hex
  EXPECT_FALSE(TraceContains("C0 23 "));         // no PAP packet is dumped
  EXPECT_EQ(link_->Pap->State, PAP_REQUEST_SENT);
  // The typed password was cleared when the link took it.
  EXPECT_EQ(config_.Login_Password[0], 0);
  // A Nak of another request changes nothing; the Nak of ours fails PAP.
  Deliver(PPP_PROTOCOL_PAP, Packet(3, static_cast<uint8_t>(ppp[1] + 1), {0}));
  EXPECT_EQ(link_->Pap->State, PAP_REQUEST_SENT);
  Deliver(PPP_PROTOCOL_PAP, Packet(3, ppp[1], {0}));
  EXPECT_EQ(link_->Pap->State, PAP_FAILED);
}

// The identifier is read from the request just sent, because an answer with another one is
// ignored. The Ack itself must start IPCP; no output call comes between.
TEST_F(PppLinkTest, PapAckStartsIpcp) {
  OpenLcp(PPP_PROTOCOL_PAP);
  link_->Phase = PPP_PHASE_PAP;
  ASSERT_EQ(CheckPPPOutput(link_, 1), EFI_SUCCESS);
  uint8_t id = TakeSent()[0].Ppp()[1];
  Deliver(PPP_PROTOCOL_PAP, Packet(2, id, {0}));
  EXPECT_EQ(link_->Ipcp->State, PPP_REQ_SENT);
}

TEST_F(PppLinkTest, AChapChallengeIsAnsweredWithMd5OfIdentifierPasswordAndValue) {
  OpenLcp(PPP_PROTOCOL_CHAP);
  link_->Phase = PPP_PHASE_CHAP;
  codes_.Clear();
  Bytes value = {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The body is the value's size, the value, then the server's name. The name takes no part in the
  // digest.
  Deliver(PPP_PROTOCOL_CHAP, Packet(1, 7, Cat({{16}, value, Text("kellum-ac")})));
  std::vector<Sent> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Protocol(), PPP_PROTOCOL_CHAP);
  Bytes ppp = sent[0].Ppp();
  // The digest covers the identifier byte, the password and the challenge value, joined in this
  // order without separators.
  Bytes input = Cat({{7}, Text(password_.c_str()), value});
  uint8_t digest[16];
  ASSERT_EQ(mbedtls_md5_ret(input.data(), input.size(), digest), 0);
  // The length is 28: 4 bytes of header, 1 for the digest's size, 16 of digest and 7 of user name.
  EXPECT_EQ(ppp, Cat({{2, 7, 0, static_cast<uint8_t>(21 + 7), 16}, Bytes(digest, digest + 16), Text("papuser")}));
  EXPECT_FALSE(TraceContains(password_));
  // Neither the challenge nor the response is dumped; LCP frames are.
  EXPECT_FALSE(TraceContains("C2 23 "));
  // Shows that frames are being dumped at all; without it the missing C2 23 above would prove
  // nothing.
  Deliver(PPP_PROTOCOL_LCP, Packet(LCP_ECHO_REQUEST, 0x35, {1, 2, 3, 4}));
  EXPECT_TRUE(TraceContains("C0 21 09 35 "));
  TakeSent();
  // A value size past the packet is not answered.
  Deliver(PPP_PROTOCOL_CHAP, Packet(1, 8, {40, 1, 2, 3}));
  // The size byte claims 40 bytes where 3 follow.
  EXPECT_TRUE(TakeSent().empty());
  // Success moves IPCP on; a Failure fails CHAP.
  Deliver(PPP_PROTOCOL_CHAP, Packet(3, 7, {}));
  EXPECT_EQ(link_->Ipcp->State, PPP_ACK_RCVD);
  Deliver(PPP_PROTOCOL_CHAP, Packet(4, 7, {}));
  EXPECT_EQ(link_->Chap->State, CHAP_FAILED);
}

TEST_F(PppLinkTest, ChapBeforeLcpIsOpenedIsIgnored) {
  OpenSession();
  // CHAP is chosen and the challenge is well formed, which leaves the LCP state as the one reason
  // to ignore both packets. IPCP must stay at 0, not started, even after a Success.
  link_->AuthProtocol = PPP_PROTOCOL_CHAP;
  Deliver(PPP_PROTOCOL_CHAP, Packet(1, 7, {4, 1, 2, 3, 4}));
  EXPECT_TRUE(TakeSent().empty());
  Deliver(PPP_PROTOCOL_CHAP, Packet(3, 7, {}));
  EXPECT_EQ(link_->Ipcp->State, 0);
}

class IpcpTest : public PppLinkTest {
 protected:
  // IPCP as the session starts it without authentication.
  Bytes StartIpcp() {
    // Returns the first request, since the tests need its identifier to answer it. The checks are
    // EXPECT because GoogleTest allows ASSERT only in functions that return void, so an empty
    // result has to be handled.
    OpenLcp(0);
    link_->Ipcp->State = PPP_REQ_SENT;
    link_->Phase = PPP_PHASE_IPCP;
    EXPECT_EQ(CheckPPPOutput(link_, 1), EFI_SUCCESS);
    std::vector<Sent> sent = TakeSent();
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? Bytes() : sent[0].Ppp();
  }
};

TEST_F(IpcpTest, TheNakGivesAddressAndDnsServersAndTheAckOpensIpcp) {
  Bytes first = StartIpcp();
  // The length is 4 plus three options of 6 bytes: address (3), primary DNS (129) and secondary
  // DNS (131). Zeros ask the peer to supply the values. Comparing first[1] with itself leaves the
  // identifier open.
  EXPECT_EQ(first, (Bytes{1, first[1], 0, 22, 3, 6, 0, 0, 0, 0, 129, 6, 0, 0, 0, 0, 131, 6, 0, 0, 0, 0}));
  Bytes suggested = {3, 6, 10, 213, 1, 10, 129, 6, 10, 213, 1, 53, 131, 6, 10, 213, 1, 54};
  Deliver(PPP_PROTOCOL_IPCP, Packet(LCP_CONFIGURE_NAK, first[1], suggested));
  std::vector<Sent> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  Bytes second = sent[0].Ppp();
  EXPECT_EQ(Bytes(second.begin() + 4, second.end()), suggested);
  // The peer's request names its own address: acknowledged, never ours.
  Deliver(PPP_PROTOCOL_IPCP, Packet(LCP_CONFIGURE_REQUEST, 1, {3, 6, 10, 213, 1, 1}));
  sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Ppp()[0], LCP_CONFIGURE_ACK);
  // Acknowledging the peer is one half of the exchange; IPCP opens only when our own request is
  // acknowledged too.
  EXPECT_EQ(link_->Ipcp->State, PPP_ACK_SENT);
  // The Ack must name the second request, as the Nak has already used up the first.
  Deliver(PPP_PROTOCOL_IPCP, Packet(LCP_CONFIGURE_ACK, second[1], suggested));
  EXPECT_EQ(link_->Ipcp->State, PPP_OPENED);
  EXPECT_EQ(Bytes(link_->Ipcp->LocalAddress.Addr, link_->Ipcp->LocalAddress.Addr + 4), (Bytes{10, 213, 1, 10}));
  EXPECT_EQ(Bytes(link_->Ipcp->PrimaryDns.Addr, link_->Ipcp->PrimaryDns.Addr + 4), (Bytes{10, 213, 1, 53}));
}

TEST_F(IpcpTest, ARejectedDnsOptionIsLeftOutOfTheNextRequest) {
  Bytes first = StartIpcp();
  Deliver(PPP_PROTOCOL_IPCP, Packet(LCP_CONFIGURE_REJECT, first[1], {131, 6, 0, 0, 0, 0}));
  std::vector<Sent> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  Bytes second = sent[0].Ppp();
  // Two options are left: 4 + 2 * 6 = 16. With the address alone it is 10.
  EXPECT_EQ(ReadBe16(&second[2]), 16);
  EXPECT_EQ(Bytes(second.begin() + 4, second.end()), (Bytes{3, 6, 0, 0, 0, 0, 129, 6, 0, 0, 0, 0}));
  // Both DNS options rejected: the address alone.
  Deliver(PPP_PROTOCOL_IPCP, Packet(LCP_CONFIGURE_REJECT, second[1], {129, 6, 0, 0, 0, 0}));
  sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(ReadBe16(&sent[0].Ppp()[2]), 10);
  // A Reject of an older request is not taken.
  Deliver(PPP_PROTOCOL_IPCP, Packet(LCP_CONFIGURE_REJECT, first[1], {3, 6, 0, 0, 0, 0}));
  // This Reject names the address, which would stop IPCP if it were taken, so the unchanged state
  // below shows that the old identifier was noticed.
  EXPECT_TRUE(TakeSent().empty());
  EXPECT_EQ(link_->Ipcp->State, PPP_REQ_SENT);
}

// IPCP can do without the DNS options but not without an address, so this Reject stops it and
// takes LCP down as well. Failure is read after a timer tick.
TEST_F(IpcpTest, ARejectedAddressClosesIpcpAndLcp) {
  Bytes first = StartIpcp();
  Deliver(PPP_PROTOCOL_IPCP, Packet(LCP_CONFIGURE_REJECT, first[1], {3, 6, 0, 0, 0, 0}));
  EXPECT_EQ(link_->Ipcp->State, PPP_STOPPED);
  EXPECT_EQ(link_->Lcp->State, PPP_STOPPED);
  PppoeTimerTick(context_);
  EXPECT_NE(context_->Failure, PPPOE_FAIL_NONE);
}

// A DNS option in the peer's request is rejected as well: next to a good address, the Reject
// returns the DNS option alone. An address option of length 4 is rejected, while lengths 0 and 1,
// which cannot be stepped over, get no answer.
TEST_F(IpcpTest, PeerRequestOptionsOtherThanAddressAndDnsAreRejected) {
  StartIpcp();
  struct Case {
    Bytes options;
    int answer;
    Bytes answered;
  } cases[] = {
      {{2, 6, 0, 0x2D, 0x0F, 0x01}, LCP_CONFIGURE_REJECT, {2, 6, 0, 0x2D, 0x0F, 0x01}},
      {{3, 6, 10, 213, 1, 1, 129, 6, 0, 0, 0, 0}, LCP_CONFIGURE_REJECT, {129, 6, 0, 0, 0, 0}},
      {{3, 4, 10, 213}, LCP_CONFIGURE_REJECT, {3, 4, 10, 213}},
      {{3, 0, 10, 213}, -1, {}},
      {{3, 1}, -1, {}},
      {{3, 6, 10, 213, 1, 1}, LCP_CONFIGURE_ACK, {3, 6, 10, 213, 1, 1}},
  };
  for (const Case &c : cases) {
    // Puts each row back to the same start, whatever state the row before it left.
    link_->Ipcp->State = PPP_REQ_SENT;
    Deliver(PPP_PROTOCOL_IPCP, Packet(LCP_CONFIGURE_REQUEST, 3, c.options));
    std::vector<Sent> sent = TakeSent();
    if (c.answer < 0) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    Bytes ppp = sent[0].Ppp();
    EXPECT_EQ(ppp[0], c.answer);
    EXPECT_EQ(Bytes(ppp.begin() + 4, ppp.end()), c.answered);
  }
  // No address from the peer's requests, not even the acknowledged one, may end up as our own.
  EXPECT_EQ(Bytes(link_->Ipcp->LocalAddress.Addr, link_->Ipcp->LocalAddress.Addr + 4), (Bytes{0, 0, 0, 0}));
}

}  // namespace
}  // namespace ppptest

namespace ppptest {
namespace {

class EmptyPasswordTest : public PppLinkTest {
 protected:
  // GoogleTest runs the constructor before SetUp, so the password is already empty when SetUp
  // runs.
  EmptyPasswordTest() { password_.clear(); }
};

TEST_F(EmptyPasswordTest, PapRequestHoldsAZeroPasswordLength) {
  OpenLcp(PPP_PROTOCOL_PAP);
  link_->Phase = PPP_PHASE_PAP;
  ASSERT_EQ(CheckPPPOutput(link_, 1), EFI_SUCCESS);
  // With at() a missing frame throws and fails the test, where an index would read past the end.
  Bytes ppp = TakeSent().at(0).Ppp();
  EXPECT_EQ(ReadBe16(&ppp[2]), 6 + 7);
  // The length byte of the empty password is still sent, so the packet is 4 + 1 + 7 + 1 = 13
  // bytes.
  EXPECT_EQ(Bytes(ppp.begin() + 4, ppp.end()), Cat({{7}, Text("papuser"), {0}}));
}

TEST(PppoeConfig, NamesAndPasswordsLongerThanTheirFieldsAreRefused) {
  testfw::Firmware fw;
  // 40 characters is the longest name or password taken, and 41 in either one is enough to refuse
  // both.
  struct Case {
    size_t name, password;
    EFI_STATUS want;
  } cases[] = {{40, 40, EFI_SUCCESS}, {41, 3, EFI_INVALID_PARAMETER}, {3, 41, EFI_INVALID_PARAMETER}};
  for (const Case &c : cases) {
    auto *context = static_cast<PppoeContext *>(AllocZeroPool(sizeof(PppoeContext)));
    ASSERT_NE(context, nullptr);
    PppoeConfigData config{};
    // Without room for its zero a text fills the whole field.
    std::memset(config.Login_Name, 'n', c.name);
    std::memset(config.Login_Password, 'p', c.password);
    EXPECT_EQ(PppoeConfigInit(context, &config), c.want) << c.name << " " << c.password;
    if (c.want == EFI_SUCCESS) {
      EXPECT_EQ(config.LoginNameLength, 40);
      EXPECT_EQ(context->Link->Pap->PasswordLength, 40);
    }
    // Runs for the refused rows too, so the context must be fit to free after a failed
    // PppoeConfigInit.
    PppoeFreeContext(context);
  }
}

}  // namespace
}  // namespace ppptest
