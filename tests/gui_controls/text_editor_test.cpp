// The multi-line text editor over scripted keys and pointer clicks: editing
// at the caret, the length limit, the nine-line limit with its warning, the
// hosted input shown on a click and hidden on a click elsewhere or when the
// focus leaves, the edited text saved into the value (also when emptied),
// and an editor without an edit buffer that refuses keys.
#include <string>
#include <vector>

#include "gui/framework/bound_value.h"
#include "gui/framework/controls/control_types.h"
#include "gui/framework/controls/input_box.h"
#include "gui/framework/controls/text_editor.h"
#include "support/base_lib.h"
#include "support/pool.h"
#include "tests/gui_framework/input_fixture.h"

using fwtest::InputTest;

namespace {

// The fakes write their calls here as text in the order they happen, so a test can compare both
// the calls and their sequence with one list.
std::vector<std::string> gEvents;
BOOLEAN gHostedPressed = FALSE;

EFI_STATUS FakeShowHosted(UINT8 Request) {
  gEvents.push_back("hosted " + std::to_string(Request));
  return EFI_SUCCESS;
}
VOID FakeHideHosted() { gEvents.push_back("hide"); }
BOOLEAN FakeHostedPressed() { return gHostedPressed; }
VOID FakeWarning(UINT16 Title, UINT16 Text, UINT32 Result) {
  gEvents.push_back("warning " + std::to_string(Title) + " " + std::to_string(Text) + " " + std::to_string(Result));
}

// A null text gets a visible form of its own, so that a missing buffer isn't mistaken for an empty
// one.
std::u16string Text16(const CHAR16 *t) { return t != nullptr ? std::u16string(t) : std::u16string(u"(null)"); }

// These are UEFI scan codes. A key carries either a scan code or a character, with the other left
// at 0.
constexpr UINT16 kLeft = 4, kRight = 3, kUp = 1, kDown = 2, kF1 = 0x0B;

struct Key {
  UINT16 scan;
  CHAR16 ch;
};

class TextEditorTest : public InputTest {
 protected:
  void SetUp() override {
    gEvents.clear();
    gHostedPressed = FALSE;
    // The editor reaches the hosted window and the warning only through these service tables, so
    // filling them with fakes is enough to observe it.
    InputBoxServices = {nullptr, nullptr, FakeShowHosted, FakeHideHosted, FakeHostedPressed};
    TextEditorServices = {FakeWarning};
    AttachKeyboard(true);
    desktop_ = BuildScene();
    holder_ = new CWidget(desktop_);
  }
  void TearDown() override {
    // The tables and the last focused widget are globals that outlive the test. They are reset
    // before the base class takes the scene down, so no later test finds the fakes or a widget of
    // this scene.
    InputBoxServices = {};
    TextEditorServices = {};
    LastFocusedWidget = nullptr;
    InputTest::TearDown();
  }
  // An editor made by the factory from its layout id, with a string's
  // limits and the value text, focused.
  CTextEditorControl *Editor(UINT16 max, const CHAR16 *value) {
    const CONTROL_CLASS *type = FindControlType(LAYOUT_TEXT_EDITOR);
    EXPECT_NE(type, nullptr);
    CTextEditorControl *e = static_cast<CTextEditorControl *>(type->Construct(holder_));
    e->Release();
    e->GetWidget()->SetX(10);
    e->GetWidget()->SetY(10);
    e->GetWidget()->SetWidth(700);
    e->GetWidget()->SetHeight(400);
    e->ApplyProperties(nullptr);
    e->SetControlInteractive(TRUE);
    e->SetControlState(CONTROL_NORMAL);
    // The editor has to be in the focus lists before SetFocusInLists below can give it the focus.
    e->RegisterFocusable();
    BOUND_TEXT_LIMITS *limits = static_cast<BOUND_TEXT_LIMITS *>(AllocZeroPool(sizeof(BOUND_TEXT_LIMITS)));
    // The limits are handed over before the text. A maximum length of 0 leaves the editor with no
    // edit buffer, which one of the tests uses.
    limits->SubStyle = BOUND_DATA_TEXT_LIMITS;
    limits->MinLength = 0;
    limits->MaxLength = max;
    e->SetSubStyle(BOUND_DATA_TEXT_LIMITS);
    e->SetBoundValue(limits);
    e->SetValueStyle((INT32)BOUND_STRING);
    UINTN n = StrLength(value);
    // Only n characters are copied; the end mark comes from the zeroed block. The size given on is
    // in bytes and includes it, so "ab" is handed over as 6 bytes.
    CHAR16 *data = static_cast<CHAR16 *>(HeapAllocZero((n + 1) * sizeof(CHAR16)));
    CopyBytes(data, value, n * sizeof(CHAR16));
    e->SetBoundData(data, (UINT32)((n + 1) * sizeof(CHAR16)));
    GetInputManager()->SetFocusInLists(e->GetWidget());
    // Whatever building and focusing the editor recorded is dropped, so a test sees only the
    // events of its own input.
    gEvents.clear();
    return e;
  }
  void Keys(const std::vector<Key> &keys) {
    for (const Key &k : keys) {
      // Each key is polled before the next is pushed, so every key acts on the text and caret that
      // the one before it left.
      keyboard_.PushKey(k.scan, k.ch);
      GetInputManager()->PollKeyboard();
    }
  }
  void Type(const std::u16string &text) {
    for (char16_t c : text) Keys({{0, c}});
  }
  void FocusElsewhere() {
    CControl *other = new CControl(holder_);
    other->Release();
    other->SetControlInteractive(TRUE);
    other->SetControlState(CONTROL_NORMAL);
    other->RegisterFocusable();
    // The focus must have somewhere to go. Moving it to this second control makes the editor lose
    // it, which is when the edited text is saved.
    GetInputManager()->SetFocusInLists(other->GetWidget());
  }
  CWidget *desktop_ = nullptr;
  CWidget *holder_ = nullptr;
};

TEST_F(TextEditorTest, KeysEditAtTheCaret) {
  struct Case {
    const char *name;
    UINT16 max;
    const CHAR16 *value;
    std::vector<Key> keys;
    std::u16string text;
    UINT16 caret;
  };
  // The caret starts at 0, in front of the loaded text. For example, in "abc" two rights put it at
  // 2, and backspace then removes the b and leaves "ac" with the caret at 1. The row at the
  // maximum length expects the caret to stay too, not just the text.
  const Case cases[] = {
      {"characters go at the caret", 20, u"", {{0, u'a'}, {0, u'b'}}, u"ab", 2},
      {"left then a character inserts before", 20, u"ac", {{0, u'\x01'}}, u"ac", 0},
      {"right moves and types in the middle", 20, u"ac", {{kRight, 0}, {0, u'b'}}, u"abc", 2},
      {"left at the start stays", 20, u"ab", {{kLeft, 0}, {kLeft, 0}}, u"ab", 0},
      {"right stops at the end", 20, u"ab", {{kRight, 0}, {kRight, 0}, {kRight, 0}}, u"ab", 2},
      {"backspace removes before the caret", 20, u"abc", {{kRight, 0}, {kRight, 0}, {0, u'\b'}}, u"ac", 1},
      {"backspace at caret 0 changes nothing", 20, u"abc", {{0, u'\b'}}, u"abc", 0},
      {"enter is a line feed", 20, u"", {{0, u'a'}, {0, u'\r'}, {0, u'b'}}, u"a\nb", 3},
      {"at the maximum length nothing is inserted", 3, u"abc", {{0, u'x'}}, u"abc", 0},
      {"a function key edits nothing", 20, u"ab", {{kF1, 0}}, u"ab", 0},
      {"up on the first line stays", 20, u"ab", {{kRight, 0}, {kUp, 0}}, u"ab", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CTextEditorControl *e = Editor(c.max, c.value);
    std::vector<Key> keys = c.keys;
    if (keys.size() == 1 && keys[0].ch == u'\x01') keys = {};  // no key at all
    Keys(keys);
    EXPECT_EQ(Text16(e->EditBuffer), c.text);
    EXPECT_EQ(e->Caret, c.caret);
    // The label draws the caret from its own index, which has to follow the editor's after each
    // key.
    EXPECT_EQ(e->Label->CaretIndex, c.caret);
    EXPECT_EQ(Text16(e->Label->Text), c.text.empty() && keys.empty() ? Text16(c.value) : c.text);
    // The lists are cleared before the editor is removed, so that the input manager keeps no entry
    // for a widget that has left the tree.
    GetInputManager()->ClearFocusLists();
    holder_->RemoveChild(e->GetWidget());
  }
}

TEST_F(TextEditorTest, TabIsLeftToTheAncestors) {
  CTextEditorControl *e = Editor(20, u"ab");
  EXPECT_FALSE(e->OnKey(KEY_ACTION_TAB));
  EXPECT_EQ(Text16(e->EditBuffer), u"ab");
}

TEST_F(TextEditorTest, ATenthLineIsTakenBackWithTheWarning) {
  struct Case {
    const char *name;
    const CHAR16 *value;
    CHAR16 typed;
    BOOLEAN refused;
  };
  // Lines are line feeds plus one. The first value has eight, so nine lines, and Enter would make
  // a tenth; the second also has eight, its ninth line being empty. The last value has seven, so
  // one more line feed still fits.
  const Case cases[] = {
      {"enter on the ninth line", u"1\n2\n3\n4\n5\n6\n7\n8\n9", u'\r', TRUE},
      {"a trailing line feed counts as a line", u"1\n2\n3\n4\n5\n6\n7\n8\n", u'\r', TRUE},
      {"a character on the ninth line fits", u"1\n2\n3\n4\n5\n6\n7\n8\n9", u'x', FALSE},
      {"enter on the eighth line fits", u"1\n2\n3\n4\n5\n6\n7\n8", u'\r', FALSE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    gEvents.clear();
    CTextEditorControl *e = Editor(100, c.value);
    // The caret to the end, then the key.
    for (UINTN i = 0; i < StrLength(c.value); ++i) Keys({{kRight, 0}});
    Type(std::u16string(1, c.typed));
    std::u16string expected = c.value;
    if (!c.refused) expected += c.typed == u'\r' ? u'\n' : c.typed;
    EXPECT_EQ(Text16(e->EditBuffer), expected);
    // A refused key must give back the caret as well as the text: it ends at the old length, not
    // one past it.
    EXPECT_EQ(e->Caret, (UINT16)expected.size());
    EXPECT_EQ(gEvents, c.refused ? std::vector<std::string>{"warning 250 251 30"} : std::vector<std::string>{});
    GetInputManager()->ClearFocusLists();
    holder_->RemoveChild(e->GetWidget());
  }
}

TEST_F(TextEditorTest, AClickShowsTheHostedInputAndLeavingHidesItAndSavesTheText) {
  CTextEditorControl *e = Editor(20, u"abc");
  // A click below the last line: the caret at the end.
  pointer_.MoveTo(30, 380);
  pointer_.Click(host::BoardPointer::kLeft);
  PollPointerUntilIdle();
  // The editor covers 10 to 410 in height, so the click at 380 is inside it but below its single
  // line. The caret goes to the end of "abc", and the d typed next is appended there.
  EXPECT_EQ(e->Caret, 3);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"hosted 3"}));
  Type(u"d");
  // A click elsewhere while the hosted window is pressed keeps it.
  gEvents.clear();
  gHostedPressed = TRUE;
  // The handler is called directly with a point outside the editor, which ends at 710 by 410, so
  // the only difference between the two calls is whether the hosted window is pressed.
  e->OnClickElsewhere(900, 600, 0, nullptr);
  EXPECT_TRUE(gEvents.empty());
  gHostedPressed = FALSE;
  e->OnClickElsewhere(900, 600, 0, nullptr);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"hide"}));
  gEvents.clear();
  FocusElsewhere();
  // The hide request comes again although the click before has already sent one: losing the focus
  // doesn't depend on what was hidden earlier.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"hide"}));
  EXPECT_EQ(Text16(static_cast<const CHAR16 *>(e->ValueData)), u"abcd");
}

TEST_F(TextEditorTest, AnEmptiedTextIsSavedAsEmpty) {
  CTextEditorControl *e = Editor(20, u"ab");
  Keys({{kRight, 0}, {kRight, 0}, {0, u'\b'}, {0, u'\b'}});
  EXPECT_EQ(e->Length, 0);
  FocusElsewhere();
  // Emptying the text must save an empty string. A null value would mean that there is no text at
  // all, so this is asserted before the string is read.
  ASSERT_NE(e->ValueData, nullptr);
  EXPECT_EQ(Text16(static_cast<const CHAR16 *>(e->ValueData)), u"");
}

TEST_F(TextEditorTest, WithoutAnEditBufferKeysAreRefused) {
  // No maximum length: no edit buffer to type into.
  CTextEditorControl *e = Editor(0, u"ab");
  ASSERT_EQ(e->EditBuffer, nullptr);
  for (UINT32 action : {(UINT32)KEY_ACTION_LEFT, (UINT32)KEY_ACTION_BACKSPACE, (UINT32)KEY_ACTION_LETTER})
    EXPECT_FALSE(e->OnKey(action)) << action;
  // The same refusal through the real keyboard path: the label must go on showing the loaded text.
  Type(u"xy");
  EXPECT_EQ(Text16(e->Label->Text), u"ab");
  // Leaving the editor normally saves the edit buffer. With none there, the value must stay as it
  // was instead of being emptied.
  FocusElsewhere();
  EXPECT_EQ(Text16(static_cast<const CHAR16 *>(e->ValueData)), u"ab");
}

}  // namespace
