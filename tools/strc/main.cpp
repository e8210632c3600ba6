// strc: compiles a string source file into the driver's package list (.cpp),
// the host header that declares it, and the header of string ids.
//
//   strc --input FILE.strings --ids-header OUT.h --list-header OUT.h
//        --list-include NAME.h --source OUT.cpp --symbol NAME
//        [--namespace NS] [--guid GUID] [--display-name NAME]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "tools/strc/strc.h"

namespace {

// The driver's package list GUID unless --guid gives another.
constexpr EFI_GUID kDefaultGuid = {0x51010ea2, 0xdca5, 0x4456, {0xaf, 0x8c, 0xee, 0x6e, 0x12, 0x3c, 0x55, 0xa4}};

int Usage() {
  std::cerr << "usage: strc --input FILE --ids-header OUT.h --list-header OUT.h --list-include NAME.h\n"
               "            --source OUT.cpp --symbol NAME [--namespace NS] [--guid GUID] [--display-name NAME]\n";
  return 2;
}

// Writes only when the content changed, so unchanged outputs do not rebuild their users.
bool WriteIfChanged(const std::string &path, const std::string &content) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::stringstream old;
      old << in.rdbuf();
      if (old.str() == content) return true;
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  if (!out) {
    std::cerr << "strc: cannot write " << path << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  std::map<std::string, std::string> opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--", 0) != 0 || i + 1 >= argc) return Usage();
    opt[a.substr(2)] = argv[++i];
  }
  for (const char *required : {"input", "ids-header", "list-header", "list-include", "source", "symbol"})
    if (!opt.count(required)) return Usage();

  std::ifstream in(opt["input"], std::ios::binary);
  if (!in) {
    std::cerr << "strc: cannot read " << opt["input"] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();

  try {
    const std::string shown = opt.count("display-name") ? opt["display-name"] : opt["input"];
    strc::Source source = strc::Parse(text.str(), shown);
    EFI_GUID guid = opt.count("guid") ? hiipack::ParseGuid(opt["guid"]) : kDefaultGuid;
    strc::OutputNames names{shown, opt.count("namespace") ? opt["namespace"] : "", opt["symbol"], opt["list-include"]};
    hiipack::Bytes list = strc::PackageList(source, guid);
    bool ok = WriteIfChanged(opt["ids-header"], strc::IdsHeader(source, names)) &&
              WriteIfChanged(opt["list-header"], strc::ListHeader(names)) &&
              WriteIfChanged(opt["source"], strc::ListSource(list, names));
    return ok ? 0 : 1;
  } catch (const std::exception &e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
