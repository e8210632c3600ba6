// The debug trace: ASCII text sent to the platform as debug status codes
// (EFI_DEBUG_CODE) whose data is a string record pointing to the text. The
// platform decides where the text goes (a serial console, a log); the driver
// only reports it.
#pragma once

#include <stdarg.h>

#include "uefi/protocols/status_code.h"

// The trace buffer: the longest text of one report is one byte less (its
// null ends the buffer).
constexpr UINTN DEBUG_TRACE_BUFFER_SIZE = 2008;
// Written at the end of a text that did not fit, in place of its last part.
constexpr const CHAR8 *DEBUG_TRACE_OVERFLOW_NOTE = "... DEBUG BUFFER OVERFLOW!!!\n";
// The value of the trace's status codes: an unspecified debug code of a
// boot-services driver.
constexpr EFI_STATUS_CODE_VALUE DEBUG_TRACE_CODE_VALUE = 0x03050000;

// Formats an ASCII text with the conversions of FormatText (%a and %S take
// ASCII text, %s UCS-2 text) into the trace buffer and reports it. A text
// longer than the buffer is cut and ends with DEBUG_TRACE_OVERFLOW_NOTE;
// characters outside ASCII become '?'. Level is the caller's trace level;
// every level is reported. Nothing is reported without a status-code
// protocol, and the caller learns nothing of the outcome.
VOID DebugPrint(UINTN Level, const CHAR8 *Format, ...);
VOID DebugPrintV(UINTN Level, const CHAR8 *Format, va_list Arguments);


// The trace level of failures.
constexpr UINTN DEBUG_TRACE_ERROR = 0x80000000;

// The driver's error policy at a call whose failure is not handled otherwise:
// when Status is an error, "<What> failed: <status>" goes to the trace, at the
// point of the call. A status that is ignored on purpose is cast to VOID with a
// comment that says why.
VOID TraceFailure(const CHAR8 *What, EFI_STATUS Status);

// The same, passing Status on, so that a caller can report and return in one
// step.
inline EFI_STATUS TracedStatus(const CHAR8 *What, EFI_STATUS Status) {
  TraceFailure(What, Status);
  return Status;
}
