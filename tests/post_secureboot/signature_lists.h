// Signature databases for tests: EFI_SIGNATURE_LIST records built field by
// field, so that a case can set any field to a wrong value.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "uefi/image_authentication.h"

namespace sigtest {

using Bytes = std::vector<uint8_t>;

inline void PutU32(Bytes &b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A list of Count signatures of SignatureSize bytes (owner + data); the sizes
// may be overridden to make it corrupt.
struct ListSpec {
  EFI_GUID type = EFI_CERT_X509_GUID;
  Bytes data = Bytes(40, 0x5A);  // one signature's data after its owner
  uint32_t count = 1;
  int64_t list_size = -1;        // -1: the right one
  uint32_t header_size = 0;
  int64_t signature_size = -1;   // -1: 16 + data
};

inline Bytes List(const ListSpec &s) {
  uint32_t sig = s.signature_size >= 0 ? uint32_t(s.signature_size) : uint32_t(16 + s.data.size());
  Bytes body;
  for (uint32_t i = 0; i < s.count; ++i) {
    for (int o = 0; o < 16; ++o) body.push_back(uint8_t(0xA0 + o));
    body.insert(body.end(), s.data.begin(), s.data.end());
  }
  Bytes out(reinterpret_cast<const uint8_t *>(&s.type), reinterpret_cast<const uint8_t *>(&s.type) + 16);
  PutU32(out, s.list_size >= 0 ? uint32_t(s.list_size) : uint32_t(28 + body.size()));
  PutU32(out, s.header_size);
  PutU32(out, sig);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline Bytes Sha256List(uint8_t fill, uint32_t count = 1) {
  ListSpec s;
  s.type = EFI_CERT_SHA256_GUID;
  s.data = Bytes(32, fill);
  s.count = count;
  return List(s);
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace sigtest
