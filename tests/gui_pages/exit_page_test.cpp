// The exit page and the settings change log: the lines of exactly the
// changed settings (one-of, checkbox, numeric in decimal and hexadecimal,
// string) with their old and new values, BiosEventLog written on Ok and
// nothing on Cancel, a long log, and the "Last modified" page reading back
// logs of any shape.
#include <cstring>
#include <string>
#include <vector>

#include "engine/forms/save_changes.h"
#include "engine/store/variable_cache.h"
#include "gui/framework/input_manager.h"
#include "gui/pages/dialogs/exit_page.h"
#include "gui/pages/front_end_main.h"
#include "gui/pages/page_display.h"
#include "support/pool.h"
#include "sim/board/board_layout.h"
#include "tests/gui_pages/pages_fixture.h"
#include "tests/gui_pages/stay_fixture.h"

namespace {

using cfgtest::kBufferStoreId;
using pagestest::PagesTest;

// The board's form set, whose questions the log covers.
constexpr EFI_GUID kBoardFormSet = {0x7B59104A, 0xC00D, 0x4158, {0x87, 0xFF, 0xF0, 0x4D, 0x63, 0x96, 0xA9, 0x15}};

enum : EFI_QUESTION_ID { kMode = 1, kRatio, kMask, kFan, kName, kUnlogged, kTwin };

std::u16string U(const CHAR16 *s) { return s == nullptr ? std::u16string() : std::u16string(reinterpret_cast<const char16_t *>(s)); }

std::vector<uint8_t> Utf16z(std::initializer_list<std::u16string> strings, bool lastTerminated = true) {
  std::vector<uint8_t> out;
  size_t n = 0;
  for (const std::u16string &s : strings) {
    for (char16_t c : s) {
      out.push_back(static_cast<uint8_t>(c));
      out.push_back(static_cast<uint8_t>(c >> 8));
    }
    if (++n < strings.size() || lastTerminated) out.insert(out.end(), {0, 0});
  }
  return out;
}

class ExitPageTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    fw.Runtime().Rtc().Set(EFI_TIME{2024, 5, 17, 9, 3, 44, 0, 0, 0, 0, 0});
  }
  void TearDown() override {
    ReleaseExitPages();
    if (Session.SessionStartCache != nullptr) FreeCache(&Session.SessionStartCache, Session.SessionStartCacheCount);
    Session.SessionStartCacheCount = 0;
    FreeInputManager();
    PagesTest::TearDown();
  }

  // One form of every logged kind, the same one-of again on a second form,
  // and a form the log leaves out.
  void BuildBoardForms() {
    Build(
        [](ifr::Builder &b) {
          auto modeOptions = [&] {
            b.Option(b.Str(u"Off"), ifr::Value::U16(0x0000));
            b.Option(b.Str(u"On"), ifr::Value::U16(0x0203));
            b.Option(b.Str(u"\x1b[1mAuto\x1b[0m"), ifr::Value::U16(7));
          };
          // The form set's top form is a page of the form-set list: not logged.
          b.Form(1, b.Str(u"Top"), [&] {
            b.Numeric({.prompt = b.Str(u"Top value"), .id = 50, .varStore = kBufferStoreId, .varOffset = 30},
                      EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_DEC, 0, 255, 1);
          });
          b.Form(3, b.Str(u"Main"), [&] {
            b.OneOf({.prompt = b.Str(u"  Mode  "), .id = kMode, .varStore = kBufferStoreId, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_2, modeOptions);
            b.Numeric({.prompt = b.Str(u"Ratio"), .id = kRatio, .varStore = kBufferStoreId, .varOffset = 2},
                      EFI_IFR_NUMERIC_SIZE_2 | EFI_IFR_DISPLAY_UINT_DEC, 0, 60000, 1);
            b.Numeric({.prompt = b.Str(u"Mask"), .id = kMask, .varStore = kBufferStoreId, .varOffset = 8},
                      EFI_IFR_NUMERIC_SIZE_4 | EFI_IFR_DISPLAY_UINT_HEX, 0, 0xFFFFFFFF, 1);
            b.CheckBox({.prompt = b.Str(u"Fan"), .id = kFan, .varStore = kBufferStoreId, .varOffset = 4});
            b.String({.prompt = b.Str(u"Name"), .id = kName, .varStore = kBufferStoreId, .varOffset = 12}, 0, 4);
          });
          b.Form(2, b.Str(u"Again"), [&] {
            b.OneOf({.prompt = b.Str(u"  Mode  "), .id = kTwin, .varStore = kBufferStoreId, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_2, modeOptions);
          });
          b.Form(0x2715, b.Str(u"Left out"), [&] {
            b.Numeric({.prompt = b.Str(u"Hidden"), .id = kUnlogged, .varStore = kBufferStoreId, .varOffset = 24},
                      EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_DEC, 0, 255, 1);
          });
        },
        kBoardFormSet);
    TakeSnapshot();
  }

  // The session's snapshot: the working cache as it is now.
  void TakeSnapshot() {
    const UINT32 count = GetVariableCount();
    Session.SessionStartCache = static_cast<VARIABLE_CACHE_ENTRY *>(AllocZeroPool(count * sizeof(VARIABLE_CACHE_ENTRY)));
    for (UINT32 i = 0; i < count && i < gVariableCacheCount; ++i) {
      if (gVariableCache[i].Buffer == nullptr) continue;
      Session.SessionStartCache[i].Buffer = AllocZeroPool(gVariableCache[i].Size);
      std::memcpy(Session.SessionStartCache[i].Buffer, gVariableCache[i].Buffer, gVariableCache[i].Size);
      Session.SessionStartCache[i].Size = gVariableCache[i].Size;
    }
    Session.SessionStartCacheCount = count;
  }

  void Write(UINTN offset, std::vector<uint8_t> bytes) {
    ASSERT_EQ(WriteCachedValue(StoreIndex(), offset, bytes.size(), bytes.data()), EFI_SUCCESS);
  }

  std::vector<std::u16string> Lines() {
    std::vector<std::u16string> out;
    for (UINTN i = 0; i < ChangeLineCount; ++i) out.push_back(U(ChangeLines[i]));
    return out;
  }

  // The rows a list provider gives on the request -1.
  std::vector<std::u16string> Rows(WidgetNode *root) {
    NodeItem *item = ItemOf(FindNodeById(root, root == ExitPageRoot ? EXIT_NODE_LIST : EVENT_LOG_NODE_LIST));
    EXPECT_NE(item, nullptr);
    if (item == nullptr) return {};
    EXPECT_EQ(item->Kind, ITEM_KIND_CALLBACK_LIST);
    auto *list = static_cast<CallbackListData *>(item->Payload);
    INT32 request = -1;
    list->Callback(item, &request);
    std::vector<std::u16string> out;
    for (UINT16 i = 0; i < list->OptionCount; ++i) out.push_back(U(list->OptionTexts[i]));
    EXPECT_EQ(list->CurrentIndex, 0);
    return out;
  }
  std::vector<std::u16string> ExitRows() {
    BuildExitPage();
    return Rows(ExitPageRoot);
  }
  std::vector<std::u16string> LogRows() {
    BuildEventLogPage();
    return Rows(EventLogPageRoot);
  }

  const host::Variable *EventLog() { return fw.FindVariable(BIOS_EVENT_LOG_NAME, FRONT_END_VARIABLE_GUID); }
};

// Every logged kind of question that changed gets one line with its
// prompt's blanks cut, the old value and the new, colour escapes removed;
// unchanged questions, the left-out form and the twin of a listed
// question give none.
TEST_F(ExitPageTest, TheLogListsExactlyTheChangedSettings) {
  BuildBoardForms();
  Write(0, {0x03, 0x02});              // Mode: Off -> On
  Write(2, {42, 0});                   // Ratio: 0 -> 42
  Write(8, {0xab, 0x00, 0x0c, 0x00});  // Mask: 0 -> c00ab
  Write(4, {1});                       // Fan: off -> on
  Write(12, {'A', 0, 'b', 0});         // Name: empty -> Ab
  Write(24, {9});                      // on the left-out form
  Write(30, {9});                      // on the top form
  EXPECT_EQ(BuildChangeLog(), -1);
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"Mode [Off]->[On]", u"Ratio [0]->[42]", u"Mask [0]->[c00ab]", u"Fan [Disabled]->[Enabled]",
                                                  u"Name []->[Ab]"}));

  // The text as BiosEventLog stores it: the stamp, then each line, each
  // with its NUL.
  std::vector<uint8_t> expected =
      Utf16z({u"[2024/05/17 09:03:44]", u"Mode [Off]->[On]", u"Ratio [0]->[42]", u"Mask [0]->[c00ab]", u"Fan [Disabled]->[Enabled]", u"Name []->[Ab]"});
  ASSERT_EQ(ChangeLogLength * 2, expected.size());
  EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t *>(ChangeLogText), reinterpret_cast<uint8_t *>(ChangeLogText) + expected.size()), expected);

  // Built again within the stay, the log is replaced, not grown.
  Write(2, {0, 0});
  BuildChangeLog();
  EXPECT_EQ(Lines().size(), 4u);
  EXPECT_EQ(ChangeLogLength, (expected.size() - 2 * (std::u16string(u"Ratio [0]->[42]").size() + 1)) / 2);
}

// Values that match no option show the first option; an escape-coloured
// option is logged without its escapes.
TEST_F(ExitPageTest, OptionTextsOfUnmatchedAndColouredValues) {
  BuildBoardForms();
  Write(0, {0x99, 0x99});
  BuildChangeLog();
  EXPECT_TRUE(Lines().empty()) << "both values show the first option";
  Write(0, {7, 0});
  BuildChangeLog();
  EXPECT_EQ(Lines(), std::vector<std::u16string>{u"Mode [Off]->[Auto]"});
}

// The exit page's list: one row per change, or the no-change row.
TEST_F(ExitPageTest, TheExitPageListsTheChangesOrSaysThereAreNone) {
  BuildBoardForms();
  EXPECT_EQ(ExitRows(), std::vector<std::u16string>{NO_CHANGES_TEXT});
  EXPECT_EQ(ChangeLogLength, 0u);
  Write(4, {1});
  EXPECT_EQ(ExitRows(), std::vector<std::u16string>{u"Fan [Disabled]->[Enabled]"});
  EXPECT_EQ(ChangeLineCount, 0u) << "the lines live only during the provider call";
  EXPECT_NE(ChangeLogLength, 0u);

  // The page: its nodes, the Ok and Cancel handlers, the list's provider.
  WidgetNode *ok = FindNodeById(ExitPageRoot, EXIT_NODE_OK);
  WidgetNode *cancel = FindNodeById(ExitPageRoot, EXIT_NODE_CANCEL);
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(static_cast<BoardItemData *>(ItemOf(ok)->Payload)->Handler, SaveAndLogChanges);
  EXPECT_EQ(static_cast<BoardItemData *>(ItemOf(cancel)->Payload)->Handler, BackToPreviousPage);
  EXPECT_EQ(static_cast<BoardItemData *>(ItemOf(ok)->Payload)->StringId, STR_BUTTON_OK);
  EXPECT_EQ(ItemOf(ExitPageRoot)->Kind, ITEM_KIND_DIALOG_ROOT);
}

// Ok writes the log (size: two bytes a character, terminators included)
// and every setting, then asks for the reset and ends the main loop.
TEST_F(ExitPageTest, OkWritesTheLogAndSavesEverything) {
  BuildBoardForms();
  Write(0, {0x03, 0x02});
  ExitRows();
  const std::vector<uint8_t> expected = Utf16z({u"[2024/05/17 09:03:44]", u"Mode [Off]->[On]"});
  const size_t before = fw.SetVariableCalls();
  SaveAndLogChanges(nullptr);
  const host::Variable *log = EventLog();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->data, expected);
  EXPECT_EQ(log->attributes, 7u);
  EXPECT_GT(fw.SetVariableCalls(), before + 1) << "the engine's variables are saved too";
  EXPECT_EQ(ChangesPending, 1);
  EXPECT_EQ(GetInputManager()->QuitMainLoop, 1);
  EXPECT_EQ(ChangeLogText, nullptr);
  EXPECT_EQ(ChangeLogLength, 0u);

  // Read back by the "Last modified" page: the stamp first.
  EXPECT_EQ(LogRows(), (std::vector<std::u16string>{u"[2024/05/17 09:03:44]", u"Mode [Off]->[On]"}));
}

// With no change Ok still saves and resets, but writes no log: the one of
// an earlier save stays.
TEST_F(ExitPageTest, OkWithoutChangesKeepsTheEarlierLog) {
  BuildBoardForms();
  fw.PutVariable(BIOS_EVENT_LOG_NAME, FRONT_END_VARIABLE_GUID, Utf16z({u"[2023/01/01 00:00:00]", u"Old [a]->[b]"}));
  ExitRows();
  SaveAndLogChanges(nullptr);
  ASSERT_NE(EventLog(), nullptr);
  EXPECT_EQ(EventLog()->data, Utf16z({u"[2023/01/01 00:00:00]", u"Old [a]->[b]"}));
  EXPECT_EQ(ChangesPending, 1);
  EXPECT_EQ(GetInputManager()->QuitMainLoop, 1);
}

// A save that fails is reported and setup stays: no reset is asked for and
// no log claims a change that did not reach NVRAM.
TEST_F(ExitPageTest, AFailedSaveWritesNoLogAndDoesNotReset) {
  fw.PutVariable(u"StaticE", cfgtest::kStatic, {1, 2, 3, 4});
  BuildBoardForms();
  Write(4, {1});
  ExitRows();
  fw.Variables().FailSetVariable(u"StaticE", EFI_DEVICE_ERROR);
  // The failure's message only draws itself and returns here.
  ModalSinglePass = 1;
  SaveAndLogChanges(nullptr);
  ModalSinglePass = 0;
  EXPECT_EQ(EventLog(), nullptr);
  EXPECT_EQ(ChangesPending, 0);
  EXPECT_EQ(GetInputManager()->QuitMainLoop, 0);
  EXPECT_NE(ChangeLogLength, 0u) << "a second try still has the log";
}

// Out of memory at any allocation of the list's build: a row or a text
// that cannot be made is left out (a text left out shows as empty, as a
// missing string does), and nothing breaks.
TEST_F(ExitPageTest, AllocationFailuresLeaveRowsOut) {
  BuildBoardForms();
  Write(0, {0x03, 0x02});
  Write(2, {42, 0});
  Write(4, {1});
  for (uint64_t nth = 1; nth <= 80; ++nth) {
    SCOPED_TRACE(nth);
    BuildExitPage();
    if (ExitPageRoot == nullptr) continue;
    fw.FailAllocation(nth);
    std::vector<std::u16string> rows = Rows(ExitPageRoot);
    fw.Platform().pool().ClearFailures();
    EXPECT_LE(rows.size(), 4u) << "three changes, the twin of one with a text missing";
    for (const std::u16string &r : rows) EXPECT_TRUE(r == NO_CHANGES_TEXT || r.find(u"]->[") != std::u16string::npos);
  }
  BuildExitPage();
  EXPECT_EQ(Rows(ExitPageRoot).size(), 3u) << "with memory again, every row";
}

// A long log: every line is listed, a line longer than the buffer is cut
// to 99 characters, and the written size counts every character.
TEST_F(ExitPageTest, ALongLog) {
  const std::u16string longPrompt(120, u'P');
  Build(
      [&](ifr::Builder &b) {
        b.Form(1, b.Str(u"Top"), [&] { b.Text(b.Str(u"x")); });
        b.Form(2, b.Str(u"Many"), [&] {
          for (UINT16 i = 0; i < 40; ++i) {
            std::u16string prompt = i == 0 ? longPrompt : u"Setting " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                                          std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
            b.Numeric({.prompt = b.Str(prompt), .id = static_cast<EFI_QUESTION_ID>(100 + i), .varStore = kBufferStoreId, .varOffset = i},
                      EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_DEC, 0, 255, 1);
          }
        });
      },
      kBoardFormSet);
  TakeSnapshot();
  for (UINT16 i = 0; i < 40; ++i) Write(i, {static_cast<uint8_t>(200 + i % 50)});
  std::vector<std::u16string> rows = ExitRows();
  ASSERT_EQ(rows.size(), 40u);
  EXPECT_EQ(rows[0], longPrompt.substr(0, 99));
  EXPECT_EQ(rows[1], u"Setting Ba [0]->[201]");
  EXPECT_EQ(rows[39], u"Setting Nb [0]->[239]");
  SaveAndLogChanges(nullptr);
  ASSERT_NE(EventLog(), nullptr);
  size_t chars = std::u16string(u"[2024/05/17 09:03:44]").size() + 1;
  for (const std::u16string &r : rows) chars += r.size() + 1;
  EXPECT_EQ(EventLog()->data.size(), 2 * chars);
  std::vector<std::u16string> back = LogRows();
  ASSERT_EQ(back.size(), 41u);
  EXPECT_EQ(std::vector<std::u16string>(back.begin() + 1, back.end()), rows);
}

// BiosEventLog is read as outside input: whatever its size and content, the
// page shows rows without reading past the data.
TEST_F(ExitPageTest, TheLastModifiedPageReadsLogsOfAnyShape) {
  struct Case {
    const char *name;
    std::vector<uint8_t> data;
    bool present;
    std::vector<std::u16string> rows;
  };
  std::vector<uint8_t> odd = Utf16z({u"[s]", u"ab"});
  odd.push_back('c');
  const std::vector<Case> cases = {
      {"missing", {}, false, {NO_CHANGES_TEXT}},
      {"empty", {}, true, {NO_CHANGES_TEXT}},
      {"stamp and two lines", Utf16z({u"[s]", u"A [1]->[2]", u"B [x]->[y]"}), true, {u"[s]", u"A [1]->[2]", u"B [x]->[y]"}},
      {"last line unterminated", Utf16z({u"[s]", u"A [1]->[2"}, false), true, {u"[s]", u"A [1]->[2"}},
      {"odd last byte", odd, true, {u"[s]", u"ab"}},
      {"one byte", {'x'}, true, {NO_CHANGES_TEXT}},
      {"empty strings", std::vector<uint8_t>(6, 0), true, {u"", u"", u""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fw.Variables().SetRaw(u"BiosEventLog", FRONT_END_VARIABLE_GUID, 7, c.data);
    if (!c.present) fw.Variables().RemoveRaw(u"BiosEventLog", FRONT_END_VARIABLE_GUID);
    EXPECT_EQ(LogRows(), c.rows);
  }
}

// The pool of the host platform for the tests without a form set.
class ExitPageHelpers : public ::testing::Test {
 protected:
  testfw::Firmware fw;
};

// More strings than a 16-bit count holds: the rows stop at 0xFFFF.
TEST_F(ExitPageHelpers, EventLogRowsStopAtTheSixteenBitCount) {
  std::vector<uint8_t> zeros(2 * 70000, 0);
  UINT16 count = 0;
  CHAR16 **rows = SplitEventLog(zeros.data(), zeros.size(), &count);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(count, 0xFFFF);
  FreeTextRows(&rows, count);
  EXPECT_EQ(rows, nullptr);
  EXPECT_EQ(SplitEventLog(nullptr, 10, &count), nullptr);
  EXPECT_EQ(count, 0);
}

// The small helpers.
TEST_F(ExitPageHelpers, TrimAndNumbers) {
  CHAR16 text[] = u"   abc ";
  TrimLeadingBlanks(text, 7);
  EXPECT_EQ(U(text), u"abc ");
  CHAR16 blanks[] = u"   ";
  TrimLeadingBlanks(blanks, 3);
  EXPECT_EQ(U(blanks), u"");
  struct {
    UINT32 base;
    UINT64 value;
    const char16_t *text;
  } numbers[] = {{16, 0xABCDEF, u"abcdef"}, {10, 1234, u"1234"}, {16, 0, u"0"}, {10, 0xFFFFFFFFull, u"4294967295"}};
  for (const auto &n : numbers) {
    CHAR16 *t = FormatNumberValue(n.base, 8, n.value);
    EXPECT_EQ(U(t), n.text);
    FreeAndClear(&t);
  }
}

}  // namespace

// ---- on the simulated board ---------------------------------------------------------

namespace {

using staytest::FrontEndStayTest;
using staytest::gOnTick;

class ExitPageStayTest : public FrontEndStayTest {
 protected:
  // Two advanced settings changed in the working cache: SVM Mode (a one-of)
  // off and the HD Audio Controller (a checkbox) off.
  static void ChangeTwoSettings() {
    const UINT8 off = 0;
    ASSERT_EQ(WriteCachedValue(sim::var::kSetup, sim::setup::kSvmMode, 1, &off), EFI_SUCCESS);
    ASSERT_EQ(WriteCachedValue(sim::var::kSetup, sim::setup::kHdAudio, 1, &off), EFI_SUCCESS);
  }
  static std::vector<std::u16string> ShownRows() {
    NodeItem *item = ItemOf(FindNodeById(ExitPageRoot, EXIT_NODE_LIST));
    auto *list = item != nullptr ? static_cast<CallbackListData *>(item->Payload) : nullptr;
    std::vector<std::u16string> out;
    for (UINT16 i = 0; list != nullptr && i < list->OptionCount; ++i) out.push_back(U(list->OptionTexts[i]));
    return out;
  }
  std::vector<uint8_t> Stored(const CHAR16 *name, const EFI_GUID &guid) {
    const host::Variable *v = machine_->runtime()->Variables().Find(name, guid);
    return v == nullptr ? std::vector<uint8_t>{} : v->data;
  }
  void PressEnter() { board_->Keyboard().PushKey(0, u'\r', machine_->platform().clock().Now()); }
};

const std::vector<std::u16string> kTwoLines = {u"SVM Mode [Enabled]->[Disabled]", u"HD Audio Controller [Enabled]->[Disabled]"};

// F2, two settings changed, the exit page with its list on the screen
// (saved as exit_page.png in the test's temporary directory), Enter on the
// focused Ok: the log and the settings reach NVRAM and the board resets.
TEST_F(ExitPageStayTest, OkSavesLogsAndResets) {
  Start();
  std::vector<std::u16string> rows;
  bool okFocused = false;
  gOnTick = [&](int tick) {
    if (tick == 3) {
      ChangeTwoSettings();
      OpenExitPage();
    } else if (tick == 8) {
      rows = ShownRows();
      okFocused = ShownPageNode == ExitPageRoot;
      machine_->graphics_output()->WritePng(::testing::TempDir() + "exit_page.png");
      PressEnter();
    }
  };
  bool reset = false;
  try {
    Stay(40);
  } catch (const host::RunEnded &) {
    reset = true;
  }
  EXPECT_TRUE(reset);
  EXPECT_TRUE(okFocused);
  EXPECT_EQ(rows, kTwoLines);
  std::vector<uint8_t> log = Stored(u"BiosEventLog", FRONT_END_VARIABLE_GUID);
  std::u16string text(log.size() / 2, u'\0');
  std::memcpy(text.data(), log.data(), text.size() * 2);
  EXPECT_NE(text.find(u"SVM Mode [Enabled]->[Disabled]"), std::u16string::npos);
  EXPECT_EQ(text.back(), u'\0') << "every string ends with its NUL";
  std::vector<uint8_t> setup = Stored(u"Setup", sim::kSetupGuid);
  ASSERT_GT(setup.size(), sim::setup::kHdAudio);
  EXPECT_EQ(setup[sim::setup::kSvmMode], 0);
  EXPECT_EQ(setup[sim::setup::kHdAudio], 0);
}

// Cancel shows the page setup came from; nothing is written and the stay
// ends without a reset.
TEST_F(ExitPageStayTest, CancelLeavesEverythingAsItWas) {
  Start();
  std::vector<uint8_t> before;
  bool back = false;
  gOnTick = [&](int tick) {
    if (tick == 3) {
      before = Stored(u"Setup", sim::kSetupGuid);
      ChangeTwoSettings();
      OpenExitPage();
    } else if (tick == 6) {
      WidgetNode *cancel = FindNodeById(ExitPageRoot, EXIT_NODE_CANCEL);
      static_cast<BoardItemData *>(ItemOf(cancel)->Payload)->Handler(ItemOf(cancel));
      back = ShownPageNode == Session.ReturnPage && Session.ReturnPage == AdvancedMode.AdvancedRoot;
    }
  };
  EXPECT_EQ(Stay(12), EFI_SUCCESS);
  EXPECT_TRUE(back);
  EXPECT_TRUE(Stored(u"BiosEventLog", FRONT_END_VARIABLE_GUID).empty());
  EXPECT_EQ(Stored(u"Setup", sim::kSetupGuid), before);
  EXPECT_EQ(ChangesPending, 0);
}

// The "Last modified" page on a later visit shows the stored log, the stamp
// first (saved as last_modified.png in the test's temporary directory).
TEST_F(ExitPageStayTest, TheLastModifiedPageShowsTheStoredLog) {
  Start([](host::VariableStore &store) {
    store.SetRaw(u"BiosEventLog", FRONT_END_VARIABLE_GUID, 7, Utf16z({u"[2024/05/17 09:03:44]", kTwoLines[0], kTwoLines[1]}));
  });
  std::vector<std::u16string> rows;
  gOnTick = [&](int tick) {
    if (tick == 3) OpenEventLogPage(nullptr);
    if (tick != 8) return;
    NodeItem *item = ItemOf(FindNodeById(EventLogPageRoot, EVENT_LOG_NODE_LIST));
    auto *list = item != nullptr ? static_cast<CallbackListData *>(item->Payload) : nullptr;
    for (UINT16 i = 0; list != nullptr && i < list->OptionCount; ++i) rows.push_back(U(list->OptionTexts[i]));
    machine_->graphics_output()->WritePng(::testing::TempDir() + "last_modified.png");
  };
  EXPECT_EQ(Stay(10), EFI_SUCCESS);
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"[2024/05/17 09:03:44]", kTwoLines[0], kTwoLines[1]}));
}

}  // namespace
