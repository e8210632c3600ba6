// Item events: an edit of each kind reaches the variable cache with the
// right bytes and the driver's callback; a refused change is undone; the
// language question is written through at once; the date fields and the
// boot path lists keep to their limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/input_manager.h"
#include "pages_fixture.h"

namespace pagestest {
namespace {

using cfgtest::kBufferStoreId;
using Script = host::TestConfigDriver::Script;

enum : EFI_QUESTION_ID {
  kOneOf = 1,
  kNumeric = 2,
  kCheck = 3,
  kString = 4,
  kDate = 5,
  kTime = 6,
  kOrdered = 7,
  kReset = 8,
};
constexpr UINT8 kCallback = EFI_IFR_FLAG_CALLBACK;

class EventsTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    Build([](ifr::Builder &b) {
      b.Form(1, b.Str(u"Main"), [&] {
        b.OneOf({.prompt = b.Str(u"Mode"), .id = kOneOf, .varStore = kBufferStoreId, .varOffset = 0, .flags = kCallback},
                EFI_IFR_NUMERIC_SIZE_2, [&] {
                  b.Option(b.Str(u"Off"), ifr::Value::U16(0x0000));
                  b.Option(b.Str(u"On"), ifr::Value::U16(0x0203));
                });
        b.Numeric({.prompt = b.Str(u"Ratio"), .id = kNumeric, .varStore = kBufferStoreId, .varOffset = 2, .flags = kCallback},
                  EFI_IFR_NUMERIC_SIZE_2 | EFI_IFR_DISPLAY_UINT_DEC, 10, 60, 1);
        b.CheckBox({.prompt = b.Str(u"Fan"), .id = kCheck, .varStore = kBufferStoreId, .varOffset = 4, .flags = kCallback});
        b.String({.prompt = b.Str(u"Name"), .id = kString, .varStore = kBufferStoreId, .varOffset = 6, .flags = kCallback}, 1, 4);
        b.Date({.prompt = b.Str(u"Date"), .id = kDate, .varStore = kBufferStoreId, .varOffset = 14, .flags = kCallback}, 0);
        b.Time({.prompt = b.Str(u"Time"), .id = kTime, .varStore = kBufferStoreId, .varOffset = 18, .flags = kCallback}, 0x10);
        b.OrderedList({.prompt = b.Str(u"Order"), .id = kOrdered, .varStore = kBufferStoreId, .varOffset = 22, .flags = kCallback}, 3, 0,
                      [&] {
                        b.Option(b.Str(u"A"), ifr::Value::U16(0x0A0A));
                        b.Option(b.Str(u"B"), ifr::Value::U16(0x0B0B));
                        b.Option(b.Str(u"C"), ifr::Value::U16(0x0C0C));
                      });
        b.Numeric({.prompt = b.Str(u"Needs reset"), .id = kReset, .varStore = kBufferStoreId, .varOffset = 30, .flags = kCallback},
                  EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1);
      });
    });
    Question(kReset)->Flags |= CONTROL_FLAG_RESET_REQUIRED;
    driver.default_callback = Script{EFI_SUCCESS};
  }

  // The row of a question on the shown page: ReturnPage is a root whose
  // first child is the form.
  WidgetNode *ShownRow(EFI_QUESTION_ID id) {
    if (form == nullptr) {
      NewForm();
      root.FirstChild = form;
      form->Parent = &root;
    }
    Session.ReturnPage = &root;
    WidgetNode *row = BuildControlRow(form, Question(id));
    AdvancedMode.CurrentAdvancedPage = form;
    return row;
  }
  WidgetNode root{};
  void Zero() {
    std::vector<uint8_t> zeros(cfgtest::kStoreSize);
    ASSERT_EQ(WriteCachedValueQuiet(StoreIndex(), 0, zeros.size(), zeros.data()), EFI_SUCCESS);
    driver.ClearCalls();
  }
};

struct EditCase {
  const char *name;
  EFI_QUESTION_ID id;
  std::vector<uint8_t> argument;  // what the control reports
  UINTN offset;
  std::vector<uint8_t> cached;  // the question's bytes afterwards
};

const EditCase kEdits[] = {
    {"one-of: the option's value for the chosen index", kOneOf, {1, 0, 0, 0}, 0, {0x03, 0x02}},
    {"numeric within its limits", kNumeric, {42, 0, 0, 0, 0, 0, 0, 0}, 2, {42, 0}},
    {"check box", kCheck, {1, 0, 0, 0}, 4, {1}},
    {"string: the text in the question's width", kString, {'h', 0, 'i', 0, 0, 0}, 6, {'h', 0, 'i', 0, 0, 0, 0, 0}},
    {"ordered list: every entry", kOrdered, {0x0C, 0x0C, 0x0A, 0x0A, 0x0B, 0x0B}, 22, {0x0C, 0x0C, 0x0A, 0x0A, 0x0B, 0x0B}},
};

TEST_F(EventsTest, AnEditReachesTheCacheAndTheDriver) {
  for (const EditCase &c : kEdits) {
    SCOPED_TRACE(c.name);
    Zero();
    WidgetNode *row = ShownRow(c.id);
    std::vector<uint8_t> argument = c.argument;
    Event(ValueItem(row), ITEM_EVENT_VALUE, argument.data());
    EXPECT_EQ(Cached(StoreIndex(), c.offset, c.cached.size()), c.cached);
    std::vector<host::TestConfigDriver::Call> calls = Changing();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].question, c.id);
  }
}

TEST_F(EventsTest, ARefusedEditIsUndone) {
  for (const EditCase &c : kEdits) {
    SCOPED_TRACE(c.name);
    Zero();
    driver.ScriptCallback(c.id, EFI_BROWSER_ACTION_CHANGING, Script{EFI_ACCESS_DENIED});
    WidgetNode *row = ShownRow(c.id);
    ValueNode(row)->UpdateLevel = NODE_UPDATE_NONE;
    std::vector<uint8_t> argument = c.argument;
    Event(ValueItem(row), ITEM_EVENT_VALUE, argument.data());
    EXPECT_EQ(Cached(StoreIndex(), c.offset, c.cached.size()), std::vector<uint8_t>(c.cached.size(), 0));
    EXPECT_EQ(Changing().size(), 1u);
    // The row shows the stored value again: marked for it, or already read
    // (an ordered list's order is not read into its item).
    if (c.id == kOrdered) continue;
    NodeItem *value = ValueItem(row);
    const auto *text = static_cast<const uint8_t *>(value->Text);
    const bool reread = text != nullptr && std::all_of(text, text + value->TextLength, [](uint8_t b) { return b == 0; });
    EXPECT_TRUE(ValueNode(row)->UpdateLevel >= NODE_UPDATE_VALUE || reread);
  }
}

TEST_F(EventsTest, AChangeThatNeedsAResetIsPendingOnlyWhenAccepted) {
  WidgetNode *row = ShownRow(kReset);
  UINT64 five = 5;
  driver.ScriptCallback(kReset, EFI_BROWSER_ACTION_CHANGING, Script{EFI_ACCESS_DENIED});
  Event(ValueItem(row), ITEM_EVENT_VALUE, &five);
  EXPECT_EQ(ChangesPending, 0);
  EXPECT_EQ(Cached(StoreIndex(), 30, 1)[0], 0);
  driver.ScriptCallback(kReset, EFI_BROWSER_ACTION_CHANGING, Script{EFI_SUCCESS});
  Event(ValueItem(row), ITEM_EVENT_VALUE, &five);
  EXPECT_EQ(ChangesPending, 1);
  EXPECT_EQ(Cached(StoreIndex(), 30, 1)[0], 5);
}

TEST_F(EventsTest, DateAndTimeSetTheClock) {
  EFI_TIME before{};
  ASSERT_EQ(fw.Runtime().Table()->GetTime(&before, nullptr), EFI_SUCCESS);
  EFI_TIME chosen = before;
  chosen.Year = 2031, chosen.Month = 7, chosen.Day = 9;
  chosen.Hour = 0, chosen.Minute = 0, chosen.Second = 0;
  Event(ValueItem(ShownRow(kDate)), ITEM_EVENT_VALUE, &chosen);
  EFI_TIME after{};
  ASSERT_EQ(fw.Runtime().Table()->GetTime(&after, nullptr), EFI_SUCCESS);
  EXPECT_EQ(after.Year, 2031);
  EXPECT_EQ(after.Month, 7);
  EXPECT_EQ(after.Day, 9);
  EXPECT_EQ(after.Hour, before.Hour);  // the time is kept
  // A date kept in its varstore (storage bits 0) runs the callback; a time
  // kept in the clock (0x10) does not.
  EXPECT_EQ(Changing().size(), 1u);
  driver.ClearCalls();
  EFI_TIME time = after;
  time.Hour = 13, time.Minute = 14, time.Second = 15;
  time.Year = 1999;
  Event(ValueItem(ShownRow(kTime)), ITEM_EVENT_VALUE, &time);
  ASSERT_EQ(fw.Runtime().Table()->GetTime(&after, nullptr), EFI_SUCCESS);
  EXPECT_EQ(after.Hour, 13);
  EXPECT_EQ(after.Minute, 14);
  EXPECT_EQ(after.Year, 2031);  // the date is kept
  EXPECT_EQ(Changing().size(), 0u);
}

TEST_F(EventsTest, AChoiceOutsideTheListWritesNothing) {
  Zero();
  WidgetNode *row = ShownRow(kOneOf);
  UINT32 index = 7;
  Event(ValueItem(row), ITEM_EVENT_VALUE, &index);
  EXPECT_EQ(Cached(StoreIndex(), 0, 2), (std::vector<uint8_t>{0, 0}));
  EXPECT_TRUE(Changing().empty());
}

// A driver that refuses every change: whatever is edited, the cache keeps
// its values and nothing is pending.
TEST_F(EventsTest, ADriverThatRefusesEveryChange) {
  driver.default_callback = Script{EFI_ACCESS_DENIED};
  Zero();
  for (const EditCase &c : kEdits) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> argument = c.argument;
    Event(ValueItem(ShownRow(c.id)), ITEM_EVENT_VALUE, argument.data());
  }
  UINT64 five = 5;
  Event(ValueItem(ShownRow(kReset)), ITEM_EVENT_VALUE, &five);
  EXPECT_EQ(Cached(StoreIndex(), 0, cfgtest::kStoreSize), std::vector<uint8_t>(cfgtest::kStoreSize, 0));
  EXPECT_EQ(Changing().size(), std::size(kEdits) + 1);
  EXPECT_EQ(ChangesPending, 0);
}

// The language question (engine variable 1): written through to its
// variable at once and followed by the platform language.
TEST_F(EventsTest, TheLanguageQuestionIsWrittenThroughAtOnce) {
  static CHAR8 en[] = "en-US", fr[] = "fr-FR";
  LANGUAGE_ENTRY languages[2] = {};
  languages[0].AsciiCode = en;
  languages[1].AsciiCode = fr;
  LanguageList = languages;
  LanguageCount = 2;
  CONTROL_RECORD *language = Question(kOneOf);
  language->VariableIndex = VAR_INDEX_LANGUAGE;
  language->Flags &= ~CONTROL_FLAG_CALLBACK;
  // Options 0x0100 and 0x0203 are no positions; the language options are.
  WidgetNode *row = ShownRow(kOneOf);
  auto *options = static_cast<OneOfOptionList *>(ValueItem(row)->Options);
  ASSERT_NE(options, nullptr);
  ASSERT_EQ(options->Count, 2);
  options->Entries[0].Value = 0;
  options->Entries[1].Value = 1;
  std::memcpy(PlatformLangCache, "en-US", 6);
  const size_t writes = fw.SetVariableCalls();
  UINT32 index = 1;
  Event(ValueItem(row), ITEM_EVENT_VALUE, &index);
  const VARIABLE_RECORD *record = GetVariableRecord(VAR_INDEX_LANGUAGE);
  const host::Variable *stored = fw.FindVariable(record->Name, record->VendorGuid);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(stored->data.data())), "fr-FR");
  EXPECT_GT(fw.SetVariableCalls(), writes);
  EXPECT_STREQ(PlatformLangCache, "fr-FR");
  EXPECT_EQ(StaticPagesDirty, 0);  // the static pages were refreshed
  LanguageList = nullptr;
  LanguageCount = 0;
}

// The date fields keep EditedDate a real date, the year within 1998-2097
// (the range their limits give as well).
TEST_F(EventsTest, DateFieldsKeepARealDate) {
  NodeItem item{};
  item.Class = ITEM_CLASS_BOARD;
  BoardItemData payload{};
  item.Payload = &payload;
  auto set = [&](UINT32 kind, UINT32 value) {
    item.Kind = kind;
    Event(&item, ITEM_EVENT_VALUE, &value);
  };
  const struct Case {
    const char *name;
    UINT16 year;
    UINT8 month, day;
    UINT32 kind, value;
    UINT16 wantYear;
    UINT8 wantMonth, wantDay;
  } cases[] = {
      {"February in a leap year", 2000, 1, 31, ITEM_KIND_DATE_YEAR + 1, 2, 2000, 2, 29},
      {"February in 2100 is no leap", 2097, 1, 31, ITEM_KIND_DATE_YEAR + 1, 2, 2097, 2, 28},
      {"month 0 becomes 1", 2024, 5, 5, ITEM_KIND_DATE_YEAR + 1, 0, 2024, 1, 5},
      {"month 13 becomes 12", 2024, 5, 5, ITEM_KIND_DATE_YEAR + 1, 13, 2024, 12, 5},
      {"day above the month's length", 2023, 4, 1, ITEM_KIND_DATE_YEAR + 2, 31, 2023, 4, 30},
      {"day 0 becomes 1", 2023, 4, 9, ITEM_KIND_DATE_YEAR + 2, 0, 2023, 4, 1},
      {"year below the range", 2024, 1, 1, ITEM_KIND_DATE_YEAR, 1970, 1998, 1, 1},
      {"year above the range", 2024, 1, 1, ITEM_KIND_DATE_YEAR, 2999, 2097, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EditedDate.Year = c.year, EditedDate.Month = c.month, EditedDate.Day = c.day;
    set(c.kind, c.value);
    EXPECT_EQ(EditedDate.Year, c.wantYear);
    EXPECT_EQ(EditedDate.Month, c.wantMonth);
    EXPECT_EQ(EditedDate.Day, c.wantDay);
  }
  EditedDate.Day = 12;
  set(ITEM_KIND_DATE_YEAR + 3, 24);
  EXPECT_EQ(EditedDate.Hour, 0);
  EXPECT_EQ(EditedDate.Day, 12);
  set(ITEM_KIND_DATE_YEAR + 4, 60);
  EXPECT_EQ(EditedDate.Minute, 0);
  // The year field's limits are the same range.
  WidgetNode node{};
  node.Item = &item;
  node.SubStyle = 111;
  item.Kind = ITEM_KIND_DATE_YEAR;
  VOID *bound = nullptr;
  BuildNodeOptions(&node, &bound);
  ASSERT_NE(bound, nullptr);
  auto *range = static_cast<BOUND_LIMITS_INT16 *>(bound);
  EXPECT_EQ(range->Minimum, 1998);
  EXPECT_EQ(range->Maximum, 2097);
  FreeBoundData(bound, 205);
  EditedDate.Year = 2100, EditedDate.Month = 2;
  item.Kind = ITEM_KIND_DATE_YEAR + 2;
  BuildNodeOptions(&node, &bound);
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(static_cast<BOUND_LIMITS_INT16 *>(bound)->Maximum, 28);
  FreeBoundData(bound, 205);
}

// Boot path lists split at '|' into buffers of 40 characters: a longer path
// is refused, never copied past the buffer.
TEST(PathListTest, PathsLongerThanTheBufferAreRefused) {
  const std::u16string longPath(40, u'x');
  const std::u16string list = u"\\EFI\\A.EFI|" + longPath + u"|" + std::u16string(39, u'y');
  const CHAR16 *text = reinterpret_cast<const CHAR16 *>(list.c_str());
  CHAR16 buffer[BOOT_PATH_CHARS + 1];
  buffer[BOOT_PATH_CHARS] = 0x5A5A;
  ASSERT_EQ(PathListEntry(text, 0, buffer, BOOT_PATH_CHARS), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t *>(buffer)), u"\\EFI\\A.EFI");
  EXPECT_EQ(PathListEntry(text, 1, buffer, BOOT_PATH_CHARS), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(buffer[BOOT_PATH_CHARS], 0x5A5A);
  ASSERT_EQ(PathListEntry(text, 2, buffer, BOOT_PATH_CHARS), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t *>(buffer)).size(), 39u);
  EXPECT_EQ(PathListEntry(text, 3, buffer, BOOT_PATH_CHARS), EFI_NOT_FOUND);
}

TEST_F(EventsTest, EscOnTheTopPageAsksToLeave) {
  NodeItem mode{};
  mode.Class = ITEM_CLASS_BOARD;
  mode.Kind = ITEM_KIND_ADVANCED_MODE;
  Event(&mode, ITEM_EVENT_CANCEL, nullptr);
  EXPECT_EQ(LastConfirmCode, 2);
}

int handled = 0;
VOID CountCall(NodeItem *) { ++handled; }

// Board items: a button's handler runs; items whose payload is another
// record (a page locator, a favourite) are not taken for buttons.
TEST(BoardEventsTest, HandlersRunOnlyForButtonPayloads) {
  handled = 0;
  BoardItemData button{};
  button.Handler = CountCall;
  NodeItem item{};
  item.Class = ITEM_CLASS_BOARD;
  item.Kind = 40;
  item.Payload = &button;
  UINT32 code = ITEM_EVENT_VALUE;
  OnItemEvent(reinterpret_cast<UINTN>(&item), &code, nullptr);
  EXPECT_EQ(handled, 1);
  // A page locator and a favourite hold no handler where a button has one.
  struct {
    UINT64 FormId;
    VOID (*Looks)(NodeItem *);  // what a button's handler would be read from
  } other = {1, CountCall};
  item.Payload = &other;
  for (UINT32 kind : {static_cast<UINT32>(ITEM_KIND_ENGINE_PAGE_LINK), static_cast<UINT32>(ITEM_KIND_FAVOURITE)}) {
    item.Kind = kind;
    for (UINT32 event : {static_cast<UINT32>(ITEM_EVENT_VALUE), static_cast<UINT32>(ITEM_EVENT_FOCUS)}) {
      code = event;
      OnItemEvent(reinterpret_cast<UINTN>(&item), &code, nullptr);
    }
  }
  EXPECT_EQ(handled, 1);
  // An all-ones cookie is no item.
  code = ITEM_EVENT_VALUE;
  OnItemEvent(~0ull, &code, nullptr);
  EXPECT_EQ(handled, 1);
}

// Keys that no control used go to the hotkeys, but not while a modal
// dialog runs; F12 always does.
TEST_F(EventsTest, KeysReachTheHotkeys) {
  CInputManager *input = GetInputManager();
  ASSERT_NE(input, nullptr);
  NodeItem item{};
  item.Class = ITEM_CLASS_BOARD;
  item.Kind = 40;
  UINT16 character = 0;
  const struct Case {
    const char *name;
    UINT8 modal;
    UINT16 scan;
    UINTN dispatched;
  } cases[] = {
      {"F3 on a page", 0, 0x0D, 1},
      {"F3 while a dialog runs", 1, 0x0D, 0},
      {"F12 while a dialog runs", 1, 0x16, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DialogModal = c.modal;
    input->KeyData.ScanCode = c.scan;
    const UINTN before = HotkeysDispatched;
    Event(&item, 0, &character);
    EXPECT_EQ(HotkeysDispatched - before, c.dispatched);
  }
  DialogModal = 0;
  input->KeyData = {};
}

}  // namespace
}  // namespace pagestest
