#include "netupdate/dns_client.h"

#include "netupdate/dns_message.h"
#include "netupdate/net_state.h"
#include "netupdate/net_settings.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/protocols/rng.h"
#include "uefi/system_table.h"

namespace {

VOID EFIAPI TransmitCallback(EFI_EVENT Event, VOID *Context) { static_cast<Udp4pack *>(Context)->TxFlag = TRUE; }
VOID EFIAPI ReceiveCallback(EFI_EVENT Event, VOID *Context) { static_cast<Udp4pack *>(Context)->RxFlag = TRUE; }
VOID EFIAPI TimeoutNotify(EFI_EVENT Event, VOID *Context) { *static_cast<volatile BOOLEAN *>(Context) = TRUE; }

EFI_STATUS CreateUdpInstance(DnsSession *Session) {
  Udp4pack *pack = Session->Pack;
  VOID *binding = nullptr;
  EFI_STATUS status = gSupportBS->OpenProtocol(pack->DeviceHandle, &EFI_UDP4_SERVICE_BINDING_PROTOCOL_GUID, &binding,
                                               Session->ImageHandle, pack->DeviceHandle, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  if (!EFI_ERROR(status) && binding == nullptr) status = EFI_UNSUPPORTED;
  if (EFI_ERROR(status)) return status;
  pack->UdpSb = static_cast<EFI_SERVICE_BINDING_PROTOCOL *>(binding);
  pack->UdpInstanceHandle = nullptr;
  status = pack->UdpSb->CreateChild(pack->UdpSb, &pack->UdpInstanceHandle);
  if (!EFI_ERROR(status) && pack->UdpInstanceHandle == nullptr) status = EFI_LOAD_ERROR;
  if (EFI_ERROR(status)) return status;
  DebugPrint(0, "Udp4pack->UdpInstanceHandle=%x\n", static_cast<UINT32>(reinterpret_cast<UINTN>(pack->UdpInstanceHandle)));
  VOID *udp = nullptr;
  status = gSupportBS->OpenProtocol(pack->UdpInstanceHandle, &EFI_UDP4_PROTOCOL_GUID, &udp, Session->ImageHandle,
                                    pack->UdpInstanceHandle, EFI_OPEN_PROTOCOL_BY_DRIVER);
  // Held open by this image already: the interface comes with the answer.
  if (status == EFI_ALREADY_STARTED && udp != nullptr) status = EFI_SUCCESS;
  if (!EFI_ERROR(status) && udp == nullptr) status = EFI_LOAD_ERROR;
  if (EFI_ERROR(status)) {
    // The child is of no use without its protocol: it goes at once.
    TraceFailure("UdpSb->DestroyChild()", pack->UdpSb->DestroyChild(pack->UdpSb, pack->UdpInstanceHandle));
    pack->UdpInstanceHandle = nullptr;
    return status;
  }
  pack->Udp4 = static_cast<EFI_UDP4_PROTOCOL *>(udp);
  return EFI_SUCCESS;
}

VOID DestroyUdpInstance(DnsSession *Session) {
  Udp4pack *pack = Session->Pack;
  if (pack->UdpInstanceHandle == nullptr) return;
  DebugPrint(0, "Debug: Close UDP4 Protocol\n");
  EFI_STATUS status =
      gSupportBS->CloseProtocol(pack->UdpInstanceHandle, &EFI_UDP4_PROTOCOL_GUID, Session->ImageHandle, pack->UdpInstanceHandle);
  if (EFI_ERROR(status)) DebugPrint(0, "gBS->CloseProtocol(Udp4) = %r\n", status);
  DebugPrint(0, "Debug: Destroy child\n");
  status = pack->UdpSb->DestroyChild(pack->UdpSb, pack->UdpInstanceHandle);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "UdpSb->DestroyChild() = %r\n", status);
    return;
  }
  DebugPrint(0, "Debug: Destroy child success\n");
  pack->UdpInstanceHandle = nullptr;
  pack->Udp4 = nullptr;
}

VOID CloseInstanceData(Udp4pack *Pack) {
  if (Pack->TxToken.Event != nullptr) TraceFailure("DNS: CloseEvent", gSupportBS->CloseEvent(Pack->TxToken.Event));
  if (Pack->RxToken.Event != nullptr) TraceFailure("DNS: CloseEvent", gSupportBS->CloseEvent(Pack->RxToken.Event));
  Pack->TxToken.Event = nullptr;
  Pack->RxToken.Event = nullptr;
}

EFI_STATUS InitializeInstanceData(Udp4pack *Pack) {
  EFI_STATUS status = gSupportBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, TransmitCallback, Pack, &Pack->TxToken.Event);
  if (EFI_ERROR(status)) {
    Pack->TxToken.Event = nullptr;
    DebugPrint(0, "CreateEvent TransmitCallback error, Status = %r\n", status);
  } else {
    status = gSupportBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, ReceiveCallback, Pack, &Pack->RxToken.Event);
    if (EFI_ERROR(status)) {
      Pack->RxToken.Event = nullptr;
      DebugPrint(0, "CreateEvent ReceiveCallback error, Status = %r\n", status);
    }
  }
  if (!EFI_ERROR(status) && Pack->FragmentBuffer == nullptr) {
    Pack->FragmentBuffer = static_cast<UINT8 *>(AllocZeroPool(DNS_FRAGMENT_BUFFER_SIZE));
    if (Pack->FragmentBuffer == nullptr) {
      status = EFI_OUT_OF_RESOURCES;
      DebugPrint(0, "CreateEvent FragmentBuffer error, Status = %r\n", status);
    }
  }
  if (EFI_ERROR(status)) {
    DebugPrint(0, "InitializeInstanceData() error, close events\n");
    CloseInstanceData(Pack);
    return status;
  }
  Pack->FragmentLength = DNS_FRAGMENT_BUFFER_SIZE;
  Pack->RxToken.Status = EFI_NOT_READY;
  return EFI_SUCCESS;
}

EFI_STATUS UdpConfigure(Udp4pack *Pack) {
  if (Pack->Udp4SessionData == nullptr) {
    DebugPrint(0, "ZORV NetHTTPFun warning:Udp4SessionData=NULL!!\n");
    return EFI_INVALID_PARAMETER;
  }
  EFI_UDP4_CONFIG_DATA config{};
  config.AcceptBroadcast = TRUE;
  config.AllowDuplicatePort = TRUE;
  config.TimeToLive = 64;
  config.StationAddress = Pack->StationAddress;
  config.SubnetMask = Pack->SubnetMask;
  config.RemoteAddress = Pack->DnsServer;
  config.RemotePort = Pack->RemotePort;
  EFI_STATUS status = Pack->Udp4->Configure(Pack->Udp4, &config);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "UDP Configure Fail\n");
    return status;
  }
  Pack->Udp4SessionData->SourceAddress = Pack->StationAddress;
  Pack->Udp4SessionData->DestinationAddress = Pack->DnsServer;
  Pack->Udp4SessionData->DestinationPort = Pack->RemotePort;
  return EFI_SUCCESS;
}

EFI_STATUS DNS_Route(Udp4pack *Pack, EFI_IP4_IPCONFIG_DATA *Config) {
  DebugPrint(0, "RouteTableSize=%x\n", Config->RouteTableSize);
  if (Config->RouteTableSize != 0 && Config->RouteTable == nullptr) return EFI_INVALID_PARAMETER;
  for (UINT32 i = 0; i < Config->RouteTableSize; ++i) {
    EFI_IP4_ROUTE_TABLE &route = Config->RouteTable[i];
    if (NetAddressValue(route.GatewayAddress) == 0) continue;
    DebugPrint(0, "SubnetAddress[%x]=%x\n", i, NetAddressValue(route.SubnetAddress));
    DebugPrint(0, "SubnetMask[%x]=%x\n", i, NetAddressValue(route.SubnetMask));
    DebugPrint(0, "GatewayAddress[%x]=%x\n", i, NetAddressValue(route.GatewayAddress));
    EFI_STATUS status = Pack->Udp4->Routes(Pack->Udp4, FALSE, &route.SubnetAddress, &route.SubnetMask, &route.GatewayAddress);
    if (EFI_ERROR(status)) {
      DebugPrint(0, "Udp Add Route Fail, Status = %r\n", status);
      return status;
    }
  }
  return EFI_SUCCESS;
}

// Arms a one-shot timer of DNS_WAIT_TIME that sets *Flag.
EFI_STATUS StartWaitTimer(volatile BOOLEAN *Flag, EFI_EVENT *Timer) {
  *Flag = FALSE;
  EFI_STATUS status = gSupportBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, TimeoutNotify,
                                              const_cast<BOOLEAN *>(Flag), Timer);
  if (EFI_ERROR(status)) return TracedStatus("DNS: timer", status);
  status = gSupportBS->SetTimer(*Timer, TimerRelative, DNS_WAIT_TIME);
  if (EFI_ERROR(status)) {
    TraceFailure("DNS: CloseEvent", gSupportBS->CloseEvent(*Timer));
    return TracedStatus("DNS: SetTimer", status);
  }
  return EFI_SUCCESS;
}

// Polls the child while the token is pending, until it completes or the
// wait ends; a token still pending then is cancelled (EFI_TIMEOUT), so the
// driver keeps no reference to it.
EFI_STATUS WaitForToken(Udp4pack *Pack, EFI_UDP4_COMPLETION_TOKEN *Token, volatile BOOLEAN *Done) {
  volatile BOOLEAN timedOut = FALSE;
  EFI_EVENT timer = nullptr;
  EFI_STATUS status = StartWaitTimer(&timedOut, &timer);
  if (EFI_ERROR(status)) return status;
  while (!*Done && Token->Status == EFI_NOT_READY) {
    if (timedOut) break;
    // Poll answers EFI_NOT_READY while nothing arrived; the token tells.
    (VOID)Pack->Udp4->Poll(Pack->Udp4);
  }
  TraceFailure("DNS: CloseEvent", gSupportBS->CloseEvent(timer));
  if (!*Done && Token->Status == EFI_NOT_READY) {
    TraceFailure("DNS: Cancel", Pack->Udp4->Cancel(Pack->Udp4, Token));
    *Done = FALSE;
    return EFI_TIMEOUT;
  }
  *Done = FALSE;
  return Token->Status;
}

EFI_STATUS UDPTransmit(Udp4pack *Pack, UINT8 *Message, UINT32 Length) {
  Pack->TxData.UdpSessionData = Pack->Udp4SessionData;
  Pack->TxData.GatewayAddress = nullptr;
  Pack->TxData.DataLength = Length;
  Pack->TxData.FragmentCount = 1;
  Pack->TxData.FragmentTable[0].FragmentLength = Length;
  Pack->TxData.FragmentTable[0].FragmentBuffer = Message;
  Pack->TxToken.Status = EFI_NOT_READY;
  Pack->TxToken.Packet.TxData = &Pack->TxData;
  Pack->TxFlag = FALSE;
  EFI_STATUS status = Pack->Udp4->Transmit(Pack->Udp4, &Pack->TxToken);
  if (EFI_ERROR(status)) return status;
  return WaitForToken(Pack, &Pack->TxToken, &Pack->TxFlag);
}

// Receives one datagram into the fragment buffer; *Length gets its length.
// The driver's receive data is given back (recycled) before returning.
EFI_STATUS UDPReceive(Udp4pack *Pack, UINT32 *Length) {
  Pack->RxToken.Status = EFI_NOT_READY;
  Pack->RxToken.Packet.RxData = nullptr;
  Pack->RxFlag = FALSE;
  EFI_STATUS status = Pack->Udp4->Receive(Pack->Udp4, &Pack->RxToken);
  if (EFI_ERROR(status)) return status;
  status = WaitForToken(Pack, &Pack->RxToken, &Pack->RxFlag);
  if (EFI_ERROR(status)) {
    if (status != EFI_TIMEOUT) DebugPrint(0, "Fail x\n");
    return status;
  }
  EFI_UDP4_RECEIVE_DATA *rx = Pack->RxToken.Packet.RxData;
  if (rx == nullptr) return EFI_PROTOCOL_ERROR;
  UINT32 total = 0;
  status = EFI_SUCCESS;
  if (rx->DataLength > DNS_FRAGMENT_BUFFER_SIZE) status = EFI_BAD_BUFFER_SIZE;
  for (UINT32 i = 0; !EFI_ERROR(status) && i < rx->FragmentCount; ++i) {
    const EFI_UDP4_FRAGMENT_DATA &f = rx->FragmentTable[i];
    if (f.FragmentLength > rx->DataLength - total || (f.FragmentLength != 0 && f.FragmentBuffer == nullptr)) {
      status = EFI_PROTOCOL_ERROR;
      break;
    }
    CopyBytes(Pack->FragmentBuffer + total, f.FragmentBuffer, f.FragmentLength);
    total += f.FragmentLength;
  }
  if (rx->RecycleSignal != nullptr) TraceFailure("DNS: recycle", gSupportBS->SignalEvent(rx->RecycleSignal));
  Pack->RxToken.Packet.RxData = nullptr;
  *Length = total;
  return status;
}

EFI_STATUS LookUp(DnsSession *Session, const CHAR8 *HostName, const CHAR8 *IdTrace) {
  if (Session == nullptr || Session->Pack == nullptr || Session->Pack->Udp4 == nullptr || HostName == nullptr)
    return EFI_INVALID_PARAMETER;
  Udp4pack *pack = Session->Pack;
  UINT32 random = 0;
  EFI_STATUS status = GetRandomId(&random);
  if (EFI_ERROR(status)) return status;
  Session->QueryId = static_cast<UINT16>(random);
  DebugPrint(0, IdTrace, static_cast<UINT32>(Session->QueryId));
  UINT8 query[DNS_QUERY_BUFFER_SIZE];
  UINTN queryLength = 0;
  status = DnsBuildQuery(Session->QueryId, HostName, query, sizeof(query), &queryLength);
  if (EFI_ERROR(status)) return TracedStatus("DNS: query", status);
  status = UDPTransmit(pack, query, static_cast<UINT32>(queryLength));
  if (EFI_ERROR(status)) {
    DebugPrint(0, "DNSTransmit Fail\n");
    return status;
  }
  UINT32 replyLength = 0;
  status = UDPReceive(pack, &replyLength);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "DNS Receive Fail: %r\n", status);
    return status;
  }
  EFI_IPv4_ADDRESS address{};
  switch (DnsCheckReply(pack->FragmentBuffer, replyLength, query, queryLength, &address)) {
    case DnsReplyAddress:
      gNetClientState.RemoteAddress = address;
      DebugPrint(0, "RemoteIP = %d.%d.%d.%d\n", address.Addr[0], address.Addr[1], address.Addr[2], address.Addr[3]);
      return EFI_SUCCESS;
    case DnsReplyWrongId:
      DebugPrint(0, "Transaction ID wrong!\n");
      return EFI_PROTOCOL_ERROR;
    case DnsReplyNotAnswer:
      DebugPrint(0, "Query error: not standard query!\n");
      return EFI_PROTOCOL_ERROR;
    case DnsReplyWrongQuestion:
      DebugPrint(0, "question query wrong!\n");
      return EFI_PROTOCOL_ERROR;
    case DnsReplyMalformed:
      DebugPrint(0, "DNS reply malformed!\n");
      return EFI_PROTOCOL_ERROR;
    case DnsReplyNoAddress:
      break;
  }
  DebugPrint(0, "no IP answer!\n");
  return EFI_NOT_FOUND;
}

}  // namespace

EFI_STATUS GetRandomId(UINT32 *Id) {
  VOID *found = nullptr;
  EFI_STATUS status = gSupportBS->LocateProtocol(&EFI_RNG_PROTOCOL_GUID, nullptr, &found);
  if (!EFI_ERROR(status) && found == nullptr) status = EFI_NOT_FOUND;
  if (EFI_ERROR(status)) return TracedStatus("GetRandomId: RNG protocol", status);
  auto *rng = static_cast<EFI_RNG_PROTOCOL *>(found);
  UINT8 bytes[4] = {};
  status = rng->GetRNG(rng, nullptr, sizeof(bytes), bytes);
  if (EFI_ERROR(status)) return TracedStatus("GetRandomId: GetRNG", status);
  *Id = ReadU32(bytes);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DNSDeviceHandle(ZorvDnsProtocol *This, UINTN *HandleCount, EFI_HANDLE **Handles) {
  return NetLocateServiceHandles(EFI_UDP4_SERVICE_BINDING_PROTOCOL_GUID, "DNS : Locate Handle Buffer = %r\n", HandleCount,
                                 Handles);
}

EFI_STATUS EFIAPI DNSInit(ZorvDnsProtocol *This, DnsSession **Session, EFI_IPv4_ADDRESS *SubnetMask) {
  DebugPrint(0, "DNS Init Start\n");
  if (This == nullptr || Session == nullptr || SubnetMask == nullptr) return EFI_INVALID_PARAMETER;
  auto *session = static_cast<DnsSession *>(AllocZeroPool(sizeof(DnsSession)));
  if (session == nullptr) {
    DebugPrint(0, "Allocate memory fail\n");
    return EFI_OUT_OF_RESOURCES;
  }
  auto *pack = static_cast<Udp4pack *>(AllocZeroPool(sizeof(Udp4pack)));
  auto *sessionData = static_cast<EFI_UDP4_SESSION_DATA *>(AllocZeroPool(sizeof(EFI_UDP4_SESSION_DATA)));
  if (pack == nullptr || sessionData == nullptr) {
    FreeAndClear(&sessionData);
    FreeAndClear(&pack);
    FreeAndClear(&session);
    return EFI_OUT_OF_RESOURCES;
  }
  pack->Udp4SessionData = sessionData;
  pack->RemotePort = DNS_SERVER_PORT;
  pack->StationAddress = gNetClientState.StationAddress;
  pack->SubnetMask = *SubnetMask;
  pack->DnsServer = gNetClientState.DnsServer;
  session->Pack = pack;
  session->ImageHandle = This->ImageHandle;
  session->ControllerHandle = This->ControllerHandle;
  *Session = session;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DNSConnect(ZorvDnsProtocol *This, EFI_HANDLE Device, EFI_IP4_IPCONFIG_DATA *Config, DnsSession *Session) {
  if (Device == nullptr) return EFI_ABORTED;
  if (Session == nullptr || Session->Pack == nullptr) return EFI_INVALID_PARAMETER;
  DebugPrint(0, "DNS Connect start\n");
  DebugPrint(0, "Open UDP4 Protocol\n");
  DebugPrint(0, "DeviceHandle=%x\n", static_cast<UINT32>(reinterpret_cast<UINTN>(Device)));
  Udp4pack *pack = Session->Pack;
  pack->DeviceHandle = Device;
  EFI_STATUS status = CreateUdpInstance(Session);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "Open Udp4 Protocol Fail\n");
    return status;
  }
  status = InitializeInstanceData(pack);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "Initialize UDP4 Instance Data Fail\n");
    DestroyUdpInstance(Session);
    return status;
  }
  status = UdpConfigure(pack);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "Configure UDP4 Instance Fail\n");
  } else if (Config != nullptr) {
    status = DNS_Route(pack, Config);
    if (EFI_ERROR(status)) DebugPrint(0, "DNS add route table fail\n");
  }
  if (!EFI_ERROR(status)) {
    EFI_UDP4_CONFIG_DATA current{};
    status = pack->Udp4->GetModeData(pack->Udp4, &current, nullptr, nullptr, nullptr);
    if (EFI_ERROR(status)) {
      TraceFailure("DNS: GetModeData", status);
    } else {
      pack->Udp4SessionData->SourcePort = current.StationPort;
      DebugPrint(0, "DNSptr->Udp4CfgData->StationPort=%d\n", static_cast<UINT32>(current.StationPort));
    }
  }
  if (EFI_ERROR(status)) {
    // A child that cannot be used goes with its events, so nothing of it stays.
    CloseInstanceData(pack);
    DestroyUdpInstance(Session);
  }
  return status;
}

EFI_STATUS EFIAPI DNS_GetIPbyName(ZorvDnsProtocol *This, DnsSession *Session, CHAR8 *HostName) {
  return LookUp(Session, HostName, "DNS_GetIPbyName TransactionID = %X\n");
}

EFI_STATUS EFIAPI DNS_GetIdxIPbyName(ZorvDnsProtocol *This, DnsSession *Session) {
  return LookUp(Session, NET_BUILTIN_UPDATE_HOST, "DNS_GetIdxIPbyName TransactionID = %X\n");
}
