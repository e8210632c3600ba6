// PPPoE discovery frame by frame: the PADI the client sends, which PADOs,
// PADSs and PADTs it takes, and which session frames reach PPP.
#include "tests/netupdate/ppp_fixture.h"

namespace ppptest {
namespace {

class DiscoveryTest : public PppLinkTest {
 protected:
  // Discovery as PPPOE_Discovery starts it; returns the PADI's Host-Uniq.
  Bytes SendPadi() {
    // PPPOE_SendPADI is called directly here, so the state in which a PADO is accepted has to be
    // set by hand.
    context_->State = PPPOE_PADI_SENT;
    EXPECT_EQ(PPPOE_SendPADI(context_), EFI_SUCCESS);
    std::vector<Sent> sent = TakeSent();
    EXPECT_EQ(sent.size(), 1u);
    if (sent.empty()) return {};
    Bytes payload = sent[0].Payload();
    EXPECT_EQ(sent[0].Code(), PPPOE_CODE_PADI);
    // A PADI goes to the broadcast address, as the server is not known yet.
    EXPECT_EQ(Bytes(sent[0].frame.begin(), sent[0].frame.begin() + 6), Bytes(6, 0xFF));
    // Service-Name (the configured one), then the 4-byte Host-Uniq.
    size_t name = config_.ServiceNameLength;
    // A tag is a 2-byte type, a 2-byte length and the value, so the first one ends after 4 bytes
    // plus the name.
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 4 + static_cast<long>(name)),
              Cat({Tag(0x0101, name == 0 ? Bytes{} : Text("BIOS"))}));
    // 12 is the 4-byte header of the Service-Name and the 8 bytes of the Host-Uniq tag. With
    // "BIOS" the payload is 16 bytes.
    EXPECT_EQ(payload.size(), 12 + name);
    return Bytes(payload.end() - 4, payload.end());
  }
  // The session id is 0 because the server assigns one only in its PADS.
  Bytes Pado(const Bytes &tags, const uint8_t *from = kServerMac) {
    return Frame(kOwnMac, from, PPPOE_ETHER_DISCOVERY, PPPOE_CODE_PADO, 0, tags);
  }
};

TEST_F(DiscoveryTest, APadoIsTakenOnlyWithItsTagsInOrder) {
  struct Case {
    const char *what;
    bool service_empty;  // the configured name is empty
    bool use_wrong_uniq;
    Bytes extra;
    bool taken;
  } cases[] = {
      {"a good PADO", false, false, {}, true},
      {"an AC-System-Error tag", false, false, Tag(0x0202, Text("busy")), false},
      {"a Host-Uniq of another PADI", false, true, {}, false},
      {"an empty Service-Name for a configured one", false, false, {}, false},
      {"an empty Service-Name for an empty configured one", true, false, {}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The text of the row decides which Service-Name the PADO carries, so rewording a row can
    // change what it tests.
    bool emptyTag = std::string(c.what).find("empty Service-Name") != std::string::npos;
    if (c.service_empty) config_.ServiceNameLength = 0;
    // A PADO that is taken leaves its server name in the config. It is cleared so that no row is
    // measured against a name learned in an earlier one.
    FreeAndClear(&config_.ACName);
    config_.ACNameLength = 0;
    Bytes uniq = SendPadi();
    // Flipping all bits of one byte gives a value that differs from the real one whatever that
    // was.
    if (c.use_wrong_uniq) uniq[0] ^= 0xFF;
    Bytes tags = Cat({Tag(0x0101, emptyTag ? Bytes{} : Text("BIOS")), Tag(0x0102, Text("kellum-ac")), Tag(0x0103, uniq), c.extra});
    DeliverFrame(Pado(tags));
    EXPECT_EQ(context_->State, c.taken ? PPPOE_PADR_SENT : PPPOE_PADI_SENT);
    std::vector<Sent> sent = TakeSent();
    EXPECT_EQ(sent.size(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_EQ(sent[0].Code(), PPPOE_CODE_PADR);
      // The PADR goes to the address the PADO came from, no longer to broadcast.
      EXPECT_EQ(Bytes(sent[0].frame.begin(), sent[0].frame.begin() + 6), Bytes(kServerMac, kServerMac + 6));
    }
    // Restores the length of "BIOS" after the row that set it to 0.
    config_.ServiceNameLength = 4;
  }
  // The timer resends the PADI after an ignored PADO.
  context_->State = PPPOE_PADI_SENT;
  PppoeTimerTick(context_);
  std::vector<Sent> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code(), PPPOE_CODE_PADI);
}

TEST_F(DiscoveryTest, BrokenTagsAreDroppedWithTheirTrace) {
  // A length of -1 keeps the payload's true length in the PPPoE header, and 40 overstates it. The
  // rows break a tag longer than the payload, a header cut to 3 bytes, an end tag that has a
  // value, the frame's own length and the size of the Host-Uniq.
  struct Case {
    Bytes payload;
    int length;
    const char *trace;
  } cases[] = {
      {{0x01, 0x01, 0x00, 0x08, 'B', 'I'}, -1, "Tags is Invalid\n"},
      {{0x01, 0x01, 0x00}, -1, "Tags is Invalid\n"},
      {{0x00, 0x00, 0x00, 0x02, 0, 0}, -1, "Tags is Invalid\n"},
      {{0x01, 0x01, 0x00, 0x00}, 40, "Wrong Length: 40\n"},
      {Cat({Tag(0x0103, {1, 2}), Tag(0x0102, Text("ac"))}), -1, "Host-Uniq tag has wrong length: 2\n"},
  };
  for (const Case &c : cases) {
    // Each row starts from a fresh PADI. SendPadi takes that frame off the list itself, so
    // anything found below would be an answer to the broken PADO.
    SendPadi();
    DeliverFrame(Frame(kOwnMac, kServerMac, PPPOE_ETHER_DISCOVERY, PPPOE_CODE_PADO, 0, c.payload, c.length));
    EXPECT_TRUE(Traced(c.trace)) << c.trace;
    EXPECT_EQ(context_->State, PPPOE_PADI_SENT);
    EXPECT_TRUE(TakeSent().empty());
  }
}

TEST_F(DiscoveryTest, ASecondAccessConcentratorWithAnotherNameIsRefused) {
  Bytes uniq = SendPadi();
  DeliverFrame(Pado(Cat({Tag(0x0101, Text("BIOS")), Tag(0x0102, Text("kellum-ac")), Tag(0x0103, uniq)})));
  ASSERT_EQ(context_->State, PPPOE_PADR_SENT);
  // The PADR has to be removed first, as SendPadi expects to find exactly one frame.
  TakeSent();
  // Discovery again: the name learned first stays.
  uniq = SendPadi();
  // The Host-Uniq is the new one and the service matches, which leaves the other server name as
  // the reason for the refusal.
  DeliverFrame(Pado(Cat({Tag(0x0101, Text("BIOS")), Tag(0x0102, Text("other-ac")), Tag(0x0103, uniq)}), kOtherMac));
  EXPECT_TRUE(Traced("AC Name different with earlier record\n"));
  EXPECT_EQ(context_->State, PPPOE_PADI_SENT);
}

class SessionFramesTest : public DiscoveryTest {
 protected:
  // Walks PADI, PADO, PADR and PADS up to an open session. A failed ASSERT leaves only this
  // function, so the calling test would still run on.
  void Discover() {
    Bytes uniq = SendPadi();
    DeliverFrame(Pado(Cat({Tag(0x0101, Text("BIOS")), Tag(0x0102, Text("kellum-ac")), Tag(0x0103, uniq),
                           Tag(0x0104, {9, 9, 9})})));
    std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    Bytes padr = sent[0].Payload();
    // The PADR carries the cookie back.
    ASSERT_GE(padr.size(), 7u);
    EXPECT_EQ(Bytes(padr.end() - 7, padr.end()), Tag(0x0104, {9, 9, 9}));
    // The offset 12 is the 8-byte Service-Name tag with "BIOS" plus the 4-byte header of the
    // Host-Uniq tag; a name of another length would move it.
    Bytes padrUniq(padr.begin() + 12, padr.begin() + 16);
    Bytes pads = Cat({Tag(0x0101, Text("BIOS")), Tag(0x0103, padrUniq)});
    // A PADS from another MAC address is not ours.
    DeliverFrame(Frame(kOwnMac, kOtherMac, PPPOE_ETHER_DISCOVERY, PPPOE_CODE_PADS, kSession, pads));
    ASSERT_EQ(context_->State, PPPOE_PADR_SENT);
    DeliverFrame(Frame(kOwnMac, kServerMac, PPPOE_ETHER_DISCOVERY, PPPOE_CODE_PADS, kSession, pads));
    ASSERT_EQ(context_->State, PPPOE_SESSION);
    // The PADS also starts LCP, without a further call.
    ASSERT_EQ(link_->Lcp->State, PPP_REQ_SENT);
    // The id is kept in network byte order, so it is read byte by byte and not as a host integer.
    ASSERT_EQ(ReadBe16(reinterpret_cast<const uint8_t *>(&context_->Address.SessionId)), kSession);
  }
};

TEST_F(SessionFramesTest, OnlyFramesOfTheSessionFromItsServerReachPpp) {
  Discover();
  // A valid LCP echo request: any frame let through to PPP would draw a reply, so silence means it
  // was dropped before that. The final frame carries the same bytes and does get its reply.
  Bytes echo = {0xC0, 0x21, LCP_ECHO_REQUEST, 1, 0, 8, 1, 2, 3, 4};
  struct Case {
    const char *what;
    Bytes frame;
    const char *trace;
  } cases[] = {
      {"another server", Frame(kOwnMac, kOtherMac, PPPOE_ETHER_SESSION, 0, kSession, echo), "Packet not from expected server\n"},
      {"another session", Frame(kOwnMac, kServerMac, PPPOE_ETHER_SESSION, 0, 0x4321, echo), "Session id is no match\n"},
      {"a code", Frame(kOwnMac, kServerMac, PPPOE_ETHER_SESSION, 7, kSession, echo), "Session stage packet with non-0 code\n"},
      {"another destination", Frame(kOtherMac, kServerMac, PPPOE_ETHER_SESSION, 0, kSession, echo),
       "Packet is not directly for us\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DeliverFrame(c.frame);
    EXPECT_TRUE(Traced(c.trace));
    EXPECT_TRUE(TakeSent().empty());
  }
  // Dropped frames must not be counted either; the counter moves only for the good frame that
  // follows.
  EXPECT_EQ(context_->SessionFrames, 0u);
  DeliverFrame(Frame(kOwnMac, kServerMac, PPPOE_ETHER_SESSION, 0, kSession, echo));
  EXPECT_EQ(context_->SessionFrames, 1u);
  EXPECT_EQ(TakeSent().size(), 1u);
}

TEST_F(SessionFramesTest, APadtEndsTheSessionOnlyFromItsAccessConcentrator) {
  Discover();
  // The rows share one session, so the PADT that ends it has to stay last.
  struct Case {
    const char *what;
    Bytes frame;
    bool ends;
  } cases[] = {
      {"session id 0", Frame(kOwnMac, kServerMac, PPPOE_ETHER_DISCOVERY, PPPOE_CODE_PADT, 0, {}), false},
      {"another session", Frame(kOwnMac, kServerMac, PPPOE_ETHER_DISCOVERY, PPPOE_CODE_PADT, 0x4321, {}), false},
      {"another MAC address", Frame(kOwnMac, kOtherMac, PPPOE_ETHER_DISCOVERY, PPPOE_CODE_PADT, kSession, {}), false},
      {"broadcast", Frame(Bytes(6, 0xFF).data(), kServerMac, PPPOE_ETHER_DISCOVERY, PPPOE_CODE_PADT, kSession, {}), false},
      {"the access concentrator", Frame(kOwnMac, kServerMac, PPPOE_ETHER_DISCOVERY, PPPOE_CODE_PADT, kSession, {}), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DeliverFrame(c.frame);
    EXPECT_EQ(context_->State, c.ends ? PPPOE_TERMINATED : PPPOE_SESSION);
    // A PADT from the server is recorded as a discovery failure, even though the session was
    // already open.
    EXPECT_EQ(context_->Failure, c.ends ? PPPOE_FAIL_DISCOVERY : PPPOE_FAIL_NONE);
  }
  // Ended by the peer: no PADT of ours follows.
  PPPOETerminate(context_);
  EXPECT_TRUE(TakeSent().empty());
}

TEST_F(SessionFramesTest, TerminateSendsPadtFromASession) {
  Discover();
  PPPOETerminate(context_);
  std::vector<Sent> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code(), PPPOE_CODE_PADT);
  // Offset 16 is the session id: 14 bytes of Ethernet header, then the version/type byte and the
  // code.
  EXPECT_EQ(ReadBe16(sent[0].frame.data() + 16), kSession);
  EXPECT_EQ(context_->State, PPPOE_IDLE);
}

TEST_F(DiscoveryTest, TagsStopShortOfTheirLimit) {
  UINT8 *bytes = PppoeNewDiscoveryFrame(context_, nullptr, PPPOE_CODE_PADI, 0);
  ASSERT_NE(bytes, nullptr);
  PppoeFrame frame = {bytes, 0};
  // The 12 bytes left over are this tag's own 4-byte header and the 8 bytes of the Host-Uniq tag,
  // so the two together fill the limit exactly.
  Bytes value(PPPOE_MAX_TAGS - 12, 'x');
  EXPECT_EQ(PPPOE_AddTag(&frame, 0x0101, value.data(), static_cast<UINT32>(value.size())), EFI_SUCCESS);
  EXPECT_EQ(PPPOE_AddTag(&frame, 0x0103, "abcd", 4), EFI_SUCCESS);
  EXPECT_EQ(frame.PayloadLength, PPPOE_MAX_TAGS);
  // Even an empty tag needs 4 bytes for its header, so it no longer fits.
  EXPECT_EQ(PPPOE_AddTag(&frame, 0x0103, "", 0), EFI_ABORTED);
  // The frame was built but never sent, so the test has to free it.
  PppoeFreeFrame(bytes);
}

}  // namespace
}  // namespace ppptest
