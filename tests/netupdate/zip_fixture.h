// Archives for the unzip and download tests, made by Info-ZIP's `zip` from
// files written into a scratch folder, and the byte offsets of their headers
// for the tests that damage them.
#pragma once


#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ziptest {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

inline Bytes ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path &path, const Bytes &bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Bytes that deflate somewhat, as a firmware image does: runs and noise.
inline Bytes ImageBytes(size_t size, uint32_t seed = 1) {
  Bytes b(size);
  uint32_t x = seed;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = (i / 4096) % 3 == 0 ? static_cast<uint8_t>(i / 4096) : static_cast<uint8_t>(x >> 24);
  }
  return b;
}

// An archive of the files (name relative to a scratch folder, contents), in
// that order, made with `zip -q -X` and Options (e.g. "-0" to store).
inline Bytes MakeZip(const fs::path &scratch, const std::vector<std::pair<std::string, Bytes>> &files, const std::string &options = "") {
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  std::string names;
  for (const auto &f : files) {
    WriteFile(scratch / f.first, f.second);
    names += " '" + f.first + "'";
  }
  std::string command = "cd '" + scratch.string() + "' && zip -q -X " + options + " out.zip" + names;
  if (std::system(command.c_str()) != 0) return {};
  Bytes zip = ReadFile(scratch / "out.zip");
  fs::remove_all(scratch);
  return zip;
}

inline uint32_t Read32(const Bytes &b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}
inline void Write32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Write16(Bytes &b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The offsets of the first member's central header and of the end record.
inline size_t EndRecord(const Bytes &zip) { return zip.size() - 22; }
inline size_t CentralHeader(const Bytes &zip) { return Read32(zip, EndRecord(zip) + 16); }

// Sets the first member's CRC-32 in both headers.
inline void SetCrc(Bytes &zip, uint32_t crc) {
  Write32(zip, 14, crc);
  Write32(zip, CentralHeader(zip) + 16, crc);
}

}  // namespace ziptest
