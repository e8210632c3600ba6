// The PPP link inside a PPPoE session: the input is a run of session frames
// from the access concentrator, each a 16-bit little-endian length and that
// many bytes (a PPP protocol and packet: LCP, PAP, CHAP, IPCP or another),
// delivered in order to a session whose LCP starts in the state the first
// byte names, with the timer ticking between frames. Every option walk
// stays in its packet, every answer is a well-formed frame, the peer's
// address is never taken as ours from its own request, and nothing is left
// behind.
#include <span>
#include <vector>

#include "fuzz/pppoe_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace pppoefuzz;
  TheHost();
  if (size == 0) return 0;
  Session s;
  PppoeContext *c = s.context;
  PppLink *link = c->Link;
  c->State = PPPOE_SESSION;
  UINT8 session[2] = {0x00, 0x01};
  std::memcpy(&c->Address.SessionId, session, 2);
  static const UINT16 kStates[] = {PPP_REQ_SENT, PPP_ACK_RCVD, PPP_ACK_SENT, PPP_OPENED, PPP_CLOSING, PPP_STOPPING};
  link->Lcp->State = kStates[data[0] % 6];
  link->Phase = static_cast<UINT16>(1 + (data[0] >> 4) % 4);
  link->Ipcp->State = static_cast<UINT8>(5 + (data[0] >> 6) % 5);
  link->StartFlag = 1;
  size_t at = 1;
  while (at + 2 <= size) {
    size_t length = data[at] | (data[at + 1] << 8);
    at += 2;
    if (length > size - at) length = size - at;
    // The frame as it comes from the access concentrator.
    std::vector<UINT8> frame(PPPOE_HEADER_SIZE + length);
    std::memcpy(frame.data(), kOwnMac, 6);
    std::memcpy(frame.data() + 6, kServerMac, 6);
    frame[12] = 0x88;
    frame[13] = 0x64;
    frame[14] = 0x11;
    frame[15] = 0;
    frame[16] = 0;
    frame[17] = 1;
    frame[18] = static_cast<UINT8>(length >> 8);
    frame[19] = static_cast<UINT8>(length);
    if (length != 0) std::memcpy(frame.data() + PPPOE_HEADER_SIZE, data + at, length);
    at += length;
    // Heap copies of exactly the frame's size, so that a read past it shows.
    auto *copy = static_cast<UINT8 *>(std::malloc(frame.size()));
    std::memcpy(copy, frame.data(), frame.size());
    UINT8 before[4];
    std::memcpy(before, link->Ipcp->LocalAddress.Addr, 4);
    BOOLEAN request = length >= 3 && copy[20] == 0x80 && copy[21] == 0x21 && copy[22] == LCP_CONFIGURE_REQUEST;
    PppoeHandleFrame(c, copy, static_cast<UINT32>(frame.size()));
    if (request && std::memcmp(before, link->Ipcp->LocalAddress.Addr, 4) != 0)
      Fail("the peer's request changed our address");
    std::free(copy);
    PppoeTimerTick(c);
  }
  return 0;
}
