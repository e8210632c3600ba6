// Engine controls as rows of the front end: the nodes each control type
// becomes, with their values from the variable cache, their options and
// limits, and the condition states of the rows.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/forms/ifr_access.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/input_manager.h"
#include "gui/framework/controls/layout_ids.h"
#include "engine/hii_strings.h"
#include "engine/forms/page_tables.h"
#include "post/boot/boot_options.h"
#include "uefi/load_option.h"
#include "gui/pages/page_display.h"
#include "pages_fixture.h"
#include "platform/devices/board_pointer/board_pointer.h"
#include "support/base_lib.h"

namespace pagestest {
namespace {

using cfgtest::kBufferStoreId;

// Question ids of the form below.
enum : EFI_QUESTION_ID {
  kOneOf = 1,
  kCheck = 2,
  kSigned = 3,
  kUnsigned = 4,
  kHex = 5,
  kFlags30 = 6,
  kString = 7,
  kPassword = 8,
  kDate = 9,
  kTime = 10,
  kRef = 11,
  kAction = 12,
  kOrdered = 13,
  kWide = 14,
};

class RowsTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    Build([](ifr::Builder &b) {
      b.Form(1, b.Str(u"Main"), [&] {
        b.Subtitle(b.Str(u"Section"));
        b.Text(b.Str(u"Board"), 0, b.Str(u"Rev 2"));
        b.OneOf({.prompt = b.Str(u"Mode"), .id = kOneOf, .varStore = kBufferStoreId, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_1, [&] {
          b.Option(b.Str(u"Off"), ifr::Value::U8(0));
          b.Option(b.Str(u"Auto"), ifr::Value::U8(1));
          b.Option(b.Str(u"On"), ifr::Value::U8(2));
        });
        b.CheckBox({.prompt = b.Str(u"Fan"), .id = kCheck, .varStore = kBufferStoreId, .varOffset = 1});
        b.Numeric({.prompt = b.Str(u"Offset"), .id = kSigned, .varStore = kBufferStoreId, .varOffset = 2}, EFI_IFR_NUMERIC_SIZE_2, 0, 100, 5);
        b.Numeric({.prompt = b.Str(u"Ratio"), .id = kUnsigned, .varStore = kBufferStoreId, .varOffset = 4},
                  EFI_IFR_NUMERIC_SIZE_4 | EFI_IFR_DISPLAY_UINT_DEC, 10, 60, 1);
        b.Numeric({.prompt = b.Str(u"Base"), .id = kHex, .varStore = kBufferStoreId, .varOffset = 8},
                  EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_HEX, 0, 255, 1);
        b.Numeric({.prompt = b.Str(u"Odd"), .id = kFlags30, .varStore = kBufferStoreId, .varOffset = 9}, EFI_IFR_NUMERIC_SIZE_1 | 0x30, 0, 9, 1);
        b.String({.prompt = b.Str(u"Name"), .id = kString, .varStore = kBufferStoreId, .varOffset = 10}, 1, 4);
        b.Password({.prompt = b.Str(u"Secret"), .id = kPassword, .varStore = kBufferStoreId, .varOffset = 18}, 2, 4);
        b.Date({.prompt = b.Str(u"Date"), .id = kDate, .varStore = kBufferStoreId, .varOffset = 26}, 0x10);
        b.Time({.prompt = b.Str(u"Time"), .id = kTime, .varStore = kBufferStoreId, .varOffset = 30}, 0x10);
        b.Ref({.prompt = b.Str(u"More"), .id = kRef}, 2);
        b.Action({.prompt = b.Str(u"Apply"), .id = kAction}, b.Str(u"cfg"));
        b.OrderedList({.prompt = b.Str(u"Order"), .id = kOrdered, .varStore = kBufferStoreId, .varOffset = 34}, 3, 0, [&] {
          b.Option(b.Str(u"A"), ifr::Value::U8(1));
          b.Option(b.Str(u"B"), ifr::Value::U8(2));
          b.Option(b.Str(u"C"), ifr::Value::U8(3));
        });
        b.OneOf({.prompt = b.Str(u"Wide"), .id = kWide, .varStore = kBufferStoreId, .varOffset = 40}, EFI_IFR_NUMERIC_SIZE_4, [&] {
          b.Option(b.Str(u"One"), ifr::Value::U32(1));
          b.Option(b.Str(u"Two"), ifr::Value::U32(2));
          b.Option(b.Str(u"Three"), ifr::Value::U32(3));
        });
      });
      b.Form(2, b.Str(u"More"), [&] { b.Text(b.Str(u"Inside")); });
    });
    const uint8_t stored[] = {2, 1, 0x34, 0x12, 0x2A, 0, 0, 0, 0x7F, 3, 'A', 0, 'B', 0, 0, 0};
    ASSERT_EQ(WriteCachedValueQuiet(StoreIndex(), 0, sizeof stored, stored), EFI_SUCCESS);
  }
};

TEST_F(RowsTest, EveryControlTypeBecomesItsRow) {
  const struct Case {
    const char *name;
    EFI_QUESTION_ID id;
    UINT32 promptLayout;
    INT32 promptId;
    bool hasValue;
    UINT32 layout, style, sub;
    INT32 nodeId;
    UINT8 clickable;
  } cases[] = {
      {"one-of", kOneOf, LAYOUT_TEXT, 65547, true, LAYOUT_COMBO_BOX, 106, 202, 65546, 1},
      {"check box", kCheck, LAYOUT_TEXT, 65545, true, LAYOUT_SWITCH, 107, 0, 65540, 1},
      {"signed numeric", kSigned, LAYOUT_TEXT, 65537, true, LAYOUT_INPUT_BOX, 111, 205, 65554, 1},
      {"unsigned numeric", kUnsigned, LAYOUT_TEXT, 65537, true, LAYOUT_INPUT_BOX, 103, 210, 65554, 1},
      {"hexadecimal numeric", kHex, LAYOUT_TEXT, 65537, true, LAYOUT_INPUT_BOX, 101, 208, 65554, 1},
      {"display bits 0x30", kFlags30, LAYOUT_TEXT, 65537, true, LAYOUT_INPUT_BOX, 101, 208, 65554, 1},
      {"string", kString, LAYOUT_TEXT, 65537, true, LAYOUT_INPUT_BOX, 105, 201, 65554, 1},
      {"password", kPassword, LAYOUT_TEXT, 65537, true, LAYOUT_INPUT_BOX, 114, 201, 65548, 1},
      {"date", kDate, LAYOUT_TEXT, 65537, true, LAYOUT_DATE_PICKER, 108, 201, 65551, 1},
      {"time", kTime, LAYOUT_TEXT, 65537, true, LAYOUT_TIME_PICKER, 109, 201, 65552, 1},
      {"reference", kRef, LAYOUT_BUTTON, 65538, false, 0, 0, 0, 0, 0},
      {"action", kAction, LAYOUT_TEXT, 65537, true, LAYOUT_TEXT, 105, 201, 65538, 1},
      {"ordered list", kOrdered, LAYOUT_TEXT, 65537, true, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WidgetNode *row = RowOf(c.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->LayoutTypeId, static_cast<UINT32>(LAYOUT_FLOW_CONTAINER));
    EXPECT_EQ(row->NodeId, 65536);
    EXPECT_EQ(row->Item->Kind, static_cast<UINT32>(ITEM_KIND_ROW));
    WidgetNode *prompt = row->FirstChild;
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->LayoutTypeId, c.promptLayout);
    EXPECT_EQ(prompt->NodeId, c.promptId);
    EXPECT_EQ(prompt->Item->Kind, static_cast<UINT32>(ITEM_KIND_PROMPT));
    WidgetNode *value = prompt->Next;
    ASSERT_EQ(value != nullptr, c.hasValue);
    if (value == nullptr) continue;
    EXPECT_EQ(value->Item->Kind, static_cast<UINT32>(ITEM_KIND_VALUE));
    EXPECT_EQ(value->LayoutTypeId, c.layout);
    EXPECT_EQ(value->ValueStyle, c.style);
    EXPECT_EQ(value->SubStyle, c.sub);
    EXPECT_EQ(value->NodeId, c.nodeId);
    EXPECT_EQ(value->Clickable, c.clickable);
    EXPECT_EQ(value->UpdateLevel, NODE_UPDATE_OPTIONS);
    EXPECT_EQ(value->Next, nullptr);
  }
}

TEST_F(RowsTest, SubtitleAndTextRowsOfThePage) {
  std::vector<WidgetNode *> page = BuildRows(PagesOfFormSet()[0]);
  ASSERT_GE(page.size(), 2u);
  // The subtitle: the row and its prompt only.
  WidgetNode *subtitle = page[0];
  ASSERT_NE(subtitle->FirstChild, nullptr);
  EXPECT_EQ(subtitle->FirstChild->NodeId, 65541);
  EXPECT_EQ(subtitle->FirstChild->Next, nullptr);
  EXPECT_EQ(TextOf(subtitle->FirstChild->Item), u"Section");
  // TEXT: its prompt and, as the value, its second text.
  WidgetNode *text = page[1];
  EXPECT_EQ(text->FirstChild->NodeId, 65542);
  EXPECT_EQ(TextOf(text->FirstChild->Item), u"Board");
  EXPECT_EQ(ValueNode(text)->NodeId, 65543);
  EXPECT_EQ(TextOf(ValueItem(text)), u"Rev 2");
  EXPECT_EQ(form->FirstChild, page[0]);
}

TEST_F(RowsTest, ValuesComeFromTheCache) {
  const struct Case {
    const char *name;
    EFI_QUESTION_ID id;
    std::vector<uint8_t> data;
  } cases[] = {
      {"one-of: the index of the stored option", kOneOf, {2, 0, 0, 0, 0, 0, 0, 0}},
      {"check box", kCheck, {1}},
      {"numeric of two bytes", kSigned, {0x34, 0x12}},
      {"numeric of four bytes", kUnsigned, {0x2A, 0, 0, 0}},
      {"string: its stored bytes", kString, {'A', 0, 'B', 0, 0, 0, 0, 0}},
      {"password: never shown", kPassword, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DataOf(ValueItem(RowOf(c.id))), c.data);
  }
  // The prompt comes from the form set's strings, the date from the clock.
  EXPECT_EQ(TextOf(RowOf(kSigned)->FirstChild->Item), u"Offset");
  std::vector<uint8_t> date = DataOf(ValueItem(RowOf(kDate)));
  ASSERT_EQ(date.size(), sizeof(EFI_TIME));
  EFI_TIME now{};
  ASSERT_EQ(fw.Runtime().Table()->GetTime(&now, nullptr), EFI_SUCCESS);
  EXPECT_EQ(std::memcmp(date.data(), &now, 4), 0);
}

TEST_F(RowsTest, OptionsAndLimits) {
  VOID *bound = nullptr;
  // One-of: one option per choice, with its text.
  BuildNodeOptions(ValueNode(RowOf(kOneOf)), &bound);
  ASSERT_NE(bound, nullptr);
  auto *options = static_cast<BOUND_OPTIONS *>(bound);
  ASSERT_EQ(options->Count, 3);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t *>(options->Options[1].Text)), u"Auto");
  EXPECT_EQ(options->Options[1].SubStyle, 203u);
  FreeBoundData(bound, BOUND_DATA_OPTIONS);
  // Numeric: minimum, maximum and step of the question's width.
  BuildNodeOptions(ValueNode(RowOf(kSigned)), &bound);
  ASSERT_NE(bound, nullptr);
  auto *range = static_cast<BOUND_LIMITS_INT16 *>(bound);
  EXPECT_EQ(range->SubStyle, 205u);
  EXPECT_EQ(range->Minimum, 0);
  EXPECT_EQ(range->Maximum, 100);
  EXPECT_EQ(range->Step, 5);
  EXPECT_EQ(range->DisplayFlag, 0);
  FreeBoundData(bound, BOUND_DATA_INT16);
  BuildNodeOptions(ValueNode(RowOf(kUnsigned)), &bound);
  auto *wide = static_cast<BOUND_LIMITS_UINT32 *>(bound);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->Minimum, 10u);
  EXPECT_EQ(wide->Maximum, 60u);
  EXPECT_EQ(wide->DisplayFlag, DISPLAY_UNSIGNED);
  FreeBoundData(bound, BOUND_DATA_UINT32);
  // String and password: their size limits.
  BuildNodeOptions(ValueNode(RowOf(kString)), &bound);
  auto *limits = static_cast<BOUND_TEXT_LIMITS *>(bound);
  ASSERT_NE(limits, nullptr);
  EXPECT_EQ(limits->MinLength, 1);
  EXPECT_EQ(limits->MaxLength, 4);
  FreeBoundData(bound, BOUND_DATA_TEXT_LIMITS);
}

// A one-of whose stored value is none of its options is repaired in the
// cache: by its default when an option has it, else by its smallest option.
// The repair writes at most two bytes and never more than the question's
// width.
TEST_F(RowsTest, OneOfRepair) {
  const UINT32 store = StoreIndex();
  CONTROL_RECORD *one = Question(kOneOf);
  CONTROL_RECORD *wide = Question(kWide);
  // A one-byte question: only its own byte is written.
  const uint8_t bad[] = {0x77, 0x55};
  ASSERT_EQ(WriteCachedValueQuiet(store, 0, 2, bad), EFI_SUCCESS);
  one->DataSize = 0;
  EXPECT_EQ(DataOf(ValueItem(RowOf(kOneOf)))[0], 0);  // the smallest option, Off
  EXPECT_EQ(Cached(store, 0, 2), (std::vector<uint8_t>{0x00, 0x55}));
  // A four-byte question stored as 0x1234 with options 1, 2, 3.
  const uint8_t stored[] = {0x34, 0x12, 0x00, 0x00};
  ASSERT_EQ(WriteCachedValueQuiet(store, 40, 4, stored), EFI_SUCCESS);
  wide->DataSize = 0;
  EXPECT_EQ(DataOf(ValueItem(RowOf(kWide)))[0], 0);
  EXPECT_EQ(Cached(store, 40, 4), (std::vector<uint8_t>{1, 0, 0, 0}));
  // With a default of 2 in the standard defaults: the cache gets 2, index 1.
  ASSERT_EQ(WriteCachedValueQuiet(store, 40, 4, stored), EFI_SUCCESS);
  VARIABLE_CACHE_ENTRY *defaults = nullptr;
  gDefaultsCacheCount = GetVariableCount();
  ASSERT_EQ(ReadAllVariables(&defaults), EFI_SUCCESS);
  gStdDefaultsCache = defaults;
  const uint8_t two[] = {2, 0, 0, 0};
  ASSERT_EQ(AccessCacheSlot(CACHE_SLOT_WRITE, gStdDefaultsCache, store, 40, 4, const_cast<uint8_t *>(two)), EFI_SUCCESS);
  wide->DataSize = 4;
  EXPECT_EQ(DataOf(ValueItem(RowOf(kWide)))[0], 1);
  EXPECT_EQ(Cached(store, 40, 4), (std::vector<uint8_t>{2, 0, 0, 0}));
  // A value whose high bytes are set: only the low two bytes are written.
  const uint8_t high[] = {0x34, 0x12, 0x56, 0x00};
  ASSERT_EQ(WriteCachedValueQuiet(store, 40, 4, high), EFI_SUCCESS);
  DataOf(ValueItem(RowOf(kWide)));
  EXPECT_EQ(Cached(store, 40, 4), (std::vector<uint8_t>{2, 0, 0x56, 0}));
  FreeCache(&gStdDefaultsCache, gDefaultsCacheCount);
  gDefaultsCacheCount = 0;
}

// The texts GetNodeItemText gives are the caller's own: refreshing the
// node's text afterwards frees only the item's copy.
TEST_F(RowsTest, ItemTextsAreOwnCopies) {
  WidgetNode *row = RowOf(kSigned);
  NodeItem *value = ValueItem(row);
  VOID *mine = nullptr;
  UINT32 length = 0;
  GetNodeItemText(value, &mine, &length);
  ASSERT_EQ(length, 2u);
  RefreshNodeText(row);
  ASSERT_NE(value->Text, nullptr);
  EXPECT_NE(value->Text, mine);
  RefreshNodeText(row);  // replaces (and frees) the item's own copy
  EXPECT_EQ(ReadU16(mine), 0x1234);
  EXPECT_EQ(ValueNode(row)->UpdateLevel, NODE_UPDATE_OPTIONS);
  HeapFree(mine);
}

class ConditionsTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    Build([](ifr::Builder &b) {
      b.Form(1, b.Str(u"Main"), [&] {
        b.CheckBox({.prompt = b.Str(u"Expert"), .id = 1, .varStore = kBufferStoreId, .varOffset = 0});
        b.SuppressIf([&] {
          b.EqIdVal(1, 0);
          b.Numeric({.prompt = b.Str(u"Hidden unless expert"), .id = 2, .varStore = kBufferStoreId, .varOffset = 2},
                    EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1);
        });
        b.GrayOutIf([&] {
          b.EqIdVal(1, 0);
          b.Numeric({.prompt = b.Str(u"Grey unless expert"), .id = 3, .varStore = kBufferStoreId, .varOffset = 3},
                    EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1);
        });
        b.Numeric({.prompt = b.Str(u"Locked"), .id = 4, .varStore = kBufferStoreId, .varOffset = 4}, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1);
      });
    });
  }
};

TEST_F(ConditionsTest, SuppressedRowsHiddenGreyRowsDisabled) {
  Question(4)->Flags |= CONTROL_FLAG_READ_ONLY;
  std::vector<WidgetNode *> page = BuildRows(PagesOfFormSet()[0]);
  ASSERT_EQ(page.size(), 4u);
  const uint8_t off = 0, on = 1;
  const struct Case {
    const char *name;
    uint8_t expert;
    UINT8 states[4];
  } cases[] = {
      {"expert off", off, {ITEM_CONDITION_NORMAL, ITEM_CONDITION_HIDDEN, ITEM_CONDITION_GREY, ITEM_CONDITION_GREY}},
      {"expert on", on, {ITEM_CONDITION_NORMAL, ITEM_CONDITION_NORMAL, ITEM_CONDITION_NORMAL, ITEM_CONDITION_GREY}},
      {"expert off again", off, {ITEM_CONDITION_NORMAL, ITEM_CONDITION_HIDDEN, ITEM_CONDITION_GREY, ITEM_CONDITION_GREY}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(WriteCachedValueQuiet(StoreIndex(), 0, 1, &c.expert), EFI_SUCCESS);
    for (WidgetNode *row : page) row->UpdateLevel = NODE_UPDATE_NONE;
    RefreshFormConditions(form);
    for (size_t i = 0; i < page.size(); ++i) {
      EXPECT_EQ(page[i]->Item->Condition, c.states[i]) << i;
      EXPECT_EQ(page[i]->FirstChild->Item->Condition, c.states[i]) << i;
      EXPECT_EQ(ValueNode(page[i])->Item->Condition, c.states[i]) << i;
    }
  }
  // A changed state raises the row to the state level; an unchanged one not.
  for (WidgetNode *row : page) row->UpdateLevel = NODE_UPDATE_NONE;
  ASSERT_EQ(WriteCachedValueQuiet(StoreIndex(), 0, 1, &on), EFI_SUCCESS);
  RefreshFormConditions(form);
  EXPECT_EQ(page[1]->UpdateLevel, NODE_UPDATE_STATE);
  EXPECT_EQ(page[3]->UpdateLevel, NODE_UPDATE_NONE);
  // The switch's value changed since it was last read: raised to value.
  EXPECT_GE(ValueNode(page[0])->UpdateLevel, NODE_UPDATE_VALUE);
}

// A due refresh of a value looks at the states of its own row again: the
// row a condition hid shows once the condition no longer holds.
TEST_F(ConditionsTest, ADueRefreshShowsItsRowsNewConditionState) {
  std::vector<WidgetNode *> page = BuildRows(PagesOfFormSet()[0]);
  ASSERT_EQ(page.size(), 4u);
  const uint8_t off = 0, on = 1;
  ASSERT_EQ(WriteCachedValueQuiet(StoreIndex(), 0, 1, &off), EFI_SUCCESS);
  RefreshFormConditions(form);
  ASSERT_EQ(page[1]->Item->Condition, ITEM_CONDITION_HIDDEN);

  WidgetNode *value = ValueNode(page[1]);
  ASSERT_EQ(value->Parent, page[1]);
  value->Item->RefreshInterval = 1;
  value->Item->RefreshCountdown = 1;
  ASSERT_EQ(WriteCachedValueQuiet(StoreIndex(), 0, 1, &on), EFI_SUCCESS);
  for (WidgetNode *row : page) row->UpdateLevel = NODE_UPDATE_NONE;
  BOOLEAN changed = FALSE;
  CountDownNodeRefresh(value, &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(page[1]->Item->Condition, ITEM_CONDITION_NORMAL);
  EXPECT_EQ(page[1]->UpdateLevel, NODE_UPDATE_STATE);
  EXPECT_EQ(page[2]->UpdateLevel, NODE_UPDATE_NONE) << "only the refreshed value's row is looked at";
  EXPECT_EQ(value->Item->RefreshCountdown, 1) << "the countdown starts again";
}

TEST_F(ConditionsTest, ConditionStateOfOtherItemsIsLeftAlone) {
  NodeItem board{};
  board.Class = ITEM_CLASS_BOARD;
  board.Kind = 40;
  UINT8 state = 7;
  GetItemConditionState(&state, &board);
  EXPECT_EQ(state, 7);
}

}  // namespace
}  // namespace pagestest

namespace pagestest {
namespace {

constexpr EFI_GUID kListStore = {0xc0f10005, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x05}};
constexpr EFI_VARSTORE_ID kListStoreId = 3;
constexpr EFI_QUESTION_ID kCount = 50, kList = 51, kSpecial = 52;

// A dynamic list: a one-of under a SUPPRESS_IF that compares the count
// question (in a varstore the special-control table names) with 0xFFFF.
// Each entry's copy compares with its index instead and stores its value
// at 2 x index.
class ListsTest : public PagesTest {
 protected:
  void SetUp() override {
    fw.PutVariable(u"PlatformLang", EFI_GLOBAL_VARIABLE, {'e', 'n', '-', 'U', 'S', 0});
    setupdata::SetupDataDesc desc;
    desc.FormSetGuid = cfgtest::kStatic;
    for (uint32_t i = 0; i < cfgtest::kStaticVariables; ++i) {
      desc.Variable(i).Name = u"Static" + std::u16string(1, static_cast<char16_t>(u'A' + i));
      desc.Variable(i).VendorGuid = cfgtest::kStatic;
      desc.Variable(i).Size = 4;
    }
    desc.Variable(VAR_INDEX_DYNAMIC_PAGE_COUNT).Name = u"DynamicPageCount";
    desc.Variable(VAR_INDEX_DYNAMIC_PAGE_COUNT).VendorGuid = DYNAMIC_PAGE_COUNT_GUID;
    desc.Variable(VAR_INDEX_DYNAMIC_PAGE_COUNT).Size = 8;
    // Engine variable 11 (the boot list) is a special-control variable too.
    desc.Variable(11).VendorGuid = kListStore;
    desc.Pages.push_back(setupdata::PageDesc{});
    desc.FormSets.push_back({cfgtest::kStatic, 0, 0, 0});
    setupdata::VariableDesc special;
    special.VendorGuid = kListStore;
    special.Name = u"List";
    special.VarStoreId = 0x20;  // an action that rewrites nothing
    desc.SpecialControls.push_back(special);
    ASSERT_NO_FATAL_FAILURE(testcommon::MapSetupDataCopy(desc));
    // Entry prompts are added in every language of the engine's list.
    english.AsciiCode = const_cast<CHAR8 *>("en-US");
    english.UnicodeCode = const_cast<CHAR16 *>(u"en-US");
    LanguageList = &english;
    LanguageCount = 1;
    store = &driver.AddBufferVarstore(cfgtest::kStore, u"Cfg", cfgtest::kStoreSize);
    driver.AddBufferVarstore(kListStore, ListName16(), 4);
    const char *name = ListName();
    Build([name](ifr::Builder &b) {
      b.VarStore(kListStore, kListStoreId, 4, name);
      b.Form(1, b.Str(u"Main"), [&] {
        b.Numeric({.prompt = b.Str(u"Count"), .id = kCount, .varStore = kListStoreId, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_2, 0, 999, 1);
        b.Text(b.Str(u"Before"));
        b.SuppressIf([&] {
          b.EqIdVal(kCount, 0xFFFF);
          b.OneOf({.prompt = b.Str(u"Entry %d of the list"), .id = kList, .varStore = cfgtest::kBufferStoreId, .varOffset = 0},
                  EFI_IFR_NUMERIC_SIZE_2, [&] {
                    b.Option(b.Str(u"A"), ifr::Value::U16(0));
                    b.Option(b.Str(u"B"), ifr::Value::U16(1));
                  });
        });
        b.Text(b.Str(u"After"));
      });
      b.Form(2, b.Str(u"Exit"), [&] {
        b.SuppressIf([&] {
          b.EqIdVal(kCount, 1);
          b.Ref({.prompt = b.Str(u"Save and leave"), .id = kSpecial}, 1);
        });
      });
    });
  }
  // The name of the list's count variable.
  virtual const char *ListName() { return "List"; }
  std::u16string ListName16() {
    std::u16string out;
    for (const char *c = ListName(); *c != 0; ++c) out += static_cast<char16_t>(*c);
    return out;
  }
  LANGUAGE_ENTRY english{};
  UINT32 ListIndex() { return Question(kCount)->VariableIndex; }
  void SetCount(UINT16 n) { ASSERT_EQ(WriteCachedValueQuiet(ListIndex(), 0, 2, &n), EFI_SUCCESS); }
  // Sets a row's payload and its children's (the row's copy is kept).
  static void SetPayloadForTest(WidgetNode *row, VOID *payload) {
    if (DynamicCopySource(row->Item->Payload) != nullptr) return;
    row->Item->Payload = payload;
    for (WidgetNode *c = row->FirstChild; c != nullptr; c = c->Next) c->Item->Payload = payload;
  }
  static const UINT8 *Condition(const CONTROL_RECORD *c) { return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(c->Condition)); }
  std::vector<WidgetNode *> Children(WidgetNode *node) {
    std::vector<WidgetNode *> out;
    for (WidgetNode *c = node->FirstChild; c != nullptr; c = c->Next) out.push_back(c);
    return out;
  }
};

TEST_F(ListsTest, OneRowPerEntryEachWithItsOwnCopy) {
  CONTROL_RECORD *list = Question(kList);
  ASSERT_NE(list, nullptr);
  const VARIABLE_RECORD *record = nullptr;
  ASSERT_EQ(GetSpecialControlKind(list, &record), DYNAMIC_LIST_KIND);
  const std::vector<uint8_t> original(Condition(list), Condition(list) + 8);
  SetCount(3);
  WidgetNode *f = NewForm();
  WidgetNode *cursor = f;
  BuildControlRows(&cursor, list, record, 1);
  std::vector<WidgetNode *> entries = Children(f);
  ASSERT_EQ(entries.size(), 3u);
  for (UINT16 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto *copy = static_cast<CONTROL_RECORD *>(entries[i]->Item->Payload);
    ASSERT_NE(copy, list);
    EXPECT_EQ(DynamicCopySource(copy), list);
    // The copy's condition: the SUPPRESS_IF and the EQ_ID_VAL, copied by
    // their lengths, comparing with the entry's index.
    EXPECT_EQ(GetSpecialControlKind(copy, nullptr), i);
    EXPECT_EQ(IfrRegionEnd(Condition(copy)) - Condition(copy), static_cast<ptrdiff_t>(IfrReadableLength(ControlOpcode(copy)) + 8 + 2 * 8 + 2));
    // Its prompt numbers the entry and its value is the entry's slot.
    std::u16string expected = u"Entry " + std::u16string(1, static_cast<char16_t>(u'1' + i)) + u" of the list";
    EXPECT_EQ(TextOf(entries[i]->FirstChild->Item), expected);
    EXPECT_EQ(GetIfrVarOffset(ControlOpcode(copy)), 2 * i);
  }
  // The engine's own record is untouched.
  EXPECT_EQ(std::vector<uint8_t>(Condition(list), Condition(list) + 8), original);
  EXPECT_EQ(GetSpecialControlKind(list, nullptr), DYNAMIC_LIST_KIND);
}

// The count comes from a variable: it is clamped to the slots the list's
// variable holds (48 bytes of 2-byte slots: 24 entries).
TEST_F(ListsTest, TheEntryCountIsClampedToWhatTheListHolds) {
  CONTROL_RECORD *list = Question(kList);
  const VARIABLE_RECORD *record = nullptr;
  ASSERT_EQ(GetSpecialControlKind(list, &record), DYNAMIC_LIST_KIND);
  SetCount(1000);
  WidgetNode *f = NewForm();
  WidgetNode *cursor = f;
  BuildControlRows(&cursor, list, record, 1);
  std::vector<WidgetNode *> entries = Children(f);
  EXPECT_EQ(entries.size(), cfgtest::kStoreSize / 2u);
  auto *last = static_cast<CONTROL_RECORD *>(entries.back()->Item->Payload);
  EXPECT_EQ(GetIfrVarOffset(ControlOpcode(last)) + 2u, cfgtest::kStoreSize);
}

// A page's rows: the list's rows are rebuilt in place when its count
// changes, between the rows before and after it.
TEST_F(ListsTest, RebuildingThePageKeepsTheListInPlace) {
  PAGE_RECORD *page = nullptr;
  ASSERT_EQ(GetPageRecord(PagesOfFormSet()[0], &page), EFI_SUCCESS);
  SetCount(2);
  WidgetNode *f = NewForm();
  UINTN count = 0;
  GetPageControlCount(page->PageIndex, &count);
  for (UINTN i = 0; i < count; ++i) {
    CONTROL_RECORD *c = nullptr;
    ASSERT_EQ(GetPageControl(page->PageIndex, i, &c), EFI_SUCCESS);
    const VARIABLE_RECORD *record = nullptr;
    if (GetSpecialControlKind(c, &record) == DYNAMIC_LIST_KIND) {
      WidgetNode *cursor = f;
      BuildControlRows(&cursor, c, record, 1);
    } else {
      BuildControlRow(f, c);
    }
  }
  auto texts = [&] {
    std::vector<std::u16string> out;
    for (WidgetNode *row : Children(f)) out.push_back(TextOf(row->FirstChild->Item));
    return out;
  };
  const std::u16string e1 = u"Entry 1 of the list", e2 = u"Entry 2 of the list", e3 = u"Entry 3 of the list";
  EXPECT_EQ(texts(), (std::vector<std::u16string>{u"Count", u"Before", e1, e2, u"After"}));
  SetCount(3);
  RebuildPageRows(f, page);
  EXPECT_EQ(texts(), (std::vector<std::u16string>{u"Count", u"Before", e1, e2, e3, u"After"}));
  EXPECT_EQ(Session.RowsRebuilt, 1);
  EXPECT_EQ(f->UpdateLevel, NODE_UPDATE_REBUILD);
  SetCount(1);
  RebuildPageRows(f, page);
  EXPECT_EQ(texts(), (std::vector<std::u16string>{u"Count", u"Before", e1, u"After"}));
  std::vector<WidgetNode *> rowsNow = Children(f);
  for (size_t i = 1; i < rowsNow.size(); ++i) EXPECT_EQ(rowsNow[i]->Previous, rowsNow[i - 1]);
}

// A special control's record decides what its activation does: a key
// action runs its row of the setup actions (handled), boot now asks to save
// first while changes are pending, a hard-disk entry fills the cached
// security record for its drive.
TEST_F(ListsTest, SpecialControlsActOnActivation) {
  CONTROL_RECORD *control = Question(kSpecial);
  const VARIABLE_RECORD *record = nullptr;
  ASSERT_EQ(GetSpecialControlKind(control, &record), 1);
  auto *writable = const_cast<VARIABLE_RECORD *>(record);
  const struct Case {
    const char *name;
    UINT32 action, flags;
    UINT8 pending;
    BOOLEAN handled;
    UINT8 confirm;
  } cases[] = {
      {"key action 1: save and exit", LIST_ACTION_KEY, SPECIAL_FLAG_KIND, 0, TRUE, 1},
      {"boot now with pending changes", LIST_ACTION_BOOT, SPECIAL_FLAG_KIND, 1, TRUE, 9},
      {"a legacy group is chosen, not handled", LIST_ACTION_LEGACY_GROUPS, SPECIAL_FLAG_KIND, 0, FALSE, 0},
      {"not on activation: nothing", LIST_ACTION_KEY, 0, 0, FALSE, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    writable->VarStoreId = c.action;
    writable->Attributes = c.flags;
    ChangesPending = c.pending;
    LastConfirmCode = 0;
    WidgetNode *row = BuildControlRow(nullptr, control);
    rows.push_back(row);
    EXPECT_EQ(RunControlSpecialAction(control, row->FirstChild->Item), c.handled);
    EXPECT_EQ(LastConfirmCode, c.confirm);
  }
  // Through the item event: the reference is activated, boot now refused.
  writable->VarStoreId = LIST_ACTION_BOOT;
  writable->Attributes = SPECIAL_FLAG_KIND;
  ChangesPending = 1;
  LastConfirmCode = 0;
  Event(rows.back()->FirstChild->Item, ITEM_EVENT_VALUE, nullptr);
  EXPECT_EQ(LastConfirmCode, 9);
}

// A boot-now control without pending changes boots its item with the
// board's pointer suspended and hidden, and resumes the pointer in its
// setup mode when the boot returns (the attempt fails here: no boot menu).
TEST_F(ListsTest, ABootFromASetupControlSuspendsThePointer) {
  CONTROL_RECORD *control = Question(kSpecial);
  const VARIABLE_RECORD *record = nullptr;
  ASSERT_EQ(GetSpecialControlKind(control, &record), 1);
  auto *writable = const_cast<VARIABLE_RECORD *>(record);
  writable->VarStoreId = LIST_ACTION_BOOT;
  writable->Attributes = SPECIAL_FLAG_KIND;
  ChangesPending = 0;
  host::BoardPointer pointer;
  CBoardPointerDevice *device = new CBoardPointerDevice(pointer.Protocol());
  CInputManager *input = GetInputManager();
  CPointerDevice *before = input->PointerDevice;
  input->PointerDevice = device;
  WidgetNode *row = BuildControlRow(nullptr, control);
  rows.push_back(row);
  EXPECT_TRUE(RunControlSpecialAction(control, row->FirstChild->Item));
  input->PointerDevice = before;
  delete device;
  EXPECT_EQ(pointer.Calls(), (std::vector<std::string>{"suspend", "hide", "pointer-mode 3", "resume"}));
}

// "PlatformLangCodes" as the list's variable gives one row, whatever it holds.
class LanguageListTest : public ListsTest {
 protected:
  const char *ListName() override { return "PlatformLangCodes"; }
};

TEST_F(LanguageListTest, OneRowWhateverTheVariableHolds) {
  CONTROL_RECORD *list = Question(kList);
  const VARIABLE_RECORD *record = nullptr;
  ASSERT_EQ(GetSpecialControlKind(list, &record), DYNAMIC_LIST_KIND);
  SetCount(5);
  WidgetNode *f = NewForm();
  WidgetNode *cursor = f;
  BuildControlRows(&cursor, list, record, 1);
  EXPECT_EQ(Children(f).size(), 1u);
}

// A boot option list (list variable 11) with a hidden option at index 2:
// the one-of entries after it are numbered on without a gap, and their
// kinds count the shown options only.
TEST_F(ListsTest, HiddenBootOptionsLeaveNoGap) {
  CONTROL_RECORD *list = Question(kList);
  const VARIABLE_RECORD *record = nullptr;
  ASSERT_EQ(GetSpecialControlKind(list, &record), DYNAMIC_LIST_KIND);
  Question(kCount)->VariableIndex = 11;
  const UINT16 five = 5;
  ASSERT_EQ(WriteCachedValueQuiet(11, 0, 2, &five), EFI_SUCCESS);
  BOOT_OPTION options[5] = {};
  for (UINT16 i = 0; i < 5; ++i) {
    options[i].OptionNumber = i;
    options[i].Attributes = LOAD_OPTION_ACTIVE | (i == 2 ? LOAD_OPTION_HIDDEN : 0);
  }
  BootOptionList = options;
  BootOptionCount = 5;
  WidgetNode *f = NewForm();
  WidgetNode *cursor = f;
  BuildControlRows(&cursor, list, record, 1);
  BootOptionList = nullptr;
  BootOptionCount = 0;
  std::vector<WidgetNode *> entries = Children(f);
  ASSERT_EQ(entries.size(), 4u);
  for (UINT16 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    auto *copy = static_cast<CONTROL_RECORD *>(entries[i]->Item->Payload);
    EXPECT_EQ(GetSpecialControlKind(copy, nullptr), i);
    std::u16string expected = u"Entry " + std::u16string(1, static_cast<char16_t>(u'1' + i)) + u" of the list";
    EXPECT_EQ(TextOf(entries[i]->FirstChild->Item), expected);
  }
}

// After the engine parsed its form sets again, the open page's rows point
// at the new records: list rows get new copies of their list, every other
// row its control.
TEST_F(ListsTest, OpenPagesFollowTheNewRecords) {
  PAGE_RECORD *page = nullptr;
  ASSERT_EQ(GetPageRecord(PagesOfFormSet()[0], &page), EFI_SUCCESS);
  SetCount(2);
  WidgetNode pageNode{};
  NodeItem pageItem{};
  pageItem.Class = ITEM_CLASS_BOARD;
  pageItem.Kind = ITEM_KIND_PAGE_ITEM;
  pageItem.Payload = page;
  pageNode.Item = &pageItem;
  WidgetNode *f = NewForm();
  AppendChildNode(&pageNode, f);
  std::vector<CONTROL_RECORD *> controls;
  UINTN count = 0;
  GetPageControlCount(page->PageIndex, &count);
  for (UINTN i = 0; i < count; ++i) {
    CONTROL_RECORD *c = nullptr;
    ASSERT_EQ(GetPageControl(page->PageIndex, i, &c), EFI_SUCCESS);
    controls.push_back(c);
    const VARIABLE_RECORD *record = nullptr;
    if (GetSpecialControlKind(c, &record) == DYNAMIC_LIST_KIND) {
      WidgetNode *cursor = f;
      BuildControlRows(&cursor, c, record, 1);
    } else {
      BuildControlRow(f, c);
    }
  }
  std::vector<WidgetNode *> before = Children(f);
  ASSERT_EQ(before.size(), 5u);
  const VOID *oldCopy = before[2]->Item->Payload;
  // Stand-ins for stale records.
  for (WidgetNode *row : before) SetPayloadForTest(row, nullptr);
  before[2]->Item->Payload = const_cast<VOID *>(oldCopy);
  AdvancedMode.CurrentAdvancedPage = &pageNode;
  RebuildDynamicRows();
  std::vector<WidgetNode *> after = Children(f);
  ASSERT_EQ(after.size(), 5u);
  EXPECT_EQ(after[0]->Item->Payload, controls[0]);
  EXPECT_EQ(after[0]->FirstChild->Item->Payload, controls[0]);
  EXPECT_EQ(after[1]->Item->Payload, controls[1]);
  EXPECT_EQ(DynamicCopySource(after[2]->Item->Payload), controls[2]);
  EXPECT_NE(after[2]->Item->Payload, oldCopy);
  EXPECT_EQ(DynamicCopySource(after[3]->Item->Payload), controls[2]);
  EXPECT_EQ(after[4]->Item->Payload, controls[3]);
  EXPECT_EQ(f->Item->Payload, page);
  RemoveChildNode(&pageNode, f);
  AdvancedMode.CurrentAdvancedPage = nullptr;
}

}  // namespace
}  // namespace pagestest
