// The post-message area, its repack and move, the graphics-output helpers and
// the version-line patch, on the host machine with the driver started.
#include <ostream>

#include "engine/hii_strings.h"
#include "engine/store/variable_cache.h"
#include "platform/devices/platform_version/platform_version.h"
#include "post/screen/progress_bar.h"
#include "tests/post_keys/post_fixture.h"
#include "uefi/protocols/graphics_output.h"

namespace post_test {
namespace {

// An empty 80 x 25 text screen with the engine-entry area (rows 0..24,
// columns 0..79), not yet shown.
class PostArea : public PostTest {
 protected:
  // Runs after the base set-up, so whatever the driver's start left in these globals is
  // overwritten and a case begins from a blank buffer with the cursor at row 0, column 0.
  void SetUp() override {
    PostTest::SetUp();
    ScreenRows = 25;
    ScreenColumns = 80;
    ClearScreenBuffer();
    PostAreaLeft = PostAreaTop = PostCursorRow = PostCursorColumn = 0;
    // This is the index of the last row, 24 on a 25-row screen, while PostAreaColumns below is a
    // count. Mixing the two up shifts the scroll by one row.
    PostAreaRows = 24;
    PostAreaColumns = 80;
    // While this is 0 the cases read the text from the screen buffer; a case that wants it on the
    // console sets it to 1 first.
    TextPostScreenShown = 0;
  }
};

// The texts are printed in order with one mode. Mode 0 goes on at the cursor, mode 1 gives each
// message a row of its own. Only the rows listed are compared, and column and row are the cursor
// after the last text.
struct MessageCase {
  const char *name;
  UINTN mode;
  std::vector<std::u16string> texts;
  std::vector<std::pair<UINTN, std::u16string>> rows;
  UINT64 column, row;
};
void PrintTo(const MessageCase &c, std::ostream *os) { *os << c.name; }

// Gives mA, mB and so on, one letter per message; n stays at 26 or below, as the next character
// after Z is no letter.
std::vector<std::u16string> Numbered(int n) {
  std::vector<std::u16string> out;
  for (int i = 0; i < n; ++i) out.push_back(u"m" + std::u16string(1, char16_t(u'A' + i)));
  return out;
}

// The cursor may rest one row past the screen: 26 messages on 25 rows scroll once, so mA is lost,
// mZ stands on row 24 and the cursor is at 25. The scroll thus waits for the next message. In the
// wrap case 3 + 78 characters fill columns 0 to 79 and leave one for row 1. In the last case
// "last" is on row 24 and "more" falls on row 25, is clipped, and the scroll then lifts "last" to
// row 23, yet the column still counts the four clipped characters.
const MessageCase kMessages[] = {
    {"ContinuesAtTheCursor", 0, {u"abc", u"def"}, {{0, u"abcdef"}}, 6, 0},
    {"CrOverwritesTheRowStart", 0, {u"hello\rHE"}, {{0, u"HEllo"}, {1, u""}}, 2, 0},
    {"LfGoesToTheNextRow", 0, {u"ab\ncd"}, {{0, u"ab"}, {1, u"cd"}}, 2, 1},
    {"CrLfIsOneRow", 0, {u"ab\r\ncd"}, {{0, u"ab"}, {1, u"cd"}, {2, u""}}, 2, 1},
    {"LongTextWraps", 0, {std::u16string(85, u'x')}, {{0, std::u16string(80, u'x')}, {1, u"xxxxx"}}, 5, 1},
    {"WrapStartsFromTheCursor", 0, {u"abc", std::u16string(78, u'y')}, {{0, u"abc" + std::u16string(77, u'y')}, {1, u"y"}}, 1, 1},
    {"MessagesTakeARowEach", 1, {u"one", u"two"}, {{0, u"one"}, {1, u"two"}}, 0, 2},
    {"MessageWithLfTakesTwoRows", 1, {u"one\ntwo", u"three"}, {{0, u"one"}, {1, u"two"}, {2, u"three"}}, 0, 3},
    {"MessagesScrollAtTheBottom", 1, Numbered(26), {{0, u"mB"}, {23, u"mY"}, {24, u"mZ"}}, 0, 25},
    {"AtCursorTextBelowTheScreenIsClippedThenScrolled", 0, {std::u16string(24, u'\n') + u"last\nmore"}, {{23, u"last"}, {24, u""}}, 4, 24},
};

class Messages : public PostArea, public ::testing::WithParamInterface<MessageCase> {};

// The rows are read only after the last text, so a scroll caused by a later message counts in the
// rows expected for an earlier one.
TEST_P(Messages, LandWhereTheCursorAndLineBreaksSay) {
  const MessageCase &c = GetParam();
  for (const auto &t : c.texts) PrintPostMessage(t.c_str(), c.mode);
  for (const auto &[row, text] : c.rows) EXPECT_EQ(ScreenRow(row), text) << "row " << row;
  EXPECT_EQ(PostCursorColumn, c.column);
  EXPECT_EQ(PostCursorRow, c.row);
}

INSTANTIATE_TEST_SUITE_P(Post, Messages, ::testing::ValuesIn(kMessages),
                         [](const ::testing::TestParamInfo<MessageCase> &p) { return std::string(p.param.name); });

// Reads the simulated console and not the screen buffer, which shows that printing alone is enough
// once the screen is shown, with no separate redraw.
TEST_F(PostArea, ShownMessagesReachTheConsoleAtOnce) {
  TextPostScreenShown = 1;
  PrintPostMessage(u"Hello board", POST_MESSAGE_SCROLL);
  EXPECT_EQ(machine->text_output()->RowText(0, true), "Hello board");
}

TEST_F(PostArea, ABufferWiderThanTheConsoleIsRepackedToIt) {
  // Three rows written on a 100 x 31 image, then the console turns out to be
  // 80 x 25.
  ScreenRows = 31;
  // The buffer is cleared after the new size is set, because the rows are laid out by the column
  // count; the area globals then follow the same 100 x 31 size.
  ScreenColumns = 100;
  ClearScreenBuffer();
  PostAreaRows = 30;
  PostAreaColumns = 100;
  // Each row is 4 + 90 + 3 = 97 characters, so it fits in 100 columns but not in 80. The END mark
  // lies wholly in the part that must go.
  for (int r = 0; r < 3; ++r) DrawString(0, r, (u"row" + std::u16string(1, char16_t(u'0' + r)) + std::u16string(90, u'.') + u"END").c_str(), 7);
  PostCursorRow = 3;
  // The console has to be in its 80 x 25 mode before InitPostScreen runs, since that call takes
  // the new buffer size from it.
  machine->text_output()->Protocol()->SetMode(machine->text_output()->Protocol(), 0);
  InitPostScreen();
  EXPECT_EQ(ScreenColumns, 80);
  EXPECT_EQ(ScreenRows, 25);
  // 4 + 76 characters make up the 80 columns. The rest is cut and not wrapped, and row 3 staying
  // empty below confirms it. A plain copy of the old cells without regard to the row width would
  // start row 1 in the middle of row 0's text.
  for (int r = 0; r < 3; ++r) EXPECT_EQ(ScreenRow(r), u"row" + std::u16string(1, char16_t(u'0' + r)) + std::u16string(76, u'.'));
  EXPECT_EQ(ScreenRow(3), u"");
  EXPECT_EQ(PostAreaRows, 24u);
  EXPECT_EQ(PostAreaColumns, 80u);
  // The repacked rows are also drawn: the console itself holds row 2, cut at the same column.
  EXPECT_EQ(machine->text_output()->RowText(2, true), "row2" + std::string(76, '.'));
}

TEST_F(PostArea, TheAreaMovesBelowTheLogoAndNeverPastTheLastRow) {
  // Larger than the 25 x 80 screen on purpose, so that the move has to bring the area back inside
  // it as well.
  PostAreaRows = 31;
  PostAreaColumns = 100;
  for (int r = 0; r < 10; ++r) DrawString(0, r, (u"r" + std::u16string(1, char16_t(u'0' + r))).c_str(), 7);
  PostCursorRow = 10;
  // Ten rows do not fit below row 20 of 25: the newest five end on the last row.
  MovePostArea(20);
  EXPECT_EQ(PostAreaTop, 20u);
  // Rows 20 to 24 hold five lines, so r0 to r4 are dropped and r5 to r9 stay. The cursor ends at
  // 20 + 5 = 25, one past the last row, which makes the next message scroll.
  EXPECT_EQ(PostCursorRow, 25u);
  EXPECT_EQ(ScreenRow(20), u"r5");
  EXPECT_EQ(ScreenRow(24), u"r9");
  // Rows 5 and 9 held r5 and r9 before the move. They must be blank now, or the text would appear
  // twice.
  EXPECT_EQ(ScreenRow(5), u"");
  EXPECT_EQ(ScreenRow(9), u"");
  // The oversized 31 and 100 are cut to the last screen row and the screen width. The row value is
  // 24 even though the area now starts at row 20.
  EXPECT_EQ(PostAreaRows, 24u);
  EXPECT_EQ(PostAreaColumns, 80u);
  // The move also marks the text screen as shown, although the set-up left it at 0.
  EXPECT_EQ(TextPostScreenShown, 1);
  // Later calls move nothing.
  MovePostArea(2);
  EXPECT_EQ(PostAreaTop, 20u);
  // A scroll stays inside the screen.
  PrintPostMessage(u"next", POST_MESSAGE_SCROLL);
  // The cursor stood at 25, so this message scrolls first and then lands on row 24, not below the
  // buffer.
  EXPECT_EQ(ScreenRow(24), u"next");
}

TEST_F(PostArea, TheAreaMovesDownWhenItFits) {
  // The two rows get different attributes so that the checks can tell whether colours travel with
  // their characters.
  DrawString(0, 0, u"first", 0x1F);
  DrawString(0, 1, u"second", 7);
  PostCursorRow = 2;
  MovePostArea(4);
  EXPECT_EQ(ScreenRow(0), u"");
  EXPECT_EQ(ScreenRow(4), u"first");
  EXPECT_EQ(ScreenRow(5), u"second");
  // Attributes are one flat array, so the first cell of row 4 is at 4 * 80 = 320. The vacated cell
  // 0 goes back to 0x07 and does not keep 0x1F.
  EXPECT_EQ(ActiveScreenBuffer->Attributes[4 * 80], 0x1F);
  EXPECT_EQ(ActiveScreenBuffer->Attributes[0], 0x07);
  // The cursor moves by the same distance as the text, 2 + 4 = 6, so the next message follows the
  // second row.
  EXPECT_EQ(PostCursorRow, 6u);
}

TEST_F(PostArea, WhileBootingTheTextScreenIsOnlyCleared) {
  PostStatus = POST_STATUS_BOOTING;
  // Taken as a base because the driver's start may have cleared the screen already; only the
  // difference of one counts.
  size_t clears = ClearScreens();
  ShowTextPostScreen();
  EXPECT_EQ(ClearScreens(), clears + 1);
  EXPECT_EQ(PostStatus, POST_STATUS_BOOTING);
  EXPECT_EQ(TextPostScreenShown, 0);
}

// --- Graphics output ------------------------------------------------------

TEST_F(PostTest, ClosestModeTakesTheLaterOfEqualModesAndSkipsFailingOnes) {
  host::GraphicsOutput &gop = *machine->graphics_output();
  ASSERT_EQ(GraphicsOutput, gop.Protocol());
  // Modes 1 and 2 match equally well and the later index wins. Starting in mode 0 makes sure that
  // the result comes from a real mode change.
  gop.SetModes({{800, 600}, {1024, 768}, {1024, 768}}, 0);
  UINT64 w = 1024, h = 768;
  EXPECT_EQ(SetClosestGopMode(&w, &h), EFI_SUCCESS);
  EXPECT_EQ(gop.Protocol()->Mode->Mode, 2u);
  EXPECT_EQ(w, 1024u);
  EXPECT_EQ(h, 768u);

  host::GraphicsMode failing{1024, 768};
  failing.query_status = EFI_DEVICE_ERROR;
  // The exact match at index 0 fails its query and is passed over. From 1024 x 768, mode 1 is off
  // by 256 and 256, mode 2 by 384 and 288, so mode 1 wins. The wanted size is still in w and h
  // from the first call.
  gop.SetModes({failing, {1280, 1024}, {640, 480}}, 2);
  EXPECT_EQ(SetClosestGopMode(&w, &h), EFI_SUCCESS);
  EXPECT_EQ(gop.Protocol()->Mode->Mode, 1u);

  UINT64 rw = 0, rh = 0;
  // The resolution follows the mode just set, not the 1024 x 768 that was asked for.
  GetScreenResolution(&rw, &rh);
  EXPECT_EQ(rw, 1280u);
  EXPECT_EQ(rh, 1024u);
}

TEST_F(PostTest, AClosestModeThatCannotBeSetIsReportedAndTheModeStays) {
  host::GraphicsOutput &gop = *machine->graphics_output();
  host::GraphicsMode refused{1024, 768};
  // The mode answers its query and is the best match, so the failure comes only when it is set.
  // The error is handed to the caller, not hidden behind a fallback to 800 x 600.
  refused.set_status = EFI_DEVICE_ERROR;
  gop.SetModes({{800, 600}, refused}, 0);
  UINT64 w = 1024, h = 768;
  EXPECT_EQ(SetClosestGopMode(&w, &h), EFI_DEVICE_ERROR);
  EXPECT_EQ(gop.Protocol()->Mode->Mode, 0u);

  // No mode answers: nothing to set, nothing failed.
  host::GraphicsMode silent{1024, 768};
  silent.query_status = EFI_DEVICE_ERROR;
  gop.SetModes({silent}, 0);
  EXPECT_EQ(SetClosestGopMode(&w, &h), EFI_SUCCESS);
}

TEST_F(PostTest, AQuietBootScreenIsSavedAndPutBackInItsMode) {
  host::GraphicsOutput &gop = *machine->graphics_output();
  // Without quiet boot there is no picture worth keeping, so the save returns null and a caller
  // has to allow for that.
  QuietBootActive = 0;
  UINT64 w = 0, h = 0;
  EXPECT_EQ(SaveGopScreen(&w, &h), nullptr);
  QuietBootActive = 1;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *saved = SaveGopScreen(&w, &h);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(w, gop.Width());
  // Noted here because the restore is given only the pixels and their size, no mode number. The
  // line below then leaves this mode, whichever it was, so that the restore has something to undo.
  UINT32 mode = gop.Protocol()->Mode->Mode;
  gop.Protocol()->SetMode(gop.Protocol(), mode == 0 ? 1 : 0);
  RestoreGopScreen(saved, w, h);
  EXPECT_EQ(gop.Protocol()->Mode->Mode, mode);
}

// --- Version line ----------------------------------------------------------

class VersionLine : public PostTest {
 protected:
  // The base start has already built a language list. It is replaced by the single entry of this
  // fixture, and the pointer and the count must change together.
  void SetUp() override {
    PostTest::SetUp();
    LanguageList = &english;
    LanguageCount = 1;
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(version.Install(machine->BootServices(), &handle), EFI_SUCCESS);
  }
  void SetLine(const CHAR16 *text) { ASSERT_NE(SetHiiString(ENGINE_STRING_HANDLE, VERSION_LINE_TOKEN, u"en-US", text), INVALID_STRING_TOKEN); }
  // Copies the text before freeing it. A missing string becomes "(null)", which fails a comparison
  // with a readable message, where building a string from null would be undefined.
  std::u16string Line() {
    CHAR16 *s = GetHiiString(ENGINE_STRING_HANDLE, VERSION_LINE_TOKEN, u"en-US");
    std::u16string out = s != nullptr ? s : u"(null)";
    FreeAndClear(&s);
    return out;
  }
  // The casts only fit the field types: both codes are literals, so nothing may write to them or
  // free them.
  LANGUAGE_ENTRY english = {const_cast<CHAR8 *>("en-US"), const_cast<CHAR16 *>(u"en-US"), nullptr, 0};
  host::PlatformVersion version;
};

TEST_F(VersionLine, DigitsAndYearComeFromTheVersionRecord) {
  SetLine(u"Version 0.00.0000. Copyright (C) 0000. All rights reserved.");
  // The first nine characters, 1.23.4567, go over 0.00.0000 and the four after the last dot go
  // over the year. Both parts are as long as what they replace, so the text around them keeps its
  // place.
  version.SetRecord(18, "1.23.4567.2024");
  PatchVersionString();
  EXPECT_EQ(Line(), u"Version 1.23.4567. Copyright (C) 2024. All rights reserved.");
}

TEST_F(VersionLine, AShortRecordOrLineOrNoRecordChangesNothing) {
  const CHAR16 *line = u"Version 0.00.0000. Copyright (C) 0000. All rights reserved.";
  SetLine(line);
  // One digit short of a full record, 13 characters for 14. The line stays whole: not even the
  // version digits, which are all there, are patched.
  version.SetRecord(18, "1.23.4567.202");
  PatchVersionString();
  EXPECT_EQ(Line(), line);
  version.RemoveRecord(18);
  PatchVersionString();
  EXPECT_EQ(Line(), line);
  SetLine(u"Version 0.00.0000. Copyright (C) 00");
  // The full record is back, so the line, which ends after two digits of its year, is the one
  // reason left to change nothing. Its version field stays as it was too.
  version.SetRecord(18, "1.23.4567.2024");
  PatchVersionString();
  EXPECT_EQ(Line(), u"Version 0.00.0000. Copyright (C) 00");
}

// --- Progress bar ----------------------------------------------------------

namespace progress {

// Turns quiet boot on or off in the engine's setup record (stored and cached).
void SetQuietBoot(UINT8 on) {
  // Begins with zeros and takes over the stored record only if its size is right, so the other
  // settings survive and a record of another size is never copied past the end.
  std::vector<uint8_t> record(ENGINE_SETUP_RECORD_SIZE, 0);
  UINTN size = 0;
  VOID *old = GetVariableByIndex(VAR_INDEX_ENGINE_SETUP, &size);
  if (old != nullptr && size == record.size()) std::memcpy(record.data(), old, size);
  FreeAndClear(&old);
  record[ENGINE_SETUP_QUIET_BOOT_OFFSET] = on;
  // A failure here returns from this helper alone: the cache below stays as it was and the calling
  // test goes on.
  ASSERT_EQ(SetVariableByIndex(VAR_INDEX_ENGINE_SETUP, record.data(), record.size()), EFI_SUCCESS);
  // The cached copy is changed too, so that a reader of the cache and a reader of the store see
  // the same setting. The size check keeps the write at the offset inside the buffer.
  if (gVariableCache != nullptr && gVariableCacheCount > VAR_INDEX_ENGINE_SETUP) {
    VARIABLE_CACHE_ENTRY &entry = gVariableCache[VAR_INDEX_ENGINE_SETUP];
    if (entry.Buffer != nullptr && entry.Size == ENGINE_SETUP_RECORD_SIZE)
      static_cast<UINT8 *>(entry.Buffer)[ENGINE_SETUP_QUIET_BOOT_OFFSET] = on;
  }
}

// The quiet value is written to the setup record and is also what QuietBootActive must equal after
// the screen starts.
struct BarCase {
  const char *name;
  UINT8 quiet;
  bool painted;
};
const BarCase kBars[] = {{"QuietBootPaintsTheFirstStep", 1, true}, {"TheTextScreenLeavesTheBarUndrawn", 0, false}};

class ProgressBarAtPostStart : public PostTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(ProgressBarAtPostStart, ABarStartedBeforeThePostScreen) {
  host::GraphicsOutput &gop = *machine->graphics_output();
  SetQuietBoot(GetParam().quiet);
  // Four steps of 100 pixels; the first is drawn when the screen allows it.
  ASSERT_EQ(StartPostProgressBar(100, 200, 400, 20, 4), EFI_SUCCESS);
  // The order matters: the setup record and the bar must both be in place first, as this call sets
  // QuietBootActive from the record and decides whether the waiting bar may be drawn.
  InitPostScreen();
  ASSERT_EQ(QuietBootActive, GetParam().quiet);
  // The bar covers x 100 to 499 and y 200 to 219, and its first step ends at x 199. So x 150 lies
  // in the filled part, x 350 in the empty part, and (101, 201) on the frame near the corner.
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL filled = gop.BltPixelAt(150, 210), empty = gop.BltPixelAt(350, 210),
                                      border = gop.BltPixelAt(101, 201);
  if (GetParam().painted) {
    EXPECT_EQ(PostProgressBar()->FilledWidth, 100u);
    EXPECT_EQ(filled.Green, 0xC0);
    EXPECT_EQ(border.Green, 0xC0);
    EXPECT_EQ(empty.Green, 0x00);
  } else {
    // The start call succeeded in this case too; the bar exists but is barred from drawing, so the
    // pixel must not have the fill colour.
    EXPECT_EQ(PostProgressBar()->DrawingAllowed, 0);
    EXPECT_NE(filled.Green, 0xC0);
  }
}

INSTANTIATE_TEST_SUITE_P(Post, ProgressBarAtPostStart, ::testing::ValuesIn(kBars),
                         [](const ::testing::TestParamInfo<BarCase> &p) { return std::string(p.param.name); });

}  // namespace progress

}  // namespace
}  // namespace post_test
