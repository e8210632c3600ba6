// PPPoE frames: the header, the discovery tags and the sending of frames
// through MNP.
#include "netupdate/ppp.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "support/tables.h"

namespace {

constexpr UINT8 kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};


VOID WriteHeader(UINT8 *Frame, const UINT8 *Destination, const UINT8 *Source, UINT16 EtherType, UINT8 Code, UINT16 SessionId) {
  CopyBytes(Frame, Destination, 6);
  CopyBytes(Frame + 6, Source, 6);
  WriteBe16(Frame + 12, EtherType);
  Frame[14] = PPPOE_VERSION_TYPE;
  Frame[15] = Code;
  CopyBytes(Frame + 16, &SessionId, 2);
  WriteBe16(Frame + 18, 0);
}

struct TransmitRecord {
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN Token;
  EFI_MANAGED_NETWORK_TRANSMIT_DATA Data;
  UINT8 *Frame;
};

VOID EFIAPI PPPOE_SendFrameNotify(EFI_EVENT Event, VOID *Context) {
  auto *record = static_cast<TransmitRecord *>(Context);
  PppoeFreeFrame(record->Frame);
  // The event is this notify's own; closing it is all that is left of it.
  (VOID)gSupportBS->CloseEvent(Event);
  FreeAndClear(&record);
}

}  // namespace

UINT16 PppoeReadPayloadLength(const UINT8 *Frame) { return ReadBe16(Frame + 18); }

EFI_STATUS PPPOE_CheckFrame(const UINT8 *Frame, UINT32 Length) {
  if (Length < PPPOE_HEADER_SIZE) return EFI_ABORTED;
  if (Frame[14] != PPPOE_VERSION_TYPE) {
    DebugPrint(0, "Wrong Type: 0x%x\n", Frame[14]);
    return EFI_ABORTED;
  }
  UINT32 payload = PppoeReadPayloadLength(Frame);
  if (payload + PPPOE_HEADER_SIZE > Length) {
    DebugPrint(0, "Wrong Length: %d\n", payload);
    return EFI_ABORTED;
  }
  return EFI_SUCCESS;
}

BOOLEAN PppoeTagsValid(const UINT8 *Payload, UINT32 Length) {
  UINT32 at = 0;
  while (at < Length) {
    if (Length - at < 4) return FALSE;
    UINT16 type = ReadBe16(Payload + at);
    UINT16 length = ReadBe16(Payload + at + 2);
    if (type == PPPOE_TAG_END_OF_LIST) return length == 0 ? TRUE : FALSE;
    if (length > Length - at - 4) return FALSE;
    at += 4u + length;
  }
  return TRUE;
}

namespace {

EFI_STATUS ReadTag(const UINT8 *Payload, UINT32 Length, UINT32 At, PppoeTag *Tag) {
  if (Length == 0 || At >= Length || Length - At < 4) return EFI_ABORTED;
  UINT16 type = ReadBe16(Payload + At);
  UINT16 length = ReadBe16(Payload + At + 2);
  if (type == PPPOE_TAG_END_OF_LIST || length > Length - At - 4) return EFI_ABORTED;
  Tag->Type = type;
  Tag->Length = length;
  Tag->Value = Payload + At + 4;
  Tag->Offset = At;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS PPPOE_FirstTag(const UINT8 *Payload, UINT32 Length, PppoeTag *Tag) { return ReadTag(Payload, Length, 0, Tag); }

EFI_STATUS PPPOE_NextTag(const UINT8 *Payload, UINT32 Length, PppoeTag *Tag) {
  return ReadTag(Payload, Length, Tag->Offset + 4u + Tag->Length, Tag);
}

EFI_STATUS PPPOE_AddTag(PppoeFrame *Frame, UINT16 Type, const VOID *Value, UINT32 Length) {
  if (static_cast<UINT32>(Frame->PayloadLength) + 4 + Length > PPPOE_MAX_TAGS) return EFI_ABORTED;
  UINT8 *at = Frame->Bytes + PPPOE_HEADER_SIZE + Frame->PayloadLength;
  WriteBe16(at, Type);
  WriteBe16(at + 2, static_cast<UINT16>(Length));
  if (Length != 0) CopyBytes(at + 4, Value, Length);
  Frame->PayloadLength = static_cast<UINT16>(Frame->PayloadLength + 4 + Length);
  WriteBe16(Frame->Bytes + 18, Frame->PayloadLength);
  return EFI_SUCCESS;
}

UINT8 *PppoeNewDiscoveryFrame(PppoeContext *Context, const UINT8 *Destination, UINT8 Code, UINT16 SessionId) {
  auto *frame = static_cast<UINT8 *>(AllocZeroPool(PPPOE_FRAME_ROOM));
  if (frame == nullptr) {
    DebugPrint(0, "EFI OUT OF RESOURCES\n");
    return nullptr;
  }
  WriteHeader(frame, Destination == nullptr ? kBroadcast : Destination, Context->Address.OwnMac, PPPOE_ETHER_DISCOVERY, Code,
              SessionId);
  return frame;
}

UINT8 *PPPOE_BuildSessionHeader(PppLink *Link, UINT32 PppLength, UINT16 Protocol) {
  if (PppLength + 2 > PPPOE_MAX_PAYLOAD) return nullptr;
  auto *frame = static_cast<UINT8 *>(AllocZeroPool(PPPOE_HEADER_SIZE + 2 + PppLength));
  if (frame == nullptr) return nullptr;
  WriteHeader(frame, Link->Address->ServerMac, Link->Address->OwnMac, PPPOE_ETHER_SESSION, PPPOE_CODE_SESSION,
              Link->Address->SessionId);
  WriteBe16(frame + 18, static_cast<UINT16>(PppLength + 2));
  WriteBe16(frame + PPPOE_HEADER_SIZE, Protocol);
  return frame;
}

VOID PppoeFreeFrame(UINT8 *Frame) {
  if (Frame == nullptr) return;
  ZeroBytes(Frame, PPPOE_HEADER_SIZE + PppoeReadPayloadLength(Frame));
  FreeAndClear(&Frame);
}

VOID PppoeTraceFrame(const CHAR8 *Who, const UINT8 *Frame) {
  UINT16 payload = PppoeReadPayloadLength(Frame);
  DebugPrint(0, "%a: Protocol Type=%x, VersionType=%x, code=%02x, Session ID=%04x, Length=%04x\n", Who, ReadBe16(Frame + 12),
             Frame[14], Frame[15], ReadBe16(Frame + 16), payload);
  // The first payload bytes, but never of the authentication protocols,
  // whose packets carry the password or what is made from it.
  UINT16 protocol = payload >= 2 ? ReadBe16(Frame + PPPOE_HEADER_SIZE) : 0;
  if (ReadBe16(Frame + 12) == PPPOE_ETHER_SESSION && (protocol == PPP_PROTOCOL_PAP || protocol == PPP_PROTOCOL_CHAP)) return;
  UINT32 shown = payload < 30 ? payload : 30;
  CHAR8 text[30 * 3 + 2];
  UINT32 at = 0;
  static const CHAR8 kHex[] = "0123456789ABCDEF";
  for (UINT32 i = 0; i < shown; ++i) {
    UINT8 b = Frame[PPPOE_HEADER_SIZE + i];
    text[at++] = kHex[b >> 4];
    text[at++] = kHex[b & 15];
    text[at++] = ' ';
  }
  text[at++] = '\n';
  text[at] = 0;
  DebugPrint(0, "%a", text);
}

EFI_STATUS PPPOE_Send_Frame(PppoeContext *Context, UINT8 *Frame) {
  UINT32 length = PPPOE_HEADER_SIZE + PppoeReadPayloadLength(Frame);
  PppoeTraceFrame("PPPOE_Send_Frame", Frame);
  if (Context->Sink != nullptr) {
    Context->Sink(Context, Frame, length);
    PppoeFreeFrame(Frame);
    return EFI_SUCCESS;
  }
  if (Context->Mnp == nullptr) {
    PppoeFreeFrame(Frame);
    return EFI_NOT_STARTED;
  }
  auto *record = static_cast<TransmitRecord *>(AllocZeroPool(sizeof(TransmitRecord)));
  if (record == nullptr) {
    DebugPrint(0, "EFI OUT OF RESOURCES1\n");
    PppoeFreeFrame(Frame);
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_STATUS status = gSupportBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, PPPOE_SendFrameNotify, record, &record->Token.Event);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "Create Event Fail\n");
    FreeAndClear(&record);
    PppoeFreeFrame(Frame);
    return status;
  }
  UINT32 header = Context->SnpMode.MediaHeaderSize == 0 ? 14 : Context->SnpMode.MediaHeaderSize;
  record->Frame = Frame;
  record->Token.Status = EFI_NOT_READY;
  record->Token.Packet.TxData = &record->Data;
  record->Data.DataLength = length - header;
  record->Data.HeaderLength = static_cast<UINT16>(header);
  record->Data.FragmentCount = 1;
  record->Data.FragmentTable[0].FragmentLength = length;
  record->Data.FragmentTable[0].FragmentBuffer = Frame;
  status = Context->Mnp->Transmit(Context->Mnp, &record->Token);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "Mnp Transmit Fail\n");
    TraceFailure("PPPOE_Send_Frame: CloseEvent", gSupportBS->CloseEvent(record->Token.Event));
    FreeAndClear(&record);
    PppoeFreeFrame(Frame);
  }
  return status;
}

BOOLEAN PppoeIsBroadcast(const UINT8 *Mac) { return MemCompare(Mac, kBroadcast, 6) == 0 ? TRUE : FALSE; }
