// The pop-up menu (member 13) and the text-entry form (member 17) answered
// with scripted keys, and an alternate UI taking every box and menu member.
#include <ostream>
#include <vector>

#include "box_fixture.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/browser/popup_list.h"
#include "platform/devices/platform_protocols/platform_protocols.h"
#include "support/pool.h"

namespace box_test {
namespace {

// The engine's own strings the rows show.
constexpr UINT16 kOk = 56, kCancel = 57, kYes = 58, kNo = 59;

// Starts from a zeroed item, so a field not named here, Callback among them, stays null. The
// tables below use type 0 for a plain row, 1 for a grey row, 2 for a hidden item reached by its
// key and 3 for an exit key.
POST_MENU_ITEM Item(UINT16 token, UINT8 type = 0, UINT16 scan = 0, CHAR16 ch = 0) {
  POST_MENU_ITEM item{};
  item.Token = token;
  item.Type = type;
  item.ScanCode = scan;
  item.UnicodeChar = ch;
  return item;
}

// One scripted run of the menu. The preselected index goes in through the same variable that the
// selection comes back in.
struct MenuCase {
  const char *name;
  std::vector<POST_MENU_ITEM> items;
  UINT16 preselected;
  std::vector<std::pair<UINT16, CHAR16>> keys;
  EFI_STATUS status;
  UINT16 selection;  // checked when the status is EFI_SUCCESS
};
// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case instead
// of the struct's raw bytes.
void PrintTo(const MenuCase &c, std::ostream *os) { *os << c.name; }

// Selections are indexes into the whole array, with hidden and grey items counted: the key y picks
// index 2 although only two rows show. In UpWrapsToTheLastShownRow, Up from 0 wraps to the end,
// passes the exit item at 3 and the grey row at 2, and stops at 1.
const MenuCase kMenus[] = {
    {"EnterOnThePreselection", {Item(kOk), Item(kCancel), Item(kYes)}, 1, {kEnter}, EFI_SUCCESS, 1},
    {"DownPassesGreyRows", {Item(kOk), Item(kCancel, 1), Item(kYes)}, 0, {kDown, kEnter}, EFI_SUCCESS, 2},
    {"UpWrapsToTheLastShownRow", {Item(kOk), Item(kCancel), Item(kYes, 1), Item(kNo, 3, SCAN_F5)}, 0, {kUp, kEnter}, EFI_SUCCESS, 1},
    {"DownWrapsToTheFirstRow", {Item(kOk, 1), Item(kCancel), Item(kYes)}, 2, {kDown, kEnter}, EFI_SUCCESS, 1},
    {"EscAborts", {Item(kOk), Item(kCancel)}, 0, {kEsc}, EFI_ABORTED, 0},
    {"EscIsIgnoredWithAnExitKey", {Item(kOk), Item(kCancel), Item(kNo, 3, SCAN_F5)}, 0, {kEsc, kDown, kEnter}, EFI_SUCCESS, 1},
    {"TheExitKeyAborts", {Item(kOk), Item(kCancel), Item(kNo, 3, SCAN_F5)}, 0, {kF5}, EFI_ABORTED, 0},
    {"AHiddenHotkeyItemIsChosenByItsKey", {Item(kOk), Item(kCancel), Item(kYes, 2, 0, u'y')}, 0, {{0, u'y'}}, EFI_SUCCESS, 2},
    {"ATokenOneItemIsAHiddenHotkey", {Item(kOk), Item(1, 0, 0, u'z'), Item(kCancel)}, 0, {{0, u'z'}}, EFI_SUCCESS, 1},
    {"ARowHotkeySelectsIt", {Item(kOk), Item(kCancel, 0, 0, u'c'), Item(kYes)}, 0, {{0, u'c'}}, EFI_SUCCESS, 1},
    {"APreselectionPastTheEndStartsOnTheFirstRow", {Item(kOk, 1), Item(kCancel), Item(kYes)}, 40, {kEnter}, EFI_SUCCESS, 1},
    {"APreselectedHiddenItemStartsOnTheFirstRow", {Item(kOk, 1), Item(kCancel), Item(kYes, 2, 0, u'y')}, 2, {kEnter}, EFI_SUCCESS, 1},
    {"NothingToChoose", {Item(kOk, 1), Item(kCancel, 2, 0, u'c'), Item(kYes, 3, SCAN_F5)}, 0, {}, EFI_UNSUPPORTED, 0},
    {"AllGreyRowsKeepTheSelection", {Item(kOk), Item(kCancel, 1), Item(kYes, 1)}, 0, {kDown, kDown, kUp, kEnter}, EFI_SUCCESS, 0},
};

class PopupMenuKeys : public BoxTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(PopupMenuKeys, Answer) {
  const MenuCase &c = GetParam();
  // The menu takes a writable array, while the case belongs to a table that must not change, so it
  // works on a copy.
  std::vector<POST_MENU_ITEM> items = c.items;
  UINT16 selection = c.preselected;
  // The menu call blocks until it is answered, so the whole script is queued first. Keys() takes
  // an initializer list and can't be given this vector, but the timing is the same.
  for (auto [scan, ch] : c.keys) keyboard->PushKey(scan, ch, NextKeyTime());
  std::string before = Now();
  EXPECT_EQ(PostManagerProtocol.ShowPostPopupMenu(nullptr, kCancel, 0, items.data(), static_cast<UINT16>(items.size()), &selection),
            c.status);
  // After an abort or a refusal only the status counts; the table's selection is then just a
  // filler 0.
  if (c.status == EFI_SUCCESS) {
    EXPECT_EQ(selection, c.selection);
  }
  // Without this a menu that hung and was ended by the fixture's Esc could pass for one that
  // returned EFI_ABORTED by itself.
  EXPECT_FALSE(timed_out);
  EXPECT_EQ(Now(), before);
  // The menu has to leave no shared key reader and no nesting count behind, whichever way it
  // ended.
  EXPECT_EQ(SharedInputAction, nullptr);
  EXPECT_EQ(PopupMenuNesting, 0u);
}

// The case name becomes part of the test name, so a new row needs a unique name made of letters
// and digits only.
INSTANTIATE_TEST_SUITE_P(Table, PopupMenuKeys, ::testing::ValuesIn(kMenus),
                         [](const ::testing::TestParamInfo<MenuCase> &p) { return std::string(p.param.name); });

TEST_F(BoxTest, TheMenuShowsTitleRowsAndHelp) {
  // Token 0 makes the separator row. The string kNo is used twice, as the text of the hidden item
  // and as the help text of the menu.
  POST_MENU_ITEM items[] = {Item(kOk), Item(0), Item(kYes), Item(kNo, 2, 0, u'n')};
  UINT16 selection = 0;
  Keys({kEnter});
  ASSERT_EQ(PostManagerProtocol.ShowPostPopupMenu(nullptr, kCancel, kNo, items, 4, &selection), EFI_SUCCESS);
  ASSERT_FALSE(screens.empty());
  // The menu is gone from the console once the call returns, so it is read from the last picture
  // taken while it waited for Enter.
  const std::string &menu = screens.back();
  EXPECT_NE(menu.find("Cancel"), std::string::npos) << menu;
  EXPECT_NE(menu.find("Ok"), std::string::npos);
  EXPECT_NE(menu.find("Yes"), std::string::npos);
  EXPECT_NE(menu.find("\u251c\u2500"), std::string::npos);  // the separator row
  // The hidden item is not a row; its text shows only as the help below.
  size_t no = 0;
  // Exactly one match is wanted: none would mean that the help is missing, two that the hidden
  // item was drawn as a row.
  for (size_t at = menu.find("No"); at != std::string::npos; at = menu.find("No", at + 1)) ++no;
  EXPECT_EQ(no, 1u);
}

// A row's callback keeps the menu open; a callback that changes the array
// gets the menu rebuilt from it.
UINT16 gCalls = 0;
// The callback reaches the menu's array through this pointer. The test sets it before the menu
// opens, and it is good only while that test's local array lives.
POST_MENU_ITEM *gItems = nullptr;
VOID EFIAPI GreyTheFirst(UINT64 Data, VOID *List, UINT16 *Index) {
  ++gCalls;
  gItems[0].Type = 1;
  // The row drops its own callback, so the next Enter on it ends the menu. If it stayed, that
  // Enter would run the callback again and gCalls would be 2.
  gItems[2].Callback = nullptr;
}

TEST_F(BoxTest, ARowCallbackKeepsTheMenuOpenAndItsChangesRebuildIt) {
  POST_MENU_ITEM items[] = {Item(kOk), Item(kCancel), Item(kYes)};
  // The field is a plain VOID pointer, so the compiler doesn't check the function's signature
  // against what the menu calls.
  items[2].Callback = reinterpret_cast<VOID *>(&GreyTheFirst);
  gItems = items;
  gCalls = 0;
  // The menu opens on Yes, the row with the callback, so the first Enter runs it without any move
  // before.
  UINT16 selection = 2;
  // Enter runs the callback (the first row turns grey, the list is rebuilt);
  // Up twice goes to Cancel and, passing the grey row, round to Yes, whose
  // callback is gone: Enter ends the menu there.
  Keys({kEnter, kUp, kUp, kEnter});
  ASSERT_EQ(PostManagerProtocol.ShowPostPopupMenu(nullptr, 0, 0, items, 3, &selection), EFI_SUCCESS);
  EXPECT_EQ(gCalls, 1u);
  EXPECT_EQ(selection, 2u);
  EXPECT_EQ(items[0].Type, 1u);
}

// Works on the list object itself, without the protocol or any keys, because First, Last and
// ScrollBar can't be seen from outside a running menu.
TEST_F(BoxTest, AListOfThirtyRowsScrolls) {
  std::vector<POST_MENU_ITEM> items(30, Item(kOk));
  VOID *object = nullptr;
  ASSERT_EQ(PopupListMethods.Create(&object), EFI_SUCCESS);
  auto *list = static_cast<POPUP_LIST *>(object);
  CONTROL_RECORD record = PopupRecord(ENGINE_STRING_HANDLE, &record, 0);
  // The menu items are handed over as POPUP_LIST_ITEM, so the two structs must keep the same
  // layout.
  POPUP_LIST_REQUEST request = {0, 30, reinterpret_cast<POPUP_LIST_ITEM *>(items.data()), 0, &record, 0};
  ASSERT_EQ(PopupListMethods.Special11(object, 0, &request), EFI_SUCCESS);
  EXPECT_EQ(list->Window.Base.Height, 21u);
  ASSERT_EQ(PopupListMethods.Draw(object), EFI_SUCCESS);
  EXPECT_EQ(list->ScrollBar, 1u);
  EXPECT_EQ(list->First, 0u);
  EXPECT_EQ(list->Last, 18u);
  // Nineteen moves lead from row 0 to row 19, one past the last visible row, so the view shifts by
  // just one: from 0..18 to 1..19.
  for (int i = 0; i < 19; ++i) MovePopupListSelection(list, TRUE);
  ASSERT_EQ(PopupListMethods.Draw(object), EFI_SUCCESS);
  FlushScreenBuffer();
  EXPECT_EQ(list->First, 1u);
  EXPECT_EQ(list->Last, 19u);
  // Both arrows must show, since row 0 is now hidden above and rows 20 to 29 are hidden below.
  EXPECT_NE(Now().find("\u25b2"), std::string::npos);
  EXPECT_NE(Now().find("\u25bc"), std::string::npos);
  PopupListMethods.Destroy(object, TRUE);
}

// --- Text entry ---------------------------------------------------------

UINTN EFIAPI OnlyVowels(UINTN, CHAR16 c, CHAR16 *) { return c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u'; }

// The shown text begins with the field's opening bracket, which ties the match to the start of the
// field. For masked input it differs from the entered text.
struct EntryCase {
  const char *name;
  UINT8 input_type;
  UINT8 masked;
  const char16_t *typed;
  const char16_t *entered;
  const char *shown;
};
void PrintTo(const EntryCase &c, std::ostream *os) { *os << c.name; }
// Refused characters are dropped and typing goes on: a7b9 through the digit filter leaves 79. In
// CutAtTheMaximum six of ten letters are kept, and the closing bracket directly after f shows that
// the field is full.
const EntryCase kEntries[] = {
    {"DigitsRefuseLetters", 1, 0, u"a7b9", u"79", "[79"},
    {"LettersRefuseDigits", 2, 0, u"a7B", u"aB", "[aB"},
    {"LettersAndDigits", 3, 0, u"a7-B", u"a7B", "[a7B"},
    {"TheCallersFilter", 4, 0, u"house", u"oue", "[oue"},
    {"Anything", 0, 0, u"a-7 ", u"a-7 ", "[a-7 "},
    {"MaskedShowsStars", 0, 1, u"pass", u"pass", "[****"},
    {"CutAtTheMaximum", 0, 0, u"abcdefghij", u"abcdef", "[abcdef]"},
};
class TextEntry : public BoxTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(TextEntry, TypedTextThroughTheFilter) {
  const EntryCase &c = GetParam();
  CHAR16 prompt[] = u"Name";
  // Token 0 asks for a new string, and the token returned is what the form is given.
  UINT16 title = SetHiiString(ENGINE_STRING_HANDLE, 0, u"en-US", u"Enter a name");
  UINT16 token = SetHiiString(ENGINE_STRING_HANDLE, 0, u"en-US", prompt);
  // Six characters, the maximum given in the item, and the terminator.
  CHAR16 buffer[7] = {};
  POST_ENTRY_ITEM item{token, 6, c.input_type, c.masked, {}, buffer};
  Text(c.typed);
  Keys({kEnter});
  // The filter is passed in every case but only input type 4 applies it; otherwise the digits 79
  // would be refused as well.
  ASSERT_EQ(PostManagerProtocol.ShowPostCallbackMenu(EngineHiiHandle, title, &item, 1, OnlyVowels), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(buffer), std::u16string(c.entered));
  EXPECT_TRUE(Shown({"Enter a name", "Name", c.shown})) << AllScreens();
  EXPECT_FALSE(timed_out);
}
INSTANTIATE_TEST_SUITE_P(Table, TextEntry, ::testing::ValuesIn(kEntries),
                         [](const ::testing::TestParamInfo<EntryCase> &p) { return std::string(p.param.name); });

TEST_F(BoxTest, TheEntryFormMovesBetweenFieldsAndEscKeepsTheCallersTexts) {
  UINT16 title = SetHiiString(ENGINE_STRING_HANDLE, 0, u"en-US", u"Address");
  UINT16 host = SetHiiString(ENGINE_STRING_HANDLE, 0, u"en-US", u"Host");
  UINT16 port = SetHiiString(ENGINE_STRING_HANDLE, 0, u"en-US", u"Port");
  // Each array has one element more than the maximum length of its item, for the terminator.
  CHAR16 first[9] = u"old", second[6] = u"80";
  POST_ENTRY_ITEM items[] = {{host, 8, 0, 0, {}, first}, {port, 5, 1, 0, {}, second}};
  // Typing continues after the existing text: x makes oldx in the first field, and after Down the
  // 8 turns 80 into 808.
  Text(u"x");
  Keys({kDown});
  Text(u"8");
  Keys({kEnter});  // on the last field: confirmed
  ASSERT_EQ(PostManagerProtocol.ShowPostCallbackMenu(EngineHiiHandle, title, items, 2, nullptr), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(first), u"oldx");
  EXPECT_EQ(std::u16string(second), u"808");
  EXPECT_TRUE(Shown({"Host", "Port", "[oldx", "[80"})) << AllScreens();

  // The typed letters change only the form's own copy. Esc drops it, so the caller's buffer still
  // holds the text confirmed by the first run.
  Text(u"zz");
  Keys({kEsc});
  EXPECT_EQ(PostManagerProtocol.ShowPostCallbackMenu(EngineHiiHandle, title, items, 2, nullptr), EFI_ABORTED);
  EXPECT_EQ(std::u16string(first), u"oldx");
}

// Out of memory at any one allocation of the form: the form either ends
// normally or fails, and the caller's text is never lost (a field whose copy
// of the text could not be made would start empty and, confirmed, empty the
// caller's text).
TEST_F(BoxTest, TheEntryFormKeepsTheCallersTextWhenMemoryRunsOut) {
  UINT16 title = SetHiiString(ENGINE_STRING_HANDLE, 0, u"en-US", u"Address");
  UINT16 host = SetHiiString(ENGINE_STRING_HANDLE, 0, u"en-US", u"Host");
  host::Pool &pool = machine->platform().pool();
  UINTN failed = 0;
  // Each round fails an allocation one later than the round before, so by the end every allocation
  // the form makes has failed once.
  for (uint64_t nth = 1;; ++nth) {
    CHAR16 text[9] = u"old";
    POST_ENTRY_ITEM item{host, 8, 0, 0, {}, text};
    Keys({kEnter});  // confirms at once (a form that fails early leaves it for the next)
    // The counter tells whether the armed failure was reached. If it is unchanged, the form made
    // fewer than nth allocations.
    const uint64_t before = pool.InjectedFailures();
    pool.FailNth(nth);
    EFI_STATUS status = PostManagerProtocol.ShowPostCallbackMenu(EngineHiiHandle, title, &item, 1, nullptr);
    const bool injected = pool.InjectedFailures() != before;
    // Disarmed before anything else runs, so that a failure not yet used up can't hit the code
    // after the form.
    pool.ClearFailures();
    EXPECT_EQ(std::u16string(text), u"old") << "allocation " << nth << ": " << status;
    // A round without a failure is an ordinary run: it must succeed, and there is nothing left to
    // try.
    if (!injected) {
      EXPECT_EQ(status, EFI_SUCCESS);
      break;
    }
    if (EFI_ERROR(status)) ++failed;
    // Bounds the loop in case the number of allocations never settles.
    ASSERT_LT(nth, 500u);
  }
  // At least one failure has to surface as an error status, or the injection would have tested
  // nothing.
  EXPECT_GT(failed, 0u);
  EXPECT_FALSE(timed_out);
}

TEST_F(BoxTest, TheEntryFormRefusesBadItems) {
  UINT16 title = SetHiiString(ENGINE_STRING_HANDLE, 0, u"en-US", u"Address");
  CHAR16 text[4] = {};
  POST_ENTRY_ITEM noText{title, 3, 0, 0, {}, nullptr}, noLength{title, 0, 0, 0, {}, text};
  // The item is bad too, yet the status is the one for the missing handle: the handle is judged
  // before the items. The unknown title token further down is reported ahead of the bad item in
  // the same way.
  EXPECT_EQ(PostManagerProtocol.ShowPostCallbackMenu(nullptr, title, &noLength, 1, nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(PostManagerProtocol.ShowPostCallbackMenu(EngineHiiHandle, title, &noText, 1, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(PostManagerProtocol.ShowPostCallbackMenu(EngineHiiHandle, title, &noLength, 1, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(PostManagerProtocol.ShowPostCallbackMenu(EngineHiiHandle, 0xFFFF, &noLength, 1, nullptr), EFI_UNSUPPORTED);
  // Each of these items is valid taken alone, so the refusal can only come from their number. They
  // can share one buffer because the form never opens.
  std::vector<POST_ENTRY_ITEM> many(40, POST_ENTRY_ITEM{title, 3, 0, 0, {}, text});
  EXPECT_EQ(PostManagerProtocol.ShowPostCallbackMenu(EngineHiiHandle, title, many.data(), 40, nullptr), EFI_UNSUPPORTED);
}

// --- An alternate UI ----------------------------------------------------

TEST_F(BoxTest, AnAlternateUiTakesEveryBoxAndMenu) {
  host::AlternateUi ui;
  // No keys are scripted, so an EFI_ABORTED from each call shows that the alternate UI's status
  // was passed through.
  ui.status = EFI_ABORTED;
  ASSERT_EQ(ui.Install(machine->BootServices()), EFI_SUCCESS);
  std::string before = Now();
  CHAR16 t[] = u"T";
  POST_MENU_ITEM items[] = {Item(kOk)};
  UINT16 selection = 0;
  POST_ENTRY_ITEM entry{kOk, 3, 0, 0, {}, t};
  VOID *box = nullptr;
  auto &pm = PostManagerProtocol;
  EXPECT_EQ(pm.ShowPostMessageBox(t, t, 1, nullptr), EFI_ABORTED);
  EXPECT_EQ(pm.ShowPostInfoBox(t, t, 1, nullptr), EFI_ABORTED);
  EXPECT_EQ(pm.ShowPostPopupMenu(nullptr, 0, 0, items, 1, &selection), EFI_ABORTED);
  EXPECT_EQ(pm.ShowPostMessageBoxEx(t, t, nullptr, 0, 1, nullptr, 0, nullptr, 0, nullptr, nullptr), EFI_ABORTED);
  EXPECT_EQ(pm.RunPostProgressBox(1, t, t, nullptr, 0, &box, nullptr), EFI_ABORTED);
  EXPECT_EQ(pm.ShowPostCallbackMenu(EngineHiiHandle, kOk, &entry, 1, nullptr), EFI_ABORTED);
  // Six calls, each leaving ten identifiers with the alternate UI.
  EXPECT_EQ(ui.shared_ids.size(), 6u * 10u);
  EXPECT_EQ(Now(), before);
  EXPECT_EQ(box, nullptr);
}

}  // namespace
}  // namespace box_test
