// The HTTP client's messages without a network: the request it sends, the
// response heads it takes (whole and in every split a stream can make of
// them) and the chunked coding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netupdate/http_client.h"
#include "netupdate/http_message.h"

namespace {

std::string Request(const char *host, const char *path, EFI_STATUS *status) {
  CHAR8 buffer[HTTP_REQUEST_BUFFER_SIZE];
  UINTN length = 0;
  *status = HttpBuildRequest(host, path, buffer, sizeof(buffer), &length);
  return EFI_ERROR(*status) ? std::string() : std::string(buffer, length);
}

TEST(HttpRequest, AsksForTheBodyWithoutContentCoding) {
  EFI_STATUS status = EFI_SUCCESS;
  EXPECT_EQ(Request("dlcdn.kellum.test", "/fw/board.idx", &status),
            "GET /fw/board.idx HTTP/1.1\r\nAccept: */*\r\nAccept-Encoding: identity\r\nHost: dlcdn.kellum.test\r\n"
            "Connection: Keep-Alive\r\n\r\n");
  EXPECT_EQ(status, EFI_SUCCESS);
}

TEST(HttpRequest, NothingOutsideThePathReachesTheRequestLine) {
  std::string longest = "/" + std::string(HTTP_MAX_PATH_LENGTH - 1, 'a');
  std::string tooLong = longest + "a";
  struct Case {
    const char *host;
    std::string path;
    EFI_STATUS want;
  } cases[] = {
      {"h.test", "/a b", EFI_INVALID_PARAMETER},
      {"h.test", "/a\r\nX-Injected: 1", EFI_INVALID_PARAMETER},
      {"h.test", "/a\nb", EFI_INVALID_PARAMETER},
      {"h.test", "/a\tb", EFI_INVALID_PARAMETER},
      {"h.test", "/a\x7f", EFI_INVALID_PARAMETER},
      {"h.test", "/\xc3\xa9", EFI_INVALID_PARAMETER},
      {"h.test", "", EFI_INVALID_PARAMETER},
      {"h.test", "relative", EFI_INVALID_PARAMETER},
      {"h.test", tooLong, EFI_INVALID_PARAMETER},
      {"h.test", longest, EFI_SUCCESS},
      {"h.test\r\nX: 1", "/a", EFI_INVALID_PARAMETER},
      {"h test", "/a", EFI_INVALID_PARAMETER},
      {"", "/a", EFI_INVALID_PARAMETER},
      {nullptr, "/a", EFI_INVALID_PARAMETER},
      {"10.213.0.1:80", "/a?b=c&d=%20", EFI_SUCCESS},
  };
  for (const Case &c : cases) {
    EFI_STATUS status = EFI_SUCCESS;
    std::string text = Request(c.host, c.path.c_str(), &status);
    EXPECT_EQ(status, c.want) << c.path;
    if (status == EFI_SUCCESS) {
      EXPECT_EQ(text.find("GET " + c.path + " HTTP/1.1\r\n"), 0u);
    }
  }
  CHAR8 small[40];
  UINTN length = 0;
  EXPECT_EQ(HttpBuildRequest("h.test", "/a", small, sizeof(small), &length), EFI_BUFFER_TOO_SMALL);
}

EFI_STATUS Parse(const std::string &text, HTTP_RESPONSE_HEAD *head) { return HttpParseResponseHead(text.data(), text.size(), head); }

TEST(HttpResponseHead, FieldsAreReadByTheRules) {
  struct Case {
    const char *what;
    std::string text;
    EFI_STATUS want;
    UINT32 code;
    BOOLEAN hasLength;
    UINT64 length;
    BOOLEAN chunked;
  } cases[] = {
      {"nginx's own", "HTTP/1.1 200 OK\r\nServer: nginx\r\nContent-Length: 1234\r\nConnection: keep-alive\r\n\r\n", EFI_SUCCESS, 200, TRUE,
       1234, FALSE},
      {"a name in lower case", "HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\n", EFI_SUCCESS, 200, TRUE, 5, FALSE},
      {"two blanks after the colon", "HTTP/1.1 200 OK\r\nContent-Length:  77\r\n\r\n", EFI_SUCCESS, 200, TRUE, 77, FALSE},
      {"no blank, a trailing tab", "HTTP/1.1 200 OK\r\nContent-Length:9\t\r\n\r\n", EFI_SUCCESS, 200, TRUE, 9, FALSE},
      {"lone line feeds", "HTTP/1.0 404 Not Found\nContent-Length: 3\n\n", EFI_SUCCESS, 404, TRUE, 3, FALSE},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", EFI_SUCCESS, 200, FALSE, 0, TRUE},
      {"chunked wins over a length", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nTransfer-Encoding: Chunked\r\n\r\n", EFI_SUCCESS, 200, TRUE,
       4, TRUE},
      {"no length", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\n", EFI_SUCCESS, 200, FALSE, 0, FALSE},
      {"the same length twice", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Length: 4\r\n\r\n", EFI_SUCCESS, 200, TRUE, 4, FALSE},
      {"no reason", "HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n", EFI_SUCCESS, 200, TRUE, 0, FALSE},
      {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Length: 5\r\n\r\n", EFI_PROTOCOL_ERROR},
      {"a length with a sign", "HTTP/1.1 200 OK\r\nContent-Length: +4\r\n\r\n", EFI_PROTOCOL_ERROR},
      {"a length past 64 bits", "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551616\r\n\r\n", EFI_PROTOCOL_ERROR},
      {"an empty length", "HTTP/1.1 200 OK\r\nContent-Length: \r\n\r\n", EFI_PROTOCOL_ERROR},
      {"gzip coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", EFI_PROTOCOL_ERROR},
      {"not HTTP", "HTTX/1.1 200 OK\r\n\r\n", EFI_PROTOCOL_ERROR},
      {"a short status", "HTTP/1.1 20 OK\r\n\r\n", EFI_PROTOCOL_ERROR},
      {"a header without a colon", "HTTP/1.1 200 OK\r\nBroken\r\n\r\n", EFI_PROTOCOL_ERROR},
      {"a folded header", "HTTP/1.1 200 OK\r\nX: a\r\n b\r\n\r\n", EFI_PROTOCOL_ERROR},
      {"not ended", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n", EFI_NOT_READY},
      {"nothing", "", EFI_NOT_READY},
  };
  for (const Case &c : cases) {
    HTTP_RESPONSE_HEAD head{};
    EXPECT_EQ(Parse(c.text, &head), c.want) << c.what;
    if (c.want != EFI_SUCCESS) continue;
    EXPECT_EQ(head.StatusCode, c.code) << c.what;
    EXPECT_EQ(head.HasLength, c.hasLength) << c.what;
    EXPECT_EQ(head.ContentLength, c.length) << c.what;
    EXPECT_EQ(head.Chunked, c.chunked) << c.what;
    EXPECT_EQ(head.HeadLength, c.text.size()) << c.what;
  }
}

// However a stream splits the head, it is found only once it is whole, and
// nothing past the bytes given is read (the buffer of each prefix is a copy
// of exactly its length).
TEST(HttpResponseHead, EverySplitWaitsForTheWholeHead) {
  std::string text = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nX: y\r\n\r\n0123456789";
  size_t headLength = text.size() - 10;
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    std::vector<CHAR8> prefix(text.begin(), text.begin() + static_cast<long>(cut));
    HTTP_RESPONSE_HEAD head{};
    EFI_STATUS status = HttpParseResponseHead(prefix.data(), prefix.size(), &head);
    if (cut < headLength) {
      EXPECT_EQ(status, EFI_NOT_READY) << cut;
    } else {
      ASSERT_EQ(status, EFI_SUCCESS) << cut;
      EXPECT_EQ(head.HeadLength, headLength);
      EXPECT_EQ(head.ContentLength, 10u);
    }
  }
  std::string endless = "HTTP/1.1 200 OK\r\n" + std::string(HTTP_MAX_HEAD_SIZE, 'x');
  HTTP_RESPONSE_HEAD head{};
  EXPECT_EQ(Parse(endless, &head), EFI_PROTOCOL_ERROR);
}

// Decodes Text fed in pieces of Step bytes; the status of the end.
EFI_STATUS Decode(const std::string &text, size_t step, std::string *out) {
  HTTP_CHUNK_DECODER d{};
  out->clear();
  EFI_STATUS status = EFI_SUCCESS;
  for (size_t at = 0; at < text.size() && status == EFI_SUCCESS;) {
    size_t piece = std::min(step, text.size() - at);
    std::vector<UINT8> bytes(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(at + piece));
    size_t used = 0;
    while (used < bytes.size() && status == EFI_SUCCESS) {
      UINTN consumed = 0, length = 0;
      const UINT8 *data = nullptr;
      status = HttpDecodeChunk(&d, bytes.data() + used, bytes.size() - used, &consumed, &data, &length);
      out->append(reinterpret_cast<const char *>(data == nullptr ? bytes.data() : data), length);
      used += consumed;
    }
    at += piece;
  }
  return status;
}

TEST(HttpChunks, TheBodyIsTheChunksDataInEveryPieceSize) {
  struct Case {
    const char *what;
    std::string text;
    EFI_STATUS want;
    std::string body;
  } cases[] = {
      {"two chunks", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", EFI_END_OF_FILE, "hello world"},
      {"hex sizes and an extension", "A;name=v\r\n0123456789\r\nf\r\nabcdefghijklmno\r\n0\r\n\r\n", EFI_END_OF_FILE,
       "0123456789abcdefghijklmno"},
      {"a trailer", "3\r\nabc\r\n0\r\nX-Sum: 1\r\n\r\n", EFI_END_OF_FILE, "abc"},
      {"lone line feeds", "3\nabc\n0\n\n", EFI_END_OF_FILE, "abc"},
      {"not ended", "3\r\nabc\r\n", EFI_SUCCESS, "abc"},
      {"no size", "\r\nabc", EFI_PROTOCOL_ERROR, ""},
      {"a bad size", "3x\r\nabc\r\n", EFI_PROTOCOL_ERROR, ""},
      {"data longer than its size", "3\r\nabcd\r\n0\r\n\r\n", EFI_PROTOCOL_ERROR, "abc"},
      {"a size past 2^64", "10000000000000000\r\n", EFI_PROTOCOL_ERROR, ""},
  };
  for (const Case &c : cases) {
    for (size_t step : {1u, 2u, 3u, 7u, 4096u}) {
      std::string body;
      EXPECT_EQ(Decode(c.text, step, &body), c.want) << c.what << " step " << step;
      EXPECT_EQ(body, c.body) << c.what << " step " << step;
    }
  }
}

TEST(HttpChunks, NothingAfterTheLastChunkIsRead) {
  std::string text = "1\r\na\r\n0\r\n\r\nHTTP/1.1 200 OK";
  HTTP_CHUNK_DECODER d{};
  UINTN consumed = 0, length = 0;
  const UINT8 *data = nullptr;
  const auto *bytes = reinterpret_cast<const UINT8 *>(text.data());
  ASSERT_EQ(HttpDecodeChunk(&d, bytes, text.size(), &consumed, &data, &length), EFI_SUCCESS);
  EXPECT_EQ(length, 1u);
  UINTN used = consumed;
  ASSERT_EQ(HttpDecodeChunk(&d, bytes + used, text.size() - used, &consumed, &data, &length), EFI_END_OF_FILE);
  EXPECT_EQ(used + consumed, text.size() - 15);
}

}  // namespace

namespace {

TEST(HttpStrToIp, OnlyAFullDottedAddressIsTaken) {
  struct Case {
    const char16_t *text;
    const char *want;  // null: the address stays as it was
  } cases[] = {
      {u"10.213.0.1", "10.213.0.1"},
      {u" \t\r\n10.213.0.77", "10.213.0.77"},
      {u"192.168.001.010 and more", "192.168.1.10"},
      {u"0.0.0.0", "0.0.0.0"},
      {u"256.1.1.1", nullptr},
      {u"1.2.3", nullptr},
      {u"1.2.3.4x", nullptr},
      {u"1..2.3", nullptr},
      {u"1.2.3.4.5", nullptr},
      {u"a.b.c.d", nullptr},
      {u"", nullptr},
      {u"1.2.3.\u00e94", nullptr},
  };
  for (const Case &c : cases) {
    EFI_IPv4_ADDRESS a = {{9, 9, 9, 9}};
    std::u16string text = c.text;
    EXPECT_EQ(HTTP_StrToIp(text.data(), &a), EFI_SUCCESS);
    char got[16];
    std::snprintf(got, sizeof(got), "%u.%u.%u.%u", a.Addr[0], a.Addr[1], a.Addr[2], a.Addr[3]);
    EXPECT_STREQ(got, c.want != nullptr ? c.want : "9.9.9.9");
  }
  std::u16string tooLong(200, u'1');
  EFI_IPv4_ADDRESS a = {{9, 9, 9, 9}};
  EXPECT_EQ(HTTP_StrToIp(tooLong.data(), &a), EFI_SUCCESS);
  EXPECT_EQ(a.Addr[0], 9);
}

}  // namespace
