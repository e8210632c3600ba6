#include "netupdate/http_client.h"

#include "netupdate/http_message.h"
#include "netupdate/net_state.h"
#include "netupdate/unzip.h"
#include "netupdate/update_index.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/system_table.h"

namespace {

// The progress of the running receive.
UINT64 gProgressLength;
UINT64 gProgressReceived;

// The size a chunked body's buffer starts with; it doubles as needed.
constexpr UINTN kChunkedStartSize = 64 * 1024;

VOID EFIAPI ConnectNotify(EFI_EVENT Event, VOID *Context) { static_cast<Tcp4pack *>(Context)->ConnectFlag = TRUE; }
VOID EFIAPI TransmitNotify(EFI_EVENT Event, VOID *Context) { static_cast<Tcp4pack *>(Context)->TxFlag = TRUE; }
VOID EFIAPI ReceiveNotify(EFI_EVENT Event, VOID *Context) { static_cast<Tcp4pack *>(Context)->RxFlag = TRUE; }
VOID EFIAPI CloseNotify(EFI_EVENT Event, VOID *Context) { static_cast<Tcp4pack *>(Context)->CloseFlag = TRUE; }
VOID EFIAPI TimeoutNotify(EFI_EVENT Event, VOID *Context) { *static_cast<volatile BOOLEAN *>(Context) = TRUE; }

// Polls the child until the token completes or HTTP_WAIT_TIME has passed; a
// token still pending then is cancelled (EFI_TIMEOUT), so the driver keeps no
// reference to it. The token's status otherwise.
EFI_STATUS WaitForToken(Tcp4pack *Pack, EFI_TCP4_COMPLETION_TOKEN *Token, volatile BOOLEAN *Done) {
  volatile BOOLEAN timedOut = FALSE;
  EFI_EVENT timer = nullptr;
  EFI_STATUS status =
      gSupportBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, TimeoutNotify, const_cast<BOOLEAN *>(&timedOut), &timer);
  if (EFI_ERROR(status)) return TracedStatus("HTTP: timer", status);
  status = gSupportBS->SetTimer(timer, TimerRelative, HTTP_WAIT_TIME);
  if (EFI_ERROR(status)) {
    TraceFailure("HTTP: CloseEvent", gSupportBS->CloseEvent(timer));
    return TracedStatus("HTTP: SetTimer", status);
  }
  while (!*Done && Token->Status == EFI_NOT_READY && !timedOut) {
    // Poll answers EFI_NOT_READY while nothing arrived; the token tells.
    (VOID)Pack->Tcp4->Poll(Pack->Tcp4);
  }
  TraceFailure("HTTP: CloseEvent", gSupportBS->CloseEvent(timer));
  if (!*Done && Token->Status == EFI_NOT_READY) {
    TraceFailure("HTTP: Cancel", Pack->Tcp4->Cancel(Pack->Tcp4, Token));
    *Done = FALSE;
    return EFI_TIMEOUT;
  }
  *Done = FALSE;
  return Token->Status;
}

EFI_STATUS CreateTcpInstance(HttpSession *Session) {
  Tcp4pack *pack = Session->Pack;
  VOID *binding = nullptr;
  EFI_STATUS status = gSupportBS->OpenProtocol(pack->DeviceHandle, &EFI_TCP4_SERVICE_BINDING_PROTOCOL_GUID, &binding,
                                               Session->ImageHandle, pack->DeviceHandle, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  if (!EFI_ERROR(status) && binding == nullptr) status = EFI_UNSUPPORTED;
  if (EFI_ERROR(status)) return status;
  pack->TcpSb = static_cast<EFI_SERVICE_BINDING_PROTOCOL *>(binding);
  pack->TcpInstanceHandle = nullptr;
  status = pack->TcpSb->CreateChild(pack->TcpSb, &pack->TcpInstanceHandle);
  if (!EFI_ERROR(status) && pack->TcpInstanceHandle == nullptr) status = EFI_LOAD_ERROR;
  if (EFI_ERROR(status)) return status;
  VOID *tcp = nullptr;
  status = gSupportBS->OpenProtocol(pack->TcpInstanceHandle, &EFI_TCP4_PROTOCOL_GUID, &tcp, Session->ImageHandle,
                                    pack->TcpInstanceHandle, EFI_OPEN_PROTOCOL_BY_DRIVER);
  // Held open by this image already: the interface comes with the answer.
  if (status == EFI_ALREADY_STARTED && tcp != nullptr) status = EFI_SUCCESS;
  if (!EFI_ERROR(status) && tcp == nullptr) status = EFI_LOAD_ERROR;
  if (EFI_ERROR(status)) {
    // The child is of no use without its protocol: it goes at once.
    TraceFailure("TcpSb->DestroyChild()", pack->TcpSb->DestroyChild(pack->TcpSb, pack->TcpInstanceHandle));
    pack->TcpInstanceHandle = nullptr;
    return status;
  }
  pack->Tcp4 = static_cast<EFI_TCP4_PROTOCOL *>(tcp);
  return EFI_SUCCESS;
}

EFI_STATUS DestroyTcpInstance(HttpSession *Session) {
  Tcp4pack *pack = Session->Pack;
  if (pack->TcpInstanceHandle == nullptr) return EFI_SUCCESS;
  DebugPrint(0, "Debug: Close TCP4 Protocol\n");
  EFI_STATUS status =
      gSupportBS->CloseProtocol(pack->TcpInstanceHandle, &EFI_TCP4_PROTOCOL_GUID, Session->ImageHandle, pack->TcpInstanceHandle);
  if (EFI_ERROR(status)) DebugPrint(0, "gBS->CloseProtocol(Tcp4) = %r\n", status);
  status = pack->TcpSb->DestroyChild(pack->TcpSb, pack->TcpInstanceHandle);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "TcpSb->DestroyChild() = %r\n", status);
    return status;
  }
  pack->TcpInstanceHandle = nullptr;
  pack->Tcp4 = nullptr;
  return EFI_SUCCESS;
}

VOID CloseInstanceData(Tcp4pack *Pack) {
  EFI_EVENT *events[] = {&Pack->ConnectToken.CompletionToken.Event, &Pack->TransmitToken.CompletionToken.Event,
                         &Pack->ReceiveToken.CompletionToken.Event, &Pack->CloseToken.CompletionToken.Event};
  for (EFI_EVENT *event : events) {
    if (*event != nullptr) TraceFailure("HTTP: CloseEvent", gSupportBS->CloseEvent(*event));
    *event = nullptr;
  }
}

EFI_STATUS InitializeInstanceData(Tcp4pack *Pack) {
  struct {
    EFI_EVENT *event;
    EFI_EVENT_NOTIFY notify;
  } events[] = {{&Pack->ConnectToken.CompletionToken.Event, ConnectNotify},
                {&Pack->TransmitToken.CompletionToken.Event, TransmitNotify},
                {&Pack->ReceiveToken.CompletionToken.Event, ReceiveNotify},
                {&Pack->CloseToken.CompletionToken.Event, CloseNotify}};
  for (auto &e : events) {
    EFI_STATUS status = gSupportBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, e.notify, Pack, e.event);
    if (EFI_ERROR(status)) {
      *e.event = nullptr;
      CloseInstanceData(Pack);
      return TracedStatus("HTTP: CreateEvent", status);
    }
  }
  Pack->ConnectFlag = FALSE;
  Pack->TxFlag = FALSE;
  Pack->RxFlag = FALSE;
  Pack->CloseFlag = FALSE;
  Pack->ReceiveToken.CompletionToken.Status = EFI_NOT_READY;
  return EFI_SUCCESS;
}

VOID TcpConfigure(HttpSession *Session) {
  EFI_TCP4_OPTION &o = Session->TcpOption;
  o = {};
  o.ReceiveBufferSize = 0xFFFF;
  o.SendBufferSize = 0xFFFF;
  o.MaxSynBackLog = 5;
  o.ConnectionTimeout = 15;
  o.DataRetries = 12;
  o.FinTimeout = 2;
  o.TimeWaitTimeout = 1;
  o.KeepAliveProbes = 6;
  o.KeepAliveTime = 7200;
  o.KeepAliveInterval = 30;
  o.EnableNagle = TRUE;
  EFI_TCP4_CONFIG_DATA &c = Session->TcpConfig;
  c = {};
  c.TimeToLive = 128;
  c.AccessPoint.UseDefaultAddress = FALSE;
  c.AccessPoint.StationAddress = Session->Pack->StationAddress;
  c.AccessPoint.SubnetMask = Session->Pack->SubnetMask;
  c.AccessPoint.RemoteAddress = gNetClientState.RemoteAddress;
  c.AccessPoint.RemotePort = Session->Pack->RemotePort;
  c.AccessPoint.ActiveFlag = TRUE;
  c.ControlOption = &Session->TcpOption;
}

// Keeps the gateway routes of Config in the session (for a reconnection).
EFI_STATUS KeepRoutes(HttpSession *Session, const EFI_IP4_IPCONFIG_DATA *Config) {
  Session->RouteCount = 0;
  if (Config == nullptr) return EFI_SUCCESS;
  DebugPrint(0, "RouteTableSize=%x\n", Config->RouteTableSize);
  if (Config->RouteTableSize != 0 && Config->RouteTable == nullptr) return EFI_INVALID_PARAMETER;
  for (UINT32 i = 0; i < Config->RouteTableSize; ++i) {
    const EFI_IP4_ROUTE_TABLE &route = Config->RouteTable[i];
    if (NetAddressValue(route.GatewayAddress) == 0) continue;
    if (Session->RouteCount == HTTP_MAX_ROUTES) return EFI_BUFFER_TOO_SMALL;
    Session->Routes[Session->RouteCount++] = route;
  }
  return EFI_SUCCESS;
}

EFI_STATUS HTTP_Route(HttpSession *Session) {
  Tcp4pack *pack = Session->Pack;
  for (UINT32 i = 0; i < Session->RouteCount; ++i) {
    EFI_IP4_ROUTE_TABLE &route = Session->Routes[i];
    DebugPrint(0, "SubnetAddress[%x]=%x\n", i, NetAddressValue(route.SubnetAddress));
    DebugPrint(0, "SubnetMask[%x]=%x\n", i, NetAddressValue(route.SubnetMask));
    DebugPrint(0, "GatewayAddress[%x]=%x\n", i, NetAddressValue(route.GatewayAddress));
    EFI_STATUS status = pack->Tcp4->Routes(pack->Tcp4, FALSE, &route.SubnetAddress, &route.SubnetMask, &route.GatewayAddress);
    if (EFI_ERROR(status)) {
      DebugPrint(0, "TCP Add Route Fail, Status = %r\n", status);
      return status;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS Connect(Tcp4pack *Pack) {
  Pack->ConnectToken.CompletionToken.Status = EFI_NOT_READY;
  Pack->ConnectFlag = FALSE;
  EFI_STATUS status = Pack->Tcp4->Connect(Pack->Tcp4, &Pack->ConnectToken);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "Connect to Server Fail\n");
    return status;
  }
  status = WaitForToken(Pack, &Pack->ConnectToken.CompletionToken, &Pack->ConnectFlag);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "Connect to Flag Fail=%r\n", status);
    return status;
  }
  DebugPrint(0, "Tcp4->Connect success\n");
  return EFI_SUCCESS;
}

// Configures the child afresh (a connection the server ended cannot be
// connected again as it stands) and connects.
EFI_STATUS Reopen(HttpSession *Session) {
  Tcp4pack *pack = Session->Pack;
  DebugPrint(0, "HTTP: opening the connection again\n");
  EFI_STATUS status = pack->Tcp4->Configure(pack->Tcp4, nullptr);
  if (EFI_ERROR(status)) return TracedStatus("HTTP: Configure(NULL)", status);
  status = pack->Tcp4->Configure(pack->Tcp4, &Session->TcpConfig);
  if (EFI_ERROR(status)) return TracedStatus("HTTP: Configure", status);
  status = HTTP_Route(Session);
  if (!EFI_ERROR(status)) status = Connect(pack);
  if (!EFI_ERROR(status)) Session->Reconnect = FALSE;
  return status;
}

EFI_STATUS HttpTransmit(Tcp4pack *Pack, CHAR8 *Request, UINT32 Length) {
  DebugPrint(0, "TransferData = %a\n", Request);
  Pack->TxData.Push = TRUE;
  Pack->TxData.Urgent = FALSE;
  Pack->TxData.DataLength = Length;
  Pack->TxData.FragmentCount = 1;
  Pack->TxData.FragmentTable[0].FragmentLength = Length;
  Pack->TxData.FragmentTable[0].FragmentBuffer = Request;
  DebugPrint(0, "Tcp4pack->TxData.DataLength = %d\n", Length);
  Pack->TransmitToken.Packet.TxData = &Pack->TxData;
  Pack->TransmitToken.CompletionToken.Status = EFI_NOT_READY;
  Pack->TxFlag = FALSE;
  EFI_STATUS status = Pack->Tcp4->Transmit(Pack->Tcp4, &Pack->TransmitToken);
  DebugPrint(0, "HttpTransmit Status = %r\n", status);
  if (EFI_ERROR(status)) return status;
  return WaitForToken(Pack, &Pack->TransmitToken.CompletionToken, &Pack->TxFlag);
}

// One receive of up to Length bytes into Buffer; *Got gets their number.
EFI_STATUS ReceivePiece(Tcp4pack *Pack, VOID *Buffer, UINT32 Length, UINT32 *Got) {
  *Got = 0;
  Pack->RxData.UrgentFlag = FALSE;
  Pack->RxData.DataLength = Length;
  Pack->RxData.FragmentCount = 1;
  Pack->RxData.FragmentTable[0].FragmentLength = Length;
  Pack->RxData.FragmentTable[0].FragmentBuffer = Buffer;
  Pack->ReceiveToken.Packet.RxData = &Pack->RxData;
  Pack->ReceiveToken.CompletionToken.Status = EFI_NOT_READY;
  Pack->RxFlag = FALSE;
  EFI_STATUS status = Pack->Tcp4->Receive(Pack->Tcp4, &Pack->ReceiveToken);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "HTTP Receive Fail: %r\n", status);
    return status;
  }
  status = WaitForToken(Pack, &Pack->ReceiveToken.CompletionToken, &Pack->RxFlag);
  if (EFI_ERROR(status)) return status;
  // A receive that completes delivers at least one byte, within the buffer.
  if (Pack->RxData.DataLength == 0 || Pack->RxData.DataLength > Length) return EFI_PROTOCOL_ERROR;
  *Got = Pack->RxData.DataLength;
  return EFI_SUCCESS;
}

VOID SetProgress(UINT64 Length, UINT64 Received) {
  gProgressLength = Length;
  gProgressReceived = Received;
}

// The body of Head's length: the Leftover bytes that came with the head,
// then receives straight into the body's buffer.
EFI_STATUS ReceiveSizedBody(HttpSession *Session, const HTTP_RESPONSE_HEAD &Head, const UINT8 *Leftover, UINTN LeftoverLength,
                            UINT8 **Body, UINTN *Size) {
  DebugPrint(0, "MediaDataSize = %ld\n", static_cast<INT64>(Head.ContentLength));
  if (Head.ContentLength > HTTP_MAX_BODY_SIZE) {
    DebugPrint(0, "HTTP: a body of %ld bytes is more than an image takes\n", static_cast<INT64>(Head.ContentLength));
    return EFI_BAD_BUFFER_SIZE;
  }
  UINTN length = static_cast<UINTN>(Head.ContentLength);
  auto *body = static_cast<UINT8 *>(AllocPool(length + 1));
  if (body == nullptr) return EFI_OUT_OF_RESOURCES;
  UINTN have = LeftoverLength < length ? LeftoverLength : length;
  // Bytes past the body belong to nothing that was asked for.
  if (LeftoverLength > length) Session->Reconnect = TRUE;
  CopyBytes(body, Leftover, have);
  SetProgress(length, have);
  EFI_STATUS status = EFI_SUCCESS;
  while (have < length) {
    UINTN room = length - have;
    UINT32 got = 0;
    status = ReceivePiece(Session->Pack, body + have, room < HTTP_MAX_RECEIVE_PIECE ? static_cast<UINT32>(room) : HTTP_MAX_RECEIVE_PIECE,
                          &got);
    if (EFI_ERROR(status)) break;
    have += got;
    SetProgress(length, have);
  }
  if (EFI_ERROR(status)) {
    DebugPrint(0, "HTTP: the body ended after %ld of %ld bytes: %r\n", static_cast<INT64>(have), static_cast<INT64>(length), status);
    FreeAndClear(&body);
    return status;
  }
  body[length] = 0;
  *Body = body;
  *Size = length;
  return EFI_SUCCESS;
}

// Appends Length bytes to the chunked body, doubling its buffer as needed.
EFI_STATUS AppendChunk(UINT8 **Body, UINTN *Capacity, UINTN *Size, const UINT8 *Data, UINTN Length) {
  if (Length > HTTP_MAX_BODY_SIZE - *Size) return EFI_BAD_BUFFER_SIZE;
  if (*Size + Length + 1 > *Capacity) {
    UINTN capacity = *Capacity;
    while (*Size + Length + 1 > capacity) capacity *= 2;
    if (capacity > HTTP_MAX_BODY_SIZE + 1) capacity = HTTP_MAX_BODY_SIZE + 1;
    auto *grown = static_cast<UINT8 *>(AllocPool(capacity));
    if (grown == nullptr) return EFI_OUT_OF_RESOURCES;
    CopyBytes(grown, *Body, *Size);
    FreeAndClear(Body);
    *Body = grown;
    *Capacity = capacity;
  }
  CopyBytes(*Body + *Size, Data, Length);
  *Size += Length;
  return EFI_SUCCESS;
}

// Feeds Length bytes of chunked coding to the decoder; EFI_END_OF_FILE once
// the body ended.
EFI_STATUS FeedChunks(HttpSession *Session, HTTP_CHUNK_DECODER *Decoder, const UINT8 *Input, UINTN Length, UINT8 **Body,
                      UINTN *Capacity, UINTN *Size) {
  while (Length != 0) {
    UINTN consumed = 0, dataLength = 0;
    const UINT8 *data = nullptr;
    EFI_STATUS status = HttpDecodeChunk(Decoder, Input, Length, &consumed, &data, &dataLength);
    if (EFI_ERROR(status) && status != EFI_END_OF_FILE) return status;
    if (dataLength != 0) {
      EFI_STATUS appended = AppendChunk(Body, Capacity, Size, data, dataLength);
      if (EFI_ERROR(appended)) return appended;
    }
    Input += consumed;
    Length -= consumed;
    SetProgress(0, *Size);
    if (status == EFI_END_OF_FILE) {
      if (Length != 0) Session->Reconnect = TRUE;
      return EFI_END_OF_FILE;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS ReceiveChunkedBody(HttpSession *Session, const UINT8 *Leftover, UINTN LeftoverLength, UINT8 **Body, UINTN *Size) {
  UINTN capacity = kChunkedStartSize, size = 0;
  auto *body = static_cast<UINT8 *>(AllocPool(capacity));
  if (body == nullptr) return EFI_OUT_OF_RESOURCES;
  HTTP_CHUNK_DECODER decoder{};
  EFI_STATUS status = FeedChunks(Session, &decoder, Leftover, LeftoverLength, &body, &capacity, &size);
  while (status == EFI_SUCCESS) {
    UINT32 got = 0;
    status = ReceivePiece(Session->Pack, Session->Pack->RxBuffer, HTTP_RECEIVE_BUFFER_SIZE, &got);
    if (!EFI_ERROR(status)) status = FeedChunks(Session, &decoder, Session->Pack->RxBuffer, got, &body, &capacity, &size);
  }
  if (status != EFI_END_OF_FILE) {
    DebugPrint(0, "HTTP: the chunked body broke off after %ld bytes: %r\n", static_cast<INT64>(size), status);
    FreeAndClear(&body);
    return status;
  }
  body[size] = 0;
  *Body = body;
  *Size = size;
  return EFI_SUCCESS;
}

// Receives one response: its head (over as many receives as it takes) and
// its body. *Answered tells whether any byte of it came.
EFI_STATUS ReceiveResponse(HttpSession *Session, UINT8 **Body, UINTN *Size, BOOLEAN *Answered) {
  *Answered = FALSE;
  Session->LastStatusCode = 0;
  auto *head = static_cast<CHAR8 *>(AllocPool(HTTP_MAX_HEAD_SIZE + 1));
  if (head == nullptr) return EFI_OUT_OF_RESOURCES;
  UINTN have = 0;
  HTTP_RESPONSE_HEAD parsed{};
  EFI_STATUS status = EFI_SUCCESS;
  for (;;) {
    UINTN room = HTTP_MAX_HEAD_SIZE - have;
    UINT32 got = 0;
    status = ReceivePiece(Session->Pack, head + have, room < HTTP_RECEIVE_BUFFER_SIZE ? static_cast<UINT32>(room) : HTTP_RECEIVE_BUFFER_SIZE,
                          &got);
    if (EFI_ERROR(status)) break;
    *Answered = TRUE;
    have += got;
    status = HttpParseResponseHead(head, have, &parsed);
    if (status != EFI_NOT_READY) break;
  }
  if (!EFI_ERROR(status)) {
    Session->LastStatusCode = parsed.StatusCode;
    DebugPrint(0, "GetResponseCode 2 code = %d\n", parsed.StatusCode);
    const auto *leftover = reinterpret_cast<const UINT8 *>(head) + parsed.HeadLength;
    UINTN leftoverLength = have - parsed.HeadLength;
    if (parsed.StatusCode != 200)
      status = EFI_HTTP_ERROR;
    else if (parsed.Chunked)
      status = ReceiveChunkedBody(Session, leftover, leftoverLength, Body, Size);
    else if (parsed.HasLength)
      status = ReceiveSizedBody(Session, parsed, leftover, leftoverLength, Body, Size);
    else
      status = EFI_PROTOCOL_ERROR;  // a body that only the end of the connection would end
  }
  FreeAndClear(&head);
  SetProgress(0, 0);
  DebugPrint(0, "ReceiveFile fin, Status = %r\n", status);
  return status;
}

HttpSession *SessionOf(ZorvDownloadProtocol *This) { return This != nullptr ? This->Session : nullptr; }

}  // namespace

EFI_STATUS HttpGet(HttpSession *Session, const CHAR8 *Host, const CHAR8 *Path, UINT8 **Body, UINTN *Size) {
  if (Session == nullptr || Session->Pack == nullptr || Session->Pack->Tcp4 == nullptr || Body == nullptr || Size == nullptr)
    return EFI_NOT_STARTED;
  CHAR8 request[HTTP_REQUEST_BUFFER_SIZE];
  UINTN length = 0;
  EFI_STATUS status = HttpBuildRequest(Host, Path, request, sizeof(request), &length);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "GET Fail\n");
    return status;
  }
  for (UINT32 attempt = 0; attempt < 2; ++attempt) {
    if (Session->Reconnect) {
      status = Reopen(Session);
      if (EFI_ERROR(status)) return status;
    }
    status = HttpTransmit(Session->Pack, request, static_cast<UINT32>(length));
    if (EFI_ERROR(status)) {
      DebugPrint(0, "GET Fail\n");
      Session->Reconnect = TRUE;
      continue;
    }
    BOOLEAN answered = FALSE;
    status = ReceiveResponse(Session, Body, Size, &answered);
    if (!EFI_ERROR(status)) return EFI_SUCCESS;
    // A response not taken whole leaves the connection in no known state.
    Session->Reconnect = TRUE;
    // A kept-alive connection that the server ended answers nothing at all:
    // the request goes once more over a new one.
    if (!answered && (status == EFI_CONNECTION_FIN || status == EFI_CONNECTION_RESET)) continue;
    return status;
  }
  return status;
}

EFI_STATUS EFIAPI HTTP_StrToIp(CHAR16 *Text, EFI_IPv4_ADDRESS *Address) {
  if (Text == nullptr || Address == nullptr) return EFI_SUCCESS;
  CHAR8 narrow[128];
  UINTN n = 0;
  for (; Text[n] != 0; ++n) {
    if (n + 1 == sizeof(narrow) || Text[n] > 0x7F) return EFI_SUCCESS;
    narrow[n] = static_cast<CHAR8>(Text[n]);
  }
  narrow[n] = 0;
  const CHAR8 *p = narrow;
  while (*p == '\t' || *p == '\n' || *p == '\r' || *p == ' ') ++p;
  UINT8 parts[4];
  for (UINTN i = 0; i < 4; ++i) {
    if (i != 0 && *p++ != '.') return EFI_SUCCESS;
    if (*p < '0' || *p > '9') return EFI_SUCCESS;
    UINT32 value = 0;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + static_cast<UINT32>(*p++ - '0');
      if (value > 255) return EFI_SUCCESS;
    }
    parts[i] = static_cast<UINT8>(value);
  }
  if (*p != 0 && *p != ' ') return EFI_SUCCESS;
  CopyBytes(Address->Addr, parts, 4);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI HTTPInit(ZorvHttpProtocol *This, HttpSession **Session, EFI_IPv4_ADDRESS *StationAddress,
                           EFI_IPv4_ADDRESS *SubnetMask) {
  DebugPrint(0, "HTTP Init Start\n");
  if (This == nullptr || Session == nullptr || StationAddress == nullptr || SubnetMask == nullptr) return EFI_INVALID_PARAMETER;
  auto *session = static_cast<HttpSession *>(AllocZeroPool(sizeof(HttpSession)));
  auto *pack = static_cast<Tcp4pack *>(AllocZeroPool(sizeof(Tcp4pack)));
  if (session == nullptr || pack == nullptr) {
    DebugPrint(0, "Allocate memory fail\n");
    FreeAndClear(&pack);
    FreeAndClear(&session);
    return EFI_OUT_OF_RESOURCES;
  }
  pack->RemotePort = HTTP_SERVER_PORT;
  pack->StationAddress = *StationAddress;
  pack->SubnetMask = *SubnetMask;
  session->Pack = pack;
  session->ImageHandle = This->ImageHandle;
  session->ControllerHandle = This->ControllerHandle;
  *Session = session;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI HTTPConnect(ZorvHttpProtocol *This, EFI_HANDLE Device, EFI_IP4_IPCONFIG_DATA *Config, HttpSession *Session) {
  if (Device == nullptr) return EFI_ABORTED;
  if (Session == nullptr || Session->Pack == nullptr) return EFI_INVALID_PARAMETER;
  Tcp4pack *pack = Session->Pack;
  if (pack->Tcp4 != nullptr) return EFI_ALREADY_STARTED;
  pack->DeviceHandle = Device;
  EFI_STATUS status = KeepRoutes(Session, Config);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "HTTP add route table fail\n");
    return status;
  }
  status = CreateTcpInstance(Session);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "Open Tcp4 Protocol Fail\n");
    return status;
  }
  status = InitializeInstanceData(pack);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "Initialize Instance Data Fail\n");
    TraceFailure("HTTP: DestroyTcpInstance", DestroyTcpInstance(Session));
    return status;
  }
  TcpConfigure(Session);
  status = pack->Tcp4->Configure(pack->Tcp4, &Session->TcpConfig);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "Configure Instance Fail\n");
  } else {
    status = HTTP_Route(Session);
    if (EFI_ERROR(status)) DebugPrint(0, "HTTP add route table fail\n");
  }
  if (!EFI_ERROR(status)) status = Connect(pack);
  if (EFI_ERROR(status)) {
    // A child that cannot be used goes with its events, so nothing of it stays.
    CloseInstanceData(pack);
    TraceFailure("HTTP: DestroyTcpInstance", DestroyTcpInstance(Session));
    return status;
  }
  Session->Reconnect = FALSE;
  DebugPrint(0, "HTTP Start\n");
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GET_Idx(ZorvHttpProtocol *This, HttpSession *Session, CHAR8 *Host, CHAR8 *Path) {
  UINT8 *text = nullptr;
  UINTN size = 0;
  EFI_STATUS status = HttpGet(Session, Host, Path, &text, &size);
  DebugPrint(0, "GET_Idx Status = %r\n", status);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "HTTP_GET cmd fail\n");
    return status;
  }
  DebugPrint(0, "contentBufferSize = %d\n", static_cast<UINT32>(size));
  IndexEntry *entries = nullptr;
  status = AnalyzeIdx(Session, reinterpret_cast<const CHAR8 *>(text), size, &entries);
  FreeAndClear(&text);
  if (EFI_ERROR(status)) return TracedStatus("GET_Idx: AnalyzeIdx", status);
  DebugPrint(0, "Final (HTTPptr->IdexDataptr)->Version = %04ld\n", static_cast<INT64>(entries[0].Version));
  DebugPrint(0, "Final (HTTPptr->IdexDataptr)->ROMPath = %s\n", entries[0].ROMPath);
  DebugPrint(0, "Final (HTTPptr->IdexDataptr)->Name = %s\n", entries[0].Name);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI HTTP_Disconnect(ZorvHttpProtocol *This, HttpSession *Session) {
  if (Session == nullptr || Session->Pack == nullptr || Session->Pack->Tcp4 == nullptr) return EFI_NOT_STARTED;
  Tcp4pack *pack = Session->Pack;
  pack->CloseToken.AbortOnClose = FALSE;
  pack->CloseToken.CompletionToken.Status = EFI_NOT_READY;
  pack->CloseFlag = FALSE;
  EFI_STATUS status = pack->Tcp4->Close(pack->Tcp4, &pack->CloseToken);
  // A connection the server ended already has nothing left to close.
  if (status == EFI_NOT_STARTED) status = EFI_SUCCESS;
  else if (!EFI_ERROR(status)) status = WaitForToken(pack, &pack->CloseToken.CompletionToken, &pack->CloseFlag);
  if (EFI_ERROR(status)) return TracedStatus("HTTP: Close", status);
  CloseInstanceData(pack);
  return DestroyTcpInstance(Session);
}

EFI_STATUS EFIAPI Download_File(ZorvDownloadProtocol *This, CHAR8 *Host, CHAR8 *Path, BOOLEAN Unzip, BOOLEAN CopyToUsb, VOID **Image,
                                UINT64 *ImageSize) {
  DebugPrint(0, "Download_File\n");
  if (Path == nullptr || (Unzip && (Image == nullptr || ImageSize == nullptr))) return EFI_INVALID_PARAMETER;
  HttpSession *session = SessionOf(This);
  if (session == nullptr) return EFI_NOT_STARTED;
  FreeAndClear(&session->zipRom);
  session->zipRomSize = 0;
  UINT8 *archive = nullptr;
  UINTN size = 0;
  EFI_STATUS status = HttpGet(session, Host, Path, &archive, &size);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "HTTP_RecieveFile Fail\n");
    return status;
  }
  session->zipRom = archive;
  session->zipRomSize = size;
  DebugPrint(0, "HTTPptr->zipRomSize = %d\n", static_cast<UINT32>(size));
  if (Unzip) {
    status = UnzipRom(session);
    if (EFI_ERROR(status)) {
      DebugPrint(0, "File Unzip fail, Status = %r\n", status);
      return status;
    }
    *Image = session->Rom;
    *ImageSize = session->RomSize;
    DebugPrint(0, "*RomSize = %d\n", static_cast<UINT32>(session->RomSize));
  }
  // The copy on the USB drives is a spare: its failure is traced, and the
  // download stands.
  if (CopyToUsb) TraceFailure("Download_File: CopyFileToUSB", CopyFileToUSB(session, Unzip));
  return status;
}

EFI_STATUS EFIAPI GetDownloadProgress(ZorvDownloadProtocol *This, UINT64 *ContentLength, UINT64 *Received) {
  if (ContentLength != nullptr) *ContentLength = gProgressLength;
  if (Received != nullptr) *Received = gProgressReceived;
  return EFI_SUCCESS;
}
