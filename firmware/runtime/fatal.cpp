// Console lines of the firmware images, and the stop for broken invariants.
#include "firmware/runtime/runtime.h"
#include "support/format.h"
#include "support/tables.h"

void WriteConsoleLine(const CHAR16 *Prefix, const CHAR16 *Format, va_list Args) {
  if (gSupportST == nullptr || gSupportST->ConOut == nullptr) return;
  CHAR16 line[256];
  FormatTextV(line, sizeof line / sizeof line[0], Format, Args);
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gSupportST->ConOut;
  // The console is the images' only output: a line it refuses has nowhere
  // else to go.
  (VOID)out->OutputString(out, Prefix);
  (VOID)out->OutputString(out, line);
  (VOID)out->OutputString(out, u"\r\n");
}

namespace {

void WriteFatal(const CHAR16 *Format, ...) {
  va_list args;
  va_start(args, Format);
  WriteConsoleLine(u"\r\nFATAL: ", Format, args);
  va_end(args);
}

}  // namespace

[[noreturn]] void FirmwareFatal(const CHAR16 *Message) {
  WriteFatal(u"%s", Message);
  for (;;) __asm__ volatile("cli\n\thlt");
}
