// The text file that keeps the non-volatile variables between runs.
//
// Format (the same text heads every file the platform writes and is printed by
// `nvram --help`):
//
//   One variable a line:  GUID ATTRIBUTES "NAME" DATA
//   GUID        vendor GUID in registry form, 8BE4DF61-93CA-11D2-AA0D-00E098032B8C
//   ATTRIBUTES  eight hex digits; bit 0 (non-volatile) is always set
//               (00000007 = non-volatile, boot-service and runtime access)
//   NAME        the UCS-2 name in double quotes; printable ASCII stands for
//               itself, \" \\ and \uXXXX (four hex digits) stand for a quote, a
//               backslash and any other character
//   DATA        the value as hex digit pairs without separators (may be empty)
//   Fields are separated by one or more blanks; blank lines and lines whose
//   first non-blank character is # are ignored.
//
// Example: 8BE4DF61-93CA-11D2-AA0D-00E098032B8C 00000007 "BootOrder" 01000200
//
// Writing a store and reading the file back gives the same variables, and
// writing those again gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "uefi/base.h"

namespace host {

struct Variable {
  std::u16string name;
  EFI_GUID guid{};
  uint32_t attributes = 0;
  std::vector<uint8_t> data;
};

struct NvramLoadResult {
  bool ok = true;
  size_t line = 0;      // 1-based line of the first fault, 0 when the fault is not tied to a line
  std::string message;  // what is wrong, empty when ok
  std::string ToString() const;
};

// The format description above, as comment lines ("# ...\n").
extern const char kNvramFileHeader[];

// The whole file: the header, then one line per variable in the given order.
std::string FormatNvramFile(const std::vector<Variable> &variables);
// One variable's line without the line feed.
std::string FormatNvramLine(const Variable &variable);
// Parses a whole file. On the first fault `out` is left empty and the result
// names the line.
NvramLoadResult ParseNvramFile(std::string_view text, std::vector<Variable> &out);

// The quoted-name field's escaping, shared with the tool's output.
std::string QuoteVariableName(std::u16string_view name);

}  // namespace host
