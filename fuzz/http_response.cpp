// libFuzzer target: a response as the HTTP client receives it. The first
// byte is the size of the pieces the stream arrives in (1 to 256); the rest
// is the response. The head is parsed over every longer prefix, as each
// receive adds a piece, and a chunked body is decoded piece by piece. Every
// reading stays inside the bytes given, the head ends where it says, and the
// decoded data is taken from the input only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "netupdate/http_message.h"

namespace {

[[noreturn]] void Fail(const char *what) {
  std::fprintf(stderr, "http_response: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  size_t step = static_cast<size_t>(data[0]) + 1;
  std::vector<CHAR8> response(data + 1, data + size);
  HTTP_RESPONSE_HEAD head{};
  EFI_STATUS status = EFI_NOT_READY;
  size_t have = 0;
  while (status == EFI_NOT_READY && have < response.size()) {
    have = have + step < response.size() ? have + step : response.size();
    // A copy of exactly the bytes received so far.
    std::vector<CHAR8> prefix(response.begin(), response.begin() + static_cast<long>(have));
    status = HttpParseResponseHead(prefix.data(), prefix.size(), &head);
    if (status == EFI_NOT_READY && have >= HTTP_MAX_HEAD_SIZE) Fail("a head longer than the limit is still awaited");
  }
  if (status != EFI_SUCCESS) return 0;
  if (head.HeadLength == 0 || head.HeadLength > have || head.HeadLength > HTTP_MAX_HEAD_SIZE) Fail("the head's length");
  if (response[head.HeadLength - 1] != '\n') Fail("a head that does not end with a line feed");
  if (head.StatusCode > 999) Fail("the status code");
  if (!head.Chunked) return 0;
  HTTP_CHUNK_DECODER decoder{};
  size_t at = head.HeadLength;
  size_t decoded = 0;
  status = EFI_SUCCESS;
  while (status == EFI_SUCCESS && at < response.size()) {
    size_t piece = step < response.size() - at ? step : response.size() - at;
    std::vector<UINT8> bytes(response.begin() + static_cast<long>(at), response.begin() + static_cast<long>(at + piece));
    size_t used = 0;
    while (status == EFI_SUCCESS && used < bytes.size()) {
      UINTN consumed = 0, length = 0;
      const UINT8 *chunk = nullptr;
      status = HttpDecodeChunk(&decoder, bytes.data() + used, bytes.size() - used, &consumed, &chunk, &length);
      if (consumed > bytes.size() - used) Fail("more consumed than given");
      if (length != 0 && (chunk < bytes.data() + used || chunk + length > bytes.data() + used + consumed)) Fail("data outside the input");
      if (status == EFI_SUCCESS && consumed == 0) Fail("no progress");
      decoded += length;
      used += consumed;
    }
    at += piece;
  }
  if (decoded > response.size()) Fail("more data than input");
  return 0;
}
