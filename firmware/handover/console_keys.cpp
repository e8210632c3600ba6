/*
 * Reads keys from the firmware's Simple Text Input Ex and hands them out as key-code records on
 * the console-input handle. InstallConsoleKeyCodes finds the source on Keyboard and keeps it in
 * gKeysEx, which ResetKeys and ReadKeyCode use without a null test. The source is therefore stored
 * before the protocol is published.
 */
#include "firmware/handover/console_keys.h"

#include "support/tables.h"
#include "interfaces/board/key_code.h"
#include "uefi/protocols/simple_text_in.h"
#include "uefi/system_table.h"

namespace {

EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *gKeysEx = nullptr;

EFI_STATUS EFIAPI ResetKeys(KEY_CODE_PROTOCOL *This, BOOLEAN ExtendedVerification) {
  return gKeysEx->Reset(gKeysEx, ExtendedVerification);
}

// One key as the console reports it; the bytes past EFI_KEY_DATA are zero.
EFI_STATUS EFIAPI ReadKeyCode(KEY_CODE_PROTOCOL *This, KEY_CODE_RECORD *Key) {
  if (Key == nullptr) return EFI_INVALID_PARAMETER;
  EFI_KEY_DATA data = {};
  EFI_STATUS status = gKeysEx->ReadKeyStrokeEx(gKeysEx, &data);
  // A failed read, such as EFI_NOT_READY when no key waits, leaves the caller's record untouched.
  if (EFI_ERROR(status)) return status;
  *Key = KEY_CODE_RECORD{};
  Key->ScanCode = data.Key.ScanCode;
  Key->UnicodeChar = data.Key.UnicodeChar;
  Key->ShiftState = data.KeyState.KeyShiftState;
  Key->ToggleState = data.KeyState.KeyToggleState;
  return EFI_SUCCESS;
}

KEY_CODE_PROTOCOL gKeyCodes = {ResetKeys, ReadKeyCode};

}  // namespace

EFI_STATUS InstallConsoleKeyCodes(EFI_HANDLE Keyboard) {
  EFI_HANDLE console = gSupportST->ConsoleInHandle;
  if (console == nullptr || Keyboard == nullptr) return EFI_NOT_FOUND;
  VOID *existing = nullptr;
  // A key-code protocol already on the handle stays in place, and gKeysEx is not set.
  if (!EFI_ERROR(gSupportBS->HandleProtocol(console, &KEY_CODE_PROTOCOL_GUID, &existing))) return EFI_SUCCESS;
  VOID *ex = nullptr;
  EFI_STATUS status = gSupportBS->HandleProtocol(Keyboard, &EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID, &ex);
  if (EFI_ERROR(status)) return status;
  gKeysEx = static_cast<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *>(ex);
  EFI_GUID guid = KEY_CODE_PROTOCOL_GUID;
  return gSupportBS->InstallProtocolInterface(&console, &guid, EFI_NATIVE_INTERFACE, &gKeyCodes);
}
