// The DNS client's reply checks: the input is a reply datagram, in a heap
// block of exactly its length. The query it is checked against asks the
// reply's own question with the reply's id (so that the answer section is
// reached), or a fixed name when the input carries no question. Every
// reading stays inside the datagram, and an address is taken only from an A
// record that lies in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "netupdate/dns_message.h"

namespace {

[[noreturn]] void Fail(const char *what) {
  __builtin_printf("dns_answer: %s\n", what);
  std::abort();
}

// The length of the query made of the reply's header and question: 0 when
// the reply has no plain question (labels, a zero byte, type and class).
size_t QuestionQuery(const uint8_t *reply, size_t size, uint8_t *query, size_t room) {
  size_t at = DNS_HEADER_SIZE;
  while (at < size && reply[at] != 0) {
    if (reply[at] > DNS_MAX_LABEL_LENGTH) return 0;
    at += 1u + reply[at];
  }
  at += 5;
  if (at > size || at > room) return 0;
  std::memcpy(query, reply, at);
  query[2] = 0x01;
  query[3] = 0x00;
  query[4] = 0;
  query[5] = 1;
  std::memset(query + 6, 0, 6);
  return at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  auto *reply = static_cast<uint8_t *>(std::malloc(size == 0 ? 1 : size));
  if (size != 0) std::memcpy(reply, data, size);
  uint8_t query[DNS_QUERY_BUFFER_SIZE];
  UINTN length = size >= DNS_HEADER_SIZE ? QuestionQuery(reply, size, query, sizeof(query)) : 0;
  if (length == 0) {
    UINT16 id = size >= 2 ? static_cast<UINT16>(reply[0] << 8 | reply[1]) : 0;
    if (DnsBuildQuery(id, "dlcdn.kellum.test", query, sizeof(query), &length) != EFI_SUCCESS) Fail("the fixed query");
  }
  EFI_IPv4_ADDRESS address = {{0xEE, 0xEE, 0xEE, 0xEE}};
  DNS_REPLY_RESULT result = DnsCheckReply(reply, size, query, length, &address);
  if (result == DnsReplyAddress) {
    // The shortest answer: a root name, type, class, TTL, length and 4 bytes.
    if (size < length + 15) Fail("an address from a reply too short to hold one");
    bool found = false;
    for (size_t i = length; i + 4 <= size && !found; ++i) found = std::memcmp(reply + i, address.Addr, 4) == 0;
    if (!found) Fail("an address that is not in the reply");
  } else if (address.Addr[0] != 0xEE || address.Addr[3] != 0xEE) {
    Fail("the address was written without an answer");
  }
  std::free(reply);
  return 0;
}
