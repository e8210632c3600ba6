// The PPPoE client's members: the context on an MNP child, discovery
// (PADI, PADO, PADR, PADS), the session's PPP phases, PADT and the
// publication of the session in ZorvPppoeData.
#include "netupdate/ppp.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/system_table.h"

BOOLEAN PppoeIsBroadcast(const UINT8 *Mac);

struct PppoeReceiveRecord {
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN Token;
  VOID (*Handler)(PppoeContext *Context, EFI_MANAGED_NETWORK_COMPLETION_TOKEN *Token);
  PppoeContext *Context;
};

namespace {

constexpr UINT8 kServiceName[4] = {'B', 'I', 'O', 'S'};


// --- Configuration and the MNP child -----------------------------------------

EFI_STATUS PPPOE_ChangeMode(PppoeContext *Context, UINT16 EtherType) {
  EFI_MANAGED_NETWORK_CONFIG_DATA &c = Context->MnpConfig;
  c = {};
  // In the session the peer's PADT comes as a discovery frame: the session
  // takes every type and drops what is neither.
  c.ProtocolTypeFilter = EtherType == PPPOE_ETHER_DISCOVERY ? PPPOE_ETHER_DISCOVERY : 0;
  c.EnableUnicastReceive = TRUE;
  c.EnableMulticastReceive = FALSE;
  c.EnableBroadcastReceive = TRUE;
  c.EnablePromiscuousReceive = FALSE;
  c.FlushQueuesOnReset = TRUE;
  c.EnableReceiveTimestamps = FALSE;
  c.DisableBackgroundPolling = FALSE;
  if (Context->Config != nullptr) Context->Config->Tries = 0;
  if (Context->Mnp == nullptr) return EFI_SUCCESS;
  return Context->Mnp->Configure(Context->Mnp, &c);
}

VOID ReleaseText(UINT8 **Text, UINT32 *Length) {
  FreeAndClear(Text);
  *Length = 0;
}

// Copies Length bytes of Value into a new buffer at *Text.
EFI_STATUS LearnText(UINT8 **Text, UINT32 *Length, const UINT8 *Value, UINT16 ValueLength) {
  ReleaseText(Text, Length);
  auto *copy = static_cast<UINT8 *>(AllocZeroPool(ValueLength + 1u));
  if (copy == nullptr) return EFI_OUT_OF_RESOURCES;
  CopyBytes(copy, Value, ValueLength);
  *Text = copy;
  *Length = ValueLength;
  return EFI_SUCCESS;
}

VOID CloseMnpChild(PppoeContext *Context) {
  if (Context->MnpChild == nullptr) return;
  TraceFailure("PPPOE: CloseProtocol",
               gSupportBS->CloseProtocol(Context->MnpChild, &EFI_MANAGED_NETWORK_PROTOCOL_GUID, Context->ImageHandle,
                                         Context->MnpChild));
  if (Context->MnpServiceBinding != nullptr)
    TraceFailure("PPPOE: DestroyChild",
                 Context->MnpServiceBinding->DestroyChild(Context->MnpServiceBinding, Context->MnpChild));
  Context->MnpChild = nullptr;
  Context->Mnp = nullptr;
}

EFI_STATUS PPPOE_EnvironmentInit(EFI_HANDLE ImageHandle, EFI_HANDLE Controller, PppoeConfigData *Config, PppoeContext **Out) {
  auto *context = static_cast<PppoeContext *>(AllocZeroPool(sizeof(PppoeContext)));
  if (context == nullptr) {
    DebugPrint(0, "EFI OUT OF RESOURCES\n");
    return EFI_OUT_OF_RESOURCES;
  }
  context->ImageHandle = ImageHandle;
  context->Controller = Controller;
  VOID *binding = nullptr;
  EFI_STATUS status = gSupportBS->OpenProtocol(Controller, &EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID, &binding,
                                               ImageHandle, Controller, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  if (!EFI_ERROR(status) && binding == nullptr) status = EFI_UNSUPPORTED;
  if (EFI_ERROR(status)) {
    DebugPrint(0, "Locate Mnp Service Binding Fail = %r\n", status);
    FreeAndClear(&context);
    return status;
  }
  context->MnpServiceBinding = static_cast<EFI_SERVICE_BINDING_PROTOCOL *>(binding);
  status = context->MnpServiceBinding->CreateChild(context->MnpServiceBinding, &context->MnpChild);
  if (!EFI_ERROR(status) && context->MnpChild == nullptr) status = EFI_LOAD_ERROR;
  if (EFI_ERROR(status)) {
    DebugPrint(0, "Create Mnp Child Fail= %r\n", status);
    context->MnpChild = nullptr;
    FreeAndClear(&context);
    return status;
  }
  VOID *mnp = nullptr;
  status = gSupportBS->OpenProtocol(context->MnpChild, &EFI_MANAGED_NETWORK_PROTOCOL_GUID, &mnp, ImageHandle, context->MnpChild,
                                    EFI_OPEN_PROTOCOL_BY_DRIVER);
  // Held open by this image already: the interface comes with the answer.
  if (status == EFI_ALREADY_STARTED && mnp != nullptr) status = EFI_SUCCESS;
  if (!EFI_ERROR(status) && mnp == nullptr) status = EFI_LOAD_ERROR;
  if (EFI_ERROR(status)) {
    DebugPrint(0, "Open Mnp Protocol Fail= %r\n", status);
    TraceFailure("PPPOE: DestroyChild", context->MnpServiceBinding->DestroyChild(context->MnpServiceBinding, context->MnpChild));
    FreeAndClear(&context);
    return status;
  }
  context->Mnp = static_cast<EFI_MANAGED_NETWORK_PROTOCOL *>(mnp);
  status = PPPOE_ChangeMode(context, PPPOE_ETHER_DISCOVERY);
  if (EFI_ERROR(status)) DebugPrint(0, "Include Mnp Configuration Table Fail = %r\n", status);
  if (!EFI_ERROR(status)) {
    status = context->Mnp->GetModeData(context->Mnp, nullptr, &context->SnpMode);
    if (EFI_ERROR(status)) DebugPrint(0, "Get Underlayer Mode(SnpMode) Fail = %r\n", status);
  }
  if (!EFI_ERROR(status)) status = PppoeConfigInit(context, Config);
  if (EFI_ERROR(status)) {
    CloseMnpChild(context);
    FreeAndClear(&context);
    return status;
  }
  *Out = context;
  return EFI_SUCCESS;
}

// --- Receive -----------------------------------------------------------------

EFI_STATUS PostReceive(PppoeContext *Context) {
  PppoeReceiveRecord *r = Context->Receive;
  r->Token.Status = EFI_NOT_READY;
  r->Token.Packet.RxData = nullptr;
  return Context->Mnp->Receive(Context->Mnp, &r->Token);
}

VOID Receive_PPPOE_Frame(PppoeContext *Context, EFI_MANAGED_NETWORK_COMPLETION_TOKEN *Token) {
  DebugPrint(0, "PPPOE Input Frame\n");
  if (EFI_ERROR(Token->Status) || Token->Status == EFI_ABORTED) {
    DebugPrint(0, "Frame Status Fail\n");
    return;
  }
  EFI_MANAGED_NETWORK_RECEIVE_DATA *rx = Token->Packet.RxData;
  // The frame as it came: the media header, then the data.
  if (rx->MediaHeader != nullptr && rx->HeaderLength == 14 && rx->PacketData == static_cast<UINT8 *>(rx->MediaHeader) + 14)
    PppoeHandleFrame(Context, static_cast<const UINT8 *>(rx->MediaHeader), rx->HeaderLength + rx->DataLength);
  else
    DebugPrint(0, "Frame Status Fail\n");
  TraceFailure("PPPOE: SignalEvent", gSupportBS->SignalEvent(rx->RecycleEvent));
  // A stop or a mode change may have come from the frame; the receive goes
  // on only while the context still listens.
  if (Context->Receive != nullptr && Context->Mnp != nullptr) TraceFailure("PPPOE: Receive", PostReceive(Context));
}

VOID EFIAPI PPPOE_ReceiveNotify(EFI_EVENT Event, VOID *RecordContext) {
  DebugPrint(0, "~~PPPOE Frame Received~~\n");
  auto *record = static_cast<PppoeReceiveRecord *>(RecordContext);
  record->Context->LastReceived = &record->Token;
  if (!EFI_ERROR(record->Token.Status) && record->Token.Packet.RxData != nullptr)
    record->Handler(record->Context, &record->Token);
  else
    DebugPrint(0, "Mnp error, Status=%r.\n", record->Token.Status);
}

VOID EFIAPI PPPOE_TimerCallback(EFI_EVENT Event, VOID *Context) { PppoeTimerTick(static_cast<PppoeContext *>(Context)); }

// Waits until Done says so, the failure code is set, or Timeout (100 ns)
// has passed; polls MNP in between.
EFI_STATUS WaitFor(PppoeContext *Context, BOOLEAN (*Done)(PppoeContext *), UINT64 Timeout) {
  EFI_EVENT timer = nullptr;
  EFI_STATUS status = gSupportBS->CreateEvent(EVT_TIMER, TPL_CALLBACK, nullptr, nullptr, &timer);
  if (EFI_ERROR(status)) return TracedStatus("PPPOE: CreateEvent", status);
  status = gSupportBS->SetTimer(timer, TimerRelative, Timeout);
  if (EFI_ERROR(status)) {
    TraceFailure("PPPOE: CloseEvent", gSupportBS->CloseEvent(timer));
    return TracedStatus("PPPOE: SetTimer", status);
  }
  EFI_STATUS result = EFI_TIMEOUT;
  while (TRUE) {
    if (Done(Context)) {
      result = EFI_SUCCESS;
      break;
    }
    if (Context->Failure != PPPOE_FAIL_NONE) {
      result = EFI_ABORTED;
      break;
    }
    if (gSupportBS->CheckEvent(timer) == EFI_SUCCESS) break;
    // Poll answers EFI_NOT_READY while nothing arrived; the states tell.
    (VOID)Context->Mnp->Poll(Context->Mnp);
  }
  TraceFailure("PPPOE: CloseEvent", gSupportBS->CloseEvent(timer));
  return result;
}

BOOLEAN InSession(PppoeContext *C) { return C->State == PPPOE_SESSION ? TRUE : FALSE; }
BOOLEAN LcpOpened(PppoeContext *C) { return C->Link->Lcp->State == PPP_OPENED ? TRUE : FALSE; }
BOOLEAN PapDone(PppoeContext *C) {
  if (C->Link->Pap->State == PAP_FAILED) C->Failure = PPPOE_FAIL_PAP;
  return C->Link->Ipcp->State == PPP_ACK_SENT ? TRUE : FALSE;
}
BOOLEAN ChapDone(PppoeContext *C) {
  if (C->Link->Chap->State == CHAP_FAILED) C->Failure = PPPOE_FAIL_CHAP;
  // Opened already when the peer's request followed the Success at once.
  return C->Link->Ipcp->State == PPP_ACK_RCVD || C->Link->Ipcp->State == PPP_OPENED ? TRUE : FALSE;
}
BOOLEAN IpcpOpened(PppoeContext *C) { return C->Link->Ipcp->State == PPP_OPENED ? TRUE : FALSE; }

// The status of a session wait that did not reach its state.
EFI_STATUS SessionFailure(PppoeContext *Context, EFI_STATUS Wait) {
  if (Wait == EFI_TIMEOUT && Context->Failure == PPPOE_FAIL_NONE) {
    DebugPrint(0, "PPPOE Session time-out\n");
    return EFI_TIMEOUT;
  }
  switch (Context->Failure) {
    case PPPOE_FAIL_LCP:
      DebugPrint(0, "LCP_FAIL\n");
      return EFI_UNSUPPORTED;
    case PPPOE_FAIL_CHAP:
      DebugPrint(0, "CHAP_FAIL\n");
      return EFI_INVALID_PARAMETER;
    case PPPOE_FAIL_PAP:
      DebugPrint(0, "PAP_FAIL\n");
      return EFI_INVALID_PARAMETER;
    case PPPOE_FAIL_IPCP:
      DebugPrint(0, "IPCP_FAIL\n");
      return EFI_UNSUPPORTED;
    default:
      // The peer ended the session (PADT) while it was being set up.
      DebugPrint(0, "PPPOE Session ended by the peer\n");
      return EFI_ABORTED;
  }
}

EFI_STATUS Init_MnpConfig(PppoeContext *Context) {
  VOID *found = nullptr;
  EFI_STATUS status = gSupportBS->LocateProtocol(&ZORV_PPPOE_DATA_GUID, nullptr, &found);
  if (status == EFI_NOT_FOUND) {
    found = AllocZeroPool(sizeof(ZorvPppoeData));
    if (found == nullptr) return EFI_OUT_OF_RESOURCES;
    EFI_HANDLE handle = Context->ImageHandle;
    status = gSupportBS->InstallProtocolInterface(&handle, &ZORV_PPPOE_DATA_GUID, EFI_NATIVE_INTERFACE, found);
    DebugPrint(0, "ZorvPppoeData InstallProtocolInterface Status=%r\n", status);
    if (EFI_ERROR(status)) {
      FreeAndClear(&found);
      return status;
    }
  } else if (EFI_ERROR(status) || found == nullptr) {
    DebugPrint(0, "ZorvPppoeData LocateProtocol fail Status=%r\n", status);
    return EFI_ERROR(status) ? status : EFI_NOT_FOUND;
  }
  auto *data = static_cast<ZorvPppoeData *>(found);
  data->Enabled = 1;
  CopyBytes(data->ClientAddress, Context->Address.OwnMac, 6);
  CopyBytes(data->ServerAddress, Context->Address.ServerMac, 6);
  data->Reserved = 0;
  data->EtherType = PPPOE_ETHER_SESSION;
  data->VersionType = PPPOE_VERSION_TYPE;
  data->Code = 0;
  CopyBytes(data->SessionId, &Context->Address.SessionId, 2);
  data->PppProtocol = PPP_PROTOCOL_IP;
  const UINT8 *c = data->ClientAddress;
  const UINT8 *s = data->ServerAddress;
  DebugPrint(0, "IpConfigPtr->ClientAddress = %X %X %X %X %X %X\n", c[0], c[1], c[2], c[3], c[4], c[5]);
  DebugPrint(0, "IpConfigPtr->ServerAddress = %X %X %X %X %X %X\n", s[0], s[1], s[2], s[3], s[4], s[5]);
  return EFI_SUCCESS;
}

// --- Discovery frames --------------------------------------------------------

struct DiscoveryTags {
  BOOLEAN HaveHostUniq;
  UINT8 HostUniq;
  BOOLEAN HostUniqWrong;
  BOOLEAN ServiceNameMatch;
  BOOLEAN HaveServiceName;
  const UINT8 *ServiceName;
  UINT16 ServiceNameLength;
  const UINT8 *ACName;
  UINT16 ACNameLength;
  BOOLEAN HaveACName;
  const UINT8 *ACCookie;
  UINT16 ACCookieLength;
  BOOLEAN HaveACCookie;
  UINT16 ErrorTag;
};

VOID ReadDiscoveryTags(PppoeContext *Context, const UINT8 *Payload, UINT32 Length, DiscoveryTags *Tags) {
  *Tags = {};
  PppoeConfigData *config = Context->Config;
  PppoeTag tag{};
  for (EFI_STATUS s = PPPOE_FirstTag(Payload, Length, &tag); !EFI_ERROR(s); s = PPPOE_NextTag(Payload, Length, &tag)) {
    switch (tag.Type) {
      case PPPOE_TAG_SERVICE_NAME:
        if (Tags->HaveServiceName) DebugPrint(0, "more than one service name received\n");
        Tags->HaveServiceName = TRUE;
        Tags->ServiceName = tag.Value;
        Tags->ServiceNameLength = tag.Length;
        if (tag.Length == config->ServiceNameLength &&
            (tag.Length == 0 || MemCompare(tag.Value, config->ServiceName, tag.Length) == 0))
          Tags->ServiceNameMatch = TRUE;
        break;
      case PPPOE_TAG_AC_NAME:
        Tags->HaveACName = TRUE;
        Tags->ACName = tag.Value;
        Tags->ACNameLength = tag.Length;
        break;
      case PPPOE_TAG_AC_COOKIE:
        Tags->HaveACCookie = TRUE;
        Tags->ACCookie = tag.Value;
        Tags->ACCookieLength = tag.Length;
        break;
      case PPPOE_TAG_HOST_UNIQ:
        if (tag.Length != 4) {
          Tags->HostUniqWrong = TRUE;
          DebugPrint(0, "Host-Uniq tag has wrong length: %x\n", tag.Length);
          return;
        }
        Tags->HaveHostUniq = TRUE;
        Tags->HostUniq = tag.Value[0];
        break;
      case PPPOE_TAG_SERVICE_NAME_ERROR:
      case PPPOE_TAG_AC_SYSTEM_ERROR:
      case PPPOE_TAG_GENERIC_ERROR:
        Tags->ErrorTag = tag.Type;
        break;
      default:
        break;
    }
  }
}

const CHAR8 *ErrorTagName(UINT16 Type) {
  switch (Type) {
    case PPPOE_TAG_SERVICE_NAME_ERROR:
      return "Service-Name-Error";
    case PPPOE_TAG_AC_SYSTEM_ERROR:
      return "AC-System-Error";
    default:
      return "Generic-Error";
  }
}

// An AC-Name or AC-Cookie learned from an earlier PADO must be the same
// again; a new one is learned.
BOOLEAN SameOrLearn(UINT8 **Known, UINT32 *KnownLength, const UINT8 *Value, UINT16 Length, const CHAR8 *Different) {
  if (*Known != nullptr) {
    if (*KnownLength == Length && (Length == 0 || MemCompare(*Known, Value, Length) == 0)) return TRUE;
    DebugPrint(0, "%a", Different);
    return FALSE;
  }
  if (EFI_ERROR(LearnText(Known, KnownLength, Value, Length))) {
    DebugPrint(0, "EFI OUT OF RESOURCES\n");
    return FALSE;
  }
  return TRUE;
}

VOID PPPOE_ReceivePADO(PppoeContext *Context, const UINT8 *Frame) {
  DebugPrint(0, "PPPOE Receive PADO\n");
  PppoeConfigData *config = Context->Config;
  const UINT8 *payload = Frame + PPPOE_HEADER_SIZE;
  UINT32 length = PppoeReadPayloadLength(Frame);
  DiscoveryTags tags;
  ReadDiscoveryTags(Context, payload, length, &tags);
  if (tags.HostUniqWrong) return;
  if (!tags.HaveHostUniq) {
    DebugPrint(0, "HaveHostUniq = 0\n");
    return;
  }
  if (!tags.HaveACName) {
    DebugPrint(0, "ACName == NULL\n");
    return;
  }
  if (tags.ErrorTag != 0) {
    DebugPrint(0, "ERROR Type\n");
    return;
  }
  if (tags.HostUniq != static_cast<UINT8>(Context->PPPOEHostUniq)) {
    DebugPrint(0, "HostUniq = %x PPPOEService->PPPOEHostUniq = %x\n", tags.HostUniq, Context->PPPOEHostUniq);
    return;
  }
  if (!tags.ServiceNameMatch) {
    DebugPrint(0, "CheckPassFlag = %x\n", 0);
    return;
  }
  if (config->ACName != nullptr && !(config->ACNameLength == tags.ACNameLength &&
                                     (tags.ACNameLength == 0 || MemCompare(config->ACName, tags.ACName, tags.ACNameLength) == 0))) {
    DebugPrint(0, "ConfigData->ACName is %a\n", reinterpret_cast<const CHAR8 *>(config->ACName));
    DebugPrint(0, "AC Name different with earlier record\n");
    return;
  }
  if (!SameOrLearn(&config->ACName, &config->ACNameLength, tags.ACName, tags.ACNameLength, "AC Name different with earlier record\n"))
    return;
  if (tags.HaveACCookie && !SameOrLearn(&config->ACCookie, &config->ACCookieLength, tags.ACCookie, tags.ACCookieLength,
                                        "AC Cookie different with earlier record\n"))
    return;
  CopyBytes(Context->Address.ServerMac, Frame + 6, 6);
  Context->State = PPPOE_PADR_SENT;
  config->Tries = 0;
  TraceFailure("PPPOE_SendPADR", PPPOE_SendPADR(Context));
}

VOID PPPOE_ReceivePADS(PppoeContext *Context, const UINT8 *Frame) {
  DebugPrint(0, "PPPOE Receive PADS\n");
  PppoeConfigData *config = Context->Config;
  DiscoveryTags tags;
  ReadDiscoveryTags(Context, Frame + PPPOE_HEADER_SIZE, PppoeReadPayloadLength(Frame), &tags);
  if (tags.HostUniqWrong) return;
  UINT16 session = 0;
  CopyBytes(&session, Frame + 16, 2);
  if (!tags.HaveHostUniq || !tags.HaveServiceName || (tags.ErrorTag != 0 && session != 0)) return;
  if (tags.HostUniq != static_cast<UINT8>(Context->PPPOEHostUniq)) {
    DebugPrint(0, "wrong Host-Uniq: 0x%x\n", tags.HostUniq);
    return;
  }
  if (tags.ErrorTag != 0) {
    DebugPrint(0, "ErrorType: %a\n", ErrorTagName(tags.ErrorTag));
    return;
  }
  // A session id of 0 is no session.
  if (session == 0) return;
  if (config->ServiceNameLength != 0 && !tags.ServiceNameMatch) {
    Context->Address.SessionId = session;
    TraceFailure("PPPOE_SendPADT", PPPOE_SendPADT(Context));
    Context->Failure = PPPOE_FAIL_DISCOVERY;
    PPPOETerminate(Context);
    return;
  }
  Context->Address.SessionId = session;
  Context->State = PPPOE_SESSION;
  Context->Link->Phase = PPP_PHASE_LCP;
  EFI_STATUS status = PPPOE_ChangeMode(Context, PPPOE_ETHER_SESSION);
  if (EFI_ERROR(status)) DebugPrint(0, "Mnp Configuration Data Fail = %r\n", status);
  Context->Link->Lcp->State = PPP_REQ_SENT;
}

}  // namespace

// --- Frames in -----------------------------------------------------------------

VOID PppoeHandleFrame(PppoeContext *Context, const UINT8 *Frame, UINT32 Length) {
  if (Length < 14) return;
  UINT16 type = ReadBe16(Frame + 12);
  if (type == PPPOE_ETHER_DISCOVERY) {
    PPPOE_ReceiveDiscovery(Context, Frame, Length);
  } else if (type == PPPOE_ETHER_SESSION) {
    PPPOE_ReceiveSession(Context, Frame, Length);
  }
  // Other types reach the session's unfiltered receive and are not ours.
}

VOID PPPOE_ReceiveDiscovery(PppoeContext *Context, const UINT8 *Frame, UINT32 Length) {
  DebugPrint(0, "Receive Discovery Session\n");
  if (Length <= 19) {
    DebugPrint(0, "Receive Discovery Packet Size Error\n");
    return;
  }
  if (EFI_ERROR(PPPOE_CheckFrame(Frame, Length))) {
    DebugPrint(0, "Packet is Invalid\n");
    return;
  }
  UINT32 payload = PppoeReadPayloadLength(Frame);
  PppoeTraceFrame("Receive_PPPOE_Frame", Frame);
  if (!PppoeTagsValid(Frame + PPPOE_HEADER_SIZE, payload)) {
    DebugPrint(0, "Tags is Invalid\n");
    return;
  }
  UINT16 session = 0;
  CopyBytes(&session, Frame + 16, 2);
  Context->LastDiscoveryFrame = Frame;
  switch (Frame[15]) {
    case PPPOE_CODE_PADO:
      if (session != 0) {
        DebugPrint(0, "PADO with nonzero session id\n");
      } else if (PppoeIsBroadcast(Frame)) {
        DebugPrint(0, "PADO Destion is broadcast address\n");
      } else if (Context->State == PPPOE_PADI_SENT) {
        Context->Config->Tries = 0;
        PPPOE_ReceivePADO(Context, Frame);
      } else {
        DebugPrint(0, "State Error: %d\n", Context->State);
      }
      break;
    case PPPOE_CODE_PADS:
      if (PppoeIsBroadcast(Frame)) {
        DebugPrint(0, "PADO Destion is broadcast address\n");
      } else if (Context->State == PPPOE_PADR_SENT && MemCompare(Frame + 6, Context->Address.ServerMac, 6) == 0) {
        Context->Config->Tries = 0;
        PPPOE_ReceivePADS(Context, Frame);
      } else {
        DebugPrint(0, "State Error: %d\n", Context->State);
      }
      break;
    case PPPOE_CODE_PADT:
      if (PppoeIsBroadcast(Frame)) {
        DebugPrint(0, "PADT Destion is broadcast address\n");
      } else if (session == 0) {
        DebugPrint(0, "PADT with 0 session id\n");
      } else if (Context->State == PPPOE_SESSION) {
        DebugPrint(0, "PPPOEReceivePADT\n");
        // Only the access concentrator of the session ends it.
        if (session == Context->Address.SessionId && MemCompare(Frame + 6, Context->Address.ServerMac, 6) == 0 &&
            MemCompare(Frame, Context->Address.OwnMac, 6) == 0) {
          Context->Config->Tries = 0;
          Context->State = PPPOE_TERMINATED;
          Context->Failure = PPPOE_FAIL_DISCOVERY;
        } else {
          DebugPrint(0, "PADT not of our session\n");
        }
      } else {
        DebugPrint(0, "State Error: %d\n", Context->State);
      }
      break;
    default:
      DebugPrint(0, "PPPOE Debug Message: unkown packet code 0x%x\n", Frame[15]);
      break;
  }
  Context->LastDiscoveryFrame = nullptr;
}

VOID PPPOE_ReceiveSession(PppoeContext *Context, const UINT8 *Frame, UINT32 Length) {
  DebugPrint(0, "Receive Session Phase\n");
  if (Length <= 19) {
    DebugPrint(0, "Receive Discovery Packet Size Error\n");
    return;
  }
  if (EFI_ERROR(PPPOE_CheckFrame(Frame, Length))) {
    DebugPrint(0, "Packet is Invalid\n");
    return;
  }
  PppoeTraceFrame("Receive_PPPOE_Frame", Frame);
  UINT16 session = 0;
  CopyBytes(&session, Frame + 16, 2);
  if (Frame[15] != PPPOE_CODE_SESSION) {
    DebugPrint(0, "Session stage packet with non-0 code\n");
  } else if (Context->State != PPPOE_SESSION || session != Context->Address.SessionId) {
    DebugPrint(0, "Session id is no match\n");
  } else if (MemCompare(Frame + 6, Context->Address.ServerMac, 6) != 0) {
    DebugPrint(0, "Packet not from expected server\n");
  } else if (MemCompare(Frame, Context->Address.OwnMac, 6) != 0) {
    DebugPrint(0, "Packet is not directly for us\n");
  } else {
    Context->SessionFrames += 1;
    PPP_Input(Context->Link, Frame + PPPOE_HEADER_SIZE, PppoeReadPayloadLength(Frame));
  }
}

// --- Frames out ----------------------------------------------------------------

EFI_STATUS PPPOE_SendPADI(PppoeContext *Context) {
  UINT8 *frame = PppoeNewDiscoveryFrame(Context, nullptr, PPPOE_CODE_PADI, 0);
  if (frame == nullptr) return EFI_OUT_OF_RESOURCES;
  PppoeConfigData *config = Context->Config;
  Context->PPPOEHostUniq += 1;
  PppoeFrame f = {frame, 0};
  EFI_STATUS status = PPPOE_AddTag(&f, PPPOE_TAG_SERVICE_NAME, config->ServiceName, config->ServiceNameLength);
  if (!EFI_ERROR(status)) status = PPPOE_AddTag(&f, PPPOE_TAG_HOST_UNIQ, &Context->PPPOEHostUniq, 4);
  if (EFI_ERROR(status)) {
    PppoeFreeFrame(frame);
    return status;
  }
  return PPPOE_Send_Frame(Context, frame);
}

EFI_STATUS PPPOE_SendPADR(PppoeContext *Context) {
  UINT8 *frame = PppoeNewDiscoveryFrame(Context, Context->Address.ServerMac, PPPOE_CODE_PADR, 0);
  if (frame == nullptr) return EFI_OUT_OF_RESOURCES;
  PppoeConfigData *config = Context->Config;
  Context->PPPOEHostUniq += 1;
  PppoeFrame f = {frame, 0};
  EFI_STATUS status = EFI_SUCCESS;
  if (config->ServiceNameLength != 0)
    status = PPPOE_AddTag(&f, PPPOE_TAG_SERVICE_NAME, config->ServiceName, config->ServiceNameLength);
  if (!EFI_ERROR(status)) status = PPPOE_AddTag(&f, PPPOE_TAG_HOST_UNIQ, &Context->PPPOEHostUniq, 4);
  if (!EFI_ERROR(status) && config->ACCookie != nullptr)
    status = PPPOE_AddTag(&f, PPPOE_TAG_AC_COOKIE, config->ACCookie, config->ACCookieLength);
  if (EFI_ERROR(status)) {
    PppoeFreeFrame(frame);
    return status;
  }
  return PPPOE_Send_Frame(Context, frame);
}

EFI_STATUS PPPOE_SendPADT(PppoeContext *Context) {
  UINT8 *frame = PppoeNewDiscoveryFrame(Context, Context->Address.ServerMac, PPPOE_CODE_PADT, Context->Address.SessionId);
  if (frame == nullptr) return EFI_OUT_OF_RESOURCES;
  return PPPOE_Send_Frame(Context, frame);
}

VOID PPPOETerminate(PppoeContext *Context) {
  DebugPrint(0, "PPPOETerminate\n");
  if (Context->State == PPPOE_IDLE) {
    DebugPrint(0, "PPPOE Current State is IDLE\n");
    return;
  }
  if (Context->State == PPPOE_SESSION) TraceFailure("PPPOE_SendPADT", PPPOE_SendPADT(Context));
  Context->State = PPPOE_IDLE;
  DebugPrint(0, "PPPOEState set to IDLE\n");
  PppoeConfigData *config = Context->Config;
  ReleaseText(&config->ACName, &config->ACNameLength);
  ReleaseText(&config->ACCookie, &config->ACCookieLength);
  ReleaseText(&config->ServiceName, &config->ServiceNameLength);
}

VOID PppoeTimerTick(PppoeContext *Context) {
  PppoeConfigData *config = Context->Config;
  switch (Context->State) {
    case PPPOE_PADI_SENT:
    case PPPOE_PADR_SENT: {
      BOOLEAN padi = Context->State == PPPOE_PADI_SENT;
      DebugPrint(0, padi ? "PPPOE Debug Message:Timing State PADI\n" : "PPPOE Debug Message:Timing State PADR\n");
      if (config->Tries < PPPOE_DISCOVERY_RETRIES) {
        DebugPrint(0, padi ? "PPPOE Debug Message:sending PADI\n" : "PPPOE Debug Message:sending PADR\n");
        config->Tries += 1;
        TraceFailure(padi ? "PPPOE_SendPADI" : "PPPOE_SendPADR", padi ? PPPOE_SendPADI(Context) : PPPOE_SendPADR(Context));
      } else {
        DebugPrint(0, padi ? "PPPOE Debug Message:PADI retries exceeded\n" : "PPPOE Debug Message:PADR retries exceeded\n");
        Context->Failure = PPPOE_FAIL_DISCOVERY;
        PPPOETerminate(Context);
      }
      break;
    }
    case PPPOE_SESSION: {
      PppTimerTick(Context->Link);
      UINT16 lcp = Context->Link->Lcp->State;
      UINT8 ipcp = Context->Link->Ipcp->State;
      if (lcp >= PPP_STARTING && lcp <= PPP_STOPPED) Context->Failure = PPPOE_FAIL_LCP;
      if (ipcp >= PPP_STARTING && ipcp <= PPP_STOPPED) Context->Failure = PPPOE_FAIL_IPCP;
      break;
    }
    case PPPOE_IDLE:
    case PPPOE_TERMINATED:
      break;
    default:
      DebugPrint(0, "PPPOE Debug Message:strange state %d\n", Context->State);
      break;
  }
}

EFI_STATUS PppoeConfigInit(PppoeContext *Context, PppoeConfigData *Config) {
  DebugPrint(0, "Init PPPOE Configuratrion Table\n");
  UINTN name = AsciiStrLengthMax(Config->Login_Name, PPPOE_TEXT_MAX + 1);
  UINTN password = AsciiStrLengthMax(Config->Login_Password, PPPOE_TEXT_MAX + 1);
  if (name > PPPOE_TEXT_MAX || password > PPPOE_TEXT_MAX) {
    DebugPrint(0, "PPPOE login name or password too long\n");
    return EFI_INVALID_PARAMETER;
  }
  Context->Config = Config;
  EFI_STATUS status = LearnText(&Config->ServiceName, &Config->ServiceNameLength, kServiceName, sizeof(kServiceName));
  if (EFI_ERROR(status)) {
    DebugPrint(0, "EFI OUT OF RESOURCES\n");
    return status;
  }
  Config->ACName = nullptr;
  Config->ACNameLength = 0;
  Config->ACCookie = nullptr;
  Config->ACCookieLength = 0;
  Config->LcpRequestLength = 14;
  Config->MruOptionOn = 1;
  Config->Mru = 1492;
  Config->AccmOptionOn = 0;
  Config->LoginNameLength = static_cast<UINT8>(name);
  Config->PasswordLength = static_cast<UINT8>(password);
  DebugPrint(0, "ConfigPtr->Login_Name = %a\n", Config->Login_Name);
  DebugPrint(0, "Init PPPOE Address\n");
  CopyBytes(Context->Address.OwnMac, Context->SnpMode.CurrentAddress.Addr, 6);
  Context->State = PPPOE_IDLE;
  Context->PPPOEHostUniq = 0;
  status = PPP_EnvironmentInit(Context, Config);
  if (EFI_ERROR(status)) {
    ReleaseText(&Config->ServiceName, &Config->ServiceNameLength);
    return status;
  }
  DebugPrint(0, "End init environment\n");
  return EFI_SUCCESS;
}

VOID PppoeFreeContext(PppoeContext *Context) {
  if (Context == nullptr) return;
  PppFreeLink(Context->Link);
  Context->Link = nullptr;
  if (Context->Config != nullptr) {
    ReleaseText(&Context->Config->ACName, &Context->Config->ACNameLength);
    ReleaseText(&Context->Config->ACCookie, &Context->Config->ACCookieLength);
    ReleaseText(&Context->Config->ServiceName, &Context->Config->ServiceNameLength);
  }
  FreeAndClear(&Context);
}

// --- Members -------------------------------------------------------------------

EFI_STATUS EFIAPI PPPOEInit(ZorvPppoeProtocol *This, EFI_HANDLE Controller, PppoeContext **Context, PppoeConfigData *Config) {
  DebugPrint(0, "PPPOE Start\n");
  if (Controller == nullptr) return EFI_ABORTED;
  if (This == nullptr || Context == nullptr || Config == nullptr) return EFI_INVALID_PARAMETER;
  PppoeContext *context = nullptr;
  EFI_STATUS status = PPPOE_EnvironmentInit(This->ImageHandle, Controller, Config, &context);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "PPPOE Environment Init Fail = %r\n", status);
    return status;
  }
  DebugPrint(0, "Init Event Start\n");
  status = gSupportBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, PPPOE_TimerCallback, context, &context->Timer);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "CreateEvent() = %r\n", status);
    context->Timer = nullptr;
  } else {
    status = gSupportBS->SetTimer(context->Timer, TimerPeriodic, 5'000'000);
    if (EFI_ERROR(status)) DebugPrint(0, "Set Timer Error, %r\n", status);
  }
  if (EFI_ERROR(status)) {
    DebugPrint(0, "Init create Callback event = %r\n", status);
    if (context->Timer != nullptr) TraceFailure("PPPOE: CloseEvent", gSupportBS->CloseEvent(context->Timer));
    CloseMnpChild(context);
    PppoeFreeContext(context);
    return status;
  }
  DebugPrint(0, "PPPOE Environment Success\n");
  *Context = context;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PPPOE_Discovery(ZorvPppoeProtocol *This, PppoeContext *Context) {
  DebugPrint(0, "PPPOE Discovery Phase\n");
  if (Context == nullptr || Context->Mnp == nullptr) return EFI_INVALID_PARAMETER;
  if (Context->Receive != nullptr) {
    DebugPrint(0, "EFI ALREADY STARTED\n");
    return EFI_ALREADY_STARTED;
  }
  // A discovery after a failed one starts afresh.
  Context->Failure = PPPOE_FAIL_NONE;
  if (Context->Config->ServiceName == nullptr) {
    EFI_STATUS status =
        LearnText(&Context->Config->ServiceName, &Context->Config->ServiceNameLength, kServiceName, sizeof(kServiceName));
    if (EFI_ERROR(status)) return TracedStatus("PPPOE_Discovery: service name", status);
  }
  Context->State = PPPOE_PADI_SENT;
  Context->Config->Tries = 0;
  TraceFailure("PPPOE_SendPADI", PPPOE_SendPADI(Context));
  DebugPrint(0, "PPPOE Pre Receive\n");
  auto *record = static_cast<PppoeReceiveRecord *>(AllocZeroPool(sizeof(PppoeReceiveRecord)));
  if (record == nullptr) {
    Context->State = PPPOE_IDLE;
    return TracedStatus("PPPOE_Discovery: receive record", EFI_OUT_OF_RESOURCES);
  }
  record->Context = Context;
  record->Handler = Receive_PPPOE_Frame;
  record->Token.Status = EFI_NOT_READY;
  EFI_STATUS status = gSupportBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, PPPOE_ReceiveNotify, record, &record->Token.Event);
  if (EFI_ERROR(status)) {
    FreeAndClear(&record);
    Context->State = PPPOE_IDLE;
    return TracedStatus("PPPOE_Discovery: CreateEvent", status);
  }
  Context->Receive = record;
  EFI_STATUS posted = PostReceive(Context);
  if (EFI_ERROR(posted)) {
    TraceFailure("PPPOE_Discovery: Receive", posted);
    TraceFailure("PPPOE: CloseEvent", gSupportBS->CloseEvent(record->Token.Event));
    Context->Receive = nullptr;
    FreeAndClear(&record);
    PPPOETerminate(Context);
    return posted;
  }
  EFI_STATUS wait = WaitFor(Context, InSession, PPPOE_DISCOVERY_WAIT);
  if (wait == EFI_SUCCESS) return posted;
  DebugPrint(0, "Discovery fail\n");
  PPPOETerminate(Context);
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI PPPOE_Session(ZorvPppoeProtocol *This, PppoeContext *Context, EFI_IPv4_ADDRESS *LocalAddress,
                                EFI_IPv4_ADDRESS *DnsServer) {
  DebugPrint(0, "PPPOE Session Phase start\n");
  if (Context == nullptr || LocalAddress == nullptr || DnsServer == nullptr) return EFI_INVALID_PARAMETER;
  if (Context->State != PPPOE_SESSION || Context->Mnp == nullptr) return EFI_NOT_READY;
  PppLink *link = Context->Link;
  link->StartFlag = 1;
  link->Phase = PPP_PHASE_LCP;
  Context->Config->CurrentProtocol = PPP_PROTOCOL_LCP;
  TraceFailure("CheckPPPOutput", CheckPPPOutput(link, 1));
  EFI_STATUS wait = WaitFor(Context, LcpOpened, PPPOE_SESSION_WAIT);
  if (wait != EFI_SUCCESS) return SessionFailure(Context, wait);

  if (link->AuthProtocol == PPP_PROTOCOL_PAP) {
    // The Authenticate-Ack sets IPCP Req-Sent, the peer's request then
    // Ack-Sent; our request follows.
    DebugPrint(0, "!!PPP PAP Configure Request!!\n");
    Context->Config->CurrentProtocol = PPP_PROTOCOL_PAP;
    link->Pap->Protocol = PPP_PROTOCOL_PAP;
    link->Pap->RequestLength = static_cast<UINT16>(link->Pap->LoginNameLength + link->Pap->PasswordLength + 6);
    link->Phase = PPP_PHASE_PAP;
    TraceFailure("CheckPPPOutput", CheckPPPOutput(link, 1));
    wait = WaitFor(Context, PapDone, PPPOE_SESSION_WAIT);
    if (wait != EFI_SUCCESS) return SessionFailure(Context, wait);
  } else if (link->AuthProtocol == PPP_PROTOCOL_CHAP) {
    // The Success sets IPCP Ack-Rcvd, the peer's request then Opened; our
    // request goes out from Ack-Sent.
    DebugPrint(0, "!!PPP CHAP Configure Request!!\n");
    Context->Config->CurrentProtocol = PPP_PROTOCOL_CHAP;
    link->Phase = PPP_PHASE_CHAP;
    wait = WaitFor(Context, ChapDone, PPPOE_SESSION_WAIT);
    if (wait != EFI_SUCCESS) return SessionFailure(Context, wait);
    link->Phase = PPP_PHASE_IPCP;
    wait = WaitFor(Context, IpcpOpened, PPPOE_SESSION_WAIT);
    if (wait != EFI_SUCCESS) return SessionFailure(Context, wait);
    link->Ipcp->State = PPP_ACK_SENT;
  } else {
    // No authentication: IPCP starts with our request.
    link->Ipcp->State = PPP_REQ_SENT;
  }

  DebugPrint(0, "!!PPP IPCP Configure Request!!\n");
  Context->Config->CurrentProtocol = PPP_PROTOCOL_IPCP;
  link->Phase = PPP_PHASE_IPCP;
  TraceFailure("CheckPPPOutput", CheckPPPOutput(link, 1));
  wait = WaitFor(Context, IpcpOpened, PPPOE_SESSION_WAIT);
  if (wait != EFI_SUCCESS) return SessionFailure(Context, wait);
  *LocalAddress = link->Ipcp->LocalAddress;
  *DnsServer = link->Ipcp->PrimaryDns;
  DebugPrint(0, "!!PPP Connect IpConfig!!\n");
  EFI_STATUS status = Init_MnpConfig(Context);
  if (EFI_ERROR(status)) DebugPrint(0, "Init_MnpConfig = %r\n", status);
  return status;
}

EFI_STATUS EFIAPI PPPOE_Stop(ZorvPppoeProtocol *This, PppoeContext *Context) {
  DebugPrint(0, "PPPOE_Stop start\n");
  if (Context == nullptr) return EFI_INVALID_PARAMETER;
  VOID *found = nullptr;
  if (gSupportBS->LocateProtocol(&ZORV_PPPOE_DATA_GUID, nullptr, &found) == EFI_SUCCESS && found != nullptr)
    static_cast<ZorvPppoeData *>(found)->Enabled = 0;
  // The PADT goes out before the receive is reset (the frame is sent on the
  // child as configured for the session).
  DebugPrint(0, "PPPOE Stop\n");
  PPPOETerminate(Context);
  if (Context->Receive != nullptr) {
    PppoeReceiveRecord *record = Context->Receive;
    Context->Receive = nullptr;
    // A receive that is not pending any more (completed) is not found.
    (VOID)Context->Mnp->Cancel(Context->Mnp, &record->Token);
    TraceFailure("PPPOE: CloseEvent", gSupportBS->CloseEvent(record->Token.Event));
    FreeAndClear(&record);
  }
  if (Context->Timer != nullptr) {
    TraceFailure("PPPOE: SetTimer", gSupportBS->SetTimer(Context->Timer, TimerCancel, 0));
    TraceFailure("PPPOE: CloseEvent", gSupportBS->CloseEvent(Context->Timer));
    Context->Timer = nullptr;
  }
  // The session is over: the link's copies of the password go too.
  if (Context->Link != nullptr) {
    ZeroBytes(Context->Link->Pap->Password, sizeof(Context->Link->Pap->Password));
    ZeroBytes(Context->Link->Chap->Password, sizeof(Context->Link->Chap->Password));
    Context->Link->Pap->PasswordLength = 0;
    Context->Link->Chap->PasswordLength = 0;
  }
  EFI_STATUS status = PPPOE_ChangeMode(Context, PPPOE_ETHER_DISCOVERY);
  if (EFI_ERROR(status)) DebugPrint(0, "Change Discovery Mode = %r\n", status);
  Context->Failure = PPPOE_FAIL_NONE;
  return status;
}
