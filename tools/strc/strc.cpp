#include "tools/strc/strc.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>

namespace strc {

namespace {

constexpr uint32_t kMaxId = 0xFFFE;  // 0xFFFF is the invalid token

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

bool IsIdentifier(std::string_view s) {
  if (s.empty() || !IsIdentStart(s.front())) return false;
  return std::all_of(s.begin(), s.end(), IsIdentChar);
}

bool KnownLanguage(std::string_view lang) {
  return std::any_of(kLanguages.begin(), kLanguages.end(), [&](const char *l) { return lang == l; });
}

// Parses a decimal or 0x-hexadecimal number; nullopt when malformed or too large.
std::optional<uint32_t> ParseNumber(std::string_view s) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    v = v * base + d;
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  return uint32_t(v);
}

class Parser {
 public:
  Parser(std::string_view text, const std::string &file) : text_(text), file_(file) {}

  Source Run() {
    size_t pos = 0;
    while (pos <= text_.size()) {
      size_t eol = text_.find('\n', pos);
      if (eol == std::string_view::npos) eol = text_.size();
      std::string_view line = text_.substr(pos, eol - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++lineNo_;
      Line(line);
      pos = eol + 1;
    }
    FinishEntry();
    return std::move(source_);
  }

 private:
  [[noreturn]] void Fail(int line, const std::string &what) const {
    throw SourceError(file_ + ":" + std::to_string(line) + ": " + what);
  }
  [[noreturn]] void Fail(const std::string &what) const { Fail(lineNo_, what); }

  void Line(std::string_view line) {
    std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#') return;
    if (IsBlank(line.front())) {
      TextLine(trimmed);
    } else {
      EntryLine(trimmed);
    }
  }

  // "NAME" or "NAME = NUMBER".
  void EntryLine(std::string_view line) {
    FinishEntry();
    std::string_view name = line;
    std::optional<uint32_t> number;
    if (size_t eq = line.find('='); eq != std::string_view::npos) {
      name = Trim(line.substr(0, eq));
      std::string_view num = Trim(line.substr(eq + 1));
      number = ParseNumber(num);
      if (!number) Fail("malformed id number '" + std::string(num) + "'");
    }
    if (!IsIdentifier(name)) Fail("expected a string name, got '" + std::string(line) + "'");
    if (auto it = names_.find(std::string(name)); it != names_.end())
      Fail("duplicate string name " + std::string(name) + " (first defined at line " + std::to_string(it->second) + ")");

    uint32_t id = number ? *number : nextId_;
    if (id == 0 || id > kMaxId)
      Fail("id " + std::to_string(id) + " of " + std::string(name) + " is outside 1 to " + std::to_string(kMaxId));
    if (auto it = ids_.find(EFI_STRING_ID(id)); it != ids_.end())
      Fail("duplicate id " + std::to_string(id) + ": " + std::string(name) + " and " + it->second);

    names_[std::string(name)] = lineNo_;
    ids_[EFI_STRING_ID(id)] = std::string(name);
    nextId_ = id + 1;
    current_ = Entry{std::string(name), EFI_STRING_ID(id), lineNo_, {}};
  }

  // "LANG: TEXT".
  void TextLine(std::string_view line) {
    if (!current_) Fail("text line before the first string name");
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) Fail("expected 'language: text'");
    std::string lang(Trim(line.substr(0, colon)));
    if (!KnownLanguage(lang)) Fail("unknown language '" + lang + "'");
    if (current_->texts.count(lang)) Fail("second " + lang + " text for " + current_->name);
    std::string utf8 = Text(Trim(line.substr(colon + 1)));
    try {
      current_->texts[lang] = hiipack::Utf8ToUcs2(utf8);
    } catch (const std::invalid_argument &e) {
      Fail(e.what());
    }
  }

  // Unquoted (blanks already trimmed) or quoted; escapes resolved, UTF-8 kept.
  std::string Text(std::string_view raw) {
    bool quoted = !raw.empty() && raw.front() == '"';
    if (quoted) raw.remove_prefix(1);
    std::string out;
    size_t i = 0;
    bool closed = false;
    while (i < raw.size()) {
      char c = raw[i++];
      if (quoted && c == '"') {
        if (!Trim(raw.substr(i)).empty()) Fail("text after the closing quote");
        closed = true;
        break;
      }
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (i >= raw.size()) Fail("backslash at the end of the text");
      char e = raw[i++];
      switch (e) {
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case '\\': out.push_back('\\'); break;
        case '"': out.push_back('"'); break;
        case 'u': {
          std::optional<uint32_t> cp;
          if (raw.size() - i >= 4) cp = ParseNumber("0x" + std::string(raw.substr(i, 4)));
          if (!cp) Fail("\\u needs four hexadecimal digits");
          if (*cp == 0 || (*cp >= 0xD800 && *cp <= 0xDFFF)) Fail("\\u" + std::string(raw.substr(i, 4)) + " is not a character");
          i += 4;
          out += hiipack::Ucs2ToUtf8(std::u16string(1, char16_t(*cp)));
          break;
        }
        default:
          Fail(std::string("unknown escape \\") + e);
      }
    }
    if (quoted && !closed) Fail("missing closing quote");
    return out;
  }

  void FinishEntry() {
    if (!current_) return;
    if (!current_->texts.count("en-US")) Fail(current_->line, current_->name + " has no en-US text");
    source_.entries.push_back(std::move(*current_));
    current_.reset();
  }

  std::string_view text_;
  const std::string &file_;
  int lineNo_ = 0;
  uint32_t nextId_ = 1;
  std::optional<Entry> current_;
  std::map<std::string, int> names_;
  std::map<EFI_STRING_ID, std::string> ids_;
  Source source_;
};

std::string GeneratedBanner(const OutputNames &names) {
  return "// Generated by strc from " + names.sourceFile + "; do not edit.\n";
}

}  // namespace

Source Parse(std::string_view text, const std::string &file) { return Parser(text, file).Run(); }

std::vector<hiipack::StringPackage> StringPackages(const Source &source) {
  std::vector<hiipack::StringPackage> packages;
  for (const char *lang : kLanguages) {
    hiipack::StringPackage p;
    p.language = lang;
    for (const Entry &e : source.entries)
      if (auto it = e.texts.find(lang); it != e.texts.end()) p.strings[e.id] = it->second;
    packages.push_back(std::move(p));
  }
  return packages;
}

hiipack::Bytes PackageList(const Source &source, const EFI_GUID &guid) {
  std::vector<hiipack::Bytes> encoded;
  for (const hiipack::StringPackage &p : StringPackages(source)) encoded.push_back(hiipack::EncodeStringPackage(p));
  return hiipack::EncodePackageList(guid, encoded);
}

std::string IdsHeader(const Source &source, const OutputNames &names) {
  std::string out = GeneratedBanner(names);
  out += "// Ids of the driver's own HII strings.\n#pragma once\n\n#include \"uefi/hii.h\"\n\n";
  if (!names.idsNamespace.empty()) out += "namespace " + names.idsNamespace + " {\n\n";
  std::vector<const Entry *> byId;
  for (const Entry &e : source.entries) byId.push_back(&e);
  std::sort(byId.begin(), byId.end(), [](const Entry *a, const Entry *b) { return a->id < b->id; });
  for (const Entry *e : byId) out += "constexpr EFI_STRING_ID " + e->name + " = " + std::to_string(e->id) + ";\n";
  if (!names.idsNamespace.empty()) out += "\n}  // namespace " + names.idsNamespace + "\n";
  return out;
}

std::string ListHeader(const OutputNames &names) {
  std::string out = GeneratedBanner(names);
  out += "// The driver's HII package list (its string packages), for the host that\n"
         "// hands it to the driver's image handle.\n#pragma once\n\n";
  out += "extern const unsigned char " + names.symbol + "[];\n";
  out += "extern const unsigned int " + names.symbol + "Size;\n";
  return out;
}

std::string ListSource(const hiipack::Bytes &packageList, const OutputNames &names) {
  std::string out = GeneratedBanner(names);
  out += "#include \"" + names.listHeaderInclude + "\"\n\n";
  out += "alignas(8) const unsigned char " + names.symbol + "[] = {";
  char buf[8];
  for (size_t i = 0; i < packageList.size(); ++i) {
    out += (i % 16 == 0) ? "\n   " : "";
    std::snprintf(buf, sizeof buf, " 0x%02x,", packageList[i]);
    out += buf;
  }
  out += "\n};\n";
  out += "const unsigned int " + names.symbol + "Size = sizeof(" + names.symbol + ");\n";
  return out;
}

}  // namespace strc
