// nvram: shows and edits the text file in which the host platform keeps the
// non-volatile UEFI variables (format: platform/runtime/nvram_file.h).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "platform/runtime/nvram_file.h"
#include "platform/runtime/text_codec.h"
#include "platform/runtime/variable_store.h"
#include "support/password_hash.h"

namespace {

const char kUsage[] =
    "usage: nvram dump FILE\n"
    "       nvram get FILE NAME [GUID]\n"
    "       nvram set FILE NAME [GUID] HEXDATA [--attributes HEX]\n"
    "       nvram delete FILE NAME [GUID]\n"
    "       nvram password FILE user|admin   (the password is read from stdin)\n"
    "       nvram password FILE user|admin --clear\n"
    "\n"
    "GUID defaults to the UEFI global variable GUID 8BE4DF61-93CA-11D2-AA0D-00E098032B8C.\n"
    "set writes HEXDATA (hex digit pairs) with the attributes given (default 00000007:\n"
    "non-volatile, boot-service and runtime access); the variable rules of SetVariable\n"
    "apply; set makes FILE when it does not exist yet. A corrupt file is reported with\n"
    "its line and never changed. Exit status: 0 done, 1 not found or not changed,\n"
    "2 a bad command line or a FILE that cannot be used.\n"
    "password reads one line (1 to 20 characters of printable ASCII) and stores it in\n"
    "the setup's password record KELLUMSetup as the driver does: upper-cased, salted\n"
    "and hashed, with boot-service access only. An empty line or no input is refused\n"
    "(exit status 2); --clear clears the password instead (nothing is read).\n"
    "\n"
    "The file:\n";

int Usage(FILE *to, int code) {
  std::fputs(kUsage, to);
  std::fputs(host::kNvramFileHeader, to);
  return code;
}

void Print(const host::Variable &v) {
  std::printf("%s %08X %s (%zu bytes)\n", host::GuidToString(v.guid).c_str(), v.attributes,
              host::QuoteVariableName(v.name).c_str(), v.data.size());
  for (size_t off = 0; off < v.data.size(); off += 16) {
    std::printf("  %04zX ", off);
    std::string ascii;
    for (size_t i = off; i < off + 16; ++i) {
      if (i < v.data.size()) {
        std::printf(" %02X", v.data[i]);
        ascii += (v.data[i] >= 0x20 && v.data[i] < 0x7F) ? static_cast<char>(v.data[i]) : '.';
      } else {
        std::printf("   ");
      }
    }
    std::printf("  %s\n", ascii.c_str());
  }
}

const char *StatusName(EFI_STATUS s) {
  switch (s) {
    case EFI_INVALID_PARAMETER: return "invalid parameter";
    case EFI_NOT_FOUND: return "not found";
    case EFI_OUT_OF_RESOURCES: return "store full";
    case EFI_DEVICE_ERROR: return "the file could not be written";
    case EFI_UNSUPPORTED: return "unsupported attributes";
    default: return "failed";
  }
}

constexpr EFI_GUID kPasswordRecordGuid = {0xC811FA38, 0x42C8, 0x4579, {0xA9, 0xBB, 0x60, 0xE9, 0x4E, 0xDD, 0xFB, 0x34}};
constexpr size_t kPasswordRecordSize = 81;

// Stores the password of stdin in the user's (offset 0) or administrator's
// (offset 40) field of KELLUMSetup, or clears that field (Clear).
int SetPassword(host::VariableStore &store, const std::string &who, bool Clear) {
  if (who != "user" && who != "admin") return -1;
  std::string line;
  if (!Clear) {
    // An empty or missing input is no password: clearing one is asked for
    // with --clear only.
    if (!std::getline(std::cin, line)) line.clear();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      std::fprintf(stderr, "nvram: no password on standard input (to clear the password: nvram password FILE %s --clear)\n", who.c_str());
      return 2;
    }
  }
  if (line.size() > PASSWORD_MAX_CHARS) {
    std::fprintf(stderr, "nvram: a password has at most %zu characters\n", size_t(PASSWORD_MAX_CHARS));
    return 2;
  }
  std::u16string text;
  for (char c : line) {
    if (c < 0x20 || c > 0x7E) {
      std::fprintf(stderr, "nvram: a password is printable ASCII\n");
      return 2;
    }
    text += static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  std::fill(line.begin(), line.end(), '\0');
  std::vector<uint8_t> record(kPasswordRecordSize, 0);
  if (const host::Variable *old = store.Find(u"KELLUMSetup", kPasswordRecordGuid)) {
    if (old->data.size() != kPasswordRecordSize) {
      std::fprintf(stderr, "nvram: KELLUMSetup is %zu bytes, not %zu\n", old->data.size(), kPasswordRecordSize);
      return 1;
    }
    record = old->data;
  }
  UINT8 field[PASSWORD_FIELD_SIZE] = {};
  if (!text.empty()) {
    std::random_device device;
    UINT8 salt[PASSWORD_HASH_SALT_SIZE];
    for (UINT8 &b : salt) b = static_cast<UINT8>(device());
    if (EFI_ERROR(HashPasswordFieldWithSalt(text.c_str(), text.size(), salt, field))) {
      std::fprintf(stderr, "nvram: the password could not be hashed\n");
      return 1;
    }
  }
  std::fill(text.begin(), text.end(), u'\0');
  std::copy(field, field + PASSWORD_FIELD_SIZE, record.begin() + (who == "user" ? 0 : PASSWORD_FIELD_SIZE));
  EFI_GUID guid = kPasswordRecordGuid;
  if (store.Find(u"KELLUMSetup", guid) != nullptr) store.SetVariable(u"KELLUMSetup", &guid, 0, 0, nullptr);
  EFI_STATUS s = store.SetVariable(u"KELLUMSetup", &guid, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, record.size(),
                                   record.data());
  if (EFI_ERROR(s)) {
    std::fprintf(stderr, "nvram: password: %s\n", StatusName(s));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args;
  std::string attrs_text;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") return Usage(stdout, 0);
    if (a == "--attributes") {
      if (++i >= argc) return Usage(stderr, 2);
      attrs_text = argv[i];
    } else {
      args.push_back(a);
    }
  }
  if (args.size() < 2) return Usage(stderr, 2);
  const std::string &cmd = args[0];
  const std::string &file = args[1];

  // Only set makes a new file, and only in a folder that exists.
  std::error_code ec;
  std::filesystem::file_status st = std::filesystem::status(file, ec);
  if (std::filesystem::is_directory(st)) {
    std::fprintf(stderr, "nvram: %s is a folder, not an NVRAM file\n", file.c_str());
    return 2;
  }
  if (!std::filesystem::exists(st)) {
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (cmd != "set") {
      std::fprintf(stderr, "nvram: %s does not exist\n", file.c_str());
      return 2;
    }
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
      std::fprintf(stderr, "nvram: the folder of %s does not exist\n", file.c_str());
      return 2;
    }
  } else if (!std::filesystem::is_regular_file(st)) {
    std::fprintf(stderr, "nvram: %s is not a regular file\n", file.c_str());
    return 2;
  }

  host::VariableStore store;
  host::NvramLoadResult loaded = store.AttachFile(file);
  if (!loaded.ok) {
    std::fprintf(stderr, "nvram: %s: %s\n", file.c_str(), loaded.ToString().c_str());
    return 1;
  }

  if (cmd == "dump" && args.size() == 2) {
    for (const auto &v : store.All()) Print(v);
    return 0;
  }
  if (cmd == "password" && (args.size() == 3 || (args.size() == 4 && args[3] == "--clear"))) {
    int code = SetPassword(store, args[2], args.size() == 4);
    if (code >= 0) return code;
  }
  if (args.size() < 3) return Usage(stderr, 2);
  const std::u16string name = host::Utf8ToUtf16(args[2]);
  EFI_GUID guid = EFI_GLOBAL_VARIABLE;
  size_t rest = 3;
  const size_t positional = cmd == "set" ? 2 : 1;  // set: [GUID] HEXDATA
  if (args.size() == rest + positional) {
    auto g = host::ParseGuid(args[rest]);
    if (!g) {
      std::fprintf(stderr, "nvram: not a GUID: %s\n", args[rest].c_str());
      return 2;
    }
    guid = *g;
    ++rest;
  }

  if (cmd == "get" && args.size() == rest) {
    const host::Variable *v = store.Find(name, guid);
    if (v == nullptr) {
      std::fprintf(stderr, "nvram: %s %s not found\n", host::GuidToString(guid).c_str(), args[2].c_str());
      return 1;
    }
    Print(*v);
    return 0;
  }
  if (cmd == "delete" && args.size() == rest) {
    const host::Variable *v = store.Find(name, guid);
    EFI_STATUS s = v == nullptr ? EFI_NOT_FOUND : store.SetVariable(name.c_str(), &guid, 0, 0, nullptr);
    if (EFI_ERROR(s)) {
      std::fprintf(stderr, "nvram: delete %s: %s\n", args[2].c_str(), StatusName(s));
      return 1;
    }
    return 0;
  }
  if (cmd == "set" && args.size() == rest + 1) {
    auto data = host::HexDecode(args[rest]);
    if (!data || data->empty()) {
      std::fprintf(stderr, "nvram: the data must be one or more hex digit pairs\n");
      return 2;
    }
    UINT32 attrs = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
    if (!attrs_text.empty()) {
      char *end = nullptr;
      unsigned long v = std::strtoul(attrs_text.c_str(), &end, 16);
      if (end == attrs_text.c_str() || *end != 0 || v > 0xFFFFFFFFul) {
        std::fprintf(stderr, "nvram: the attributes must be a hex number\n");
        return 2;
      }
      attrs = static_cast<UINT32>(v);
    }
    if ((attrs & EFI_VARIABLE_NON_VOLATILE) == 0) {
      std::fprintf(stderr, "nvram: only non-volatile variables are kept in the file\n");
      return 2;
    }
    // Replacing a value with other attributes is a deletion and a new write.
    const host::Variable *old = store.Find(name, guid);
    if (old != nullptr && old->attributes != attrs) {
      EFI_STATUS s = store.SetVariable(name.c_str(), &guid, 0, 0, nullptr);
      if (EFI_ERROR(s)) {
        std::fprintf(stderr, "nvram: set %s: %s\n", args[2].c_str(), StatusName(s));
        return 1;
      }
    }
    EFI_STATUS s = store.SetVariable(name.c_str(), &guid, attrs, data->size(), data->data());
    if (EFI_ERROR(s)) {
      std::fprintf(stderr, "nvram: set %s: %s\n", args[2].c_str(), StatusName(s));
      return 1;
    }
    return 0;
  }
  return Usage(stderr, 2);
}
