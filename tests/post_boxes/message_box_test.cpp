// The message boxes (members 4 and 14), the information box (member 11) and
// the progress box (member 15), answered with scripted keys.
#include <ostream>
#include <vector>

#include "box_fixture.h"
#include "engine/hii_strings.h"
#include "engine/forms/page_model.h"
#include "engine/browser/popup_window.h"
#include "support/pool.h"

namespace box_test {
namespace {

// Writable arrays, because the protocol's members take CHAR16 pointers that are not const and a
// literal would not convert.
CHAR16 kTitle[] = u"Boot Device";
CHAR16 kMessage[] = u"Remove the disk and continue?";

// The result is the index of the chosen button, counted from 0 at the left. All the shown texts
// must stand on one and the same screen.
struct Answer {
  const char *name;
  UINT8 type;
  std::vector<std::pair<UINT16, CHAR16>> keys;
  UINT8 result;
  std::vector<std::string> shown;
};
void PrintTo(const Answer &a, std::ostream *os) { *os << a.name; }

// The arrows stop at the ends and don't wrap: Right twice on Yes and No goes 0, 1, 1. Esc gives 1
// for each type tried here, even with one button or none, so a result of 1 doesn't always mean a
// second button.
const Answer kAnswers[] = {
    {"OkWithEnter", 1, {kEnter}, 0, {"Boot Device", "Remove the disk and continue?", "Ok"}},
    {"OkWithEsc", 1, {kEsc}, 1, {"Ok"}},
    {"OkCancelRightEnter", 2, {kRight, kEnter}, 1, {"Ok", "Cancel"}},
    {"YesNoEnterOnTheDefault", 3, {kEnter}, 0, {"Yes", "No"}},
    {"YesNoEscIsNo", 3, {kEsc}, 1, {"Yes", "No"}},
    {"YesNoRightTwiceStaysOnNo", 3, {kRight, kRight, kEnter}, 1, {"Yes", "No"}},
    {"YesNoRightLeftBackToYes", 3, {kRight, kLeft, kEnter}, 0, {"Yes"}},
    {"OkIgnoresArrows", 1, {kRight, kEnter}, 0, {"Ok"}},
    {"NoButtonsEndsOnlyWithEsc", 0, {kEnter, kEsc}, 1, {"Remove the disk"}},
    {"CentredTextUpperNibble", 0x03, {kEnter}, 0, {"Remove the disk"}},
};

class MessageBoxAnswers : public BoxTest, public ::testing::WithParamInterface<Answer> {};

TEST_P(MessageBoxAnswers, ChosenButton) {
  const Answer &a = GetParam();
  std::string before = Now();
  for (auto [scan, ch] : a.keys) keyboard->PushKey(scan, ch, NextKeyTime());
  // No button gives 0x77, so a result that was never written shows up as a mismatch.
  UINT8 result = 0x77;
  ASSERT_EQ(PostManagerProtocol.ShowPostMessageBox(kTitle, kMessage, a.type, &result), EFI_SUCCESS);
  EXPECT_EQ(result, a.result);
  std::vector<std::string> shown(a.shown.begin(), a.shown.end());
  // Does the work of Shown(), which takes an initializer list and so can't be given the texts of a
  // table row.
  bool all = false;
  for (const std::string &s : screens) {
    bool each = true;
    for (const std::string &t : shown) each = each && s.find(t) != std::string::npos;
    all = all || each;
  }
  EXPECT_TRUE(all) << AllScreens();
  // The box took its reader with it and gave the screen back.
  EXPECT_EQ(SharedInputAction, nullptr);
  EXPECT_EQ(Now(), before);
}

// The names become test names, so each row needs its own, made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, MessageBoxAnswers, ::testing::ValuesIn(kAnswers),
                         [](const ::testing::TestParamInfo<Answer> &p) { return std::string(p.param.name); });

TEST_F(BoxTest, TheModalBoxMakesItsOwnReaderWhenNoneIsShared) {
  CHAR16 prompt[] = u"Quit without saving?";
  MESSAGE_TEXT text{0, 0, 0, ENGINE_STRING_HANDLE, SetHiiString(ENGINE_STRING_HANDLE, 0, u"en-US", prompt), {}};
  // The precondition of this test: with a reader already shared, the box would have no need to
  // make one.
  ASSERT_EQ(SharedInputAction, nullptr);
  Keys({kEnter});
  // This function returns the button index directly instead of a status, so 0 is Yes.
  EXPECT_EQ(ShowMessageBoxModal(&text, 3), 0);
  EXPECT_TRUE(Shown({"Quit without saving?", "Yes", "No"})) << AllScreens();
  EXPECT_EQ(SharedInputAction, nullptr);
}

// Shows the same kind of box twice and then searches the string table for the first message, which
// the second must have replaced.
TEST_F(BoxTest, EachBoxKindReusesItsTwoStrings) {
  Keys({kEnter});
  // The result pointer is optional; with null the answer is simply not reported.
  ASSERT_EQ(PostManagerProtocol.ShowPostMessageBox(kTitle, kMessage, 1, nullptr), EFI_SUCCESS);
  CHAR16 second[] = u"Second text";
  Keys({kEnter});
  ASSERT_EQ(PostManagerProtocol.ShowPostMessageBox(kTitle, second, 1, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(Shown({"Second text"}));
  // The first call's tokens were written over, not added again: the string
  // that would follow them does not exist.
  CHAR16 *probe = nullptr;
  // GetHiiString hands out a copy that the caller frees. A match is kept in probe for the check
  // after the loop, and all other strings are released at once.
  for (UINT16 token = 1; token < 400; ++token) {
    CHAR16 *s = GetHiiString(ENGINE_STRING_HANDLE, token, nullptr);
    if (s != nullptr && std::u16string(s) == u"Remove the disk and continue?") probe = s;
    else FreeAndClear(&s);
  }
  EXPECT_EQ(probe, nullptr);
  // Has work to do only when the check above failed, since EXPECT_EQ lets the test go on.
  FreeAndClear(&probe);
}

TEST_F(BoxTest, TheExtendedBoxEndsOnlyOnAListedKeyAndReportsIt) {
  // Only F5 is listed. Enter and x come first in the script and must be swallowed without ending
  // the box.
  POST_BOX_KEY keys[] = {{SCAN_F5, 0, 0}};
  POST_BOX_KEY pressed{};
  UINT8 result = 0x77;
  Keys({kEnter, {0, u'x'}, kF5});
  CHAR16 legend[] = u"F5: retry";
  ASSERT_EQ(PostManagerProtocol.ShowPostMessageBoxEx(kTitle, kMessage, legend, 0, 0, nullptr, 0, keys, 1, &result, &pressed),
            EFI_SUCCESS);
  EXPECT_EQ(pressed.ScanCode, SCAN_F5);
  // The box was ended by a listed key and not by a button, so the button result stays as the
  // caller set it.
  EXPECT_EQ(result, 0x77);
  EXPECT_TRUE(Shown({"Remove the disk", "F5: retry"})) << AllScreens();
  // Nothing may be left in the queue: the two unlisted keys were read and dropped, not kept for
  // the next reader.
  EXPECT_EQ(keyboard->Buffered() + keyboard->Scheduled(), 0u);
}

TEST_F(BoxTest, TheExtendedBoxWithTokenButtons) {
  // Engine string tokens for Yes, No and Cancel; with type 4 the buttons take their captions from
  // this list.
  UINT16 tokens[] = {58, 59, 57};
  UINT8 result = 0x77;
  // Three moves for three buttons: the selection goes 0, 1, 2 and then stays at 2.
  Keys({kRight, kRight, kRight, kEnter});
  ASSERT_EQ(PostManagerProtocol.ShowPostMessageBoxEx(kTitle, kMessage, nullptr, 0, 4, tokens, 3, nullptr, 0, &result, nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(result, 2);  // stops at the last button
  EXPECT_TRUE(Shown({"Yes", "No", "Cancel"})) << AllScreens();
}

// The flags choose between a real pointer and null, apart from the counts, so a row can pair a
// count with a missing array.
struct ExRefusal {
  const char *name;
  bool title, message;
  UINT8 type;
  bool data;
  UINT16 data_count;
  bool keys;
  UINT16 key_count;
  EFI_STATUS expected;
};
void PrintTo(const ExRefusal &r, std::ostream *os) { *os << r.name; }
// The first five rows are malformed calls and give EFI_INVALID_PARAMETER. The last one is well
// formed but asks for more buttons than the box supports, hence the other status.
const ExRefusal kExRefusals[] = {
    {"NoTitle", false, true, 1, false, 0, false, 0, EFI_INVALID_PARAMETER},
    {"NoMessage", true, false, 1, false, 0, false, 0, EFI_INVALID_PARAMETER},
    {"TokensWithoutData", true, true, 4, false, 0, false, 0, EFI_INVALID_PARAMETER},
    {"CountWithoutData", true, true, 1, false, 2, false, 0, EFI_INVALID_PARAMETER},
    {"KeyCountWithoutKeys", true, true, 1, false, 0, false, 1, EFI_INVALID_PARAMETER},
    {"FiveTokenButtons", true, true, 4, true, 5, false, 0, EFI_UNSUPPORTED},
};
class ExtendedBoxRefusal : public BoxTest, public ::testing::WithParamInterface<ExRefusal> {};
TEST_P(ExtendedBoxRefusal, RefusesWithoutDrawing) {
  const ExRefusal &r = GetParam();
  // Five real entries, so that the row with a count of 5 is refused for its count and not for
  // missing data.
  UINT16 data[5] = {56, 57, 58, 59, 56};
  POST_BOX_KEY key{SCAN_F5, 0, 0};
  std::string before = Now();
  EXPECT_EQ(PostManagerProtocol.ShowPostMessageBoxEx(r.title ? kTitle : nullptr, r.message ? kMessage : nullptr, nullptr, 0, r.type,
                                                     r.data ? data : nullptr, r.data_count, r.keys ? &key : nullptr, r.key_count,
                                                     nullptr, nullptr),
            r.expected);
  // A refused call must not draw, and it has to return by itself, as no key is scripted to end a
  // box.
  EXPECT_EQ(Now(), before);
}
INSTANTIATE_TEST_SUITE_P(Table, ExtendedBoxRefusal, ::testing::ValuesIn(kExRefusals),
                         [](const ::testing::TestParamInfo<ExRefusal> &p) { return std::string(p.param.name); });

TEST_F(BoxTest, TheInformationBoxClosesOnItsTimer) {
  std::string before = Now();
  EFI_EVENT timer = nullptr;
  // This box is not modal: the call returns at once with the box on the screen, and the timer
  // event closes it after the given seconds.
  ASSERT_EQ(PostManagerProtocol.ShowPostInfoBox(kTitle, kMessage, 5, &timer), EFI_SUCCESS);
  ASSERT_NE(timer, nullptr);
  EXPECT_NE(Now().find("Remove the disk and continue?"), std::string::npos) << Now();
  // Stall counts in microseconds. After 4.9 s the box must still be there; another 0.2 s makes 5.1
  // s, just past the limit of 5 s.
  machine->BootServices()->Stall(4'900'000);
  EXPECT_NE(Now().find("Remove the disk and continue?"), std::string::npos);
  machine->BootServices()->Stall(200'000);
  EXPECT_EQ(InfoBox, nullptr);
  EXPECT_EQ(Now(), before);
}

TEST_F(BoxTest, AnOlderInformationTimerLeavesTheNewBoxAlone) {
  EFI_EVENT first = nullptr, second = nullptr;
  ASSERT_EQ(PostManagerProtocol.ShowPostInfoBox(kTitle, kMessage, 1, &first), EFI_SUCCESS);
  CHAR16 stays[] = u"This one stays";
  // A timeout of 0 means no timer, so the event stays null and this box has no time limit.
  ASSERT_EQ(PostManagerProtocol.ShowPostInfoBox(kTitle, stays, 0, &second), EFI_SUCCESS);
  EXPECT_EQ(second, nullptr);
  // Two seconds take the clock past the first box's limit of one second. Its timer must not close
  // the box that has replaced it.
  machine->BootServices()->Stall(2'000'000);
  ASSERT_NE(InfoBox, nullptr);
  EXPECT_NE(Now().find("This one stays"), std::string::npos) << Now();
  // The box closed by hand: a late timer finds nothing to close.
  ASSERT_EQ(PostManagerProtocol.ShowPostInfoBox(kTitle, kMessage, 1, &first), EFI_SUCCESS);
  MessageBoxMethods.Destroy(InfoBox, TRUE);
  // The global is cleared together with the object, so it is already null when the one-second
  // timer falls due within the stall.
  InfoBox = nullptr;
  machine->BootServices()->Stall(2'000'000);
  EXPECT_EQ(InfoBox, nullptr);
}

TEST_F(BoxTest, TheProgressBoxOpensUpdatesAndCloses) {
  std::string before = Now();
  VOID *box = nullptr;
  CHAR16 title[] = u"Updating", message[] = u"Step one", legend[] = u"Do not switch off";
  // The first argument selects the step: 1 opens the box, 2 updates it and 3 closes it. The box
  // pointer is filled in by the first and carried through the others.
  ASSERT_EQ(PostManagerProtocol.RunPostProgressBox(1, title, message, legend, 0, &box, nullptr), EFI_SUCCESS);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(Now().find("Step one"), std::string::npos) << Now();
  EXPECT_NE(Now().find("0%"), std::string::npos);
  EXPECT_NE(Now().find("Do not switch off"), std::string::npos);
  keyboard->PushKey(SCAN_F5, 0);
  // Read only after the third update, so a key taken by an earlier update must still stand here
  // when later ones find none.
  POST_BOX_KEY pressed{};
  for (UINTN step = 1; step <= 3; ++step) {
    CHAR16 text[] = u"Step 0";
    // Index 5 is the digit, so the passes show Step 1 to Step 3 along with 30, 60 and 90 percent.
    text[5] = static_cast<CHAR16>(u'0' + step);
    ASSERT_EQ(PostManagerProtocol.RunPostProgressBox(2, nullptr, text, nullptr, step * 30, &box, &pressed), EFI_SUCCESS);
  }
  EXPECT_EQ(pressed.ScanCode, SCAN_F5);
  EXPECT_NE(Now().find("Step 3"), std::string::npos) << Now();
  EXPECT_NE(Now().find("90%"), std::string::npos);
  // Each update writes the message into the string with token 119, so after the loop it holds the
  // last text.
  CHAR16 *message119 = GetHiiString(ENGINE_STRING_HANDLE, 119, nullptr);
  ASSERT_NE(message119, nullptr);
  EXPECT_EQ(std::u16string(message119), u"Step 3");
  FreeAndClear(&message119);
  // An update needs the box that the opening call returned.
  EXPECT_EQ(PostManagerProtocol.RunPostProgressBox(2, nullptr, nullptr, nullptr, 5, nullptr, nullptr), EFI_UNSUPPORTED);
  ASSERT_EQ(PostManagerProtocol.RunPostProgressBox(3, nullptr, nullptr, nullptr, 0, &box, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Now(), before);
}

// The bar's cells: a block per unit of progress, the unit dividing 100, 99
// or 98 and fitting the box.
TEST_F(BoxTest, TheProgressBarCountsBlocksOfItsUnit) {
  // The count is rounded up. At width 52 a block stands for 2 percent, so 37 gives 18.5 and shows
  // 19; at width 45 it stands for 3, so 37 gives 12.3 and shows 13.
  struct Case {
    UINT16 width;
    UINT64 percent;
    size_t blocks;
  } cases[] = {{52, 37, 19}, {52, 100, 50}, {45, 37, 13}, {12, 50, 5}, {52, 0, 0}};
  MESSAGE_TEXT text{0, 0, 0, ENGINE_STRING_HANDLE, 56, {}};
  for (const Case &c : cases) {
    VOID *object = nullptr;
    ASSERT_EQ(MessageBoxMethods.Create(&object), EFI_SUCCESS);
    CONTROL_RECORD record = PopupRecord(ENGINE_STRING_HANDLE, &text, 0);
    ASSERT_EQ(MessageBoxMethods.Initialize(object, &record), EFI_SUCCESS);
    MessageBoxMethods.Special11(object, MESSAGE_BOX_PROGRESS, nullptr);
    auto *box = static_cast<MESSAGE_BOX *>(object);
    // Set after Initialize and straight in the object, so that the bar is measured against the
    // width of the case.
    box->Window.Base.Width = c.width;
    box->Progress = c.percent;
    MessageBoxMethods.Draw(object);
    std::string screen = Now();
    size_t blocks = 0;
    // Going on at + 1 lands inside the three-byte UTF-8 character, where no match can begin, so no
    // block is counted twice.
    for (size_t at = screen.find("\u2588"); at != std::string::npos; at = screen.find("\u2588", at + 1)) ++blocks;
    EXPECT_EQ(blocks, c.blocks) << c.width << " " << c.percent << "\n" << screen;
    EXPECT_NE(screen.find(std::to_string(c.percent) + "%"), std::string::npos);
    // Takes the box off before the next case, whose count covers the whole screen and would
    // include blocks left over.
    MessageBoxMethods.Destroy(object, TRUE);
  }
}

TEST_F(BoxTest, ABoxLargerThanTheScreenIsCutToIt) {
  VOID *object = nullptr;
  ASSERT_EQ(PopupWindowMethods.Create(&object), EFI_SUCCESS);
  auto *window = static_cast<POPUP_WINDOW *>(object);
  // The full height of the screen, one beyond it, and the largest UINT16, where careless 16-bit
  // arithmetic would wrap.
  for (UINT16 height : {31, 40, 0xFFFF}) {
    // The size is set again in every pass because Draw writes the reduced values back into the
    // window.
    window->Base.Width = 250;
    window->Base.Height = height;
    window->Base.Foreground = 0x0F;
    window->Base.Background = 0x10;
    ASSERT_EQ(PopupWindowMethods.Draw(object), EFI_SUCCESS);
    EXPECT_LE(UINTN(window->Base.Row) + window->Base.Height, 31u);
    EXPECT_LE(UINTN(window->Base.Column) + window->Base.Width, 100u);
  }
  window->ListMode = 1;
  window->Title = StrDuplicate(u"A title");
  window->Base.Height = 40;
  ASSERT_EQ(PopupWindowMethods.Draw(object), EFI_SUCCESS);
  // Rows count from 0, so a Row of 2 or more keeps at least two lines free above the window.
  EXPECT_GE(window->Base.Row, 2u);  // the title area stays on the screen
  PopupWindowMethods.Destroy(object, TRUE);
}

}  // namespace
}  // namespace box_test
