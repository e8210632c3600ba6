// IPCP: our IPv4 address and DNS servers from the access concentrator.
#include "netupdate/ppp.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"

namespace {

constexpr EFI_STATUS kDiscard = EFI_PROTOCOL_ERROR;

BOOLEAN ZeroAddress(const UINT8 *A) { return (A[0] | A[1] | A[2] | A[3]) == 0 ? TRUE : FALSE; }

// The options of a packet lie in it, each at least 2 bytes long.
BOOLEAN OptionsValid(const UINT8 *Packet, UINT32 End) {
  for (UINT32 at = 4; at < End;) {
    if (End - at < 2 || Packet[at + 1] < 2 || Packet[at + 1] > End - at) return FALSE;
    at += Packet[at + 1];
  }
  return TRUE;
}

VOID CollectReject(LcpService *Lcp, const UINT8 *Option, UINT32 Length) {
  if (Lcp->RejectLength + Length > Lcp->Mru) return;
  CopyBytes(Lcp->RejectBuffer + Lcp->RejectLength, Option, Length);
  Lcp->RejectLength = static_cast<UINT16>(Lcp->RejectLength + Length);
}

VOID TraceAddress(const CHAR8 *Format, const UINT8 *A) { DebugPrint(0, Format, A[0], A[1], A[2], A[3]); }

EFI_STATUS NCP_Configure_Req_Check(PppLink *Link, const UINT8 *Packet) {
  DebugPrint(0, "NCP_Configure_Req_Check\n");
  LcpService *lcp = Link->Lcp;
  IpcpService *ipcp = Link->Ipcp;
  ipcp->Flags = 0;
  lcp->RejectLength = 0;
  UINT32 end = lcp->ReceiveLength;
  if (!OptionsValid(Packet, end)) {
    lcp->DiscardCount += 1;
    return kDiscard;
  }
  for (UINT32 at = 4; at < end; at += Packet[at + 1]) {
    const UINT8 *option = Packet + at;
    UINT8 length = option[1];
    BOOLEAN address = length == 6;
    switch (option[0]) {
      case IPCP_OPTION_ADDRESS:
        // The peer's own address: traced, never taken as ours.
        if (!address) {
          CollectReject(lcp, option, length);
        } else if (!ZeroAddress(option + 2)) {
          TraceAddress("PPPoE NCP_IP_ADDRESS IP = %d.%d.%d.%d\n", option + 2);
        } else {
          lcp->DiscardCount += 1;
        }
        break;
      case IPCP_OPTION_PRIMARY_DNS:
      case IPCP_OPTION_SECONDARY_DNS: {
        BOOLEAN primary = option[0] == IPCP_OPTION_PRIMARY_DNS;
        if (address) TraceAddress(primary ? "PPPoE NCP_PRIMARY_DNS_ADDRESS IP = %d.%d.%d.%d\n"
                                          : "PPPoE NCP_SECONDARY_DNS_ADDRESS IP = %d.%d.%d.%d\n",
                                  option + 2);
        if (!address || ZeroAddress(option + 2))
          CollectReject(lcp, option, length);
        else
          CopyBytes(primary ? ipcp->PrimaryDns.Addr : ipcp->SecondaryDns.Addr, option + 2, 4);
        break;
      }
      default:
        CollectReject(lcp, option, length);
        break;
    }
  }
  if (lcp->RejectLength != 0) {
    ipcp->Flags |= IPCP_FLAG_REJECT;
    TraceFailure("LCP_Send_Reject", LCP_Send_Reject(Link, PPP_PROTOCOL_IPCP));
    ipcp->Flags = 0;
    return EFI_UNSUPPORTED;
  }
  EFI_STATUS status = LCP_Send_Ack(Link, PPP_PROTOCOL_IPCP, Packet);
  return EFI_ERROR(status) ? status : EFI_SUCCESS;
}

// The Nak of our request: the values it suggests go into the next one.
EFI_STATUS NCP_Configure_Nak_Check(PppLink *Link, const UINT8 *Packet) {
  LcpService *lcp = Link->Lcp;
  IpcpService *ipcp = Link->Ipcp;
  UINT32 end = lcp->ReceiveLength;
  if (Packet[1] != ipcp->RequestIdentifier || !OptionsValid(Packet, end)) {
    lcp->DiscardCount += 1;
    return kDiscard;
  }
  lcp->RejectLength = 0;
  for (UINT32 at = 4; at < end; at += Packet[at + 1]) {
    const UINT8 *option = Packet + at;
    UINT8 length = option[1];
    EFI_IPv4_ADDRESS *target = nullptr;
    if (option[0] == IPCP_OPTION_ADDRESS) target = &ipcp->LocalAddress;
    if (option[0] == IPCP_OPTION_PRIMARY_DNS) target = &ipcp->PrimaryDns;
    if (option[0] == IPCP_OPTION_SECONDARY_DNS) target = &ipcp->SecondaryDns;
    if (target != nullptr && length == 6)
      CopyBytes(target->Addr, option + 2, 4);
    else
      CollectReject(lcp, option, length);
  }
  if (lcp->RejectLength != 0) {
    TraceFailure("LCP_Send_Reject", LCP_Send_Reject(Link, PPP_PROTOCOL_IPCP));
    return EFI_UNSUPPORTED;
  }
  return EFI_SUCCESS;
}

// The Reject of our request: a rejected DNS option is left out of the next
// request; without the address option there is no address to get.
EFI_STATUS NCP_IP_Configure_Reject_Check(PppLink *Link, const UINT8 *Packet) {
  DebugPrint(0, "NCP_IP_Configure_Reject_Check\n");
  LcpService *lcp = Link->Lcp;
  IpcpService *ipcp = Link->Ipcp;
  DebugPrint(0, "(LCP_PACKET *)PacketBuffer)->Identifier = %x\n", Packet[1]);
  DebugPrint(0, "LCPService->ReceiveIdentifier = %x\n", ipcp->RequestIdentifier);
  UINT32 end = lcp->ReceiveLength;
  if (Packet[1] != ipcp->RequestIdentifier || !OptionsValid(Packet, end)) {
    DebugPrint(0, "[NCP_IP_Configure_Reject_Check] Silent_Discards\n");
    lcp->DiscardCount += 1;
    return kDiscard;
  }
  DebugPrint(0, "[NCP_IP_Configure_Reject_Check] ALLTypeLength = %x\n", end - 4);
  EFI_STATUS status = EFI_SUCCESS;
  for (UINT32 at = 4; at < end; at += Packet[at + 1]) {
    DebugPrint(0, "[NCP_IP_Configure_Reject_Check] option %d\n", Packet[at]);
    if (Packet[at] == IPCP_OPTION_ADDRESS) status = EFI_UNSUPPORTED;
    if (Packet[at] == IPCP_OPTION_PRIMARY_DNS) ipcp->PrimaryDnsOn = 0;
    if (Packet[at] == IPCP_OPTION_SECONDARY_DNS) ipcp->SecondaryDnsOn = 0;
  }
  DebugPrint(0, "[NCP_IP_Configure_Reject_Check] Status = %x\n", static_cast<UINT32>(status));
  return status;
}

VOID SendRequest(PppLink *Link) { TraceFailure("NCP_IP_Send_Config_Req", NCP_IP_Send_Config_Req(Link)); }

// IPCP and with it LCP close: the session fails.
VOID CloseBoth(PppLink *Link) {
  Link->Ipcp->State = PPP_STOPPED;
  Link->Lcp->State = PPP_STOPPED;
}

BOOLEAN AnswersOurRequest(PppLink *Link, const UINT8 *Packet) {
  if (Packet[1] == Link->Ipcp->RequestIdentifier) return TRUE;
  Link->Lcp->DiscardCount += 1;
  return FALSE;
}

VOID TerminateAck(PppLink *Link, const UINT8 *Packet) {
  TraceFailure("LCP_Send_Terminate_Ack", LCP_Send_Terminate_Ack(Link, PPP_PROTOCOL_IPCP, Packet));
}

VOID NCP_IP_Stopping_State(PppLink *Link, const UINT8 *Packet) {
  IpcpService *ipcp = Link->Ipcp;
  switch (Packet[0]) {
    case LCP_CONFIGURE_REJECT:
      if (NCP_IP_Configure_Reject_Check(Link, Packet) == EFI_SUCCESS) {
        ipcp->State = PPP_STOPPED;
        Link->Lcp->State = PPP_STOPPED;
      }
      break;
    case LCP_TERMINATE_REQUEST:
      TerminateAck(Link, Packet);
      ipcp->State = PPP_STARTING;
      Link->Lcp->State = PPP_STARTING;
      break;
    case LCP_TERMINATE_ACK:
      ipcp->State = PPP_STOPPED;
      Link->Lcp->State = PPP_STOPPED;
      break;
    default:
      Link->Lcp->DiscardCount += 1;
      break;
  }
}

VOID NCP_IP_Req_Sent_State(PppLink *Link, const UINT8 *Packet) {
  DebugPrint(0, "NCP_IP_Req_Sent_State\n");
  IpcpService *ipcp = Link->Ipcp;
  switch (Packet[0]) {
    case LCP_CONFIGURE_REQUEST:
      if (NCP_Configure_Req_Check(Link, Packet) == EFI_SUCCESS) ipcp->State = PPP_ACK_SENT;
      break;
    case LCP_CONFIGURE_ACK:
      if (AnswersOurRequest(Link, Packet)) ipcp->State = PPP_ACK_RCVD;
      break;
    case LCP_CONFIGURE_NAK:
      if (NCP_Configure_Nak_Check(Link, Packet) == EFI_SUCCESS) SendRequest(Link);
      break;
    case LCP_CONFIGURE_REJECT: {
      EFI_STATUS status = NCP_IP_Configure_Reject_Check(Link, Packet);
      if (status == EFI_UNSUPPORTED) CloseBoth(Link);
      if (status == EFI_SUCCESS) SendRequest(Link);
      break;
    }
    case LCP_TERMINATE_REQUEST:
      TerminateAck(Link, Packet);
      break;
    case LCP_TERMINATE_ACK:
      break;
    default:
      TraceFailure("LCP_Send_Code_Reject", LCP_Send_Code_Reject(Link, PPP_PROTOCOL_IPCP, Packet));
      break;
  }
}

VOID NCP_IP_Ack_Rcvd_State(PppLink *Link, const UINT8 *Packet) {
  IpcpService *ipcp = Link->Ipcp;
  switch (Packet[0]) {
    case LCP_CONFIGURE_REQUEST:
      if (NCP_Configure_Req_Check(Link, Packet) == EFI_SUCCESS) {
        ipcp->State = PPP_OPENED;
        DebugPrint(0, "IPCP Current State = OPENED\n");
      }
      break;
    case LCP_CONFIGURE_ACK:
      SendRequest(Link);
      ipcp->State = PPP_REQ_SENT;
      break;
    case LCP_CONFIGURE_NAK:
      if (NCP_Configure_Nak_Check(Link, Packet) == EFI_SUCCESS) {
        SendRequest(Link);
        ipcp->State = PPP_REQ_SENT;
      }
      break;
    case LCP_CONFIGURE_REJECT: {
      EFI_STATUS status = NCP_IP_Configure_Reject_Check(Link, Packet);
      if (status == EFI_UNSUPPORTED) {
        CloseBoth(Link);
      } else if (status == EFI_SUCCESS) {
        SendRequest(Link);
        ipcp->State = PPP_REQ_SENT;
      }
      break;
    }
    case LCP_TERMINATE_REQUEST:
      TerminateAck(Link, Packet);
      ipcp->State = PPP_REQ_SENT;
      break;
    case LCP_TERMINATE_ACK:
      ipcp->State = PPP_REQ_SENT;
      break;
    default:
      TraceFailure("LCP_Send_Code_Reject", LCP_Send_Code_Reject(Link, PPP_PROTOCOL_IPCP, Packet));
      break;
  }
}

VOID NCP_IP_Ack_Sent_State(PppLink *Link, const UINT8 *Packet) {
  DebugPrint(0, "NCP_IP_Ack_Sent_State\n");
  DebugPrint(0, "NCP_IP_Ack_Sent_State before switch\n");
  IpcpService *ipcp = Link->Ipcp;
  switch (Packet[0]) {
    case LCP_CONFIGURE_REQUEST:
      DebugPrint(0, "NCP_IP_Ack_Sent_State before Req-Check\n");
      if (NCP_Configure_Req_Check(Link, Packet) == EFI_UNSUPPORTED) ipcp->State = PPP_REQ_SENT;
      DebugPrint(0, "NCP_IP_Ack_Sent_State after Req-Check\n");
      break;
    case LCP_CONFIGURE_ACK:
      if (AnswersOurRequest(Link, Packet)) {
        ipcp->State = PPP_OPENED;
        DebugPrint(0, "IPCP Current State = OPENED\n");
      }
      break;
    case LCP_CONFIGURE_NAK:
      DebugPrint(0, "NCP_IP_Ack_Sent_State before Nak-Check\n");
      if (NCP_Configure_Nak_Check(Link, Packet) == EFI_SUCCESS) SendRequest(Link);
      DebugPrint(0, "NCP_IP_Ack_Sent_State after Nak-Check\n");
      break;
    case LCP_CONFIGURE_REJECT: {
      DebugPrint(0, "NCP_IP_Ack_Sent_State before Rej-Check\n");
      EFI_STATUS status = NCP_IP_Configure_Reject_Check(Link, Packet);
      if (status == EFI_UNSUPPORTED) CloseBoth(Link);
      if (status == EFI_SUCCESS) SendRequest(Link);
      DebugPrint(0, "NCP_IP_Ack_Sent_State after Rej-Check\n");
      break;
    }
    case LCP_TERMINATE_REQUEST:
      TerminateAck(Link, Packet);
      ipcp->State = PPP_REQ_SENT;
      break;
    case LCP_TERMINATE_ACK:
      break;
    default:
      TraceFailure("LCP_Send_Code_Reject", LCP_Send_Code_Reject(Link, PPP_PROTOCOL_IPCP, Packet));
      break;
  }
}

VOID NCP_IP_Opened_State(PppLink *Link, const UINT8 *Packet) {
  IpcpService *ipcp = Link->Ipcp;
  switch (Packet[0]) {
    case LCP_CONFIGURE_REQUEST: {
      if (NCP_IP_Send_Config_Req(Link) == EFI_OUT_OF_RESOURCES) return;
      EFI_STATUS status = NCP_Configure_Req_Check(Link, Packet);
      if (status == EFI_OUT_OF_RESOURCES || status == kDiscard) return;
      ipcp->State = status == EFI_UNSUPPORTED ? PPP_REQ_SENT : PPP_ACK_SENT;
      break;
    }
    case LCP_CONFIGURE_ACK:
    case LCP_TERMINATE_ACK:
      if (NCP_IP_Send_Config_Req(Link) != EFI_OUT_OF_RESOURCES) ipcp->State = PPP_REQ_SENT;
      break;
    case LCP_CONFIGURE_NAK:
      if (NCP_Configure_Nak_Check(Link, Packet) == kDiscard) return;
      if (NCP_IP_Send_Config_Req(Link) != EFI_OUT_OF_RESOURCES) ipcp->State = PPP_REQ_SENT;
      break;
    case LCP_CONFIGURE_REJECT:
      if (NCP_IP_Configure_Reject_Check(Link, Packet) == EFI_UNSUPPORTED) {
        UINT8 none[1] = {0};
        if (!EFI_ERROR(PppSendPacket(Link, PPP_PROTOCOL_IPCP, LCP_TERMINATE_REQUEST, PppNextIdentifier(Link), none, 0)))
          ipcp->State = PPP_STOPPING;
      }
      break;
    case LCP_TERMINATE_REQUEST:
      ipcp->State = PPP_STOPPING;
      TerminateAck(Link, Packet);
      break;
    default:
      TraceFailure("LCP_Send_Code_Reject", LCP_Send_Code_Reject(Link, PPP_PROTOCOL_IPCP, Packet));
      break;
  }
}

struct IpcpStateRow {
  UINT8 State;
  VOID (*Handler)(PppLink *Link, const UINT8 *Packet);
};

const IpcpStateRow kIpcpStates[] = {
    {PPP_STOPPING, NCP_IP_Stopping_State}, {PPP_REQ_SENT, NCP_IP_Req_Sent_State}, {PPP_ACK_RCVD, NCP_IP_Ack_Rcvd_State},
    {PPP_ACK_SENT, NCP_IP_Ack_Sent_State}, {PPP_OPENED, NCP_IP_Opened_State},     {255, nullptr},
};

}  // namespace

EFI_STATUS NCP_IP_Send_Config_Req(PppLink *Link) {
  DebugPrint(0, "NCP_IP_Send_Config_Req\n");
  IpcpService *ipcp = Link->Ipcp;
  UINT8 options[18];
  UINT32 at = 0;
  const struct {
    UINT8 On;
    UINT8 Type;
    const EFI_IPv4_ADDRESS *Value;
  } rows[] = {{1, IPCP_OPTION_ADDRESS, &ipcp->LocalAddress},
              {ipcp->PrimaryDnsOn, IPCP_OPTION_PRIMARY_DNS, &ipcp->PrimaryDns},
              {ipcp->SecondaryDnsOn, IPCP_OPTION_SECONDARY_DNS, &ipcp->SecondaryDns}};
  for (const auto &row : rows) {
    if (!row.On) continue;
    options[at] = row.Type;
    options[at + 1] = 6;
    CopyBytes(options + at + 2, row.Value->Addr, 4);
    at += 6;
  }
  Link->Lcp->Protocol = PPP_PROTOCOL_IPCP;
  Link->Lcp->RequestLength = static_cast<UINT16>(4 + at);
  ipcp->RequestIdentifier = PppNextIdentifier(Link);
  return PppSendPacket(Link, PPP_PROTOCOL_IPCP, LCP_CONFIGURE_REQUEST, ipcp->RequestIdentifier, options, at);
}

VOID PPP_NCP_IP_Interpret(PppLink *Link, const UINT8 *Packet, UINT32 Length) {
  DebugPrint(0, "PPP NCP IP Interpret\n");
  LcpService *lcp = Link->Lcp;
  lcp->ReceiveProtocol = PPP_PROTOCOL_IPCP;
  lcp->ReceiveIdentifier = Packet[1];
  lcp->ReceiveLength = static_cast<UINT16>(Length);
  // IPCP runs only on an opened link.
  if (lcp->State != PPP_OPENED) {
    lcp->DiscardCount += 1;
    return;
  }
  for (const IpcpStateRow *row = kIpcpStates; row->State != 255; ++row) {
    if (row->State != Link->Ipcp->State) continue;
    row->Handler(Link, Packet);
    return;
  }
}
