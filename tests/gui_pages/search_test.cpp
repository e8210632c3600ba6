// The search page on the simulated board: F9 over the advanced mode opens
// it, a typed word lists the questions whose English prompt holds it (in
// any case), a query too short or without a match gives its message, the
// query cannot outgrow its buffer, and Esc or Exit go back.
#include <string>
#include <vector>

#include "engine/engine_globals.h"
#include "engine/forms/ifr_access.h"
#include "engine/hii_strings.h"
#include "engine/store/setup_data.h"
#include "gui/framework/input_manager.h"
#include "gui/framework/pointer_dispatcher.h"
#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/engine/engine_rows.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/features/search.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_display.h"
#include "gui/pages/page_upcalls.h"
#include "support/pool.h"
#include "tests/gui_pages/stay_fixture.h"
#include "uefi/protocols/simple_text_in.h"

namespace {

using staytest::FrontEndStayTest;
using staytest::gOnTick;

std::u16string U(const CHAR16 *s) { return s == nullptr ? std::u16string() : std::u16string(reinterpret_cast<const char16_t *>(s)); }

// The English prompts of the result rows, in order.
std::vector<std::u16string> ResultPrompts() {
  std::vector<std::u16string> out;
  WidgetNode *list = SearchPageRoot != nullptr ? FindNodeById(SearchPageRoot, SEARCH_NODE_LIST) : nullptr;
  for (WidgetNode *row = list != nullptr ? list->FirstChild : nullptr; row != nullptr; row = row->Next) {
    CONTROL_RECORD *control = ControlOfItem(ItemOf(row));
    CHAR16 *text = control != nullptr ? GetHiiString(ControlHiiHandle(control), GetIfrPrompt(ControlOpcode(control)), u"en-US") : nullptr;
    out.push_back(U(text));
    FreeAndClear(&text);
  }
  return out;
}

class SearchTest : public FrontEndStayTest {
 protected:
  void Press(UINT16 scan, CHAR16 ch, int afterMs = 0) {
    board_->Keyboard().PushKey(scan, ch, machine_->platform().clock().Now() + 1'000'000ull * afterMs);
  }
  // The query as the page's input box commits it.
  void Commit(const std::u16string &text) {
    NodeItem *box = ItemOf(FindNodeById(SearchPageRoot, SEARCH_NODE_QUERY));
    ASSERT_NE(box, nullptr);
    UINT32 event = 9;
    std::u16string copy = text;
    ModalSinglePass = 1;  // a message: one pass of its loop
    PageUpcalls.OnItemEvent(reinterpret_cast<UINT64>(box), &event, copy.data());
    ModalSinglePass = 0;
  }
};

TEST_F(SearchTest, F9OverTheAdvancedModeOpensThePageOnItsQuery) {
  Start();
  bool opened = false;
  gOnTick = [&](int tick) {
    if (tick == 2) {
      ASSERT_EQ(ShownPageNode, AdvancedMode.AdvancedRoot);
      Press(SCAN_F9, 0);
    }
    if (tick > 2 && !opened && SearchPageRoot != nullptr && ShownPageNode == SearchPageRoot) opened = true;
  };
  EXPECT_EQ(Stay(20), EFI_SUCCESS);
  EXPECT_TRUE(opened);
}

// The message last shown through the text box (title and text).
std::u16string EngineText(UINT16 token) {
  CHAR16 *text = GetHiiString(ENGINE_STRING_HANDLE, token, nullptr);
  std::u16string s = U(text);
  FreeAndClear(&text);
  return s;
}

// Queries and what they find on the board's own pages: its one searched
// question is "System Language" (the date, the time and the texts are not
// searched), in any case; a query too short or without a match gives its
// message, and the query is left upper-cased.
TEST_F(SearchTest, TheQueriesAndWhatTheyFind) {
  struct Case {
    std::u16string query;
    std::vector<std::u16string> found;
    std::u16string title;  // of the message shown, empty for none
    std::u16string message;
    std::u16string shown;  // the query after the search
  } cases[] = {
      {u"lang", {u"System Language"}, u"", u"", u"LANG"},
      {u"LANGUAGE", {u"System Language"}, u"", u"", u"LANGUAGE"},
      {u"sys", {u"System Language"}, u"", u"", u"SYS"},
      {u"a", {}, u"", u"A query requires a minimum of two characters.", u"a"},
      {u"cpu", {}, u"Not Found", u"Your Search 'CPU' did not match any results.", u"CPU"},
      {u"5", {}, u"Not Found", u"Your Search '5' did not match any results.", u"5"},
      {u"date", {}, u"Not Found", u"Your Search 'DATE' did not match any results.", u"DATE"},
  };
  Start();
  gOnTick = [&](int tick) {
    if (tick != 2) return;
    for (const Case &c : cases) {
      OnF9Search(nullptr);
      ASSERT_NE(SearchPageRoot, nullptr);
      ASSERT_EQ(ShownPageNode, SearchPageRoot);
      const MESSAGE_TEXT before = *DialogMessageRecord(0);
      Commit(c.query);
      EXPECT_EQ(ResultPrompts(), c.found) << std::string(c.query.begin(), c.query.end());
      const MESSAGE_TEXT after = *DialogMessageRecord(0);
      if (c.message.empty()) {
        EXPECT_EQ(after.TextToken, before.TextToken) << "no message";
      } else {
        EXPECT_EQ(EngineText(after.TitleToken), c.title);
        EXPECT_EQ(EngineText(after.TextToken), c.message);
      }
      EXPECT_EQ(U(SearchQuery), c.shown);
      // The box keeps the focus for the next query.
      WidgetNode *box = FindNodeById(SearchPageRoot, SEARCH_NODE_QUERY);
      ASSERT_NE(box->Widget, nullptr);
      EXPECT_EQ(GetPointerDispatcher()->Focus->GetFocused(), box->Widget->GetWidget());
      EXPECT_EQ(ShownPageNode, SearchPageRoot) << "the page stays open behind its message";
      EXPECT_EQ(Session.ReturnPage, SearchPageRoot);
      OnSearchExitButton(nullptr);
      EXPECT_EQ(ShownPageNode, AdvancedMode.AdvancedRoot);
      EXPECT_EQ(SearchQuery, nullptr);
      EXPECT_EQ(Session.ReturnPage, AdvancedMode.AdvancedRoot);
    }
  };
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
}

// The query's buffer holds 31 characters: the box is told so, and a longer
// text is cut there.
TEST_F(SearchTest, TheQueryFitsItsBuffer) {
  Start();
  gOnTick = [&](int tick) {
    if (tick != 2) return;
    OnF9Search(nullptr);
    WidgetNode *box = FindNodeById(SearchPageRoot, SEARCH_NODE_QUERY);
    ASSERT_NE(box, nullptr);
    VOID *bound = nullptr;
    BuildNodeOptions(box, &bound);
    ASSERT_NE(bound, nullptr);
    const auto *limits = static_cast<const BOUND_TEXT_LIMITS *>(bound);
    EXPECT_EQ(limits->MaxLength, SEARCH_QUERY_CHARS);
    EXPECT_EQ(SEARCH_QUERY_CHARS, 31);
    FreeAndClear(&bound);
    Commit(std::u16string(40, u'q'));
    EXPECT_EQ(U(SearchQuery), std::u16string(31, u'Q'));
    OnSearchExitButton(nullptr);
  };
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
}

// F9 does nothing over a page other than the advanced mode's; Esc on the
// page goes back to where F9 was pressed.
TEST_F(SearchTest, F9OnlyOverTheAdvancedModeAndEscGoesBack) {
  Start();
  gOnTick = [&](int tick) {
    if (tick != 2) return;
    WidgetNode *advanced = ShownPageNode;
    ShownPageNode = nullptr;
    OnF9Search(nullptr);
    EXPECT_EQ(SearchPageRoot, nullptr);
    ShownPageNode = advanced;
    OnF9Search(nullptr);
    ASSERT_EQ(ShownPageNode, SearchPageRoot);
    GetInputManager()->KeyData = KEY_CODE_RECORD{SCAN_ESC, 0, 0, 0, {}};
    OnSearchPageKey(ItemOf(SearchPageRoot));
    EXPECT_EQ(ShownPageNode, advanced);
  };
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
}

}  // namespace
