// The input box over scripted keys: numbers against their length, range and
// step (the table's edge cases, the limits at the 64-bit bounds), text and
// password entry with their item events, the look by state, the hosted
// client's requests and the committing click elsewhere; and the faults
// mended: the length gate and field width with a negative minimum, the step
// and the typed digits at the 64-bit limits, no edit buffer, and a password
// that leaves nothing behind in freed memory.
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "gfx/gfx_record.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/containers/page_container.h"
#include "gui/framework/controls/input_box.h"
#include "post/setup_services.h"
#include "support/base_lib.h"
#include "support/pool.h"
#include "tests/gui_framework/input_fixture.h"

using fwtest::InputTest;

namespace {

// The item callback, the page services and the ancestor that takes Down all write to this one log,
// so a test can check the order of calls between them as well as the calls themselves.
std::vector<std::string> gEvents;
// Tells RecordItem how to read a commit's argument, as text or as a 64-bit number. Text() turns it
// on and only SetUp turns it off again.
BOOLEAN gTextCommits = FALSE;
BOOLEAN gSignedCommits = FALSE;
UINT16 gRefused = 0;  // a password character the page refuses
// The mode flags as they stood inside the commit callback. They are 0 again once the key has been
// handled, so a test could not read them afterwards.
UINT32 gModeAtCommit = 0;

// Each character is cut to one byte, which is enough for the ASCII used in these tests. Null gives
// an empty string, so missing label text or a missing buffer can be passed in.
std::string Narrow(const CHAR16 *text) {
  std::string s;
  for (; text != nullptr && *text != 0; ++text) s += (char)*text;
  return s;
}

VOID RecordItem(UINT64 Cookie, UINT32 *Event, VOID *Argument) {
  switch (*Event) {
    case INPUT_EVENT_EDIT: gEvents.push_back("edit"); return;
    case INPUT_EVENT_COMMIT:
      gModeAtCommit = SetupInputModeFlags;
      if (gTextCommits) {
        gEvents.push_back("commit " + Narrow(static_cast<const CHAR16 *>(Argument)));
      } else {
        UINT64 v = ReadU64(Argument);
        // The argument is read as eight bytes for every integer style. The same bits print as -100
        // or as 18446744073709551516, so tests with negative values have to set gSignedCommits.
        gEvents.push_back("commit " + (gSignedCommits ? std::to_string((INT64)v) : std::to_string(v)));
      }
      return;
    default: {
      UINT16 *c = static_cast<UINT16 *>(Argument);
      gEvents.push_back("char " + std::to_string(*Event) + " " + std::string(1, (char)*c));
      // The argument points at the character itself, and the callback refuses it by overwriting it
      // in place. The event is logged first, so a refused character still appears in the log.
      if (*c == gRefused) *c = INPUT_CHARACTER_REFUSED;
      return;
    }
  }
}

UINT8 FakeMessageBox(UINT16 Title, UINT16 Text, UINT8 Type) {
  gEvents.push_back("box " + std::to_string(Title) + " " + std::to_string(Text) + " " + std::to_string(Type));
  return 1;
}
VOID FakeShowPage(UINT64 Item) { gEvents.push_back("page"); }
EFI_STATUS FakeShowHosted(UINT8 Request) {
  gEvents.push_back("hosted " + std::to_string(Request));
  return EFI_SUCCESS;
}
VOID FakeHideHosted() { gEvents.push_back("hide"); }
// While this is TRUE, a click elsewhere counts as one on the hosted client, and the box commits
// without first hiding that client.
BOOLEAN gHostedPressed = FALSE;
BOOLEAN FakeHostedPressed() { return gHostedPressed; }

// An ancestor that takes Down (the next field) and logs it.
class DownTaker : public CElement {
 public:
  BOOLEAN OnKey(UINT32 Action) override {
    // Any other key is refused, so it goes on as if this ancestor were not there and leaves no
    // trace in the log.
    if (Action != KEY_ACTION_DOWN) return FALSE;
    gEvents.push_back("down " + std::to_string(Action));
    return TRUE;
  }
};

// The range record of an integer style, as the page builder makes it.
VOID *RangeRecord(UINT32 style, UINT64 min, UINT64 max, UINT64 step, UINT8 flags, UINT32 *sub) {
  // The null pointer passed as record only selects the record type and is never read. One body
  // thus fills all eight layouts, whose limits differ in width and sign.
  auto make = [&](auto *record, UINT32 sub_style) -> VOID * {
    using R = std::remove_pointer_t<decltype(record)>;
    R *r = static_cast<R *>(AllocZeroPool(sizeof(R)));
    r->SubStyle = sub_style;
    // The limits arrive as 64-bit patterns and are cut to the field's width. A minimum of -100
    // comes in as 0xFFFFFFFFFFFFFF9C and is stored in an 8-bit field as 0x9C, which is -100 again.
    r->Minimum = static_cast<decltype(r->Minimum)>(min);
    r->Maximum = static_cast<decltype(r->Maximum)>(max);
    r->Step = static_cast<decltype(r->Step)>(step);
    r->DisplayFlag = flags;
    *sub = sub_style;
    return r;
  };
  switch (style) {
    case BOUND_UINT8: return make((BOUND_LIMITS_UINT8 *)nullptr, BOUND_DATA_UINT8);
    case BOUND_UINT16: return make((BOUND_LIMITS_UINT16 *)nullptr, BOUND_DATA_UINT16);
    case BOUND_UINT32: return make((BOUND_LIMITS_UINT32 *)nullptr, BOUND_DATA_UINT32);
    case BOUND_UINT64: return make((BOUND_LIMITS_UINT64 *)nullptr, BOUND_DATA_UINT64);
    case BOUND_INT8: return make((BOUND_LIMITS_INT8 *)nullptr, BOUND_DATA_INT8);
    case BOUND_INT16: return make((BOUND_LIMITS_INT16 *)nullptr, BOUND_DATA_INT16);
    case BOUND_INT32: return make((BOUND_LIMITS_INT32 *)nullptr, BOUND_DATA_INT32);
    // BOUND_INT64 arrives here, and so would any style not listed above.
    default: return make((BOUND_LIMITS_INT64 *)nullptr, BOUND_DATA_INT64);
  }
}

class InputBoxTest : public InputTest {
 protected:
  void SetUp() override {
    gEvents.clear();
    gTextCommits = FALSE;
    gSignedCommits = FALSE;
    gRefused = 0;
    gModeAtCommit = 0;
    gHostedPressed = FALSE;
    // The box calls the message box, the page and the hosted client through this table, so the
    // fakes turn those calls into log entries. The initialisers go by position and must keep the
    // order of the table's fields.
    InputBoxServices = {FakeMessageBox, FakeShowPage, FakeShowHosted, FakeHideHosted, FakeHostedPressed};
    AttachKeyboard(true);
    desktop_ = BuildScene();
    holder_ = new CWidget(desktop_);
    DownTaker *taker = new DownTaker();
    // A Down that the box sends upwards reaches this owner, which stands in for the next field.
    // The owner is held by holder_ once it is set, so the creating reference can go.
    holder_->SetOwner(taker);
    taker->Release();
  }
  // These are globals that outlive the fixture. They are cleared so that the next test does not
  // start with fakes, mode flags or a focused widget from this one.
  void TearDown() override {
    InputBoxServices = {};
    SetupInputModeFlags = 0;
    LastFocusedWidget = nullptr;
    InputTest::TearDown();
  }
  // Makes a box of 200 x 30 with no limits, style or data. Number() and Text() add those and the
  // focus; a test that uses the box as it comes has to call OnKey directly.
  CInputBoxControl *NewBox(BOOLEAN replace) {
    CInputBoxControl *box = new CInputBoxControl(holder_);
    box->Release();
    box->GetWidget()->SetWidth(200);
    box->GetWidget()->SetHeight(30);
    box->ApplyProperties(replace ? &replace_node_ : nullptr);
    // The cookie is the address of item_, from which the box takes the item kind. A test can
    // therefore change item_[1] between two keys and the box follows.
    box->SetActionCookie(reinterpret_cast<UINT64>(&item_));
    box->SetItemCallback(RecordItem);
    box->SetControlInteractive(TRUE);
    box->SetControlState(CONTROL_NORMAL);
    box->RegisterFocusable();
    return box;
  }
  // The limits and the style are set before the data, because the field lengths and the shown text
  // depend on them. The value is given as a 64-bit pattern, so a negative one is cast through
  // INT64 first.
  CInputBoxControl *Number(UINT32 style, UINT64 min, UINT64 max, UINT64 step, UINT8 flags, UINT64 value,
                           BOOLEAN replace = FALSE) {
    CInputBoxControl *box = NewBox(replace);
    UINT32 sub = 0;
    VOID *record = RangeRecord(style, min, max, step, flags, &sub);
    box->SetSubStyle((INT32)sub);
    box->SetBoundValue(record);
    box->SetValueStyle((INT32)style);
    VOID *data = HeapAllocZero(8);
    WriteU64(data, value);
    box->SetBoundData(data, 8);
    GetInputManager()->SetFocusInLists(box->GetWidget());
    // Whatever the set-up and the focus change logged is dropped, so a test sees only the events
    // of its own keys.
    gEvents.clear();
    return box;
  }
  CInputBoxControl *Text(UINT32 style, UINT16 min, UINT16 max, const CHAR16 *value, BOOLEAN replace = FALSE) {
    CInputBoxControl *box = NewBox(replace);
    BOUND_TEXT_LIMITS *limits = static_cast<BOUND_TEXT_LIMITS *>(AllocZeroPool(sizeof(BOUND_TEXT_LIMITS)));
    limits->SubStyle = BOUND_DATA_TEXT_LIMITS;
    limits->MinLength = min;
    limits->MaxLength = max;
    box->SetSubStyle(BOUND_DATA_TEXT_LIMITS);
    box->SetBoundValue(limits);
    box->SetValueStyle((INT32)style);
    UINTN n = StrLength(value);
    // The zeroed allocation supplies the terminator, so only the characters are copied. For "abc"
    // that is 6 bytes into a buffer of 8, and the box is told the full 8.
    CHAR16 *data = static_cast<CHAR16 *>(HeapAllocZero((n + 1) * sizeof(CHAR16)));
    CopyBytes(data, value, n * sizeof(CHAR16));
    box->SetBoundData(data, (UINT32)((n + 1) * sizeof(CHAR16)));
    GetInputManager()->SetFocusInLists(box->GetWidget());
    gEvents.clear();
    gTextCommits = TRUE;
    return box;
  }
  // Scripted keys: '\b' Backspace, '\r' Enter, '+' and '-' the step keys.
  void Type(const std::u16string &keys) {
    // Each key is polled before the next is pushed, so the box has finished with one key, commits
    // included, when the next arrives.
    for (char16_t c : keys) {
      keyboard_.PushKey(0, c);
      GetInputManager()->PollKeyboard();
    }
  }
  // The focus lists let go of the box before it goes.
  void Remove(CInputBoxControl *box) {
    GetInputManager()->ClearFocusLists();
    holder_->RemoveChild(box->GetWidget());
  }
  // Reads the label and not the edit buffer; the two differ for a password, where the label holds
  // asterisks.
  static std::string Shown(CInputBoxControl *box) { return Narrow(box->Label->Text); }
  static std::string Joined() {
    std::string s;
    for (const std::string &e : gEvents) s += (s.empty() ? "" : ",") + e;
    return s;
  }

  CWidget *desktop_ = nullptr;
  CWidget *holder_ = nullptr;
  UINT32 item_[2] = {0, 0};  // a node item: its second field is the item kind
  UINT8 yes_ = 1;
  // The node points at yes_ in the same fixture, so no allocation is needed and it stays valid as
  // long as the test does.
  LayoutPropertyNode replace_node_ = {355, PROPERTY_TYPE_BYTE, 1, &yes_, nullptr};
};

struct NumberCase {
  const char *name;
  UINT32 style;
  // Signed limits are held as their 64-bit patterns, which lets one table carry both signed and
  // unsigned styles.
  UINT64 min, max, step;
  UINT8 flags;
  UINT64 value;
  BOOLEAN replace;
  std::u16string keys;
  std::string shown;   // the label afterwards
  std::string events;  // what the item callback and the page saw
};

// n edit events, comma-joined.
std::string Edits(int n) {
  // Edits(3) gives "edit,edit,edit". It keeps the long digit cases readable: one Backspace and the
  // 19 digits of 9223372036854775808 make Edits(20).
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? ",edit" : "edit");
  return s;
}

const UINT64 kInt64Max = 0x7FFFFFFFFFFFFFFFull;
const UINT64 kInt64Min = 0x8000000000000000ull;
const UINT64 kUint64Max = ~0ull;

}  // namespace

TEST_F(InputBoxTest, NumbersAgainstLengthRangeAndStep) {
  // Enter snaps a value down to minimum + n x step: from 3 in steps of 5, 12 is 4 past 8 and
  // becomes 8, while 13 fits. A step that would leave the range changes nothing, so 98 + 5 stays
  // 98 and is not raised to 100, yet the key still logs an edit. A run of Backspaces logs one
  // edit, so three of them and the digits 256 make four.
  const NumberCase cases[] = {
      {"256 in an 8-bit field", BOUND_UINT8, 0, 255, 1, 0, 100, FALSE, u"\b\b\b256\r", "100",
       "edit,edit,edit,edit,box 71 74 1,page,hide"},
      {"a fourth digit is not taken", BOUND_UINT8, 0, 255, 1, 0, 123, FALSE, u"9\r", "123", "commit 123,hide"},
      {"too few digits fail before the range", BOUND_UINT8, 10, 99, 1, 0, 50, FALSE, u"\b\b5\r", "50",
       "edit,edit,box 71 74 1,page,hide"},
      {"12 snaps down onto the steps from 3", BOUND_UINT8, 3, 100, 5, 0, 50, FALSE, u"\b\b12\r", "8",
       "edit,edit,edit,commit 8,hide"},
      {"13 lies on the steps", BOUND_UINT8, 3, 100, 5, 0, 50, FALSE, u"\b\b13\r", "13", "edit,edit,edit,commit 13,hide"},
      {"'-' below zero is refused", BOUND_UINT16, 0, 100, 5, 0, 2, FALSE, u"-", "2", "edit"},
      {"'-' steps down", BOUND_UINT16, 0, 100, 5, 0, 50, FALSE, u"-", "45", "edit"},
      {"'+' stops at the maximum", BOUND_UINT16, 0, 100, 5, 0, 98, FALSE, u"+", "98", "edit"},
      {"hexadecimal takes a, F and drops g", BOUND_UINT16, 0, 0xFFFF, 1, 0x20, 0x1, FALSE, u"\baFg", "AF",
       "edit,edit,edit,edit"},
      {"the first key replaces and '+' commits", BOUND_UINT8, 0, 255, 1, 0, 100, TRUE, u"7", "7", "edit"},
      {"with replace '+' commits at once", BOUND_UINT8, 0, 255, 1, 0, 100, TRUE, u"+", "101",
       "edit,commit 101,hide"},
  };
  for (const NumberCase &c : cases) {
    CInputBoxControl *box = Number(c.style, c.min, c.max, c.step, c.flags, c.value, c.replace);
    Type(c.keys);
    EXPECT_EQ(Shown(box), c.shown) << c.name;
    EXPECT_EQ(Joined(), c.events) << c.name;
    // The box goes before the next case, so the focus and the keys belong to the new one alone.
    Remove(box);
  }
}

TEST_F(InputBoxTest, AnEditWithReplaceCommitsOnAClickElsewhere) {
  CInputBoxControl *box = Number(BOUND_UINT8, 0, 255, 1, 0, 100, TRUE);
  EXPECT_EQ(box->MaximumLength, 3);
  Type(u"7");
  EXPECT_EQ(Shown(box), "7");
  gEvents.clear();
  box->OnClickElsewhere(0, 0, 1, desktop_);
  // The first hide comes from the click itself, the second from the commit.
  EXPECT_EQ(Joined(), "hide,commit 7,hide");
  EXPECT_EQ(Narrow(box->ValueText), "7");
  // While the user types on the hosted client the client stays.
  Type(u"8");
  gEvents.clear();
  gHostedPressed = TRUE;
  box->OnClickElsewhere(0, 0, 1, desktop_);
  // The text is 8 and not 78: after a commit the next key replaces the whole text again. Only the
  // commit's own hide is left in the log.
  EXPECT_EQ(Joined(), "commit 8,hide");
  // Focus lost with an empty buffer shows the committed text again.
  Type(u"\b");
  EXPECT_EQ(box->Length, 0);
  // An emptied field is not committed as a value. Losing the focus puts the last committed 8 back
  // into both the label and the buffer.
  box->OnFocusLost();
  EXPECT_EQ(Shown(box), "8");
  EXPECT_EQ(box->Length, 1);
}

TEST_F(InputBoxTest, LimitsAtTheSixtyFourBitBounds) {
  // A step past the end of the type is cut to that end, which is also the range's limit in these
  // rows, so INT64_MAX - 1 plus 5 gives INT64_MAX. An unsigned value below the step stays put
  // instead: 5 - 10 leaves 5. In the last row the offset from INT64_MIN is 2^64 - 1, which leaves
  // 1 when divided by 7, so the result is one below INT64_MAX.
  const NumberCase cases[] = {
      // The step saturates instead of wrapping round to the other end.
      {"'+' at INT64_MAX", BOUND_INT64, kInt64Min, kInt64Max, 1, 0, kInt64Max, FALSE, u"+", "9223372036854775807", "edit"},
      {"'+' near INT64_MAX saturates", BOUND_INT64, kInt64Min, kInt64Max, 5, 0, kInt64Max - 1, FALSE, u"+",
       "9223372036854775807", "edit"},
      {"'-' at INT64_MIN", BOUND_INT64, kInt64Min, kInt64Max, 1, 0, kInt64Min, FALSE, u"-", "-9223372036854775808", "edit"},
      {"'-' near INT64_MIN saturates", BOUND_INT64, kInt64Min, kInt64Max, 7, 0, kInt64Min + 3, FALSE, u"-",
       "-9223372036854775808", "edit"},
      {"'+' at UINT64_MAX", BOUND_UINT64, 0, kUint64Max, 10, 0x10, kUint64Max - 3, FALSE, u"+", "18446744073709551615",
       "edit"},
      {"'-' on an unsigned value below the step", BOUND_UINT64, 0, kUint64Max, 10, 0x10, 5, FALSE, u"-", "5", "edit"},
      // Typed digits past 64 bits are out of range, not wrapped into it.
      {"INT64_MAX + 1 typed", BOUND_INT64, kInt64Min, kInt64Max, 1, 0, 1, FALSE, u"\b9223372036854775808\r", "1",
       Edits(20) + ",box 71 74 1,page,hide"},
      {"UINT64_MAX + 1 typed", BOUND_UINT64, 0, kUint64Max, 1, 0x10, 1, FALSE, u"\b18446744073709551616\r", "1",
       Edits(21) + ",box 71 74 1,page,hide"},
      {"INT64_MAX typed", BOUND_INT64, kInt64Min, kInt64Max, 1, 0, 1, FALSE, u"\b9223372036854775807\r",
       "9223372036854775807", Edits(20) + ",commit 9223372036854775807,hide"},
      {"UINT64_MAX typed", BOUND_UINT64, 0, kUint64Max, 1, 0x10, 1, FALSE, u"\b18446744073709551615\r",
       "18446744073709551615", Edits(21) + ",commit 18446744073709551615,hide"},
      // The whole minimum fits the field and commits as it stands.
      {"INT64_MIN committed whole", BOUND_INT64, kInt64Min, kInt64Max, 1, 0, kInt64Min, FALSE, u"\r",
       "-9223372036854775808", "commit -9223372036854775808,hide"},
      // The grid offset from INT64_MIN spans all 64 bits.
      {"INT64_MAX snapped onto steps of 7 from INT64_MIN", BOUND_INT64, kInt64Min, kInt64Max, 7, 0, kInt64Max, FALSE,
       u"\r", "9223372036854775806", "commit 9223372036854775806,hide"},
  };
  for (const NumberCase &c : cases) {
    // The table mixes signed and unsigned styles, so the way commits are printed is chosen for
    // each case.
    gSignedCommits = c.style == BOUND_INT64;
    CInputBoxControl *box = Number(c.style, c.min, c.max, c.step, c.flags, c.value);
    Type(c.keys);
    EXPECT_EQ(Shown(box), c.shown) << c.name;
    EXPECT_EQ(Joined(), c.events) << c.name;
    Remove(box);
  }
}

TEST_F(InputBoxTest, ANegativeMinimumGatesNoShortInputAndFitsTheField) {
  gSignedCommits = TRUE;
  CInputBoxControl *box = Number(BOUND_INT8, (UINT64)(INT64)-100, 100, 1, 0, (UINT64)(INT64)-100);
  // "-100" is four characters, the maximum three digits.
  EXPECT_EQ(box->MaximumLength, 4);
  // The minimum length normally comes from the digits of the minimum. Taken from -100 it would
  // turn away a valid 5, so a negative minimum asks for just one character.
  EXPECT_EQ(box->MinimumLength, 1);
  EXPECT_EQ(Narrow(box->EditBuffer), "-100");
  Type(u"\r");
  EXPECT_EQ(Joined(), "commit -100,hide");
  gEvents.clear();
  Type(u"\b\b\b\b5\r");
  // Four Backspaces empty "-100" and log one edit, and the 5 logs the other. The commit shows that
  // one digit gets past the length check.
  EXPECT_EQ(Joined(), "edit,edit,commit 5,hide");
  // A positive minimum keeps its gate.
  CInputBoxControl *positive = Number(BOUND_INT8, 10, 100, 1, 0, 50);
  // A minimum of 10 has two digits, so a single digit is refused before the range is looked at.
  EXPECT_EQ(positive->MinimumLength, 2);
  EXPECT_EQ(positive->MaximumLength, 3);
}

TEST_F(InputBoxTest, TextEntryAndItsLengthGate) {
  CInputBoxControl *box = Text(BOUND_TEXT, 2, 5, u"abc");
  EXPECT_EQ(box->MaximumLength, 5);
  EXPECT_EQ(Shown(box), "abc");
  Type(u" d\r");
  // The space is taken as a character, which brings the text to its maximum of five. The space and
  // the d together log a single edit.
  EXPECT_EQ(Joined(), "edit,commit abc d,hide");
  gEvents.clear();
  Type(u"xyz");  // full: not taken
  EXPECT_EQ(Shown(box), "abc d");
  EXPECT_TRUE(gEvents.empty());
  // Too short: the committed text comes back silently.
  Type(u"\b\b\b\b\r");
  // Four Backspaces leave "a", below the minimum of 2, so Enter commits nothing. Unlike in a
  // number box, no message box opens and no page is redrawn; the label goes back to "abc", the
  // text that was bound.
  EXPECT_EQ(Joined(), "edit,hide");
  EXPECT_EQ(Shown(box), "abc");
  // '+' is a character here.
  gEvents.clear();
  Type(u"\b+\r");
  EXPECT_EQ(Joined(), "edit,edit,commit ab+,hide");
  // Without the replace property '+' is stored like any other character and no mode flag is raised
  // for the commit.
  EXPECT_EQ(gModeAtCommit, 0u);
}

TEST_F(InputBoxTest, TextWithReplaceForwardsPlusAndMinusAsCommits) {
  CInputBoxControl *box = Text(BOUND_TEXT, 0, 8, u"abc", TRUE);
  Type(u"+");
  // No edit is logged: '+' commits the text unchanged, and the flag tells the callback which key
  // caused it.
  EXPECT_EQ(Joined(), "commit abc,hide");
  EXPECT_EQ(gModeAtCommit, INPUT_MODE_PLUS);
  gEvents.clear();
  Type(u"-");
  EXPECT_EQ(gModeAtCommit, INPUT_MODE_MINUS);
  // The flag lasts only for the commit, so a callback that needs it must read it during the call.
  EXPECT_EQ(SetupInputModeFlags, 0u);
  // The first key replaces the text.
  gEvents.clear();
  Type(u"x");
  EXPECT_EQ(Shown(box), "x");
}

TEST_F(InputBoxTest, PasswordsAreMaskedFilteredAndMoveOn) {
  // The item kind decides what Enter does, and the box finds it through the cookie, which points
  // at item_.
  item_[1] = INPUT_ITEM_KIND_PASSWORD_COMMIT;
  CInputBoxControl *box = Text(BOUND_STRING, 0, 8, u"");
  gRefused = u'q';
  Type(u"abq");
  EXPECT_EQ(Shown(box), "**");
  EXPECT_EQ(Narrow(box->EditBuffer), "ab");
  // Each key logs an edit first and then goes to the callback as event 14. The refused q gets that
  // far too, but neither the buffer nor the mask takes it.
  EXPECT_EQ(Joined(), "edit,char 14 a,edit,char 14 b,edit,char 14 q");
  gEvents.clear();
  Type(u"\b");
  EXPECT_EQ(Shown(box), "*");
  // Backspace in a password is reported to the callback as event 12 and logs no edit.
  EXPECT_EQ(Joined(), "char 12 \b");
  // Enter: the field after takes Down, the page gets the password.
  gEvents.clear();
  Type(u"c\r");
  // The order matters to the page: Down has already gone to the ancestor when the commit arrives.
  EXPECT_EQ(Joined(), "edit,char 14 c,down 4,commit ac,hide");
  // Another item kind: Enter only moves on.
  item_[1] = 0;
  gEvents.clear();
  Type(u"\r");
  // With another item kind the password is not committed at all, so the page hears nothing from
  // this Enter.
  EXPECT_EQ(Joined(), "down 4,hide");
}

namespace {

EFI_STATUS(EFIAPI *gRealFreePool)(VOID *) = nullptr;
host::Pool *gPool = nullptr;
BOOLEAN gSecretFreed = FALSE;
// Both the typed and the replacing password begin with these characters, so one search finds a
// leftover of either.
const char16_t kSecret[] = u"s3cr";

// Stands in for FreePool and searches the buffer before handing it on, while its bytes may still
// be read. A hit stays recorded whatever is freed later.
EFI_STATUS EFIAPI WatchedFreePool(VOID *Buffer) {
  size_t size = gPool->SizeOf(Buffer);
  const UINT8 *bytes = static_cast<const UINT8 *>(Buffer);
  // The terminator is left out, so the pattern is 10 - 2 = 8 bytes long. The bound keeps the
  // comparison inside the allocation and passes over smaller buffers, and steps of 2 follow the
  // alignment of CHAR16 text.
  for (size_t i = 0; i + sizeof(kSecret) - 2 <= size; i += 2)
    if (std::memcmp(bytes + i, kSecret, sizeof(kSecret) - 2) == 0) gSecretFreed = TRUE;
  return gRealFreePool(Buffer);
}

}  // namespace

TEST_F(InputBoxTest, APasswordLeavesNothingInFreedMemory) {
  CInputBoxControl *box = Text(BOUND_STRING, 0, 8, u"s3cr");
  EXPECT_EQ(Shown(box), "****");
  Type(u"et");
  EXPECT_EQ(Narrow(box->EditBuffer), "s3cret");
  gPool = &platform_.pool();
  gRealFreePool = platform_.BootServices()->FreePool;
  // The hook goes in after the typing, so it watches just the two moments that give buffers back:
  // new data arriving and the box being removed.
  platform_.BootServices()->FreePool = WatchedFreePool;
  // New data replaces the buffers, then the box closes.
  CHAR16 *data = static_cast<CHAR16 *>(HeapAllocZero(8 * sizeof(CHAR16)));
  CopyBytes(data, u"s3cr2", 5 * sizeof(CHAR16));
  box->SetBoundData(data, 8 * sizeof(CHAR16));
  Remove(box);
  // The real function is restored before the check and the teardown, so nothing outside the
  // watched steps passes through the hook.
  platform_.BootServices()->FreePool = gRealFreePool;
  EXPECT_FALSE(gSecretFreed);
}

TEST_F(InputBoxTest, WithoutAnEditBufferKeysAreRefused) {
  // A text record of maximum length 0: no buffer to type into.
  CInputBoxControl *box = Text(BOUND_TEXT, 0, 0, u"fixed");
  // The rest of the test is about a missing buffer, so it stops here if there is one.
  ASSERT_EQ(box->EditBuffer, nullptr);
  EXPECT_EQ(Shown(box), "fixed");
  // Even Enter is refused. FALSE means that the box did not use the key.
  for (UINT32 action : {KEY_ACTION_ENTER, KEY_ACTION_BACKSPACE, KEY_ACTION_SPACE, KEY_ACTION_LETTER})
    EXPECT_FALSE(box->OnKey(action)) << action;
  // Replace on first key would empty and fill a buffer that is not there.
  CInputBoxControl *replacing = Text(BOUND_TEXT, 0, 0, u"fixed", TRUE);
  // OnKey is called without polling the keyboard, so the character has to be placed in the input
  // manager by hand.
  GetInputManager()->KeyData.UnicodeChar = u'x';
  GetInputManager()->KeyData.ScanCode = 0;
  EXPECT_FALSE(replacing->OnKey(KEY_ACTION_LETTER));
  replacing->OnFocusLost();
  EXPECT_EQ(Shown(replacing), "fixed");
  // A lone hide is allowed because losing the focus may dismiss the hosted client. An edit or a
  // commit would fail the test.
  EXPECT_TRUE(gEvents.empty() || Joined() == "hide");
  // A number box with no range record has no buffer either.
  CInputBoxControl *bare = NewBox(TRUE);
  // Only the style and the data are set. With no limits there is no maximum length, and so no
  // buffer, even though the replace property is on.
  bare->SetValueStyle(BOUND_UINT8);
  VOID *value = HeapAllocZero(8);
  bare->SetBoundData(value, 8);
  EXPECT_EQ(bare->EditBuffer, nullptr);
  EXPECT_FALSE(bare->OnKey(KEY_ACTION_DIGIT));
  EXPECT_FALSE(bare->OnKey(KEY_ACTION_PLUS));
}

TEST_F(InputBoxTest, ARangeRecordOfAnotherKindIsNotRead) {
  // An 8-bit record under a 64-bit style would be read past its end.
  CInputBoxControl *box = NewBox(FALSE);
  UINT32 sub = 0;
  box->SetBoundValue(RangeRecord(BOUND_UINT8, 0, 255, 1, 0, &sub));
  box->SetSubStyle((INT32)sub);
  box->SetValueStyle(BOUND_UINT64);
  // The sub style names an 8-bit record while the value style asks for 64 bits, so the limits are
  // ignored and no length is derived from them.
  EXPECT_EQ(box->MaximumLength, 0);
  UINT64 v = 5;
  // With no usable limits the check fails for any value, even for 5, which the 8-bit record would
  // allow. Stepping likewise leaves the value as it was.
  EXPECT_FALSE(box->CheckInputRange(BOUND_UINT64, &v));
  box->StepInputValue(BOUND_UINT64, &v, KEY_ACTION_PLUS);
  EXPECT_EQ(v, 5u);
}

TEST_F(InputBoxTest, TheLookFollowsTheState) {
  CInputBoxControl *box = Number(BOUND_UINT8, 0, 255, 1, 0, 1);
  UINT32 colours[][2] = {{306, 0xFF000006}, {336, 0xFF000336}, {337, 0xFF000337}, {339, 0xFF000339},
                         {305, 0xFF000305}, {314, 0xFF000314}, {315, 0xFF000315}, {316, 0xFF000316},
                         {1000, 0xFF001000}, {1001, 0xFF001001}, {1002, 0xFF001002}, {1003, 0xFF001003},
                         {1004, 0xFF001004}, {1005, 0x11001005}, {1006, 0x11001006}, {1007, 0x11001007},
                         {1008, 0x11001008}, {1009, 0x11001009}};
  // The vector gets its full size at once, because each node holds the address of the next and
  // growing the vector would move them. The nodes also point into colours, so both must live until
  // the properties are applied.
  std::vector<LayoutPropertyNode> nodes(sizeof(colours) / sizeof(colours[0]));
  for (size_t i = 0; i < nodes.size(); ++i)
    nodes[i] = {colours[i][0], PROPERTY_TYPE_DWORD, 4, &colours[i][1], i + 1 < nodes.size() ? &nodes[i + 1] : nullptr};
  box->ApplyProperties(nodes.data());
  struct Case {
    const char *state;
    INT32 control_state;
    INT32 hover;
    UINT8 focused;
    UINT32 background, text, frame, fill;
  };
  // Disabled outranks hover and focus, and hover outranks focus for the background and the text.
  // The frame and the fill have colours of their own for hovered and focused together, so that row
  // differs from the hovered one only in its last two values.
  const Case cases[] = {
      {"normal", CONTROL_NORMAL, 0, 0, 0xFF000006, 0xFF000305, 0xFF001000, 0x11001005},
      {"focused", CONTROL_NORMAL, 0, 1, 0xFF000336, 0xFF000314, 0xFF001001, 0x11001006},
      {"hovered", CONTROL_NORMAL, 1, 0, 0xFF000337, 0xFF000316, 0xFF001003, 0x11001008},
      {"hovered and focused", CONTROL_NORMAL, 1, 1, 0xFF000337, 0xFF000316, 0xFF001004, 0x11001009},
      {"disabled", CONTROL_DISABLED, 1, 1, 0xFF000339, 0xFF000315, 0xFF001002, 0x11001007},
  };
  for (const Case &c : cases) {
    box->State = c.control_state;
    box->Hover = c.hover;
    box->Focused = c.focused;
    // The state fields are written directly, which changes no colour by itself, so the update has
    // to be asked for before the checks and the painting.
    box->UpdateStateColours();
    EXPECT_EQ(box->GetWidget()->GetBackgroundColor(), c.background) << c.state;
    EXPECT_EQ(box->GetInnerWidget()->GetForegroundColor(), c.text) << c.state;
    EXPECT_EQ(box->FrameColour, c.frame) << c.state;
    EXPECT_EQ(box->FillColour, c.fill) << c.state;
    // The painted box: shadow, frame and fill in the state's colours.
    GfxRecordingCanvas canvas;
    box->OnPaint(&canvas);
    // The entries at 1 and 2 are read next, so a different number of drawing calls ends the test
    // here.
    ASSERT_EQ(canvas.Count(), 3u) << c.state;
    EXPECT_EQ(canvas.At(1).Color, c.frame) << c.state;
    EXPECT_EQ(canvas.At(2).Color, c.fill) << c.state;
  }
}

TEST_F(InputBoxTest, AClickAsksTheHostedClientForTheKindOfValue) {
  struct Case {
    UINT32 style;
    UINT8 flags;
    UINT8 request;
  };
  // For integers the display flags decide and not the width: 0x20 asks for hexadecimal keys, while
  // 0 and 0x10 ask for decimal ones. Both text styles ask for the text layout.
  const Case cases[] = {{BOUND_UINT8, 0, INPUT_HOSTED_DECIMAL},
                        {BOUND_UINT16, 0x10, INPUT_HOSTED_DECIMAL},
                        {BOUND_UINT32, 0x20, INPUT_HOSTED_HEX},
                        {BOUND_TEXT, 0, INPUT_HOSTED_TEXT},
                        {BOUND_STRING, 0, INPUT_HOSTED_TEXT}};
  for (const Case &c : cases) {
    CInputBoxControl *box = c.style == BOUND_TEXT || c.style == BOUND_STRING ? Text(c.style, 0, 4, u"x")
                                                                             : Number(c.style, 0, 9, 1, c.flags, 1);
    box->OnClick(1, 1, 1, box->GetWidget());
    EXPECT_EQ(Joined(), "hosted " + std::to_string(c.request)) << c.style;
    gEvents.clear();
    box->SetControlState(CONTROL_DISABLED);
    box->OnClick(1, 1, 1, box->GetWidget());
    // A disabled box has to ignore this click too; otherwise it would hide the client or commit.
    box->OnClickElsewhere(1, 1, 1, desktop_);
    EXPECT_TRUE(gEvents.empty()) << c.style;
    Remove(box);
  }
  // The click through the pointer reaches the box too.
  CInputBoxControl *box = Number(BOUND_UINT8, 0, 9, 1, 0, 1);
  // The box is 200 x 30, so at (100, 100) the click at (110, 110) falls inside it.
  box->GetWidget()->SetX(100);
  box->GetWidget()->SetY(100);
  pointer_.MoveTo(110, 110);
  pointer_.Click(host::BoardPointer::kLeft);
  PollPointerUntilIdle();
  // The real pointer path may log other events around the request, so the log is searched and not
  // compared as a whole.
  EXPECT_NE(Joined().find("hosted 1"), std::string::npos) << Joined();
}
