// The string compiler: turns a string source file into the driver's HII
// package list (one string package per language) and a C++ header of ids.
//
// Source format, one entry per string id:
//
//   # A comment.
//   STR_ENABLED = 5              the id's name, and optionally its number
//     en-US: Enabled             indented lines: language, colon, text
//     fr-FR: Activé
//   STR_NEXT                     without a number: the previous id + 1
//     en-US: "  Quoted keeps spaces\r\n"
//
// A text runs to the end of the line with surrounding blanks removed, or is
// written in double quotes to keep them. Escapes: \n \r \t \\ \" \uXXXX.
// Non-ASCII text is UTF-8. Every id needs an en-US text; a text missing in
// another language is absent from that language's package, so lookups fall
// back to English.
#pragma once

#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/hiipack/hiipack.h"

namespace strc {

// The languages of the driver's package list, in package order.
inline constexpr std::array<const char *, 9> kLanguages = {"en-US", "fr-FR", "zh-cht", "chs",  "ja-JP",
                                                          "de-DE", "es-ES", "ru-RU",  "ko-KR"};

// An error in the source, with its "file:line: " prefix in what().
class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Entry {
  std::string name;
  EFI_STRING_ID id = 0;
  int line = 0;
  std::map<std::string, std::u16string> texts;  // by language code
};

struct Source {
  std::vector<Entry> entries;  // in file order
};

// Parses a whole source text; `file` names it in error messages.
Source Parse(std::string_view text, const std::string &file);

// The nine string packages in the order of kLanguages.
std::vector<hiipack::StringPackage> StringPackages(const Source &source);

// The package list: the nine string packages and the END package.
hiipack::Bytes PackageList(const Source &source, const EFI_GUID &guid);

struct OutputNames {
  std::string sourceFile;      // shown in the "generated from" comment
  std::string idsNamespace;    // empty: the ids are global
  std::string symbol;          // name of the package-list array
  std::string listHeaderInclude;  // how the generated .cpp includes the list header
};

// The header of ids for driver code: constexpr EFI_STRING_ID NAME = N;
std::string IdsHeader(const Source &source, const OutputNames &names);
// The host header that declares the package-list array and its size.
std::string ListHeader(const OutputNames &names);
// The .cpp that defines them.
std::string ListSource(const hiipack::Bytes &packageList, const OutputNames &names);

}  // namespace strc
