#include "platform/devices/key_code/key_code.h"

#include <cstring>
#include <stdexcept>

#include "platform/machine.h"

namespace host {
namespace {

using Bound = BoundProtocol<KEY_CODE_PROTOCOL, KeyCode>;

EFI_STATUS EFIAPI ResetFn(KEY_CODE_PROTOCOL *This, BOOLEAN ext) { return Bound::From(This).Reset(ext); }
EFI_STATUS EFIAPI ReadKeyCodeFn(KEY_CODE_PROTOCOL *This, KEY_CODE_RECORD *key) { return Bound::From(This).ReadKeyCode(key); }

}  // namespace

KeyCode::KeyCode(TextInput &keyboard) : keyboard_(keyboard) {
  bound_.owner = this;
  bound_.proto = {ResetFn, ReadKeyCodeFn};
}

EFI_STATUS KeyCode::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  if (bs == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  if (install_.Installed()) return EFI_ALREADY_STARTED;
  return install_.Install(bs, handle, {{&KEY_CODE_PROTOCOL_GUID, &bound_.proto}});
}

EFI_STATUS KeyCode::Reset(BOOLEAN extended_verification) { return keyboard_.Reset(true, extended_verification); }

EFI_STATUS KeyCode::ReadKeyCode(KEY_CODE_RECORD *key) {
  ++read_calls_;
  if (key == nullptr) return EFI_INVALID_PARAMETER;
  if (fail_count_ > 0) {
    --fail_count_;
    return fail_status_;
  }
  EFI_KEY_DATA data{};
  EFI_STATUS s = keyboard_.ReadKeyStrokeEx(&data);
  if (EFI_ERROR(s)) return s;
  std::memset(key, 0, sizeof *key);
  key->ScanCode = data.Key.ScanCode;
  key->UnicodeChar = data.Key.UnicodeChar;
  key->ShiftState = data.KeyState.KeyShiftState;
  key->ToggleState = data.KeyState.KeyToggleState;
  if (data.Key.ScanCode == SCAN_NULL && data.Key.UnicodeChar == CHAR_NULL) key->ToggleState |= KEY_CODE_PARTIAL_KEY;
  return EFI_SUCCESS;
}

KeyCodeOnConsole AttachKeyCode(Machine &machine, TextInput &keyboard) {
  EFI_SYSTEM_TABLE *st = machine.SystemTable();
  KeyCodeOnConsole out;
  auto install = [&](EFI_HANDLE handle) {
    auto kc = std::make_unique<KeyCode>(keyboard);
    EFI_STATUS s = kc->Install(machine.BootServices(), &handle);
    if (EFI_ERROR(s)) throw std::runtime_error("key-code protocol: install failed");
    return kc;
  };
  if (st->ConsoleInHandle != nullptr) out.on_input = install(st->ConsoleInHandle);
  if (st->ConsoleOutHandle != nullptr && st->ConsoleOutHandle != st->ConsoleInHandle) out.on_output = install(st->ConsoleOutHandle);
  return out;
}

}  // namespace host
