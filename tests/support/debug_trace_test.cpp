// The debug trace: formatted ASCII texts reported as debug string status codes,
// read back through the host platform's status-code recorder.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/status_code.h"
#include "support/debug_trace.h"
#include "support/report_status.h"
#include "test_firmware.h"

using supporttest::TestFirmware;

namespace {

// The firmware with the recorder installed as its Status Code protocol. The
// library keeps the protocol it located, so each firmware starts it afresh.
struct TraceFirmware {
  TestFirmware fw;
  host::StatusCodeRecorder recorder;
  TraceFirmware() {
    gStatusCodeProtocol = nullptr;
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(recorder.Install(fw.platform.BootServices(), &handle), EFI_SUCCESS);
  }
};

const std::string kNote = DEBUG_TRACE_OVERFLOW_NOTE;
constexpr size_t kMaxText = DEBUG_TRACE_BUFFER_SIZE - 1;

struct TextCase {
  const char *name;
  std::function<void()> print;
  std::string expected;
};

std::string Cut(const std::string &text) { return text.substr(0, kMaxText - kNote.size()) + kNote; }

}  // namespace

TEST(DebugPrint, FormatsTheTextAndCutsWhatDoesNotFit) {
  static const std::string fits(kMaxText, 'a');
  static const std::string over(kMaxText + 1, 'b');
  static const std::string far(3 * DEBUG_TRACE_BUFFER_SIZE, 'c');
  static const std::string fitsWithNewline = std::string(kMaxText - 1, 'd') + "\n";
  EFI_GUID guid = {0x92D11080, 0x496F, 0x4D95, {0xBE, 0x7E, 0x03, 0x74, 0x88, 0x38, 0x2B, 0x0A}};
  const TextCase cases[] = {
      {"plain", [] { DebugPrint(0, "page model built\n"); }, "page model built\n"},
      {"numbers and names",
       [] { DebugPrint(0x40, "%d form sets, %x, %a: %r\n", 3, 0xBEEFu, "label", EFI_NOT_FOUND); },
       "3 form sets, beef, label: EFI_NOT_FOUND\n"},
      {"guid", [&] { DebugPrint(0, "%g", &guid); }, "92d11080-496f-4d95-be7e-037488382b0a"},
      {"UCS-2 argument outside ASCII", [] { DebugPrint(0, "[%s]", u"caf\u00e9"); }, "[caf?]"},
      {"longest text kept whole", [] { DebugPrint(0, "%a", fits.c_str()); }, fits},
      {"a text ending in a line end kept whole", [] { DebugPrint(0, "%a", fitsWithNewline.c_str()); }, fitsWithNewline},
      {"one character too many", [] { DebugPrint(0, "%a", over.c_str()); }, Cut(over)},
      {"far too long", [] { DebugPrint(0, "%a", far.c_str()); }, Cut(far)},
      {"a format longer than the buffer", [] { DebugPrint(0, far.c_str()); }, Cut(far)},
  };
  for (const TextCase &c : cases) {
    SCOPED_TRACE(c.name);
    TraceFirmware t;
    c.print();
    ASSERT_EQ(t.recorder.DebugTexts().size(), 1u);
    const std::string text = t.recorder.DebugTexts()[0];
    EXPECT_LE(text.size(), kMaxText);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(DebugPrint, ReportsOneDebugStringCode) {
  TraceFirmware t;
  DebugPrint(0, "one");
  DebugPrint(0, "two");
  ASSERT_EQ(t.recorder.Reports().size(), 2u);
  for (const host::StatusCodeReport &r : t.recorder.Reports()) {
    EXPECT_EQ(r.type, EFI_DEBUG_CODE);
    EXPECT_EQ(r.value, DEBUG_TRACE_CODE_VALUE);
    EXPECT_EQ(r.instance, 0u);
    EXPECT_FALSE(r.caller_id.has_value());
    ASSERT_TRUE(r.has_data);
    EXPECT_EQ(std::memcmp(&r.data_type, &EFI_STATUS_CODE_DATA_TYPE_STRING_GUID, sizeof(EFI_GUID)), 0);
    // The string record after the header: the ASCII kind, then the pointer.
    ASSERT_EQ(r.data.size(), sizeof(EFI_STATUS_CODE_STRING_DATA) - sizeof(EFI_STATUS_CODE_DATA));
    UINT32 kind = 1;
    std::memcpy(&kind, r.data.data(), sizeof kind);
    EXPECT_EQ(kind, EfiStringAscii);
  }
  EXPECT_EQ(t.recorder.DebugTexts(), (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(t.fw.LivePool().empty()) << "the trace keeps no pool";
}

TEST(DebugPrint, WithoutTheProtocolOrFormatReportsNothing) {
  {
    TestFirmware fw;
    DebugPrint(0, "nobody listens %d", 1);
  }
  TraceFirmware t;
  DebugPrint(0, nullptr);
  EXPECT_TRUE(t.recorder.Reports().empty());
}
