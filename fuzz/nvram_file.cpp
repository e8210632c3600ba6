// The host platform's NVRAM file: the input is a file's text. A file that
// parses is written again and read back: the same variables and, written a
// second time, the same bytes.
#include <string_view>

#include "fuzz_host.h"
#include "platform/runtime/nvram_file.h"

namespace {

bool Same(const std::vector<host::Variable> &a, const std::vector<host::Variable> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || std::memcmp(&a[i].guid, &b[i].guid, sizeof(EFI_GUID)) != 0 || a[i].attributes != b[i].attributes ||
        a[i].data != b[i].data)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<host::Variable> variables;
  host::NvramLoadResult result = host::ParseNvramFile(std::string_view(reinterpret_cast<const char *>(data), size), variables);
  if (!result.ok) {
    if (!variables.empty()) fuzzhost::Fail("a refused file left variables");
    (void)result.ToString();
    return 0;
  }
  std::string written = host::FormatNvramFile(variables);
  std::vector<host::Variable> again;
  if (!host::ParseNvramFile(written, again).ok) fuzzhost::Fail("a written file does not parse");
  if (!Same(variables, again)) fuzzhost::Fail("a written file reads back as other variables");
  if (host::FormatNvramFile(again) != written) fuzzhost::Fail("writing the variables again gives other bytes");
  return 0;
}
