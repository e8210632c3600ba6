// PPP authentication of the client to the access concentrator: PAP's
// Authenticate-Request, and CHAP's Response with MD5. Neither the password
// nor anything made from it goes to the trace.
#include <mbedtls/md.h>

#include "netupdate/ppp.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"

EFI_STATUS Md5Digest(const UINT8 *Input, UINT8 *Output, UINTN Length) {
  if (Length > 0xFFFF) return EFI_INVALID_PARAMETER;
  const mbedtls_md_info_t *info = mbedtls_md_info_from_type(MBEDTLS_MD_MD5);
  if (info == nullptr) return EFI_UNSUPPORTED;
  return mbedtls_md(info, Input, Length, Output) == 0 ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

EFI_STATUS PAP_Send_Authentication(PppLink *Link) {
  DebugPrint(0, "PAP Send Authentication\n");
  PapService *pap = Link->Pap;
  UINT8 data[2 + 2 * PPPOE_TEXT_MAX];
  UINT32 at = 0;
  data[at++] = pap->LoginNameLength;
  CopyBytes(data + at, pap->LoginName, pap->LoginNameLength);
  at += pap->LoginNameLength;
  data[at++] = pap->PasswordLength;
  CopyBytes(data + at, pap->Password, pap->PasswordLength);
  at += pap->PasswordLength;
  pap->RequestLength = static_cast<UINT16>(4 + at);
  EFI_STATUS status = PppSendPacket(Link, PPP_PROTOCOL_PAP, 1, PppNextIdentifier(Link), data, at);
  ZeroBytes(data, sizeof(data));
  if (!EFI_ERROR(status)) pap->State = PAP_REQUEST_SENT;
  return status;
}

VOID PPP_PAP_Interpret(PppLink *Link, const UINT8 *Packet, UINT32 Length) {
  DebugPrint(0, "PPP_PAP_Interpret\n");
  PapService *pap = Link->Pap;
  // Answers count only for the request we sent, while it waits.
  if (pap->State != PAP_REQUEST_SENT || Packet[1] != Link->Identifier) {
    Link->Lcp->DiscardCount += 1;
    return;
  }
  switch (Packet[0]) {
    case 2:
      DebugPrint(0, "Authentication Success\n");
      pap->State = PAP_IDLE;
      Link->Ipcp->State = PPP_REQ_SENT;
      DebugPrint(0, "IPCP CurrentState set to REQ_SENT\n");
      break;
    case 3:
      pap->State = PAP_FAILED;
      break;
    default:
      // Code 1 is the peer asking us to authenticate: the client never
      // authenticates the peer.
      break;
  }
}

EFI_STATUS CHAP_SendResponse(PppLink *Link, const UINT8 *Packet) {
  ChapService *chap = Link->Chap;
  UINT16 length = ReadBe16(Packet + 2);
  // Code, identifier, length, value size and a value of at least one byte
  // that lies in the packet.
  if (length < 6 || Packet[4] == 0 || 5u + Packet[4] > length) {
    Link->Lcp->DiscardCount += 1;
    return EFI_SUCCESS;
  }
  UINT8 valueSize = Packet[4];
  UINT8 work[1 + PPPOE_TEXT_MAX + 255];
  UINT32 at = 0;
  work[at++] = Packet[1];
  CopyBytes(work + at, chap->Password, chap->PasswordLength);
  at += chap->PasswordLength;
  CopyBytes(work + at, Packet + 5, valueSize);
  at += valueSize;
  UINT8 data[1 + 16 + PPPOE_TEXT_MAX];
  data[0] = 16;
  EFI_STATUS status = Md5Digest(work, data + 1, at);
  ZeroBytes(work, sizeof(work));
  if (EFI_ERROR(status)) return status;
  CopyBytes(data + 17, chap->LoginName, chap->LoginNameLength);
  status = PppSendPacket(Link, PPP_PROTOCOL_CHAP, 2, Packet[1], data, 17u + chap->LoginNameLength);
  ZeroBytes(data, sizeof(data));
  return status;
}

VOID PPP_CHAP_Interpret(PppLink *Link, const UINT8 *Packet, UINT32 Length) {
  if (Link->Lcp->State != PPP_OPENED || Link->AuthProtocol != PPP_PROTOCOL_CHAP) {
    Link->Lcp->DiscardCount += 1;
    return;
  }
  switch (Packet[0]) {
    case 1:
      TraceFailure("CHAP_SendResponse", CHAP_SendResponse(Link, Packet));
      break;
    case 3:
      // The Success that ends the authentication phase (a later one, after
      // a challenge inside the session, changes nothing).
      if (Link->Phase == PPP_PHASE_CHAP && Link->Ipcp->State != PPP_OPENED) Link->Ipcp->State = PPP_ACK_RCVD;
      break;
    case 4:
      Link->Chap->State = CHAP_FAILED;
      break;
    default:
      Link->Lcp->DiscardCount += 1;
      break;
  }
}
