// host::ConsoleControl: the EFI 1.x Console Control protocol (text or graphics
// screen, the standard-input lock), every call recorded.
#pragma once

#include <string>
#include <vector>

#include "platform/console/protocol_binding.h"
#include "uefi/protocols/console_control.h"

namespace host {

struct ConsoleControlCall {
  enum Kind { kGetMode, kSetMode, kLockStdIn } kind;
  EFI_CONSOLE_CONTROL_SCREEN_MODE mode = EfiConsoleControlScreenText;  // SetMode's argument
  std::u16string password;                                             // LockStdIn's argument
  EFI_STATUS status = EFI_SUCCESS;
};

class ConsoleControl : public InstallableObject {
 public:
  ConsoleControl();
  ConsoleControl(const ConsoleControl &) = delete;
  ConsoleControl &operator=(const ConsoleControl &) = delete;

  EFI_CONSOLE_CONTROL_PROTOCOL *Protocol() { return &bound_.proto; }
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);

  EFI_CONSOLE_CONTROL_SCREEN_MODE Mode() const { return mode_; }
  void SetScreenMode(EFI_CONSOLE_CONTROL_SCREEN_MODE mode) { mode_ = mode; }
  // What GetMode reports as GopUgaExists (default: a graphics device exists).
  void SetGraphicsPresent(bool present) { graphics_present_ = present; }
  bool StdInLocked() const { return locked_; }
  const std::vector<ConsoleControlCall> &Calls() const { return calls_; }

  EFI_STATUS GetMode(EFI_CONSOLE_CONTROL_SCREEN_MODE *mode, BOOLEAN *gop_uga_exists, BOOLEAN *std_in_locked);
  EFI_STATUS SetMode(EFI_CONSOLE_CONTROL_SCREEN_MODE mode);
  EFI_STATUS LockStdIn(const CHAR16 *password);

 private:
  BoundProtocol<EFI_CONSOLE_CONTROL_PROTOCOL, ConsoleControl> bound_;
  EFI_CONSOLE_CONTROL_SCREEN_MODE mode_ = EfiConsoleControlScreenText;
  bool graphics_present_ = true;
  bool locked_ = false;
  std::vector<ConsoleControlCall> calls_;
};

}  // namespace host
