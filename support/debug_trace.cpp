#include "support/debug_trace.h"

#include "support/base_lib.h"
#include "support/format.h"
#include "support/report_status.h"

namespace {

constexpr UINTN kMaxText = DEBUG_TRACE_BUFFER_SIZE - 1;


// Reports a text of at most kMaxText characters.
VOID ReportDebugText(CHAR8 *Text) {
  EFI_STATUS_CODE_STRING_DATA data = {};
  data.DataHeader.HeaderSize = sizeof(EFI_STATUS_CODE_DATA);
  data.DataHeader.Size = sizeof(EFI_STATUS_CODE_STRING_DATA) - sizeof(EFI_STATUS_CODE_DATA);
  data.DataHeader.Type = EFI_STATUS_CODE_DATA_TYPE_STRING_GUID;
  data.StringType = EfiStringAscii;
  data.String.Ascii = Text;
  // The trace is the last place a failure is reported to: a report the
  // platform refuses has nowhere else to go.
  (VOID)gStatusCodeProtocol->ReportStatusCode(EFI_DEBUG_CODE, DEBUG_TRACE_CODE_VALUE, 0, nullptr, &data.DataHeader);
}

}  // namespace

VOID DebugPrintV(UINTN Level, const CHAR8 *Format, va_list Arguments) {
  (VOID)Level;
  if (Format == nullptr || EFI_ERROR(LocateStatusCodeProtocol())) return;
  // The formatter works in UCS-2: the format is widened, and the text is
  // formatted with room for one character more than the trace takes, which
  // shows whether it was cut. A format that does not fit is cut too.
  CHAR16 format[DEBUG_TRACE_BUFFER_SIZE];
  const UINTN formatLength = AsciiStrLengthMax(Format, kMaxText);
  for (UINTN i = 0; i < formatLength; ++i) format[i] = static_cast<UINT8>(Format[i]);
  format[formatLength] = 0;
  CHAR16 wide[DEBUG_TRACE_BUFFER_SIZE + 1];
  UINTN length = FormatTextV(wide, DEBUG_TRACE_BUFFER_SIZE + 1, format, Arguments);
  if (length > DEBUG_TRACE_BUFFER_SIZE) length = 0;  // the formatter's error value
  const BOOLEAN overflow = length > kMaxText || Format[formatLength] != 0;

  CHAR8 text[DEBUG_TRACE_BUFFER_SIZE];
  const UINTN noteLength = AsciiStrLengthMax(DEBUG_TRACE_OVERFLOW_NOTE, kMaxText);
  UINTN kept = overflow && length > kMaxText - noteLength ? kMaxText - noteLength : length;
  for (UINTN i = 0; i < kept; ++i) text[i] = wide[i] < 0x80 ? static_cast<CHAR8>(wide[i]) : '?';
  if (overflow) {
    __builtin_memcpy(text + kept, DEBUG_TRACE_OVERFLOW_NOTE, noteLength);
    kept += noteLength;
  }
  text[kept] = 0;
  ReportDebugText(text);
}

VOID DebugPrint(UINTN Level, const CHAR8 *Format, ...) {
  va_list args;
  va_start(args, Format);
  DebugPrintV(Level, Format, args);
  va_end(args);
}

VOID TraceFailure(const CHAR8 *What, EFI_STATUS Status) {
  if (EFI_ERROR(Status)) DebugPrint(DEBUG_TRACE_ERROR, "%a failed: %r\n", What != nullptr ? What : "call", Status);
}
