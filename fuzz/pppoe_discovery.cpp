// The PPPoE client's discovery: the input is one received frame (Ethernet
// header first, in a heap block of exactly its length), handed to a client
// that sent a PADI, one that sent a PADR, and one in a session. Every read
// stays in the frame, tags are taken only whole, a PADO or PADS moves the
// state on only by the rules, and nothing is left behind.
#include "fuzz/pppoe_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace pppoefuzz;
  TheHost();
  auto *frame = static_cast<UINT8 *>(std::malloc(size == 0 ? 1 : size));
  if (size != 0) std::memcpy(frame, data, size);
  for (UINT16 state : {PPPOE_PADI_SENT, PPPOE_PADR_SENT, PPPOE_SESSION}) {
    Session s;
    PppoeContext *c = s.context;
    c->State = state;
    c->PPPOEHostUniq = 1;
    UINT8 session[2] = {0x00, 0x01};
    std::memcpy(&c->Address.SessionId, session, 2);
    if (state == PPPOE_SESSION) c->Link->Lcp->State = PPP_OPENED;
    PppoeHandleFrame(c, frame, static_cast<UINT32>(size));
    if (c->State == PPPOE_PADR_SENT && state == PPPOE_PADI_SENT && c->Config->ACName == nullptr)
      Fail("a PADO was taken without an AC-Name");
    if (c->State == PPPOE_SESSION && state == PPPOE_PADR_SENT && c->Address.SessionId == 0)
      Fail("a session without a session id");
    PPPOETerminate(c);
  }
  std::free(frame);
  return 0;
}
