// libFuzzer target: the update index parser on any text, in a heap block of
// exactly its length (no terminating zero after it). The entries it fills
// stay null-terminated inside their arrays, at most twenty are counted, and
// the offer's version is never below the base version.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "netupdate/update_index.h"
#include "platform/platform.h"
#include "support/tables.h"

namespace {

[[noreturn]] void Fail(const char *what) {
  std::fprintf(stderr, "update_index: %s\n", what);
  std::abort();
}

bool Terminated(const CHAR16 *text, size_t chars) {
  for (size_t i = 0; i < chars; ++i)
    if (text[i] == 0) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The parser's trace goes to the platform.
  static host::Platform *platform = [] {
    auto *p = new host::Platform();
    SupportLibraryInit(p->FirmwareImage(), p->SystemTable());
    return p;
  }();
  (void)platform;
  std::vector<CHAR8> text(data, data + size);
  std::vector<IndexEntry> entries(INDEX_MAX_ENTRIES);
  UINTN count = ParseUpdateIndex(text.data(), text.size(), entries.data());
  if (count > INDEX_MAX_ENTRIES) Fail("more entries than the array");
  if (entries[0].Version < INDEX_BASE_VERSION) Fail("an offer below the base version");
  for (const IndexEntry &e : entries)
    if (!Terminated(e.Name, INDEX_NAME_CHARS) || !Terminated(e.ROMPath, INDEX_PATH_CHARS)) Fail("an unterminated copy");
  if (entries[0].Version > INDEX_BASE_VERSION && entries[0].Name[0] == 0) Fail("an offered version without a name");
  return 0;
}
