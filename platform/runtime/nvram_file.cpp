#include "platform/runtime/nvram_file.h"

#include <cstdio>

#include "platform/runtime/text_codec.h"
#include "uefi/runtime_services.h"

namespace host {

const char kNvramFileHeader[] =
    "# Non-volatile UEFI variables, one a line:  GUID ATTRIBUTES \"NAME\" DATA\n"
    "#   GUID        vendor GUID in registry form, 8BE4DF61-93CA-11D2-AA0D-00E098032B8C\n"
    "#   ATTRIBUTES  eight hex digits; bit 0 (non-volatile) is always set\n"
    "#               (00000007 = non-volatile, boot-service and runtime access)\n"
    "#   NAME        the UCS-2 name in double quotes; printable ASCII stands for itself,\n"
    "#               \\\" \\\\ and \\uXXXX (four hex digits) stand for a quote, a backslash\n"
    "#               and any other character\n"
    "#   DATA        the value as hex digit pairs without separators (may be empty)\n"
    "# Fields are separated by blanks; blank lines and lines starting with # are ignored.\n";

std::string NvramLoadResult::ToString() const {
  if (ok) return "ok";
  if (line == 0) return message;
  return "line " + std::to_string(line) + ": " + message;
}

std::string QuoteVariableName(std::u16string_view name) {
  std::string out = "\"";
  for (char16_t c : name) {
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  out += '"';
  return out;
}

std::string FormatNvramLine(const Variable &v) {
  char attrs[16];
  std::snprintf(attrs, sizeof attrs, "%08X", v.attributes);
  std::string line = GuidToString(v.guid) + " " + attrs + " " + QuoteVariableName(v.name);
  if (!v.data.empty()) line += " " + HexEncode(v.data);
  return line;
}

std::string FormatNvramFile(const std::vector<Variable> &variables) {
  std::string out = kNvramFileHeader;
  for (const auto &v : variables) out += FormatNvramLine(v) + "\n";
  return out;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Reads one variable line; the error message when it is malformed.
std::string ParseLine(std::string_view s, Variable &v) {
  size_t i = 0;
  auto skip = [&] {
    while (i < s.size() && IsBlank(s[i])) ++i;
  };
  auto token = [&] {
    size_t start = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    return s.substr(start, i - start);
  };
  skip();
  auto guid = ParseGuid(token());
  if (!guid) return "the GUID is not in registry form";
  v.guid = *guid;
  skip();
  std::string_view attrs = token();
  auto attr_bytes = HexDecode(attrs);
  if (attrs.size() != 8 || !attr_bytes) return "the attributes are not eight hex digits";
  v.attributes = 0;
  for (uint8_t b : *attr_bytes) v.attributes = (v.attributes << 8) | b;
  if ((v.attributes & EFI_VARIABLE_NON_VOLATILE) == 0) return "the attributes lack the non-volatile bit";
  skip();
  if (i >= s.size() || s[i] != '"') return "the name does not start with a double quote";
  ++i;
  v.name.clear();
  while (true) {
    if (i >= s.size()) return "the name has no closing double quote";
    char c = s[i++];
    if (c == '"') break;
    if (c == '\\') {
      if (i >= s.size()) return "the name ends inside an escape";
      char e = s[i++];
      if (e == '"' || e == '\\') {
        v.name += static_cast<char16_t>(e);
      } else if (e == 'u') {
        auto code = HexDecode(s.substr(i, 4));
        if (i + 4 > s.size() || !code) return "\\u in the name is not followed by four hex digits";
        v.name += static_cast<char16_t>(((*code)[0] << 8) | (*code)[1]);
        i += 4;
      } else {
        return std::string("unknown escape \\") + e + " in the name";
      }
    } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      return "the name holds a character that must be escaped";
    } else {
      v.name += static_cast<char16_t>(c);
    }
  }
  if (i < s.size() && !IsBlank(s[i])) return "the name's closing quote is not followed by a blank";
  skip();
  auto data = HexDecode(token());
  if (!data) return "the data is not a sequence of hex digit pairs";
  v.data = std::move(*data);
  skip();
  if (i != s.size()) return "unexpected text after the data";
  return "";
}

}  // namespace

NvramLoadResult ParseNvramFile(std::string_view text, std::vector<Variable> &out) {
  out.clear();
  std::vector<Variable> vars;
  size_t line_no = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    if (first == line.size() || line[first] == '#') continue;
    Variable v;
    std::string err = ParseLine(line, v);
    if (err.empty()) {
      for (const auto &o : vars)
        if (o.name == v.name && GuidEquals(o.guid, v.guid)) err = "the variable appears twice";
    }
    if (!err.empty()) return {false, line_no, err};
    vars.push_back(std::move(v));
  }
  out = std::move(vars);
  return {};
}

}  // namespace host
