// HTTP/1.1 messages of the HTTP client: the GET request it sends, the head of
// the response (status line and header fields) and the chunked transfer
// coding of a body. Everything works on plain byte buffers and reads only
// the bytes it is given, so nothing here depends on the transport.
#pragma once

#include "uefi/base.h"

// The request buffer, the longest path and host a request takes.
constexpr UINTN HTTP_REQUEST_BUFFER_SIZE = 1024;
constexpr UINTN HTTP_MAX_PATH_LENGTH = 127;
constexpr UINTN HTTP_MAX_HOST_LENGTH = 255;
// The longest response head (status line, header fields and the blank line).
constexpr UINTN HTTP_MAX_HEAD_SIZE = 8192;

// Builds the GET request for Path on Host into Buffer (Size bytes) and puts
// its length in *Length. The body is asked for without any content coding.
// EFI_INVALID_PARAMETER for a path that is empty, does not begin with '/',
// is longer than HTTP_MAX_PATH_LENGTH or holds anything but visible ASCII
// (no blank, CR, LF or other control character), and for a host that is
// empty, too long or holds anything but letters, digits, '.', '-' and ':';
// EFI_BUFFER_TOO_SMALL when the request does not fit.
EFI_STATUS HttpBuildRequest(const CHAR8 *Host, const CHAR8 *Path, CHAR8 *Buffer, UINTN Size, UINTN *Length);

struct HTTP_RESPONSE_HEAD {
  UINT32 StatusCode;
  // The bytes of the head, up to and including its blank line.
  UINTN HeadLength;
  // A Content-Length field was present (and ContentLength is its value).
  BOOLEAN HasLength;
  UINT64 ContentLength;
  // The body comes in the chunked transfer coding (which then decides its
  // end, whatever Content-Length says).
  BOOLEAN Chunked;
};

// Parses the response head at the start of the Length bytes of Data.
// EFI_SUCCESS with *Head filled when the head ends within them;
// EFI_NOT_READY when it does not end there yet (more bytes are needed; a
// head that has not ended within HTTP_MAX_HEAD_SIZE bytes is
// EFI_PROTOCOL_ERROR); EFI_PROTOCOL_ERROR for a status line that is not
// "HTTP/1.x" with a three-digit status, a header line without a colon, a
// Content-Length that is not a decimal number below 2^64 or is given twice
// with different values, and a transfer coding other than chunked. Field
// names are matched without regard to case; blanks around values are
// skipped; lines end with CR LF or a lone LF.
EFI_STATUS HttpParseResponseHead(const CHAR8 *Data, UINTN Length, HTTP_RESPONSE_HEAD *Head);

// The decoder of a chunked body: a state that carries over from one piece of
// the body to the next. Zero-fill it to start.
struct HTTP_CHUNK_DECODER {
  UINT32 State;
  UINT64 Remaining;  // data bytes still to come in the current chunk
  UINT32 Digits;     // of the current chunk size
  UINT32 Skipped;    // bytes of a chunk extension or of the trailer
};

// Reads chunked-coding bytes from Input (Length bytes) until one span of
// chunk data is found or the input ends. *Consumed gets the number of input
// bytes read; *Data and *DataLength the data span found in them (length 0 for
// none). EFI_SUCCESS while the body goes on, EFI_END_OF_FILE once the last
// chunk and the trailer have ended (nothing after that is read),
// EFI_PROTOCOL_ERROR for bytes that break the coding.
EFI_STATUS HttpDecodeChunk(HTTP_CHUNK_DECODER *Decoder, const UINT8 *Input, UINTN Length, UINTN *Consumed, const UINT8 **Data,
                           UINTN *DataLength);
