// ovmf_vars: reads OVMF's variable store file after a run.
//
//   ovmf_vars FILE expect NAME GUID OFFSET HEX
//       exit 0 when variable NAME of GUID holds the bytes HEX at OFFSET
//       (decimal), 1 when not (said on stderr), 2 for a bad file or line
//   ovmf_vars FILE list      one line per live variable: GUID, attributes,
//                            name, size
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/ovmfcheck/ovmf_vars.h"

namespace {

std::string Narrow(const std::u16string &s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::string Hex(const std::vector<uint8_t> &bytes) {
  std::string out;
  char b[3];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02x", v);
    out += b;
  }
  return out;
}

int Usage() {
  std::cerr << "usage: ovmf_vars FILE expect NAME GUID OFFSET HEX | ovmf_vars FILE list\n";
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return Usage();
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "ovmf_vars: cannot read " << argv[1] << "\n";
    return 2;
  }
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const ovmfvars::ParseResult parsed = ovmfvars::ParseVarsFile(file);
  if (!parsed.error.empty()) {
    std::cerr << "ovmf_vars: " << argv[1] << ": " << parsed.error << "\n";
    return 2;
  }
  const std::string command = argv[2];
  if (command == "list" && argc == 3) {
    for (const ovmfvars::Variable &v : parsed.variables) {
      char guid[40];
      std::snprintf(guid, sizeof guid, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", v.guid.Data1, v.guid.Data2, v.guid.Data3,
                    v.guid.Data4[0], v.guid.Data4[1], v.guid.Data4[2], v.guid.Data4[3], v.guid.Data4[4], v.guid.Data4[5], v.guid.Data4[6],
                    v.guid.Data4[7]);
      std::printf("%s %08X \"%s\" %zu\n", guid, v.attributes, Narrow(v.name).c_str(), v.data.size());
    }
    return 0;
  }
  if (command != "expect" || argc != 7) return Usage();
  const std::optional<EFI_GUID> guid = ovmfvars::ParseGuid(argv[4]);
  const std::string offsetText = argv[5], hex = argv[6];
  if (!guid || offsetText.empty() || offsetText.size() > 9 || offsetText.find_first_not_of("0123456789") != std::string::npos ||
      hex.empty() || hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return Usage();
  std::u16string name;
  for (const char *c = argv[3]; *c != 0; ++c) name += static_cast<char16_t>(static_cast<unsigned char>(*c));
  const std::optional<ovmfvars::Variable> v = ovmfvars::FindVariable(parsed, name, *guid);
  if (!v) {
    std::cerr << "ovmf_vars: no variable " << argv[3] << " " << argv[4] << "\n";
    return 1;
  }
  const size_t offset = std::stoul(offsetText), size = hex.size() / 2;
  if (offset > v->data.size() || size > v->data.size() - offset) {
    std::cerr << "ovmf_vars: " << argv[3] << " holds " << v->data.size() << " bytes\n";
    return 1;
  }
  const std::string got = Hex(std::vector<uint8_t>(v->data.begin() + static_cast<std::ptrdiff_t>(offset),
                                                   v->data.begin() + static_cast<std::ptrdiff_t>(offset + size)));
  std::string want = hex;
  for (char &c : want) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (got != want) {
    std::cerr << "ovmf_vars: " << argv[3] << " holds " << got << " at " << offset << ", not " << want << "\n";
    return 1;
  }
  std::cout << "ovmf_vars: " << argv[3] << " holds " << got << " at " << offset << "\n";
  return 0;
}
