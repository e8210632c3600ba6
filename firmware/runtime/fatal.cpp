// The stop for broken invariants of the firmware image.
#include "firmware/runtime/runtime.h"
#include "support/tables.h"

[[noreturn]] void FirmwareFatal(const CHAR16 *Message) {
  if (gSupportST != nullptr && gSupportST->ConOut != nullptr) {
    gSupportST->ConOut->OutputString(gSupportST->ConOut, u"\r\nFATAL: ");
    gSupportST->ConOut->OutputString(gSupportST->ConOut, Message);
    gSupportST->ConOut->OutputString(gSupportST->ConOut, u"\r\n");
  }
  for (;;) __asm__ volatile("cli\n\thlt");
}
