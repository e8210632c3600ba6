#include "netupdate/http_message.h"

#include "support/base_lib.h"
#include "support/pool.h"

namespace {

// The longest chunk extension and trailer the decoder reads past.
constexpr UINT32 kMaxSkipped = 4096;

BOOLEAN IsDigit(CHAR8 c) { return c >= '0' && c <= '9' ? TRUE : FALSE; }
CHAR8 Lower(CHAR8 c) { return c >= 'A' && c <= 'Z' ? static_cast<CHAR8>(c - 'A' + 'a') : c; }

BOOLEAN PathCharacter(CHAR8 c) { return c > ' ' && c < 0x7F ? TRUE : FALSE; }
BOOLEAN HostCharacter(CHAR8 c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '.' || c == '-' || c == ':' ? TRUE : FALSE;
}

// Appends Text to the request; FALSE when it does not fit (with its null).
BOOLEAN Append(CHAR8 *Buffer, UINTN Size, UINTN *At, const CHAR8 *Text) {
  UINTN length = AsciiStrLength(Text);
  if (length >= Size - *At) return FALSE;
  CopyBytes(Buffer + *At, Text, length);
  *At += length;
  Buffer[*At] = 0;
  return TRUE;
}

// The length of Text when it is 1 to Limit characters that all pass Allowed;
// 0 otherwise.
UINTN CheckedLength(const CHAR8 *Text, UINTN Limit, BOOLEAN (*Allowed)(CHAR8)) {
  if (Text == nullptr) return 0;
  UINTN length = AsciiStrLengthMax(Text, Limit + 1);
  if (length == 0 || length > Limit) return 0;
  for (UINTN i = 0; i < length; ++i)
    if (!Allowed(Text[i])) return 0;
  return length;
}

// Whether the Length bytes at Name are the field name Wanted (lower case).
BOOLEAN SameName(const CHAR8 *Name, UINTN Length, const CHAR8 *Wanted) {
  if (AsciiStrLength(Wanted) != Length) return FALSE;
  for (UINTN i = 0; i < Length; ++i)
    if (Lower(Name[i]) != Wanted[i]) return FALSE;
  return TRUE;
}

BOOLEAN IsBlank(CHAR8 c) { return c == ' ' || c == '\t' ? TRUE : FALSE; }

// Reads a decimal number that fills the Length bytes at Text exactly.
BOOLEAN ReadDecimal(const CHAR8 *Text, UINTN Length, UINT64 *Value) {
  if (Length == 0) return FALSE;
  UINT64 v = 0;
  for (UINTN i = 0; i < Length; ++i) {
    if (!IsDigit(Text[i])) return FALSE;
    UINT64 digit = static_cast<UINT64>(Text[i] - '0');
    if (v > (~0ULL - digit) / 10) return FALSE;
    v = v * 10 + digit;
  }
  *Value = v;
  return TRUE;
}

// The end of the line that starts at Start (the index of its LF), or Length
// when it has none within the bytes.
UINTN LineEnd(const CHAR8 *Data, UINTN Start, UINTN Length) {
  UINTN i = Start;
  while (i < Length && Data[i] != '\n') ++i;
  return i;
}

EFI_STATUS ParseStatusLine(const CHAR8 *Line, UINTN Length, UINT32 *Code) {
  // "HTTP/1.x 200 reason"; the reason may be empty, and so may its blank.
  if (Length < 12 || MemCompare(Line, "HTTP/1.", 7) != 0 || !IsDigit(Line[7]) || Line[8] != ' ') return EFI_PROTOCOL_ERROR;
  if (!IsDigit(Line[9]) || !IsDigit(Line[10]) || !IsDigit(Line[11])) return EFI_PROTOCOL_ERROR;
  if (Length > 12 && Line[12] != ' ') return EFI_PROTOCOL_ERROR;
  *Code = static_cast<UINT32>((Line[9] - '0') * 100 + (Line[10] - '0') * 10 + (Line[11] - '0'));
  return EFI_SUCCESS;
}

EFI_STATUS ParseField(const CHAR8 *Line, UINTN Length, HTTP_RESPONSE_HEAD *Head) {
  UINTN colon = 0;
  while (colon < Length && Line[colon] != ':') ++colon;
  if (colon == 0 || colon == Length) return EFI_PROTOCOL_ERROR;
  for (UINTN i = 0; i < colon; ++i)
    if (!PathCharacter(Line[i])) return EFI_PROTOCOL_ERROR;  // a name holds no blank or control character
  UINTN start = colon + 1, end = Length;
  while (start < end && IsBlank(Line[start])) ++start;
  while (end > start && IsBlank(Line[end - 1])) --end;
  const CHAR8 *value = Line + start;
  UINTN valueLength = end - start;
  if (SameName(Line, colon, "content-length")) {
    UINT64 length = 0;
    if (!ReadDecimal(value, valueLength, &length)) return EFI_PROTOCOL_ERROR;
    if (Head->HasLength && Head->ContentLength != length) return EFI_PROTOCOL_ERROR;
    Head->HasLength = TRUE;
    Head->ContentLength = length;
  } else if (SameName(Line, colon, "transfer-encoding")) {
    // Only the chunked coding is taken; "identity" means none.
    if (SameName(value, valueLength, "chunked"))
      Head->Chunked = TRUE;
    else if (!SameName(value, valueLength, "identity"))
      return EFI_PROTOCOL_ERROR;
  }
  return EFI_SUCCESS;
}

enum ChunkState : UINT32 {
  kChunkSize = 0,
  kChunkExtension,
  kChunkSizeLf,
  kChunkData,
  kChunkDataCr,
  kChunkDataLf,
  kTrailerLineStart,
  kTrailerLine,
  kTrailerEndLf,
  kChunkDone,
  kChunkBroken,
};

INT32 HexValue(UINT8 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The end of a chunk-size line: data follows, or the trailer after the last chunk.
VOID EndSizeLine(HTTP_CHUNK_DECODER *D) {
  D->State = D->Remaining == 0 ? kTrailerLineStart : kChunkData;
  D->Skipped = 0;
}

}  // namespace

EFI_STATUS HttpBuildRequest(const CHAR8 *Host, const CHAR8 *Path, CHAR8 *Buffer, UINTN Size, UINTN *Length) {
  if (Buffer == nullptr || Length == nullptr || Size == 0) return EFI_INVALID_PARAMETER;
  if (CheckedLength(Path, HTTP_MAX_PATH_LENGTH, PathCharacter) == 0 || Path[0] != '/') return EFI_INVALID_PARAMETER;
  if (CheckedLength(Host, HTTP_MAX_HOST_LENGTH, HostCharacter) == 0) return EFI_INVALID_PARAMETER;
  UINTN at = 0;
  Buffer[0] = 0;
  const CHAR8 *parts[] = {"GET ", Path, " HTTP/1.1\r\n", "Accept: */*\r\n", "Accept-Encoding: identity\r\n", "Host: ", Host,
                          "\r\n", "Connection: Keep-Alive\r\n", "\r\n"};
  for (const CHAR8 *part : parts)
    if (!Append(Buffer, Size, &at, part)) return EFI_BUFFER_TOO_SMALL;
  *Length = at;
  return EFI_SUCCESS;
}

EFI_STATUS HttpParseResponseHead(const CHAR8 *Data, UINTN Length, HTTP_RESPONSE_HEAD *Head) {
  if (Head == nullptr || (Data == nullptr && Length != 0)) return EFI_INVALID_PARAMETER;
  if (Length == 0) return EFI_NOT_READY;
  UINTN limit = Length < HTTP_MAX_HEAD_SIZE ? Length : HTTP_MAX_HEAD_SIZE;
  HTTP_RESPONSE_HEAD head{};
  UINTN start = 0;
  BOOLEAN first = TRUE;
  for (;;) {
    UINTN end = LineEnd(Data, start, limit);
    if (end == limit) return Length >= HTTP_MAX_HEAD_SIZE ? EFI_PROTOCOL_ERROR : EFI_NOT_READY;
    UINTN lineLength = end - start;
    if (lineLength != 0 && Data[end - 1] == '\r') --lineLength;
    const CHAR8 *line = Data + start;
    start = end + 1;
    if (first) {
      EFI_STATUS status = ParseStatusLine(line, lineLength, &head.StatusCode);
      if (EFI_ERROR(status)) return status;
      first = FALSE;
      continue;
    }
    if (lineLength == 0) break;
    // A line that begins with a blank continued the field before it, which
    // HTTP/1.1 no longer allows.
    if (IsBlank(line[0])) return EFI_PROTOCOL_ERROR;
    EFI_STATUS status = ParseField(line, lineLength, &head);
    if (EFI_ERROR(status)) return status;
  }
  head.HeadLength = start;
  *Head = head;
  return EFI_SUCCESS;
}

EFI_STATUS HttpDecodeChunk(HTTP_CHUNK_DECODER *Decoder, const UINT8 *Input, UINTN Length, UINTN *Consumed, const UINT8 **Data,
                           UINTN *DataLength) {
  if (Decoder == nullptr || Consumed == nullptr || Data == nullptr || DataLength == nullptr || (Input == nullptr && Length != 0))
    return EFI_INVALID_PARAMETER;
  HTTP_CHUNK_DECODER *d = Decoder;
  *Data = nullptr;
  *DataLength = 0;
  UINTN i = 0;
  while (i < Length && d->State != kChunkDone && d->State != kChunkBroken) {
    UINT8 c = Input[i];
    switch (d->State) {
      case kChunkSize: {
        INT32 v = HexValue(c);
        if (v >= 0) {
          // Sizes past 2^60 are no body this client takes.
          if (d->Remaining >> 60 != 0) {
            d->State = kChunkBroken;
            break;
          }
          d->Remaining = d->Remaining << 4 | static_cast<UINT64>(v);
          ++d->Digits;
        } else if (d->Digits == 0) {
          d->State = kChunkBroken;
        } else if (c == ';' || c == ' ' || c == '\t') {
          d->State = kChunkExtension;
          d->Skipped = 0;
        } else if (c == '\r') {
          d->State = kChunkSizeLf;
        } else if (c == '\n') {
          EndSizeLine(d);
        } else {
          d->State = kChunkBroken;
        }
        ++i;
        break;
      }
      case kChunkExtension:
        if (c == '\n')
          EndSizeLine(d);
        else if (c == '\r')
          d->State = kChunkSizeLf;
        else if (++d->Skipped > kMaxSkipped)
          d->State = kChunkBroken;
        ++i;
        break;
      case kChunkSizeLf:
        if (c == '\n')
          EndSizeLine(d);
        else
          d->State = kChunkBroken;
        ++i;
        break;
      case kChunkData: {
        UINTN take = Length - i;
        if (take > d->Remaining) take = static_cast<UINTN>(d->Remaining);
        *Data = Input + i;
        *DataLength = take;
        i += take;
        d->Remaining -= take;
        if (d->Remaining == 0) d->State = kChunkDataCr;
        *Consumed = i;
        return EFI_SUCCESS;
      }
      case kChunkDataCr:
        d->State = c == '\r' ? kChunkDataLf : c == '\n' ? kChunkSize : kChunkBroken;
        if (d->State == kChunkSize) d->Digits = 0;
        ++i;
        break;
      case kChunkDataLf:
        d->State = c == '\n' ? kChunkSize : kChunkBroken;
        d->Digits = 0;
        ++i;
        break;
      case kTrailerLineStart:
        d->State = c == '\r' ? kTrailerEndLf : c == '\n' ? kChunkDone : kTrailerLine;
        if (d->State == kTrailerLine && ++d->Skipped > kMaxSkipped) d->State = kChunkBroken;
        ++i;
        break;
      case kTrailerLine:
        if (c == '\n')
          d->State = kTrailerLineStart;
        else if (++d->Skipped > kMaxSkipped)
          d->State = kChunkBroken;
        ++i;
        break;
      case kTrailerEndLf:
        d->State = c == '\n' ? kChunkDone : kChunkBroken;
        ++i;
        break;
      default:
        d->State = kChunkBroken;
        break;
    }
  }
  *Consumed = i;
  if (d->State == kChunkBroken) return EFI_PROTOCOL_ERROR;
  return d->State == kChunkDone ? EFI_END_OF_FILE : EFI_SUCCESS;
}
