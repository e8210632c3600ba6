#include "post/services/passwords.h"

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/hooks.h"
#include "engine/named_event.h"
#include "engine/screen.h"
#include "engine/store/setup_data.h"
#include "engine/strings/engine_strings.h"
#include "interfaces/board/alternate_ui.h"
#include "interfaces/board/key_code.h"
#include "post/services/alternate_ui.h"
#include "post/screen/post_screen.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/password_hash.h"
#include "support/pool.h"
#include "support/report_status.h"
#include "uefi/protocols/console_control.h"
#include "uefi/protocols/simple_text_in.h"
#include "uefi/protocols/simple_text_out.h"

const UINT8 *BootPasswordPolicy = nullptr;

namespace {

constexpr CHAR16 SYSTEM_ACCESS_NAME[] = u"SystemAccess";
constexpr CHAR16 CHECK_USER_PASSWORD_NAME[] = u"CheckUserPSW";
constexpr UINT16 SCAN_ESCAPE = 0x17;
constexpr UINTN PASSWORD_INPUT_CHARS = PASSWORD_MAX_CHARS;
// Between two looks at the keyboard while keys are polled.
constexpr UINTN KEY_POLL_STALL_US = 10000;

// Whether the caller runs at TPL_APPLICATION, where waiting for a key is allowed.
BOOLEAN MayWait() {
  EFI_TPL previous = gEngineBS->RaiseTPL(TPL_HIGH_LEVEL);
  gEngineBS->RestoreTPL(previous);
  return previous == TPL_APPLICATION ? TRUE : FALSE;
}

// Waits until ConIn has a key: on its event where waiting is allowed, else by
// polling.
VOID WaitForKeyPress() {
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *in = gEngineST->ConIn;
  if (in == nullptr) return;
  if (MayWait()) {
    UINTN index = 0;
    EFI_EVENT key = in->WaitForKey;
    EFI_STATUS status = gEngineBS->WaitForEvent(1, &key, &index);
    if (!EFI_ERROR(status)) return;
    TraceFailure("WaitForEvent on ConIn", status);
  }
  while (gEngineBS->CheckEvent(in->WaitForKey) == EFI_NOT_READY) (VOID)gEngineBS->Stall(KEY_POLL_STALL_US);  // only a delay
}

// The next key of the key-code protocol on the console-input handle (a
// partial key with no code is skipped). FALSE when there is no keyboard.
BOOLEAN ReadNextKey(KEY_CODE_RECORD *Key) {
  KEY_CODE_PROTOCOL *keys = nullptr;
  EFI_STATUS status = gEngineBS->HandleProtocol(gEngineST->ConsoleInHandle, &KEY_CODE_PROTOCOL_GUID, reinterpret_cast<VOID **>(&keys));
  if (EFI_ERROR(status) || keys == nullptr) {
    TraceFailure("the key-code protocol on ConIn", EFI_ERROR(status) ? status : EFI_NOT_FOUND);
    return FALSE;
  }
  for (;;) {
    *Key = KEY_CODE_RECORD{};
    status = keys->ReadKeyCode(keys, Key);
    if (!EFI_ERROR(status) && !((Key->ToggleState & KEY_CODE_PARTIAL_KEY) != 0 && Key->ScanCode == 0 && Key->UnicodeChar == 0))
      return TRUE;
    WaitForKeyPress();
  }
}

VOID ResetConIn() {
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *in = gEngineST->ConIn;
  if (in != nullptr) TraceFailure("ConIn Reset", in->Reset(in, FALSE));
}

// Reads ConIn's keys until Enter.
VOID WaitForEnter() {
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *in = gEngineST->ConIn;
  if (in == nullptr) return;
  for (;;) {
    EFI_INPUT_KEY key{};
    if (!EFI_ERROR(in->ReadKeyStroke(in, &key))) {
      if (key.UnicodeChar == u'\r') return;
      continue;
    }
    WaitForKeyPress();
  }
}

VOID ShowCursor(UINTN Column, UINTN Row) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gEngineST->ConOut;
  if (out == nullptr) return;
  // Where the console has no cursor the line still works.
  (VOID)out->SetCursorPosition(out, Column, Row);
  (VOID)out->EnableCursor(out, TRUE);
}

// Compares the typed text with both fields of the record: 2 administrator, 1
// user, 0 neither.
UINT32 MatchTypedPassword(const CHAR16 *Typed) {
  UINTN size = 0;
  VOID *record = ReadPasswordRecord(&size);
  UINT32 matched = 0;
  if (record != nullptr && size == ENGINE_SETUP_RECORD_SIZE) {
    const UINT8 *bytes = static_cast<const UINT8 *>(record);
    if (VerifyPassword(bytes + PASSWORD_ADMINISTRATOR_OFFSET, PASSWORD_FIELD_SIZE, Typed, PASSWORD_INPUT_CHARS))
      matched = ACCESS_LEVEL_ADMINISTRATOR;
    else if (VerifyPassword(bytes + PASSWORD_USER_OFFSET, PASSWORD_FIELD_SIZE, Typed, PASSWORD_INPUT_CHARS))
      matched = ACCESS_LEVEL_USER;
  }
  SecureFreePool(&record, size);
  return matched;
}

}  // namespace

[[noreturn]] VOID HaltAtKeyLoop() {
  for (;;) {
    WaitForKeyPress();
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL *in = gEngineST->ConIn;
    EFI_INPUT_KEY key{};
    if (in == nullptr) {
      (VOID)gEngineBS->Stall(KEY_POLL_STALL_US);  // only a delay
      continue;
    }
    // The key only ends the wait for it; nothing but a reset leaves here.
    (VOID)in->ReadKeyStroke(in, &key);
  }
}

UINTN EngineStringCells(UINT16 Token) {
  CHAR16 *text = GetHiiString(ENGINE_STRING_HANDLE, Token, nullptr);
  UINTN cells = text == nullptr ? 0 : GetStringDisplayWidth(text) / 19;
  FreeAndClear(&text);
  return cells;
}

EFI_STATUS LocateBootPasswordPolicy() {
  VOID *policy = nullptr;
  EFI_STATUS status = gEngineBS->LocateProtocol(&BOOT_PASSWORD_POLICY_GUID, nullptr, &policy);
  BootPasswordPolicy = EFI_ERROR(status) ? nullptr : static_cast<const UINT8 *>(policy);
  return status;
}

UINT32 GetInstalledPasswords() {
  UINTN size = 0;
  VOID *record = ReadPasswordRecord(&size);
  UINT32 installed = 0;
  if (record != nullptr && size == ENGINE_SETUP_RECORD_SIZE) {
    const UINT8 *bytes = static_cast<const UINT8 *>(record);
    if (!IsPasswordFieldEmpty(bytes + PASSWORD_USER_OFFSET, PASSWORD_FIELD_SIZE)) installed |= PASSWORD_USER_INSTALLED;
    if (!IsPasswordFieldEmpty(bytes + PASSWORD_ADMINISTRATOR_OFFSET, PASSWORD_FIELD_SIZE)) installed |= PASSWORD_ADMINISTRATOR_INSTALLED;
  }
  SecureFreePool(&record, size);
  return installed;
}

EFI_STATUS SetSystemAccess(UINT32 Level) {
  AccessLevel = Level;
  if (Level == ACCESS_LEVEL_NONE) return EFI_SUCCESS;
  UINT8 value = Level == ACCESS_LEVEL_USER ? 1 : 0;
  EFI_STATUS status = gEngineRT->SetVariable(const_cast<CHAR16 *>(SYSTEM_ACCESS_NAME), const_cast<EFI_GUID *>(&SYSTEM_ACCESS_GUID),
                                             EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(value), &value);
  TraceFailure("writing SystemAccess", status);
  return status;
}

VOID DrawPasswordBox(UINT16 TitleToken, UINTN Width, UINTN *Column, UINTN *Row) {
  // An alternate UI without a member leaves that step to the engine.
  if (!EFI_ERROR(ShareEngineDataWithAltUi()) && AlternateUi->AltDrawPasswordBox != nullptr) {
    TraceFailure("the alternate UI's password box", AlternateUi->AltDrawPasswordBox(TitleToken, Width, Column, Row));
    return;
  }
  if (ConsoleControl != nullptr) TraceFailure("the console's text mode", ConsoleControl->SetMode(ConsoleControl, EfiConsoleControlScreenText));
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gEngineST->ConOut;
  UINTN columns = 80;
  UINTN rows = 24;
  if (out == nullptr || out->Mode == nullptr || EFI_ERROR(out->QueryMode(out, static_cast<UINTN>(out->Mode->Mode), &columns, &rows))) {
    columns = 80;
    rows = 24;
  } else if (columns != ScreenColumns || rows != ScreenRows) {
    TraceFailure("selecting the text mode", SelectTextMode());
  }
  columns = ScreenColumns;
  rows = ScreenRows;
  ClearGopScreen();
  FlushScreenBuffer();
  CHAR16 *title = TitleToken == 0xFFFF ? nullptr : GetHiiString(ENGINE_STRING_HANDLE, TitleToken, nullptr);
  UINTN titleCells = title == nullptr ? 0 : GetStringDisplayWidth(title) / 19;
  UINTN boxWidth = Width + 4;
  if (boxWidth < titleCells + 6) boxWidth = titleCells + 6;
  UINTN lines = 1;
  if (boxWidth >= columns - 2) {
    boxWidth = columns - 2;
    lines = (Width + columns - 3) / (columns - 2);
  }
  UINTN row = (rows - 5) / 2;
  UINTN column = (columns - boxWidth - 2) / 2;
  FillRectangle(column, row, boxWidth, lines + 4, PASSWORD_BOX_ATTRIBUTE);
  DrawBoxFrame(column, row, boxWidth, lines + 4);
  if (title != nullptr) DrawLines(column + 2, row, boxWidth - 3, lines, title, 0);
  FreeAndClear(&title);
  *Column = (columns - boxWidth) / 2 + 1;
  *Row = row + lines + 1;
  MarkScreenRowsDirty(row, row + lines + 4);
  FlushScreenBuffer();
}

VOID ShowPasswordError(UINTN Width, UINT16 Token, UINTN Column, UINTN Row, BOOLEAN Wait) {
  if (!EFI_ERROR(ShareEngineDataWithAltUi()) && AlternateUi->AltShowPasswordError != nullptr) {
    TraceFailure("the alternate UI's password error", AlternateUi->AltShowPasswordError(Width, Token, Column, Row, Wait ? 1 : 0));
    return;
  }
  FillRectangle(Column, Row, Width, 1, PASSWORD_BOX_ATTRIBUTE);
  CHAR16 *text = GetHiiString(ENGINE_STRING_HANDLE, Token, nullptr);
  if (text != nullptr) DrawString(Column, Row, text, 0);
  MarkScreenRowsDirty(Row >= 2 ? Row - 2 : 0, Row + 2);
  FlushScreenBuffer();
  if (Wait) {
    WaitForEnter();
    UINTN cells = text == nullptr ? 0 : GetStringDisplayWidth(text) / 19;
    FillRectangle(Column, Row, cells, 1, PASSWORD_BOX_ATTRIBUTE);
    MarkScreenRowsDirty(Row, Row);
    FlushScreenBuffer();
  }
  FreeAndClear(&text);
}

EFI_STATUS ReadMaskedLine(CHAR16 *Buffer, UINTN MaxChars, UINTN Column, UINTN Row) {
  if (!EFI_ERROR(ShareEngineDataWithAltUi()) && AlternateUi->AltReadPassword != nullptr)
    return AlternateUi->AltReadPassword(Buffer, MaxChars, Column, Row);
  SecureZero(Buffer, (MaxChars + 1) * sizeof(CHAR16));
  FillRectangle(Column, Row, MaxChars, 1, PASSWORD_LINE_ATTRIBUTE);
  MarkScreenRowsDirty(Row, Row);
  FlushScreenBuffer();
  ShowCursor(Column, Row);
  UINTN typed = 0;
  for (;;) {
    KEY_CODE_RECORD key{};
    if (!ReadNextKey(&key)) {
      SecureZero(Buffer, (MaxChars + 1) * sizeof(CHAR16));
      return EFI_ABORTED;
    }
    if (key.ScanCode == SCAN_ESCAPE) {
      ResetConIn();
      SecureZero(Buffer, (MaxChars + 1) * sizeof(CHAR16));
      return EFI_ABORTED;
    }
    if (key.UnicodeChar == u'\r') {
      ResetConIn();
      return EFI_SUCCESS;
    }
    if (key.UnicodeChar == 8) {
      if (typed > 0) Buffer[--typed] = 0;
    } else if (key.UnicodeChar >= 0x20 && key.UnicodeChar <= 0x7E) {
      if (typed < MaxChars) Buffer[typed++] = key.UnicodeChar;
    } else if (key.UnicodeChar == 0 && key.ScanCode == 0) {
      RunInvalidKeyHook();
    }
    // The line shows a '*' per typed character, never the character.
    for (UINTN i = 0; i < MaxChars; ++i) {
      UINTN cell = Row * ScreenColumns + Column + i;
      if (Row >= ScreenRows || Column + i >= ScreenColumns) break;
      ActiveScreenBuffer->Characters[cell] = i < typed ? u'*' : u' ';
      ActiveScreenBuffer->Attributes[cell] = PASSWORD_LINE_ATTRIBUTE;
    }
    MarkScreenRowsDirty(Row, Row);
    FlushScreenBuffer();
    ShowCursor(Column + (typed < MaxChars ? typed : MaxChars - 1), Row);
  }
}

UINT32 PasswordPrompt(VOID *Unused, UINT32 *Attempts) {
  TraceFailure("signalling the prompt start", SignalNamedEvent(&PASSWORD_PROMPT_START_GUID));
  // Without a status-code protocol nothing is told of the prompt.
  (VOID)ReportStatusCodeSimple(EFI_PROGRESS_CODE, PASSWORD_PROMPT_PROGRESS_CODE);
  RunPollPostKeysHook(nullptr, nullptr);
  ResetConIn();
  SCREEN_BUFFER *saved = SaveScreen();
  UINTN width = EngineStringCells(STR_INVALID_PASSWORD);
  if (width <= PASSWORD_INPUT_CHARS) width = PASSWORD_INPUT_CHARS;
  UINTN column = 0;
  UINTN row = 0;
  DrawPasswordBox(STR_ENTER_PASSWORD, width, &column, &row);
  CHAR16 *typed = static_cast<CHAR16 *>(AllocZeroPool((PASSWORD_INPUT_CHARS + 1) * sizeof(CHAR16)));
  UINT32 installed = GetInstalledPasswords();
  UINT32 level = 0;
  UINT32 matched = 0;
  while (typed != nullptr && *Attempts != 0) {
    EFI_STATUS status = ReadMaskedLine(typed, PASSWORD_INPUT_CHARS, column, row);
    if (status == EFI_ABORTED) continue;
    matched = EFI_ERROR(status) ? 0 : MatchTypedPassword(typed);
    SecureZero(typed, (PASSWORD_INPUT_CHARS + 1) * sizeof(CHAR16));
    level = matched & installed;
    if (level != 0) break;
    ShowPasswordError(PASSWORD_INPUT_CHARS, STR_INVALID_PASSWORD, column, row, *Attempts != 1 ? TRUE : FALSE);
    --*Attempts;
  }
  SecureFreePool(reinterpret_cast<VOID **>(&typed), (PASSWORD_INPUT_CHARS + 1) * sizeof(CHAR16));
  UINT32 result = 0;
  if (level != 0) {
    ClearScreen();
    FlushScreenBuffer();
    result = (installed & PASSWORD_ADMINISTRATOR_INSTALLED) != 0 ? matched : ACCESS_LEVEL_ADMINISTRATOR;
    // The sign-in holds whether or not the variable could be written (traced there).
    (VOID)SetSystemAccess(result);
    TraceFailure("signalling the sign-in",
                 SignalNamedEvent(result == ACCESS_LEVEL_ADMINISTRATOR ? &ADMINISTRATOR_SIGNED_IN_GUID : &USER_SIGNED_IN_GUID));
  } else {
    TraceFailure("signalling the failed sign-in", SignalNamedEvent(&SIGN_IN_FAILED_GUID));
    (VOID)ReportStatusCodeSimple(EFI_ERROR_CODE | EFI_ERROR_MAJOR, PASSWORD_PROMPT_ERROR_CODE);
    ShowPasswordError(PASSWORD_INPUT_CHARS, STR_INVALID_PASSWORD, column, row, FALSE);
  }
  TraceFailure("signalling the prompt end", SignalNamedEvent(&PASSWORD_PROMPT_END_GUID));
  if (saved != nullptr) RestoreScreen(saved);
  return result;
}

BOOLEAN CheckBootPassword() {
  if (AccessLevel != ACCESS_LEVEL_NONE) return FALSE;
  if ((GetInstalledPasswords() & PASSWORD_USER_INSTALLED) == 0) return FALSE;
  UINT32 attempts = PASSWORD_ATTEMPTS;
  // The alternate UI's answer counts only as a level the engine knows.
  UINT32 level = ACCESS_LEVEL_NONE;
  if (!AltUiCheckPassword(0, &attempts, &level)) level = PasswordPrompt(nullptr, &attempts);
  AccessLevel = level;
  if (AccessLevel != ACCESS_LEVEL_NONE) return TRUE;
  HaltAtKeyLoop();
}

BOOLEAN CheckUserPasswordPolicy() {
  UINT8 check = 0;
  UINTN size = sizeof(check);
  EFI_STATUS status = gEngineRT->GetVariable(const_cast<CHAR16 *>(CHECK_USER_PASSWORD_NAME), const_cast<EFI_GUID *>(&CHECK_USER_PASSWORD_GUID),
                                             nullptr, &size, &check);
  if (EFI_ERROR(status)) check = 0;
  // A board without the platform's policy is no fault: the check then runs,
  // so that a set password is never skipped.
  if (BootPasswordPolicy == nullptr) (VOID)LocateBootPasswordPolicy();
  BOOLEAN ask = BootPasswordPolicy == nullptr || BootPasswordPolicy[0] == 0 || BootPasswordPolicy[69] == 1 || check != 0;
  return ask ? CheckBootPassword() : FALSE;
}

VOID CheckSetupPassword() {
  if (AccessLevel != ACCESS_LEVEL_NONE) return;
  if ((GetInstalledPasswords() & PASSWORD_ADMINISTRATOR_INSTALLED) == 0) {
    // The level holds whether or not the variable could be written (traced there).
    (VOID)SetSystemAccess(ACCESS_LEVEL_ADMINISTRATOR);
    return;
  }
  UINT32 attempts = PASSWORD_ATTEMPTS;
  UINT32 level = ACCESS_LEVEL_NONE;
  if (!AltUiCheckPassword(1, &attempts, &level)) level = PasswordPrompt(nullptr, &attempts);
  AccessLevel = level;
  if (AccessLevel != ACCESS_LEVEL_NONE) return;
  HaltAtKeyLoop();
}
