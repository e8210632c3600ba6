// The host platform with the real HII database, strings and config routing,
// a scripted driver that owns a form set and its varstores, and the page
// model and working cache built over them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/forms/callbacks.h"
#include "engine/forms/config_strings.h"
#include "engine/engine_globals.h"
#include "engine/forms/page_model.h"
#include "platform/hii/hii_config_routing.h"
#include "platform/hii/hii_database.h"
#include "platform/hii/hii_string.h"
#include "tests/common/test_config_driver.h"
#include "tests/common/engine_state.h"
#include "tests/common/test_firmware.h"
#include "tools/ifrbuilder/ifrbuilder.h"
#include "uefi/protocols/hii_font.h"

namespace cfgtest {

// The four GUIDs differ in their first and last fields, so a record can be found by its GUID
// alone: StoreIndex looks for kStore, and the form set's own record carries kFormSet.
constexpr EFI_GUID kStatic = {0xc0f10001, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
constexpr EFI_GUID kFormSet = {0xc0f10002, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
constexpr EFI_GUID kStore = {0xc0f10003, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03}};
constexpr EFI_GUID kNameValue = {0xc0f10004, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x04}};
// The stored tables hold this many variables; the form set's come after
// them, where no index is a plain NVRAM variable.
constexpr uint32_t kStaticVariables = 26;
// Questions name their varstore by these ids, which have to match the ones that Build declares.
constexpr EFI_VARSTORE_ID kBufferStoreId = 1;
constexpr EFI_VARSTORE_ID kNameValueStoreId = 2;
// Size in bytes. The callback tests use it up to byte 45, and other tests go past the end to
// provoke an error.
constexpr UINT16 kStoreSize = 48;

using Body = std::function<void(ifr::Builder &)>;

// A vendor hardware node and the end node.
inline std::vector<uint8_t> DriverPath() {
  // The node's length of 20 is its 4-byte header plus the 16 GUID bytes. With the 4-byte end node
  // the path has 24 bytes, which makes 48 hex digits in a configuration header.
  std::vector<uint8_t> p = {0x01, 0x04, 20, 0};
  const uint8_t guid[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  p.insert(p.end(), guid, guid + 16);
  p.insert(p.end(), {0x7f, 0xff, 0x04, 0x00});
  return p;
}

// Writes the bytes in memory order, high half first: {0xab, 0x01} gives "ab01". That suits the
// GUID and PATH fields; a VALUE field runs from the last byte to the first.
inline std::u16string Hex16(const std::vector<uint8_t> &bytes) {
  static const char16_t digits[] = u"0123456789abcdef";
  std::u16string s;
  for (uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// The constructor installs the protocols, SetUp maps the static tables and adds the driver's
// store, and Build adds the form set with its page model and cache. Until a test has called Build
// there is no page or store variable to look up.
class ConfigTest : public ::testing::Test {
 protected:
  ConfigTest() {
    EFI_BOOT_SERVICES *bs = fw.BootServices();
    // The handle starts out null and is passed by address, so that the protocols that follow end
    // up on the same one.
    EXPECT_EQ(db.Install(bs, &hiiServices_), EFI_SUCCESS);
    EXPECT_EQ(strings.Install(bs, &hiiServices_), EFI_SUCCESS);
    // The font protocol is zero-filled: it can be located, but none of its functions can be
    // called.
    EXPECT_EQ(bs->InstallProtocolInterface(&hiiServices_, &EFI_HII_FONT_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &font_), EFI_SUCCESS);
    EXPECT_EQ(routing.Install(bs, &hiiServices_), EFI_SUCCESS);
    EXPECT_EQ(driver.Install(bs, &driverHandle_), EFI_SUCCESS);
    // Every test installs new protocol instances, so the engine must not go on using those of an
    // earlier test.
    testcommon::ForgetHiiProtocols();
    ifr::Builder engine;
    for (const char16_t *s : {u"One", u"Two", u"Three", u"Four", u"Enabled", u"Disabled"}) engine.Str(s);
    engine.SetPackageListGuid({0xc0f100ee, 0x1234, 0x4abc, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xee}});
    EngineHiiHandle = AddList(engine.PackageList(), nullptr);
  }

  void SetUp() override {
    // The value includes its terminating zero. The tests ask for their strings in the same
    // language.
    fw.PutVariable(u"PlatformLang", EFI_GLOBAL_VARIABLE, {'e', 'n', '-', 'U', 'S', 0});
    setupdata::SetupDataDesc spec;
    spec.FormSetGuid = kStatic;
    for (uint32_t i = 0; i < kStaticVariables; ++i) {
      // The 26 variables get the names StaticA to StaticZ; a larger count would run past the
      // letters.
      spec.Variable(i).Name = u"Static" + std::u16string(1, static_cast<char16_t>(u'A' + i));
      spec.Variable(i).VendorGuid = kStatic;
      spec.Variable(i).Size = 4;
    }
    // This follows the loop, so that the loop cannot write over the entry.
    spec.Variable(VAR_INDEX_DYNAMIC_PAGE_COUNT).Name = u"DynamicPageCount";
    spec.Variable(VAR_INDEX_DYNAMIC_PAGE_COUNT).VendorGuid = DYNAMIC_PAGE_COUNT_GUID;
    spec.Variable(VAR_INDEX_DYNAMIC_PAGE_COUNT).Size = 8;
    setupdata::PageDesc top;
    spec.Pages.push_back(top);
    spec.FormSets.push_back({kStatic, 0, 0, 0});
    // A fatal failure in a helper only leaves the helper; the macro makes it end SetUp too.
    ASSERT_NO_FATAL_FAILURE(testcommon::MapSetupDataCopy(spec));
    store = &driver.AddBufferVarstore(kStore, u"Cfg", kStoreSize);
  }

  void TearDown() override {
    // Engine state is global and was allocated from this test's firmware, so it is released here,
    // while fw still exists.
    ResetPageModel();
    FreeVariableCache();
    FreeNvramCopy();
    FreeVisitedForms();
    FreeSetupData();
    EngineHiiHandle = nullptr;
    // These checks run after every test and catch a context entry, a flag or a saved value that a
    // callback path left behind, even where the test itself did not look.
    EXPECT_EQ(CallbackContextDepth, 0u);
    EXPECT_FALSE(BrowserCallingDriver);
    EXPECT_FALSE(CallbackRunning);
    EXPECT_EQ(SavedOldValue, nullptr);
    EXPECT_EQ(PendingPasswordValue, nullptr);
  }

  // The owner is the handle through which the engine finds the driver's Config Access; the
  // engine's own list has none.
  EFI_HII_HANDLE AddList(const hiipack::Bytes &list, EFI_HANDLE owner) {
    EFI_HII_HANDLE h = nullptr;
    EXPECT_EQ(db.NewPackageList(reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(list.data()), owner, &h), EFI_SUCCESS);
    return h;
  }

  // The driver's form set: the buffer varstore "Cfg", a name/value varstore
  // and the forms that Forms writes; then the page model and the cache. The
  // form set's GUID is kFormSet unless one is given.
  void Build(const Body &forms, const EFI_GUID &formSetGuid = kFormSet) {
    ifr::Builder b;
    b.FormSet(formSetGuid, b.Str(u"Driver form set"), b.Str(u"Help"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] {
      b.VarStore(kStore, kBufferStoreId, kStoreSize, "Cfg");
      b.VarStoreNameValue(kNameValueStoreId, kNameValue);
      forms(b);
    });
    // The order matters: the page model is read from the installed package list and adds the form
    // set's variables, and the cache is then built over those variables.
    formSet = AddList(b.PackageList(), driverHandle_);
    ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
    ASSERT_EQ(BuildVariableCache(&gVariableCache, nullptr), EFI_SUCCESS);
    // Building the cache reads from the driver; dropping those calls lets a test count only its
    // own.
    driver.ClearCalls();
  }

  std::vector<UINT16> PagesOfFormSet() {
    std::vector<UINT16> pages;
    // Pages come out in table order, so form 1 is at index 0 in the walk tests. Without a page
    // table the result is empty.
    for (UINT32 i = 0; gPageTable != nullptr && i < gPageTable->Count; ++i) {
      PAGE_RECORD *p = nullptr;
      if (GetPageRecord(i, &p) == EFI_SUCCESS && p->HiiHandle == reinterpret_cast<UINTN>(formSet)) pages.push_back(static_cast<UINT16>(i));
    }
    return pages;
  }
  // The control of the form set with this question id.
  CONTROL_RECORD *Question(EFI_QUESTION_ID id) {
    for (UINT16 page : PagesOfFormSet()) {
      UINTN count = 0;
      GetPageControlCount(page, &count);
      for (UINTN i = 0; i < count; ++i) {
        CONTROL_RECORD *c = nullptr;
        if (GetPageControl(page, i, &c) == EFI_SUCCESS && c->QuestionId == id) return c;
      }
    }
    // ADD_FAILURE records the failure but does not stop the test, so a caller that uses the record
    // has to check for null.
    ADD_FAILURE() << "no question " << id;
    return nullptr;
  }
  // The engine variable of the buffer varstore.
  UINT32 StoreIndex() {
    for (UINT32 i = 0; i < GetVariableCount(); ++i) {
      VARIABLE_RECORD *v = GetVariableRecord(i);
      // The GUID alone is enough, since no other varstore of the fixture uses kStore.
      if (std::memcmp(&v->VendorGuid, &kStore, sizeof(EFI_GUID)) == 0) return i;
    }
    ADD_FAILURE() << "no varstore variable";
    return 0;
  }
  std::vector<uint8_t> Cached(UINT32 index, UINTN offset, UINTN size) {
    // If the read fails, the bytes stay zero and the failure is recorded here.
    std::vector<uint8_t> out(size);
    EXPECT_EQ(AccessCacheSlot(CACHE_SLOT_READ, gVariableCache, index, offset, size, out.data()), EFI_SUCCESS);
    return out;
  }
  std::vector<host::TestConfigDriver::Call> Callbacks() {
    // Returns copies in call order, so a result stays as it is when the driver is called again.
    std::vector<host::TestConfigDriver::Call> out;
    for (const auto &c : driver.Calls())
      if (c.kind == host::TestConfigDriver::CallKind::Callback) out.push_back(c);
    return out;
  }

  // Members are constructed in this order and destroyed in reverse. The firmware has to come first
  // because the others take its boot services, and strings needs db.
  testfw::Firmware fw;
  host::HiiDatabase db{fw.BootServices()};
  host::HiiString strings{db, fw.BootServices()};
  host::HiiConfigRouting routing{fw.BootServices()};
  host::TestConfigDriver driver{fw.BootServices(), DriverPath()};
  host::TestConfigDriver::Varstore *store = nullptr;
  EFI_HII_HANDLE formSet = nullptr;

 private:
  EFI_HII_FONT_PROTOCOL font_{};
  EFI_HANDLE hiiServices_ = nullptr;
  EFI_HANDLE driverHandle_ = nullptr;
};

}  // namespace cfgtest
