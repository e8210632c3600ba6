// OVMF's variable store file, as a firmware test reads it after a run: the
// input is the file. The live variables of a file that parses, laid out
// again, read back the same.
#include <cstring>

#include "fuzz_host.h"
#include "tools/ovmfcheck/ovmf_vars.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const ovmfvars::ParseResult parsed = ovmfvars::ParseVarsFile(std::vector<uint8_t>(data, data + size));
  if (!parsed.error.empty()) return 0;
  size_t bytes = 0;
  for (const ovmfvars::Variable &v : parsed.variables) bytes += 64 + 2 * v.name.size() + 2 + v.data.size();
  const ovmfvars::ParseResult again = ovmfvars::ParseVarsFile(ovmfvars::BuildVarsFile(parsed.variables, static_cast<uint32_t>(bytes + 28)));
  if (!again.error.empty()) fuzzhost::Fail("a store laid out again does not parse");
  if (again.variables.size() != parsed.variables.size()) fuzzhost::Fail("a store laid out again holds other variables");
  for (size_t i = 0; i < again.variables.size(); ++i) {
    const ovmfvars::Variable &a = parsed.variables[i], &b = again.variables[i];
    if (a.name != b.name || std::memcmp(&a.guid, &b.guid, sizeof a.guid) != 0 || a.attributes != b.attributes || a.data != b.data)
      fuzzhost::Fail("a store laid out again reads back as other variables");
  }
  return 0;
}
