#include "platform/boot/faults.h"

#include <cstdio>

namespace host {

const char *FaultKindName(FaultKind kind) {
  switch (kind) {
    case FaultKind::Tpl: return "tpl";
    case FaultKind::Pool: return "pool";
    case FaultKind::Event: return "event";
    case FaultKind::Handle: return "handle";
    case FaultKind::Image: return "image";
    case FaultKind::Wait: return "wait";
  }
  return "?";
}

void Faults::Report(FaultKind kind, std::string message) {
  if (echo_) std::fprintf(stderr, "host platform fault (%s): %s\n", FaultKindName(kind), message.c_str());
  faults_.push_back({kind, std::move(message)});
}

size_t Faults::Count(FaultKind kind) const {
  size_t n = 0;
  for (const auto &f : faults_) n += f.kind == kind;
  return n;
}

std::string Faults::Text() const {
  std::string out;
  for (const auto &f : faults_) {
    out += FaultKindName(f.kind);
    out += ": ";
    out += f.message;
    out += '\n';
  }
  return out;
}

}  // namespace host
