// The parse's limit message: its three lines all go to the console, and the
// first line the console refuses is the answer (a refused title or message
// is not reported as success because the closing line got through).
#include <gtest/gtest.h>

#include <string>

#include "engine/engine_globals.h"
#include "engine/forms/form_parser.h"
#include "uefi/protocols/simple_text_out.h"
#include "uefi/system_table.h"

namespace {

// A console that refuses one call of OutputString (counted from 0) with
// EFI_DEVICE_ERROR and records the text of every call.
struct RefusingConsole {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL protocol{};
  int refused = -1;
  int calls = 0;
  std::u16string written;
};

RefusingConsole *gConsole = nullptr;

EFI_STATUS EFIAPI Output(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, const CHAR16 *Text) {
  const int call = gConsole->calls++;
  gConsole->written += reinterpret_cast<const char16_t *>(Text);
  return call == gConsole->refused ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

TEST(UnrecoverableError, EveryLineIsWrittenAndTheFirstRefusalIsTheAnswer) {
  struct Case {
    int refused;
    EFI_STATUS expected;
  };
  const Case cases[] = {
      {-1, EFI_SUCCESS},       // all three lines taken
      {0, EFI_DEVICE_ERROR},   // the title
      {1, EFI_DEVICE_ERROR},   // the message
      {2, EFI_DEVICE_ERROR},   // the line end
  };
  EFI_SYSTEM_TABLE *const saved = gEngineST;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.refused);
    RefusingConsole console;
    console.protocol.OutputString = Output;
    console.refused = c.refused;
    gConsole = &console;
    EFI_SYSTEM_TABLE table{};
    table.ConOut = &console.protocol;
    gEngineST = &table;
    EXPECT_EQ(ShowUnrecoverableError(u"Reached LUM Maximum supported variables"), c.expected);
    EXPECT_EQ(console.calls, 3);
    EXPECT_EQ(console.written, u" Unrecoverable Error\r\nReached LUM Maximum supported variables\r\n");
  }
  gEngineST = saved;
  gConsole = nullptr;
}

}  // namespace
