// The text screen on the host platform and its text console.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/screen.h"
#include "platform/console/text_output.h"
#include "platform/platform.h"
#include "support/pool.h"
#include "support/tables.h"

namespace screen_test {

inline std::u16string U(const char16_t *s) { return std::u16string(s); }

// The characters the glyph-width cache is told are two cells wide.
inline bool TestWide(char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

// One OutputString as the console saw it: where the cursor stood, the
// attribute in effect and the text.
struct Output {
  UINTN Column;
  UINTN Row;
  UINTN Attribute;
  std::u16string Text;
  bool operator==(const Output &o) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const Output &o) {
  os << "(" << o.Column << "," << o.Row << " attr " << o.Attribute << " \"";
  for (char16_t c : o.Text) os << (c < 128 ? char(c) : '?');
  return os << "\")";
}

// The host platform with its text console in the image's 100 x 31 mode, the
// screen images allocated and the glyph widths of the wide test characters
// known (there is no HII font here: other characters count as narrow).
class ScreenTest : public ::testing::Test {
 public:
  void SetUp() override {
    platform.SetConsoleOut(nullptr, console.Protocol());
    EFI_SYSTEM_TABLE *st = platform.SystemTable();
    gSupportST = st;
    gSupportBS = st->BootServices;
    gEngineST = st;
    gEngineBS = st->BootServices;
    ScreenRows = 31;
    ScreenColumns = 100;
    DirtyFirstRow = DirtyLastRow = SCREEN_ROW_NONE;
    ASSERT_EQ(console.SetMode(2), EFI_SUCCESS);
    console.ClearCalls();
    mark = platform.pool().Mark();
    ASSERT_EQ(AllocateScreenBuffers(), EFI_SUCCESS);
    GetStringDisplayWidth(u"");  // allocates the glyph-width cache
    ASSERT_NE(GlyphWidthCache, nullptr);
    for (UINTN c = 0x4E00; c <= 0x9FFF; ++c) GlyphWidthCache[c] = 16;
  }

  void TearDown() override {
    FreeAndClear(&ActiveScreenBuffer);
    FreeAndClear(&ShadowScreenBuffer);
    FreeGlyphWidthCache();
    EXPECT_EQ(platform.pool().LeakReport(mark), "");
  }

  // The OutputString calls since the last ClearCalls.
  std::vector<Output> Outputs() const {
    std::vector<Output> out;
    for (const host::TextOutputCall &c : console.Calls())
      if (c.kind == host::TextOutputCall::kOutputString) out.push_back({UINTN(c.column), UINTN(c.row), UINTN(c.attribute), c.text});
    return out;
  }

  // The calls as short words: "cursor off", "pos 3,4", "attr 7", "out", ...
  std::vector<std::string> CallWords() const {
    std::vector<std::string> words;
    for (const host::TextOutputCall &c : console.Calls()) {
      switch (c.kind) {
        case host::TextOutputCall::kReset: words.push_back("reset"); break;
        case host::TextOutputCall::kOutputString: words.push_back("out"); break;
        case host::TextOutputCall::kTestString: words.push_back("test"); break;
        case host::TextOutputCall::kQueryMode: words.push_back("query " + std::to_string(c.arg0)); break;
        case host::TextOutputCall::kSetMode: words.push_back("setmode " + std::to_string(c.arg0)); break;
        case host::TextOutputCall::kSetAttribute: words.push_back("attr " + std::to_string(c.arg0)); break;
        case host::TextOutputCall::kClearScreen: words.push_back("clear"); break;
        case host::TextOutputCall::kSetCursorPosition:
          words.push_back("pos " + std::to_string(c.arg0) + "," + std::to_string(c.arg1));
          break;
        case host::TextOutputCall::kEnableCursor: words.push_back(c.arg0 ? "cursor on" : "cursor off"); break;
      }
    }
    return words;
  }

  // TRUE when some OutputString covered the cell (narrow text only).
  bool Written(UINTN column, UINTN row) const {
    for (const Output &o : Outputs())
      if (o.Row == row && column >= o.Column && column < o.Column + o.Text.size()) return true;
    return false;
  }

  // Flushes the whole image and forgets the console's calls.
  void FlushAll() {
    MarkScreenRowsDirty(0, ScreenRows - 1);
    FlushScreenBuffer();
    console.ClearCalls();
  }

  void SetCell(UINTN column, UINTN row, char16_t c, UINT8 attribute) {
    ActiveScreenBuffer->Characters[row * ScreenColumns + column] = c;
    ActiveScreenBuffer->Attributes[row * ScreenColumns + column] = attribute;
  }

  std::u16string RowText(UINTN row, UINTN from, UINTN to) const {
    std::u16string s;
    for (UINTN c = from; c < to; ++c) s += ActiveScreenBuffer->Characters[row * ScreenColumns + c];
    return s;
  }

  host::Platform platform;
  host::TextOutput console;
  uint64_t mark = 0;
};

}  // namespace screen_test
