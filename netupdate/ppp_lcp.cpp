// The PPP link: its nodes and blocks, the dispatch of session frames, the
// packet senders the control protocols share, and LCP.
#include "netupdate/dns_client.h"
#include "netupdate/ppp.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"

namespace {


// The change results of the option checks: 0 unchanged (for a request: it
// was acknowledged), EFI_UNSUPPORTED changed (answered with a Nak or a
// Reject), EFI_PROTOCOL_ERROR a packet that is silently discarded.
constexpr EFI_STATUS kDiscard = EFI_PROTOCOL_ERROR;

VOID ClearAndFree(VOID *Block, UINTN Size) {
  if (Block == nullptr) return;
  ZeroBytes(Block, Size);
  FreeAndClear(&Block);
}

VOID SetLinkPhaseFor(PppLink *Link, UINT16 Protocol) {
  if (Protocol == PPP_PROTOCOL_LCP) Link->Phase = PPP_PHASE_LCP;
  if (Protocol == PPP_PROTOCOL_IPCP) Link->Phase = PPP_PHASE_IPCP;
}

// Adds an option to the Nak or Reject buffer, within its MRU bytes.
VOID Collect(LcpService *Lcp, BOOLEAN Nak, const UINT8 *Option, UINT32 Length) {
  UINT8 *buffer = Nak ? Lcp->NakBuffer : Lcp->RejectBuffer;
  UINT16 &used = Nak ? Lcp->NakLength : Lcp->RejectLength;
  if (used + Length > Lcp->Mru) return;
  CopyBytes(buffer + used, Option, Length);
  used = static_cast<UINT16>(used + Length);
  Lcp->Flags |= Nak ? LCP_FLAG_NAK : LCP_FLAG_REJECT;
}

// Our request's options, in order: MRU when on, the link's magic number
// when it has one.
UINT32 BuildLcpOptions(LcpService *Lcp, UINT8 *Out) {
  UINT32 at = 0;
  if (Lcp->Options.MruOn) {
    Out[at] = LCP_OPTION_MRU;
    Out[at + 1] = 4;
    WriteBe16(Out + at + 2, Lcp->Mru);
    at += 4;
  }
  if (Lcp->Options.Magic != 0) {
    Out[at] = LCP_OPTION_MAGIC;
    Out[at + 1] = 6;
    WriteBe32(Out + at + 2, Lcp->Options.Magic);
    at += 6;
  }
  return at;
}

// The Nak of our request: a smaller MRU is taken; a suggested magic number
// is a looped-back link, which keeps ours. Packets that do not answer our
// last request are discarded.
EFI_STATUS LCP_Configure_Nak_Check(PppLink *Link, const UINT8 *Packet) {
  LcpService *lcp = Link->Lcp;
  if (lcp->ReceiveIdentifier != lcp->RequestIdentifier) {
    lcp->DiscardCount += 1;
    return kDiscard;
  }
  UINT32 end = lcp->ReceiveLength;
  for (UINT32 at = 4; at < end;) {
    if (end - at < 2 || Packet[at + 1] < 2 || Packet[at + 1] > end - at) {
      lcp->DiscardCount += 1;
      return kDiscard;
    }
    UINT8 type = Packet[at];
    UINT8 length = Packet[at + 1];
    if (type == LCP_OPTION_MRU && length == 4) {
      UINT16 mru = ReadBe16(Packet + at + 2);
      if (mru >= 64 && mru < lcp->Mru) lcp->Mru = mru;
    } else if (type == LCP_OPTION_ACCM && length == 6) {
      lcp->Options.Accm = ReadBe32(Packet + at + 2);
    }
    at += length;
  }
  return EFI_SUCCESS;
}

// The Reject of our request: rejected options are left out of the next one.
EFI_STATUS LCP_Configure_Reject_Check(PppLink *Link, const UINT8 *Packet) {
  LcpService *lcp = Link->Lcp;
  if (lcp->ReceiveIdentifier != lcp->RequestIdentifier) {
    lcp->DiscardCount += 1;
    return kDiscard;
  }
  UINT32 end = lcp->ReceiveLength;
  for (UINT32 at = 4; at < end;) {
    if (end - at < 2 || Packet[at + 1] < 2 || Packet[at + 1] > end - at) {
      lcp->DiscardCount += 1;
      return kDiscard;
    }
    if (Packet[at] == LCP_OPTION_MRU) lcp->Options.MruOn = 0;
    if (Packet[at] == LCP_OPTION_MAGIC) lcp->Options.Magic = 0;
    at += Packet[at + 1];
  }
  return EFI_SUCCESS;
}

// Whether an Ack answers our last request.
BOOLEAN AcksOurRequest(LcpService *Lcp) {
  if (Lcp->ReceiveIdentifier == Lcp->RequestIdentifier) return TRUE;
  Lcp->DiscardCount += 1;
  return FALSE;
}

// The data a reject may carry: the peer's MRU (within what a session frame
// holds) less the packet's header.
UINT32 PeerRoom(PppLink *Link) {
  UINT32 mru = Link->Lcp->PeerMru;
  if (mru < 64 || mru > 1492) mru = 1492;
  return mru - 4;
}

VOID SendConfigRequest(PppLink *Link) { TraceFailure("LCP_Send_Config_Req", LCP_Send_Config_Req(Link)); }

VOID LCP_Closing_State(PppLink *Link, const UINT8 *Packet) {
  DebugPrint(0, "LCP Closing State\n");
  LcpService *lcp = Link->Lcp;
  switch (Packet[0]) {
    case LCP_TERMINATE_REQUEST:
      TraceFailure("LCP_Send_Terminate_Ack", LCP_Send_Terminate_Ack(Link, PPP_PROTOCOL_LCP, Packet));
      break;
    case LCP_TERMINATE_ACK:
    case LCP_CODE_REJECT:
      lcp->State = PPP_CLOSED;
      break;
    case LCP_ECHO_REPLY:
      TraceFailure("LCP_Send_Code_Reject", LCP_Send_Code_Reject(Link, PPP_PROTOCOL_LCP, Packet));
      break;
    default:
      lcp->DiscardCount += 1;
      break;
  }
}

VOID LCP_Stopping_State(PppLink *Link, const UINT8 *Packet) {
  DebugPrint(0, "LCP Stopping State\n");
  LcpService *lcp = Link->Lcp;
  switch (Packet[0]) {
    case LCP_TERMINATE_REQUEST:
      if (!EFI_ERROR(LCP_Send_Terminate_Ack(Link, PPP_PROTOCOL_LCP, Packet))) lcp->State = PPP_STARTING;
      break;
    case LCP_TERMINATE_ACK:
    case LCP_CODE_REJECT:
      lcp->State = PPP_STOPPED;
      break;
    case LCP_ECHO_REPLY:
      TraceFailure("LCP_Send_Code_Reject", LCP_Send_Code_Reject(Link, PPP_PROTOCOL_LCP, Packet));
      break;
    default:
      lcp->DiscardCount += 1;
      break;
  }
}

// What Req-Sent, Ack-Rcvd and Ack-Sent share: the answers that keep or
// leave the state the same way in all three.
BOOLEAN CommonNegotiation(PppLink *Link, const UINT8 *Packet) {
  LcpService *lcp = Link->Lcp;
  switch (Packet[0]) {
    case LCP_CODE_REJECT:
      lcp->State = PPP_STOPPED;
      return TRUE;
    case LCP_PROTOCOL_REJECT:
    case LCP_DISCARD_REQUEST:
    case LCP_ECHO_REPLY:
      lcp->DiscardCount += 1;
      return TRUE;
    case LCP_ECHO_REQUEST:
      TraceFailure("LCP_Send_Echo_Reply", LCP_Send_Echo_Reply(Link, Packet));
      return TRUE;
    default:
      return FALSE;
  }
}

VOID LCP_Req_Sent_State(PppLink *Link, const UINT8 *Packet) {
  DebugPrint(0, "LCP Req Sent State\n");
  LcpService *lcp = Link->Lcp;
  if (CommonNegotiation(Link, Packet)) return;
  switch (Packet[0]) {
    case LCP_CONFIGURE_REQUEST:
      if (LCP_Configure_Req_Check(Link, Packet) == EFI_SUCCESS) lcp->State = PPP_ACK_SENT;
      break;
    case LCP_CONFIGURE_ACK:
      if (AcksOurRequest(lcp)) {
        lcp->State = PPP_ACK_RCVD;
        lcp->RequestCount = 0;
      }
      break;
    case LCP_CONFIGURE_NAK:
      if (LCP_Configure_Nak_Check(Link, Packet) == EFI_SUCCESS) SendConfigRequest(Link);
      break;
    case LCP_CONFIGURE_REJECT:
      if (LCP_Configure_Reject_Check(Link, Packet) == EFI_SUCCESS) SendConfigRequest(Link);
      break;
    case LCP_TERMINATE_REQUEST:
      TraceFailure("LCP_Send_Terminate_Ack", LCP_Send_Terminate_Ack(Link, PPP_PROTOCOL_LCP, Packet));
      break;
    case LCP_TERMINATE_ACK:
      break;
    default:
      TraceFailure("LCP_Send_Code_Reject", LCP_Send_Code_Reject(Link, PPP_PROTOCOL_LCP, Packet));
      break;
  }
}

VOID EnterOpened(LcpService *Lcp) {
  DebugPrint(0, "Set LCPCurrentState to OPEND\n");
  Lcp->State = PPP_OPENED;
  Lcp->EchoCounter = 0;
  Lcp->RequestCount = 0;
}

VOID LCP_Ack_Rcvd_State(PppLink *Link, const UINT8 *Packet) {
  DebugPrint(0, "LCP Ack Rcvd State\n");
  LcpService *lcp = Link->Lcp;
  if (CommonNegotiation(Link, Packet)) return;
  switch (Packet[0]) {
    case LCP_CONFIGURE_REQUEST:
      if (LCP_Configure_Req_Check(Link, Packet) == EFI_SUCCESS) EnterOpened(lcp);
      break;
    case LCP_CONFIGURE_ACK:
      // A second Ack: the link goes back to negotiating.
      SendConfigRequest(Link);
      lcp->State = PPP_REQ_SENT;
      break;
    case LCP_CONFIGURE_NAK:
      if (LCP_Configure_Nak_Check(Link, Packet) == EFI_SUCCESS) {
        SendConfigRequest(Link);
        lcp->State = PPP_REQ_SENT;
      }
      break;
    case LCP_CONFIGURE_REJECT:
      if (LCP_Configure_Reject_Check(Link, Packet) == EFI_SUCCESS) {
        SendConfigRequest(Link);
        lcp->State = PPP_REQ_SENT;
      }
      break;
    case LCP_TERMINATE_REQUEST:
      if (!EFI_ERROR(LCP_Send_Terminate_Ack(Link, PPP_PROTOCOL_LCP, Packet))) lcp->State = PPP_REQ_SENT;
      break;
    case LCP_TERMINATE_ACK:
      lcp->State = PPP_REQ_SENT;
      break;
    default:
      TraceFailure("LCP_Send_Code_Reject", LCP_Send_Code_Reject(Link, PPP_PROTOCOL_LCP, Packet));
      break;
  }
}

VOID LCP_Ack_Sent_State(PppLink *Link, const UINT8 *Packet) {
  DebugPrint(0, "LCP Ack Sent State\n");
  LcpService *lcp = Link->Lcp;
  if (CommonNegotiation(Link, Packet)) return;
  switch (Packet[0]) {
    case LCP_CONFIGURE_REQUEST:
      if (LCP_Configure_Req_Check(Link, Packet) == EFI_UNSUPPORTED) lcp->State = PPP_REQ_SENT;
      break;
    case LCP_CONFIGURE_ACK:
      if (AcksOurRequest(lcp)) EnterOpened(lcp);
      break;
    case LCP_CONFIGURE_NAK:
      if (LCP_Configure_Nak_Check(Link, Packet) == EFI_SUCCESS) SendConfigRequest(Link);
      break;
    case LCP_CONFIGURE_REJECT:
      if (LCP_Configure_Reject_Check(Link, Packet) == EFI_SUCCESS) SendConfigRequest(Link);
      break;
    case LCP_TERMINATE_REQUEST:
      if (!EFI_ERROR(LCP_Send_Terminate_Ack(Link, PPP_PROTOCOL_LCP, Packet))) lcp->State = PPP_REQ_SENT;
      break;
    case LCP_TERMINATE_ACK:
      break;
    default:
      TraceFailure("LCP_Send_Code_Reject", LCP_Send_Code_Reject(Link, PPP_PROTOCOL_LCP, Packet));
      break;
  }
}

VOID LCP_Opened_State(PppLink *Link, const UINT8 *Packet) {
  DebugPrint(0, "LCP Open State\n");
  DebugPrint(0, "received LCP code is %d\n", Packet[0]);
  LcpService *lcp = Link->Lcp;
  switch (Packet[0]) {
    case LCP_CONFIGURE_REQUEST: {
      // The peer negotiates again: our request goes with the answer.
      if (EFI_ERROR(LCP_Send_Config_Req(Link))) return;
      EFI_STATUS status = LCP_Configure_Req_Check(Link, Packet);
      if (status == EFI_OUT_OF_RESOURCES) return;
      lcp->State = status == EFI_SUCCESS ? PPP_ACK_SENT : PPP_REQ_SENT;
      break;
    }
    case LCP_CONFIGURE_ACK:
    case LCP_TERMINATE_ACK:
      if (!EFI_ERROR(LCP_Send_Config_Req(Link))) lcp->State = PPP_REQ_SENT;
      break;
    case LCP_CONFIGURE_NAK:
      if (LCP_Configure_Nak_Check(Link, Packet) == EFI_SUCCESS && !EFI_ERROR(LCP_Send_Config_Req(Link))) lcp->State = PPP_REQ_SENT;
      break;
    case LCP_CONFIGURE_REJECT:
      if (LCP_Configure_Reject_Check(Link, Packet) == EFI_SUCCESS && !EFI_ERROR(LCP_Send_Config_Req(Link)))
        lcp->State = PPP_REQ_SENT;
      break;
    case LCP_TERMINATE_REQUEST:
      lcp->State = PPP_STOPPING;
      TraceFailure("LCP_Send_Terminate_Ack", LCP_Send_Terminate_Ack(Link, PPP_PROTOCOL_LCP, Packet));
      break;
    case LCP_CODE_REJECT:
      if (!EFI_ERROR(LCP_Send_Terminate_Req(Link))) lcp->State = PPP_STOPPING;
      break;
    case LCP_ECHO_REQUEST:
      TraceFailure("LCP_Send_Echo_Reply", LCP_Send_Echo_Reply(Link, Packet));
      break;
    case LCP_ECHO_REPLY:
      lcp->EchoCounter = 0;
      break;
    case LCP_PROTOCOL_REJECT:
    case LCP_DISCARD_REQUEST:
      lcp->DiscardCount += 1;
      break;
    default:
      TraceFailure("LCP_Send_Code_Reject", LCP_Send_Code_Reject(Link, PPP_PROTOCOL_LCP, Packet));
      break;
  }
}

struct LcpStateRow {
  UINT16 State;
  VOID (*Handler)(PppLink *Link, const UINT8 *Packet);
};

const LcpStateRow kLcpStates[] = {
    {PPP_STARTING, nullptr},
    {PPP_STOPPED, nullptr},
    {PPP_CLOSED, nullptr},
    {PPP_CLOSING, LCP_Closing_State},
    {PPP_STOPPING, LCP_Stopping_State},
    {PPP_REQ_SENT, LCP_Req_Sent_State},
    {PPP_ACK_RCVD, LCP_Ack_Rcvd_State},
    {PPP_ACK_SENT, LCP_Ack_Sent_State},
    {PPP_OPENED, LCP_Opened_State},
    {255, nullptr},
};

template <typename T>
T *NewBlock(EFI_STATUS *Status) {
  auto *block = static_cast<T *>(AllocZeroPool(sizeof(T)));
  if (block == nullptr) *Status = EFI_OUT_OF_RESOURCES;
  return block;
}

}  // namespace

UINT8 PppNextIdentifier(PppLink *Link) {
  Link->Identifier = static_cast<UINT8>(Link->Identifier + 1);
  return Link->Identifier;
}

EFI_STATUS PPP_EnvironmentInit(PppoeContext *Context, PppoeConfigData *Config) {
  DebugPrint(0, "PPP Environment Init\n");
  EFI_STATUS status = EFI_SUCCESS;
  PppLink *link = NewBlock<PppLink>(&status);
  if (link == nullptr) {
    DebugPrint(0, "EFI OUT OF RESOURCES\n");
    return status;
  }
  link->Role = 1;
  link->Context = Context;
  link->Address = &Context->Address;
  link->Lcp = NewBlock<LcpService>(&status);
  link->Pap = NewBlock<PapService>(&status);
  link->Chap = NewBlock<ChapService>(&status);
  link->Ipcp = NewBlock<IpcpService>(&status);
  link->Nodes = static_cast<PppNode *>(AllocZeroPool(4 * sizeof(PppNode)));
  UINT16 mru = Config->Mru == 0 && Config->MruOptionOn ? 1492 : Config->Mru;
  if (mru == 0 || mru > 1492) mru = 1492;
  if (link->Lcp != nullptr) {
    link->Lcp->NakBuffer = static_cast<UINT8 *>(AllocZeroPool(mru));
    link->Lcp->RejectBuffer = static_cast<UINT8 *>(AllocZeroPool(mru));
  }
  if (EFI_ERROR(status) || link->Nodes == nullptr || link->Lcp->NakBuffer == nullptr || link->Lcp->RejectBuffer == nullptr) {
    DebugPrint(0, "EFI OUT OF RESOURCES\n");
    PppFreeLink(link);
    return EFI_OUT_OF_RESOURCES;
  }
  static const CHAR8 kTags[4][4] = {{'P', 'L', 'C', 'P'}, {'P', 'P', 'A', 'P'}, {'C', 'H', 'A', 'P'}, {'I', 'P', 'C', 'P'}};
  VOID *blocks[4] = {link->Lcp, link->Pap, link->Chap, link->Ipcp};
  for (UINT16 i = 0; i < 4; ++i) {
    PppNode &node = link->Nodes[i];
    CopyBytes(node.Tag, kTags[i], 4);
    node.Number = static_cast<UINT16>(i + 1);
    node.Block = blocks[i];
    node.Lcp = i == 0 ? nullptr : link->Lcp;
    node.Next = i < 3 ? &link->Nodes[i + 1] : nullptr;
    node.Previous = i > 0 ? &link->Nodes[i - 1] : nullptr;
  }
  LcpService *lcp = link->Lcp;
  lcp->Mru = mru;
  lcp->Protocol = PPP_PROTOCOL_LCP;
  lcp->Options.MruOn = Config->MruOptionOn;
  lcp->Options.AccmOn = Config->AccmOptionOn;
  lcp->Options.AuthProtocol = PPP_PROTOCOL_PAP;
  UINT32 magic = 0;
  // Without a random number the link goes without a magic number.
  if (!EFI_ERROR(GetRandomId(&magic))) lcp->Options.Magic = magic;
  lcp->RequestLength = static_cast<UINT16>(4 + (lcp->Options.MruOn ? 4 : 0) + (lcp->Options.Magic != 0 ? 6 : 0));

  PapService *pap = link->Pap;
  ChapService *chap = link->Chap;
  pap->LoginNameLength = Config->LoginNameLength;
  pap->PasswordLength = Config->PasswordLength;
  pap->Protocol = PPP_PROTOCOL_PAP;
  CopyBytes(pap->LoginName, Config->Login_Name, Config->LoginNameLength);
  CopyBytes(pap->Password, Config->Login_Password, Config->PasswordLength);
  chap->LoginNameLength = Config->LoginNameLength;
  chap->PasswordLength = Config->PasswordLength;
  CopyBytes(chap->LoginName, Config->Login_Name, Config->LoginNameLength);
  CopyBytes(chap->Password, Config->Login_Password, Config->PasswordLength);
  // The typed password is kept only in the link's blocks from here on.
  ZeroBytes(Config->Login_Password, sizeof(Config->Login_Password));

  IpcpService *ipcp = link->Ipcp;
  ipcp->PrimaryDnsOn = 1;
  ipcp->SecondaryDnsOn = 1;
  ipcp->RequestedAddress = Config->RequestedAddress;
  ipcp->LocalAddress = Config->RequestedAddress;
  ipcp->PrimaryDns = Config->RequestedPrimaryDns;
  ipcp->SecondaryDns = Config->RequestedSecondaryDns;
  Context->Link = link;
  return EFI_SUCCESS;
}

VOID PppFreeLink(PppLink *Link) {
  if (Link == nullptr) return;
  if (Link->Lcp != nullptr) {
    ClearAndFree(Link->Lcp->NakBuffer, Link->Lcp->Mru);
    ClearAndFree(Link->Lcp->RejectBuffer, Link->Lcp->Mru);
  }
  ClearAndFree(Link->Lcp, sizeof(LcpService));
  ClearAndFree(Link->Pap, sizeof(PapService));
  ClearAndFree(Link->Chap, sizeof(ChapService));
  ClearAndFree(Link->Ipcp, sizeof(IpcpService));
  ClearAndFree(Link->Nodes, 4 * sizeof(PppNode));
  FreeAndClear(&Link);
}

VOID PPP_Input(PppLink *Link, const UINT8 *Ppp, UINT32 Length) {
  if (Length < 1) return;
  if (Ppp[0] == 0x21) {
    Link->LastProtocol = PPP_PROTOCOL_IP;
    return;
  }
  if (Length < 2) return;
  UINT16 protocol = ReadBe16(Ppp);
  if (protocol == PPP_PROTOCOL_IP) {
    Link->LastProtocol = PPP_PROTOCOL_IP;
    return;
  }
  const UINT8 *packet = Ppp + 2;
  UINT32 available = Length - 2;
  BOOLEAN control = protocol == PPP_PROTOCOL_LCP || protocol == PPP_PROTOCOL_IPCP || protocol == PPP_PROTOCOL_PAP ||
                    protocol == PPP_PROTOCOL_CHAP;
  if (!control) {
    // Protocol-Reject goes out only on an opened link.
    if (Link->Lcp->State == PPP_OPENED)
      TraceFailure("LCP_Send_Protocol_Reject", LCP_Send_Protocol_Reject(Link, Ppp, Length));
    else
      Link->Lcp->DiscardCount += 1;
    return;
  }
  // Every control packet has its code, identifier and length, and its
  // length lies in the frame (bytes after it are padding).
  if (available < 4 || ReadBe16(packet + 2) < 4 || ReadBe16(packet + 2) > available) {
    Link->Lcp->DiscardCount += 1;
    return;
  }
  Link->LastProtocol = protocol;
  UINT32 length = ReadBe16(packet + 2);
  switch (protocol) {
    case PPP_PROTOCOL_IPCP:
      PPP_NCP_IP_Interpret(Link, packet, length);
      break;
    case PPP_PROTOCOL_LCP:
      PPP_LCP_Interpret(Link, packet, length);
      break;
    case PPP_PROTOCOL_PAP:
      PPP_PAP_Interpret(Link, packet, length);
      break;
    default:
      DebugPrint(0, "PPP_CHAP_Interpret\n");
      PPP_CHAP_Interpret(Link, packet, length);
      break;
  }
}

VOID PPP_LCP_Interpret(PppLink *Link, const UINT8 *Packet, UINT32 Length) {
  LcpService *lcp = Link->Lcp;
  lcp->ReceiveProtocol = PPP_PROTOCOL_LCP;
  lcp->ReceiveIdentifier = Packet[1];
  lcp->ReceiveLength = static_cast<UINT16>(Length);
  DebugPrint(0, "LCPCurrentState = %x\n", lcp->State);
  DebugPrint(0, "PPP_LCP_Interpret\n");
  for (const LcpStateRow *row = kLcpStates; row->State != 255; ++row) {
    if (row->State != lcp->State) continue;
    if (row->Handler != nullptr) row->Handler(Link, Packet);
    return;
  }
}

EFI_STATUS PPP_LCP_Action(PppLink *Link, UINT16 Action) {
  if (Action == 1) {
    DebugPrint(0, "PPP LCP Configure Request\n");
    return LCP_Send_Config_Req(Link);
  }
  if (Action == 5) {
    DebugPrint(0, "PPP LCP Send Terminate Req\n");
    return LCP_Send_Terminate_Req(Link);
  }
  return EFI_SUCCESS;
}

EFI_STATUS CheckPPPOutput(PppLink *Link, UINT16 Action) {
  DebugPrint(0, "Check PPP Output\n");
  BOOLEAN opened = Link->Lcp->State == PPP_OPENED;
  switch (Link->Phase) {
    case PPP_PHASE_LCP:
      // The first request of the session, or a request on a closed or
      // opened link.
      if (Link->StartFlag == 1 || Link->Lcp->State == PPP_CLOSED || opened) return PPP_LCP_Action(Link, Action);
      return EFI_INVALID_PARAMETER;
    case PPP_PHASE_PAP:
      if (!opened) return EFI_INVALID_PARAMETER;
      return PAP_Send_Authentication(Link);
    case PPP_PHASE_CHAP:
      return opened ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
    case PPP_PHASE_IPCP:
      if (!opened) return EFI_INVALID_PARAMETER;
      return NCP_IP_Send_Config_Req(Link);
    default:
      return EFI_INVALID_PARAMETER;
  }
}

VOID PppTimerTick(PppLink *Link) {
  LcpService *lcp = Link->Lcp;
  if (lcp->State != PPP_REQ_SENT && lcp->State != PPP_ACK_RCVD && lcp->State != PPP_ACK_SENT) return;
  // Only once our first request is out.
  if (lcp->RequestCount == 0) return;
  if (++lcp->RestartTicks < PPP_RESTART_TICKS) return;
  if (lcp->RequestCount >= PPP_MAX_CONFIGURE) {
    DebugPrint(0, "LCP Configure-Request retries exceeded\n");
    lcp->State = PPP_STOPPED;
    return;
  }
  // The request or its Ack was lost: RFC 1661's time-out with counter.
  DebugPrint(0, "LCP restart timer: Configure-Request again\n");
  if (lcp->State == PPP_ACK_RCVD) lcp->State = PPP_REQ_SENT;
  SendConfigRequest(Link);
}

// --- Senders -------------------------------------------------------------------

EFI_STATUS PppSendPacket(PppLink *Link, UINT16 Protocol, UINT8 Code, UINT8 Identifier, const UINT8 *Data, UINT32 DataLength) {
  UINT32 length = 4 + DataLength;
  if (length > 0xFFFF) return EFI_INVALID_PARAMETER;
  UINT8 *frame = PPPOE_BuildSessionHeader(Link, length, Protocol);
  if (frame == nullptr) return EFI_OUT_OF_RESOURCES;
  UINT8 *packet = frame + PPPOE_HEADER_SIZE + 2;
  packet[0] = Code;
  packet[1] = Identifier;
  WriteBe16(packet + 2, static_cast<UINT16>(length));
  if (DataLength != 0) CopyBytes(packet + 4, Data, DataLength);
  return PPPOE_Send_Frame(Link->Context, frame);
}

EFI_STATUS LCP_Send_Config_Req(PppLink *Link) {
  DebugPrint(0, "LCP Send Config Req\n");
  LcpService *lcp = Link->Lcp;
  UINT8 options[16];
  UINT32 length = BuildLcpOptions(lcp, options);
  lcp->RequestLength = static_cast<UINT16>(4 + length);
  lcp->RequestIdentifier = PppNextIdentifier(Link);
  lcp->RestartTicks = 0;
  lcp->RequestCount = static_cast<UINT8>(lcp->RequestCount + 1);
  return PppSendPacket(Link, PPP_PROTOCOL_LCP, LCP_CONFIGURE_REQUEST, lcp->RequestIdentifier, options, length);
}

EFI_STATUS LCP_Send_Terminate_Req(PppLink *Link) {
  return PppSendPacket(Link, PPP_PROTOCOL_LCP, LCP_TERMINATE_REQUEST, PppNextIdentifier(Link), nullptr, 0);
}

EFI_STATUS LCP_Send_Terminate_Ack(PppLink *Link, UINT16 Protocol, const UINT8 *Packet) {
  UINT16 length = ReadBe16(Packet + 2);
  EFI_STATUS status = PppSendPacket(Link, Protocol, LCP_TERMINATE_ACK, Packet[1], Packet + 4, length - 4u);
  SetLinkPhaseFor(Link, Protocol);
  return status;
}

EFI_STATUS LCP_Send_Code_Reject(PppLink *Link, UINT16 Protocol, const UINT8 *Packet) {
  // The rejected packet, cut to what fits the peer's MRU.
  UINT32 length = ReadBe16(Packet + 2);
  UINT32 room = PeerRoom(Link);
  if (length > room) length = room;
  EFI_STATUS status = PppSendPacket(Link, Protocol, LCP_CODE_REJECT, Packet[1], Packet, length);
  SetLinkPhaseFor(Link, Protocol);
  return status;
}

EFI_STATUS LCP_Send_Protocol_Reject(PppLink *Link, const UINT8 *Ppp, UINT32 Length) {
  // The rejected protocol and its packet (the information field), cut to
  // what fits the peer's MRU.
  UINT32 room = PeerRoom(Link);
  UINT32 data = Length > room ? room : Length;
  UINT8 identifier = Length >= 4 ? Ppp[3] : PppNextIdentifier(Link);
  return PppSendPacket(Link, PPP_PROTOCOL_LCP, LCP_PROTOCOL_REJECT, identifier, Ppp, data);
}

EFI_STATUS LCP_Send_Echo_Reply(PppLink *Link, const UINT8 *Packet) {
  DebugPrint(0, "LCP Send Echo Reply\n");
  UINT16 length = ReadBe16(Packet + 2);
  // An Echo-Request carries at least the peer's magic number.
  if (length < 8) {
    Link->Lcp->DiscardCount += 1;
    return EFI_SUCCESS;
  }
  UINT8 *frame = PPPOE_BuildSessionHeader(Link, length, PPP_PROTOCOL_LCP);
  if (frame == nullptr) return EFI_OUT_OF_RESOURCES;
  UINT8 *packet = frame + PPPOE_HEADER_SIZE + 2;
  CopyBytes(packet, Packet, length);
  packet[0] = LCP_ECHO_REPLY;
  WriteBe32(packet + 4, Link->Lcp->Options.Magic);
  return PPPOE_Send_Frame(Link->Context, frame);
}

EFI_STATUS LCP_Send_Ack(PppLink *Link, UINT16 Protocol, const UINT8 *Packet) {
  DebugPrint(0, "LCP Send ACK Message\n");
  UINT16 length = ReadBe16(Packet + 2);
  return PppSendPacket(Link, Protocol, LCP_CONFIGURE_ACK, Packet[1], Packet + 4, length - 4u);
}

EFI_STATUS LCP_Send_Nak(PppLink *Link, UINT16 Protocol) {
  DebugPrint(0, "LCP Send NACK Message\n");
  LcpService *lcp = Link->Lcp;
  EFI_STATUS status = PppSendPacket(Link, Protocol, LCP_CONFIGURE_NAK, lcp->ReceiveIdentifier, lcp->NakBuffer, lcp->NakLength);
  lcp->NakLength = 0;
  lcp->Flags = static_cast<UINT8>(lcp->Flags & ~LCP_FLAG_NAK);
  return status;
}

EFI_STATUS LCP_Send_Reject(PppLink *Link, UINT16 Protocol) {
  LcpService *lcp = Link->Lcp;
  EFI_STATUS status =
      PppSendPacket(Link, Protocol, LCP_CONFIGURE_REJECT, lcp->ReceiveIdentifier, lcp->RejectBuffer, lcp->RejectLength);
  lcp->RejectLength = 0;
  lcp->Flags = static_cast<UINT8>(lcp->Flags & ~LCP_FLAG_REJECT);
  return status;
}

// --- The peer's request ----------------------------------------------------------

EFI_STATUS LCP_Configure_Req_Check(PppLink *Link, const UINT8 *Packet) {
  DebugPrint(0, "LCP_Configure_Req_Check\n");
  LcpService *lcp = Link->Lcp;
  lcp->Flags = 0;
  lcp->NakLength = 0;
  lcp->RejectLength = 0;
  UINT32 end = lcp->ReceiveLength;
  if (end == 4 || Packet[0] != LCP_CONFIGURE_REQUEST) {
    EFI_STATUS status = LCP_Send_Ack(Link, PPP_PROTOCOL_LCP, Packet);
    return EFI_ERROR(status) ? status : EFI_SUCCESS;
  }
  // Every option's length (at least 2) must lie in the packet; a request
  // that breaks it is not answered.
  for (UINT32 at = 4; at < end;) {
    if (end - at < 2 || Packet[at + 1] < 2 || Packet[at + 1] > end - at) {
      DebugPrint(0, "LCP option length is invalid\n");
      lcp->DiscardCount += 1;
      return kDiscard;
    }
    at += Packet[at + 1];
  }
  UINT16 auth = 0;
  for (UINT32 at = 4; at < end; at += Packet[at + 1]) {
    const UINT8 *option = Packet + at;
    UINT8 length = option[1];
    switch (option[0]) {
      case LCP_OPTION_MRU:
        if (length != 4) {
          Collect(lcp, FALSE, option, length);
        } else {
          lcp->PeerMru = ReadBe16(option + 2);
        }
        break;
      case LCP_OPTION_ACCM:
        if (length != 6) Collect(lcp, FALSE, option, length);
        break;
      case LCP_OPTION_AUTH: {
        UINT16 protocol = length >= 4 ? ReadBe16(option + 2) : 0;
        if (protocol == PPP_PROTOCOL_CHAP && length == 5 && option[4] == CHAP_ALGORITHM_MD5) {
          DebugPrint(0, "PPP_CHAP_PROTOCOL\n");
          auth = PPP_PROTOCOL_CHAP;
        } else if (protocol == PPP_PROTOCOL_PAP && length == 4) {
          DebugPrint(0, "PPP_PAP_PROTOCOL\n");
          auth = PPP_PROTOCOL_PAP;
        } else if (protocol == PPP_PROTOCOL_CHAP) {
          // CHAP with another algorithm (MS-CHAP): we propose MD5.
          static const UINT8 kChapMd5[5] = {LCP_OPTION_AUTH, 5, 0xC2, 0x23, CHAP_ALGORITHM_MD5};
          Collect(lcp, TRUE, kChapMd5, sizeof(kChapMd5));
        } else {
          static const UINT8 kPap[4] = {LCP_OPTION_AUTH, 4, 0xC0, 0x23};
          Collect(lcp, TRUE, kPap, sizeof(kPap));
        }
        break;
      }
      case LCP_OPTION_MAGIC:
        if (length != 6) {
          Collect(lcp, FALSE, option, length);
        } else if (lcp->Options.Magic != 0 && ReadBe32(option + 2) == lcp->Options.Magic) {
          // Our own number: a looped-back link; the peer is asked for another.
          UINT32 random = 0;
          if (EFI_ERROR(GetRandomId(&random)) || random == 0) random = ~lcp->Options.Magic;
          UINT8 nak[6] = {LCP_OPTION_MAGIC, 6};
          WriteBe32(nak + 2, random);
          Collect(lcp, TRUE, nak, sizeof(nak));
        }
        break;
      case LCP_OPTION_PFC:
      case LCP_OPTION_ACFC:
      case LCP_OPTION_FCS:
        break;
      default:
        Collect(lcp, FALSE, option, length);
        break;
    }
  }
  if (lcp->Flags & LCP_FLAG_NAK) {
    lcp->RejectLength = 0;
    TraceFailure("LCP_Send_Nak", LCP_Send_Nak(Link, PPP_PROTOCOL_LCP));
    return EFI_UNSUPPORTED;
  }
  if (lcp->Flags & LCP_FLAG_REJECT) {
    TraceFailure("LCP_Send_Reject", LCP_Send_Reject(Link, PPP_PROTOCOL_LCP));
    return EFI_UNSUPPORTED;
  }
  // The request is taken as it stands: its authentication is the one the
  // session runs.
  Link->AuthProtocol = auth;
  EFI_STATUS status = LCP_Send_Ack(Link, PPP_PROTOCOL_LCP, Packet);
  return EFI_ERROR(status) ? status : EFI_SUCCESS;
}
