// libFuzzer target: the archive reader on any bytes, in a heap block of
// exactly their length. A member it finds lies inside the archive; it is
// unpacked into a buffer of exactly its announced size, and its file name
// holds no folder separator or other character a FAT name cannot hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "netupdate/unzip.h"
#include "platform/platform.h"
#include "support/tables.h"

namespace {

[[noreturn]] void Fail(const char *what) {
  std::fprintf(stderr, "zip_member: %s\n", what);
  std::abort();
}

// The largest member unpacked here (a fuzzer's input announces any size).
constexpr UINT32 kMaxUnpacked = 16u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // zlib's memory and the trace go to the platform.
  static host::Platform *platform = [] {
    auto *p = new host::Platform();
    SupportLibraryInit(p->FirmwareImage(), p->SystemTable());
    return p;
  }();
  std::vector<UINT8> archive(data, data + size);
  ZIP_MEMBER member{};
  if (ZipFirstMember(archive.data(), archive.size(), &member) != EFI_SUCCESS) return 0;
  const UINT8 *begin = archive.data(), *end = archive.data() + archive.size();
  if (member.Name < begin || member.Name + member.NameLength > end) Fail("the name lies outside the archive");
  if (member.Data < begin || member.Data + member.CompressedSize > end) Fail("the data lies outside the archive");
  if (member.Method != 0 && member.Method != 8) Fail("a method that is not taken");
  CHAR16 name[HTTP_FILE_NAME_CHARS];
  if (ZipMemberFileName(&member, name, HTTP_FILE_NAME_CHARS) == EFI_SUCCESS) {
    for (const CHAR16 *c = name; *c != 0; ++c)
      if (*c == '/' || *c == '\\' || *c == ':' || *c < 0x20 || *c > 0x7E) Fail("a character a file name cannot hold");
    if (name[0] == 0 || name[0] == '.') Fail("an empty or dot name");
  }
  if (member.UncompressedSize > kMaxUnpacked) return 0;
  uint64_t mark = platform->pool().Mark();
  std::vector<UINT8> out(member.UncompressedSize);
  (void)ZipExtract(&member, out.data());
  if (!platform->pool().Live(mark).empty()) Fail("the inflater's memory was left behind");
  return 0;
}
