// The text browser's own controls on a form set published next to the
// board's: the TEXT, ACTION, RESET_BUTTON and STRING controls as a page
// shows them, the label, the registry, frames that scroll, and the pop-up
// list in question mode.
#include "browser_fixture.h"
#include "engine/browser/label_controls.h"
#include "engine/browser/nav_controls.h"
#include "engine/browser/password_control.h"
#include "engine/browser/subtitle_control.h"
#include "engine/browser/popup_list.h"
#include "engine/forms/save_changes.h"
#include "engine/browser/string_control.h"
#include "engine/browser/value_controls.h"
#include "tools/ifrbuilder/ifrbuilder.h"
#include "uefi/ifr.h"

namespace browser_test {
namespace {

// The GUID serves twice: it names the form set and is also the namespace of the "Own" variable
// that backs its questions.
constexpr EFI_GUID kOwn = {0x7e570042, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x42}};
constexpr UINT16 kOwnForm = 0x601, kLongForm = 0x602, kHiddenForm = 0x603;

// Publishes one form set with three pages: one of mixed controls, one too long for its frame and
// one whose lines are suppressed. Each test shows the page it needs, then works on the frame's
// controls or on objects it creates from copies of their records.
class OwnControls : public BoardBrowser {
 protected:
  // The variable is written before the package list is published, with the same name, GUID,
  // attributes and size of 64 bytes that the form set's variable store declares.
  void BeforeModel() override {
    // "Own": 0 one-of (default 1), 2-25 the string (12 characters), 30-59
    // checkboxes, 60 the 30-option one-of.
    std::vector<uint8_t> stored(64, 0);
    // Mode starts at 2 (Auto), which differs from its default 1, so loading the defaults makes a
    // change that a test can see.
    stored[0] = 2;
    const char16_t *owner = u"Tester";
    // The string is stored as UCS-2 with the low byte first: 'T' goes to byte 2, 'e' to byte 4,
    // and the final 'r' to byte 12. The odd bytes and the rest up to byte 25 stay 0, which also
    // ends the text.
    for (int i = 0; owner[i] != 0; ++i) stored[2 + 2 * i] = static_cast<uint8_t>(owner[i]);
    machine_.runtime()->Variables().SetRaw(u"Own", kOwn, 7, stored);
    ifr::Builder b;
    b.FormSet(kOwn, b.Str(u"Own"), b.Str(u"Own controls"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] {
      b.DefaultStore(b.Str(u"Standard"), EFI_HII_DEFAULT_CLASS_STANDARD);
      b.VarStoreEfi(1, kOwn, 7, 64, "Own");
      b.Form(kOwnForm, b.Str(u"Own Page"), [&] {
        b.Text(b.Str(u"Vendor"), b.Str(u"Who made it"), b.Str(u"Simulated"));
        // The reset flag is what makes a change of this question ask for a reset on exit.
        b.OneOf({.prompt = b.Str(u"Mode"), .help = b.Str(u"The mode"), .id = 0x501, .varStore = 1, .varOffset = 0, .flags = EFI_IFR_FLAG_RESET_REQUIRED},
                EFI_IFR_NUMERIC_SIZE_1, [&] {
          b.Option(b.Str(u"Off"), ifr::Value::U8(0));
          // The option flag and the default opcode below name the same value, 1, so both ways of
          // stating the default agree.
          b.Option(b.Str(u"On"), ifr::Value::U8(1), EFI_IFR_OPTION_DEFAULT);
          b.Option(b.Str(u"Auto"), ifr::Value::U8(2));
          b.Default(EFI_HII_DEFAULT_CLASS_STANDARD, ifr::Value::U8(1));
        });
        // Twelve characters of two bytes take 24 bytes from offset 2, so the field ends at byte
        // 25, short of the checkboxes at 30.
        b.String({.prompt = b.Str(u"Owner"), .help = b.Str(u"Four to twelve letters"), .id = 0x502, .varStore = 1, .varOffset = 2}, 4, 12);
        // The last argument 0 leaves the action without a configuration string; with the reset
        // flag set, Enter on it marks changes pending.
        b.Action({.prompt = b.Str(u"Apply Now"), .help = b.Str(u"Applies"), .id = 0x503, .flags = EFI_IFR_FLAG_RESET_REQUIRED}, 0);
        b.ResetButton(b.Str(u"Restore Defaults"), b.Str(u"Standard defaults of this page"), EFI_HII_DEFAULT_CLASS_STANDARD);
        // The condition is the constant TRUE, so the line stays grey whatever the questions hold.
        b.GrayOutIf([&] {
          b.Expr(EFI_IFR_TRUE_OP);
          b.Text(b.Str(u"Greyed Line"), 0, 0);
        });
      });
      b.Form(kLongForm, b.Str(u"Long Page"), [&] {
        // Question ids run from 0x510 to 0x52D, below the one-of's 0x540, and offsets from 30 to
        // 59. The labels pass 'Z' after 26 switches: number 27 ends in '['.
        for (UINT16 i = 0; i < 30; ++i)
          b.CheckBox({.prompt = b.Str(u"Switch " + std::u16string(1, u'A' + i)), .id = static_cast<EFI_QUESTION_ID>(0x510 + i), .varStore = 1,
                      .varOffset = static_cast<UINT16>(30 + i)});
        b.OneOf({.prompt = b.Str(u"Many"), .id = 0x540, .varStore = 1, .varOffset = 60}, EFI_IFR_NUMERIC_SIZE_1, [&] {
          // Option i has the value i, so position and value are the same number. The stored byte
          // is 0, which is Choice A.
          for (UINT8 i = 0; i < 30; ++i) b.Option(b.Str(u"Choice " + std::u16string(1, u'A' + i)), ifr::Value::U8(i));
        });
      });
      b.Form(kHiddenForm, b.Str(u"Hidden Page"), [&] {
        // One constant condition wraps both texts, so the page has nothing to draw and nothing to
        // focus.
        b.SuppressIf([&] {
          b.Expr(EFI_IFR_TRUE_OP);
          b.Text(b.Str(u"Gone"), 0, 0);
          b.Text(b.Str(u"Gone Too"), 0, 0);
        });
      });
    });
    list_ = b.PackageList();
    ASSERT_EQ(machine_.hii_database()->NewPackageList(reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(list_.data()), nullptr, &own_),
              EFI_SUCCESS);
  }

  // Keys typed on the board's keyboard, 100 ms apart from now on.
  void Typed(std::initializer_list<std::pair<UINT16, CHAR16>> keys) {
    // The first key is due 100 ms from now, not at once. Keys must be queued before the call that
    // opens an input box, because that call returns only after the box has been answered.
    uint64_t at = machine_.platform().clock().Now();
    for (auto [scan, ch] : keys) board_->Keyboard().PushKey(scan, ch, at += 100 * kMs);
  }
  std::u16string Owner() {
    // Twelve characters plus one: the read fills 24 bytes at the most, so the thirteenth element
    // stays 0 and ends even a text of full length.
    CHAR16 text[13] = {};
    EXPECT_EQ(ReadCachedValue(VariableOfOwn(), 2, 24, text, 0), EFI_SUCCESS);
    return std::u16string(text);
  }
  // The variable's index is taken from the Mode control, so the own page has to be showing.
  // Otherwise the result is 0, which cannot be told from a real index 0.
  UINT32 VariableOfOwn() {
    BROWSER_CONTROL *mode = ControlShowing("Mode");
    return mode != nullptr ? mode->Control.VariableIndex : 0;
  }

  hiipack::Bytes list_;
  EFI_HII_HANDLE own_ = nullptr;
};

TEST_F(OwnControls, ThePageShowsEachKindAsItsClassDrawsIt) {
  Show(kOwnForm);
  const std::string screen = Screen();
  // TEXT: prompt, and the second text in the value column (37 behind the
  // control's column 3), both 0x08 on the frame's background.
  const int vendor = RowOf("Vendor");
  // The bound also rules out -1, RowOf's answer for a text that is not on the screen, before the
  // number is used as a row.
  ASSERT_GE(vendor, 3) << screen;
  EXPECT_EQ(Row(vendor).find("Simulated"), 3u + 37u) << screen;
  EXPECT_EQ(AttributeAt(3, vendor), 0x78);
  // STRING: prompt and the cached text.
  const int owner = RowOf("Owner");
  ASSERT_GE(owner, 0) << screen;
  EXPECT_EQ(Row(owner).find("Tester"), 3u + 37u) << screen;
  EXPECT_NE(RowOf("Apply Now"), -1) << screen;
  EXPECT_NE(RowOf("Restore Defaults"), -1) << screen;
  // A greyed TEXT is drawn grey and takes no focus.
  BROWSER_CONTROL *grey = ControlShowing("Greyed Line");
  ASSERT_NE(grey, nullptr);
  // This is the plain number 3, without the high bit that marks UEFI errors, so it is a different
  // value from EFI_UNSUPPORTED.
  EXPECT_EQ(MethodsOf(grey)->Draw(grey), EFI_STATUS(3));
  // The first control that takes the focus is the one-of (TEXT takes none).
  EXPECT_EQ(FocusedControl(Main()), ControlShowing("Mode"));
}

// Compares the registry with a table of expected method tables, then offers the frame a record
// whose type has no class. Checkboxes share the one-of's class.
TEST_F(OwnControls, TheRegistryNamesAClassForEachShownType) {
  const struct {
    UINT16 type;
    const BROWSER_METHODS *methods;
  } table[] = {
      {CONTROL_TYPE_TAB_STRIP, &TabStripControlMethods},   {CONTROL_TYPE_REF, &SubmenuControlMethods},
      {CONTROL_TYPE_LABEL, &LabelControlMethods},           {CONTROL_TYPE_TEXT, &TextControlMethods},
      {CONTROL_TYPE_STRING, &StringControlMethods},         {CONTROL_TYPE_DATE, &DateControlMethods},
      {CONTROL_TYPE_TIME, &TimeControlMethods},             {CONTROL_TYPE_ONE_OF, &OneOfControlMethods},
      {CONTROL_TYPE_CHECKBOX, &OneOfControlMethods},        {CONTROL_TYPE_SUBTITLE, &SubtitleControlMethods},
      {CONTROL_TYPE_NUMERIC, &NumericControlMethods},       {CONTROL_TYPE_ORDERED_LIST, &OrderedListControlMethods},
      {CONTROL_TYPE_ACTION, &ActionControlMethods},         {CONTROL_TYPE_RESET_BUTTON, &ResetButtonControlMethods},
      {CONTROL_TYPE_NONE, nullptr},                         {CONTROL_TYPE_INCONSISTENT_IF, nullptr},
      {CONTROL_TYPE_NO_SUBMIT_IF, nullptr},                 {CONTROL_TYPE_RULE, nullptr},
      {CONTROL_TYPE_REF_ALIAS, nullptr},                    {CONTROL_TYPE_CHECKBOX_GUIDED, nullptr},
      {CONTROL_TYPE_PASSWORD, &PasswordControlMethods},
  };
  for (const auto &row : table) {
    const CONTROL_REGISTRY_ROW *found = FindControlClass(row.type);
    // A type with no registry row and a row without methods both count as nullptr here; the test
    // does not tell them apart.
    EXPECT_EQ(found != nullptr ? found->Methods : nullptr, row.methods) << "type " << row.type;
  }
  // A record without class is counted and adds nothing.
  Show(kOwnForm);
  BROWSER_FRAME *main = Main();
  const UINT32 before = main->ControlCount, unregistered = main->Unregistered;
  // A copy, so that changing the type leaves the control on the page as it is.
  CONTROL_RECORD check = main->Controls[0]->Control;
  check.Type = CONTROL_TYPE_INCONSISTENT_IF;
  // The frame's SetFocus entry gets a control record here, not a focus flag as with the controls:
  // this is how a record is offered to the frame.
  EXPECT_EQ(BrowserFrameMethods.SetFocus(main, &check), EFI_UNSUPPORTED);
  EXPECT_EQ(main->ControlCount, before);
  EXPECT_EQ(main->Unregistered, unregistered + 1);
}

// Works on an object outside the page's frame, so its tick count starts fresh and the page's own
// ticks do not reach it.
TEST_F(OwnControls, ATextWithRefreshTwoTakesEverySecondTick) {
  Show(kOwnForm);
  BROWSER_CONTROL *vendor = ControlShowing("Vendor");
  ASSERT_NE(vendor, nullptr);
  CONTROL_RECORD record = vendor->Control;
  // The refresh count sits in the flags from bit 8 up. It is OR-ed in, so the result is 2 only if
  // the copied record had no count of its own.
  record.Flags |= 2u << 8;
  VOID *object = nullptr;
  ASSERT_EQ(TextControlMethods.Create(&object), EFI_SUCCESS);
  ASSERT_EQ(TextControlMethods.Initialize(object, &record), EFI_SUCCESS);
  INPUT_ACTION tick = Ticks(1);
  std::vector<EFI_STATUS> results;
  for (int i = 0; i < 4; ++i) results.push_back(TextControlMethods.HandleAction(object, &tick));
  // Four ticks rather than two show that the count starts over after it has run out: 1 waits, 2 is
  // taken, 3 waits, 4 is taken.
  EXPECT_EQ(results, (std::vector<EFI_STATUS>{EFI_UNSUPPORTED, EFI_SUCCESS, EFI_UNSUPPORTED, EFI_SUCCESS}));
  EXPECT_EQ(TextControlMethods.SetFocus(object, FocusArgument(TRUE)), EFI_UNSUPPORTED);
  // No frame owns this object, so the test that created it destroys it.
  TextControlMethods.Destroy(object, TRUE);
}

TEST_F(OwnControls, ASubtitleWithRefreshTwoTakesEverySecondTick) {
  Show(kOwnForm);
  BROWSER_CONTROL *vendor = ControlShowing("Vendor");
  ASSERT_NE(vendor, nullptr);
  CONTROL_RECORD record = vendor->Control;
  // The type is changed but the opcode is still that of the TEXT, so the subtitle class runs on a
  // borrowed record.
  record.Type = CONTROL_TYPE_SUBTITLE;
  record.Flags |= 2u << 8;
  VOID *object = nullptr;
  ASSERT_EQ(SubtitleControlMethods.Create(&object), EFI_SUCCESS);
  ASSERT_EQ(SubtitleControlMethods.Initialize(object, &record), EFI_SUCCESS);
  INPUT_ACTION tick = Ticks(1);
  std::vector<EFI_STATUS> results;
  for (int i = 0; i < 4; ++i) results.push_back(SubtitleControlMethods.HandleAction(object, &tick));
  EXPECT_EQ(results, (std::vector<EFI_STATUS>{EFI_UNSUPPORTED, EFI_SUCCESS, EFI_UNSUPPORTED, EFI_SUCCESS}));
  SubtitleControlMethods.Destroy(object, TRUE);
}

// While a control of the page has its pop-up open, the refresh ticks of the
// value controls wait: nothing is read again or drawn over the pop-up.
TEST_F(OwnControls, RefreshTicksWaitWhileAPopupIsOpen) {
  // Records of the kinds that refresh, from the board's pages.
  std::vector<CONTROL_RECORD> records;
  // Takes the first record of each type from whichever page has one. The break ends the search for
  // that type, so four records mean one of each kind.
  for (UINT16 type : {CONTROL_TYPE_NUMERIC, CONTROL_TYPE_DATE, CONTROL_TYPE_TIME, CONTROL_TYPE_CHECKBOX}) {
    for (UINT32 p = 0; p < app->PageCount && records.size() < 4; ++p) {
      app->CurrentPage = p;
      Turn(nullptr);
      // A page may have no main frame; the search loop then ends at once and the next page is
      // tried.
      BROWSER_FRAME *main = Main();
      BROWSER_CONTROL *found = nullptr;
      for (UINT32 i = 0; main != nullptr && i < main->ControlCount && found == nullptr; ++i)
        if (main->Controls[i]->Control.Type == type) found = main->Controls[i];
      if (found == nullptr) continue;
      // The record is copied because the browser moves on to other pages before it is used.
      records.push_back(found->Control);
      break;
    }
  }
  ASSERT_EQ(records.size(), 4u) << "a numeric, a date, a time and a checkbox";
  Show(kOwnForm);
  BROWSER_CONTROL *mode = ControlShowing("Mode");
  ASSERT_NE(mode, nullptr);
  ASSERT_TRUE(Focus(mode));
  Press(0, CHAR_CARRIAGE_RETURN);
  ASSERT_EQ(mode->Editing, 1) << "the pop-up is open\n" << Screen();
  INPUT_ACTION tick = Ticks(1);
  std::vector<VOID *> objects;
  for (CONTROL_RECORD &record : records) {
    SCOPED_TRACE(record.Type);
    // The old count is cleared first, then set to 1, so every tick is due. A refused tick can then
    // be blamed on the open pop-up and not on a count still running.
    record.Flags = (record.Flags & ~CONTROL_FLAG_REFRESH_MASK) | (1u << 8);
    const BROWSER_METHODS *methods = FindControlClass(record.Type)->Methods;
    VOID *object = nullptr;
    ASSERT_EQ(methods->Create(&object), EFI_SUCCESS);
    ASSERT_EQ(methods->Initialize(object, &record), EFI_SUCCESS);
    objects.push_back(object);
    EXPECT_EQ(methods->HandleAction(object, &tick), EFI_UNSUPPORTED);
  }
  Press(SCAN_ESC, 0);
  ASSERT_EQ(mode->Editing, 0) << Screen();
  for (VOID *object : objects) {
    // The same objects get the same tick as before. With the pop-up closed it is accepted, which
    // shows that the pop-up alone held it back.
    EXPECT_EQ(MethodsOf(object)->HandleAction(object, &tick), EFI_SUCCESS) << "the tick reads the store again";
    MethodsOf(object)->Destroy(object, TRUE);
  }
}

// Drives a label by hand through its method table: a greyed prompt, then a prompt without a
// string, then the keys it takes and refuses.
TEST_F(OwnControls, ALabelDrawsGreyOrABlankAndReportsEnter) {
  Show(kOwnForm);
  // A label of the greyed TEXT's record: the same prompt, drawn 0x78.
  BROWSER_CONTROL *grey = ControlShowing("Greyed Line");
  ASSERT_NE(grey, nullptr);
  CONTROL_RECORD record = grey->Control;
  record.Type = CONTROL_TYPE_LABEL;
  VOID *object = nullptr;
  ASSERT_EQ(LabelControlMethods.Create(&object), EFI_SUCCESS);
  ASSERT_EQ(LabelControlMethods.Initialize(object, &record), EFI_SUCCESS);
  auto *label = static_cast<BROWSER_CONTROL *>(object);
  // Column first, then row: the label starts at column 3 of row 28 and covers 40 cells of one row.
  LabelControlMethods.SetPosition(object, 3, 28);
  LabelControlMethods.SetDimensions(object, 40, 1);
  EXPECT_EQ(LabelControlMethods.Draw(object), EFI_STATUS(3));
  // Three blanks before the label's column plus the eleven letters of the prompt make the 14
  // characters compared.
  EXPECT_EQ(Row(28).substr(0, 14), "   Greyed Line");
  EXPECT_EQ(AttributeAt(3, 28), 0x78);
  EXPECT_EQ(LabelControlMethods.SetFocus(object, FocusArgument(TRUE)), EFI_UNSUPPORTED);
  // Taking the focus is refused, but losing it is accepted.
  EXPECT_EQ(LabelControlMethods.SetFocus(object, FocusArgument(FALSE)), EFI_SUCCESS);
  // A prompt that names no string draws a blank (over the label's cells).
  const UINT8 opcode[8] = {EFI_IFR_TEXT_OP, 8, 0x77, 0x77, 0, 0, 0, 0};
  // The record holds the opcode's address as a number, so the array must live as long as the label
  // is drawn from it.
  label->Control.Opcode = reinterpret_cast<UINTN>(opcode);
  // The copied record still carries the grey-out condition. With it cleared, Draw gives
  // EFI_SUCCESS and 0x71 instead of 3 and 0x78.
  label->Control.Condition = 0;
  // The x's make the blank visible to the test: were nothing drawn, the row would still show them.
  DrawString(3, 28, u"xxxx", 0x07);
  EXPECT_EQ(LabelControlMethods.Draw(object), EFI_SUCCESS);
  EXPECT_EQ(Row(28), "");
  EXPECT_EQ(AttributeAt(3, 28), 0x71);
  // Enter reports to the owner.
  int reports = 0;
  // The function captures nothing, so the counter reaches it through the owner pointer that is
  // registered with it.
  LabelControlMethods.SetCallback(object, &reports, [](VOID *owner, VOID *, VOID *) { ++*static_cast<int *>(owner); }, nullptr);
  INPUT_ACTION enter = Key(0, CHAR_CARRIAGE_RETURN), plus = Key(0, u'+');
  EXPECT_EQ(LabelControlMethods.HandleAction(object, &enter), EFI_SUCCESS);
  EXPECT_EQ(LabelControlMethods.HandleAction(object, &plus), EFI_UNSUPPORTED);
  EXPECT_EQ(reports, 1);
  LabelControlMethods.Destroy(object, TRUE);
}

TEST_F(OwnControls, AnActionMarksChangesPendingAndAResetButtonLoadsThePageDefaults) {
  Show(kOwnForm);
  // Mode holds 2; '+' makes it 0 (through the frame's value callback, and
  // as the question needs a reset, the reset on exit is asked for); the
  // reset button gives the default 1 back.
  BROWSER_CONTROL *mode = ControlShowing("Mode");
  ASSERT_TRUE(Focus(mode));
  // Cleared first, so that the 1 seen afterwards comes from this key press.
  ResetOnExit = 0;
  // The options are 0, 1 and 2, so stepping on from 2 wraps round to 0.
  Press(0, u'+');
  EXPECT_EQ(ResetOnExit, 1);
  // Filled with a value that no option has, so a read that writes nothing is not mistaken for a
  // result.
  UINT8 value = 0xEE;
  ASSERT_EQ(ReadCachedValue(mode->Control.VariableIndex, 0, 1, &value, 0), EFI_SUCCESS);
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(Focus(ControlShowing("Restore Defaults")));
  EXPECT_EQ(Press(0, CHAR_CARRIAGE_RETURN), EFI_SUCCESS);
  ASSERT_EQ(ReadCachedValue(mode->Control.VariableIndex, 0, 1, &value, 0), EFI_SUCCESS);
  EXPECT_EQ(value, 1);
  // An action without configuration string and callback marks the changes
  // pending because it needs a reset.
  ChangesPending = 0;
  ASSERT_TRUE(Focus(ControlShowing("Apply Now")));
  EXPECT_EQ(Press(0, CHAR_CARRIAGE_RETURN), EFI_SUCCESS);
  EXPECT_EQ(ChangesPending, 1);
  // A reset button over an opcode that is no RESET_BUTTON refuses Enter.
  CONTROL_RECORD record = ControlShowing("Vendor")->Control;
  VOID *object = nullptr;
  ASSERT_EQ(ResetButtonControlMethods.Create(&object), EFI_SUCCESS);
  ASSERT_EQ(ResetButtonControlMethods.Initialize(object, &record), EFI_SUCCESS);
  INPUT_ACTION enter = Key(0, CHAR_CARRIAGE_RETURN);
  // The record is the TEXT's, so its opcode is a TEXT opcode: the class looks at the opcode and
  // not only at the key.
  EXPECT_EQ(ResetButtonControlMethods.HandleAction(object, &enter), EFI_UNSUPPORTED);
  ResetButtonControlMethods.Destroy(object, TRUE);
}

TEST_F(OwnControls, AStringIsEditedInItsBoxWithinItsLengthRange) {
  Show(kOwnForm);
  BROWSER_CONTROL *owner = ControlShowing("Owner");
  ASSERT_TRUE(Focus(owner));
  // The box starts with the text: six Backspaces, then two letters are
  // below the minimum of four: the error box, the old text.
  const std::pair<UINT16, CHAR16> bs = {0, 8};
  // The first Enter confirms "ab", the second answers the error box that follows.
  Typed({bs, bs, bs, bs, bs, bs, {0, u'a'}, {0, u'b'}, {0, CHAR_CARRIAGE_RETURN}, {0, CHAR_CARRIAGE_RETURN}});
  std::string seen;
  // The error box has gone by the time HandleAction returns, so an idle handler keeps a copy of
  // the screen while the box is up.
  machine_.platform().events().AddIdleHandler([&] {
    std::string now = machine_.text_output()->ScreenText();
    if (now.find("Invalid Input Range") != std::string::npos) seen = now;
    return false;
  });
  INPUT_ACTION enter = Key(0, CHAR_CARRIAGE_RETURN);
  EXPECT_EQ(MethodsOf(owner)->HandleAction(owner, &enter), EFI_ABORTED);
  EXPECT_NE(seen.find("ERROR"), std::string::npos) << seen;
  EXPECT_EQ(Owner(), u"Tester");
  // Five letters are within the range: the cache takes them.
  Typed({bs, bs, bs, bs, bs, bs, {0, u'A'}, {0, u'd'}, {0, u'a'}, {0, u'm'}, {0, u's'}, {0, CHAR_CARRIAGE_RETURN}});
  EXPECT_EQ(MethodsOf(owner)->HandleAction(owner, &enter), EFI_SUCCESS);
  EXPECT_EQ(Owner(), u"Adams");
  Turn(nullptr);
  // The cache already has the text; the turn of the browser's loop brings it to the screen.
  EXPECT_EQ(Row(owner->Row).find("Adams"), 3u + 37u) << Screen();
  // Esc leaves the text as it was.
  Typed({{0, u'x'}, {SCAN_ESC, 0}});
  // Esc reports EFI_SUCCESS just as an accepted text does, so the cached text has to show that the
  // typed 'x' was dropped.
  EXPECT_EQ(MethodsOf(owner)->HandleAction(owner, &enter), EFI_SUCCESS);
  EXPECT_EQ(Owner(), u"Adams");
}

TEST_F(OwnControls, ALongPageScrollsWithOneRowFreeAndDrawsItsBar) {
  // The 80 x 24 layout's main frame is 20 rows high.
  ActiveFrameLayout = FrameLayout80;
  ScreenRows = 24;
  ScreenColumns = 80;
  // The application built for the former screen size is replaced by a new one after the layout and
  // the screen size are set. Both the fixture's pointer and the global one must move to the new
  // object, as the old one is destroyed.
  BrowserApplicationMethods.Destroy(app, TRUE);
  app = nullptr;
  VOID *object = nullptr;
  ASSERT_EQ(BrowserApplicationMethods.Create(&object), EFI_SUCCESS);
  app = static_cast<BROWSER_APPLICATION *>(object);
  BrowserApplication = app;
  ASSERT_EQ(BrowserApplicationMethods.Initialize(app, nullptr), EFI_SUCCESS);
  ClearScreenBuffer();
  Show(kLongForm);
  EXPECT_EQ(Main()->FirstVisible, 0u);
  // Of the 20 rows one stays free, which leaves 19 controls, numbered 0 to 18.
  EXPECT_EQ(Main()->LastVisible, 18u) << Screen();
  EXPECT_EQ(Main()->ScrollBar, 1);
  // The bar stands right of the frame (column 1 + 51).
  EXPECT_EQ(ActiveScreenBuffer->Characters[3 * 80 + 52], 0x25B2);
  // Cells are indexed as row * 80 + column. The up arrow is in row 3, the frame's first, and the
  // down arrow 18 rows below, beside the last visible control.
  EXPECT_EQ(ActiveScreenBuffer->Characters[(3 + 18) * 80 + 52], 0x25BC);
  EXPECT_EQ(AttributeAt(52, 3), 0x71);
  // End shows the last control, Home the first; Down from the last visible
  // control scrolls by one.
  Press(SCAN_END, 0);
  EXPECT_EQ(Main()->LastVisible, Main()->ControlCount - 1) << Main()->FirstVisible << "\n" << Screen();
  Press(SCAN_HOME, 0);
  EXPECT_EQ(Main()->FirstVisible, 0u);
  // Control 18 is the last one visible, so one more step down has to move the window from 0-18 to
  // 1-19.
  ASSERT_TRUE(SetFocusIndex(Main(), 18));
  Press(SCAN_DOWN, 0);
  EXPECT_EQ(Main()->FocusIndex, 19);
  EXPECT_EQ(Main()->FirstVisible, 1u);
  EXPECT_EQ(Main()->LastVisible, 19u);
}

TEST_F(OwnControls, AFrameOfHiddenControlsDrawsNoneAndMovesNoFocus) {
  Show(kHiddenForm);
  EXPECT_EQ(RowOf("Gone"), -1) << Screen();
  EXPECT_EQ(Main()->FocusIndex, -1);
  EXPECT_EQ(MoveFocus(Main(), TRUE), EFI_UNSUPPORTED);
  EXPECT_EQ(Main()->FirstVisible, 0u);
  // Both bounds are 0 here although control 0 is not drawn, so they do not prove that something is
  // visible.
  EXPECT_EQ(Main()->LastVisible, 0u);
}

TEST_F(OwnControls, AQuestionModeListOfThirtyOptionsScrolls) {
  Show(kLongForm);
  BROWSER_CONTROL *many = nullptr;
  // Searches the frame's whole list by question id, since the one-of comes after 30 switches and
  // may be scrolled out of sight.
  for (UINT32 i = 0; i < Main()->ControlCount; ++i)
    if (Main()->Controls[i]->Control.QuestionId == 0x540) many = Main()->Controls[i];
  ASSERT_NE(many, nullptr);
  VOID *object = nullptr;
  ASSERT_EQ(PopupListMethods.Create(&object), EFI_SUCCESS);
  auto *list = static_cast<POPUP_LIST *>(object);
  ASSERT_EQ(PopupListMethods.Initialize(object, &many->Control), EFI_SUCCESS);
  EXPECT_EQ(list->Count, 30u);
  EXPECT_EQ(list->Window.Base.Height, 21u);
  // A height of 21 leaves 19 option rows, 0 to 18, so 30 options need the scroll bar. Choice S is
  // the last one shown and Choice T, number 19, the first one hidden.
  EXPECT_EQ(list->Last, 18u);
  ASSERT_EQ(PopupListMethods.Draw(object), EFI_SUCCESS);
  EXPECT_EQ(list->ScrollBar, 1);
  EXPECT_NE(RowOf("Choice A"), -1);
  EXPECT_EQ(RowOf("Choice T"), -1);
  list->Selected = 18;
  INPUT_ACTION down = Key(SCAN_DOWN, 0);
  // Moves the selection from 18 to 19, just past the window; the new bounds are read after the
  // next Draw.
  EXPECT_EQ(PopupListMethods.HandleAction(object, &down), EFI_SUCCESS);
  ASSERT_EQ(PopupListMethods.Draw(object), EFI_SUCCESS);
  EXPECT_EQ(list->First, 1u);
  EXPECT_EQ(list->Last, 19u);
  EXPECT_NE(RowOf("Choice T"), -1);
  // Page down moves by height - 3, up from the first wraps to the last.
  INPUT_ACTION pageDown = Key(SCAN_PAGE_DOWN, 0), up = Key(SCAN_UP, 0);
  EXPECT_EQ(PopupListMethods.HandleAction(object, &pageDown), EFI_SUCCESS);
  // The step is 21 - 3 = 18, and 19 + 18 = 37 lies past the end, so the selection stops at the
  // last option, 29, instead of wrapping.
  EXPECT_EQ(list->Selected, 29u);
  list->Selected = 0;
  EXPECT_EQ(PopupListMethods.HandleAction(object, &up), EFI_SUCCESS);
  EXPECT_EQ(list->Selected, 29u);
  // Two markers tell failures apart: 0xFFFF stays if the callback never runs, 0xFFFE means that it
  // ran without an index.
  UINT16 chosen = 0xFFFF;
  PopupListMethods.SetCallback(object, &chosen, [](VOID *owner, VOID *, VOID *index) { *static_cast<UINT16 *>(owner) = index ? *static_cast<UINT16 *>(index) : 0xFFFE; }, nullptr);
  INPUT_ACTION enter = Key(0, CHAR_CARRIAGE_RETURN);
  PopupListMethods.HandleAction(object, &enter);
  EXPECT_EQ(chosen, 29u);
  PopupListMethods.Destroy(object, TRUE);
}

}  // namespace
}  // namespace browser_test
