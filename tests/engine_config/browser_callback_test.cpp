// BrowserCallback as another driver uses it: from inside the browser's call
// into the driver (its Callback here), reading and writing the browser's copy
// of its buffer varstore.
#include "config_fixture.h"

#include <algorithm>

#include "engine/session/form_browser.h"
#include "engine/store/variable_cache.h"

namespace cfgtest {
namespace {

using Script = host::TestConfigDriver::Script;

class BrowserCallbackTest : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    for (size_t i = 0; i < store->buffer.size(); ++i) store->buffer[i] = static_cast<uint8_t>(0xA0 + i);
    // Named as its one value, so that the value's header finds it.
    driver.AddNameValueVarstore(kNameValue, u"Label").values[u"Label"] = u"0041";
    Build([](ifr::Builder &b) {
      b.Form(1, b.Str(u"Main"), [&] {
        b.CheckBox({.id = 1, .varStore = kBufferStoreId, .varOffset = 3, .flags = EFI_IFR_FLAG_CALLBACK});
        b.String({.id = 2, .varStore = kNameValueStoreId, .varOffset = b.Str(u"Label"), .flags = EFI_IFR_FLAG_CALLBACK}, 0, 8);
      });
    });
  }

  // Runs Body inside the driver's Callback of question Id (a form-open
  // call, which reads and writes no question value of its own).
  void InDriverCall(EFI_QUESTION_ID id, const std::function<void()> &body) {
    Script script{EFI_SUCCESS};
    bool ran = false;
    script.hook = [&](const host::TestConfigDriver::Call &) {
      body();
      ran = true;
    };
    driver.ScriptCallback(id, EFI_BROWSER_ACTION_FORM_OPEN, script);
    CONTROL_RECORD *control = Question(id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(InvokeControlCallback(control, id, 0, ENGINE_ACTION_FORM_OPEN), EFI_SUCCESS);
    EXPECT_TRUE(ran);
  }

  static EFI_STATUS Call(UINTN *size, CHAR16 *data, BOOLEAN retrieve, const EFI_GUID *guid, const CHAR16 *name) {
    return EngineFormBrowser2.BrowserCallback(&EngineFormBrowser2, size, data, retrieve, guid, name);
  }
  static EFI_STATUS Set(const std::u16string &fields, const EFI_GUID *guid = &kStore, const CHAR16 *name = u"Cfg") {
    std::u16string copy = fields;
    UINTN size = (copy.size() + 1) * sizeof(CHAR16);
    return Call(&size, copy.data(), FALSE, guid, name);
  }

  std::vector<uint8_t> Cache() { return Cached(StoreIndex(), 0, kStoreSize); }
};

// The response text a retrieve of the whole store gives: its bytes last to
// first, as configuration strings carry them.
std::u16string ExpectedRetrieve(std::vector<uint8_t> bytes) {
  std::reverse(bytes.begin(), bytes.end());
  return u"OFFSET=0&WIDTH=30&VALUE=" + Hex16(bytes);
}

// The value digits in lower case (either case is valid).
std::u16string Lower(std::u16string s) {
  const size_t value = s.rfind(u'=');
  for (size_t i = value == std::u16string::npos ? s.size() : value; i < s.size(); ++i)
    if (s[i] >= u'A' && s[i] <= u'F') s[i] = static_cast<char16_t>(s[i] - u'A' + u'a');
  return s;
}

TEST_F(BrowserCallbackTest, OnlyADriverThatTheBrowserIsCallingIsServed) {
  UINTN size = 0;
  EXPECT_EQ(Call(&size, nullptr, TRUE, &kStore, u"Cfg"), EFI_UNSUPPORTED);
  EXPECT_EQ(Set(u"OFFSET=0&WIDTH=1&VALUE=01"), EFI_UNSUPPORTED);
  EXPECT_EQ(Call(&size, nullptr, TRUE, nullptr, nullptr), EFI_UNSUPPORTED) << "no GUID and no driver call";
  EXPECT_EQ(Cache(), store->buffer);
}

// The UEFI size protocol: the needed size with EFI_BUFFER_TOO_SMALL, then the
// text; by GUID and name as by the variable of the call in progress.
TEST_F(BrowserCallbackTest, RetrieveFollowsTheSizeProtocol) {
  InDriverCall(1, [&] {
    for (const EFI_GUID *guid : {&kStore, static_cast<const EFI_GUID *>(nullptr)}) {
      const std::u16string want = ExpectedRetrieve(store->buffer);
      UINTN size = 0;
      EXPECT_EQ(Call(&size, nullptr, TRUE, guid, u"Cfg"), EFI_BUFFER_TOO_SMALL);
      EXPECT_EQ(size, (want.size() + 1) * sizeof(CHAR16));
      std::vector<CHAR16> text(size / sizeof(CHAR16) - 1, u'#');
      UINTN small = text.size() * sizeof(CHAR16);
      EXPECT_EQ(Call(&small, text.data(), TRUE, guid, u"Cfg"), EFI_BUFFER_TOO_SMALL);
      EXPECT_EQ(std::u16string(text.begin(), text.end()), std::u16string(text.size(), u'#')) << "a short buffer is not written";
      text.assign(size / sizeof(CHAR16), 0);
      EXPECT_EQ(Call(&size, text.data(), TRUE, guid, u"Cfg"), EFI_SUCCESS);
      EXPECT_EQ(Lower(std::u16string(text.data())), want);
    }
  });
}

// The set honours OFFSET: WIDTH bytes at OFFSET, inside the variable, and a
// VALUE of at most WIDTH bytes; anything else leaves the cache as it was.
TEST_F(BrowserCallbackTest, SetWritesTheBlockInsideTheVariableOnly) {
  const struct Case {
    const char16_t *fields;
    EFI_STATUS status;
    size_t offset;  // where the bytes below land
    std::vector<uint8_t> bytes;
  } cases[] = {
      {u"OFFSET=2&WIDTH=2&VALUE=beef", EFI_SUCCESS, 2, {0xef, 0xbe}},
      {u"OFFSET=0&WIDTH=4&VALUE=1", EFI_SUCCESS, 0, {0x01, 0, 0, 0}},
      {u"OFFSET=2E&WIDTH=2&VALUE=0102", EFI_SUCCESS, 46, {0x02, 0x01}},
      {u"WIDTH=1&VALUE=77", EFI_SUCCESS, 0, {0x77}},
      {u"OFFSET=2f&WIDTH=2&VALUE=0102", EFI_INVALID_PARAMETER},
      {u"OFFSET=30&WIDTH=1&VALUE=01", EFI_INVALID_PARAMETER},
      {u"OFFSET=ffffffffffffffff&WIDTH=2&VALUE=01", EFI_INVALID_PARAMETER},
      {u"OFFSET=0&WIDTH=ffffffffffffffff&VALUE=01", EFI_INVALID_PARAMETER},
      {u"OFFSET=0&WIDTH=1&VALUE=0102", EFI_INVALID_PARAMETER},
      {u"OFFSET=0&WIDTH=0&VALUE=", EFI_INVALID_PARAMETER},
      {u"OFFSET=0&VALUE=01", EFI_INVALID_PARAMETER},
      {u"OFFSET=0&WIDTH=2", EFI_INVALID_PARAMETER},
      {u"OFFSET=0&WIDTH=2&VALUE=zz", EFI_INVALID_PARAMETER},
      {u"OFFSET=1x&WIDTH=2&VALUE=01", EFI_INVALID_PARAMETER},
  };
  InDriverCall(1, [&] {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.fields, c.fields + std::char_traits<char16_t>::length(c.fields)));
      std::vector<uint8_t> want = Cache();
      std::copy(c.bytes.begin(), c.bytes.end(), want.begin() + static_cast<long>(c.offset));
      EXPECT_EQ(Set(c.fields), c.status);
      EXPECT_EQ(Cache(), want);
    }
  });
}

TEST_F(BrowserCallbackTest, VariableChoiceAndItsRefusals) {
  InDriverCall(1, [&] {
    UINTN size = 0;
    EXPECT_EQ(Call(nullptr, nullptr, TRUE, &kStore, u"Cfg"), EFI_INVALID_PARAMETER);
    size = 8;
    EXPECT_EQ(Call(&size, nullptr, TRUE, &kStore, u"Cfg"), EFI_INVALID_PARAMETER);
    size = 0;
    EXPECT_EQ(Call(&size, nullptr, TRUE, &kStore, nullptr), EFI_NOT_FOUND);
    EXPECT_EQ(Call(&size, nullptr, TRUE, &kStore, u"Other"), EFI_NOT_FOUND);
    EXPECT_EQ(Call(&size, nullptr, TRUE, &kStore, u"Cf"), EFI_NOT_FOUND);
    // A name/value varstore is never chosen by its GUID.
    EXPECT_EQ(Call(&size, nullptr, TRUE, &kNameValue, u"Label"), EFI_NOT_FOUND);
  });
  // The variable of the call in progress: a name/value varstore and an NVRAM
  // variable are refused; past the table nothing happens.
  const UINT32 nameValue = Question(2)->VariableIndex;
  uint8_t label[2] = {0x41, 0};
  ASSERT_EQ(AccessCacheSlot(CACHE_SLOT_WRITE, gVariableCache, nameValue, 0, sizeof(label), label), EFI_SUCCESS);
  InDriverCall(2, [&] {
    UINTN size = 0;
    EXPECT_EQ(CallbackContextValue, nameValue);
    EXPECT_EQ(Call(&size, nullptr, TRUE, nullptr, nullptr), EFI_UNSUPPORTED);
    EXPECT_EQ(Set(u"OFFSET=0&WIDTH=1&VALUE=01", nullptr, nullptr), EFI_UNSUPPORTED);
  });
  VARIABLE_RECORD *record = GetVariableRecord(StoreIndex());
  record->Flags |= VARIABLE_FLAG_EFI_VARSTORE;
  InDriverCall(1, [&] {
    UINTN size = 0;
    EXPECT_EQ(Call(&size, nullptr, TRUE, nullptr, nullptr), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Call(&size, nullptr, TRUE, &kStore, u"Cfg"), EFI_NOT_FOUND) << "NVRAM variables are not in the GUID walk";
  });
  record->Flags &= ~VARIABLE_FLAG_EFI_VARSTORE;
  {
    DRIVER_CALL_SCOPE call;
    CALLBACK_CONTEXT_SCOPE context(formSet, GetVariableCount());
    UINTN size = 0;
    EXPECT_EQ(Call(&size, nullptr, TRUE, nullptr, nullptr), EFI_SUCCESS);
    EXPECT_EQ(size, 0u);
  }
}

// Without a working cache a retrieve succeeds and returns nothing, as
// callers expect.
TEST_F(BrowserCallbackTest, WithoutAWorkingCacheNothingIsDone) {
  InDriverCall(1, [&] {
    FreeVariableCache();
    UINTN size = 0;
    EXPECT_EQ(Call(&size, nullptr, TRUE, &kStore, u"Cfg"), EFI_SUCCESS);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(Set(u"OFFSET=0&WIDTH=1&VALUE=01"), EFI_SUCCESS);
  });
}

// Two form sets with a varstore of the same GUID and name: the calling
// driver's own is used, whichever comes first in the table.
TEST_F(BrowserCallbackTest, TheCallingDriversVarstoreWinsOverATwin) {
  std::vector<uint8_t> otherPath = DriverPath();
  otherPath[4] ^= 0xFF;
  host::TestConfigDriver other{fw.BootServices(), otherPath};
  EFI_HANDLE otherHandle = nullptr;
  ASSERT_EQ(other.Install(fw.BootServices(), &otherHandle), EFI_SUCCESS);
  host::TestConfigDriver::Varstore &twin = other.AddBufferVarstore(kStore, u"Cfg", kStoreSize);
  std::fill(twin.buffer.begin(), twin.buffer.end(), 0x55);
  ifr::Builder b;
  const EFI_GUID otherSet = {0xc0f10009, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x09}};
  b.FormSet(otherSet, b.Str(u"Twin"), b.Str(u"Help"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] {
    b.VarStore(kStore, 1, kStoreSize, "Cfg");
    b.Form(1, b.Str(u"Twin"), [&] {
      b.CheckBox({.id = 7, .varStore = 1, .varOffset = 0, .flags = EFI_IFR_FLAG_CALLBACK});
    });
  });
  const EFI_HII_HANDLE twinSet = AddList(b.PackageList(), otherHandle);
  ResetPageModel();
  FreeVariableCache();
  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  ASSERT_EQ(BuildVariableCache(&gVariableCache, nullptr), EFI_SUCCESS);

  auto retrieve = [&] {
    UINTN size = 256 * sizeof(CHAR16);
    std::vector<CHAR16> text(256, 0);
    EXPECT_EQ(Call(&size, text.data(), TRUE, &kStore, u"Cfg"), EFI_SUCCESS);
    return Lower(std::u16string(text.data()));
  };
  InDriverCall(1, [&] { EXPECT_EQ(retrieve(), ExpectedRetrieve(store->buffer)); });
  Script script{EFI_SUCCESS};
  std::u16string seen;
  script.hook = [&](const host::TestConfigDriver::Call &) {
    EXPECT_EQ(CallbackContextHandle, twinSet);
    seen = retrieve();
  };
  other.ScriptCallback(7, EFI_BROWSER_ACTION_FORM_OPEN, script);
  CONTROL_RECORD *twinQuestion = nullptr;
  for (UINT32 i = 0; i < gPageTable->Count && twinQuestion == nullptr; ++i) {
    PAGE_RECORD *p = nullptr;
    if (GetPageRecord(i, &p) != EFI_SUCCESS || p->HiiHandle != reinterpret_cast<UINTN>(twinSet)) continue;
    UINTN n = 0;
    GetPageControlCount(i, &n);
    for (UINTN j = 0; j < n; ++j) {
      CONTROL_RECORD *c = nullptr;
      if (GetPageControl(i, j, &c) == EFI_SUCCESS && c->QuestionId == 7) twinQuestion = c;
    }
  }
  ASSERT_NE(twinQuestion, nullptr);
  EXPECT_EQ(InvokeControlCallback(twinQuestion, 7, 0, ENGINE_ACTION_FORM_OPEN), EFI_SUCCESS);
  EXPECT_EQ(seen, ExpectedRetrieve(twin.buffer));
  ResetPageModel();
}

}  // namespace
}  // namespace cfgtest
