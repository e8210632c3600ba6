// The text console: cursor movement, wrapping and scrolling as one table, the
// attributes of cells, the mode table and the call log.
#include <gtest/gtest.h>

#include "platform/console/text_output.h"
#include "platform/platform.h"

namespace {

using host::TextOutput;
using host::TextOutputCall;

// A 5 x 3 console with "aaaaa", "bbbbb", "ccccc"-style rows is small enough to
// reach every edge in a few characters.
TEST(TextOutput, OutputStringMovesWrapsAndScrollsLikeAConsole) {
  // Each row of the table runs on its own fresh console with the cursor at column 0, row 0, so the
  // expected position and scroll count are totals for that one string.
  struct Case {
    const char *what;
    // The codes \xFFF1 and \xFFF0 inside a string print nothing; they switch the characters after
    // them to wide and to narrow.
    std::u16string text;
    // All three rows end in a newline, blank ones included, so "abc" reads back as "abc\n\n\n". A
    // wide glyph appears once here although it moves the cursor by two columns.
    std::string screen;  // rows, trailing blanks trimmed
    INT32 column, row;
    // Filling the last row counts as a scroll at once: "\n\nabcde" writes five cells on row 2, the
    // cursor wraps past the bottom, the text moves up to row 1 and the cursor stays on row 2,
    // which gives one scroll.
    uint64_t scrolls;
  } cases[] = {
      {"plain", u"abc", "abc\n\n\n", 3, 0, 0},
      {"last column wraps the cursor", u"abcde", "abcde\n\n\n", 0, 1, 0},
      {"wrap continues on the next row", u"abcdefg", "abcde\nfg\n\n", 2, 1, 0},
      {"CR returns, LF goes down", u"ab\r\ncd", "ab\ncd\n\n", 2, 1, 0},
      {"LF alone keeps the column", u"ab\ncd", "ab\n  cd\n\n", 4, 1, 0},
      {"CR overwrites", u"abc\rX", "Xbc\n\n\n", 1, 0, 0},
      {"BS moves back without erasing", u"abc\b", "abc\n\n\n", 2, 0, 0},
      {"BS then a character replaces", u"abc\bZ", "abZ\n\n\n", 3, 0, 0},
      {"BS stops at column 0", u"\b\bq", "q\n\n\n", 1, 0, 0},
      {"LF on the last row scrolls", u"1\r\n2\r\n3\r\n4", "2\n3\n4\n", 1, 2, 1},
      {"the bottom-right cell scrolls", u"\n\nabcde", "\nabcde\n\n", 0, 2, 1},
      {"wide glyphs take two cells", u"\xFFF1\x4E2D\x6587", "\u4e2d\u6587\n\n\n", 4, 0, 0},
      {"a wide glyph never splits at the edge", u"abcd\xFFF1\x4E2D", "abcd\n\u4e2d\n\n", 2, 1, 0},
      {"narrow switches back", u"\xFFF1\x4E2D\xFFF0x", "\u4e2dx\n\n\n", 3, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TextOutput out;
    // The single entry is in force without a SetMode call, and the wrapping cases rely on its 5
    // columns.
    out.SetModes({{5, 3}});
    EXPECT_EQ(out.Protocol()->OutputString(out.Protocol(), c.text.c_str()), EFI_SUCCESS);
    EXPECT_EQ(out.ScreenText(), c.screen);
    EXPECT_EQ(out.ModeRecord().CursorColumn, c.column);
    EXPECT_EQ(out.ModeRecord().CursorRow, c.row);
    EXPECT_EQ(out.ScrollCount(), c.scrolls);
  }
}

TEST(TextOutput, CellsKeepTheAttributeTheyWereWrittenIn) {
  TextOutput out;
  out.SetModes({{4, 2}});
  auto *p = out.Protocol();
  // The macro puts the foreground in the low four bits and the background above them: yellow 0xE
  // on blue 0x1 gives 0x1E, and white 0xF on red 0x4 gives 0x4F below.
  ASSERT_EQ(p->SetAttribute(p, EFI_TEXT_ATTR(EFI_YELLOW, EFI_BLUE)), EFI_SUCCESS);
  p->OutputString(p, u"ab");
  p->SetAttribute(p, EFI_TEXT_ATTR(EFI_WHITE, EFI_RED));
  p->OutputString(p, u"c");
  EXPECT_EQ(out.AttributeAt(0, 0), 0x1E);
  EXPECT_EQ(out.AttributeAt(1, 0), 0x1E);
  EXPECT_EQ(out.AttributeAt(2, 0), 0x4F);
  EXPECT_EQ(out.AttributeAt(3, 0), 0x07) << "untouched cells keep the cleared attribute";
  // The cursor stands at column 3 of row 0. CR takes it to column 0, the first LF to row 1, and
  // the second LF finds no row below in this 4 x 2 mode, so the screen scrolls once.
  p->OutputString(p, u"\r\n\n");  // scrolls: the new row is blank in the current attribute
  EXPECT_EQ(out.AttributeAt(0, 1), 0x4F);
  EXPECT_EQ(out.CharAt(0, 1), u' ');
  // Bit 7 lies outside the valid attributes. The refused call must leave the current 0x4F in
  // place.
  EXPECT_EQ(p->SetAttribute(p, 0x80), EFI_UNSUPPORTED);
  EXPECT_EQ(out.ModeRecord().Attribute, 0x4F);
  // Clearing paints the cells in the current attribute rather than the initial 0x07, and takes the
  // cursor back to column 0.
  ASSERT_EQ(p->ClearScreen(p), EFI_SUCCESS);
  EXPECT_EQ(out.AttributeAt(3, 1), 0x4F);
  EXPECT_EQ(out.ModeRecord().CursorColumn, 0);
}

TEST(TextOutput, ModesCursorAndTheModeRecord) {
  TextOutput out;
  auto *p = out.Protocol();
  UINTN cols = 0, rows = 0;
  // MaxMode is a count, so the highest mode number is 2 and a query for mode 3 is refused.
  EXPECT_EQ(p->Mode->MaxMode, 3);
  ASSERT_EQ(p->QueryMode(p, 2, &cols, &rows), EFI_SUCCESS);
  EXPECT_EQ(cols, 100u);
  EXPECT_EQ(rows, 31u);
  EXPECT_EQ(p->QueryMode(p, 3, &cols, &rows), EFI_UNSUPPORTED);
  ASSERT_EQ(p->SetMode(p, 2), EFI_SUCCESS);
  EXPECT_EQ(out.Columns(), 100u);
  EXPECT_EQ(p->Mode->Mode, 2);

  // Positions count from zero, so 99 and 30 are the last column and row of the 100 x 31 mode.
  EXPECT_EQ(p->SetCursorPosition(p, 99, 30), EFI_SUCCESS);
  EXPECT_EQ(p->Mode->CursorColumn, 99);
  EXPECT_EQ(p->SetCursorPosition(p, 100, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(p->SetCursorPosition(p, 0, 31), EFI_UNSUPPORTED);
  // Both refused moves leave the cursor at its last accepted position.
  EXPECT_EQ(p->Mode->CursorRow, 30);
  EXPECT_EQ(p->EnableCursor(p, FALSE), EFI_SUCCESS);
  EXPECT_FALSE(p->Mode->CursorVisible);

  // A board without the 100 x 31 mode, and one whose 80 x 50 mode fails.
  out.SetModes({{80, 25}, {80, 50, EFI_UNSUPPORTED}});
  // The failing mode still counts towards MaxMode. Mode 1 therefore exists but answers with its
  // scripted status, while mode 2 is simply out of range.
  EXPECT_EQ(p->Mode->MaxMode, 2);
  EXPECT_EQ(p->QueryMode(p, 1, &cols, &rows), EFI_UNSUPPORTED);
  EXPECT_EQ(p->SetMode(p, 1), EFI_UNSUPPORTED);
  EXPECT_EQ(p->SetMode(p, 2), EFI_UNSUPPORTED);
  // The console was in mode 2 before its table was replaced, a number the new table no longer has.
  EXPECT_EQ(p->Mode->Mode, 0);
  p->SetAttribute(p, 0x1F);
  ASSERT_EQ(p->Reset(p, FALSE), EFI_SUCCESS);
  EXPECT_EQ(p->Mode->Attribute, 0x07);
}

TEST(TextOutput, TheCallLogShowsEveryCallAndWhereItWrote) {
  TextOutput out;
  auto *p = out.Protocol();
  p->SetCursorPosition(p, 10, 4);
  p->SetAttribute(p, 0x71);
  p->OutputString(p, u"Main");
  p->SetCursorPosition(p, 0, 5);
  p->OutputString(p, u"Advanced");
  ASSERT_EQ(out.CountCalls(TextOutputCall::kOutputString), 2u);
  const auto &calls = out.Calls();
  // The log holds calls of all kinds in the order they were made, so the two strings sit at
  // indexes 2 and 4.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].kind, TextOutputCall::kSetCursorPosition);
  EXPECT_EQ(calls[0].arg0, 10u);
  EXPECT_EQ(calls[0].arg1, 4u);
  EXPECT_EQ(calls[2].text, u"Main");
  // An output entry holds the cursor from before the write: column 10, not the 14 where "Main"
  // ends.
  EXPECT_EQ(calls[2].column, 10);
  EXPECT_EQ(calls[2].row, 4);
  EXPECT_EQ(calls[2].attribute, 0x71);
  EXPECT_EQ(calls[4].row, 5);
  EXPECT_EQ(out.RowText(4, true), std::string(10, ' ') + "Main");
  out.ClearCalls();
  EXPECT_TRUE(out.Calls().empty());
}

TEST(TextOutput, InstallsItsProtocolAndDevicePathThroughBootServices) {
  // Declared ahead of the console, so it is destroyed after it and the boot services outlive their
  // user.
  host::Platform platform;
  EFI_BOOT_SERVICES *bs = platform.BootServices();
  TextOutput out;
  host::DevicePath path;
  path.Acpi(EFI_PNP_ID(0x0A03), 0).Pci(2, 0);
  out.SetDevicePath(path);
  // A null handle asks the boot services to create a new one during the install.
  EFI_HANDLE h = nullptr;
  ASSERT_EQ(out.Install(bs, &h), EFI_SUCCESS);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(out.Handle(), h);
  // The two protocols are the text output and the device path, which is why the path is set before
  // Install.
  EXPECT_EQ(platform.handles().ProtocolsOn(h).size(), 2u);
  VOID *iface = nullptr;
  ASSERT_EQ(bs->HandleProtocol(h, &EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID, &iface), EFI_SUCCESS);
  EXPECT_EQ(iface, out.Protocol());
  ASSERT_EQ(bs->HandleProtocol(h, &EFI_DEVICE_PATH_PROTOCOL_GUID, &iface), EFI_SUCCESS);
  EXPECT_EQ(host::DevicePathBytes(static_cast<EFI_DEVICE_PATH_PROTOCOL *>(iface)), path.size());
  EXPECT_EQ(out.Install(bs, &h), EFI_ALREADY_STARTED);
  ASSERT_EQ(out.Uninstall(), EFI_SUCCESS);
  // A handle ceases to exist once its last protocol is removed.
  EXPECT_FALSE(platform.handles().IsHandle(h));
}

}  // namespace

TEST(TextOutput, ALimitedCallLogKeepsTheNewestCalls) {
  TextOutput out;
  auto *p = out.Protocol();
  out.SetCallLogLimit(8);
  // The last pass has i = 99, so the newest move goes to column 9, where "last" then starts.
  for (UINTN i = 0; i < 100; ++i) p->SetCursorPosition(p, i % 10, 0);
  p->OutputString(p, u"last");
  const auto &calls = out.Calls();
  ASSERT_FALSE(calls.empty());
  // Only the upper bound is fixed here, so the log may hold fewer than 8 entries after it drops
  // old ones.
  EXPECT_LE(calls.size(), 8u);
  EXPECT_EQ(calls.back().text, u"last");
  EXPECT_EQ(calls[calls.size() - 2].arg0, 9u) << "the newest calls stay, in order";
  EXPECT_EQ(out.RowText(0, true), std::string(9, ' ') + "last");
}
