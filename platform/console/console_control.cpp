#include "platform/console/console_control.h"

#include "platform/runtime/text_codec.h"

namespace host {

namespace {

using Self = BoundProtocol<EFI_CONSOLE_CONTROL_PROTOCOL, ConsoleControl>;

EFI_STATUS EFIAPI GetModeFn(EFI_CONSOLE_CONTROL_PROTOCOL *This, EFI_CONSOLE_CONTROL_SCREEN_MODE *mode,
                            BOOLEAN *gop_uga, BOOLEAN *locked) {
  return Self::From(This).GetMode(mode, gop_uga, locked);
}
EFI_STATUS EFIAPI SetModeFn(EFI_CONSOLE_CONTROL_PROTOCOL *This, EFI_CONSOLE_CONTROL_SCREEN_MODE mode) {
  return Self::From(This).SetMode(mode);
}
EFI_STATUS EFIAPI LockStdInFn(EFI_CONSOLE_CONTROL_PROTOCOL *This, CHAR16 *password) {
  return Self::From(This).LockStdIn(password);
}

}  // namespace

ConsoleControl::ConsoleControl() {
  bound_.owner = this;
  bound_.proto = {GetModeFn, SetModeFn, LockStdInFn};
}

EFI_STATUS ConsoleControl::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  return install_.Install(bs, handle, {{&EFI_CONSOLE_CONTROL_PROTOCOL_GUID, Protocol()}});
}

EFI_STATUS ConsoleControl::GetMode(EFI_CONSOLE_CONTROL_SCREEN_MODE *mode, BOOLEAN *gop_uga_exists,
                                   BOOLEAN *std_in_locked) {
  ConsoleControlCall call{ConsoleControlCall::kGetMode};
  if (mode == nullptr) {
    call.status = EFI_INVALID_PARAMETER;
  } else {
    *mode = mode_;
    if (gop_uga_exists != nullptr) *gop_uga_exists = graphics_present_ ? TRUE : FALSE;
    if (std_in_locked != nullptr) *std_in_locked = locked_ ? TRUE : FALSE;
  }
  calls_.push_back(call);
  return call.status;
}

EFI_STATUS ConsoleControl::SetMode(EFI_CONSOLE_CONTROL_SCREEN_MODE mode) {
  ConsoleControlCall call{ConsoleControlCall::kSetMode, mode};
  if (mode >= EfiConsoleControlScreenMaxValue) {
    call.status = EFI_INVALID_PARAMETER;
  } else {
    mode_ = mode;
  }
  calls_.push_back(call);
  return call.status;
}

EFI_STATUS ConsoleControl::LockStdIn(const CHAR16 *password) {
  ConsoleControlCall call{ConsoleControlCall::kLockStdIn, mode_, FromChar16(password)};
  locked_ = true;
  calls_.push_back(call);
  return call.status;
}

}  // namespace host
