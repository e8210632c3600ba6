// The PPP link inside a PPPoE session (client role): four protocol nodes
// (LCP, PAP, CHAP, IPCP), the dispatch of session frames to their handlers,
// the table-driven LCP and IPCP state machines and the packet senders they
// share. All of it runs in the MNP receive notify and the PPPoE timer.
#pragma once

#include "netupdate/pppoe.h"

struct LcpOptions {
  UINT32 Magic;  // drawn once for the link
  UINT32 Accm;
  UINT16 Reserved;
  UINT16 AuthProtocol;
  UINT8 PfcOn;
  UINT8 AcfcOn;
  UINT8 AccmOn;
  UINT8 MruOn;
};

enum : UINT8 { LCP_FLAG_REJECT = 1, LCP_FLAG_NAK = 2 };

struct LcpService {
  UINT8 Flags;
  volatile UINT16 State;
  UINT16 Mru;
  UINT16 NakLength;
  UINT16 RejectLength;
  UINT16 EchoCounter;
  UINT16 DiscardCount;
  UINT16 Protocol;
  UINT16 RequestLength;
  UINT16 PeerMru;
  UINT16 ReceiveProtocol;
  UINT16 ReceiveLength;
  UINT8 ReceiveIdentifier;
  LcpOptions Options;
  UINT8 *NakBuffer;
  UINT8 *RejectBuffer;
  // Our last Configure-Request: its identifier, the ticks since it went out
  // and how often it was sent (the restart timer and counter of RFC 1661).
  UINT8 RequestIdentifier;
  UINT8 RestartTicks;
  UINT8 RequestCount;
};

enum : UINT16 { PAP_IDLE = 0, PAP_REQUEST_SENT = 1, PAP_FAILED = 3 };

struct PapService {
  volatile UINT16 State;
  UINT8 LoginNameLength;
  UINT8 PasswordLength;
  UINT16 RequestLength;
  UINT16 Protocol;
  CHAR8 LoginName[PPPOE_TEXT_MAX + 1];
  CHAR8 Password[PPPOE_TEXT_MAX + 1];
};

enum : UINT16 { CHAP_IDLE = 0, CHAP_FAILED = 4 };

struct ChapService {
  volatile UINT16 State;
  UINT16 LoginNameLength;
  UINT16 PasswordLength;
  CHAR8 LoginName[PPPOE_TEXT_MAX + 1];
  CHAR8 Password[PPPOE_TEXT_MAX + 1];
};

enum : UINT8 { IPCP_FLAG_REJECT = 1 };

struct IpcpService {
  UINT8 Flags;
  UINT8 PrimaryDnsOn;
  UINT8 SecondaryDnsOn;
  volatile UINT8 State;
  EFI_IPv4_ADDRESS LocalAddress;
  EFI_IPv4_ADDRESS RequestedAddress;
  EFI_IPv4_ADDRESS PrimaryDns;
  EFI_IPv4_ADDRESS SecondaryDns;
  // Our last Configure-Request's identifier.
  UINT8 RequestIdentifier;
};

struct PppNode {
  CHAR8 Tag[4];
  PppNode *Next;
  PppNode *Previous;
  UINT16 Number;
  VOID *Block;
  LcpService *Lcp;
};

struct PppLink {
  volatile UINT16 Phase;
  UINT16 StartFlag;
  UINT16 Role;
  UINT16 LastProtocol;
  PppNode *Nodes;  // LCP, PAP, CHAP, IPCP
  PppoeAddress *Address;
  PppoeContext *Context;
  // The authentication the peer asked for in its LCP request (0: none).
  UINT16 AuthProtocol;
  // The identifier of the last request we sent.
  UINT8 Identifier;
  LcpService *Lcp;
  PapService *Pap;
  ChapService *Chap;
  IpcpService *Ipcp;
};

// The PPP layer's part of a context: the link and its four nodes and
// blocks. The password fields of the configuration are cleared once copied.
EFI_STATUS PPP_EnvironmentInit(PppoeContext *Context, PppoeConfigData *Config);
// Releases the link, its blocks cleared first.
VOID PppFreeLink(PppLink *Link);

// One accepted session frame: Ppp points at the protocol field, Length bytes
// of it are in the frame.
VOID PPP_Input(PppLink *Link, const UINT8 *Ppp, UINT32 Length);
EFI_STATUS CheckPPPOutput(PppLink *Link, UINT16 Action);
EFI_STATUS PPP_LCP_Action(PppLink *Link, UINT16 Action);
// The restart timer: resends a lost Configure-Request of LCP (and of IPCP
// once ours is out), and stops LCP after PPP_MAX_CONFIGURE sends.
VOID PppTimerTick(PppLink *Link);

// The next identifier of a request we send.
UINT8 PppNextIdentifier(PppLink *Link);

// Senders. Packet is the received packet (code first) that a response
// answers, Length its bytes in the frame (at least its length field says).
EFI_STATUS LCP_Send_Config_Req(PppLink *Link);
EFI_STATUS LCP_Send_Terminate_Req(PppLink *Link);
EFI_STATUS LCP_Send_Terminate_Ack(PppLink *Link, UINT16 Protocol, const UINT8 *Packet);
EFI_STATUS LCP_Send_Code_Reject(PppLink *Link, UINT16 Protocol, const UINT8 *Packet);
EFI_STATUS LCP_Send_Protocol_Reject(PppLink *Link, const UINT8 *Ppp, UINT32 Length);
EFI_STATUS LCP_Send_Echo_Reply(PppLink *Link, const UINT8 *Packet);
EFI_STATUS LCP_Send_Ack(PppLink *Link, UINT16 Protocol, const UINT8 *Packet);
EFI_STATUS LCP_Send_Nak(PppLink *Link, UINT16 Protocol);
EFI_STATUS LCP_Send_Reject(PppLink *Link, UINT16 Protocol);
// A control packet of Protocol with Code, Identifier and Data.
EFI_STATUS PppSendPacket(PppLink *Link, UINT16 Protocol, UINT8 Code, UINT8 Identifier, const UINT8 *Data, UINT32 DataLength);

// LCP (ppp_lcp.cpp).
VOID PPP_LCP_Interpret(PppLink *Link, const UINT8 *Packet, UINT32 Length);
EFI_STATUS LCP_Configure_Req_Check(PppLink *Link, const UINT8 *Packet);

// Authentication (ppp_auth.cpp).
EFI_STATUS PAP_Send_Authentication(PppLink *Link);
VOID PPP_PAP_Interpret(PppLink *Link, const UINT8 *Packet, UINT32 Length);
VOID PPP_CHAP_Interpret(PppLink *Link, const UINT8 *Packet, UINT32 Length);
EFI_STATUS CHAP_SendResponse(PppLink *Link, const UINT8 *Packet);
// The MD5 digest of Length bytes.
EFI_STATUS Md5Digest(const UINT8 *Input, UINT8 *Output, UINTN Length);

// IPCP (ppp_ipcp.cpp).
EFI_STATUS NCP_IP_Send_Config_Req(PppLink *Link);
VOID PPP_NCP_IP_Interpret(PppLink *Link, const UINT8 *Packet, UINT32 Length);
