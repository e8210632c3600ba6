#include "netupdate/dns_message.h"

#include "support/base_lib.h"
#include "support/pool.h"

namespace {

// Steps over the name at *Offset of Message: labels, ended by a zero byte or
// by a compression pointer. A pointer must point before the name it ends
// (so pointers can never loop) and every label must lie inside the message.
// On success *Offset is the first byte after the name as it is stored here.
BOOLEAN SkipName(const UINT8 *Message, UINTN Length, UINTN *Offset) {
  UINTN at = *Offset;
  UINTN end = 0;            // where the stored name ends, once a pointer was met
  UINTN limit = at;         // a pointer must point below this
  BOOLEAN jumped = FALSE;
  for (UINTN hops = 0; hops < Length; ++hops) {
    if (at >= Length) return FALSE;
    UINT8 len = Message[at];
    if (len == 0) {
      *Offset = jumped ? end : at + 1;
      return TRUE;
    }
    if ((len & 0xC0) == 0xC0) {
      if (at + 2 > Length) return FALSE;
      UINTN target = static_cast<UINTN>(((len & 0x3F) << 8) | Message[at + 1]);
      if (target >= limit) return FALSE;
      if (!jumped) end = at + 2;
      jumped = TRUE;
      limit = target;
      at = target;
      continue;
    }
    if ((len & 0xC0) != 0) return FALSE;  // the reserved label types
    if (at + 1 + len > Length) return FALSE;
    at += 1 + len;
  }
  return FALSE;
}

}  // namespace

EFI_STATUS DnsBuildQuery(UINT16 Id, const CHAR8 *HostName, UINT8 *Buffer, UINTN BufferSize, UINTN *Length) {
  if (HostName == nullptr || Buffer == nullptr || Length == nullptr || HostName[0] == '\0') return EFI_INVALID_PARAMETER;
  UINTN at = DNS_HEADER_SIZE;
  if (BufferSize < DNS_HEADER_SIZE) return EFI_BUFFER_TOO_SMALL;
  ZeroBytes(Buffer, DNS_HEADER_SIZE);
  WriteBe16(Buffer, Id);
  WriteBe16(Buffer + 2, 0x0100);  // recursion desired
  WriteBe16(Buffer + 4, 1);       // one question
  const CHAR8 *label = HostName;
  while (TRUE) {
    UINTN len = 0;
    while (label[len] != '\0' && label[len] != '.') ++len;
    if (len == 0 || len > DNS_MAX_LABEL_LENGTH) return EFI_INVALID_PARAMETER;
    if (at + 1 + len > BufferSize) return EFI_BUFFER_TOO_SMALL;
    Buffer[at] = static_cast<UINT8>(len);
    CopyBytes(Buffer + at + 1, label, len);
    at += 1 + len;
    if (label[len] == '\0') break;
    label += len + 1;
  }
  if (at + 5 > BufferSize) return EFI_BUFFER_TOO_SMALL;
  Buffer[at++] = 0;
  WriteBe16(Buffer + at, 1);  // QTYPE A
  WriteBe16(Buffer + at + 2, 1);  // QCLASS IN
  *Length = at + 4;
  return EFI_SUCCESS;
}

DNS_REPLY_RESULT DnsCheckReply(const UINT8 *Reply, UINTN ReplyLength, const UINT8 *Query, UINTN QueryLength,
                               EFI_IPv4_ADDRESS *Address) {
  if (Reply == nullptr || Query == nullptr || QueryLength < DNS_HEADER_SIZE || ReplyLength < DNS_HEADER_SIZE)
    return DnsReplyMalformed;
  if (Reply[0] != Query[0] || Reply[1] != Query[1]) return DnsReplyWrongId;
  // A response (QR) to a recursive query whose server offers recursion (RA).
  if ((Reply[2] & 0x80) == 0 || (Reply[3] & 0x80) == 0) return DnsReplyNotAnswer;
  if (ReadBe16(Reply + 4) != ReadBe16(Query + 4)) return DnsReplyWrongQuestion;
  // The question section must be the query's, byte for byte.
  UINTN question = QueryLength - DNS_HEADER_SIZE;
  if (DNS_HEADER_SIZE + question > ReplyLength) return DnsReplyMalformed;
  if (MemCompare(Reply + DNS_HEADER_SIZE, Query + DNS_HEADER_SIZE, question) != 0) return DnsReplyWrongQuestion;
  UINTN at = DNS_HEADER_SIZE + question;
  UINT16 answers = ReadBe16(Reply + 6);
  for (UINT16 i = 0; i < answers; ++i) {
    if (!SkipName(Reply, ReplyLength, &at)) return DnsReplyMalformed;
    if (at + 10 > ReplyLength) return DnsReplyMalformed;
    UINT16 type = ReadBe16(Reply + at);
    UINT16 cls = ReadBe16(Reply + at + 2);
    UINT16 dataLength = ReadBe16(Reply + at + 8);
    at += 10;
    if (dataLength > ReplyLength - at) return DnsReplyMalformed;
    if (type == 1 && cls == 1) {
      if (dataLength != 4) return DnsReplyMalformed;
      if (Address != nullptr) CopyBytes(Address->Addr, Reply + at, 4);
      return DnsReplyAddress;
    }
    at += dataLength;
  }
  return DnsReplyNoAddress;
}
