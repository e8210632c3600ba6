// The PPPoE client: discovery and session framing over a managed-network
// child, and the PPP link inside the session (LCP, PAP or CHAP, IPCP).
//
// Every frame is built whole, Ethernet header included. Received frames come
// through one MNP receive token that is posted again after each frame; the
// receive notify, the transmit notify and the 0.5-second timer run at callback
// priority and change the context; the members wait at application priority,
// polling MNP, for a state or failure code, each wait bounded in time.
#pragma once

#include "interfaces/driver/network_clients.h"
#include "uefi/boot_services.h"
#include "uefi/protocols/managed_network.h"
#include "uefi/protocols/service_binding.h"
#include "uefi/protocols/simple_network.h"

// Ethernet and PPPoE framing.
constexpr UINT16 PPPOE_ETHER_DISCOVERY = 0x8863;
constexpr UINT16 PPPOE_ETHER_SESSION = 0x8864;
constexpr UINT8 PPPOE_VERSION_TYPE = 0x11;
constexpr UINT8 PPPOE_CODE_SESSION = 0x00;
constexpr UINT8 PPPOE_CODE_PADI = 0x09;
constexpr UINT8 PPPOE_CODE_PADO = 0x07;
constexpr UINT8 PPPOE_CODE_PADR = 0x19;
constexpr UINT8 PPPOE_CODE_PADS = 0x65;
constexpr UINT8 PPPOE_CODE_PADT = 0xA7;
// Destination, source, type (14) and the PPPoE header (6).
constexpr UINT32 PPPOE_HEADER_SIZE = 20;
// The most payload a frame carries (a 1500-byte Ethernet payload less the
// PPPoE header), and so the room of every frame buffer.
constexpr UINT32 PPPOE_MAX_PAYLOAD = 1494;
// The tags of a discovery frame fill at most this much of its payload.
constexpr UINT32 PPPOE_MAX_TAGS = 1484;
constexpr UINT32 PPPOE_FRAME_ROOM = PPPOE_HEADER_SIZE + PPPOE_MAX_PAYLOAD;

constexpr UINT16 PPPOE_TAG_END_OF_LIST = 0x0000;
constexpr UINT16 PPPOE_TAG_SERVICE_NAME = 0x0101;
constexpr UINT16 PPPOE_TAG_AC_NAME = 0x0102;
constexpr UINT16 PPPOE_TAG_HOST_UNIQ = 0x0103;
constexpr UINT16 PPPOE_TAG_AC_COOKIE = 0x0104;
constexpr UINT16 PPPOE_TAG_SERVICE_NAME_ERROR = 0x0201;
constexpr UINT16 PPPOE_TAG_AC_SYSTEM_ERROR = 0x0202;
constexpr UINT16 PPPOE_TAG_GENERIC_ERROR = 0x0203;

// Discovery states and failure codes of the context.
enum : UINT16 { PPPOE_IDLE = 0, PPPOE_PADI_SENT = 1, PPPOE_PADR_SENT = 2, PPPOE_SESSION = 3, PPPOE_TERMINATED = 4 };
enum : UINT16 {
  PPPOE_FAIL_NONE = 0,
  PPPOE_FAIL_DISCOVERY = 1,
  PPPOE_FAIL_LCP = 2,
  PPPOE_FAIL_PAP = 3,
  PPPOE_FAIL_CHAP = 4,
  PPPOE_FAIL_IPCP = 5
};
// PADI or PADR sends before discovery gives up (the first and five more).
constexpr UINT32 PPPOE_DISCOVERY_RETRIES = 5;
// The bounds of the members' waits, in 100 ns: discovery ends through its
// retries well before; the session's phases together.
constexpr UINT64 PPPOE_DISCOVERY_WAIT = 10ull * 10'000'000;
constexpr UINT64 PPPOE_SESSION_WAIT = 30ull * 10'000'000;
// The longest login name and password (the configuration's fields hold one
// more byte for the terminating zero).
constexpr UINT32 PPPOE_TEXT_MAX = 40;

// PPP protocols.
constexpr UINT16 PPP_PROTOCOL_IP = 0x0021;
constexpr UINT16 PPP_PROTOCOL_IPCP = 0x8021;
constexpr UINT16 PPP_PROTOCOL_LCP = 0xC021;
constexpr UINT16 PPP_PROTOCOL_PAP = 0xC023;
constexpr UINT16 PPP_PROTOCOL_CHAP = 0xC223;

// LCP (and IPCP) codes.
enum : UINT8 {
  LCP_CONFIGURE_REQUEST = 1,
  LCP_CONFIGURE_ACK = 2,
  LCP_CONFIGURE_NAK = 3,
  LCP_CONFIGURE_REJECT = 4,
  LCP_TERMINATE_REQUEST = 5,
  LCP_TERMINATE_ACK = 6,
  LCP_CODE_REJECT = 7,
  LCP_PROTOCOL_REJECT = 8,
  LCP_ECHO_REQUEST = 9,
  LCP_ECHO_REPLY = 10,
  LCP_DISCARD_REQUEST = 11
};
// LCP options.
enum : UINT8 {
  LCP_OPTION_MRU = 1,
  LCP_OPTION_ACCM = 2,
  LCP_OPTION_AUTH = 3,
  LCP_OPTION_QUALITY = 4,
  LCP_OPTION_MAGIC = 5,
  LCP_OPTION_PFC = 7,
  LCP_OPTION_ACFC = 8,
  LCP_OPTION_FCS = 9
};
constexpr UINT8 CHAP_ALGORITHM_MD5 = 5;
// IPCP options.
enum : UINT8 { IPCP_OPTION_ADDRESS = 3, IPCP_OPTION_PRIMARY_DNS = 129, IPCP_OPTION_SECONDARY_DNS = 131 };

// Control-protocol states (RFC 1661).
enum : UINT16 {
  PPP_INITIAL = 0,
  PPP_STARTING = 1,
  PPP_CLOSED = 2,
  PPP_STOPPED = 3,
  PPP_CLOSING = 4,
  PPP_STOPPING = 5,
  PPP_REQ_SENT = 6,
  PPP_ACK_RCVD = 7,
  PPP_ACK_SENT = 8,
  PPP_OPENED = 9
};
// The restart timer of our Configure-Request, in timer ticks (0.5 s), and the
// sends of one request before LCP gives up (Max-Configure).
constexpr UINT8 PPP_RESTART_TICKS = 6;
constexpr UINT8 PPP_MAX_CONFIGURE = 10;

// Link phases.
enum : UINT16 { PPP_PHASE_LCP = 1, PPP_PHASE_PAP = 2, PPP_PHASE_CHAP = 3, PPP_PHASE_IPCP = 4 };

// The configuration that the internet update page makes for a session.
struct PppoeConfigData {
  UINT8 *ServiceName;
  UINT32 ServiceNameLength;
  UINT8 *ACName;
  UINT32 ACNameLength;
  UINT8 *ACCookie;
  UINT32 ACCookieLength;
  UINT32 Tries;
  UINT16 CurrentProtocol;
  UINT16 LcpRequestLength;
  UINT8 MruOptionOn;
  UINT16 Mru;
  UINT8 AccmOptionOn;
  UINT8 LoginNameLength;
  UINT8 PasswordLength;
  CHAR8 Login_Name[PPPOE_TEXT_MAX + 1];
  CHAR8 Login_Password[PPPOE_TEXT_MAX + 1];
  EFI_IPv4_ADDRESS RequestedAddress;
  EFI_IPv4_ADDRESS RequestedPrimaryDns;
  EFI_IPv4_ADDRESS RequestedSecondaryDns;
};

struct PppoeAddress {
  UINT8 ServerMac[6];
  UINT8 OwnMac[6];
  UINT16 SessionId;  // network byte order, as carried in the PADS
};

struct PppLink;
struct PppoeReceiveRecord;

// Where the frames of a context go when it has no MNP child (a capture of
// the link, for the tests of the codecs and the fuzz targets). The sink
// gets the whole frame and does not keep it.
using PppoeFrameSink = VOID (*)(PppoeContext *Context, const UINT8 *Frame, UINT32 Length);

struct PppoeContext {
  EFI_SERVICE_BINDING_PROTOCOL *MnpServiceBinding;
  EFI_MANAGED_NETWORK_PROTOCOL *Mnp;
  EFI_SIMPLE_NETWORK_MODE SnpMode;
  EFI_HANDLE Controller;
  EFI_HANDLE MnpChild;
  EFI_HANDLE ImageHandle;
  EFI_MANAGED_NETWORK_CONFIG_DATA MnpConfig;
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN *LastReceived;
  PppoeReceiveRecord *Receive;
  EFI_EVENT Timer;
  volatile UINT16 State;
  volatile UINT16 Failure;
  UINT32 PPPOEHostUniq;
  PppoeAddress Address;
  const UINT8 *LastDiscoveryFrame;
  PppLink *Link;
  PppoeConfigData *Config;
  UINT32 SessionFrames;
  PppoeFrameSink Sink;
};

// --- Frames and tags (pppoe_frame.cpp) ---------------------------------------

// A discovery frame being built: the whole frame in a buffer of
// PPPOE_FRAME_ROOM bytes.
struct PppoeFrame {
  UINT8 *Bytes;
  UINT16 PayloadLength;
};

struct PppoeTag {
  UINT16 Type;
  UINT16 Length;
  const UINT8 *Value;
  UINT32 Offset;  // of the tag in the payload
};

UINT16 PppoeReadPayloadLength(const UINT8 *Frame);
// A version/type of 0x11 and a payload that fits in Length bytes of frame.
EFI_STATUS PPPOE_CheckFrame(const UINT8 *Frame, UINT32 Length);
// The tags of a discovery payload: every tag lies in the payload, and a tag
// of type 0 has length 0 and ends them.
BOOLEAN PppoeTagsValid(const UINT8 *Payload, UINT32 Length);
// The tag at the start of the payload / after Tag; EFI_ABORTED at the end
// (an empty payload, a tag beyond it, a tag of type 0).
EFI_STATUS PPPOE_FirstTag(const UINT8 *Payload, UINT32 Length, PppoeTag *Tag);
EFI_STATUS PPPOE_NextTag(const UINT8 *Payload, UINT32 Length, PppoeTag *Tag);
// Adds a tag after the payload; EFI_ABORTED when the tags would pass
// PPPOE_MAX_TAGS bytes.
EFI_STATUS PPPOE_AddTag(PppoeFrame *Frame, UINT16 Type, const VOID *Value, UINT32 Length);
// A discovery frame of Code to Destination (a new PPPOE_FRAME_ROOM block).
UINT8 *PppoeNewDiscoveryFrame(PppoeContext *Context, const UINT8 *Destination, UINT8 Code, UINT16 SessionId);
// A session frame of PppLength bytes of PPP packet after the protocol
// field; the packet starts at byte PPPOE_HEADER_SIZE + 2. Null when PppLength
// does not fit a frame or memory runs out.
UINT8 *PPPOE_BuildSessionHeader(PppLink *Link, UINT32 PppLength, UINT16 Protocol);
// Sends Frame (whole, PPPOE_HEADER_SIZE + its payload length) and releases
// it, also on failure.
EFI_STATUS PPPOE_Send_Frame(PppoeContext *Context, UINT8 *Frame);
// Traces a frame's header and first payload bytes (none of PAP or CHAP);
// its payload lies in it.
VOID PppoeTraceFrame(const CHAR8 *Who, const UINT8 *Frame);
// Releases a frame buffer, cleared first (session frames may hold secrets).
VOID PppoeFreeFrame(UINT8 *Frame);

// --- Discovery and session (pppoe_client.cpp) --------------------------------

EFI_STATUS EFIAPI PPPOEInit(ZorvPppoeProtocol *This, EFI_HANDLE Controller, PppoeContext **Context, PppoeConfigData *Config);
EFI_STATUS EFIAPI PPPOE_Discovery(ZorvPppoeProtocol *This, PppoeContext *Context);
EFI_STATUS EFIAPI PPPOE_Session(ZorvPppoeProtocol *This, PppoeContext *Context, EFI_IPv4_ADDRESS *LocalAddress,
                                EFI_IPv4_ADDRESS *DnsServer);
EFI_STATUS EFIAPI PPPOE_Stop(ZorvPppoeProtocol *This, PppoeContext *Context);

// Hands one received frame (Length bytes, Ethernet header first) to the
// discovery or the session side, as the receive does.
VOID PppoeHandleFrame(PppoeContext *Context, const UINT8 *Frame, UINT32 Length);
VOID PPPOE_ReceiveDiscovery(PppoeContext *Context, const UINT8 *Frame, UINT32 Length);
VOID PPPOE_ReceiveSession(PppoeContext *Context, const UINT8 *Frame, UINT32 Length);
EFI_STATUS PPPOE_SendPADI(PppoeContext *Context);
EFI_STATUS PPPOE_SendPADR(PppoeContext *Context);
EFI_STATUS PPPOE_SendPADT(PppoeContext *Context);
VOID PPPOETerminate(PppoeContext *Context);
// One tick of the 0.5-second timer.
VOID PppoeTimerTick(PppoeContext *Context);
// Fills the configuration's fixed fields and the address record, as the
// environment set-up does after it made the MNP child (used alone with a
// sink). Fails for a login name or password without its zero in the field.
EFI_STATUS PppoeConfigInit(PppoeContext *Context, PppoeConfigData *Config);
// Releases what a context holds (not the MNP child) and the context.
VOID PppoeFreeContext(PppoeContext *Context);
