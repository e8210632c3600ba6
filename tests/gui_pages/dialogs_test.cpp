// The dialogs in place of the engine's boxes, in a stay in setup on the
// simulated board: the post manager's popup list, progress box and message
// box answered by keys and the pointer, the text entry popup, and the
// password dialog of the board's administrator password (what it stores, what
// it shows and what it keeps once it closes).
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_globals.h"
#include "engine/forms/config_strings.h"
#include "engine/hii_strings.h"
#include "engine/forms/page_model.h"
#include "engine/forms/page_tables.h"
#include "engine/store/password_store.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "engine/forms/ifr_access.h"
#include "gui/framework/controls/input_box.h"
#include "gui/framework/controls/option_list.h"
#include "gui/pages/engine/engine_rows.h"
#include "gui/framework/screen.h"
#include "gui/pages/modes/advanced_mode.h"
#include "gui/framework/controls/layout_ids.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/front_end_main.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/page_display.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_descriptor.h"
#include "gui/pages/features/hotkeys.h"
#include "gui/pages/modes/front_page.h"
#include "platform/devices/board_pointer/board_pointer.h"
#include "platform/machine.h"
#include "interfaces/driver/key_actions.h"
#include "post/services/post_manager.h"
#include "sim/board/board.h"
#include "sim/board/board_layout.h"
#include "support/base_lib.h"
#include "support/password_hash.h"
#include "support/tables.h"
#include "tests/common/test_config_driver.h"
#include "tools/ifrbuilder/ifrbuilder.h"

namespace {

constexpr UINT16 kScanDown = 0x02, kScanEsc = 0x17;

std::function<void()> gInStay;
EFI_STATUS EFIAPI OneTick(VOID *) {
  if (gInStay) {
    auto run = gInStay;
    gInStay = nullptr;
    run();
  }
  GetInputManager()->QuitMainLoop = 1;
  return EFI_SUCCESS;
}

// Each read of the pointer lets 10 ms pass, so that keys pushed for later
// arrive one by one while a dialog's loop runs (the front end drops keys that
// pile up).
// A dialog still open after 2000 reads (20 s) is ended, and the test fails.
// A click can wait for its time too (after the keys before it).
host::Machine *gMachine = nullptr;
host::BoardPointer *gPointer = nullptr;
int gReads = 0;
bool gTimedOut = false;
struct PendingClick {
  uint64_t at_ns;
  INT32 x, y;
};
std::vector<PendingClick> gClicks;
EFI_STATUS EFIAPI PassTime(BOARD_POINTER_PROTOCOL *) {
  if (gMachine != nullptr) gMachine->platform().clock().Advance(10 * 1000000ULL);
  if (!gClicks.empty() && gMachine != nullptr && gMachine->platform().clock().Now() >= gClicks.front().at_ns) {
    gPointer->MoveTo(gClicks.front().x, gClicks.front().y);
    gPointer->Click(host::BoardPointer::kLeft);
    gClicks.erase(gClicks.begin());
  }
  if (++gReads > 2000) {
    gTimedOut = true;
    gReads = 0;
    GetInputManager()->QuitModalLoop = 1;
  }
  return EFI_SUCCESS;
}

std::u16string Str(const CHAR16 *s) { return s == nullptr ? std::u16string(u"(null)") : std::u16string(s); }

std::u16string EngineText(UINT16 token) {
  CHAR16 *text = GetHiiString(ENGINE_STRING_HANDLE, token, nullptr);
  std::u16string out = Str(text);
  FreeAndClear(&text);
  return out;
}

WidgetNode *ByKey(WidgetNode *node, INT32 key) {
  if (node == nullptr) return nullptr;
  if (node->LayoutKey == key) return node;
  for (WidgetNode *c = node->FirstChild; c != nullptr; c = c->Next)
    if (WidgetNode *f = ByKey(c, key)) return f;
  return nullptr;
}

// The text a board-text node of a dialog shows.
std::u16string NodeText(WidgetNode *node) {
  VOID *data = nullptr;
  UINT32 length = 0;
  GetNodeItemText(ItemOf(node), &data, &length);
  std::u16string out = data != nullptr ? std::u16string(static_cast<CHAR16 *>(data)) : u"(none)";
  HeapFree(data);
  return out;
}

// The middle of a node's widget on the screen.
struct Point {
  INT32 x, y;
};
Point Middle(WidgetNode *node) {
  CWidget *w = node != nullptr && node->Widget != nullptr ? node->Widget->GetWidget() : nullptr;
  if (w == nullptr) return {-1, -1};
  return {w->GetScreenX() + w->GetWidth() / 2, w->GetScreenY() + w->GetHeight() / 2};
}

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("dialogs_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    machine_ = std::make_unique<host::Machine>();
    board_ = std::make_unique<sim::Board>(*machine_, sim::BoardOptions{dir_, {}});
    board_->Install();
    board_->WriteMissingDefaults(machine_->runtime()->Variables());
    BeforeDriver();
    ASSERT_EQ(board_->StartDriver(), EFI_SUCCESS);
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(pointer_.Install(machine_->BootServices(), &handle), EFI_SUCCESS);
    pointer_.Protocol()->LoopTick = OneTick;
    pointer_.Protocol()->Refresh = PassTime;
    gMachine = machine_.get();
    gPointer = &pointer_;
    gClicks.clear();
    gReads = 0;
    gTimedOut = false;
  }
  void TearDown() override {
    gInStay = nullptr;
    gMachine = nullptr;
    LastConfirmCode = 0;
    ReleaseFrontEnd();
    board_.reset();
    machine_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Runs before the driver starts (more form sets may be published).
  virtual void BeforeDriver() {}
  // Runs Body once inside a stay in setup (the session is on its first page).
  void InStay(std::function<void()> body) {
    bool ran = false;
    gInStay = [&] {
      body();
      ran = true;
    };
    EXPECT_EQ(FrontEndMain(gEngineImageHandle, gEngineST), EFI_SUCCESS);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(gTimedOut) << "a dialog waited for an answer that never came";
  }
  // Keys arrive 30 ms apart, from now on.
  void Key(UINT16 scan, CHAR16 c) {
    const uint64_t now = machine_->platform().clock().Now();
    next_key_ = (next_key_ > now ? next_key_ : now) + 30 * 1000000ULL;
    board_->Keyboard().PushKey(scan, c, next_key_);
  }
  void Type(const std::u16string &text) {
    for (CHAR16 c : text) Key(0, c);
  }
  // A click after the keys pushed so far.
  void ClickAt(Point p) {
    const uint64_t now = machine_->platform().clock().Now();
    next_key_ = (next_key_ > now ? next_key_ : now) + 30 * 1000000ULL;
    gClicks.push_back({next_key_, p.x, p.y});
  }

  std::filesystem::path dir_;
  std::unique_ptr<host::Machine> machine_;
  std::unique_ptr<sim::Board> board_;
  host::BoardPointer pointer_;
  uint64_t next_key_ = 0;
};

// ---- the popup list ---------------------------------------------------------------------

POST_MENU_ITEM Row(UINT16 token, UINT8 type = 0) {
  POST_MENU_ITEM item = {};
  item.Token = token;
  item.Type = type;
  return item;
}

// Rows of the engine's own strings: "Ok" (56), "Cancel" (57), "Yes" (58),
// "No" (59); separators and unavailable rows (token 1) are not offered, and
// the selection names the caller's item.
TEST_F(DialogsTest, ThePopupListIsAnsweredByKeys) {
  InStay([&] {
    POST_MANAGER_PROTOCOL &pm = PostManagerProtocol;
    ASSERT_EQ(pm.ShowPostPopupMenu, ShowOptionListPopup);
    struct Case {
      const char *name;
      std::vector<POST_MENU_ITEM> items;
      std::vector<std::pair<UINT16, CHAR16>> keys;
      EFI_STATUS status;
      UINT16 selection;
      std::vector<UINT16> offered;
    };
    std::vector<Case> cases = {
        {"Down and Enter the second", {Row(56), Row(57)}, {{kScanDown, 0}, {0, u'\r'}}, EFI_SUCCESS, 1, {56, 57}},
        {"Enter takes the first row", {Row(56), Row(57)}, {{0, u'\r'}}, EFI_SUCCESS, 0, {56, 57}},
        {"separators and unavailable rows are left out",
         {Row(58, 2), Row(1), Row(56), Row(59, 3), Row(57)},
         {{kScanDown, 0}, {0, u'\r'}},
         EFI_SUCCESS,
         4,
         {56, 57}},
        {"two rows of one token give the first", {Row(58), Row(56), Row(58)}, {{kScanDown, 0}, {kScanDown, 0}, {0, u'\r'}}, EFI_SUCCESS, 0, {58, 56, 58}},
        {"Esc chooses nothing", {Row(56), Row(57)}, {{kScanEsc, 0}}, EFI_UNSUPPORTED, 0, {56, 57}},
    };
    for (Case &c : cases) {
      for (auto [scan, ch] : c.keys) Key(scan, ch);
      UINT16 selection = 0xAAAA;
      EXPECT_EQ(pm.ShowPostPopupMenu(nullptr, 78, 82, c.items.data(), (UINT16)c.items.size(), &selection), c.status) << c.name;
      if (c.status == EFI_SUCCESS) {
        EXPECT_EQ(selection, c.selection) << c.name;
      }
      EXPECT_EQ(OptionPopupDialog.OptionPopupValues, nullptr) << c.name << ": the rows' values go with the popup, Esc too";
      auto *rows = static_cast<COptionListControl *>(ByKey(OptionPopupDialog.OptionPopupRoot, OPTION_POPUP_LIST_KEY)->Widget);
      ASSERT_NE(rows, nullptr) << c.name;
      ASSERT_EQ(rows->RowCount, (INT32)c.offered.size()) << c.name;
      for (size_t i = 0; i < c.offered.size(); ++i) EXPECT_EQ(Str(rows->Rows[i]->DisplayText), EngineText(c.offered[i])) << c.name;
      EXPECT_EQ(DialogModal, 0) << c.name;
      EXPECT_EQ(ShownPageNode, OptionPopupDialog.OptionPopupRoot) << c.name << ": the caller shows its page again";
    }
    // The rows show the engine's strings (a null handle names its package).
    auto *list = static_cast<COptionListControl *>(ByKey(OptionPopupDialog.OptionPopupRoot, OPTION_POPUP_LIST_KEY)->Widget);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->RowCount, 2);
    EXPECT_EQ(Str(list->Rows[0]->DisplayText), u"Ok");
    EXPECT_EQ(Str(list->Rows[1]->DisplayText), u"Cancel");
    // The popup's title and text are the caller's strings, copied into the
    // engine's package.
    EXPECT_EQ(NodeText(ByKey(OptionPopupDialog.OptionPopupRoot, OPTION_POPUP_KEY_TITLE)), EngineText(78));
    EXPECT_EQ(NodeText(ByKey(OptionPopupDialog.OptionPopupRoot, OPTION_POPUP_KEY_TEXT)), EngineText(82));
    UINT16 selection = 0;
    EXPECT_EQ(pm.ShowPostPopupMenu(nullptr, 78, 82, nullptr, 2, &selection), EFI_INVALID_PARAMETER);
    POST_MENU_ITEM one = Row(56);
    EXPECT_EQ(pm.ShowPostPopupMenu(nullptr, 78, 82, &one, 1, nullptr), EFI_INVALID_PARAMETER);
  });
}

// A popup with nothing to offer shows the "No Valid File" message and
// returns at once with nothing chosen, also right after a run that chose a
// row (it reported that run's choice as its own).
TEST_F(DialogsTest, APopupOfSeparatorsOnlyShowsTheMessage) {
  InStay([&] {
    std::vector<POST_MENU_ITEM> offered = {Row(56), Row(57)};
    UINT16 selection = 0xAAAA;
    Key(kScanDown, 0);
    Key(0, u'\r');
    ASSERT_EQ(ShowOptionListPopup(nullptr, 78, 82, offered.data(), 2, &selection), EFI_SUCCESS);
    ASSERT_EQ(selection, 1);
    std::vector<POST_MENU_ITEM> items = {Row(56, 2), Row(57, 3), Row(1)};
    selection = 0xAAAA;
    EXPECT_EQ(ShowOptionListPopup(nullptr, 78, 82, items.data(), 3, &selection), EFI_UNSUPPORTED);
    EXPECT_NE(selection, 1) << "not the previous run's choice";
    EXPECT_EQ(LastConfirmCode, 21);
    EXPECT_EQ(DialogModal, 0);
  });
}

// The pointer: a click on a row chooses it, a click on Cancel or Ok closes
// the popup without a choice and shows the return page.
TEST_F(DialogsTest, ThePopupListIsAnsweredByThePointer) {
  InStay([&] {
    std::vector<POST_MENU_ITEM> items = {Row(56), Row(57), Row(58)};
    UINT16 selection = 0;
    // A first run (ended by Esc) lays the popup out: its places are the same
    // every time it is built.
    Key(kScanEsc, 0);
    ASSERT_EQ(ShowOptionListPopup(nullptr, 78, 82, items.data(), 3, &selection), EFI_UNSUPPORTED);
    auto *list = static_cast<COptionListControl *>(ByKey(OptionPopupDialog.OptionPopupRoot, OPTION_POPUP_LIST_KEY)->Widget);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->RowCount, 3);
    CWidget *row = list->Rows[1]->GetWidget();
    const Point second = {row->GetScreenX() + row->GetWidth() / 2, row->GetScreenY() + row->GetHeight() / 2};
    const Point cancel = Middle(ByKey(OptionPopupDialog.OptionPopupRoot, OPTION_POPUP_KEY_CANCEL));
    const Point ok = Middle(ByKey(OptionPopupDialog.OptionPopupRoot, OPTION_POPUP_KEY_OK));
    ClickAt(second);
    EXPECT_EQ(ShowOptionListPopup(nullptr, 78, 82, items.data(), 3, &selection), EFI_SUCCESS);
    EXPECT_EQ(selection, 1);
    for (Point p : {cancel, ok}) {
      ShowPage(&BlankPage, nullptr);
      ClickAt(p);
      EXPECT_EQ(ShowOptionListPopup(nullptr, 78, 82, items.data(), 3, &selection), EFI_UNSUPPORTED);
      EXPECT_EQ(OptionPopupDialog.OptionPopupValues, nullptr) << "the rows are dropped";
      EXPECT_EQ(ShownPageNode, Session.ReturnPage) << "the button shows the return page";
      EXPECT_EQ(DialogModal, 0);
    }
  });
}

// ---- the progress box ---------------------------------------------------------------------

// Open, updates and close through the post manager: the texts, the line
// under them (99 at most, dots stepping at 100 %), the bar's value, the
// cursor hidden while it is up, and the value freed when it closes.
TEST_F(DialogsTest, TheProgressBoxShowsItsLineAndFreesItsValue) {
  InStay([&] {
    POST_MANAGER_PROTOCOL &pm = PostManagerProtocol;
    ASSERT_EQ(pm.RunPostProgressBox, PostManagerProgressHook);
    POST_BOX_KEY key = {};
    CHAR16 title[] = u"Updating", text[] = u"Writing the image";
    ASSERT_EQ(pm.RunPostProgressBox(PROGRESS_OPEN, title, text, nullptr, 5, nullptr, &key), EFI_SUCCESS);
    EXPECT_EQ(ShownPageNode, ProgressDialog.ProgressRoot);
    EXPECT_EQ(NodeText(ByKey(ProgressDialog.ProgressRoot, PROGRESS_KEY_TITLE)), u"Updating");
    EXPECT_EQ(NodeText(ByKey(ProgressDialog.ProgressRoot, PROGRESS_KEY_TEXT)), u"Writing the image");
    ASSERT_NE(ProgressDialog.ProgressValue, nullptr);
    EXPECT_EQ(*ProgressDialog.ProgressValue, 5u);
    EXPECT_FALSE(FindScreen()->Cursor->IsVisible()) << "no cursor over the progress box";
    struct Step {
      UINT64 percent;
      const char16_t *line;
    };
    const Step steps[] = {{42, u"Progress: 42%"}, {99, u"Progress: 99%"}, {100, u"Progress: 99%"}, {100, u"Progress: 99%."},
                          {120, u"Progress: 99%.."}, {100, u"Progress: 99%..."}, {100, u"Progress: 99%"}};
    for (const Step &s : steps) {
      ASSERT_EQ(pm.RunPostProgressBox(PROGRESS_UPDATE, title, text, nullptr, s.percent, nullptr, &key), EFI_SUCCESS);
      EXPECT_EQ(NodeText(ByKey(ProgressDialog.ProgressRoot, PROGRESS_KEY_LINE)), s.line) << s.percent;
      ASSERT_NE(ProgressDialog.ProgressValue, nullptr);
      EXPECT_EQ(*ProgressDialog.ProgressValue, s.percent > 100 ? 100u : (UINT32)s.percent);
      auto *bar = ByKey(ProgressDialog.ProgressRoot, PROGRESS_KEY_BAR)->Widget->AsControl();
      ASSERT_NE(bar->ValueData, nullptr);
      EXPECT_EQ(ReadU32(bar->ValueData), *ProgressDialog.ProgressValue) << "the bar shows the value";
    }
    EXPECT_EQ(pm.RunPostProgressBox(PROGRESS_UPDATE, title, text, nullptr, 50, nullptr, nullptr), EFI_UNSUPPORTED) << "an update needs its key";
    EXPECT_EQ(pm.RunPostProgressBox(9, title, text, nullptr, 50, nullptr, &key), EFI_SUCCESS) << "other actions do nothing";
    EXPECT_EQ(pm.RunPostProgressBox(PROGRESS_CLOSE, title, text, nullptr, 0, nullptr, &key), EFI_SUCCESS);
    EXPECT_EQ(ProgressDialog.ProgressValue, nullptr) << "freed with its dialog";
    EXPECT_TRUE(FindScreen()->Cursor->IsVisible());
    EXPECT_EQ(ShownPageNode, Session.ReturnPage);
    EXPECT_EQ(ModalSinglePass, 0);
    EXPECT_EQ(DialogModal, 0);
    // Without a console output nothing is drawn.
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gSupportST->ConOut;
    gSupportST->ConOut = nullptr;
    EXPECT_EQ(pm.RunPostProgressBox(PROGRESS_OPEN, title, text, nullptr, 5, nullptr, &key), EFI_NOT_READY);
    gSupportST->ConOut = out;
    EXPECT_EQ(ProgressDialog.ProgressValue, nullptr);
  });
  const auto &calls = pointer_.Calls();
  std::vector<std::string> modes;
  for (const std::string &c : calls)
    if (c.rfind("input-mode", 0) == 0) modes.push_back(c);
  EXPECT_EQ(modes, (std::vector<std::string>{"input-mode 2", "input-mode 0", "input-mode 2"}));
}

// ---- the message box ---------------------------------------------------------------------

// The literal texts go into the engine's package under the record's two
// tokens (made once, written again by later messages); the ids of the other
// two forms are passed as they are; the confirm page shows them and its
// answer reaches the result byte.
TEST_F(DialogsTest, MessageBoxTextsReachTheConfirmPage) {
  auto shown = [](UINT32 id) {
    WidgetNode *n = FindNodeById(ConfirmPageRoot, (INT32)id);
    return n != nullptr && ItemOf(n) != nullptr ? static_cast<BoardItemData *>(ItemOf(n)->Payload)->StringId : 0;
  };
  InStay([&] {
    POST_MANAGER_PROTOCOL &pm = PostManagerProtocol;
    ASSERT_EQ(pm.ShowPostMessageBox, ShowMessageBoxText);
    // Each box only draws itself and returns with no answer given (as it
    // does on behalf of the post manager): the default, Cancel.
    ModalSinglePass = 1;
    CHAR16 title[] = u"Flash", text[] = u"Image written";
    UINT8 result = 0xAA;
    EXPECT_EQ(pm.ShowPostMessageBox(title, text, 3, &result), EFI_SUCCESS);
    const MESSAGE_TEXT first = *DialogMessageRecord(0);
    EXPECT_EQ(EngineText(first.TitleToken), u"Flash");
    EXPECT_EQ(EngineText(first.TextToken), u"Image written");
    EXPECT_EQ(shown(CONFIRM_NODE_TITLE), first.TitleToken);
    EXPECT_EQ(shown(CONFIRM_NODE_TEXT), first.TextToken);
    EXPECT_EQ(result, 1) << "the box's answer";
    CHAR16 again[] = u"Second";
    EXPECT_EQ(pm.ShowPostMessageBox(again, again, 3, nullptr), EFI_SUCCESS) << "no result byte asked for";
    EXPECT_EQ(DialogMessageRecord(0)->TitleToken, first.TitleToken) << "the tokens are made once";
    EXPECT_EQ(EngineText(first.TitleToken), u"Second");
    EXPECT_EQ(ShowMessageBoxWithText(71, u"Bad file", 3, &result), EFI_SUCCESS);
    EXPECT_EQ(shown(CONFIRM_NODE_TITLE), 71);
    EXPECT_EQ(EngineText(shown(CONFIRM_NODE_TEXT)), u"Bad file");
    EXPECT_EQ(ShowMessageBoxById(71, 20, 2, &result), EFI_SUCCESS);
    EXPECT_EQ(shown(CONFIRM_NODE_TITLE), 71);
    EXPECT_EQ(shown(CONFIRM_NODE_TEXT), 20);
    ModalSinglePass = 0;
  });
}

// A number the input box cannot take: the front end's "ERROR" / "Invalid
// Input Range" box, the page shown again, the old text back and the cache
// untouched.
TEST_F(DialogsTest, ANumberOutOfRangeShowsTheInvalidRangeBox) {
  InStay([&] {
    UINT16 index = 0xFFFF;
    ASSERT_EQ(FindPageByFormSetGuid(&sim::kBootFormSetGuid, 0x20, &index), EFI_SUCCESS);
    OpenAdvancedPage(index);
    std::function<WidgetNode *(WidgetNode *)> inputBox = [&](WidgetNode *n) -> WidgetNode * {
      if (n == nullptr) return nullptr;
      if (n->LayoutTypeId == LAYOUT_INPUT_BOX && n->Widget != nullptr) return n;
      for (WidgetNode *c = n->FirstChild; c != nullptr; c = c->Next)
        if (WidgetNode *f = inputBox(c)) return f;
      return nullptr;
    };
    WidgetNode *node = inputBox(AdvancedMode.CurrentAdvancedPage);
    ASSERT_NE(node, nullptr) << "the timeout question's input box";
    auto *box = static_cast<CInputBoxControl *>(node->Widget);
    ASSERT_NE(box->ValueText, nullptr);
    const std::u16string before = box->ValueText;
    GetInputManager()->SetFocusInLists(box->GetWidget());
    ModalSinglePass = 1;
    for (char16_t c : std::u16string(u"\b\b\b\b\b99999\r")) {
      board_->Keyboard().PushKey(0, c);
      GetInputManager()->PollKeyboard();
    }
    ModalSinglePass = 0;
    // An Ok-only box builds the confirm page again once it is answered, so
    // the record it was shown from tells what it said.
    EXPECT_EQ(DialogMessageRecord(2)->TitleToken, 71);
    EXPECT_EQ(DialogMessageRecord(2)->TextToken, 74);
    EXPECT_EQ(ShownPageNode, Session.ReturnPage) << "the page the box stands on is shown again";
    EXPECT_EQ(std::u16string(box->ValueText), before);
    EXPECT_EQ(before, u"3");
    UINT16 timeout = 0;
    EXPECT_EQ(ReadCachedValue(sim::var::kTimeout, 0, sizeof(timeout), reinterpret_cast<UINT8 *>(&timeout), 0), EFI_SUCCESS);
    EXPECT_EQ(timeout, 3) << "the cache keeps the old value";
  });
}

// ---- the text entry popup ------------------------------------------------------------------

// Typed text and Enter fill the caller's buffer up to its limit; the Ok
// button commits what was typed; Cancel keeps the buffer as it was. The
// popup's own title and prompt stand in the engine's strings 503 and 504.
TEST_F(DialogsTest, TheTextEntryPopupFillsTheCallersBuffer) {
  InStay([&] {
    CHAR16 buffer[9] = {};
    Type(u"profile-one");
    Key(0, u'\r');
    EXPECT_EQ(ShowTextInputDialog(nullptr, 0, 0, buffer, 8), nullptr);
    EXPECT_EQ(Str(buffer), u"profile-") << "eight characters at most";
    EXPECT_EQ(DialogModal, 0);
    EXPECT_EQ(ShownPageNode, Session.ReturnPage);
    EXPECT_EQ(EngineText(503), u"Edit Box");
    EXPECT_EQ(EngineText(504), u"Please input..............");
    const Point ok = Middle(FindNodeById(TextPopupDialog.TextPopupRoot, 40967));
    const Point cancel = Middle(FindNodeById(TextPopupDialog.TextPopupRoot, 40968));
    // Ok by the pointer.
    CHAR16 second[9] = {};
    Type(u"abc");
    ClickAt(ok);
    ShowTextInputDialog(nullptr, 0, 0, second, 8);
    EXPECT_EQ(Str(second), u"abc");
    // Cancel by the pointer.
    CHAR16 third[9] = u"keep";
    Type(u"zz");
    ClickAt(cancel);
    ShowTextInputDialog(nullptr, 0, 0, third, 8);
    EXPECT_EQ(Str(third), u"keep");
    EXPECT_EQ(DialogModal, 0);
    // A caller's own title and prompt.
    CHAR16 fourth[9] = {};
    Key(0, u'\r');
    ShowTextInputDialog(ENGINE_STRING_HANDLE, 71, 20, fourth, 8);
    EXPECT_EQ(EngineText(503), u"ERROR");
    EXPECT_EQ(EngineText(504), u"Invalid Password");
  });
}

// ---- the password dialog ----------------------------------------------------------------------

class PasswordDialogTest : public DialogsTest {
 protected:
  // The board's administrator password question as an engine item.
  NodeItem *AdminItem() {
    for (UINT32 page = 0; gPageTable != nullptr && page < gPageTable->Count; ++page) {
      UINTN count = 0;
      if (EFI_ERROR(GetPageControlCount(page, &count))) continue;
      for (UINTN i = 0; i < count; ++i) {
        CONTROL_RECORD *c = nullptr;
        if (EFI_ERROR(GetPageControl(page, i, &c)) || c->Type != CONTROL_TYPE_PASSWORD) continue;
        if (GetIfrVarOffset(ControlOpcode(c)) != sim::kAdminPasswordOffset) continue;
        item_ = {};
        item_.Class = ITEM_CLASS_ENGINE;
        item_.Kind = ITEM_KIND_VALUE;
        item_.Payload = c;
        return &item_;
      }
    }
    return nullptr;
  }
  std::vector<UINT8> StoredField() {
    std::vector<UINT8> field(PASSWORD_FIELD_SIZE);
    EXPECT_EQ(ReadCachedValue(VAR_INDEX_ENGINE_SETUP, sim::kAdminPasswordOffset, field.size(), field.data(), 0), EFI_SUCCESS);
    return field;
  }
  NodeItem *Field(INT32 key) { return ItemOf(ByKey(PasswordDialog.PasswordRoot, key)); }
  void Fill(INT32 key, const std::u16string &text) {
    for (CHAR16 c : text) EditPasswordField(PasswordDialog.PasswordRoot, Field(key), c, 0);
  }
  // Opens the dialog, fills the three fields and presses Ok; the check's result.
  UINT64 Answer(const std::u16string &current, const std::u16string &fresh, const std::u16string &confirm) {
    OpenPasswordDialog(AdminItem());
    Fill(PASSWORD_KEY_CURRENT, current);
    Fill(PASSWORD_KEY_NEW, fresh);
    Fill(PASSWORD_KEY_CONFIRM, confirm);
    LastConfirmCode = 0;
    OnPasswordDialogOk(Field(PASSWORD_KEY_OK));
    return PasswordDialog.PasswordResult;
  }
  void ExpectNothingKept() {
    for (INT32 key : {PASSWORD_KEY_CURRENT, PASSWORD_KEY_NEW, PASSWORD_KEY_CONFIRM}) {
      UINTN length = 1;
      EXPECT_EQ(PasswordFieldText((UINT32)key, &length), nullptr) << key;
      EXPECT_EQ(length, 0u);
      auto *box = static_cast<CInputBoxControl *>(ByKey(PasswordDialog.PasswordRoot, key)->Widget);
      if (box != nullptr) {
        EXPECT_EQ(box->EditBuffer, nullptr) << "the field's control lets go of what was typed";
      }
    }
  }
  NodeItem item_ = {};
};

// Without a stored password only the new and confirm rows are asked; what is
// stored is the salted hash (never the text), checked through VerifyPassword;
// the typed texts are gone once the dialog closes.
TEST_F(PasswordDialogTest, ANewPasswordIsStoredAsItsHash) {
  InStay([&] {
    ASSERT_NE(AdminItem(), nullptr);
    ASSERT_FALSE(HasStoredPassword(AdminItem()));
    OpenPasswordDialog(AdminItem());
    EXPECT_EQ(ShownPageNode, PasswordDialog.PasswordRoot);
    EXPECT_EQ(ByKey(PasswordDialog.PasswordRoot, PASSWORD_KEY_CURRENT)->Widget->AsControl()->GetControlState(), CONTROL_HIDDEN);
    EXPECT_EQ(Answer(u"", u"secret", u"secret"), PASSWORD_STORED);
    EXPECT_EQ(ShownPageNode, Session.ReturnPage);
    std::vector<UINT8> field = StoredField();
    EXPECT_EQ(field[0], PASSWORD_HASH_MARKER[0]);
    EXPECT_EQ(field[1], PASSWORD_HASH_MARKER[1]);
    EXPECT_TRUE(VerifyPassword(field.data(), field.size(), u"SECRET", 20));
    std::u16string asText(reinterpret_cast<const char16_t *>(field.data()), 20);
    EXPECT_EQ(asText.find(u"SECRET"), std::u16string::npos);
    ExpectNothingKept();
    EXPECT_TRUE(HasStoredPassword(AdminItem()));
  });
}

// With a stored password: the table of answers, each with its message.
TEST_F(PasswordDialogTest, AStoredPasswordIsCheckedBeforeItChanges) {
  InStay([&] {
    ASSERT_EQ(StorePassword(sim::kAdminPasswordOffset, u"secret"), EFI_SUCCESS);
    struct Case {
      const char *name;
      std::u16string current, fresh, confirm;
      UINT64 result;
      UINT8 code;  // of the confirm box shown
    };
    const Case cases[] = {
        {"no current password", u"", u"other", u"other", PASSWORD_INVALID, 19},
        {"a wrong current password", u"wrong", u"other", u"other", PASSWORD_CURRENT_WRONG, 19},
        {"new texts that differ", u"secret", u"other", u"othex", PASSWORD_INVALID, 19},
        {"both new fields empty asks to clear", u"Secret", u"", u"", PASSWORD_CLEAR_ASKED, 18},
    };
    for (const Case &c : cases) {
      EXPECT_EQ(Answer(c.current, c.fresh, c.confirm), c.result) << c.name;
      EXPECT_EQ(LastConfirmCode, c.code) << c.name;
      ExpectNothingKept();
      std::vector<UINT8> field = StoredField();
      EXPECT_TRUE(VerifyPassword(field.data(), field.size(), u"secret", 20)) << c.name << ": unchanged";
    }
    EXPECT_EQ(Answer(u"SECRET", u"other", u"other"), PASSWORD_STORED);
    std::vector<UINT8> field = StoredField();
    EXPECT_TRUE(VerifyPassword(field.data(), field.size(), u"other", 20));
    EXPECT_FALSE(VerifyPassword(field.data(), field.size(), u"secret", 20));
  });
}

// The old value is never shown: the fields of a question with a password
// come up empty. A field stored in the clear never verifies.
TEST_F(PasswordDialogTest, NoFieldShowsTheOldValueAndClearTextNeverMatches) {
  InStay([&] {
    ASSERT_EQ(StorePassword(sim::kAdminPasswordOffset, u"secret"), EFI_SUCCESS);
    OpenPasswordDialog(AdminItem());
    for (INT32 key : {PASSWORD_KEY_CURRENT, PASSWORD_KEY_NEW, PASSWORD_KEY_CONFIRM}) {
      auto *box = static_cast<CInputBoxControl *>(ByKey(PasswordDialog.PasswordRoot, key)->Widget);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->GetControlState(), CONTROL_NORMAL) << "the current row is asked";
      EXPECT_EQ(Str(box->ValueText), u"") << key;
      EXPECT_EQ(box->Length, 0) << key;
      if (box->ValueData != nullptr) {
        const UINT8 *bytes = static_cast<const UINT8 *>(box->ValueData);
        for (UINTN i = 0; i < PASSWORD_FIELD_SIZE; ++i) ASSERT_EQ(bytes[i], 0) << "bound data of field " << key;
      }
    }
    OnPasswordDialogCancel(Field(PASSWORD_KEY_CANCEL));
    // A field someone wrote in the clear.
    const CHAR16 clear[20] = u"PLAIN";
    ASSERT_EQ(WriteCachedValue(VAR_INDEX_ENGINE_SETUP, sim::kAdminPasswordOffset, sizeof(clear), clear), EFI_SUCCESS);
    EXPECT_EQ(Answer(u"plain", u"x", u"x"), PASSWORD_CURRENT_WRONG);
  });
}

// Typing: printable characters up to the question's maximum (20), Backspace
// takes the last off and does nothing in an empty field; others are dropped.
TEST_F(PasswordDialogTest, FieldsTakePrintableCharactersUpToTheMaximum) {
  InStay([&] {
    OpenPasswordDialog(AdminItem());
    NodeItem *fresh = Field(PASSWORD_KEY_NEW);
    EditPasswordField(PasswordDialog.PasswordRoot, fresh, 0x08, KEY_ACTION_BACKSPACE);
    UINTN length = 9;
    PasswordFieldText(PASSWORD_KEY_NEW, &length);
    EXPECT_EQ(length, 0u);
    Fill(PASSWORD_KEY_NEW, u"abcdefghijklmnopqrstuvwxyz");
    const CHAR16 *text = PasswordFieldText(PASSWORD_KEY_NEW, &length);
    EXPECT_EQ(length, 20u);
    EXPECT_EQ(Str(text), u"abcdefghijklmnopqrst");
    EditPasswordField(PasswordDialog.PasswordRoot, fresh, 0x08, KEY_ACTION_BACKSPACE);
    EditPasswordField(PasswordDialog.PasswordRoot, fresh, 0x07, 0);
    EditPasswordField(PasswordDialog.PasswordRoot, fresh, 0x7F, 0);
    EXPECT_EQ(Str(PasswordFieldText(PASSWORD_KEY_NEW, &length)), u"abcdefghijklmnopqrs");
    OnPasswordDialogCancel(Field(PASSWORD_KEY_CANCEL));
    ExpectNothingKept();
    EXPECT_EQ(ShownPageNode, Session.ReturnPage);
  });
}

// The whole dialog by keys and the pointer: typed into the focused fields
// through the item events, Enter moving to the next field, Ok clicked.
TEST_F(PasswordDialogTest, TheDialogIsAnsweredByKeysAndThePointer) {
  InStay([&] {
    OpenPasswordDialog(AdminItem());
    const Point ok = Middle(ByKey(PasswordDialog.PasswordRoot, PASSWORD_KEY_OK));
    CInputManager *input = GetInputManager();
    Type(u"pass1");
    Key(0, u'\r');
    Type(u"pass1");
    for (int i = 0; i < 40; ++i) input->ModalLoopIteration();
    UINTN length = 0;
    EXPECT_EQ(Str(PasswordFieldText(PASSWORD_KEY_NEW, &length)), u"pass1");
    EXPECT_EQ(Str(PasswordFieldText(PASSWORD_KEY_CONFIRM, &length)), u"pass1");
    ClickAt(ok);
    for (int i = 0; i < 10; ++i) input->ModalLoopIteration();
    EXPECT_EQ(PasswordDialog.PasswordResult, PASSWORD_STORED);
    EXPECT_EQ(ShownPageNode, Session.ReturnPage);
    std::vector<UINT8> field = StoredField();
    EXPECT_TRUE(VerifyPassword(field.data(), field.size(), u"PASS1", 20));
    ExpectNothingKept();
  });
}

// A driver's password question of the setup record with the callback flag:
// the driver is told the typed text, and the field keeps the salted hash
// whatever the driver answers.
class WatchedPasswordTest : public PasswordDialogTest {
 protected:
  static constexpr EFI_QUESTION_ID kWatched = 0x701;
  void BeforeDriver() override {
    const std::vector<uint8_t> path = {0x01, 0x04, 20, 0, 0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe,
                                       0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x7f, 0xff, 0x04, 0x00};
    driver_ = std::make_unique<host::TestConfigDriver>(machine_->BootServices(), path);
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(driver_->Install(machine_->BootServices(), &handle), EFI_SUCCESS);
    ifr::Builder b;
    const EFI_GUID set = {0x5A1C0F6F, 0x7B21, 0x4D3A, {0x9E, 0x11, 0x42, 0x6D, 0x0B, 0x83, 0xC5, 0x29}};
    b.FormSet(set, b.Str(u"Watched"), b.Str(u"Help"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] {
      b.VarStoreEfi(1, sim::kEngineRecordGuid, 7, sim::kEngineRecordSize, "KELLUMSetup");
      b.Form(1, b.Str(u"Watched"), [&] {
        b.Password({.prompt = b.Str(u"Watched Password"), .id = kWatched, .varStore = 1, .varOffset = sim::kAdminPasswordOffset,
                    .flags = EFI_IFR_FLAG_CALLBACK},
                   0, 20);
      });
    });
    list_ = b.PackageList();
    ASSERT_EQ(machine_->hii_database()->NewPackageList(reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(list_.data()), handle,
                                                       &hii_),
              EFI_SUCCESS);
  }
  NodeItem *WatchedItem() {
    for (UINT32 page = 0; gPageTable != nullptr && page < gPageTable->Count; ++page) {
      UINTN count = 0;
      if (EFI_ERROR(GetPageControlCount(page, &count))) continue;
      for (UINTN i = 0; i < count; ++i) {
        CONTROL_RECORD *c = nullptr;
        if (EFI_ERROR(GetPageControl(page, i, &c)) || c->Type != CONTROL_TYPE_PASSWORD || c->QuestionId != kWatched) continue;
        item_ = {};
        item_.Class = ITEM_CLASS_ENGINE;
        item_.Kind = ITEM_KIND_VALUE;
        item_.Payload = c;
        return &item_;
      }
    }
    return nullptr;
  }
  std::unique_ptr<host::TestConfigDriver> driver_;
  std::vector<uint8_t> list_;
  EFI_HII_HANDLE hii_ = nullptr;
};

TEST_F(WatchedPasswordTest, ThePasswordKeepsItsHashWhateverTheDriverAnswers) {
  InStay([&] {
    NodeItem *item = WatchedItem();
    ASSERT_NE(item, nullptr);
    ASSERT_NE(static_cast<CONTROL_RECORD *>(item->Payload)->Flags & CONTROL_FLAG_CALLBACK, 0u);
    CInputManager *input = GetInputManager();
    const struct {
      const char *name;
      EFI_STATUS answer;
      std::u16string current, fresh;
    } cases[] = {{"accepted", EFI_SUCCESS, u"", u"SECRET"}, {"refused", EFI_ACCESS_DENIED, u"SECRET", u"SECOND"}};
    for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      std::optional<std::u16string> told;
      host::TestConfigDriver::Script script{c.answer};
      script.hook = [&](const host::TestConfigDriver::Call &call) {
        EFI_STRING_ID token = 0;
        std::memcpy(&token, call.value.data(), sizeof(token));
        CHAR16 *text = GetHiiString(hii_, token, nullptr);
        if (text != nullptr) told = std::u16string(text);
        HeapFree(text);
      };
      driver_->ScriptCallback(kWatched, EFI_BROWSER_ACTION_CHANGING, script);
      OpenPasswordDialog(WatchedItem());
      if (!c.current.empty()) {
        Type(c.current);
        Key(0, u'\r');
      }
      Type(c.fresh);
      Key(0, u'\r');
      Type(c.fresh);
      for (int i = 0; i < 60; ++i) input->ModalLoopIteration();
      ClickAt(Middle(ByKey(PasswordDialog.PasswordRoot, PASSWORD_KEY_OK)));
      for (int i = 0; i < 10; ++i) input->ModalLoopIteration();
      EXPECT_EQ(PasswordDialog.PasswordResult, PASSWORD_STORED);
      EXPECT_EQ(told, std::optional<std::u16string>(c.fresh));
      std::vector<UINT8> field = StoredField();
      EXPECT_EQ(field[0], PASSWORD_HASH_MARKER[0]);
      EXPECT_EQ(field[1], PASSWORD_HASH_MARKER[1]);
      EXPECT_TRUE(VerifyPassword(field.data(), field.size(), c.fresh.c_str(), 20));
    }
  });
}

// The confirm page's answers by the pointer: clearing a stored password
// ("Clear Old Password. Continue?", Ok), and trying again after a refusal
// (Ok of "Invalid Current Password. Retry?", Cancel of the clear), which
// shows the dialog for the same question with its fields empty.
TEST_F(PasswordDialogTest, TheConfirmPageClearsOrOpensTheDialogAgain) {
  InStay([&] {
    CInputManager *input = GetInputManager();
    auto run = [&] {
      for (int i = 0; i < 60; ++i) input->ModalLoopIteration();
    };
    auto answer = [&](const std::u16string &current, const std::u16string &fresh) {
      Type(current);
      Key(0, u'\r');
      Type(fresh);
      Key(0, u'\r');
      Type(fresh);
      run();
      ClickAt(Middle(ByKey(PasswordDialog.PasswordRoot, PASSWORD_KEY_OK)));
      run();
    };
    auto confirm = [&](UINT32 node) {
      ASSERT_EQ(ShownPageNode, ConfirmPageRoot);
      ClickAt(Middle(FindNodeById(ConfirmPageRoot, (INT32)node)));
      run();
    };
    ASSERT_EQ(StorePassword(sim::kAdminPasswordOffset, u"secret"), EFI_SUCCESS);
    // A wrong current password, then Ok: the dialog again, nothing typed kept.
    OpenPasswordDialog(AdminItem());
    answer(u"wrong", u"other");
    EXPECT_EQ(LastConfirmCode, CONFIRM_RETRY_PASSWORD);
    confirm(CONFIRM_NODE_OK);
    EXPECT_EQ(ShownPageNode, PasswordDialog.PasswordRoot);
    for (INT32 key : {PASSWORD_KEY_CURRENT, PASSWORD_KEY_NEW, PASSWORD_KEY_CONFIRM}) {
      EXPECT_EQ(PasswordFieldText((UINT32)key, nullptr), nullptr) << key;
      auto *box = static_cast<CInputBoxControl *>(ByKey(PasswordDialog.PasswordRoot, key)->Widget);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(Str(box->EditBuffer), u"") << key;
    }
    EXPECT_EQ(ByKey(PasswordDialog.PasswordRoot, PASSWORD_KEY_CURRENT)->Widget->AsControl()->GetControlState(), CONTROL_NORMAL);
    // This time right: the new password is stored.
    answer(u"secret", u"other");
    EXPECT_EQ(PasswordDialog.PasswordResult, PASSWORD_STORED);
    EXPECT_EQ(ShownPageNode, Session.ReturnPage);
    std::vector<UINT8> field = StoredField();
    EXPECT_TRUE(VerifyPassword(field.data(), field.size(), u"OTHER", 20));
    // Both new fields empty asks to clear; Cancel gives the dialog again and
    // the password stays.
    OpenPasswordDialog(AdminItem());
    answer(u"other", u"");
    EXPECT_EQ(LastConfirmCode, CONFIRM_CLEAR_PASSWORD);
    confirm(CONFIRM_NODE_CANCEL);
    EXPECT_EQ(ShownPageNode, PasswordDialog.PasswordRoot);
    field = StoredField();
    EXPECT_TRUE(VerifyPassword(field.data(), field.size(), u"OTHER", 20));
    // Asked again, Ok clears it.
    answer(u"other", u"");
    EXPECT_EQ(LastConfirmCode, CONFIRM_CLEAR_PASSWORD);
    confirm(CONFIRM_NODE_OK);
    EXPECT_EQ(StoredField(), std::vector<UINT8>(PASSWORD_FIELD_SIZE, 0));
    EXPECT_EQ(ShownPageNode, Session.ReturnPage);
    EXPECT_FALSE(HasStoredPassword(AdminItem()));
  });
}

}  // namespace
