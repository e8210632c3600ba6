// Helpers of the HII tool tests: byte vectors written as hex for readable
// failures, and a walk over IFR opcodes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/hiipack/hiipack.h"

namespace hiitest {

inline std::string Hex(const std::vector<uint8_t> &bytes) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
    if (i) out += (i % 16 == 0) ? "\n" : " ";
    out += buf;
  }
  return out;
}

// Concatenates groups of bytes, so golden data can be written field by field.
inline std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline std::vector<uint8_t> Zeros(size_t n) { return std::vector<uint8_t>(n, 0); }

struct OpInfo {
  uint8_t opcode;
  uint8_t length;
  bool scope;
  int depth;  // scope depth the opcode sits at
};

// Walks IFR opcode by opcode; stops at the first length below 2 or past the end.
inline std::vector<OpInfo> Walk(const std::vector<uint8_t> &ifr, int *finalDepth = nullptr) {
  std::vector<OpInfo> ops;
  int depth = 0;
  for (size_t at = 0; at + 2 <= ifr.size();) {
    uint8_t len = ifr[at + 1] & 0x7F;
    if (len < 2 || at + len > ifr.size()) break;
    if (ifr[at] == 0x29) --depth;
    ops.push_back({ifr[at], len, (ifr[at + 1] & 0x80) != 0, depth});
    if (ifr[at + 1] & 0x80) ++depth;
    at += len;
  }
  if (finalDepth) *finalDepth = depth;
  return ops;
}

}  // namespace hiitest
