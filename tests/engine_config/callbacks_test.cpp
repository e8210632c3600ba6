// Driver callbacks through the form set's Config Access, and the submit and
// discard walks over linked forms.
#include "config_fixture.h"

#include "engine/session/enter_setup.h"
#include "engine/forms/package_notify.h"

namespace cfgtest {
namespace {

using Script = host::TestConfigDriver::Script;
// The check box is one byte, so it ends right before the numeric at offset 4.
constexpr UINT16 kCheckOffset = 3;

// Each test scripts the driver's answer per question and action, invokes the engine's callback
// functions, and then compares the recorded calls with the working cache. The scripts' hooks run
// while the driver is being called, which is the one moment when the engine's callback state can
// be observed.
class CallbackTest : public ConfigTest {
 protected:
  // A check box and a numeric with the callback flag, an ordered list of
  // 15 u16 entries, a STRING and a PASSWORD.
  void BuildQuestions() {
    // The values must fit the 48 bytes of the store: the check box at 3, the numeric at 4 and 5,
    // the list at 8 to 37 (15 entries of 2 bytes) and the texts at 38 to 45 (4 characters of 2
    // bytes).
    Build([](ifr::Builder &b) {
      b.Form(1, b.Str(u"Main"), [&] {
        b.CheckBox({.id = 1, .varStore = kBufferStoreId, .varOffset = kCheckOffset, .flags = EFI_IFR_FLAG_CALLBACK});
        b.Numeric({.id = 2, .varStore = kBufferStoreId, .varOffset = 4, .flags = EFI_IFR_FLAG_CALLBACK}, EFI_IFR_NUMERIC_SIZE_2, 0, 999, 1);
        // Two options are enough: the value still spans all 15 entries, 30 bytes, and the U16
        // options fix the entry size at 2 bytes.
        b.OrderedList({.id = 3, .varStore = kBufferStoreId, .varOffset = 8, .flags = EFI_IFR_FLAG_CALLBACK}, 15, 0, [&] {
          b.Option(b.Str(u"A"), ifr::Value::U16(0x0101));
          b.Option(b.Str(u"B"), ifr::Value::U16(0x0202));
        });
      });
      b.Form(2, b.Str(u"Texts"), [&] {
        // The string and the password share offset 38, so a test may work on one of them only, and
        // TextAt(38, 8) reads either.
        b.String({.id = 4, .varStore = kBufferStoreId, .varOffset = 38, .flags = EFI_IFR_FLAG_CALLBACK}, 0, 4);
        b.Password({.id = 5, .varStore = kBufferStoreId, .varOffset = 38, .flags = EFI_IFR_FLAG_CALLBACK}, 0, 4);
      });
    });
  }
  // A change made as a control makes it: old value saved, new value cached,
  // then the changing action.
  EFI_STATUS Change(CONTROL_RECORD *c, std::vector<uint8_t> value) {
    // The save has to come before the write, since afterwards the cache no longer holds the old
    // value, which is shown while the driver decides and stays if it refuses.
    SaveControlOldValue(c);
    EXPECT_EQ(WriteCachedValue(c->VariableIndex, c == nullptr ? 0 : GetIfrVarOffsetOf(c), value.size(), value.data()), EFI_SUCCESS);
    return InvokeControlCallback(c, c->QuestionId, 0, ENGINE_ACTION_CHANGING);
  }
  // Byte 10 of a question opcode is the low byte of its varstore offset: 2 bytes of opcode header,
  // then prompt, help, question id and varstore id at 2 bytes each. Reading one byte is enough as
  // long as offsets stay below 256; the largest here is 38.
  static UINTN GetIfrVarOffsetOf(CONTROL_RECORD *c) { return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(c->Opcode))[10]; }
  // Looks at the calls recorded since the last ClearCalls, whatever their question, so a test with
  // several rounds has to clear in between.
  bool Sent(EFI_BROWSER_ACTION action) {
    for (const auto &c : Callbacks())
      if (c.action == action) return true;
    return false;
  }
  // Joins little-endian byte pairs into characters and stops at a zero character or at the end of
  // the range. A text that fills its field has no terminator: four characters in 8 bytes come back
  // as all four.
  std::u16string TextAt(UINTN offset, UINTN bytes) {
    std::vector<uint8_t> raw = Cached(StoreIndex(), offset, bytes);
    std::u16string s;
    for (UINTN i = 0; i + 1 < raw.size() && (raw[i] | raw[i + 1]) != 0; i += 2) s += static_cast<char16_t>(raw[i] | raw[i + 1] << 8);
    return s;
  }
};

// The answer to the changing action decides both the cached value and whether the changed action
// follows. Every row changes the check box from 0 to 1.
TEST_F(CallbackTest, DriverAnswersDecideTheCachedValue) {
  const struct Case {
    const char *name;
    EFI_STATUS answer;
    EFI_BROWSER_ACTION_REQUEST request;
    std::optional<std::vector<uint8_t>> replaced;
    uint8_t cached;  // the check box in the cache afterwards
    // Whether the changed action is sent as well. EFI_NOT_FOUND keeps the new value just as
    // EFI_SUCCESS does, but no changed action follows it.
    bool changed;
    EFI_STATUS result;
  } cases[] = {
      {"accepted", EFI_SUCCESS, 0, std::nullopt, 1, true, EFI_SUCCESS},
      {"accepted with another value", EFI_SUCCESS, 0, std::vector<uint8_t>{0}, 0, true, EFI_SUCCESS},
      {"refused", EFI_ACCESS_DENIED, 0, std::nullopt, 0, false, EFI_ACCESS_DENIED},
      {"not found counts as accepted", EFI_NOT_FOUND, 0, std::nullopt, 1, false, EFI_NOT_FOUND},
      {"accepted but discarded", EFI_SUCCESS, EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD, std::nullopt, 0, true, EFI_SUCCESS},
  };
  BuildQuestions();
  CONTROL_RECORD *check = Question(1);
  ASSERT_NE(check, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t zero = 0;
    // The first row leaves 1 in the cache, so each round starts from 0 again; the hook and the
    // refused row depend on that old value.
    ASSERT_EQ(WriteCachedValueQuiet(check->VariableIndex, kCheckOffset, 1, &zero), EFI_SUCCESS);
    // Without this, Sent would still find the changed action of an earlier row.
    driver.ClearCalls();
    Script script{c.answer, c.replaced, c.request};
    script.hook = [&](const host::TestConfigDriver::Call &call) {
      // While the driver decides, the cache holds the old value.
      EXPECT_EQ(Cached(check->VariableIndex, kCheckOffset, 1), std::vector<uint8_t>{0});
      // The new value reaches the driver in the call itself, not by way of the cache.
      EXPECT_EQ(call.value, std::vector<uint8_t>{1});
      EXPECT_EQ(call.type, EFI_IFR_TYPE_BOOLEAN);
    };
    // Scripts are kept per question and action, so the two steps of one change can get different
    // answers.
    driver.ScriptCallback(1, EFI_BROWSER_ACTION_CHANGING, script);
    // An error as the answer to the changed action must neither reach the caller nor undo the
    // value: the first row still expects EFI_SUCCESS and a cached 1.
    driver.ScriptCallback(1, EFI_BROWSER_ACTION_CHANGED, Script{EFI_DEVICE_ERROR});
    EXPECT_EQ(Change(check, {1}), c.result);
    EXPECT_EQ(Cached(check->VariableIndex, kCheckOffset, 1), std::vector<uint8_t>{c.cached});
    EXPECT_EQ(Sent(EFI_BROWSER_ACTION_CHANGED), c.changed);
    // In the discard row the request is met by putting the question's old value back. The flag
    // that ProcessActionRequest sets for the same request has to stay clear.
    EXPECT_FALSE(DiscardRequested);
  }
}

// A defaults action is a single call: the driver is asked for a value, and no changed action may
// follow it. The type has to match the question's storage, here 16 bits because the numeric was
// built with EFI_IFR_NUMERIC_SIZE_2.
TEST_F(CallbackTest, DefaultsActionSendsTheSizeTypeAndNoChanged) {
  BuildQuestions();
  CONTROL_RECORD *numeric = Question(2);
  ASSERT_NE(numeric, nullptr);
  // This answers whatever has no script of its own, so an unexpected second action would not fail
  // by itself; the call count below is what reveals it.
  driver.default_callback = Script{EFI_SUCCESS};
  EXPECT_EQ(InvokeControlCallback(numeric, 2, 0, ENGINE_ACTION_MANUFACTURING_DEFAULTS), EFI_SUCCESS);
  ASSERT_EQ(Callbacks().size(), 1u);
  EXPECT_EQ(Callbacks()[0].action, EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING);
  EXPECT_EQ(Callbacks()[0].type, EFI_IFR_TYPE_NUM_SIZE_16);
  // 77 stands for no engine action. It has to be turned down before the driver is called, so the
  // count stays at 1.
  EXPECT_EQ(InvokeControlCallback(numeric, 2, 0, 77), EFI_UNSUPPORTED);
  EXPECT_EQ(Callbacks().size(), 1u);
}

// The largest member of EFI_IFR_TYPE_VALUE is EFI_HII_REF with 22 bytes, so the list's 30 bytes
// cannot travel inside the union. Both directions are checked, the value sent and the answer taken
// back.
TEST_F(CallbackTest, OrderedListLargerThanTheValueUnionGoesWhole) {
  BuildQuestions();
  CONTROL_RECORD *list = Question(3);
  ASSERT_NE(list, nullptr);
  std::vector<uint8_t> order(30);
  // The bytes 1 to 30 are all different, so a cut or shifted value cannot pass for the right one.
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint8_t>(i + 1);
  Script script{EFI_SUCCESS};
  // Config Access hands over a type and a pointer but no length, and the buffer type does not
  // imply one, so the script has to state the 30 bytes.
  script.buffer_size = 30;
  // The reversed order, 30 down to 1, differs from the sent value at every position, so a byte
  // that is not taken from the answer shows up.
  std::vector<uint8_t> answered(order.rbegin(), order.rend());
  script.new_value = answered;
  driver.ScriptCallback(3, EFI_BROWSER_ACTION_CHANGING, script);
  driver.ScriptCallback(3, EFI_BROWSER_ACTION_CHANGED, Script{EFI_SUCCESS});
  EXPECT_EQ(Change(list, order), EFI_SUCCESS);
  // An empty list has to end the test here, before the first element is read.
  ASSERT_FALSE(Callbacks().empty());
  EXPECT_EQ(Callbacks()[0].type, EFI_IFR_TYPE_BUFFER);
  EXPECT_EQ(Callbacks()[0].value, order);
  EXPECT_EQ(Cached(list->VariableIndex, 8, 30), answered);
}

// The driver never gets the text itself but a string token in its own package list. It may change
// the string behind that token during the call, and the engine reads the token again afterwards to
// get the accepted text.
TEST_F(CallbackTest, StringQuestionTakesTheTextTheDriverPutsInItsToken) {
  BuildQuestions();
  CONTROL_RECORD *string = Question(4);
  ASSERT_NE(string, nullptr);
  EFI_STRING_ID seen = 0;
  Script script{EFI_SUCCESS};
  script.hook = [&](const host::TestConfigDriver::Call &call) {
    // The value is the token's bytes, copied out because the recorded call keeps them as a plain
    // byte vector.
    std::memcpy(&seen, call.value.data(), sizeof(seen));
    EXPECT_EQ(strings.Text(formSet, seen, "en-US"), std::optional<std::u16string>(u"abc"));
    // Five characters are one more than the question takes, so the engine has to cut the answer.
    EXPECT_EQ(strings.SetString(formSet, seen, "en-US", u"wxyz!", nullptr), EFI_SUCCESS);
  };
  driver.ScriptCallback(4, EFI_BROWSER_ACTION_CHANGING, script);
  driver.ScriptCallback(4, EFI_BROWSER_ACTION_CHANGED, Script{EFI_SUCCESS});
  // "abc" with its terminator is four characters, which fills the question's 8 bytes exactly.
  EXPECT_EQ(Change(string, {'a', 0, 'b', 0, 'c', 0, 0, 0}), EFI_SUCCESS);
  // Zero is not a valid string token, and it would also mean that the hook never ran and its
  // checks were skipped.
  ASSERT_NE(seen, 0);
  // Cut to the question's 4 characters; the temporary token is emptied.
  EXPECT_EQ(TextAt(38, 8), u"wxyz");
  EXPECT_EQ(strings.Text(formSet, seen, "en-US"), std::optional<std::u16string>(u""));
}

// Searches at every byte offset, so a copy at an odd address is found too. The terminator is not
// part of the search, data shorter than the text never matches, and an empty text matches
// anywhere.
bool Holds(const uint8_t *data, size_t size, const std::u16string &text) {
  const uint8_t *needle = reinterpret_cast<const uint8_t *>(text.data());
  const size_t n = text.size() * 2;
  for (size_t i = 0; i + n <= size; ++i)
    if (std::memcmp(data + i, needle, n) == 0) return true;
  return false;
}

// The typed text passes through a string token on its way to the driver and may stay in the
// accepted cache slot only. The test scans the raw bytes of every package list and of every live
// pool block for leftovers.
TEST_F(CallbackTest, TypedPasswordLeavesNoCopyBehind) {
  BuildQuestions();
  CONTROL_RECORD *password = Question(5);
  ASSERT_NE(password, nullptr);
  const std::u16string secret = u"S3cr";
  // Proves that the password really reached the driver. Without it the searches below would also
  // pass if the text had never been handed over.
  bool sawIt = false;
  Script script{EFI_SUCCESS};
  script.hook = [&](const host::TestConfigDriver::Call &call) {
    EFI_STRING_ID token = 0;
    std::memcpy(&token, call.value.data(), sizeof(token));
    sawIt = strings.Text(formSet, token, "en-US") == std::optional<std::u16string>(secret);
  };
  driver.ScriptCallback(5, EFI_BROWSER_ACTION_CHANGING, script);
  driver.ScriptCallback(5, EFI_BROWSER_ACTION_CHANGED, Script{EFI_SUCCESS});
  // Unlike in Change, the typed text is not written to the cache first. It is set on the control,
  // and it gets into the cache through the callback once the driver has accepted it.
  SetControlOldValue(password, secret.c_str());
  SaveControlOldValue(password);
  EXPECT_EQ(InvokeControlCallback(password, 5, 0, ENGINE_ACTION_CHANGING), EFI_SUCCESS);
  EXPECT_TRUE(sawIt);
  // The cache holds the accepted password; nothing else does.
  EXPECT_EQ(TextAt(38, 8), secret);
  // The temporary token lived in a string package, so the exported lists would show its text if it
  // had not been emptied.
  for (const auto &list : db.Lists()) {
    std::vector<uint8_t> bytes = db.Export(*list);
    EXPECT_FALSE(Holds(bytes.data(), bytes.size(), secret));
  }
  // The working cache is the one block that is meant to hold the password, so its address is left
  // out of the scan.
  const VOID *cached = gVariableCache[StoreIndex()].Buffer;
  for (const host::PoolBlock &block : fw.Platform().pool().Live()) {
    if (block.address == cached) continue;
    // The block's size in the message helps to tell which allocation kept the copy.
    EXPECT_FALSE(Holds(static_cast<const uint8_t *>(block.address), block.size, secret)) << block.size << " bytes";
  }
}

// A driver may call back into the engine while it handles an action. The nested access calls the
// same driver again, so it has to restore the calling flag and the context it found instead of
// clearing them.
TEST_F(CallbackTest, NestedDriverCallSeesItsFormSetAndVariable) {
  BuildQuestions();
  CONTROL_RECORD *check = Question(1);
  ASSERT_NE(check, nullptr);
  const UINT32 index = check->VariableIndex;
  // Written straight into the driver's store after the cache was built. The nested read must
  // return this 1, which shows that it asks the driver and does not answer from the cache.
  store->buffer[kCheckOffset] = 1;
  Script script{EFI_SUCCESS};
  script.hook = [&](const host::TestConfigDriver::Call &) {
    EXPECT_TRUE(BrowserCallingDriver);
    EXPECT_TRUE(CallbackRunning);
    EXPECT_EQ(CallbackContextHandle, formSet);
    EXPECT_EQ(CallbackContextValue, index);
    // What BrowserCallback does for the driver: read its own varstore.
    uint8_t value = 0;
    EXPECT_EQ(ReadHiiVarStore(index, kCheckOffset, 1, &value), EFI_SUCCESS);
    EXPECT_EQ(value, 1);
    // ReadHiiVarStore leaves this flag down after an outermost call, but here the outer callback
    // is still running, so it must still be up.
    EXPECT_TRUE(BrowserCallingDriver);
    EXPECT_EQ(CallbackContextHandle, formSet);
    // One entry is the outer callback's own; anything else would mean that the nested read left an
    // entry behind or took one too many.
    EXPECT_EQ(CallbackContextDepth, 1u);
  };
  driver.ScriptCallback(1, EFI_BROWSER_ACTION_RETRIEVE, script);
  EXPECT_EQ(InvokeControlCallback(check, 1, 0, ENGINE_ACTION_RETRIEVE), EFI_SUCCESS);
  EXPECT_EQ(Callbacks().size(), 1u);
}

// Two cases in which the driver must not be called: a control on the engine's own page, which
// counts as success, and a context stack without room, which is an error.
TEST_F(CallbackTest, EnginePagesAndAFullContextStackMakeNoDriverCall) {
  BuildQuestions();
  CONTROL_RECORD *check = Question(1);
  ASSERT_NE(check, nullptr);
  driver.default_callback = Script{EFI_SUCCESS};
  // A copy is changed, because the control in the page model is needed with its real handle for
  // the second half of the test.
  CONTROL_RECORD engineOwn = *check;
  engineOwn.HiiHandle = ENGINE_PAGE_HII_HANDLE;
  // Puts a saved old value in place, so that the check below can tell whether the early return
  // still releases it.
  SaveControlOldValue(check);
  EXPECT_EQ(InvokeControlCallback(&engineOwn, 1, 0, ENGINE_ACTION_CHANGING), EFI_SUCCESS);
  EXPECT_EQ(InvokeActionCallback(&engineOwn, 1), EFI_SUCCESS);
  EXPECT_TRUE(Callbacks().empty());
  EXPECT_EQ(SavedOldValue, nullptr);

  // A non-null handle pushes an entry, so this loop fills the stack to its limit.
  for (UINTN i = 0; i < CALLBACK_CONTEXT_DEPTH; ++i) SetCallbackContext(formSet, 0);
  EXPECT_EQ(InvokeControlCallback(check, 1, 0, ENGINE_ACTION_RETRIEVE), EFI_OUT_OF_RESOURCES);
  EXPECT_TRUE(Callbacks().empty());
  // The refused push must not be popped either, or the depth would be one short and an outer
  // caller would lose its context.
  EXPECT_EQ(CallbackContextDepth, CALLBACK_CONTEXT_DEPTH);
  // A null handle pops. The stack is global state, so it has to be empty again before TearDown
  // checks it.
  for (UINTN i = 0; i < CALLBACK_CONTEXT_DEPTH; ++i) SetCallbackContext(nullptr, 0);
}

// A broadcast goes to the questions of both forms, not just to those of one page.
TEST_F(CallbackTest, BroadcastReachesEveryCallbackQuestion) {
  BuildQuestions();
  Script script{EFI_SUCCESS};
  script.hook = [](const host::TestConfigDriver::Call &call) {
    EXPECT_TRUE(CallbackRunning);
    // Opening a form carries no question value, so there is no type to report.
    EXPECT_EQ(call.type, EFI_IFR_TYPE_UNDEFINED);
  };
  driver.default_callback = script;
  BroadcastCallbackAction(ENGINE_ACTION_FORM_OPEN);
  std::vector<EFI_QUESTION_ID> asked;
  for (const auto &c : Callbacks()) {
    EXPECT_EQ(c.action, EFI_BROWSER_ACTION_FORM_OPEN);
    asked.push_back(c.question);
  }
  // Comparing the whole list in call order catches a question that is missing, asked twice or out
  // of turn; 4 and 5 are on the second form.
  EXPECT_EQ(asked, (std::vector<EFI_QUESTION_ID>{1, 2, 3, 4, 5}));
}

// An action control has no stored value, so InvokeActionCallback makes one changing call with a
// type of its own and sends no changed action.
TEST_F(CallbackTest, ActionCallbackSendsThePromptToken) {
  EFI_STRING_ID prompt = 0;
  Build([&](ifr::Builder &b) {
    prompt = b.Str(u"Do it");
    b.Form(1, b.Str(u"Main"), [&] { b.Action({.prompt = prompt, .id = 9, .flags = EFI_IFR_FLAG_CALLBACK}, b.Str(u"CFG")); });
  });
  driver.default_callback = Script{EFI_SUCCESS};
  EXPECT_EQ(InvokeActionCallback(Question(9), 9), EFI_SUCCESS);
  ASSERT_EQ(Callbacks().size(), 1u);
  EXPECT_EQ(Callbacks()[0].action, EFI_BROWSER_ACTION_CHANGING);
  EXPECT_EQ(Callbacks()[0].type, CALLBACK_TYPE_ACTION);
}

TEST_F(ConfigTest, WithoutAPageModelTheDriversAnswerStands) {
  Build([](ifr::Builder &b) { b.Form(1, b.Str(u"Main"), [&] { b.CheckBox({.id = 1, .varStore = kBufferStoreId}); }); });
  ResetPageModel();
  // Without a page model there is nothing to apply the driver's changes to, and this call reports
  // that. The callback below must still return the driver's own EFI_SUCCESS and not this error.
  ASSERT_EQ(ApplyHiiChanges(), EFI_UNSUPPORTED);
  driver.default_callback = Script{EFI_SUCCESS};
  EFI_IFR_TYPE_VALUE value = {};
  EXPECT_EQ(CallConfigAccessCallback(formSet, 1, EFI_IFR_TYPE_BOOLEAN, &value, EFI_BROWSER_ACTION_CHANGED), EFI_SUCCESS);
}

// ---- Submit and discard ----

class FormWalkTest : public ConfigTest {
 protected:
  // The configuration strings routed to the driver so far.
  std::vector<std::u16string> Routes() {
    // Reads and callbacks are recorded in the same list, so the calls are filtered by kind; a
    // route call without text is left out.
    std::vector<std::u16string> out;
    for (const auto &c : driver.Calls())
      if (c.kind == host::TestConfigDriver::CallKind::Route && c.text) out.push_back(*c.text);
    return out;
  }
  // Form 1 links to form 2 and form 2 back to form 1; each has a check box
  // (form 2's after its link, so that its status is the walk's last).
  void BuildCycle(UINT16 secondOffset = 1) {
    // The links form a loop, so a walk ends only because it remembers the forms it has visited.
    // With the default offset of 1 the two bytes touch; a larger one leaves a gap between them.
    Build([&](ifr::Builder &b) {
      b.Form(1, b.Str(u"One"), [&] {
        b.CheckBox({.id = 1, .varStore = kBufferStoreId, .varOffset = 0});
        b.Ref({.prompt = b.Str(u"To two"), .id = 10}, 2);
      });
      b.Form(2, b.Str(u"Two"), [&] {
        b.Ref({.prompt = b.Str(u"To one"), .id = 11}, 1);
        b.CheckBox({.id = 2, .varStore = kBufferStoreId, .varOffset = secondOffset});
      });
    });
  }
};

TEST_F(FormWalkTest, SubmitWritesLinkedFormsOnce) {
  BuildCycle();
  const UINT32 index = StoreIndex();
  const uint8_t on = 1;
  // These writes reach the cache only; the driver's store changes when the form is submitted.
  ASSERT_EQ(WriteCachedValueQuiet(index, 0, 1, &on), EFI_SUCCESS);
  ASSERT_EQ(WriteCachedValueQuiet(index, 1, 1, &on), EFI_SUCCESS);
  std::vector<UINT16> pages = PagesOfFormSet();
  ASSERT_EQ(pages.size(), 2u);
  // The walk starts at form 1 and gets to form 2 through the reference.
  EXPECT_EQ(SubmitFormValues(pages[0]), EFI_SUCCESS);
  EXPECT_EQ(store->buffer[0], 1);
  EXPECT_EQ(store->buffer[1], 1);
  EXPECT_EQ(VisitedFormCount, 2u);
  // One write for the varstore of both questions, none for the references.
  std::vector<std::u16string> routed = Routes();
  ASSERT_EQ(routed.size(), 1u);
  // Offsets 0 and 1 touch, so the two changed bytes go out as one block of width 2.
  EXPECT_NE(routed[0].find(u"&OFFSET=0&WIDTH=2&VALUE="), std::u16string::npos);
  // The list outlives the walk: its count was still 2 after the submit returned.
  ResetVisitedForms();
  EXPECT_EQ(VisitedFormCount, 0u);
}

// A submit writes each varstore once per walk with only the bytes that
// changed, and nothing when nothing changed.
TEST_F(FormWalkTest, SubmitRoutesOnlyTheChangedRanges) {
  const struct Case {
    const char *name;
    std::vector<uint8_t> first, second;  // the two check boxes' cached bytes
    std::vector<std::u16string> blocks;  // the OFFSET/WIDTH parts routed
  } cases[] = {
      {"nothing changed", {0}, {0}, {}},
      {"one question", {0}, {1}, {u"&OFFSET=5&WIDTH=1&VALUE="}},
      {"two apart", {1}, {1}, {u"&OFFSET=0&WIDTH=1&VALUE=", u"&OFFSET=5&WIDTH=1&VALUE="}},
  };
  // Offset 5 leaves the unchanged bytes 1 to 4 between the check boxes, so their changes cannot
  // merge into one block.
  BuildCycle(5);
  const UINT32 index = StoreIndex();
  std::vector<UINT16> pages = PagesOfFormSet();
  ASSERT_EQ(pages.size(), 2u);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Changes are measured against the driver's store. The second row leaves a 1 at offset 5, and
    // without this reset the third row would find only offset 0 changed.
    std::fill(store->buffer.begin(), store->buffer.end(), 0);
    ASSERT_EQ(WriteCachedValueQuiet(index, 0, 1, c.first.data()), EFI_SUCCESS);
    ASSERT_EQ(WriteCachedValueQuiet(index, 5, 1, c.second.data()), EFI_SUCCESS);
    driver.ClearCalls();
    // The forms of the previous row still count as visited, and the next submit would skip them.
    ResetVisitedForms();
    EXPECT_EQ(SubmitFormValues(pages[0]), EFI_SUCCESS);
    std::vector<std::u16string> routed = Routes();
    if (c.blocks.empty()) {
      EXPECT_TRUE(routed.empty());
      continue;
    }
    ASSERT_EQ(routed.size(), 1u);
    size_t at = 0;
    for (const std::u16string &block : c.blocks) {
      // Each search starts where the last block was found, so the blocks have to come in ascending
      // order.
      at = routed[0].find(block, at);
      EXPECT_NE(at, std::u16string::npos);
    }
    // Starting one character past the last expected block skips that block's own OFFSET, so any
    // further match would be a range that nobody changed.
    EXPECT_EQ(routed[0].find(u"&OFFSET=", routed[0].find(c.blocks.back()) + 1), std::u16string::npos);
    EXPECT_EQ(store->buffer[0], c.first[0]);
    EXPECT_EQ(store->buffer[5], c.second[0]);
  }
}

TEST_F(FormWalkTest, DiscardPutsTheStoredValuesBack) {
  store->buffer[0] = 1;
  BuildCycle();
  const UINT32 index = StoreIndex();
  // The edits turn both stored bytes, {1, 0}, around. A discard that missed one of the forms would
  // leave one byte wrong.
  const uint8_t edits[2] = {0, 1};
  ASSERT_EQ(WriteCachedValueQuiet(index, 0, 2, edits), EFI_SUCCESS);
  std::vector<UINT16> pages = PagesOfFormSet();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(DiscardFormValues(pages[1]), EFI_SUCCESS);
  EXPECT_EQ(Cached(index, 0, 2), (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(VisitedFormCount, 2u);
}

TEST_F(FormWalkTest, QuestionOutsideTheStoredVariableIsNotCopied) {
  // Offset 50 is past the 48 bytes of the store, so the check box of form 2 has no byte in it.
  BuildCycle(kStoreSize + 2);
  const UINT32 index = StoreIndex();
  std::vector<UINT16> pages = PagesOfFormSet();
  ASSERT_EQ(pages.size(), 2u);
  const std::vector<uint8_t> before = store->buffer;
  // Form 2's link comes first, so form 1 is walked before the check box fails, and that failure is
  // the status returned.
  EXPECT_EQ(SubmitFormValues(pages[1]), EFI_BAD_BUFFER_SIZE);
  // Without this the discard would find both forms visited and never get to the bad question.
  ResetVisitedForms();
  EXPECT_EQ(DiscardFormValues(pages[1]), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(store->buffer, before);
  // The cache slot must not have grown to make room for the offset.
  EXPECT_EQ(gVariableCache[index].Size, kStoreSize);
}

}  // namespace
}  // namespace cfgtest

namespace cfgtest {
namespace {

// A driver's action request, by value: the form requests submit or discard
// the current form and its linked forms; every request empties the
// visited-forms list, so the next walk covers the same forms again.
TEST_F(FormWalkTest, ActionRequestsWalkTheCurrentFormAndEmptyTheVisitedList) {
  const struct Case {
    EFI_BROWSER_ACTION_REQUEST request;
    bool submits;   // writes the cache into the driver's store
    bool discard;   // the cache gets the stored values back
  } cases[] = {
      {EFI_BROWSER_ACTION_REQUEST_NONE, false, false},        {EFI_BROWSER_ACTION_REQUEST_RESET, false, false},
      {EFI_BROWSER_ACTION_REQUEST_SUBMIT, false, false},      {EFI_BROWSER_ACTION_REQUEST_EXIT, false, false},
      {EFI_BROWSER_ACTION_REQUEST_FORM_SUBMIT_EXIT, true, false}, {EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD_EXIT, false, true},
      {EFI_BROWSER_ACTION_REQUEST_FORM_APPLY, true, false},  {EFI_BROWSER_ACTION_REQUEST_FORM_APPLY, true, false},
      {EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD, false, true}, {EFI_BROWSER_ACTION_REQUEST_RECONNECT, false, false},
      {0x40, false, false},
  };
  BuildCycle();
  const UINT32 index = StoreIndex();
  std::vector<UINT16> pages = PagesOfFormSet();
  ASSERT_EQ(pages.size(), 2u);
  // A request carries no page, so the walk starts from this one. Starting on form 2 also means
  // that form 1 is reached through its link.
  CurrentEnginePage = pages[1];
  for (const Case &c : cases) {
    SCOPED_TRACE(c.request);
    // Both bytes are flipped relative to the store, whatever earlier rows left there: after a
    // submit of {1, 1} the next edits are {0, 0}. So each row has a real change to write or to
    // take back.
    const uint8_t edits[2] = {static_cast<uint8_t>(store->buffer[0] ^ 1), static_cast<uint8_t>(store->buffer[1] ^ 1)};
    ASSERT_EQ(WriteCachedValueQuiet(index, 0, 2, edits), EFI_SUCCESS);
    // Copied before the request, because a submit overwrites the store.
    const std::vector<uint8_t> stored(store->buffer.begin(), store->buffer.begin() + 2);
    driver.ClearCalls();
    // A discard row leaves the flag set, which would make the next row look like a discard.
    DiscardRequested = FALSE;
    // Requests that walk nothing, the value 0x40 among them, return EFI_SUCCESS as well.
    EXPECT_EQ(ProcessActionRequest(c.request), EFI_SUCCESS);
    size_t routes = 0;
    for (const auto &call : driver.Calls()) routes += call.kind == host::TestConfigDriver::CallKind::Route;
    EXPECT_EQ(routes != 0, c.submits);
    if (c.submits) {
      EXPECT_EQ(std::vector<uint8_t>(store->buffer.begin(), store->buffer.begin() + 2), std::vector<uint8_t>(edits, edits + 2));
    }
    // Only a discard changes the cache; after a submit, or with no walk at all, it keeps the
    // edits.
    EXPECT_EQ(Cached(index, 0, 2), c.discard ? stored : std::vector<uint8_t>(edits, edits + 2));
    EXPECT_EQ(DiscardRequested, c.discard);
    EXPECT_EQ(VisitedFormCount, 0u);
  }
  // Both are globals that outlive the fixture, so they are put back for the tests that follow.
  DiscardRequested = FALSE;
  CurrentEnginePage = 0;
}

}  // namespace
}  // namespace cfgtest
