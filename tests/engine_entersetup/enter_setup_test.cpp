// A stay in setup while the driver has no graphical front end: the driver is
// started on the host machine, form sets written with the IFR builder are in
// its HII database, and EnterSetup prepares setup, reports the page model it
// built through the debug trace and releases it again. No form is shown, so
// EnterSetup (and SendForm through it) gives the front end's EFI_NOT_FOUND.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver_hii_package_list.h"
#include "engine/session/enter_setup.h"
#include "driver/driver_entry.h"
#include "engine/session/entry.h"
#include "engine/forms/page_model.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "tests/engine_entry/entry_fixture.h"
#include "platform/machine.h"
#include "engine/engine_globals.h"
#include "engine/session/form_browser.h"
#include "engine/hii_strings.h"
#include "engine/screen.h"
#include "engine/strings/engine_strings.h"
#include "support/pool.h"
#include "engine/post_state.h"
#include "post/services/post_keys.h"
#include "post/services/post_manager.h"
#include "tools/ifrbuilder/ifrbuilder.h"
#include "tools/setupdata/setup_data_builder.h"

namespace {

constexpr EFI_GUID kPlatformSet = {0x4c1d7a12, 0x52e3, 0x4f0b, {0x9d, 0x61, 0x0a, 0x7e, 0x33, 0x58, 0xc2, 0x12}};
constexpr EFI_GUID kHealthSet = {0x4c1d7a13, 0x52e3, 0x4f0b, {0x9d, 0x61, 0x0a, 0x7e, 0x33, 0x58, 0xc2, 0x13}};
constexpr EFI_GUID kForeignSet = {0x4c1d7a14, 0x52e3, 0x4f0b, {0x9d, 0x61, 0x0a, 0x7e, 0x33, 0x58, 0xc2, 0x14}};
constexpr EFI_GUID kForeignClass = {0x4c1d7a15, 0x52e3, 0x4f0b, {0x9d, 0x61, 0x0a, 0x7e, 0x33, 0x58, 0xc2, 0x15}};
constexpr EFI_GUID kSetupVendor = {0x4c1d7a16, 0x52e3, 0x4f0b, {0x9d, 0x61, 0x0a, 0x7e, 0x33, 0x58, 0xc2, 0x16}};

// Two forms: a checkbox, a numeric and a link on the first, a text on the second.
hiipack::Bytes PlatformSetupList() {
  ifr::Builder b;
  b.FormSet(kPlatformSet, b.Str(u"Platform"), b.Str(u"Platform settings"), [&] {
    b.VarStore(kSetupVendor, 1, 8, "Setup");
    b.Form(1, b.Str(u"Main"), [&] {
      b.CheckBox({.prompt = b.Str(u"Feature"), .id = 0x10, .varStore = 1, .varOffset = 0});
      b.Numeric({.prompt = b.Str(u"Delay"), .id = 0x11, .varStore = 1, .varOffset = 2}, EFI_IFR_NUMERIC_SIZE_2, 0, 100, 1);
      b.Ref({.prompt = b.Str(u"More"), .id = 0x12}, 2);
    });
    b.Form(2, b.Str(u"More"), [&] { b.Text(b.Str(u"Version"), 0, b.Str(u"1.0")); });
  });
  return b.PackageList();
}

// One form with one text.
hiipack::Bytes OneFormList(const EFI_GUID &guid, const EFI_GUID &classGuid) {
  ifr::Builder b;
  b.FormSet(guid, b.Str(u"Other"), b.Str(u"Other settings"), {classGuid}, [&] {
    b.Form(1, b.Str(u"Status"), [&] { b.Text(b.Str(u"State"), 0, b.Str(u"Good")); });
  });
  return b.PackageList();
}

VOID EFIAPI CountSignal(EFI_EVENT, VOID *Count) { ++*static_cast<size_t *>(Count); }

class EnterSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine = std::make_unique<host::Machine>();
    machine->runtime()->Variables().SetRaw(u"PlatformLang", EFI_GLOBAL_VARIABLE, 7, {'e', 'n', '-', 'U', 'S', 0});
  }

  EFI_HII_HANDLE Publish(const hiipack::Bytes &list) {
    EFI_HII_HANDLE handle = nullptr;
    EXPECT_EQ(machine->hii_database()->NewPackageList(reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(list.data()),
                                                      nullptr, &handle),
              EFI_SUCCESS);
    return handle;
  }

  void Start() {
    host::DriverImageOptions image;
    image.package_list = reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(DriverHiiPackageList);
    // The board of the entry tests: its one stored page belongs to a form
    // set that is not in the HII database.
    image.sections = {entry_test::SetupDataSection(entry_test::Board())};
    ASSERT_EQ(machine->StartDriver(SetupDriverEntry, image), EFI_SUCCESS);
    machine->status_code()->Clear();
  }

  std::vector<std::string> ModelLines() const {
    std::vector<std::string> out;
    for (const std::string &t : machine->status_code()->DebugTexts())
      if (t.rfind("page model: ", 0) == 0) out.push_back(t);
    return out;
  }

  size_t SetupEntryProgressCodes() const {
    size_t n = 0;
    for (const host::StatusCodeReport &r : machine->status_code()->OfType(EFI_PROGRESS_CODE)) n += r.value == SETUP_ENTRY_PROGRESS_CODE;
    return n;
  }

  std::unique_ptr<host::Machine> machine;
};

struct ModelCase {
  const char *name;
  std::vector<hiipack::Bytes> (*lists)();
  std::string line;
};
void PrintTo(const ModelCase &c, std::ostream *os) { *os << c.name; }

class EnterSetupModelTest : public EnterSetupTest, public ::testing::WithParamInterface<ModelCase> {};

const ModelCase kModelCases[] = {
    {"NoFormSets", [] { return std::vector<hiipack::Bytes>{}; },
     "page model: 0 form sets, 0 pages, 0 controls (0 form packages in the HII database)\n"},
    {"PlatformSetup", [] { return std::vector<hiipack::Bytes>{PlatformSetupList()}; },
     "page model: 1 form sets, 2 pages, 4 controls (1 form packages in the HII database)\n"},
    {"PlatformSetupDriverHealthAndForeign",
     [] {
       return std::vector<hiipack::Bytes>{PlatformSetupList(), OneFormList(kHealthSet, EFI_HII_DRIVER_HEALTH_FORMSET_GUID),
                                          OneFormList(kForeignSet, kForeignClass)};
     },
     "page model: 2 form sets, 3 pages, 5 controls (3 form packages in the HII database)\n"},
};

}  // namespace

// Only form sets of the platform-setup and driver-health classes become pages;
// every package list with forms counts as published.
TEST_P(EnterSetupModelTest, ReportsTheModelBuiltFromTheFormSetsAndReleasesIt) {
  for (const hiipack::Bytes &list : GetParam().lists()) Publish(list);
  Start();
  const UINT32 storedPages = gPageTable->Count;
  ASSERT_NE(gVariableCache, nullptr) << "the entry builds the cache";

  EXPECT_EQ(EnterSetup(), EFI_NOT_FOUND);
  EXPECT_EQ(ModelLines(), std::vector<std::string>{GetParam().line});
  EXPECT_EQ(SetupActive, 0);
  EXPECT_FALSE(PageModelExists()) << "the stay releases the model";
  EXPECT_EQ(gPageTable->Count, storedPages) << "the stored pages are back";
  EXPECT_NE(gVariableCache, nullptr) << "a cache that was there stays";
}

INSTANTIATE_TEST_SUITE_P(FormSets, EnterSetupModelTest, ::testing::ValuesIn(kModelCases),
                         [](const ::testing::TestParamInfo<ModelCase> &c) { return std::string(c.param.name); });

// The preparation runs once per boot; the model is built at every stay.
TEST_F(EnterSetupTest, PreparesSetupOncePerBoot) {
  Publish(PlatformSetupList());
  Start();
  size_t signals = 0;
  EFI_EVENT event = nullptr;
  EFI_BOOT_SERVICES *bs = machine->BootServices();
  ASSERT_EQ(bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountSignal, &signals, &event), EFI_SUCCESS);
  VOID *registration = nullptr;
  EFI_GUID guid = SETUP_ENTRY_EVENT_GUID;
  ASSERT_EQ(bs->RegisterProtocolNotify(&guid, event, &registration), EFI_SUCCESS);

  EXPECT_EQ(EnterSetup(), EFI_NOT_FOUND);
  EXPECT_EQ(signals, 2u);
  EXPECT_EQ(SetupEntryProgressCodes(), 1u);
  EXPECT_EQ(SetupEntryPrepared, 1u);

  EXPECT_EQ(EnterSetup(), EFI_NOT_FOUND);
  EXPECT_EQ(signals, 2u) << "no signal at the second stay";
  EXPECT_EQ(SetupEntryProgressCodes(), 1u);
  EXPECT_EQ(ModelLines().size(), 2u);
  bs->CloseEvent(event);
}

// Without a working cache the stay builds one for the model and lets it go
// with the model.
TEST_F(EnterSetupTest, BuildsAMissingCacheAndReleasesItWithTheModel) {
  Publish(PlatformSetupList());
  Start();
  FreeVariableCache();
  const uint64_t mark = machine->platform().pool().Mark();
  EXPECT_EQ(EnterSetup(), EFI_NOT_FOUND);
  EXPECT_EQ(ModelLines(), std::vector<std::string>{"page model: 1 form sets, 2 pages, 4 controls (1 form packages in the HII database)\n"});
  EXPECT_EQ(gVariableCache, nullptr);
  EXPECT_EQ(gVariableCacheCount, 0u);
  FreeNvramCopy();
  EXPECT_TRUE(machine->platform().pool().Live(mark).empty()) << "the stay leaves no pool behind";
}

// The post time-out timer of the boot flow is stopped and closed on entry.
TEST_F(EnterSetupTest, CancelsThePostTimeout) {
  Start();
  EFI_BOOT_SERVICES *bs = machine->BootServices();
  ASSERT_EQ(bs->CreateEvent(EVT_TIMER, TPL_CALLBACK, nullptr, nullptr, &PostTimeoutEvent), EFI_SUCCESS);
  ASSERT_EQ(bs->SetTimer(PostTimeoutEvent, TimerRelative, 10'000'000), EFI_SUCCESS);
  const size_t open = machine->platform().events().OpenCount();
  EXPECT_EQ(EnterSetup(), EFI_NOT_FOUND);
  EXPECT_EQ(PostTimeoutEvent, nullptr);
  EXPECT_EQ(machine->platform().events().OpenCount(), open - 1);
}

namespace {

// A package list with strings and no forms.
hiipack::Bytes StringsOnlyList() {
  ifr::Builder b;
  b.Str(u"Nothing to show");
  b.SetPackageListGuid({0x4c1d7a17, 0x52e3, 0x4f0b, {0x9d, 0x61, 0x0a, 0x7e, 0x33, 0x58, 0xc2, 0x17}});
  return b.PackageList();
}

// What the post manager's message box was asked to show.
struct MessageBoxCall {
  std::u16string title, text;
  UINT8 type;
  bool result;
};
std::vector<MessageBoxCall> gMessageBoxes;
EFI_STATUS EFIAPI RecordMessageBox(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result) {
  gMessageBoxes.push_back({Title, Message, Type, Result != nullptr});
  return EFI_UNSUPPORTED;  // as the post manager answers while it has no text boxes
}

class SendFormTest : public EnterSetupTest {
 protected:
  EFI_STATUS Send(std::vector<EFI_HII_HANDLE> handles, EFI_GUID *formSet = nullptr) {
    return EngineFormBrowser2.SendForm(&EngineFormBrowser2, handles.empty() ? nullptr : handles.data(), handles.size(), formSet, 0,
                                       nullptr, nullptr);
  }
  std::vector<std::string> SendFormLines() const {
    std::vector<std::string> out;
    for (const std::string &t : machine->status_code()->DebugTexts())
      if (t.rfind("SendForm: ", 0) == 0) out.push_back(t);
    return out;
  }
};

}  // namespace

// Only the caller's handles that carry forms are entered, and only they
// become the page model; another form set in the database stays out.
TEST_F(SendFormTest, EntersSetupWithTheCallersFormSets) {
  const EFI_HII_HANDLE platform = Publish(PlatformSetupList());
  const EFI_HII_HANDLE health = Publish(OneFormList(kHealthSet, EFI_HII_DRIVER_HEALTH_FORMSET_GUID));
  const EFI_HII_HANDLE strings = Publish(StringsOnlyList());
  Publish(OneFormList(kForeignSet, EFI_HII_PLATFORM_SETUP_FORMSET_GUID));
  Start();
  EXPECT_EQ(Send({platform, strings, health}), EFI_NOT_FOUND);
  EXPECT_EQ(SendFormLines(), std::vector<std::string>{"SendForm: 2 of 3 handles carry forms\n"});
  EXPECT_EQ(ModelLines(), std::vector<std::string>{"page model: 2 form sets, 3 pages, 5 controls (2 form packages in the HII database)\n"});
  EXPECT_EQ(SetupActive, 0);
  EXPECT_FALSE(SendFormActive);
  EXPECT_EQ(SendFormHandles, nullptr);
  EXPECT_FALSE(PageModelExists());

  // A form-set GUID narrows the handles to its form set.
  EFI_GUID wanted = kHealthSet;
  EXPECT_EQ(Send({platform, health}, &wanted), EFI_NOT_FOUND);
  EXPECT_EQ(ModelLines().back(), "page model: 1 form sets, 1 pages, 1 controls (1 form packages in the HII database)\n");
}

TEST_F(SendFormTest, RefusesHandlesWithoutForms) {
  const EFI_HII_HANDLE strings = Publish(StringsOnlyList());
  Start();
  EXPECT_EQ(Send({}), EFI_INVALID_PARAMETER);
  EXPECT_EQ(EngineFormBrowser2.SendForm(&EngineFormBrowser2, &const_cast<EFI_HII_HANDLE &>(strings), 0, nullptr, 0, nullptr, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Send({strings, nullptr}), EFI_NOT_FOUND);
  EXPECT_TRUE(ModelLines().empty()) << "setup was not entered";
  EXPECT_EQ(SetupEntryPrepared, 0u);
}

// A SendForm while setup runs shows the refusal and changes nothing of the
// running stay.
TEST_F(SendFormTest, NestedCallIsRefusedWithAMessageBox) {
  const EFI_HII_HANDLE platform = Publish(PlatformSetupList());
  Start();
  const auto saved = PostManagerProtocol.ShowPostMessageBox;
  PostManagerProtocol.ShowPostMessageBox = RecordMessageBox;
  gMessageBoxes.clear();
  SetupActive = 1;
  EXPECT_EQ(Send({platform}), EFI_UNSUPPORTED);
  EXPECT_EQ(SetupActive, 1);
  SetupActive = 0;
  PostManagerProtocol.ShowPostMessageBox = saved;
  ASSERT_EQ(gMessageBoxes.size(), 1u);
  EXPECT_EQ(gMessageBoxes[0].title, u"SendForm Unsupported");
  EXPECT_EQ(gMessageBoxes[0].text, u"SendForm Not suppored Nestedly or from Valid Setup Context!");
  EXPECT_EQ(gMessageBoxes[0].type, 1);
  EXPECT_FALSE(gMessageBoxes[0].result);
  EXPECT_TRUE(ModelLines().empty());
  EXPECT_EQ(SetupEntryPrepared, 0u);

}

// Called before the post screen ran, at the caller's TPL, with the post keys
// running: the post screen is started, setup runs at application level, and
// the caller gets its TPL and the enter-setup request back.
TEST_F(SendFormTest, EarlyCallStartsThePostScreenAndRestoresTheCallersState) {
  const EFI_HII_HANDLE platform = Publish(PlatformSetupList());
  Start();
  // As before the driver's consoles were set up by the post screen.
  ConsoleControl = nullptr;
  ASSERT_EQ(StartPostKeyTimer(), EFI_SUCCESS);
  EnterSetupRequest = 1;
  EFI_BOOT_SERVICES *bs = machine->BootServices();
  const EFI_TPL outer = bs->RaiseTPL(TPL_CALLBACK);
  EXPECT_EQ(Send({platform}), EFI_NOT_FOUND);
  const EFI_TPL now = bs->RaiseTPL(TPL_NOTIFY);
  bs->RestoreTPL(now);
  EXPECT_EQ(now, TPL_CALLBACK) << "the caller's TPL, not TPL_APPLICATION";
  bs->RestoreTPL(outer);
  EXPECT_NE(ConsoleControl, nullptr);
  EXPECT_EQ(PostKeyTimerEvent, nullptr) << "the post key timer is stopped";
  EXPECT_EQ(EnterSetupRequest, 1);
  EXPECT_EQ(ModelLines().size(), 1u);
}

// The version and title lines get the engine's version and build year; a
// second run leaves the formatted texts as they are.
TEST_F(EnterSetupTest, VersionStringsAreFormattedOnce) {
  Start();
  for (int run = 0; run < 2; ++run) {
    UpdateVersionStrings();
    CHAR16 *version = GetHiiString(EngineHiiHandle, STR_VERSION_LINE, u"en-US");
    CHAR16 *title = GetHiiString(EngineHiiHandle, STR_TITLE_LINE, u"en-US");
    ASSERT_NE(version, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::u16string(version), u"Version 2.17.1246. Copyright (C) 2018. All rights reserved.");
    EXPECT_EQ(std::u16string(title), u"Setup Utility - Copyright (C) 2018. All rights reserved.");
    FreeAndClear(&version);
    FreeAndClear(&title);
    CHAR16 *german = GetHiiString(EngineHiiHandle, STR_TITLE_LINE, u"de-DE");
    ASSERT_NE(german, nullptr);
    EXPECT_EQ(std::u16string(german).find(u"%04x"), std::u16string::npos);
    FreeAndClear(&german);
  }
}

// The text layout follows the screen image: 100 columns take the wide frame
// table and prompt column; it never switches back.
TEST_F(EnterSetupTest, TextLayoutFollowsTheScreen) {
  Start();
  EXPECT_EQ(ActiveFrameLayout, FrameLayout80);
  const FRAME_LAYOUT *active = SetTextLayoutMetrics();
  EXPECT_EQ(active, ActiveFrameLayout);
  if (ScreenColumns == 100) {
    EXPECT_EQ(active, FrameLayout100);
    EXPECT_EQ(TextLayoutMetrics.PromptColumnWidth, 37u);
    EXPECT_EQ(FrameLayout100[2].Width, 64);
    EXPECT_EQ(FrameLayout100[5].Top, 30);
  } else {
    EXPECT_EQ(active, FrameLayout80);
    EXPECT_EQ(TextLayoutMetrics.PromptColumnWidth, 24u);
  }
  EXPECT_EQ(TextLayoutMetrics.ControlIndent, 2u);
  EXPECT_EQ(TextLayoutMetrics.ValueIndent, 2u);
  for (const FRAME_LAYOUT *table : {FrameLayout80, FrameLayout100})
    for (UINTN i = 0; i < FRAME_LAYOUT_ROWS; ++i) {
      EXPECT_EQ(table[i].Active, 1);
      EXPECT_EQ(table[i].Border, 0);
    }
  ActiveFrameLayout = FrameLayout80;
}
