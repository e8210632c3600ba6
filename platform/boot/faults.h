// Faults the host platform detects in its callers: broken TPL rules, frees of
// pointers it never handed out, invalid handles and events, waits that can
// never end. Each is recorded (and echoed to stderr) instead of crashing, so a
// test can assert that a run was clean or that a fault was caught.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace host {

enum class FaultKind { Tpl, Pool, Event, Handle, Image, Wait };

struct Fault {
  FaultKind kind;
  std::string message;
};

const char *FaultKindName(FaultKind kind);

class Faults {
 public:
  void Report(FaultKind kind, std::string message);
  const std::vector<Fault> &All() const { return faults_; }
  size_t Count(FaultKind kind) const;
  bool Empty() const { return faults_.empty(); }
  void Clear() { faults_.clear(); }
  // Every fault as one line each ("kind: message").
  std::string Text() const;
  // Stops the echo to stderr (for tests that provoke faults on purpose).
  void SetEcho(bool echo) { echo_ = echo; }

 private:
  std::vector<Fault> faults_;
  bool echo_ = true;
};

}  // namespace host
