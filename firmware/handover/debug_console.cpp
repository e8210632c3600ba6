#include "firmware/handover/debug_console.h"

#include "firmware/handover/rsc_handler.h"
#include "support/device_path_util.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/device_path.h"
#include "uefi/protocols/simple_text_out.h"
#include "uefi/system_table.h"

namespace {

// The messaging node of a UART.
constexpr UINT8 kUartSubType = 14;

// The longest text read through a string record.
constexpr UINTN kMaxText = 2008;
constexpr UINTN kLineRoom = 160;

// The ASCII text of a debug string code, or null for any other code.
const CHAR8 *DebugText(EFI_STATUS_CODE_TYPE CodeType, const EFI_STATUS_CODE_DATA *Data) {
  if ((CodeType & EFI_STATUS_CODE_TYPE_MASK) != EFI_DEBUG_CODE || Data == nullptr) return nullptr;
  if (Data->HeaderSize != sizeof(EFI_STATUS_CODE_DATA) || __builtin_memcmp(&Data->Type, &EFI_STATUS_CODE_DATA_TYPE_STRING_GUID, sizeof(EFI_GUID)) != 0)
    return nullptr;
  constexpr UINTN kNeeded = __builtin_offsetof(EFI_STATUS_CODE_STRING_DATA, String) + sizeof(CHAR8 *) - sizeof(EFI_STATUS_CODE_DATA);
  if (Data->Size < kNeeded) return nullptr;
  const EFI_STATUS_CODE_STRING_DATA *record = reinterpret_cast<const EFI_STATUS_CODE_STRING_DATA *>(Data);
  return record->StringType == EfiStringAscii ? record->String.Ascii : nullptr;
}

VOID WriteLine(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out, const CHAR16 *Line) {
  // Nothing to do when the console refuses a line: there is no other.
  (VOID)Out->OutputString(Out, u"TRACE: ");
  (VOID)Out->OutputString(Out, Line);
  (VOID)Out->OutputString(Out, u"\r\n");
}

// Each line of the text (split at line ends, long lines in pieces) goes out
// with the prefix; empty lines are left out.
EFI_STATUS EFIAPI OnStatusCode(EFI_STATUS_CODE_TYPE CodeType, EFI_STATUS_CODE_VALUE Value, UINT32 Instance, EFI_GUID *CallerId,
                               EFI_STATUS_CODE_DATA *Data) {
  const CHAR8 *text = DebugText(CodeType, Data);
  if (text == nullptr) return EFI_SUCCESS;
  // The handler is called at the reporter's level, and the console may only
  // be written up to TPL_NOTIFY.
  const EFI_TPL level = gSupportBS->RaiseTPL(TPL_HIGH_LEVEL);
  gSupportBS->RestoreTPL(level);
  if (level > TPL_NOTIFY) return EFI_SUCCESS;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = ReportConsole();
  if (out == nullptr) return EFI_SUCCESS;
  CHAR16 line[kLineRoom + 1];
  UINTN n = 0;
  for (UINTN i = 0; i < kMaxText && text[i] != 0; ++i) {
    const UINT8 c = static_cast<UINT8>(text[i]);
    if (c == '\n' || c == '\r') {
      if (n > 0) {
        line[n] = 0;
        WriteLine(out, line);
        n = 0;
      }
      continue;
    }
    line[n++] = c >= 0x20 && c < 0x7F ? c : u'?';
    if (n == kLineRoom) {
      line[n] = 0;
      WriteLine(out, line);
      n = 0;
    }
  }
  if (n > 0) {
    line[n] = 0;
    WriteLine(out, line);
  }
  return EFI_SUCCESS;
}

// Whether a device path holds a UART node: the serial port's terminal.
bool OnSerialPort(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  const UINTN size = DevicePathSizeBounded(Path, 4096);
  if (size == 0) return false;
  const UINT8 *at = reinterpret_cast<const UINT8 *>(Path);
  for (UINTN i = 0; i + 4 <= size;) {
    const UINTN length = static_cast<UINTN>(at[i + 2]) | static_cast<UINTN>(at[i + 3]) << 8;
    if (at[i] == MESSAGING_DEVICE_PATH && at[i + 1] == kUartSubType) return true;
    if (at[i] == END_DEVICE_PATH_TYPE || length < 4) return false;
    i += length;
  }
  return false;
}

EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Serial = nullptr;
bool SerialLooked = false;

}  // namespace

EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ReportConsole() {
  if (!SerialLooked && gSupportBS != nullptr) {
    SerialLooked = true;
    UINTN count = 0;
    EFI_HANDLE *handles = nullptr;
    if (!EFI_ERROR(gSupportBS->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID, nullptr, &count, &handles))) {
      for (UINTN i = 0; i < count && Serial == nullptr; ++i) {
        VOID *path = nullptr;
        VOID *out = nullptr;
        if (!EFI_ERROR(gSupportBS->HandleProtocol(handles[i], &EFI_DEVICE_PATH_PROTOCOL_GUID, &path)) &&
            OnSerialPort(static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(path)) &&
            !EFI_ERROR(gSupportBS->HandleProtocol(handles[i], &EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID, &out)))
          Serial = static_cast<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *>(out);
      }
    }
    FreeAndClear(&handles);
  }
  if (Serial != nullptr) return Serial;
  return gSupportST != nullptr ? gSupportST->ConOut : nullptr;
}

EFI_STATUS ShowDebugTraceOnConsole() {
  VOID *interface = nullptr;
  EFI_STATUS status = gSupportBS->LocateProtocol(&EFI_RSC_HANDLER_PROTOCOL_GUID, nullptr, &interface);
  if (EFI_ERROR(status)) return status;
  if (interface == nullptr) return EFI_NOT_FOUND;
  // Called directly at every level: the string of a debug code lives only
  // as long as the report, so a later call could no longer read it.
  return static_cast<EFI_RSC_HANDLER_PROTOCOL *>(interface)->Register(OnStatusCode, TPL_HIGH_LEVEL);
}
