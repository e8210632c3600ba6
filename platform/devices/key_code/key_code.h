// host::KeyCode: the console driver's key-code protocol over one keyboard.
// It reads the same buffer as the keyboard's Simple Text Input, so keys typed
// ahead (scripted before the read) wait for either reader, and a key read by
// one is gone for the other. A key stroke with neither scan code nor character
// (a modifier change alone) is delivered as a partial key: its toggle state
// carries KEY_CODE_PARTIAL_KEY.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/console/protocol_binding.h"
#include "platform/console/text_input.h"
#include "interfaces/board/key_code.h"

namespace host {

class Machine;

class KeyCode : public InstallableObject {
 public:
  explicit KeyCode(TextInput &keyboard);
  KeyCode(const KeyCode &) = delete;
  KeyCode &operator=(const KeyCode &) = delete;

  KEY_CODE_PROTOCOL *Protocol() { return &bound_.proto; }
  // Installs the protocol on *handle (a new handle when it is null).
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);

  // Fault hook: the next `count` reads fail with `status` (before touching
  // the keyboard's buffer).
  void FailReads(EFI_STATUS status, size_t count = 1) {
    fail_status_ = status;
    fail_count_ = count;
  }
  size_t ReadCalls() const { return read_calls_; }

  EFI_STATUS Reset(BOOLEAN extended_verification);
  EFI_STATUS ReadKeyCode(KEY_CODE_RECORD *key);

 private:
  TextInput &keyboard_;
  BoundProtocol<KEY_CODE_PROTOCOL, KeyCode> bound_;
  EFI_STATUS fail_status_ = EFI_SUCCESS;
  size_t fail_count_ = 0;
  size_t read_calls_ = 0;
};

// Installs a key-code protocol over `keyboard` on the handles where the
// console driver offers it: the system table's console-input handle and its
// console-output handle (the engine takes the console-output handle as its
// console-input handle once the keyboard arrives). The caller keeps the
// returned objects alive.
struct KeyCodeOnConsole {
  std::unique_ptr<KeyCode> on_input;
  std::unique_ptr<KeyCode> on_output;  // null when both handles are one
};
KeyCodeOnConsole AttachKeyCode(Machine &machine, TextInput &keyboard);

}  // namespace host
