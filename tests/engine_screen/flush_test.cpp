// The flush: what reaches the console after a change to the image.
#include <functional>
#include <random>

#include "screen_fixture.h"

using namespace screen_test;

namespace {

constexpr UINT8 kText = 0x07;
constexpr UINT8 kOther = 0x1F;

// One row of the flush table. A null before leaves the freshly cleared image as the starting
// picture, and a null change leaves the dirty range empty. The list in expected covers only the
// flush that follows the change.
struct FlushCase {
  const char *name;
  // Prepares the image (flushed before the change) and then changes it.
  std::function<void(ScreenTest &)> before;
  std::function<void(ScreenTest &)> change;
  std::vector<Output> expected;
};

class FlushTable : public ScreenTest {
 public:
  // The order matters: the first flush brings the console in step with the prepared image, so the
  // second has only the change to write. The comparison relies on FlushAll leaving no recorded
  // output behind.
  void Run(const FlushCase &c) {
    SCOPED_TRACE(c.name);
    ClearScreenBuffer();
    if (c.before) c.before(*this);
    FlushAll();
    if (c.change) c.change(*this);
    FlushScreenBuffer();
    EXPECT_EQ(Outputs(), c.expected);
    // The range has to be empty after each case, including the one where nothing was dirty and the
    // one whose range was set backwards.
    EXPECT_EQ(DirtyFirstRow, SCREEN_ROW_NONE);
    EXPECT_EQ(DirtyLastRow, SCREEN_ROW_NONE);
  }
};

// The attribute change at cell 60 ends a run there, so cells 0-59 and 60-99 are compared and
// written separately.
void Row60(ScreenTest &t) {
  // Cells 0-59 of row 5 are one attribute, the rest of the row another.
  for (UINTN c = 0; c < 100; ++c) t.SetCell(c, 5, u'a', c < 60 ? kText : kOther);
}

TEST_F(FlushTable, WritesOnlyWhatChanged) {
  const std::u16string a60(60, u'a');
  std::u16string changed0to50(51, u'a');
  // Index equals column, since the string starts at cell 0. Its 51 characters end at the second
  // change, cell 50; the 9 added below extend it to cell 59, the end of the run.
  changed0to50[3] = u'X';
  changed0to50[50] = u'Y';
  std::u16string changed0to59 = changed0to50 + std::u16string(9, u'a');
  const FlushCase cases[] = {
      {"nothing dirty writes nothing", Row60, nullptr, {}},
      {"a dirty row without changes writes nothing", Row60, [](ScreenTest &) { MarkScreenRowsDirty(5, 5); }, {}},
      {"one character in the middle of a long run writes only that character", Row60,
       [](ScreenTest &t) {
         // Cell 30 has 30 unchanged cells before it and 29 after it in its run. Both stretches are
         // longer than 10, so neither is written along.
         t.SetCell(30, 5, u'X', kText);
         MarkScreenRowsDirty(5, 5);
       },
       {{30, 5, kText, u"X"}}},
      {"first change within 10 cells and a long unchanged tail: the head and the change", nullptr,
       [](ScreenTest &t) {
         // The cleared row is a single run of 100 cells. The first change is 3 cells from its
         // start, so writing begins at column 0; after cell 50 come 49 unchanged cells, more than
         // 10, so writing stops there with 51 characters.
         t.SetCell(3, 7, u'X', 0x07);
         t.SetCell(50, 7, u'Y', 0x07);
         MarkScreenRowsDirty(7, 7);
       },
       {{0, 7, 0x07, [] {
           std::u16string s(51, u' ');
           s[3] = u'X';
           s[50] = u'Y';
           return s;
         }()}}},
      {"a tail of 10 cells or fewer is written with the run", Row60,
       [](ScreenTest &t) {
         // These are the same two columns as in the case before, but this run ends at cell 59.
         // Only the 9 cells 51-59 follow the last change, so they go out too and the string has 60
         // characters.
         t.SetCell(3, 5, u'X', kText);
         t.SetCell(50, 5, u'Y', kText);
         MarkScreenRowsDirty(5, 5);
       },
       {{0, 5, kText, changed0to59}}},
      {"a run whose attribute changed is rewritten whole", Row60,
       [](ScreenTest &t) {
         // The characters stay the same and only the colour differs, so a comparison of characters
         // alone would miss this change.
         for (UINTN c = 0; c < 60; ++c) t.SetCell(c, 5, u'a', 0x2E);
         MarkScreenRowsDirty(5, 5);
       },
       {{0, 5, 0x2E, a60}}},
      {"a short run is written whole", nullptr,
       [](ScreenTest &t) {
         // The colour sets cells 20-25 apart from the cleared cells around them, which makes a run
         // of 6. The Z must be set after the loop, or the loop would overwrite it.
         for (UINTN c = 20; c < 26; ++c) t.SetCell(c, 2, u'b', kOther);
         t.SetCell(22, 2, u'Z', kOther);
         MarkScreenRowsDirty(2, 2);
       },
       {{20, 2, kOther, u"bbZbbb"}}},
      {"the bottom-right cell is never written", nullptr,
       [](ScreenTest &t) {
         // Both cells change, but a character put in the last cell of the last row would make the
         // console scroll, so the string ends at column 98.
         t.SetCell(98, 30, u'L', kText);
         t.SetCell(99, 30, u'R', kText);
         MarkScreenRowsDirty(30, 30);
       },
       {{98, 30, kText, u"L"}}},
      {"a range given backwards and past the screen is swapped and clipped", nullptr,
       [](ScreenTest &t) {
         // Swapped, the range is 29 to 500; clipped to the 31 rows of the screen, it is 29 to 30,
         // which still includes the changed row.
         t.SetCell(0, 30, u'Q', kText);
         DirtyFirstRow = 500;
         DirtyLastRow = 29;
       },
       {{0, 30, kText, u"Q"}}},
  };
  for (const FlushCase &c : cases) Run(c);
}

// Cells 20 and 40 are separate runs because the cells between them have another attribute, so each
// gets its own position. The colour is set once for all three strings; 0x1E is the 30 in the
// expected call.
TEST_F(ScreenTest, AttributeAndCursorCallsOnlyOnChange) {
  FlushAll();
  SetCell(20, 4, u'x', 0x1E);
  SetCell(40, 4, u'y', 0x1E);
  SetCell(0, 5, u'z', 0x1E);
  MarkScreenRowsDirty(4, 5);
  FlushScreenBuffer();
  // The cursor is hidden already; the console's attribute is not 0x1E.
  const std::vector<std::string> expected = {
      "attr 30", "pos 20,4", "out", "pos 40,4", "out", "pos 0,5", "out",
  };
  EXPECT_EQ(CallWords(), expected);
}

// The console calls of one flush against what the console already shows: a
// changed character in the console's colour is a position and a string.
TEST_F(ScreenTest, ASmallChangeTakesFewConsoleCalls) {
  const struct Case {
    const char *name;
    bool cursorShown;
    UINT8 consoleAttribute, cellAttribute;
    std::vector<std::string> calls;
  } cases[] = {
      {"one character", false, 0x07, 0x07, {"pos 20,4", "out"}},
      {"one character in another colour", false, 0x07, 0x1E, {"attr 30", "pos 20,5", "out"}},
      {"attribute 0 on a console of another colour", false, 0x07, 0x00, {"attr 0", "pos 20,6", "out"}},
      {"a shown cursor is hidden first", true, 0x07, 0x07, {"cursor off", "pos 20,7", "out"}},
  };
  UINTN row = 4;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Settles the previous case's row before the console's colour and cursor are set directly.
    // ClearCalls then drops those two setup calls, so that just the calls of the tested flush are
    // compared. Each case uses a new row, so its cell is a real change.
    FlushAll();
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gEngineST->ConOut;
    out->SetAttribute(out, c.consoleAttribute);
    out->EnableCursor(out, c.cursorShown ? TRUE : FALSE);
    console.ClearCalls();
    SetCell(20, row, u'q', c.cellAttribute);
    MarkScreenRowsDirty(row, row);
    FlushScreenBuffer();
    EXPECT_EQ(CallWords(), c.calls);
    EXPECT_EQ(console.CharAt(20, row), u'q');
    ++row;
  }
}

TEST_F(ScreenTest, TheConsoleShowsTheImageAfterRandomDrawing) {
  // The fixed seed repeats the same edits on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  const char16_t alphabet[] = {u'a', u'b', u' ', u'-'};
  for (int round = 0; round < 40; ++round) {
    for (int edit = 0; edit < 30; ++edit) {
      const UINTN row = random() % 31;
      const UINTN col = random() % 100;
      // Lengths of 1 to 40 from any column let strings run past the right edge, so clipping is
      // exercised as well.
      const UINTN len = 1 + random() % 40;
      const UINT8 attr = UINT8(random() % 4 == 0 ? 0x1F : 0x07);
      std::u16string s;
      for (UINTN i = 0; i < len; ++i) s += alphabet[random() % 4];
      DrawString(col, row, s.c_str(), attr);
      // For row 30 this range ends at 31, one past the screen, which the flush has to clip.
      MarkScreenRowsDirty(row, row + 1);
    }
    FlushScreenBuffer();
    ASSERT_EQ(console.ScrollCount(), 0u);
    for (UINTN row = 0; row < 31; ++row) {
      // The corner cell is left out because the image may change there while the console does not;
      // the last check of the test covers it.
      for (UINTN col = 0; col < (row == 30 ? 99u : 100u); ++col) {
        ASSERT_EQ(console.CharAt(col, row), ActiveScreenBuffer->Characters[row * 100 + col]) << "row " << row << " col " << col;
        ASSERT_EQ(console.AttributeAt(col, row), ActiveScreenBuffer->Attributes[row * 100 + col]) << "row " << row << " col " << col;
      }
    }
  }
  EXPECT_EQ(Written(99, 30), false);
}

TEST_F(ScreenTest, AWideCharacterReplacedByANarrowOneTakesTheNextCellAlong) {
  DrawString(40, 9, u"\x4E00", 0x07);  // cells 40 and 41 of a long run
  FlushAll();
  DrawString(40, 9, u"n", 0x07);
  MarkScreenRowsDirty(9, 9);
  FlushScreenBuffer();
  // The narrow character changes only cell 40 of the image, but the console's wide one covered
  // cell 41 too, so that cell must be written again. Its expected content is read from the image.
  const std::vector<Output> expected = {{40, 9, 0x07, std::u16string(u"n") + ActiveScreenBuffer->Characters[9 * 100 + 41]}};
  EXPECT_EQ(Outputs(), expected);

  // A wide character written where the console shows a wide one starting in
  // the next cell takes that next character along too.
  ClearScreenBuffer();
  FlushAll();
  // This character covers cells 41 and 42. The one drawn next covers 40 and 41 and so cuts it in
  // half, which is why cell 42 follows as a blank in the expected string.
  DrawString(41, 9, u"\x4E01", 0x07);
  FlushAll();
  DrawString(40, 9, u"\x4E02", 0x07);
  MarkScreenRowsDirty(9, 9);
  FlushScreenBuffer();
  ASSERT_EQ(Outputs().size(), 1u);
  EXPECT_EQ(Outputs()[0].Column, 40u);
  EXPECT_EQ(Outputs()[0].Text, std::u16string(u"\x4E02") + u" ");

  // A change only in the hidden half of a wide character shows nothing.
  FlushAll();
  ActiveScreenBuffer->Characters[9 * 100 + 41] = u'z';
  MarkScreenRowsDirty(9, 9);
  FlushScreenBuffer();
  EXPECT_TRUE(Outputs().empty());
}

TEST_F(ScreenTest, WithoutALineBufferThePlainFlushWritesEveryCell) {
  FlushAll();
  SetCell(5, 3, u'p', 0x1F);
  MarkScreenRowsDirty(3, 3);
  // From here on every pool allocation fails, so the flush cannot get its line buffer and writes
  // the dirty row one cell at a time: 100 strings for 100 columns.
  platform.pool().FailFrom(1);
  FlushScreenBuffer();
  platform.pool().ClearFailures();
  ASSERT_EQ(Outputs().size(), 100u);
  for (UINTN c = 0; c < 100; ++c) EXPECT_EQ(Outputs()[c].Column, c);
  EXPECT_EQ(console.CharAt(5, 3), u'p');
  EXPECT_EQ(console.AttributeAt(5, 3), 0x1F);
  EXPECT_EQ(console.AttributeAt(6, 3), 0x07);
  // The range stays: a later flush with memory does the normal work.
  EXPECT_EQ(DirtyFirstRow, 3);
  EXPECT_EQ(DirtyLastRow, 3);
}

TEST_F(ScreenTest, PlainFlushLeavesTheBottomRightCell) {
  FlushAll();
  MarkScreenRowsDirty(30, 30);
  platform.pool().FailFrom(1);
  FlushScreenBuffer();
  platform.pool().ClearFailures();
  // Row 30 has 100 cells, and 99 strings are written: the corner is skipped on this path too, so
  // nothing scrolls.
  EXPECT_EQ(Outputs().size(), 99u);
  EXPECT_EQ(console.ScrollCount(), 0u);
}

TEST_F(ScreenTest, NoConsoleNoWrites) {
  gEngineST->ConOut = nullptr;  // no console output
  ClearScreen();
  FlushScreenBuffer();
  // Of the three calls, only this one reports the absent console. All of them must return without
  // using the null pointer, and the image stays valid.
  EXPECT_EQ(SelectTextMode(), EFI_NOT_FOUND);
  EXPECT_TRUE(CallWords().empty());
  EXPECT_EQ(ActiveScreenBuffer->Signature, SCREEN_ACTIVE_SIGNATURE);
}

TEST_F(ScreenTest, SelectsTheImagesModeOrFallsBackTo80By24) {
  EXPECT_EQ(SelectTextMode(), EFI_SUCCESS);
  EXPECT_EQ(CallWords().back(), "setmode 2");
  EXPECT_EQ(ScreenColumns, 100);
  EXPECT_EQ(ScreenRows, 31);

  // Neither mode matches the 100 x 31 image. After both are queried, mode 2, which this console
  // lacks, is tried, and then mode 0 is set. The image takes 24 rows although mode 0 has 25.
  console.SetModes({{80, 25}, {80, 50}});
  console.ClearCalls();
  console.ClearCalls();
  EXPECT_EQ(SelectTextMode(), EFI_SUCCESS);
  const std::vector<std::string> expected = {"reset", "query 0", "query 1", "setmode 2", "setmode 0"};
  EXPECT_EQ(CallWords(), expected);
  EXPECT_EQ(ScreenColumns, 80);
  EXPECT_EQ(ScreenRows, 24);

  // An 80 x 24 screen addresses cells by 80 columns and keeps its corner.
  ClearScreenBuffer();
  FlushAll();
  DrawString(0, 1, u"second", 0x07);
  // The six characters start at column 75, so the last one falls off the row. The fifth lands in
  // the corner, cell 79, and is not written, which leaves the n at 78 as the last one shown.
  DrawString(75, 23, u"corner", 0x07);
  MarkScreenRowsDirty(0, 40);
  FlushScreenBuffer();
  EXPECT_EQ(ActiveScreenBuffer->Characters[80], u's');
  EXPECT_EQ(console.CharAt(0, 1), u's');
  EXPECT_EQ(Written(79, 23), false);
  EXPECT_EQ(console.CharAt(78, 23), u'n');  // the string is cut at the last cell
}

TEST_F(ScreenTest, ClearScreenMarksEveryRow) {
  ClearScreen();
  EXPECT_EQ(DirtyFirstRow, 0);
  EXPECT_EQ(DirtyLastRow, 30);
  // The colour comes before the clear because the console clears to its current background.
  const std::vector<std::string> expected = {"cursor off", "attr 7", "clear"};
  EXPECT_EQ(CallWords(), expected);
}

TEST_F(ScreenTest, SaveAndRestoreRewriteTheScreen) {
  DrawString(10, 10, u"saved text", 0x1F);
  FlushAll();
  SCREEN_BUFFER *saved = SaveScreen();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Signature, SCREEN_SAVED_SIGNATURE);

  ClearScreenBuffer();
  DrawString(10, 10, u"other text", 0x07);
  FlushAll();
  // No flush follows, so the restore itself must bring the image to the console. It rewrites 100 *
  // 31 - 1 = 3099 cells, not just those that differ.
  RestoreScreen(saved);  // frees the copy
  EXPECT_EQ(ActiveScreenBuffer->Signature, SCREEN_ACTIVE_SIGNATURE);
  EXPECT_EQ(RowText(10, 10, 20), u"saved text");
  EXPECT_EQ(console.CharAt(10, 10), u's');
  EXPECT_EQ(console.AttributeAt(10, 10), 0x1F);
  UINTN written = 0;
  for (const Output &o : Outputs()) written += o.Text.size();
  EXPECT_EQ(written, 3099u);  // every cell but the corner, each once
}

TEST_F(ScreenTest, RestoreIgnoresACopyWithoutTheSavedSignature) {
  DrawString(0, 0, u"keep", 0x07);
  SCREEN_BUFFER *copy = SaveScreen();
  ASSERT_NE(copy, nullptr);
  // With this signature the copy must be refused: the image keeps its k, the console gets no call,
  // and the copy is not freed.
  copy->Signature = SCREEN_ACTIVE_SIGNATURE;
  copy->Characters[0] = u'X';
  RestoreScreen(copy);
  EXPECT_EQ(ActiveScreenBuffer->Characters[0], u'k');
  EXPECT_TRUE(CallWords().empty());
  RestoreScreen(nullptr);
  FreeAndClear(&copy);  // still the caller's
}

TEST_F(ScreenTest, AllocationFailureIsReported) {
  // The first allocation succeeds and the second fails. Both pointers must still end up null, so a
  // half-finished pair is not left in use.
  platform.pool().FailNth(2);
  EXPECT_EQ(AllocateScreenBuffers(), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(ActiveScreenBuffer, nullptr);
  EXPECT_EQ(ShadowScreenBuffer, nullptr);
  platform.pool().ClearFailures();
  // Drawing and flushing without images does nothing.
  DrawString(0, 0, u"x", 7);
  FillRectangle(0, 0, 5, 5, 7);
  MarkScreenRowsDirty(0, 0);
  FlushScreenBuffer();
  EXPECT_EQ(AllocateScreenBuffers(), EFI_SUCCESS);
}

}  // namespace

namespace screen_test {
namespace {

// The console is cleared under the image: what is drawn again afterwards, even
// the same text in the same cells, reaches the console; and a console whose
// contents are unknown gets every cell again.
TEST_F(ScreenTest, AfterAClearTheSameTextIsWrittenAgain) {
  DrawString(10, 3, u"Keep the new settings?", 0x1F);
  MarkScreenRowsDirty(3, 3);
  FlushScreenBuffer();
  ASSERT_EQ(console.RowText(3, true), std::string(10, ' ') + "Keep the new settings?");
  // The clear must also reset what the engine believes the console shows; otherwise the identical
  // text would compare as unchanged and stay invisible. It marks every row dirty, so the redraw
  // needs no marking of its own.
  ClearScreen();
  DrawString(10, 3, u"Keep the new settings?", 0x1F);
  FlushScreenBuffer();
  EXPECT_EQ(console.RowText(3, true), std::string(10, ' ') + "Keep the new settings?");
  EXPECT_EQ(console.AttributeAt(10, 3), 0x1F);

  console.ClearScreen();  // behind the engine's back
  // The image has not changed and the last flush emptied the dirty range, so this call has to mark
  // the rows as well as discard the shadow for the flush to write anything.
  InvalidateScreenShadow();
  FlushScreenBuffer();
  EXPECT_EQ(console.RowText(3, true), std::string(10, ' ') + "Keep the new settings?");
}

}  // namespace
}  // namespace screen_test
